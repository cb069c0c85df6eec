// A volume is a file system of this host, or the folder that stands for "/boot".
#pragma once

#include "platform/storage/EntryRef.h"

class QoDirectory;

class QoVolume {
 public:
  QoVolume() = default;
  explicit QoVolume(const char* path) { SetTo(path); }
  explicit QoVolume(int32_t device) { SetTo(device); }

  // The volume that holds a file.
  status_t SetTo(const char* path);
  status_t SetTo(int32_t device);
  status_t InitCheck() const { return device_ == QO_NO_DEVICE ? QO_NO_INIT : QO_OK; }

  int32_t Device() const { return device_; }
  std::string Name() const;
  // What is mounted, such as "/dev/sda1".
  std::string DeviceName() const;
  status_t GetRootDirectory(QoDirectory* root) const;
  bool IsReadOnly() const;

  bool operator==(const QoVolume&) const = default;

 private:
  int32_t device_ = QO_NO_DEVICE;
  std::string root_;
};
