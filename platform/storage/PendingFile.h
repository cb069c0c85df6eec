// A new file that takes its name only once it is whole, in place of whatever the name held.
//
// The file is made in the folder of its name, so that naming it is one step of the file system.
// Where the host allows, it has no name at all until then, and a process that dies while writing
// it leaves nothing behind; elsewhere it has a hidden temporary name beside the one it is to take.
// Until Commit the name keeps what it held, so that nobody ever sees part of the new file under it.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/kernel/Status.h"

class PendingFile {
 public:
  PendingFile() = default;
  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&& other) noexcept;
  ~PendingFile() { Discard(); }

  // Creates an empty file, open for reading and writing, that is to be the absolute `path`; its
  // permissions are `permissions` less the umask.
  status_t Open(std::string path, mode_t permissions);
  // The same, always under a hidden temporary name, for a file that others must find by name
  // before it is whole.
  status_t OpenNamed(std::string path, mode_t permissions);
  bool IsOpen() const { return descriptor_ >= 0; }
  int Descriptor() const { return descriptor_; }
  // The file's name until Commit; empty while it has none.
  const std::string& TemporaryPath() const { return temporary_; }

  // Writes all the bytes at the file's position.
  status_t Write(std::string_view bytes);

  // Whether Commit returns only once the file and its name are on the disk, so that a power loss
  // leaves the old file or the whole new one under the name: what the user saves needs it, what a
  // build makes again does not.
  enum class Durability { Cached, OnDisk };

  // Closes the file and gives it its name in one step. A failure leaves the name as it was and
  // the file gone, except that a name that can't be put on the disk is reported once the new file
  // has it. Once a program that catches interrupts has had one, no file takes its name: the file
  // is dropped with QO_INTERRUPTED.
  status_t Commit(Durability durability = Durability::Cached);
  // Closes the file and drops it; the name keeps what it held.
  void Discard();

 private:
  status_t OpenTemporary(mode_t permissions);
  status_t NameUnnamedFile();

  int descriptor_ = -1;
  std::string path_;
  std::string temporary_;
};
