// An editor add-on for the tests: turns the selection into capitals, or, with nothing selected,
// inserts a mark at the caret. A read-only text gets status 1.
#include <cctype>
#include <string>

#include "ide/addons/KzTextAddOn.h"

extern "C" __attribute__((visibility("default"))) int32_t perform_edit(KzTextAddOn* text) {
  int32_t start, end;
  text->GetSelection(&start, &end);
  if (start == end) {
    text->Insert("<mark>");
    return text->IsEditable() ? 0 : 1;
  }
  std::string upper(text->Text() + start, end - start);
  for (char& c : upper) c = char(toupper(uint8_t(c)));
  text->Delete();
  text->Insert(upper.c_str(), int32_t(upper.size()));
  text->Select(start, end);
  return text->IsEditable() ? 0 : 1;
}
