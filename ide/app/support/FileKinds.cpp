// A file's type is an attribute, which the kit's store keeps also for files that can't be written,
// so the type is set through the file opened for reading.
#include "ide/app/support/FileKinds.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "ide/app/prefs/SettingsRecords.h"
#include "platform/storage/Entry.h"
#include "platform/storage/NodeInfo.h"

namespace {

struct KindExtensions {
  ExtensionKind kind;
  const char* mimeType;                        // null for none
  std::array<std::string_view, 7> extensions;  // the unused ones empty
};

// In the order in which they are tried.
const KindExtensions kKinds[] = {
    {kKindCSource, "text/x-source-code", {"c"}},
    {kKindCppSource, "text/x-source-code", {"cpp", "cp", "c++", "cc", "C", "cxx"}},
    {kKindHeader, "text/x-source-code", {"h", "hpp", "h++", "H", "HH", "hxx", "hh"}},
    {kKindPrecompileSource, "text/x-source-code", {"pch", "pch++"}},
    {kKindDump, nullptr, {"dump"}},
    {kKindLibrary, "application/x-kz-library", {"o", "a", "lib"}},
    // The old Mac extensions: mu and pi in the Mac character set, then in UTF-8.
    {kKindProject, kProjectMimeType, {"\xB5", "\xB9", "proj", "prj", "\xCF\x80", "\xC2\xB5"}},
    {kKindExportList, "text/x-source-code", {"exp"}},
    {kKindXcoff, "application/x-xcoff", {"xcoff", "xcof"}},
    {kKindJavaSource, "text/x-source-code", {"java"}},
    {kKindJavaClass, "application/java-byte-code", {"class"}},
    {kKindArchive, "application/zip", {"zip"}},
};

const KindExtensions* KindOfName(const char* name) {
  const char* dot = std::strrchr(name, '.');
  if (!dot) return nullptr;
  std::string_view extension = dot + 1;
  for (const KindExtensions& kind : kKinds) {
    for (std::string_view listed : kind.extensions) {
      if (!listed.empty() && listed == extension) return &kind;
    }
  }
  return nullptr;
}

bool SetType(QoEntry* entry, const char* mimeType) {
  QoNode node(entry);
  return node.InitCheck() == QO_OK && QoNodeInfo(&node).SetType(mimeType) == QO_OK;
}

// A text field of a stored record, which may fill it without a NUL.
template <size_t size>
std::string_view FieldText(const char (&field)[size]) {
  return {field, strnlen(field, size)};
}

}  // namespace

ExtensionKind FileKindOfName(const char* name) {
  const KindExtensions* kind = KindOfName(name);
  return kind ? kind->kind : kKindUnknown;
}

uint32_t MimeKindOfType(const char* mimeType) {
  if (std::strncmp(mimeType, "text/", 5) == 0) return kDocumentText;
  if (std::strcmp(mimeType, kProjectMimeType) == 0) return kDocumentProject;
  return 0;
}

uint32_t MimeKindOfEntry(QoEntry* entry) {
  QoNode node(entry);
  std::string type;
  if (node.InitCheck() != QO_OK || QoNodeInfo(&node).GetType(&type) != QO_OK) return 0;
  return MimeKindOfType(type.c_str());
}

bool SetFileTypeFromName(QoEntry* entry, const char* name) {
  const KindExtensions* kind = KindOfName(name);
  return kind && kind->mimeType && SetType(entry, kind->mimeType);
}

bool SetFileTypeFromEntryName(QoEntry* entry) {
  std::string name = entry->Name();
  return !name.empty() && name.size() < QO_FILE_NAME_LENGTH &&
         SetFileTypeFromName(entry, name.c_str());
}

bool SetFileTypeFromTargets(QoEntry* entry, const TargetRec* rows, int32_t count) {
  std::string name = entry->Name();
  if (name.empty()) return false;
  size_t dot = name.rfind('.');
  std::string_view extension =
      dot == std::string::npos ? "" : std::string_view(name).substr(dot + 1);
  if (!extension.empty()) {
    for (int32_t i = 0; i < count; ++i) {
      std::string_view rowExtension = FieldText(rows[i].extension);
      std::string fileType(FieldText(rows[i].fileType));
      if (rowExtension != extension || fileType.empty() || fileType.back() == '*') continue;
      if (SetType(entry, fileType.c_str())) return true;
    }
  }
  return SetFileTypeFromName(entry, name.c_str());
}
