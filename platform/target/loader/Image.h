// A program or shared library in memory. Loading has two phases, so that libraries may import from
// each other: an image is first placed, which fixes its exports, and then bound.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/target/loader/GuestMemory.h"

struct ImageFile {
  std::string path;
  std::vector<uint8_t> bytes;
};

// What an image imports from: another image, or the C library.
class Library {
 public:
  virtual ~Library() = default;
  // The address of an exported object, or the function pointer of an exported function.
  virtual std::optional<Address> FindExport(std::string_view name) const = 0;
  virtual std::optional<Address> FindOrdinal(uint32_t) const { return std::nullopt; }
};

struct LibraryRequest {
  std::string_view name;
  bool weak;        // it may be missing
  bool initBefore;  // it is initialized first even when the two import from each other
};

// Loads a library; the result is null for a weak one that is missing.
using LibraryFinder = std::function<const Library*(const LibraryRequest&)>;

struct AddressRange {
  Address start = 0;
  uint32_t size = 0;
  bool Contains(Address address) const { return address - start < size; }
};

class Image : public Library {
 public:
  // Resolves the imports and applies the relocations.
  virtual void Bind(const LibraryFinder& findLibrary) = 0;
  // The function pointer at which a program starts, or 0.
  virtual Address Entry() const = 0;
  // The function pointers to call before the program starts, and after it has ended.
  virtual std::vector<Address> Initializers() const = 0;
  virtual std::vector<Address> Terminators() const = 0;
  // Tells whether the address lies in the image.
  virtual bool Contains(Address address) const = 0;
  // Where the section of that name lies; empty without one.
  virtual AddressRange FindSection(std::string_view) const { return {}; }
};

// Places a PEF container or a PE image in memory.
std::unique_ptr<Image> PlacePefImage(ImageFile file, GuestMemory& memory);
std::unique_ptr<Image> PlacePeImage(ImageFile file, GuestMemory& memory);
