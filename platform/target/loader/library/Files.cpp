// Descriptors, the status of files and folders: <fcntl.h>, <unistd.h>, <sys/stat.h> and
// <dirent.h>. A descriptor of the program is the host's own, but only those that the program holds
// are open to it, so that it can't reach the files of qorun. The records and flags are the
// program's, as its headers lay them out; each is translated here, word by word.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/target/loader/library/Service.h"

namespace {

// Sets errno and gives the result by which a call reports a failure.
int32_t Failed(int error) {
  errno = error;
  return -1;
}

// Tells whether the program holds the descriptor, and sets EBADF if not.
bool Holds(Process& process, int32_t descriptor) {
  if (process.descriptors.contains(descriptor)) return true;
  errno = EBADF;
  return false;
}

// Translates a set of flags by a table of the program's bits and the host's; a bit of the
// program's that the table lacks makes the set invalid.
template <typename Table>
bool TranslateFlags(uint32_t flags, const Table& table, int& host) {
  host = 0;
  for (auto [program, hostFlag] : table) {
    if (flags & program) host |= hostFlag;
    flags &= ~program;
  }
  return flags == 0;
}

constexpr uint32_t kPermissionBits = 07777;

// Descriptors

// The flags of the program's <fcntl.h>. The access mode is a number, not a set of bits.
constexpr uint32_t kAccessModeMask = 0x0003;
constexpr int kAccessModes[] = {O_RDONLY, O_WRONLY, O_RDWR};
constexpr uint32_t kAppend = 0x0008, kCreate = 0x0100, kTruncate = 0x0200, kExclusive = 0x0400;
constexpr std::pair<uint32_t, int> kOpenFlags[] = {
    {kAppend, O_APPEND}, {kCreate, O_CREAT}, {kTruncate, O_TRUNC}, {kExclusive, O_EXCL}};

int32_t Open(Process& process, Text path, uint32_t flags, Arguments& rest) {
  uint32_t accessMode = flags & kAccessModeMask;
  int hostFlags;
  if (accessMode >= std::size(kAccessModes) ||
      !TranslateFlags(flags & ~kAccessModeMask, kOpenFlags, hostFlags)) {
    return Failed(EINVAL);
  }
  // The mode is there only if the file may be created.
  mode_t mode = flags & kCreate ? rest.Word() & kPermissionBits : 0;
  int descriptor = ::open(path.data(), hostFlags | kAccessModes[accessMode], mode);
  if (descriptor >= 0) process.descriptors.insert(descriptor);
  return descriptor;
}

// The host's standard descriptors stay open, for qorun's own messages.
int32_t Close(Process& process, int32_t descriptor) {
  if (!Holds(process, descriptor)) return -1;
  process.descriptors.erase(descriptor);
  bool isStandard = descriptor <= STDERR_FILENO;
  return isStandard ? 0 : ::close(descriptor);
}

// A count beyond the largest result is cut to it, as the host would do.
uint32_t Transferable(uint32_t size) { return std::min<uint32_t>(size, INT32_MAX); }

int32_t Read(Process& process, int32_t descriptor, Address buffer, uint32_t size) {
  uint8_t* bytes = process.Memory().Write(buffer, size);
  if (!Holds(process, descriptor)) return -1;
  return ::read(descriptor, bytes, Transferable(size));
}

int32_t Write(Process& process, int32_t descriptor, Address buffer, uint32_t size) {
  const uint8_t* bytes = process.Memory().Read(buffer, size);
  if (!Holds(process, descriptor)) return -1;
  return ::write(descriptor, bytes, Transferable(size));
}

// An offset that the program's off_t can't hold leaves the file where it was.
int32_t Lseek(Process& process, int32_t descriptor, int32_t offset, int32_t origin) {
  constexpr int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (!Holds(process, descriptor)) return -1;
  if (origin < 0 || origin >= std::ssize(kOrigins)) return Failed(EINVAL);
  off_t before = ::lseek(descriptor, 0, SEEK_CUR);
  if (before < 0) return -1;
  off_t after = ::lseek(descriptor, offset, kOrigins[origin]);
  if (after <= INT32_MAX) return after;
  ::lseek(descriptor, before, SEEK_SET);
  return Failed(EOVERFLOW);
}

int32_t Fileno(FILE* stream) { return ::fileno(stream); }

int32_t Isatty(Process& process, int32_t descriptor) {
  return Holds(process, descriptor) && ::isatty(descriptor);
}

// The status of files

// The file types of the program's <sys/stat.h>; the permission bits are the same on both sides.
constexpr std::pair<uint32_t, mode_t> kFileTypes[] = {
    {0010000, S_IFIFO}, {0020000, S_IFCHR}, {0040000, S_IFDIR}, {0060000, S_IFBLK},
    {0100000, S_IFREG}, {0120000, S_IFLNK}, {0140000, S_IFSOCK}};

uint32_t ProgramMode(mode_t mode) {
  auto type = std::ranges::find(kFileTypes, mode & S_IFMT, &std::pair<uint32_t, mode_t>::second);
  return (type == std::end(kFileTypes) ? 0 : type->first) | (mode & kPermissionBits);
}

// The program's struct stat: thirteen words, in the order of <sys/stat.h>.
constexpr uint32_t kStatusWords = 13;
constexpr uint32_t kStatusSize = 4 * kStatusWords;

// Fills the record. The numbers of devices and files keep their low 32 bits; a size that needs
// more fails the call.
int32_t StoreStatus(GuestMemory& memory, Address record, int result, const struct stat& status) {
  if (result < 0) return -1;
  if (status.st_size > INT32_MAX) return Failed(EOVERFLOW);
  auto word = [](auto value) { return static_cast<uint32_t>(value); };
  const uint32_t words[kStatusWords] = {
      word(status.st_dev),    word(status.st_ino),   ProgramMode(status.st_mode),
      word(status.st_nlink),  status.st_uid,         status.st_gid,
      word(status.st_rdev),   word(status.st_size),  word(status.st_blksize),
      word(status.st_blocks), word(status.st_atime), word(status.st_mtime),
      word(status.st_ctime)};
  uint8_t* bytes = memory.Write(record, kStatusSize);
  for (uint32_t value : words) StoreNumber((bytes += 4) - 4, 4, memory.ByteOrder(), value);
  return 0;
}

int32_t Stat(GuestMemory& memory, Text path, Address record) {
  memory.Write(record, kStatusSize);
  struct stat status;
  return StoreStatus(memory, record, ::stat(path.data(), &status), status);
}

int32_t Fstat(Process& process, int32_t descriptor, Address record) {
  process.Memory().Write(record, kStatusSize);
  if (!Holds(process, descriptor)) return -1;
  struct stat status;
  return StoreStatus(process.Memory(), record, ::fstat(descriptor, &status), status);
}

int32_t Chmod(Text path, uint32_t mode) { return ::chmod(path.data(), mode & kPermissionBits); }
int32_t Mkdir(Text path, uint32_t mode) { return ::mkdir(path.data(), mode & kPermissionBits); }
int32_t Rmdir(Text path) { return ::rmdir(path.data()); }
int32_t Unlink(Text path) { return ::unlink(path.data()); }

int32_t Access(Text path, uint32_t mode) {
  // The program's X_OK, W_OK and R_OK.
  constexpr std::pair<uint32_t, int> kAccessBits[] = {{1, X_OK}, {2, W_OK}, {4, R_OK}};
  int hostMode;
  if (!TranslateFlags(mode, kAccessBits, hostMode)) return Failed(EINVAL);
  return ::access(path.data(), hostMode);
}

// The working folder

int32_t Chdir(Text path) { return ::chdir(path.data()); }

// Without a buffer, the text goes into a block of the heap that holds `size` bytes, or just the
// text if `size` is 0.
Address Getcwd(Process& process, Address buffer, uint32_t size) {
  if (buffer != 0) process.Memory().Write(buffer, size);
  std::string path(PATH_MAX, '\0');
  if (!::getcwd(path.data(), path.size())) return 0;
  path.resize(std::strlen(path.data()));
  if (buffer == 0 && size == 0) size = path.size() + 1;
  if (size <= path.size()) {
    errno = size == 0 ? EINVAL : ERANGE;
    return 0;
  }
  if (buffer == 0 && (buffer = process.heap.Allocate(size)) == 0) {
    errno = ENOMEM;
    return 0;
  }
  process.Memory().StoreString(buffer, path);
  return buffer;
}

// Folders

// A DIR* of the program is an index into the process's table of folders. The struct dirent that
// readdir gives is one block for each folder: its number and a name of up to 255 bytes.
constexpr uint32_t kNameSize = 256;
constexpr uint32_t kEntrySize = 4 + kNameSize;

Process::Folder& FolderOf(Process& process, uint32_t handle) {
  if (handle >= process.folders.size() || !process.folders[handle].stream) {
    Fail("0x%08x is not an open folder", handle);
  }
  return process.folders[handle];
}

uint32_t Opendir(Process& process, Text path) {
  Address entry = process.heap.Allocate(kEntrySize);
  if (entry == 0) {
    errno = ENOMEM;
    return 0;
  }
  DIR* stream = ::opendir(path.data());
  if (!stream) {
    process.heap.Free(entry);
    return 0;
  }
  std::vector<Process::Folder>& folders = process.folders;
  auto slot = std::find_if(folders.begin() + 1, folders.end(),
                           [](const Process::Folder& folder) { return !folder.stream; });
  if (slot == folders.end()) slot = folders.insert(slot, Process::Folder{});
  *slot = {stream, entry};
  return slot - folders.begin();
}

// The end of the folder leaves errno as it was.
Address Readdir(Process& process, uint32_t handle) {
  Process::Folder& folder = FolderOf(process, handle);
  const dirent* entry = ::readdir(folder.stream);
  if (!entry) return 0;
  std::string_view name = entry->d_name;
  if (name.size() >= kNameSize) {
    errno = EOVERFLOW;
    return 0;
  }
  process.Memory().Store(folder.entry, entry->d_ino);
  process.Memory().StoreString(folder.entry + 4, name);
  return folder.entry;
}

int32_t Closedir(Process& process, uint32_t handle) {
  Process::Folder& folder = FolderOf(process, handle);
  int result = ::closedir(folder.stream);
  process.heap.Free(folder.entry);
  folder = {};
  return result;
}

constexpr Service kServices[] = {
    Offer<Open>("open"),         Offer<Close>("close"),     Offer<Read>("read"),
    Offer<Write>("write"),       Offer<Lseek>("lseek"),     Offer<Fileno>("fileno"),
    Offer<Isatty>("isatty"),     Offer<Stat>("stat"),       Offer<Fstat>("fstat"),
    Offer<Chmod>("chmod"),       Offer<Mkdir>("mkdir"),     Offer<Rmdir>("rmdir"),
    Offer<Unlink>("unlink"),     Offer<Access>("access"),   Offer<Chdir>("chdir"),
    Offer<Getcwd>("getcwd"),     Offer<Opendir>("opendir"), Offer<Readdir>("readdir"),
    Offer<Closedir>("closedir"),
};

}  // namespace

std::span<const Service> FileServices() { return kServices; }
