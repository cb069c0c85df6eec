// The cache of file texts. Room is made by dropping the unused texts that were used longest ago.
#include "common/host/compiler/CLFileCache.h"

#include <algorithm>
#include <list>
#include <unordered_map>

namespace {

struct Entry {
  FileSpec spec;
  OwnedHandle text;
  int uses;
};

using Entries = std::list<Entry>;

// The keys of `byPath` are views of the paths inside the entries. List nodes don't move, so keys
// and iterators stay valid until an entry is erased. `room` is the budget less the sizes of the
// kept texts.
struct Cache {
  Entries entries;  // the one used last is first
  std::unordered_map<std::string_view, Entries::iterator> byPath;
  size_t room = kFileCacheBudget;

  FileSpec precompiledSpec;
  OwnedHandle precompiled;
};

Cache cache;

bool MakeRoom(size_t size) {
  // Refused at once; otherwise every unused text would be dropped in vain.
  if (size > kFileCacheBudget) return false;
  // Goes from the back, the longest unused, and skips texts in use. With 100 bytes of room, 300
  // wanted and an unused text of 250 at the back, dropping that one gives 350 and ends the loop.
  for (auto entry = cache.entries.end(); cache.room < size && entry != cache.entries.begin();) {
    if ((--entry)->uses > 0) continue;
    cache.room += entry->text->size;
    // Must come before the erasure from the list, which destroys the path that the key views.
    cache.byPath.erase(entry->spec.Path());
    entry = cache.entries.erase(entry);
  }
  return cache.room >= size;
}

}  // namespace

// A text that isn't taken stays the caller's. CLFileCache_Release looks for the handle, not the
// path, so it disposes of a second text of a kept file.
void CLFileCache_Add(const FileSpec& spec, MemHandle text) {
  if (cache.byPath.contains(spec.Path()) || !MakeRoom(text->size)) return;
  cache.room -= text->size;
  cache.entries.push_front({spec, OwnedHandle(text), 1});
  // The key has to view the stored spec, because the caller's may be gone later.
  cache.byPath[cache.entries.front().spec.Path()] = cache.entries.begin();
}

MemHandle CLFileCache_Find(const FileSpec& spec) {
  auto found = cache.byPath.find(spec.Path());
  if (found == cache.byPath.end()) return nullptr;
  Entries::iterator entry = found->second;
  // splice relinks the node without copying it, so the iterator in `byPath` stays valid.
  cache.entries.splice(cache.entries.begin(), cache.entries, entry);
  ++entry->uses;
  return entry->text.get();
}

void CLFileCache_Release(MemHandle text) {
  auto entry = std::ranges::find(cache.entries, text, [](Entry& kept) { return kept.text.get(); });
  if (entry == cache.entries.end()) return CLHandle_Dispose(text);
  // At 0 the text stays for a later CLFileCache_Find, but MakeRoom may now drop it.
  --entry->uses;
}

void CLFileCache_SetPrecompiledHeader(const FileSpec& spec, MemHandle contents) {
  cache.precompiledSpec = spec;
  // Setting the kept handle again changes only the spec; a reset could dispose of the very
  // contents being kept.
  if (contents != cache.precompiled.get()) cache.precompiled.reset(contents);
}

MemHandle CLFileCache_FindPrecompiledHeader(const FileSpec& spec) {
  return spec == cache.precompiledSpec ? cache.precompiled.get() : nullptr;
}

// Uses don't count here: handles from CLFileCache_Find must not be used afterwards.
void CLFileCache_FreeAll() { cache = {}; }
