#include "ide/app/support/KzList.h"

#include <cstdlib>

void FreeListItems(QoList* list) {
  for (int32_t i = 0; i < list->CountItems(); ++i) std::free(list->ItemAtFast(i));
  list->MakeEmpty();
}
