/*
 * Keeps file texts in one shared area, where a reader finds them by area id and block offset.
 * Lookup answers from the sorted list when it can; otherwise it asks the getter for the size, has
 * Allocate find a block, evicting unused texts if it must, and fills in text and header. Each
 * successful Lookup counts one use, which a Release gives back, and a text in use is not evicted.
 * The file list and the use order name the same blocks by offset, so both must change together.
 * One lock covers the lists and the pool in Lookup and Release.
 */
#include "ide/build/filecache/FileCache.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ide/app/project/KzFileGetter.h"

namespace {

constexpr int32_t kTextSlack = 24;

// With equal names the one without the system flag sorts first, so the two forms of a name can be
// cached side by side.
int CompareKeys(const char* name, bool system, const char* otherName, bool otherSystem) {
  if (int order = std::strcmp(name, otherName)) return order;
  return int(system) - int(otherSystem);
}

}  // namespace

KzFileCache::KzFileCache(int32_t size, KzFileGetter* getter) : getter_(getter) {
  pool_init(&pool_);
  // Rounds down to whole pages: with pages of 4096 bytes, 10000 becomes 8192. Less than a page
  // becomes 0, no area is made, and Lookup then returns QO_ERROR.
  size_ = size & ~int32_t(QO_PAGE_SIZE - 1);
  void* address = nullptr;
  area_ = size_ > 0 ? create_area("filecache", &address, size_t(size_), AreaAccess::ReadWrite) : -1;
  if (area_ < 0) {
    area_ = -1;
    return;
  }
  base_ = static_cast<unsigned char*>(address);
  pool_add_region(&pool_, base_, size_);
}

KzFileCache::~KzFileCache() {
  if (area_ >= 0) delete_area(area_);
}

