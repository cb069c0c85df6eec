#include "platform/target/loader/GuestMemory.h"

#include <sys/mman.h>
#include <unicorn/unicorn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {
constexpr uint32_t kImageAlignment = 0x10000;

// The engine's shortcuts ask about the memory of a processor that they can't name, which is
// safe only while there is one.
const GuestMemory* soleMemory = nullptr;
int openMemories = 0;
}  // namespace

// Both views map one file of memory, so that they show the same bytes.
GuestMemory::GuestMemory(uc_struct* engine, Order order) : engine_(engine), order_(order) {
  int file = memfd_create("qorun", MFD_CLOEXEC);
  if (file < 0 || ftruncate(file, kDirectViewSize) != 0) {
    Fail("can't reserve the program's address space");
  }
  void* space = mmap(nullptr, kDirectViewSize, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  void* view = mmap(nullptr, kDirectViewSize, PROT_NONE, MAP_SHARED, file, 0);
  close(file);
  if (space == MAP_FAILED || view == MAP_FAILED) Fail("can't reserve the program's address space");
  base_ = static_cast<uint8_t*>(space);
  directView_ = static_cast<uint8_t*>(view);
  soleMemory = ++openMemories == 1 ? this : nullptr;
}

GuestMemory::~GuestMemory() {
  munmap(base_, kDirectViewSize);
  munmap(directView_, kDirectViewSize);
  if (--openMemories == 0) soleMemory = nullptr;
}

const GuestMemory* GuestMemory::Sole() { return soleMemory; }

bool GuestMemory::HoldsOnlyData(uint64_t start, uint64_t size) const {
  return std::ranges::any_of(regions_, [&](const Region& region) {
    return region.writable && !region.executable && region.start <= start &&
           start + size <= region.end;
  });
}

bool GuestMemory::IsFree(Address start, uint64_t size) const {
  if (start < kLowestMapped || start + size > kAddressSpaceSize) return false;
  return std::ranges::none_of(regions_, [&](const Region& region) {
    return start < region.end && region.start < start + size;
  });
}

Address GuestMemory::FindPlace(uint64_t size) {
  for (; nextPlace_ + size <= kHeapBase; nextPlace_ += kImageAlignment) {
    Address place = nextPlace_;
    if (!IsFree(place, size)) continue;
    // The gap makes an access past the end fault.
    nextPlace_ = RoundUp(place + size + kPageSize, kImageAlignment);
    return place;
  }
  Fail("the program is too large for its address space");
}

void GuestMemory::Map(Address start, uint64_t size, Protection protection) {
  size = RoundUp(size, kPageSize);
  if (size == 0) return;
  uint32_t rights = UC_PROT_READ;
  if (protection.writable) rights |= UC_PROT_WRITE;
  if (protection.executable) rights |= UC_PROT_EXEC;
  if (!IsFree(start, size) ||
      uc_mem_map_ptr(engine_, start, size, rights, base_ + start) != UC_ERR_OK) {
    Fail("can't map memory at 0x%08x", start);
  }
  // A store to a page of code must go through the engine, which discards what it translated.
  int directRights = PROT_READ | (protection.writable && !protection.executable ? PROT_WRITE : 0);
  if (mprotect(directView_ + start, size, directRights) != 0) {
    Fail("can't map memory at 0x%08x", start);
  }
  regions_.push_back({start, start + size, protection.writable, protection.executable});
}

std::span<uint8_t> GuestMemory::Backing(Address start, uint64_t size) {
  if (start + size > kAddressSpaceSize) Fail("can't map memory at 0x%08x", start);
  return {base_ + start, size};
}

const GuestMemory::Region& GuestMemory::RegionOf(Address start, uint64_t size,
                                                 bool forWriting) const {
  for (const Region& region : regions_) {
    if (start < region.start || start + size > region.end) continue;
    if (region.writable || !forWriting) return region;
  }
  Fail("invalid %s at 0x%08x", forWriting ? "write" : "read", start);
}

// The host reads and writes through the program's own view where it may, since a load through one
// view of a byte that was just stored through the other waits for the store to land.
const uint8_t* GuestMemory::Read(Address start, uint64_t size) const {
  if (size != 0) RegionOf(start, size, false);
  return directView_ + start;
}

uint8_t* GuestMemory::Write(Address start, uint64_t size) {
  if (size == 0) return base_ + start;
  return (RegionOf(start, size, true).executable ? base_ : directView_) + start;
}

std::string_view GuestMemory::String(Address start, uint32_t limit) const {
  if (limit == 0) return "";
  uint64_t room = RegionOf(start, 1, false).end - start;
  const char* text = reinterpret_cast<const char*>(directView_ + start);
  size_t length = strnlen(text, std::min<uint64_t>(room, limit));
  if (length == room && length < limit) Fail("the string at 0x%08x has no end", start);
  return {text, length};
}

void GuestMemory::StoreString(Address start, std::string_view text) {
  uint8_t* destination = Write(start, text.size() + 1);
  std::memmove(destination, text.data(), text.size());
  destination[text.size()] = 0;
}
