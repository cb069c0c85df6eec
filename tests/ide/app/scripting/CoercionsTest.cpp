// The coercions of scripting data, by a table of source items and the bytes that they become.
#include "ide/app/scripting/Coercions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "platform/app/Message.h"

namespace {

// The bytes of a value as they lie in memory. The argument's type sets the length, so the casts in
// the tables matter: int32_t(5) gives four bytes, int16_t(5) two.
template <class Value>
std::string BytesOf(const Value& value) {
  return {reinterpret_cast<const char*>(&value), sizeof value};
}

// A message whose field "data" holds the items.
template <class Value>
QoMessage Items(type_code type, std::initializer_list<Value> values) {
  // The items share one name and are told apart by index, in the order of the list. Nothing checks
  // Value against the type code, so each caller has to pair them correctly.
  QoMessage message;
  for (const Value& value : values) message.AddData("data", type, &value, sizeof value);
  return message;
}

// Adds one item of whatever length is given, for texts and for items too short for their type. A
// plain literal turned into a string ends at its first NUL, so bytes that contain one need the s
// suffix.
QoMessage Raw(type_code type, std::string bytes) {
  QoMessage message;
  message.AddData("data", type, bytes.data(), bytes.size());
  return message;
}

// Returns a copy of the coerced bytes, or nothing on failure, when the buffer must also still be
// null. That lets one comparison in the tables check success, length and content together.
std::optional<std::string> Coerced(const QoMessage& message, type_code to, int32_t index = 0) {
  void* buffer = nullptr;
  int32_t size = -1;
  if (!ScriptCoercions()->Coerce(&buffer, &size, to, &message, "data", index)) {
    EXPECT_EQ(buffer, nullptr);
    return std::nullopt;
  }
  // Copied by size and not as a C string, so a trailing NUL stays in the result and can be
  // compared.
  std::string bytes(static_cast<const char*>(buffer), size);
  // On success the buffer belongs to the caller and is released with free.
  std::free(buffer);
  return bytes;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One row of a table. The index comes last and has a default, so only rows that start past the
// first item name it.
struct Case {
  const char* what;
  QoMessage message;
  type_code to;
  std::optional<std::string> result;  // none for a failure
  int32_t index = 0;
};

TEST(Coercions, ConvertNumbers) {
  // Fractions are cut toward zero, so -2.7 becomes -2, and 2147483647.9 still fits as INT32_MAX.
  // Whole numbers narrow to their low bytes: 300 is 256 + 44 and gives 44. A NaN or a double
  // beyond int32 fails instead, even for a smaller target. Bool asks whether the value differs
  // from zero, not what its low byte is, so 256 and 0.5 both give 1. An item shorter than its type
  // fails even when no conversion is needed.
  const Case cases[] = {
      {"identity", Items<int32_t>(QO_INT32_TYPE, {5}), QO_INT32_TYPE, BytesOf(int32_t(5))},
      {"double to long", Items<double>(QO_DOUBLE_TYPE, {-2.7}), QO_INT32_TYPE,
       BytesOf(int32_t(-2))},
      {"double to short", Items<double>(QO_DOUBLE_TYPE, {-2.7}), QO_INT16_TYPE,
       BytesOf(int16_t(-2))},
      {"float to double", Items<float>(QO_FLOAT_TYPE, {0.5f}), QO_DOUBLE_TYPE, BytesOf(0.5)},
      {"long to float", Items<int32_t>(QO_INT32_TYPE, {-7}), QO_FLOAT_TYPE, BytesOf(-7.0f)},
      {"long to unsigned byte", Items<int32_t>(QO_INT32_TYPE, {300}), QO_UINT8_TYPE,
       BytesOf(uint8_t(44))},
      {"long to short", Items<int32_t>(QO_INT32_TYPE, {65536 + 5}), QO_INT16_TYPE,
       BytesOf(int16_t(5))},
      {"unsigned byte", Items<uint8_t>(QO_UINT8_TYPE, {200}), QO_INT32_TYPE, BytesOf(int32_t(200))},
      {"unsigned short", Items<uint16_t>(QO_UINT16_TYPE, {65535}), QO_INT32_TYPE,
       BytesOf(int32_t(65535))},
      {"unsigned long", Items<uint32_t>(QO_UINT32_TYPE, {4000000000u}), QO_DOUBLE_TYPE,
       BytesOf(4e9)},
      {"char", Items<int8_t>(QO_CHAR_TYPE, {-1}), QO_INT32_TYPE, BytesOf(int32_t(-1))},
      {"256 to bool", Items<int32_t>(QO_INT32_TYPE, {256}), QO_BOOL_TYPE, BytesOf(uint8_t(1))},
      {"0 to bool", Items<int32_t>(QO_INT32_TYPE, {0}), QO_BOOL_TYPE, BytesOf(uint8_t(0))},
      {"a half to bool", Items<double>(QO_DOUBLE_TYPE, {0.5}), QO_BOOL_TYPE, BytesOf(uint8_t(1))},
      {"bool to long", Raw(QO_BOOL_TYPE, "\x02"), QO_INT32_TYPE, BytesOf(int32_t(2))},
      {"NaN to long", Items<double>(QO_DOUBLE_TYPE, {kNaN}), QO_INT32_TYPE, std::nullopt},
      {"NaN to bool", Items<double>(QO_DOUBLE_TYPE, {kNaN}), QO_BOOL_TYPE, std::nullopt},
      {"3e9 to long", Items<double>(QO_DOUBLE_TYPE, {3e9}), QO_INT32_TYPE, std::nullopt},
      {"-3e9 to short", Items<double>(QO_DOUBLE_TYPE, {-3e9}), QO_INT16_TYPE, std::nullopt},
      {"infinity to byte", Items<float>(QO_FLOAT_TYPE, {INFINITY}), QO_UINT8_TYPE, std::nullopt},
      {"the largest int32", Items<double>(QO_DOUBLE_TYPE, {2147483647.9}), QO_INT32_TYPE,
       BytesOf(int32_t(INT32_MAX))},
      {"a short item", Raw(QO_INT32_TYPE, "ab"), QO_DOUBLE_TYPE, std::nullopt},
      {"a short item as itself", Raw(QO_DOUBLE_TYPE, "abcd"), QO_DOUBLE_TYPE, std::nullopt},
      {"past the last item", Items<int32_t>(QO_INT32_TYPE, {1}), QO_DOUBLE_TYPE, std::nullopt, 1},
      {"no such field", QoMessage(), QO_INT32_TYPE, std::nullopt},
      {"a number from a pointer", Items<void*>(QO_POINTER_TYPE, {nullptr}), QO_INT32_TYPE,
       std::nullopt},
  };
  // The row's name is added to the message, since the loop gives all failures the same line.
  for (const Case& c : cases) EXPECT_EQ(Coerced(c.message, c.to, c.index), c.result) << c.what;
}

TEST(Coercions, BuildGraphicsFromNumbers) {
  // A graphic value gathers consecutive items from the index on: a rectangle takes four numbers or
  // two points, a point two numbers, a colour three or four channels with alpha 0 if absent. From
  // index 1, {9, 1.5, 2.5} gives the point (1.5, 2.5). Too few items, or one that can't be
  // converted, fail the whole value. Channels narrow like other integers, so 300 becomes 44.
  const Case cases[] = {
      {"four numbers", Items<int32_t>(QO_INT32_TYPE, {10, 20, 110, 220}), QO_RECT_TYPE,
       BytesOf(QoRect(10, 20, 110, 220))},
      {"two points", Items<QoPoint>(QO_POINT_TYPE, {{1, 2}, {3, 4}}), QO_RECT_TYPE,
       BytesOf(QoRect(1, 2, 3, 4))},
      {"two numbers", Items<int32_t>(QO_INT32_TYPE, {1, 2}), QO_RECT_TYPE, std::nullopt},
      {"from an index", Items<double>(QO_DOUBLE_TYPE, {9, 1.5, 2.5}), QO_POINT_TYPE,
       BytesOf(QoPoint(1.5, 2.5)), 1},
      {"one number", Items<float>(QO_FLOAT_TYPE, {1}), QO_POINT_TYPE, std::nullopt},
      {"a point as itself", Items<QoPoint>(QO_POINT_TYPE, {{1, 2}}), QO_POINT_TYPE,
       BytesOf(QoPoint(1, 2))},
      {"a colour without alpha", Items<int32_t>(QO_INT32_TYPE, {255, 128, 0}), QO_RGB_COLOR_TYPE,
       BytesOf(rgb_color{255, 128, 0, 0})},
      {"a colour's low bytes", Items<int32_t>(QO_INT32_TYPE, {300, 1, 2, 3}), QO_RGB_COLOR_TYPE,
       BytesOf(rgb_color{44, 1, 2, 3})},
      {"two channels", Items<int32_t>(QO_INT32_TYPE, {1, 2}), QO_RGB_COLOR_TYPE, std::nullopt},
      {"a NaN channel", Items<double>(QO_DOUBLE_TYPE, {1, kNaN, 2}), QO_RGB_COLOR_TYPE,
       std::nullopt},
      {"a colour from points", Items<QoPoint>(QO_POINT_TYPE, {{1, 2}, {3, 4}, {5, 6}}),
       QO_RGB_COLOR_TYPE, std::nullopt},
      {"a short coordinate", Raw(QO_INT32_TYPE, "ab"), QO_POINT_TYPE, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Coerced(c.message, c.to, c.index), c.result) << c.what;
}

TEST(Coercions, FormatTexts) {
  using namespace std::string_literals;
  // The two text types differ in the NUL: QO_STRING_TYPE ends with one that counts in the size,
  // QO_TEXT_TYPE has none, and a C string lacking it is refused as a source. Floating values are
  // rounded here, not cut as in the number conversions: -7.75 gives -8, and the tie 2.5 goes to
  // the even 2. With 1e20 the value is beyond 64-bit integers, so the digits can't come by way of
  // one.
  const Case cases[] = {
      {"bool as text", Raw(QO_BOOL_TYPE, "\x01"), QO_TEXT_TYPE, "true"s},
      {"bool as a C string", Raw(QO_BOOL_TYPE, "\x01"), QO_STRING_TYPE, "true\0"s},
      {"false", Raw(QO_BOOL_TYPE, "\x00"s), QO_TEXT_TYPE, "false"s},
      {"a whole number", Items<double>(QO_DOUBLE_TYPE, {2.5}), QO_TEXT_TYPE, "2"s},
      {"a float", Items<float>(QO_FLOAT_TYPE, {-7.75f}), QO_TEXT_TYPE, "-8"s},
      {"a large number", Items<double>(QO_DOUBLE_TYPE, {1e20}), QO_TEXT_TYPE,
       "1"s + std::string(20, '0')},
      {"long", Items<int32_t>(QO_INT32_TYPE, {-5}), QO_TEXT_TYPE, "-5"s},
      {"unsigned long", Items<uint32_t>(QO_UINT32_TYPE, {4000000000u}), QO_TEXT_TYPE,
       "4000000000"s},
      {"short", Items<int16_t>(QO_INT16_TYPE, {-3}), QO_TEXT_TYPE, "-3"s},
      {"unsigned short", Items<uint16_t>(QO_UINT16_TYPE, {65535}), QO_TEXT_TYPE, "65535"s},
      {"unsigned byte", Items<uint8_t>(QO_UINT8_TYPE, {200}), QO_TEXT_TYPE, "200"s},
      {"char", Items<int8_t>(QO_CHAR_TYPE, {-1}), QO_STRING_TYPE, "-1\0"s},
      {"text to a C string", Raw(QO_TEXT_TYPE, "abc"), QO_STRING_TYPE, "abc\0"s},
      {"a C string to text", Raw(QO_STRING_TYPE, "abc\0"s), QO_TEXT_TYPE, "abc"s},
      {"a C string without its NUL", Raw(QO_STRING_TYPE, "abc"), QO_TEXT_TYPE, std::nullopt},
      {"a number to a reference", Items<int32_t>(QO_INT32_TYPE, {1}), QO_REF_TYPE, std::nullopt},
      {"a rectangle to text", Items<QoRect>(QO_RECT_TYPE, {{}}), QO_TEXT_TYPE, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Coerced(c.message, c.to, c.index), c.result) << c.what;

  // The widest whole number that a double holds: a sign, 309 digits and the NUL.
  std::optional<std::string> widest =
      Coerced(Items<double>(QO_DOUBLE_TYPE, {-1.7976931348623157e308}), QO_STRING_TYPE);
  // Has to stop the test on failure, because the lines below dereference the result.
  ASSERT_TRUE(widest);
  // These 311 bytes set the least room that formatting a double needs.
  EXPECT_EQ(widest->size(), 1 + 309 + 1);
  EXPECT_EQ(widest->substr(0, 5), "-1797");
}

TEST(Coercions, TypedGettersLeaveTheValueAloneOnFailure) {
  Coercions& coercions = *ScriptCoercions();
  // One field serves all the getters, each reading as many items as it needs from its own index.
  QoMessage numbers = Items<double>(QO_DOUBLE_TYPE, {-2.7, 3, 4, 5});
  int32_t integer = 0;
  EXPECT_TRUE(coercions.GetInt32(&numbers, "data", 0, &integer));
  EXPECT_EQ(integer, -2);
  float single = 0;
  EXPECT_TRUE(coercions.GetFloat(&numbers, "data", 1, &single));
  EXPECT_EQ(single, 3.0f);
  double floating = 0;
  EXPECT_TRUE(coercions.GetDouble(&numbers, "data", 3, &floating));
  EXPECT_EQ(floating, 5.0);
  QoRect rect;
  EXPECT_TRUE(coercions.GetRect(&numbers, "data", 0, &rect));
  EXPECT_EQ(rect, QoRect(-2.7f, 3, 4, 5));
  QoPoint point;
  EXPECT_TRUE(coercions.GetPoint(&numbers, "data", 2, &point));
  EXPECT_EQ(point, QoPoint(4, 5));
  rgb_color color;
  EXPECT_TRUE(coercions.GetColor(&numbers, "data", 1, &color));
  // Index 1 leaves exactly three items, so they become red, green and blue, and alpha falls back
  // to 0.
  EXPECT_EQ(color, (rgb_color{3, 4, 5, 0}));

  integer = 77;
  // There are four items, so index 4 is the first one past the end; the next call names a field
  // that doesn't exist. The 77 must survive both.
  EXPECT_FALSE(coercions.GetInt32(&numbers, "data", 4, &integer));
  EXPECT_FALSE(coercions.GetInt32(&numbers, "none", 0, &integer));
  EXPECT_EQ(integer, 77);
  rect = QoRect(1, 1, 1, 1);
  // From index 2 only two of the four sides are left. The rectangle is set to ones first, so a
  // half-filled result would show.
  EXPECT_FALSE(coercions.GetRect(&numbers, "data", 2, &rect));
  EXPECT_EQ(rect, QoRect(1, 1, 1, 1));
}

TEST(Coercions, TurnPathsIntoReferences) {
  std::filesystem::path folder = testing::TempDir() + "coercions";
  std::filesystem::create_directories(folder);
  std::string path = (folder / "main.c").string();
  std::ofstream(path) << "int main;\n";

  Coercions& coercions = *ScriptCoercions();
  entry_ref ref;
  // The path goes in as text without a NUL, so its end is known only from the item's size.
  QoMessage text = Raw(QO_TEXT_TYPE, path);
  ASSERT_TRUE(coercions.GetRef(&text, "data", 0, &ref));
  entry_ref expected;
  ASSERT_EQ(get_ref_for_path(path.c_str(), &expected), QO_OK);
  EXPECT_EQ(ref, expected);

  // The folder exists and only the file is missing, which is already enough for a failure.
  QoMessage missing;
  missing.AddString("data", (folder / "missing.c").string());
  // The reference still names main.c from the successful call, so a failure that cleared or
  // changed it would be noticed.
  entry_ref untouched = ref;
  EXPECT_FALSE(coercions.GetRef(&missing, "data", 0, &ref));
  EXPECT_EQ(ref, untouched);
  std::filesystem::remove_all(folder);
}

TEST(Coercions, AskTheirHandlersInOrder) {
  // A separate object, so the handlers added here stay out of the shared one that the other tests
  // use.
  Coercions coercions;
  auto* numbers = new StandardNumberCoercions;
  coercions.AddHandler(numbers);
  coercions.AddHandler(numbers);
  auto* texts = new StandardTextCoercions;
  coercions.AddHandler(texts);

  // FindHandler searches from the cursor on and leaves it at the place of the handler found. To
  // get the next candidate for the same pair of types, the caller steps past that place and asks
  // again.
  int32_t cursor = 0;
  CoercionHandler* identity = coercions.FindHandler(QO_INT32_TYPE, QO_INT32_TYPE, &cursor);
  // Place 0 is taken before either added handler: an identity conversion is found there without
  // having been added.
  EXPECT_EQ(cursor, 0);
  EXPECT_NE(identity, nullptr);
  ++cursor;
  // The number handler accepts equal types as well, so the same question has a second answer at
  // place 1.
  EXPECT_EQ(coercions.FindHandler(QO_INT32_TYPE, QO_INT32_TYPE, &cursor), numbers);
  EXPECT_EQ(cursor, 1);
  cursor = 0;
  EXPECT_EQ(coercions.FindHandler(QO_INT32_TYPE, QO_STRING_TYPE, &cursor), texts);
  // Counting identity at 0 and numbers at 1, texts come at 2; a repeated entry would have moved
  // them to 3.
  EXPECT_EQ(cursor, 2);  // the number handler was added once
  ++cursor;
  // Past the last match the search ends with null, which is how a caller's loop knows to stop.
  EXPECT_EQ(coercions.FindHandler(QO_INT32_TYPE, QO_STRING_TYPE, &cursor), nullptr);
  // No graphics handler here.
  QoMessage sides = Items<int32_t>(QO_INT32_TYPE, {1, 2, 3, 4});
  QoRect rect;
  // The graphics table turns four such numbers into a rectangle through the shared object, so the
  // failure here comes from the handlers and not from the data.
  EXPECT_FALSE(coercions.GetRect(&sides, "data", 0, &rect));
}

}  // namespace
