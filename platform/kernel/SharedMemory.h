// What ports and areas are made of; private to the kernel layer.
//
// Each is an anonymous memory file, whose name holds its id. The id holds the creator's process id,
// so another process finds the file among that process's descriptors under /proc. Only the same
// user may look there, and since the file has no name on any disk, nothing outlives its users.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/kernel/Status.h"

class SharedMemory {
 public:
  SharedMemory() = default;
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  ~SharedMemory();

  // Makes the file of a new object; `kind` keeps the ids of ports and areas apart.
  status_t Create(const char* kind, int32_t id, size_t size);
  // Opens the file of an object that this or another process created.
  status_t Open(const char* kind, int32_t id);
  // Opens the same file as another object of this process.
  status_t Share(const SharedMemory& other);

  // Maps `length` bytes, which may be more than the file has yet.
  status_t Map(size_t length, bool writable);
  status_t Grow(size_t size);

  void* Address() const { return address_; }
  size_t Size() const;
  // Whether the creator still has the file.
  bool CreatorHoldsIt() const;

 private:
  int descriptor_ = -1;
  std::string name_;
  std::string creatorsLink_;  // empty in the creator
  void* address_ = nullptr;
  size_t mappedLength_ = 0;
};

// The next id of this process for which `isTaken` is false, or an error. Ids come round again only
// after some hundreds of others.
int32_t shared_memory_new_id(const std::function<bool(int32_t)>& isTaken);

// The ports or the areas that this process knows. An object that is removed lives on while a call
// on another thread still uses it.
template <class Object>
class SharedObjectTable {
 public:
  using Pointer = std::shared_ptr<Object>;

  // Never destroyed, since other threads may run on while the process exits.
  static SharedObjectTable& Instance() {
    static auto* table = new SharedObjectTable;
    return *table;
  }

  // Enters a new object once `setUp` has succeeded with it and its id; returns the id or an error.
  int32_t Add(const std::function<status_t(Object&, int32_t)>& setUp) {
    std::lock_guard lock(mutex_);
    int32_t id = shared_memory_new_id([this](int32_t id) { return objects_.contains(id); });
    if (id < 0) return id;
    auto object = std::make_shared<Object>();
    if (status_t error = setUp(*object, id)) return error;
    objects_[id] = object;
    return id;
  }

  // Enters an object of another process.
  void Remember(int32_t id, Pointer object) {
    std::lock_guard lock(mutex_);
    objects_[id] = std::move(object);
  }

  Pointer Find(int32_t id) {
    std::lock_guard lock(mutex_);
    auto entry = objects_.find(id);
    return entry == objects_.end() ? nullptr : entry->second;
  }

  int32_t Count() {
    std::lock_guard lock(mutex_);
    return int32_t(objects_.size());
  }

  bool Remove(int32_t id) {
    std::lock_guard lock(mutex_);
    return objects_.erase(id) != 0;
  }

 private:
  std::mutex mutex_;
  std::map<int32_t, Pointer> objects_;
};
