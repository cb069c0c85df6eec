// The program's 32-bit address space. It lies in one host reservation, which the emulator uses in
// place, and is seen a second time in the program's own view, with the program's rights; the host
// reaches it only through the checked accessors here.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/target/loader/Bytes.h"

struct uc_struct;

using Address = uint32_t;

// The map of the address space. The first 64 KB stay unmapped, to catch null pointers.
constexpr uint32_t kPageSize = 0x1000;
constexpr Address kLowestMapped = 0x00010000;
// The emulator finds a page in a table of 256 slots, by the address's bits 12 to 19, and a call of
// the C library reads the stubs' page right after the caller's data. Half a megabyte on, the stubs
// share their slots with no page near the start of an image, the heap or the stack.
constexpr Address kStubBase = 0x00080000;
constexpr uint32_t kStubAreaSize = 0x4000;
// The x86 thread's block, which FS selects. It holds the address of the thread's array of data
// blocks, one for each image with thread data; the run-time library's `__tls_array` is the offset
// of that field.
constexpr Address kThreadBlock = 0x00020000;
constexpr uint32_t kDataBlocksOffset = 4;
constexpr uint32_t kDataBlockArrayOffset = 16;
constexpr Address kMovedImageBase = 0x01000000;
constexpr Address kHeapBase = 0x30000000;
constexpr uint32_t kHeapSize = 0x40000000;
constexpr Address kStackTop = 0x7F000000;
constexpr uint32_t kStackSize = 0x02000000;

constexpr uint64_t kAddressSpaceSize = uint64_t{1} << 32;
// The program's own view of its memory ends in a page that nothing maps, where an access that
// runs past the address space's end faults.
constexpr uint64_t kDirectViewSize = kAddressSpaceSize + kPageSize;

constexpr uint64_t RoundUp(uint64_t value, uint64_t unit) {
  return (value + unit - 1) / unit * unit;
}

struct Protection {
  bool writable;
  bool executable;
};
constexpr Protection kCodeProtection{.writable = false, .executable = true};
constexpr Protection kDataProtection{.writable = true, .executable = false};

class GuestMemory {
 public:
  GuestMemory(uc_struct* engine, Order order);
  ~GuestMemory();
  GuestMemory(const GuestMemory&) = delete;
  GuestMemory& operator=(const GuestMemory&) = delete;

  Order ByteOrder() const { return order_; }

  // The guest memory of this process's emulator, or null if there is none or more than one.
  static const GuestMemory* Sole();
  // Tells whether the range lies in one writable range that holds no code.
  bool HoldsOnlyData(uint64_t start, uint64_t size) const;
  // The program's own view of the address space, which the translated code uses: a page reads as
  // the program may read it, and takes the program's stores only if it holds data. Anything else
  // faults.
  uint8_t* DirectView() const { return directView_; }

  // Tells whether the range exists and nothing is mapped in it.
  bool IsFree(Address start, uint64_t size) const;
  // Chooses the place of an image or section that can lie anywhere.
  Address FindPlace(uint64_t size);
  // Maps whole pages of zeros.
  void Map(Address start, uint64_t size, Protection protection);
  // For the loaders, which fill a range before they map it: its bytes, whatever the protection.
  std::span<uint8_t> Backing(Address start, uint64_t size);

  // The accessors fail on a range that the program itself could not access in that way.
  const uint8_t* Read(Address start, uint64_t size) const;
  uint8_t* Write(Address start, uint64_t size);
  // The text before the next NUL, or the first `limit` characters if none comes earlier.
  std::string_view String(Address start, uint32_t limit = UINT32_MAX) const;
  // Stores a text and its NUL.
  void StoreString(Address start, std::string_view text);
  // Calls back with the start and size of each range that holds code.
  template <typename Visit>
  void ForEachCodeRange(Visit visit) const {
    for (const Region& region : regions_) {
      if (region.executable) visit(static_cast<Address>(region.start), region.end - region.start);
    }
  }

  uint64_t Load(Address start, unsigned size = 4) const {
    return LoadNumber(Read(start, size), size, order_);
  }
  void Store(Address start, uint64_t value, unsigned size = 4) {
    StoreNumber(Write(start, size), size, order_, value);
  }

 private:
  struct Region {
    uint64_t start;
    uint64_t end;
    bool writable;
    bool executable;
  };
  const Region& RegionOf(Address start, uint64_t size, bool forWriting) const;

  uc_struct* engine_;
  Order order_;
  uint8_t* base_;
  uint8_t* directView_;
  std::vector<Region> regions_;
  uint64_t nextPlace_ = kMovedImageBase;
};
