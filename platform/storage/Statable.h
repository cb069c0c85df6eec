// What entries and open nodes have in common: the facts that the file system keeps about a file.
#pragma once

#include <sys/stat.h>

#include <ctime>

#include "platform/storage/EntryRef.h"

class QoVolume;

class QoStatable {
 public:
  virtual ~QoStatable() = default;

  virtual status_t GetStat(struct stat* status) const = 0;

  // False also when there is no such file.
  bool IsFile() const;
  bool IsDirectory() const;
  bool IsSymLink() const;

  status_t GetSize(off_t* size) const;
  status_t GetNodeRef(node_ref* ref) const;
  status_t GetVolume(QoVolume* volume) const;

  status_t GetModificationTime(time_t* time) const;
  status_t SetModificationTime(time_t time);
  status_t GetCreationTime(time_t* time) const;
  status_t SetCreationTime(time_t time);
  status_t GetPermissions(mode_t* permissions) const;
  status_t SetPermissions(mode_t permissions);

  // The absolute path by which this host knows the file; empty when the object isn't set.
  virtual std::string HostPath() const = 0;
};
