// The linker marks a program with a note that hashes its contents, which the program finds among
// its own loaded segments.
#include "common/host/CLBuild.h"

#include <elf.h>
#include <link.h>

#include <cstring>

namespace {

constexpr char kGnuNoteName[] = "GNU";

size_t NotePadding(size_t size) { return (size + 3) & ~size_t{3}; }

uint64_t Fold(const uint8_t* bytes, size_t size) {
  uint64_t folded = size;
  for (size_t at = 0; at < size; ++at) folded = folded * 31 + bytes[at];
  return folded;
}

// The program itself comes first among the loaded objects, so only it is looked at.
int FindBuildId(dl_phdr_info* program, size_t, void* identity) {
  for (int segment = 0; segment < program->dlpi_phnum; ++segment) {
    const ElfW(Phdr)& header = program->dlpi_phdr[segment];
    if (header.p_type != PT_NOTE) continue;
    const auto* at = reinterpret_cast<const uint8_t*>(program->dlpi_addr + header.p_vaddr);
    const uint8_t* end = at + header.p_memsz;
    while (size_t(end - at) >= sizeof(ElfW(Nhdr))) {
      ElfW(Nhdr) note;
      std::memcpy(&note, at, sizeof note);
      const size_t nameSize = NotePadding(note.n_namesz), size = NotePadding(note.n_descsz);
      if (size_t(end - at) - sizeof note < nameSize + size) break;
      const uint8_t* name = at + sizeof note;
      if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == sizeof kGnuNoteName &&
          std::memcmp(name, kGnuNoteName, sizeof kGnuNoteName) == 0) {
        *static_cast<uint64_t*>(identity) = Fold(name + nameSize, note.n_descsz);
        return 1;
      }
      at = name + nameSize + size;
    }
  }
  return 1;
}

}  // namespace

uint64_t CLBuild_Identity() {
  static const uint64_t identity = [] {
    uint64_t found = 0;
    dl_iterate_phdr(FindBuildId, &found);
    return found;
  }();
  return identity;
}
