// The codings of a precompiled header's sections.
#include "common/formats/PrecompiledHeader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kMaxLiteralRun = 224;
constexpr uint8_t kFirstZeroRunCode = 0xE0;

// A single zero between other bytes is cheaper as a literal.
bool EndsLiteralRun(ByteSpan rest) { return rest[0] == 0 && (rest.size() == 1 || rest[1] == 0); }

}  // namespace

uint64_t Precompiled_Checksum(ByteSpan file) {
  // Each step is a bijection of the sum, so a changed word changes its lane and the blend of the
  // lanes. Four lanes of alternate words let the multiplications overlap.
  constexpr uint64_t kOddMultiplier = 0x9E3779B97F4A7C15;
  constexpr size_t kWord = sizeof(uint64_t), kBlock = 4 * kWord;
  const auto mix = [](uint64_t sum, uint64_t word) {
    return std::rotl((sum ^ word) * kOddMultiplier, 29);
  };
  const auto word = [](const uint8_t* at) { return ByteOrder_Load<uint64_t>(at, kHostEndian); };
  const ByteSpan rest = file.subspan(PrecompiledHeader::kCheckedOffset);
  const uint8_t *at = rest.data(), *end = at + rest.size();
  uint64_t sum = rest.size(), second = 1, third = 2, fourth = 3;
  for (; size_t(end - at) >= kBlock; at += kBlock) {
    sum = mix(sum, word(at));
    second = mix(second, word(at + kWord));
    third = mix(third, word(at + 2 * kWord));
    fourth = mix(fourth, word(at + 3 * kWord));
  }
  sum = mix(mix(mix(sum, second), third), fourth);
  for (; size_t(end - at) >= kWord; at += kWord) sum = mix(sum, word(at));
  for (; at != end; ++at) sum = mix(sum, *at);
  return sum;
}

void Precompiled_Pack(ByteWriter& out, ByteSpan image) {
  for (size_t run; !image.empty(); image = image.subspan(run)) {
    run = 1;
    if (EndsLiteralRun(image)) {
      while (run < std::min(image.size(), kPrecompiledMaxZeroRun) && image[run] == 0) ++run;
      out.U8(uint8_t(kFirstZeroRunCode + run - 1));
    } else {
      while (run < std::min(image.size(), kMaxLiteralRun) && !EndsLiteralRun(image.subspan(run)))
        ++run;
      out.U8(uint8_t(run - 1));
      out.Bytes(image.first(run));
    }
  }
}

void Precompiled_Unpack(ByteSpan packed, std::span<uint8_t> image) {
  // Most runs are short. A run moves a block of fixed size, and the next run overwrites the excess.
  // So many runs as both sides have room for, at their longest, need no checks; the last runs take
  // the exact way.
  //
  // Each code has to be read before the next one can be found. The most frequent literal runs, of
  // one byte and of the three low bytes of an offset, are stepped over by a constant, which lets
  // the processor go on to the next code while it still reads this one.
  constexpr size_t kBlock = kPrecompiledMaxZeroRun;
  constexpr size_t kShortRun = 8;
  const uint8_t *in = packed.data(), *inEnd = in + packed.size();
  uint8_t *out = image.data(), *outEnd = out + image.size();
  while (size_t runs =
             std::min((inEnd - in) / (1 + kMaxLiteralRun), (outEnd - out) / kMaxLiteralRun)) {
    for (; runs > 0; --runs) {
      const uint8_t code = *in++;
      if (code >= kFirstZeroRunCode) {
        std::memset(out, 0, kBlock);
        out += code - kFirstZeroRunCode + 1;
      } else if (code < kShortRun) {
        std::memcpy(out, in, kShortRun);
        if (code == 2) {
          in += 3;
          out += 3;
        } else if (code == 0) {
          in += 1;
          out += 1;
        } else {
          in += code + 1;
          out += code + 1;
        }
      } else {
        const size_t run = code + 1;
        std::memcpy(out, in, kBlock);
        if (run > kBlock) [[unlikely]]
          std::memcpy(out + kBlock, in + kBlock, run - kBlock);
        in += run;
        out += run;
      }
    }
  }
  while (in != inEnd) {
    const uint8_t code = *in++;
    const bool isZeros = code >= kFirstZeroRunCode;
    const size_t run = (isZeros ? code - kFirstZeroRunCode : code) + 1;
    if (run > size_t(outEnd - out) || (!isZeros && run > size_t(inEnd - in)))
      throw MalformedInput();
    if (isZeros) {
      std::memset(out, 0, run);
    } else {
      std::memcpy(out, in, run);
      in += run;
    }
    out += run;
  }
  if (out != outEnd) throw MalformedInput();
}

void Precompiled_WriteRelocations(ByteWriter& out, std::span<const uint32_t> positions) {
  int64_t previous = 0;
  for (const uint32_t position : positions) {
    const int64_t distance = position - std::exchange(previous, position);
    if (distance >= INT8_MIN && distance <= INT8_MAX)
      out.U8(uint8_t(distance >> 1) | kPrecompiledNearRelocation);
    else
      ByteBuffer_AppendLongBE(out.Buffer(), position);
  }
}
