// Paths and files. A path that a user typed becomes a FileSpec; ".." is resolved on the text.
// Operations return QO_OK or a status that CLMessages_FormatOSError can spell.
#pragma once

#include <string>
#include <string_view>

#include "common/formats/FileKinds.h"
#include "common/host/FileSpec.h"
#include "common/support/MemHandle.h"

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

// An open file, closed when it goes out of scope. Only CLFileOps_Close tells of a failure.
class FileRef {
 public:
  FileRef() = default;
  explicit FileRef(int descriptor) : descriptor_(descriptor) {}
  FileRef(FileRef&& other) noexcept : descriptor_(other.Release()) {}
  FileRef& operator=(FileRef&& other) noexcept;
  ~FileRef();

  bool IsOpen() const { return descriptor_ >= 0; }
  int Descriptor() const { return descriptor_; }
  int Release();

 private:
  int descriptor_ = -1;
};

enum class OpenMode {
  Read,
  Create,  // for reading and writing, emptied
  Update,  // for reading and writing, created when missing
};

status_t CLFileOps_OpenSpec(const FileSpec& spec, OpenMode mode, FileRef& file);
inline status_t CLGlue_OpenForRead(const FileSpec& spec, FileRef& file) {
  return CLFileOps_OpenSpec(spec, OpenMode::Read, file);
}

// Transfer exactly `count` bytes; fewer is QO_IO_ERROR.
status_t CLFileOps_Read(const FileRef& file, void* buffer, size_t count);
status_t CLFileOps_Write(const FileRef& file, const void* data, size_t count);

// A length or position of 2 GB or more is QO_IO_ERROR.
status_t CLFileOps_GetLength(const FileRef& file, uint32_t& length);
status_t CLFileOps_GetPosition(const FileRef& file, uint32_t& position);
status_t CLFileOps_SetPosition(const FileRef& file, uint32_t position);
status_t CLFileOps_Close(FileRef& file);

// Whole files

// What an output file is marked as.
struct FileType {
  const char* mimeType;
  bool executable = false;
};

// The compilers' marks for a four-character type.
FileType CLFileOps_FileTypeFor(type_code type);

// Replaces a file by an empty one of the given type, open for reading and writing. A device or a
// pipe is only opened for writing.
status_t CLGlue_CreateAndOpen(const FileSpec& spec, FileRef& file, FileType type);
inline status_t CLGlue_CreateAndOpen(const FileSpec& spec, FileRef& file, type_code type) {
  return CLGlue_CreateAndOpen(spec, file, CLFileOps_FileTypeFor(type));
}

// Removes a file, unless it is a device or a pipe.
status_t CLFileOps_DeleteFile(const FileSpec& spec);

// Reads a file into a new handle, with `spare` zero bytes after its contents.
status_t CLFileOps_ReadWholeFile(const FileSpec& spec, OwnedHandle& contents, size_t spare = 0);
// Creates, writes and closes a file; "not found" if it can't be made. A failure leaves no part of
// it.
status_t CLFileOps_WriteWholeFile(const FileSpec& spec, ByteSpan contents, FileType type);

// The kind of a file by its first bytes, as gTool.fileKindTest tells it.
status_t CLFileOps_GetFileKind(const FileSpec& spec, type_code& kind);
// A file's modification time in seconds since 1970; 0 when it can't be read.
uint32_t CLFileOps_GetModificationTime(const FileSpec& spec);
