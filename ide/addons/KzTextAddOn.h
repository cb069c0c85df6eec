// What an editor add-on sees of the text it changes. An add-on exports, under the text symbol
// "perform_edit", a function that takes this object and returns 0 on success. The virtual
// operations stand in this order, on which add-ons built apart rely; add no operation before the
// last.
#pragma once

#include <cstdint>

#include "platform/kernel/Status.h"
#include "platform/storage/EntryRef.h"

class QoWindow;

class KzTextAddOn {
 public:
  virtual ~KzTextAddOn() = default;
  // The whole text, NUL-terminated; valid until the next edit.
  virtual const char* Text() = 0;
  virtual int32_t TextLength() = 0;
  virtual void GetSelection(int32_t* start, int32_t* end) = 0;
  // The edits do nothing when the text may not be edited.
  virtual void Select(int32_t start, int32_t end) = 0;
  virtual void Delete() = 0;
  virtual void Insert(const char* text) = 0;
  // At the selection's start; a selected range stays in the text, after the bytes.
  virtual void Insert(const char* text, int32_t length) = 0;
  virtual QoWindow* Window() = 0;
  // -1 when the window has no file.
  virtual status_t GetRef(entry_ref& ref) = 0;
  virtual bool IsEditable() = 0;
};

using perform_edit_func = int32_t (*)(KzTextAddOn* addOn);
