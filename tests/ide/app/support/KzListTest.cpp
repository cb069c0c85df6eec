// The typed list: it owns nothing, and its iteration stops at either end.
#include "ide/app/support/KzList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

TEST(KzList, TypesTheKitsListAndOwnsNothing) {
  auto first = std::make_unique<int>(1);
  auto second = std::make_unique<int>(2);
  auto third = std::make_unique<int>(3);
  {
    KzList<int*> list;
    EXPECT_TRUE(list.IsEmpty());
    list.AddItem(first.get());
    list.AddItem(third.get());
    list.AddItem(second.get(), 1);
    EXPECT_EQ(list.CountItems(), 3);
    EXPECT_EQ(list.FirstItem(), first.get());
    EXPECT_EQ(list.LastItem(), third.get());
    EXPECT_EQ(*list.ItemAt(1), 2);
    EXPECT_EQ(list.ItemAt(3), nullptr);
    EXPECT_EQ(list.IndexOf(third.get()), 2);
    EXPECT_EQ(list.Items()[0], first.get());

    // A copy shares the items.
    KzList<int*> copy(list);
    EXPECT_TRUE(copy.RemoveItem(first.get()));
    EXPECT_FALSE(copy.HasItem(first.get()));
    EXPECT_TRUE(list.HasItem(first.get()));
    EXPECT_EQ(copy.RemoveItem(int32_t(0)), second.get());
    EXPECT_EQ(copy.CountItems(), 1);

    // The visitor is a plain function, so its count lives outside it; each run starts it afresh.
    static int visits;
    visits = 0;
    list.DoForEach([](int* item) {
      ++visits;
      return *item == 2;
    });
    EXPECT_EQ(visits, 2);
    list.MakeEmpty();
  }
  // The items outlived both lists.
  EXPECT_EQ(*first + *second + *third, 6);
}

TEST(KzList, GetNthItemLeavesTheItemAloneOutsideTheList) {
  KzList<long> numbers(50);
  numbers.AddItem(10L);
  numbers.AddItem(-20L);
  long item = 99;
  EXPECT_FALSE(numbers.GetNthItem(item, -1));
  EXPECT_FALSE(numbers.GetNthItem(item, 2));
  EXPECT_EQ(item, 99);
  long sum = 0;
  for (int32_t i = 0; numbers.GetNthItem(item, i); ++i) sum += item;
  EXPECT_EQ(sum, -10);
  EXPECT_TRUE(numbers.RemoveItem(-20L));
  EXPECT_EQ(numbers.CountItems(), 1);
}

TEST(KzList, FreeListItemsSkipsNullsAndEmptiesTheList) {
  KzList<char*> strings;
  strings.AddItem(strdup("b"));
  strings.AddItem(nullptr);
  strings.AddItem(strdup("a"));
  strings.SortItems([](const void* a, const void* b) {
    auto text = [](const void* item) { return *static_cast<char* const*>(item); };
    if (!text(a) || !text(b)) return int(text(a) != nullptr) - int(text(b) != nullptr);
    return std::strcmp(text(a), text(b));
  });
  EXPECT_EQ(strings.ItemAt(0), nullptr);
  EXPECT_STREQ(strings.ItemAt(1), "a");
  FreeListItems(&strings);
  EXPECT_TRUE(strings.IsEmpty());
}

}  // namespace
