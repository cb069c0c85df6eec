// The files that kzldppc reads and writes.
#pragma once

#include <functional>

#include "linker/common/LinkMapping.h"
#include "linker/ppc/LinkSettings.h"
#include "linker/ppc/objects/LinkMessages.h"

inline constexpr FileType kTextFile = {"text/plain"};
inline constexpr FileType kSymbolicsFile = {"application/x-qo-symfile"};
inline constexpr FileType kFragmentFile = {"application/x-qo-executable", /*executable=*/true};
inline constexpr FileType kLibraryFile = {"application/x-kz-library"};

// An input that gives objects. Texts do not.
struct LinkInput {
  LinkFileEntry* file = nullptr;
  ByteBuffer imported;       // the object made of a PEF or XCOFF file
  MappedFile loaded;         // the contents of an object or library file
  std::string fragmentName;  // of a shared library

  std::string_view LeafName() const { return CLFileOps_LeafName(file->path); }
  std::string_view FullName(const LinkOptions& options) const {
    return options.fullPathsInSymbolics ? file->spec.Path() : LeafName();
  }
};

// Lists the inputs, and turns the PEF and XCOFF files into objects. Nothing if one of those fails.
std::optional<std::vector<LinkInput>> LinkPPC_ImportLibraries(LinkSettings& settings);

// Marks the shared libraries that -initbefore and -weaklib name.
void LinkPPC_ApplyFragmentOptions(const LinkSettings& settings, std::span<LinkInput> inputs);

// The bytes of an input, which stay with it: an object or a container.
ByteSpan LinkPPC_LoadObjectData(LinkInput& input);
// The same, where `map` maps an object or library file into its `loaded` and returns the error.
ByteSpan LinkPPC_LoadObjectData(LinkInput& input, const std::function<status_t(LinkInput&)>& map);

// The name by which the loader knows a shared library of this file name.
std::string_view LinkPPC_FragmentName(std::string_view fileName);

// Writes a whole file. A failure leaves none, and abandons the link with the given message.
void LinkPPC_WriteFile(const FileSpec& file, ByteSpan contents, FileType type, LinkMessage failure);
