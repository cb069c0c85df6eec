// The file of a precompiled header. It holds an image of the compiler's records in which each
// pointer is the offset of its target, so only the compiler that wrote it can use it:
//
//   header | packed image | relocations | padding to 8 | fixed objects | token positions
//
// Words are in the host's order. An image offset of 0 stands for null.
#pragma once

#include <array>
#include <vector>

#include "common/formats/Record.h"

constexpr uint32_t kPrecompiledMagic = 0xBEEFFACE;
constexpr uint16_t kPrecompiledVersion = 1024;

struct PrecompiledSection {
  uint32_t size = 0;
  uint32_t offset = 0;  // in the file
};

struct PrecompiledHeader {
  static constexpr uint32_t kSize = 20712;
  // The checksum covers the file from here to its end.
  static constexpr uint32_t kCheckedOffset = 20;

  uint32_t magic = kPrecompiledMagic;
  uint16_t version = kPrecompiledVersion;
  uint8_t target = 0;
  uint8_t checkHeaderFlags = 0;
  uint8_t cplusplus = 0;
  uint64_t checksum = 0;
  uint32_t nameCount = 0;
  uint32_t namesOffset = 0;  // the names are the last records of the image
  uint64_t compiler = 0;     // the build that wrote it: no other lays its records out alike

  uint32_t imageSize = 0;
  PrecompiledSection data;
  uint32_t relocationCount = 0;
  PrecompiledSection relocations;
  // Groups of {count, index of the object, positions}, then 0.
  PrecompiledSection fixedObjects;
  // Pairs of {offset of an array of tokens, count}, then 0; absent without tokens.
  PrecompiledSection tokenPositions;

  // The compiler's counters, and the image offsets of its lists.
  uint32_t globalNameCount = 0;
  uint32_t usingDirectives = 0;
  uint32_t templates = 0;
  uint32_t somGlue = 0;
  uint32_t recordedData = 0;
  uint32_t uniqueCounter = 0;
  uint32_t vtableCandidates = 0;
  uint32_t objcClassType = 0;
  uint32_t objcIdType = 0;
  uint32_t objcSelectorType = 0;
  uint32_t objcSelectors = 0;
  uint32_t objcClasses = 0;
  uint32_t objcProtocols = 0;
  uint32_t objcSelectorReferenceCount = 0;
  uint32_t objcConstantStringCount = 0;
  uint32_t staticInitializers = 0;
  std::array<uint32_t, 2048> names = {};        // by their hash
  std::array<uint32_t, 2048> macros = {};       // by the hash of their names
  std::array<uint32_t, 1024> globalScope = {};  // its names are one list, in the first bucket

  template <class Visit>
  void Fields(Visit&& visit) {
    const auto all = [&](auto&... fields) { (visit(fields), ...); };
    const auto reserved = [&](int size) {
      for (uint8_t zero = 0; size-- > 0;) visit(zero);
    };
    all(magic, version);
    reserved(2);
    all(target, checkHeaderFlags, cplusplus);
    reserved(1);
    all(checksum, nameCount, namesOffset, compiler);
    reserved(4);
    all(imageSize, data.size, data.offset, relocationCount, relocations.size, relocations.offset,
        fixedObjects.size, fixedObjects.offset, tokenPositions.size, tokenPositions.offset);
    all(globalNameCount, usingDirectives, templates, somGlue, recordedData, uniqueCounter,
        vtableCandidates, objcClassType, objcIdType, objcSelectorType, objcSelectors, objcClasses,
        objcProtocols, objcSelectorReferenceCount);
    reserved(4);
    all(objcConstantStringCount, staticInitializers);
    reserved(84);
    for (uint32_t& offset : names) visit(offset);
    for (uint32_t& offset : macros) visit(offset);
    for (uint32_t& offset : globalScope) visit(offset);
  }
};

// The checksum of a whole file. Any change within eight aligned bytes changes it.
uint64_t Precompiled_Checksum(ByteSpan file);

// The image is packed as runs: a byte below 0xE0 and that many bytes plus one, or a byte from 0xE0
// on for up to 32 zeros.
constexpr size_t kPrecompiledMaxZeroRun = 32;

// Appends the packed form of the image.
void Precompiled_Pack(ByteWriter& out, ByteSpan image);
// Fills the image exactly, or throws MalformedInput.
void Precompiled_Unpack(ByteSpan packed, std::span<uint8_t> image);

// A relocation is the position of a word that holds an offset: four bytes, the most significant
// first, or one byte with this bit and half the distance from the previous position.
constexpr uint8_t kPrecompiledNearRelocation = 0x80;

// Appends the relocations in their order.
void Precompiled_WriteRelocations(ByteWriter& out, std::span<const uint32_t> positions);

// Calls `visit` with each position; throws MalformedInput unless the section holds just `count`.
template <class Visit>
void Precompiled_ForEachRelocation(ByteSpan section, uint32_t count, Visit visit) {
  const uint8_t *in = section.data(), *end = in + section.size();
  for (uint32_t position = 0; count > 0; --count) {
    if (in == end) throw MalformedInput();
    if (*in & kPrecompiledNearRelocation) {
      position += int8_t(*in++ << 1);
    } else {
      if (end - in < 4) throw MalformedInput();
      position = ByteOrder_Load<uint32_t>(in, Endian::Big);
      in += 4;
    }
    visit(position);
  }
  if (in != end) throw MalformedInput();
}
