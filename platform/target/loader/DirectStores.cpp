// Unicorn 2.0 sends every store of the program through a slow helper. Each writable page that it
// enters in its translation table is marked as one whose stores must first discard the code
// translated from it, and since the engine keeps no record of which pages that code came from,
// the mark stays for good. A page of data that nothing can run from needs no such care, so once
// the engine has entered such a page, the mark is taken off again and the program's stores to it
// take the engine's fast path. Pages of code, pages both writable and executable, and unmapped
// addresses keep the helper, which also reports the program's wild writes.
//
// The engine calls these functions through the dynamic linker, so ours take their place and pass
// the call on; a version of the library that has no such functions is not affected.
#include <dlfcn.h>

#include <cstdint>

#include "platform/target/loader/GuestMemory.h"

namespace {

struct CpuState;
// A record of four bytes, passed as a word.
struct AccessAttributes {
  uint32_t bits;
};
constexpr int kWritablePage = 2;

// The engine's page size and address type differ between its builds for each processor.
template <typename GuestAddress>
using EnterPage = void (*)(CpuState* cpu, GuestAddress address, uint64_t physical,
                           AccessAttributes attributes, int rights, int mode, GuestAddress size);

template <typename GuestAddress>
EnterPage<GuestAddress> Original(const char* name) {
  return reinterpret_cast<EnterPage<GuestAddress>>(dlsym(RTLD_NEXT, name));
}

template <typename GuestAddress>
void EnterPageFor(EnterPage<GuestAddress> original, void (*unmark)(CpuState*, GuestAddress),
                  CpuState* cpu, GuestAddress address, uint64_t physical,
                  AccessAttributes attributes, int rights, int mode, GuestAddress size) {
  original(cpu, address, physical, attributes, rights, mode, size);
  const GuestMemory* memory = GuestMemory::Sole();
  uint64_t page = physical & ~uint64_t{kPageSize - 1};
  if ((rights & kWritablePage) && memory && memory->HoldsOnlyData(page, kPageSize)) {
    unmark(cpu, address);
  }
}

}  // namespace

extern "C" {
void tlb_set_dirty_ppc(CpuState* cpu, uint32_t address);
void tlb_set_dirty_x86_64(CpuState* cpu, uint64_t address);

void tlb_set_page_with_attrs_ppc(CpuState* cpu, uint32_t address, uint64_t physical,
                                 AccessAttributes attributes, int rights, int mode, uint32_t size) {
  static const auto original = Original<uint32_t>("tlb_set_page_with_attrs_ppc");
  EnterPageFor(original, tlb_set_dirty_ppc, cpu, address, physical, attributes, rights, mode, size);
}

void tlb_set_page_with_attrs_x86_64(CpuState* cpu, uint64_t address, uint64_t physical,
                                    AccessAttributes attributes, int rights, int mode,
                                    uint64_t size) {
  static const auto original = Original<uint64_t>("tlb_set_page_with_attrs_x86_64");
  EnterPageFor(original, tlb_set_dirty_x86_64, cpu, address, physical, attributes, rights, mode,
               size);
}
}