bool KzAreaFileList::FindFile(const char* name, bool system, size_t* index) const {
  // Entries before `low` sort before the key and those from `high` on sort after it, so on a miss
  // `low` is the place that keeps the list sorted: looking for "b.h" among "a.h" and "c.h" ends at
  // 1.
  size_t low = 0, high = files_.size();
  while (low < high) {
    size_t middle = (low + high) / 2;
    const AreaFileRec& file = files_[middle];
    int order = CompareKeys(name, system, file.name, file.system);
    if (order == 0) {
      *index = middle;
      return true;
    }
    if (order < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  *index = low;
  return false;
}

void KzAreaFileList::AddFile(const AreaFileRec& file, size_t index) {
  files_.insert(files_.begin() + ptrdiff_t(index), file);
}

// The list is sorted by name, so an offset takes a walk through all of it. The pointer is good
// only until the list next changes.
AreaFileRec* KzAreaFileList::FindByOffset(int32_t offset) {
  for (AreaFileRec& file : files_) {
    if (file.offset == offset) return &file;
  }
  return nullptr;
}

void KzAreaFileList::RemoveByOffset(int32_t offset) {
  std::erase_if(files_, [offset](const AreaFileRec& file) { return file.offset == offset; });
}

void KzFileCache::Evict(size_t useIndex) {
  // Copied out before the erase, after which the index no longer names this block.
  int32_t offset = useOrder_[useIndex];
  useOrder_.erase(useOrder_.begin() + ptrdiff_t(useIndex));
  files_.RemoveByOffset(offset);
  pool_free_block(&pool_, base_ + offset);
}

void* KzFileCache::Allocate(uint32_t size) {
  void* block = pool_alloc_block(&pool_, size);
  // A request as large as the whole area can't be met by evicting, so it fails without emptying
  // the cache.
  if (block || size >= uint32_t(size_)) return block;
  // Evicting removes entry i, so i moves on only past texts in use. The pool is tried again after
  // each eviction, since the freed block may have joined its neighbours into enough room, and
  // newer texts then stay.
  for (size_t i = 0; i < useOrder_.size() && !block;) {
    AreaFileRec* file = files_.FindByOffset(useOrder_[i]);
    if (file && file->useCount > 0) {
      ++i;
      continue;
    }
    Evict(i);
    block = pool_alloc_block(&pool_, size);
  }
  return block;
}

status_t KzFileCache::Lookup(FileCacheRef* out, const char* name, bool system) {
  if (area_ < 0) return QO_ERROR;
  QoAutolock hold(lock_);
  size_t index;
  if (files_.FindFile(name, system, &index)) {
    AreaFileRec& file = files_.ItemAt(index);
    // A hit moves the block to the end of the order, the last place that eviction reaches.
    std::erase(useOrder_, file.offset);
    useOrder_.push_back(file.offset);
    ++file.useCount;
    *out = {area_, file.offset};
    return QO_OK;
  }
  int64_t size = getter_->GetFileSize(name, system);
  if (size <= 0) return QO_FILE_NOT_FOUND;
  int64_t capacity = size + kTextSlack;
  // Compared in 64 bits, before the sum is narrowed to the 32 bits that Allocate takes.
  if (capacity + int64_t(sizeof(FileCacheBlock)) >= size_) return QO_NO_MEMORY;
  auto* block = static_cast<unsigned char*>(Allocate(uint32_t(capacity + sizeof(FileCacheBlock))));
  if (!block) return QO_NO_MEMORY;

  // The getter may give less than it first said; a NUL ends what it gave.
  int64_t room = capacity - 1;
  unsigned char* text = block + sizeof(FileCacheBlock);
  if (getter_->GetFileText(reinterpret_cast<char*>(text), &room, name, system) != QO_OK ||
      room < 0 || room >= capacity) {
    // A window may hold more than its file on disk: the text is read again with room for it.
    pool_free_block(&pool_, block);
    // The block was in neither list yet, so it went straight back to the pool, where its space can
    // serve the larger request.
    std::string longer;
    if (!ReadLongerText(name, system, capacity, &longer)) {
      out->area = -1;
      return QO_ERROR;
    }
    capacity = int64_t(longer.size()) + kTextSlack;
    block = static_cast<unsigned char*>(Allocate(uint32_t(capacity + sizeof(FileCacheBlock))));
    if (!block) return QO_NO_MEMORY;
    text = block + sizeof(FileCacheBlock);
    room = int64_t(longer.size());
    std::memcpy(text, longer.data(), longer.size());
  }
  text[room] = '\0';

  auto offset = int32_t(block - base_);
  AreaFileRec file = {offset, 1, {}, system};
  std::strncpy(file.name, name, sizeof file.name - 1);
  // Searched again because Allocate may have evicted entries since the first search and so moved
  // the insertion place.
  files_.FindFile(file.name, system, &index);
  files_.AddFile(file, index);
  useOrder_.push_back(offset);

  FileCacheBlock header = {int32_t(capacity), {}, system, {}};
  std::memcpy(header.name, file.name, sizeof header.name);
  std::memcpy(block, &header, sizeof header);
  *out = {area_, offset};
  return QO_OK;
}

// Reads a text that didn't fit `tooSmall` bytes into ever larger room, up to what a block of the
// area can hold: false when the getter gives nothing even then.
bool KzFileCache::ReadLongerText(const char* name, bool system, int64_t tooSmall,
                                 std::string* text) {
  // Leaves room for the header and for the slack that Lookup adds to the length it gets back.
  const int64_t largest = size_ - int64_t(sizeof(FileCacheBlock)) - kTextSlack;
  for (int64_t room = tooSmall; room < largest;) {
    // From 1000 the room goes to 2000, 4000 and so on; the last try is made at exactly `largest`,
    // which then ends the loop.
    room = std::min(room * 2, largest);
    text->resize(size_t(room));
    int64_t length = room - 1;
    if (getter_->GetFileText(text->data(), &length, name, system) == QO_OK && length >= 0 &&
        length < room) {
      text->resize(size_t(length));
      return true;
    }
  }
  return false;
}

void KzFileCache::Release(const FileCacheRef* ref) {
  if (area_ < 0 || ref->area != area_ || ref->offset < 0 ||
      ref->offset > size_ - int32_t(sizeof(FileCacheBlock))) {
    return;
  }
  QoAutolock hold(lock_);
  AreaFileRec* file = files_.FindByOffset(ref->offset);
  // The count stops at 0, so a surplus Release changes nothing. The text stays cached until
  // Allocate needs its room.
  if (file && file->useCount > 0) --file->useCount;
}
