// The linker's sort. It is not stable, and the order in which it leaves equal keys shows in the
// output, so no other sort can stand in for it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Sorts by ascending key, with the gaps 1, 4, 13, 40...
template <typename Item>
void ShellSort(std::vector<Item>& items, auto keyOf) {
  // Items in order would not move: each is compared only with those before it.
  const auto outOfOrder = [&](const Item& a, const Item& b) { return keyOf(a) > keyOf(b); };
  if (std::adjacent_find(items.begin(), items.end(), outOfOrder) == items.end()) return;

  size_t gap = 1;
  while (3 * gap + 1 < items.size()) gap = 3 * gap + 1;
  for (; gap > 0; gap = (gap - 1) / 3) {
    for (size_t i = gap; i < items.size(); ++i) {
      const Item item = items[i];
      const auto key = keyOf(item);
      size_t place = i;
      for (; place >= gap && keyOf(items[place - gap]) > key; place -= gap) {
        items[place] = items[place - gap];
      }
      items[place] = item;
    }
  }
}
