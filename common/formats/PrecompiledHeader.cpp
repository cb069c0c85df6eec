// The codings of a precompiled header's sections.
#include "common/formats/PrecompiledHeader.h"

#include <algorithm>

namespace {

constexpr size_t kMaxLiteralRun = 224;
constexpr uint8_t kFirstZeroRunCode = 0xE0;

// A single zero between other bytes is cheaper as a literal.
bool EndsLiteralRun(ByteSpan rest) { return rest[0] == 0 && (rest.size() == 1 || rest[1] == 0); }

}  // namespace

uint64_t Precompiled_Checksum(ByteSpan file) {
  constexpr uint64_t kOddMultiplier = 0x9E3779B97F4A7C15;
  ByteSpan rest = file.subspan(PrecompiledHeader::kCheckedOffset);
  uint64_t sum = rest.size();
  const auto add = [&sum](uint64_t word) { sum = std::rotl((sum ^ word) * kOddMultiplier, 29); };
  for (; rest.size() >= sizeof sum; rest = rest.subspan(sizeof sum))
    add(ByteOrder_Load<uint64_t>(rest.data(), kHostEndian));
  for (uint8_t byte : rest) add(byte);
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
  // Most runs are short. Where there is room, a block of fixed size is moved for each, and the
  // next run overwrites the excess.
  constexpr size_t kBlock = kPrecompiledMaxZeroRun;
  static constexpr uint8_t kZeros[kBlock] = {};
  const uint8_t *in = packed.data(), *inEnd = in + packed.size();
  uint8_t *out = image.data(), *outEnd = out + image.size();
  while (in != inEnd) {
    const uint8_t code = *in++;
    const bool isZeros = code >= kFirstZeroRunCode;
    const size_t run = (isZeros ? code - kFirstZeroRunCode : code) + 1;
    const size_t consumed = isZeros ? 0 : run;
    const uint8_t* source = isZeros ? kZeros : in;
    const size_t inLeft = inEnd - in, outLeft = outEnd - out;
    if (run <= kBlock && inLeft >= kBlock && outLeft >= kBlock) [[likely]]
      std::memcpy(out, source, kBlock);
    else if (consumed <= inLeft && run <= outLeft)
      std::memcpy(out, source, run);
    else
      throw MalformedInput();
    in += consumed;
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
