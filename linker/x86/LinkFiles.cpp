/*
 * Moves whole files between the disk and memory. Each read goes through one loader, which takes
 * its buffer from the link's heap, so the views it hands out need no owner of their own. The
 * functions around it differ in what a failure does: one ends the link, the other reports and goes
 * on with nothing.
 */
#include "linker/x86/LinkFiles.h"

#include <ctime>

#include "common/host/CLMessages.h"
#include "linker/x86/LinkMessages.h"

// `contents` is set last, so after a failure it keeps what the caller had in it.
status_t LinkX86_LoadFile(LinkState& link, const FileSpec& file, ByteSpan& contents) {
  FileRef source;
  uint32_t size;
  if (const status_t error = CLGlue_OpenForRead(file, source)) return error;
  if (const status_t error = CLFileOps_GetLength(source, size)) return error;
  auto* data = static_cast<uint8_t*>(link.heap.Alloc(size));
  if (const status_t error = CLFileOps_Read(source, data, size)) return error;
  contents = {data, size};
  return QO_OK;
}

ByteSpan LinkX86_LoadInput(LinkState& link, const LinkFileEntry& input) {
  CLMessages_Progress("Loading '%s'\n", input.path.c_str());
  ByteSpan contents;
  if (LinkX86_LoadFile(link, input.spec, contents)) LinkX86_Fatal(LinkError::OutOfMemory);
  return contents;
}

std::string_view LinkX86_LoadText(LinkState& link, const FileSpec& file) {
  ByteSpan contents;
  if (const status_t error = LinkX86_LoadFile(link, file, contents)) {
    LinkX86_Error(LinkError::CantOpenFile, {file.Path(), std::to_string(error)});
  }
  const std::string_view text = AsText(contents);
  // Without a NUL, `find` gives npos and the whole text is kept.
  return text.substr(0, text.find('\0'));
}

void LinkX86_WriteFile(const FileSpec& file, ByteSpan contents, FileType type) {
  LinkX86_CheckUserBreak();
  if (const status_t error = CLFileOps_WriteWholeFile(file, contents, type)) {
    // A write that the interrupt cut short is no failure to report.
    LinkX86_CheckUserBreak();
    LinkX86_ErrorWithDetail(LinkError::CantWriteOutput, CLMessages_FormatOSError(error),
                            {file.Path()});
  }
}

uint32_t LinkX86_TimeStamp() {
  // Set by the first call and kept, so all outputs of a run carry the same time.
  static const uint32_t stamp = uint32_t(std::time(nullptr));
  return stamp;
}
