// Messages as values, and the pointer list.
#include <gtest/gtest.h>

#include "platform/app/List.h"
#include "platform/app/Message.h"

namespace {

constexpr type_code kRaw = FourCC("RAW ");

TEST(Message, AFieldKeepsItsTypeAndItemSize) {
  QoMessage message;
  message.AddInt32("error", 5);
  EXPECT_EQ(message.AddString("error", "text"), QO_BAD_TYPE);
  EXPECT_EQ(message.GetInt32("error"), 5);

  // The first add sets the item size of "fixed" to two bytes, so three are refused by add and
  // replace alike. The false given for "free" lifts that rule.
  message.AddData("fixed", kRaw, "ab", 2);
  message.AddData("free", kRaw, "ab", 2, false);
  EXPECT_EQ(message.AddData("fixed", kRaw, "abc", 3), QO_BAD_VALUE);
  EXPECT_EQ(message.ReplaceData("fixed", kRaw, 0, "abc", 3), QO_BAD_VALUE);
  EXPECT_EQ(message.ReplaceData("free", kRaw, 0, "abc", 3), QO_OK);

  // The 7 is still there at the end, which shows that none of the three failed lookups writes to
  // its result.
  int32_t value = 7;
  EXPECT_EQ(message.FindInt32("none", &value), QO_NAME_NOT_FOUND);
  EXPECT_EQ(message.FindInt32("fixed", &value), QO_BAD_TYPE);
  EXPECT_EQ(message.FindInt32("error", 1, &value), QO_BAD_INDEX);
  EXPECT_EQ(value, 7);
}

TEST(Message, RawDataCantPassForAWellFormedItem) {
  QoMessage message;
  // Two bytes can't fill an int32, and the "ab" in "open" comes without its closing zero, so both
  // reads have to give the fallback instead of running past the data.
  message.AddData("short", QO_INT32_TYPE, "ab", 2);
  message.AddData("open", QO_STRING_TYPE, "ab", 2);
  message.AddData("ref", QO_REF_TYPE, "ab", 3);
  entry_ref ref;
  EXPECT_EQ(message.GetInt32("short", -1), -1);
  EXPECT_STREQ(message.GetString("open", "none"), "none");
  EXPECT_EQ(message.FindRef("ref", &ref), QO_BAD_VALUE);
}

TEST(Message, FieldsStayInOrderAndItemsInPlace) {
  QoMessage message;
  message.AddString("z", "first");
  // This pointer is kept while the field grows by 100 strings and 100 other fields appear, so the
  // first item may not move in memory.
  const char* first = message.GetString("z");
  for (int count = 0; count < 100; ++count) {
    message.AddString("z", first);
    message.AddBool(std::to_string(count).c_str(), true);
  }
  EXPECT_EQ(message.GetString("z"), first);

  // Without "0" the bool fields start at "1", so index 1 is "2".
  message.RemoveData("0");
  const char* name;
  int32_t count;
  ASSERT_EQ(message.GetInfo(QO_BOOL_TYPE, 1, &name, nullptr), QO_OK);
  EXPECT_STREQ(name, "2");
  ASSERT_EQ(message.GetInfo(QO_ANY_TYPE, 0, &name, nullptr, &count), QO_OK);
  EXPECT_EQ(count, 101);
}

TEST(Message, FlatteningKeepsAllButPointers) {
  QoMessage message(42);
  entry_ref ref, found;
  get_ref_for_path("/missing", &ref);
  message.AddRef("refs", &ref);
  message.AddPointer("source", &message);
  message.AddRect("frame", {1, 2, 3, 4});
  message.AddData("empty", kRaw, nullptr, 0);
  std::string flat = message.Flatten();

  QoMessage copy;
  ASSERT_EQ(copy.Unflatten(flat), QO_OK);
  copy.FindRef("refs", &found);
  EXPECT_EQ(found, ref);
  EXPECT_EQ(copy.GetRect("frame"), QoRect(1, 2, 3, 4));
  // Four fields went in and "source" is dropped, which leaves three.
  EXPECT_EQ(copy.CountNames(), 3);

  for (size_t size = 0; size < flat.size(); ++size) {
    EXPECT_EQ(copy.Unflatten(flat.substr(0, size)), QO_BAD_VALUE);
    std::string damaged = flat;
    damaged[size] = '\xFF';
    QoMessage().Unflatten(damaged);
  }
  // The failed calls above have left the earlier contents of the copy in place.
  EXPECT_EQ(copy.Flatten(), flat);

  // Nor does a pointer come in that somebody has written there.
  flat.replace(flat.find("RECT"), 4, FourCC_Spell(QO_POINTER_TYPE).text);
  ASSERT_EQ(copy.Unflatten(flat), QO_OK);
  EXPECT_EQ(copy.CountNames(QO_POINTER_TYPE), 0);
}

TEST(List, EditsAndSorts) {
  char letters[] = "dacb";
  QoList list;
  // Each pointer goes in at the front, so the list starts as b, c, a, d.
  for (int index = 0; index < 4; ++index) list.AddItem(letters + index, 0);
  EXPECT_FALSE(list.AddItem(letters, 5));
  EXPECT_FALSE(list.RemoveItem(letters + 4));
  EXPECT_EQ(list.ItemAt(-1), nullptr);

  // The comparison gets pointers to the items, which are pointers themselves, hence two
  // dereferences.
  list.SortItems([](const void* a, const void* b) {
    return **static_cast<char* const*>(a) - **static_cast<char* const*>(b);
  });
  // Sorted, the list is a, b, c, d. Once a is out, asking for ten items from index 1 removes just
  // c and d, so b, at letters + 3, is last.
  EXPECT_EQ(list.RemoveItem(0), letters + 1);
  EXPECT_TRUE(list.RemoveItems(1, 10));
  EXPECT_EQ(list.LastItem(), letters + 3);
}

}  // namespace
