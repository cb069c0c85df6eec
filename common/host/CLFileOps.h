// Paths and files. A path that a user typed becomes a FileSpec; ".." is resolved on the text.
// Operations return QO_OK or a status that CLMessages_FormatOSError can spell.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "common/formats/FileKinds.h"
#include "common/host/FileSpec.h"
#include "common/support/MemHandle.h"
#include "platform/storage/PendingFile.h"

// Paths

// Reads the working directory, against which paths are resolved; one too long ends the run.
void CLFileOps_InitWorkingDir();
const std::string& CLFileOps_GetWorkingDir();

inline bool CLFileOps_IsAbsolutePath(std::string_view path) { return path.starts_with('/'); }
// Whether some component is longer than kMaxPathComponentLength.
bool CLFileOps_HasLongComponent(std::string_view path);
// An absolute path without ".", "..", and repeated or trailing slashes.
std::string CLFileOps_NormalizePath(std::string_view path);
// The text after the last '/', cut to 64 characters.
std::string_view CLFileOps_LeafName(std::string_view path);
// The text before the last '/': "/" for a name in the root, empty without a slash.
std::string_view CLFileOps_DirectoryName(std::string_view path);

struct ResolvedPath {
  // QO_OK; QO_ENTRY_NOT_FOUND, which still fills in `spec`; or QO_NAME_TOO_LONG.
  status_t status;
  FileSpec spec;
  bool isDirectory = false;

  bool IsFile() const { return status == QO_OK && !isDirectory; }
  bool TooLong() const { return status == QO_NAME_TOO_LONG; }
};

// The FileSpec of a path, and what it names.
ResolvedPath CLFileOps_MakeFileSpec(std::string_view path);
// The same for a path from the user, which may itself be too long or have too long a component.
ResolvedPath CLFileOps_ResolvePath(std::string_view path);
// Whether a path names a directory.
bool CLFileOps_LocateDirectory(std::string_view path);
// Makes `spec` that of `path`, or the path as it stands when there is no such file.
void CLGlue_ResolveRelativeSpec(FileSpec& spec, std::string_view path);
// Whether writing to one would change the other: the same path, or links to one regular file.
bool CLGlue_SameFileSpec(const FileSpec& a, const FileSpec& b);

// Open files

// An open file, closed when it goes out of scope. Only CLFileOps_Close tells of a failure, and
// only it gives a new file its name: one that goes out of scope unclosed is dropped.
class FileRef {
 public:
  FileRef() = default;
  explicit FileRef(int descriptor) : descriptor_(descriptor) {}
  explicit FileRef(PendingFile output) : output_(std::move(output)) {}
  FileRef(FileRef&& other) noexcept;
  FileRef& operator=(FileRef&& other) noexcept;
  ~FileRef();

  bool IsOpen() const { return Descriptor() >= 0; }
  int Descriptor() const { return output_.IsOpen() ? output_.Descriptor() : descriptor_; }

 private:
  friend status_t CLFileOps_Close(FileRef& file);

  int descriptor_ = -1;
  PendingFile output_;  // a new file, which takes its name when it is closed
};

enum class OpenMode {
  Read,
  Create,  // a new file for reading and writing, which replaces the old one when it is closed
  Update,  // for reading and writing, created when missing
};

status_t CLFileOps_OpenSpec(const FileSpec& spec, OpenMode mode, FileRef& file);
inline status_t CLGlue_OpenForRead(const FileSpec& spec, FileRef& file) {
  return CLFileOps_OpenSpec(spec, OpenMode::Read, file);
}

// Transfer exactly `count` bytes; fewer is the host's error, or QO_IO_ERROR when the file ends.
status_t CLFileOps_Read(const FileRef& file, void* buffer, size_t count);
status_t CLFileOps_Write(const FileRef& file, const void* data, size_t count);

// A length or position of 2 GB or more is QO_IO_ERROR.
status_t CLFileOps_GetLength(const FileRef& file, uint32_t& length);
status_t CLFileOps_GetPosition(const FileRef& file, uint32_t& position);
status_t CLFileOps_SetPosition(const FileRef& file, uint32_t position);
// Closes a file. A new one takes its name now, unless the run has been interrupted: then it is
// dropped with QO_INTERRUPTED, so that an interrupted run leaves no new output.
status_t CLFileOps_Close(FileRef& file);

// Whole files

// What an output file is marked as.
struct FileType {
  const char* mimeType;
  bool executable = false;
};

// The compilers' marks for a four-character type.
FileType CLFileOps_FileTypeFor(type_code type);

// Opens an empty file of the given type for reading and writing, which replaces the file of that
// name when it is closed. A device or a pipe is only opened for writing.
status_t CLGlue_CreateAndOpen(const FileSpec& spec, FileRef& file, FileType type);
inline status_t CLGlue_CreateAndOpen(const FileSpec& spec, FileRef& file, type_code type) {
  return CLGlue_CreateAndOpen(spec, file, CLFileOps_FileTypeFor(type));
}

// Removes a file, unless it is a device or a pipe.
status_t CLFileOps_DeleteFile(const FileSpec& spec);

// Reads a file into a new handle, with `spare` zero bytes after its contents.
status_t CLFileOps_ReadWholeFile(const FileSpec& spec, OwnedHandle& contents, size_t spare = 0);
// The same for a large file that is only read, which is mapped where the system can: no copy is
// made. The file must not be cut short while the handle lives.
status_t CLFileOps_MapWholeFile(const FileSpec& spec, OwnedHandle& contents);
// Creates, writes and closes a file. A failure leaves no part of it, and removes the file that
// had the name.
status_t CLFileOps_WriteWholeFile(const FileSpec& spec, ByteSpan contents, FileType type);

// The kind of a file by its first bytes, as gTool.fileKindTest tells it.
status_t CLFileOps_GetFileKind(const FileSpec& spec, type_code& kind);
// A file's modification time in seconds since 1970; 0 when it can't be read.
uint32_t CLFileOps_GetModificationTime(const FileSpec& spec);
