// The IDE's string: exact blocks, clamped edits, and the length of a UTF-8 character.
#include "ide/app/support/KzString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Bytes(const KzString& string) {
  EXPECT_EQ(string.data[string.length], '\0');
  return {string.data, size_t(string.length)};
}

TEST(KzString, BuildsValuesFromTextNumbersAndBytes) {
  KzString empty;
  ASSERT_NE(empty.data, nullptr);
  EXPECT_EQ(Bytes(empty), "");

  KzString path("/boot/home");
  path += '/';
  path += KzString("src");
  path += " #";
  path += int32_t(-12);
  EXPECT_EQ(Bytes(path), "/boot/home/src #-12");
  EXPECT_EQ(Bytes(KzString::KzStringFromNumber(INT32_MIN)), "-2147483648");

  KzString title;
  title = "Untitled ";
  title += KzString(int32_t(7));
  EXPECT_TRUE(title == "Untitled 7");
  title = int32_t(42);
  EXPECT_EQ(Bytes(title), "42");

  // Bytes with a NUL inside keep their length through copies.
  KzString raw("a\0b", 3);
  KzString copy(raw);
  EXPECT_EQ(copy.length, 3);
  EXPECT_EQ(Bytes(copy), std::string("a\0b", 3));
  copy = copy;
  EXPECT_EQ(Bytes(copy), std::string("a\0b", 3));
  title = title;
  EXPECT_EQ(Bytes(title), "42");

  EXPECT_FALSE(KzString("abc") == "ABC");
  EXPECT_TRUE(KzString("abc") != KzString("abd"));
  EXPECT_TRUE(KzString("abc") == KzString("abc"));
}

TEST(KzString, EditsClampTheirOffsetsAndCounts) {
  struct Case {
    const char* text;
    int32_t offset;
    int32_t count;  // -2 for Insert
    const char* result;
  };
  const Case cases[] = {
      {"XY", 1, -2, "aXYbc"}, {"XY", 99, -2, "abcXY"}, {"XY", -5, -2, "XYabc"},
      {"XY", 1, 1, "aXYc"},   {"XY", 99, 4, "abcXY"},  {"XY", 1, 99, "aXY"},
      {"XY", 1, -1, "aXYbc"}, {"", 0, 3, ""},          {"XY", -3, 1, "XYbc"},
  };
  for (const Case& c : cases) {
    KzString string("abc");
    if (c.count == -2) {
      string.Insert(c.text, c.offset);
    } else {
      string.Replace(c.text, c.offset, c.count);
    }
    EXPECT_EQ(Bytes(string), c.result) << c.text << " at " << c.offset << ", " << c.count;
  }

  // A value built from a part of itself.
  KzString twice("ab");
  twice.Insert(twice.data, 1);
  EXPECT_EQ(Bytes(twice), "aabb");
}

TEST(KzString, ChangesBytesInPlace) {
  KzString lines("a\nb\n");
  lines.ReplaceChar('\n', ' ');
  EXPECT_EQ(Bytes(lines), "a b ");

  KzString mixed("abc\xFFz");
  mixed.ToUpper();
  EXPECT_EQ(Bytes(mixed), "ABC\xFFZ");

  KzString path("a/b/c");
  EXPECT_EQ(path.FindLast('/'), 3);
  EXPECT_EQ(path.FindLast('c'), path.length - 1);
  EXPECT_EQ(path.FindLast('x'), -1);
  // Bytes past a NUL aren't seen.
  EXPECT_EQ(KzString("a\0/", 3).FindLast('/'), -1);
}

TEST(KzString, CountsTheBytesOfTheCharacterThatHoldsAnOffset) {
  struct Case {
    const char* text;
    int32_t offset;
    int32_t count;
  };
  const Case cases[] = {
      {"a", 0, 1},
      {"\xC3\xA9", 0, 2},              // é
      {"\xC3\xA9", 1, 2},              // its continuation byte
      {"\xE2\x82\xAC", 0, 3},          // €
      {"\xE2\x82\xAC", 1, 3},          //
      {"\xE2\x82\xAC", 2, 3},          //
      {"\xF0\x9F\x98\x80", 0, 4},      // an emoji
      {"\xF0\x9F\x98\x80", 1, 4},      //
      {"\xF0\x9F\x98\x80", 3, 4},      //
      {"x\xF0\x9F\x98\x80y", 5, 1},    // the byte after it
      {"\x80", 0, 1},                  // a stray continuation byte at the start
      {"a\x80\x80", 2, 1},             // and after another, with no lead byte
      {"\x80\x80\x80\x80\x80", 4, 1},  // no lead within reach
      {"\xC3", 0, 1},                  // a lead byte at the end
      {"\xE2\x82z", 1, 1},             // a character cut short
      {"\xC3\xA9\xA9", 2, 1},          // one continuation too many
      {"\xFF", 0, 1},                  // no UTF-8 byte at all
      {"\xC0\x80", 0, 1},              // an overlong form
  };
  for (const Case& c : cases) {
    KzString string(c.text);
    EXPECT_EQ(string.CharByteCount(c.offset), c.count)
        << testing::PrintToString(std::string(c.text)) << " at " << c.offset;
  }
}

TEST(KzString, CopiesPascalStringsAsFarAsTheyFit) {
  char buffer[16];
  unsigned char source[] =
      "\x0a"
      "0123456789";
  EXPECT_EQ(CopyPascalString(buffer, source, 5), 4);
  EXPECT_STREQ(buffer, "0123");
  EXPECT_EQ(CopyPascalString(buffer, source, sizeof buffer), 10);
  EXPECT_STREQ(buffer, "0123456789");

  // In place: the text moves one byte down.
  char overlap[] =
      "\x03"
      "abc";
  EXPECT_EQ(CopyPascalString(overlap, overlap, sizeof overlap), 3);
  EXPECT_STREQ(overlap, "abc");
}

}  // namespace
