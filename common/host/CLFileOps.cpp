// Reading and writing files, and marking the tools' output with its type.
#include "common/host/CLFileOps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "common/host/CLMain.h"
#include "common/host/CLMessages.h"
#include "platform/kernel/Attribute.h"
#include "platform/kernel/BootVolume.h"

namespace {

constexpr mode_t kDataPermissions = 0666;
constexpr mode_t kExecutablePermissions = 0777;

struct FileTypeRow {
  type_code codes[5];
  FileType type;
};

constexpr FileTypeRow kFileTypes[] = {
    {{kFileKindCoffObject, FourCC("OBJ ")}, {"application/x-kz-library-x86"}},
    {{FourCC("APPL"), kFileKindApplication, FourCC("PEFf")}, {"application/x-qo-executable", true}},
    {{kFileKindPrecompiledHeader}, {"application/x-kz-dump"}},
    {{kFileKindContainer, kFileKindPeImage, kFileKindArchive, kFileKindPef, kFileKindStub},
     {"application/x-kz-linklibrary"}},
    {{FourCC("KPSY"), FourCC("XSYM")}, {"application/x-qo-symfile"}},
    {{kFileKindText}, {"text/plain"}},
    {{kFileKindXcoff}, {"application/x-xcoff"}},
};

status_t Open(const FileSpec& spec, int flags, FileRef& file) {
  int descriptor = open(native_path(spec.Path()).c_str(), flags | O_CLOEXEC, kDataPermissions);
  if (descriptor < 0) {
    // Of the causes that have no message of their own, the user is told "not found".
    status_t cause = status_from_errno(errno);
    return cause == QO_PERMISSION_DENIED || cause == QO_NO_MORE_FDS ? cause : QO_ENTRY_NOT_FOUND;
  }
  file = FileRef(descriptor);
  return QO_OK;
}

// Whether the path names something that exists and is no regular file.
bool IsSpecial(const FileSpec& spec) {
  struct stat status;
  return stat(native_path(spec.Path()).c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

// "/dev/stdout" and its like are links that may lead to a regular file, which is written where it
// is and never replaced.
bool IsStandardStream(const FileSpec& spec) { return spec.Path().starts_with("/dev/std"); }

status_t OpenInPlace(const FileSpec& spec, int flags, FileRef& file) {
  int descriptor = open(native_path(spec.Path()).c_str(), flags | O_CLOEXEC, kDataPermissions);
  if (descriptor < 0) return status_from_errno(errno);
  file = FileRef(descriptor);
  return QO_OK;
}

status_t CreateFile(const FileSpec& spec, FileRef& file) {
  if (IsSpecial(spec) || IsStandardStream(spec)) {
    return OpenInPlace(spec, O_RDWR | O_CREAT | O_TRUNC, file);
  }
  PendingFile output;
  // A folder that takes no new file fails the write, even where its old file could be written
  // over: in place, a run cut short would leave part of the new file under the name.
  if (status_t error = output.Open(native_path(spec.Path()), kDataPermissions)) return error;
  file = FileRef(std::move(output));
  return QO_OK;
}

// Repeats read or write until `count` bytes are done or the file ends; -1 after an error, or after
// an interrupt with errno EINTR. A signal that cuts a transfer short need not make it fail, so the
// interrupt is looked at after every step: the next could wait for good on a pipe.
template <class Transfer, class Byte>
ssize_t TransferAll(Transfer transfer, const FileRef& file, Byte* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t step = transfer(file.Descriptor(), bytes + done, count - done);
    if (step == 0) break;
    if (step < 0 && errno != EINTR) return -1;
    if (step > 0) done += size_t(step);
    if (done < count && CLMain_UserBreakPending()) {
      errno = EINTR;
      return -1;
    }
  }
  return ssize_t(done);
}

status_t TransferStatus(ssize_t done, size_t count) {
  if (done < 0) return status_from_errno(errno);
  return size_t(done) == count ? QO_OK : QO_IO_ERROR;
}

status_t Seek(const FileRef& file, off_t offset, int whence, uint32_t& position) {
  off_t reached = lseek(file.Descriptor(), offset, whence);
  if (reached < 0 || size_t(reached) > kMaxHandleSize) return QO_IO_ERROR;
  position = uint32_t(reached);
  return QO_OK;
}

mode_t CreationMask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

void MarkFile(const FileSpec& spec, const FileRef& file, FileType type) {
  // A file system without attributes is no reason to fail.
  write_attribute(file.Descriptor(), kMimeTypeAttribute, kMimeStringType,
                  {type.mimeType, std::strlen(type.mimeType) + 1});
  CLMessages_Progress("%s: type %s\n", spec.CPath(), type.mimeType);
  fchmod(file.Descriptor(),
         (type.executable ? kExecutablePermissions : kDataPermissions) & ~CreationMask());
}

}  // namespace

FileRef::FileRef(FileRef&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), output_(std::move(other.output_)) {}

FileRef& FileRef::operator=(FileRef&& other) noexcept {
  std::swap(descriptor_, other.descriptor_);
  std::swap(output_, other.output_);
  return *this;
}

FileRef::~FileRef() {
  if (descriptor_ >= 0) close(descriptor_);
}

status_t CLFileOps_OpenSpec(const FileSpec& spec, OpenMode mode, FileRef& file) {
  switch (mode) {
    case OpenMode::Read: return Open(spec, O_RDONLY, file);
    case OpenMode::Create: return CreateFile(spec, file);
    case OpenMode::Update: return Open(spec, O_RDWR | O_CREAT, file);
  }
  return QO_BAD_VALUE;
}

status_t CLFileOps_Read(const FileRef& file, void* buffer, size_t count) {
  return TransferStatus(TransferAll(read, file, static_cast<char*>(buffer), count), count);
}

status_t CLFileOps_Write(const FileRef& file, const void* data, size_t count) {
  return TransferStatus(TransferAll(write, file, static_cast<const char*>(data), count), count);
}

status_t CLFileOps_GetLength(const FileRef& file, uint32_t& length) {
  uint32_t position;
  if (status_t error = CLFileOps_GetPosition(file, position)) return error;
  status_t measured = Seek(file, 0, SEEK_END, length);
  status_t restored = CLFileOps_SetPosition(file, position);
  return measured ? measured : restored;
}

status_t CLFileOps_GetPosition(const FileRef& file, uint32_t& position) {
  return Seek(file, 0, SEEK_CUR, position);
}

status_t CLFileOps_SetPosition(const FileRef& file, uint32_t position) {
  return Seek(file, position, SEEK_SET, position);
}

status_t CLFileOps_Close(FileRef& file) {
  if (!file.output_.IsOpen()) {
    return close(std::exchange(file.descriptor_, -1)) == 0 ? QO_OK : status_from_errno(errno);
  }
  // Refused after an interrupt, which let the file be written to its end.
  return file.output_.Commit();
}

FileType CLFileOps_FileTypeFor(type_code type) {
  for (type_code wanted : {type, ByteOrder_Swap32(type)}) {
    for (const FileTypeRow& row : kFileTypes) {
      for (type_code code : row.codes) {
        if (code && code == wanted) return row.type;
      }
    }
  }
  return {"application/octet-stream"};
}

status_t CLGlue_CreateAndOpen(const FileSpec& spec, FileRef& file, FileType type) {
  if (IsSpecial(spec)) return OpenInPlace(spec, O_WRONLY, file);
  if (status_t error = CreateFile(spec, file)) return error;
  MarkFile(spec, file, type);
  return QO_OK;
}

status_t CLFileOps_DeleteFile(const FileSpec& spec) {
  if (IsSpecial(spec) || IsStandardStream(spec)) return QO_OK;
  return unlink(native_path(spec.Path()).c_str()) == 0 ? QO_OK : QO_IO_ERROR;
}

status_t CLFileOps_ReadWholeFile(const FileSpec& spec, OwnedHandle& contents, size_t spare) {
  FileRef file;
  uint32_t length = 0;
  if (status_t error = CLGlue_OpenForRead(spec, file)) return error;
  if (status_t error = CLFileOps_GetLength(file, length)) return error;
  OwnedHandle handle(CLHandle_New(length + spare));
  if (!handle) return QO_NO_MEMORY;
  if (status_t error = CLFileOps_Read(file, handle->data, length)) return error;
  std::memset(handle->data + length, 0, spare);
  contents = std::move(handle);
  return QO_OK;
}

status_t CLFileOps_MapWholeFile(const FileSpec& spec, OwnedHandle& contents) {
  // Below this a copy costs no more than a mapping.
  constexpr uint32_t kSmallestMapped = 0x100000;
  FileRef file;
  uint32_t length = 0;
  if (status_t error = CLGlue_OpenForRead(spec, file)) return error;
  if (status_t error = CLFileOps_GetLength(file, length)) return error;
  if (length >= kSmallestMapped) {
    if (OwnedHandle mapped{CLHandle_MapFile(file.Descriptor(), length)}) {
      contents = std::move(mapped);
      return QO_OK;
    }
  }
  return CLFileOps_ReadWholeFile(spec, contents);
}

status_t CLFileOps_WriteWholeFile(const FileSpec& spec, ByteSpan contents, FileType type) {
  FileRef file;
  status_t error = CLGlue_CreateAndOpen(spec, file, type);
  if (!error) error = CLFileOps_Write(file, contents.data(), contents.size());
  if (!error) error = CLFileOps_Close(file);
  if (error) CLFileOps_DeleteFile(spec);
  return error;
}

status_t CLFileOps_GetFileKind(const FileSpec& spec, type_code& kind) {
  kind = 0;
  FileRef file;
  if (status_t error = CLGlue_OpenForRead(spec, file)) return error;
  uint8_t signature[kFileSignatureSize];
  ssize_t length = TransferAll(read, file, signature, sizeof signature);
  if (length < 0) return QO_IO_ERROR;
  kind = gTool.fileKindTest({signature, size_t(length)});
  return QO_OK;
}
