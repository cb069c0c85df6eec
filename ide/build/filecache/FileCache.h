// The file cache: the texts of the headers that tools read through the IDE, kept in the shared
// area "filecache" so that several compiles read one copy, and see what an open window shows.
// Texts are counted while jobs use them and evicted, least recently used first, for room.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ide/app/services/ToolJobs.h"
#include "ide/build/filecache/PoolAlloc.h"
#include "platform/app/Locker.h"
#include "platform/kernel/Area.h"

class KzFileGetter;

// The header of a cached text's block in the area; the text follows it.
struct FileCacheBlock {
  int32_t capacity;  // of the text: its size when first read, and 24 more
  char name[256];
  uint8_t system;
  uint8_t padding[3];
};
static_assert(sizeof(FileCacheBlock) == 264);

// One cached file.
struct AreaFileRec {
  int32_t offset;  // of its block from the area's start
  int32_t useCount;
  char name[256];
  uint8_t system;
};

// The cached files, sorted by name and, within a name, by the system flag.
class KzAreaFileList {
 public:
  // Whether the name is cached with that flag: its index, or where AddFile puts it.
  bool FindFile(const char* name, bool system, size_t* index) const;
  void AddFile(const AreaFileRec& file, size_t index);
  AreaFileRec& ItemAt(size_t index) { return files_[index]; }
  AreaFileRec* FindByOffset(int32_t offset);
  void RemoveByOffset(int32_t offset);

 private:
  std::vector<AreaFileRec> files_;
};

class KzFileCache {
 public:
  KzFileCache(int32_t size, KzFileGetter* getter);
  KzFileCache(const KzFileCache&) = delete;
  KzFileCache& operator=(const KzFileCache&) = delete;
  ~KzFileCache();

  // 0 with `out` naming the file's block; QO_FILE_NOT_FOUND when the getter does not know the file;
  // -1 without an area or when the text can't be read; QO_NO_MEMORY when there is no room.
  status_t Lookup(FileCacheRef* out, const char* name, bool system);
  // One use fewer; a block that isn't cached is passed over.
  void Release(const FileCacheRef* ref);

  area_id Area() const { return area_; }

 private:
  void* Allocate(uint32_t size);
  void Evict(size_t useIndex);
  bool ReadLongerText(const char* name, bool system, int64_t tooSmall, std::string* text);

  area_id area_ = -1;
  int32_t size_ = 0;
  unsigned char* base_ = nullptr;
  KzFileGetter* getter_;
  Pool pool_;
  KzAreaFileList files_;
  std::vector<int32_t> useOrder_;  // block offsets, least recently used first
  QoLocker lock_{"filecache"};
};
