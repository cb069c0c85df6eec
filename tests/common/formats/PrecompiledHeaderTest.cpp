#include "common/formats/PrecompiledHeader.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace std::literals;

std::string Packed(std::string_view image) {
  ByteBuffer buffer;
  ByteWriter out(buffer, kHostEndian);
  Precompiled_Pack(out, AsBytes(image));
  return std::string(buffer.Text());
}

std::string Unpacked(std::string_view packed, size_t size) {
  std::vector<uint8_t> image(size, 0xAA);
  Precompiled_Unpack(AsBytes(packed), image);
  return std::string(AsText(image));
}

TEST(PrecompiledHeader, HasItsSize) {
  EXPECT_EQ(Record_Size<PrecompiledHeader>(), PrecompiledHeader::kSize);
}

TEST(PrecompiledHeader, RunsEndAtTheirLimits) {
  const std::string full(224, 'x');
  EXPECT_EQ(Packed(std::string(33, 0)), "\xFF\xE0");
  EXPECT_EQ(Packed(full + 'y'), '\xDF' + full + "\0y"s);
  EXPECT_EQ(Packed("\0a\0b\0\0c\0"sv), "\3\0a\0b\xE1\0c\xE0"sv);
}

TEST(PrecompiledHeader, UnpacksExactlyWhatWasPacked) {
  std::mt19937 random(1);
  for (int round = 0; round < 400; ++round) {
    // Short runs of few values, and then stretches of zeros or of other bytes up to past the
    // longest runs.
    std::string image;
    for (int i = 0; i <= round % 200; ++i) {
      if (round < 200) {
        image.append(1 + random() % 70, char(random() % 3));
      } else if (random() % 2) {
        image.append(1 + random() % 300, '\0');
      } else {
        for (int n = 1 + random() % 300; n > 0; --n) image += char(1 + random() % 255);
      }
    }
    const std::string packed = Packed(image);
    ASSERT_EQ(Unpacked(packed, image.size()), image);
    ASSERT_THROW(Unpacked(packed, image.size() - 1), MalformedInput);
    ASSERT_THROW(Unpacked(packed, image.size() + 1), MalformedInput);
    ASSERT_THROW(Unpacked(packed.substr(0, packed.size() - 1), image.size()), MalformedInput);
  }
}

TEST(PrecompiledHeader, NearRelocationsTakeOneByte) {
  const std::vector<uint32_t> positions = {124, 252, 124, 0x12345678};
  ByteBuffer buffer;
  ByteWriter out(buffer, kHostEndian);
  Precompiled_WriteRelocations(out, positions);
  EXPECT_EQ(buffer.Text(), "\xBE\0\0\0\xFC\xC0\x12\x34\x56\x78"sv);

  std::vector<uint32_t> read;
  const auto note = [&](uint32_t position) { read.push_back(position); };
  Precompiled_ForEachRelocation(buffer.Bytes(), 4, note);
  EXPECT_EQ(read, positions);
  EXPECT_THROW(Precompiled_ForEachRelocation(buffer.Bytes(), 3, note), MalformedInput);
  EXPECT_THROW(Precompiled_ForEachRelocation(buffer.Bytes(), 5, note), MalformedInput);
}

}  // namespace
