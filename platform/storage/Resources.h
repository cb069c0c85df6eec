// The resources of a file: blocks of bytes, each with a type, an id and a name. They lie at the
// file's end, so the file may also be a program. docs/resource-files.md gives the format.
//
// Changes are kept in memory until Sync, which replaces the file in one step.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/FourCC.h"
#include "platform/kernel/Status.h"

class QoFile;

struct QoResource {
  type_code type = 0;
  int32_t id = 0;
  std::string name;
  std::string bytes;
};

// What AddResource returns when there was a resource of that type and id.
constexpr status_t QO_RESOURCE_REPLACED = 1;

class QoResources {
 public:
  QoResources() = default;
  QoResources(const QoResources&) = delete;
  QoResources& operator=(const QoResources&) = delete;
  // Syncs; a caller who wants to hear of a failure does so first.
  ~QoResources() { Sync(); }

  // Reads the resources of a file, which may have none; damaged ones are QO_BAD_VALUE. With
  // `clobber` all that the file holds is given up. `file` isn't needed afterwards, and goes on
  // showing the file as it was before a Sync.
  status_t SetTo(QoFile* file, bool clobber = false);

  // QO_OK, QO_RESOURCE_REPLACED or an error.
  status_t AddResource(type_code type, int32_t id, const void* data, size_t size,
                       const char* name = nullptr);
  status_t RemoveResource(type_code type, int32_t id);

  bool HasResource(type_code type, int32_t id) const { return Find(type, id); }
  bool HasResource(type_code type, const char* name) const { return Find(type, name); }

  // A copy of the bytes, which the caller releases with free(); null when there is no such
  // resource.
  void* FindResource(type_code type, int32_t id, size_t* size) const;
  void* FindResource(type_code type, const char* name, size_t* size) const;

  // These give the resource itself, until the next change; null when there is none.
  const QoResource* Find(type_code type, int32_t id) const;
  const QoResource* Find(type_code type, const char* name) const;
  const QoResource* ResourceAt(int32_t index) const;

  // Writes the changes. After a failure the file is as it was, and it is not tried again.
  status_t Sync();

 private:
  std::vector<QoResource> resources_;  // by type, then id
  std::string path_;                   // empty when the file may not be written
  std::string leadingBytes_;           // what the file holds besides
  bool changed_ = false;
};
