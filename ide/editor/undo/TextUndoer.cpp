/*
 * Undoes and redoes edits of a text view by replaying selections, deletions and insertions at
 * remembered byte offsets. A record copies the selection and its bytes when constructed, so it has
 * to be made before the edit it stands for; the indent record also performs its edit. The history
 * lists the records, and currentIndex marks the last one still applied: undo steps down from it,
 * redo steps up, and a push drops what lies above it. Offsets fit only the text that a record's
 * edit met, so records must be undone and redone in strict order.
 */
#include "ide/editor/undo/TextUndoer.h"

#include <algorithm>
#include <cstring>

#include "ide/editor/text/TextStorage.h"
#include "platform/interface/Clipboard.h"
#include "platform/interface/Menu.h"

namespace {

constexpr const char* kTextType = "text/plain";

void Label(QoMenuItem* item, const char* verb, KzTextUndoer* record) {
  KzString label(verb);
  record->AppendName(label);
  item->SetLabel(label.data);
  item->SetEnabled(true);
}

}  // namespace

// The base record

KzTextUndoer::KzTextUndoer(STEngine* view) : view(view) { TakeSelection(); }

void KzTextUndoer::TakeSelection() {
  view->GetSelection(&selStart, &selEnd);
  SaveOnly(selStart, selEnd);
}

std::string KzTextUndoer::TextOf(int32_t from, int32_t to) const {
  // An empty or reversed range gives an empty string. The bytes are copied at once, since
  // GetRange's pointer lasts only until its next call.
  if (to <= from) return {};
  return {view->TextBuffer().GetRange(from, to - from), size_t(to - from)};
}

std::vector<StrayLineEnd> KzTextUndoer::StraysOf(int32_t from, int32_t to) const {
  std::vector<StrayLineEnd> strays;
  for (StrayLineEnd stray : view->StrayLineEnds()) {
    // Offsets become relative to the range, so they stay right wherever the text is put back: in
    // 10..15 a stray at 12 is kept as 2, and one at 15 is left out.
    if (stray.offset >= from && stray.offset < to)
      strays.push_back({stray.offset - from, stray.byte});
  }
  return strays;
}

void KzTextUndoer::SaveOnly(int32_t from, int32_t to) {
  savedText = TextOf(from, to);
  savedStrays = StraysOf(from, to);
}

void KzTextUndoer::SaveFront(int32_t from, int32_t to) {
  std::vector<StrayLineEnd> strays = StraysOf(from, to);
  // Strays already kept move up by the length put before them: taking 4..6 in front turns a kept
  // offset 0 into 2.
  for (StrayLineEnd stray : savedStrays) strays.push_back({stray.offset + (to - from), stray.byte});
  savedStrays = std::move(strays);
  savedText.insert(0, TextOf(from, to));
}

void KzTextUndoer::SaveBack(int32_t from, int32_t to) {
  // This has to run before the text is appended, because the old size of savedText is the base of
  // the new offsets.
  for (StrayLineEnd stray : StraysOf(from, to)) {
    savedStrays.push_back({stray.offset + int32_t(savedText.size()), stray.byte});
  }
  savedText += TextOf(from, to);
}

void KzTextUndoer::InsertKept(const std::string& text, const std::vector<StrayLineEnd>& strays) {
  int32_t at, end;
  view->GetSelection(&at, &end);
  view->Insert(text.data(), text.size(), nullptr);
  if (strays.empty()) return;
  // The kept strays are merged into the view's whole list, because that list is set as one, and
  // sorted back into offset order.
  std::vector<StrayLineEnd> all = view->StrayLineEnds();
  for (StrayLineEnd stray : strays) all.push_back({at + stray.offset, stray.byte});
  std::ranges::sort(all, {}, &StrayLineEnd::offset);
  view->SetStrayLineEnds(std::move(all));
}

void KzTextUndoer::Redo() {
  if (CanRedo()) DoRedo();
  done = true;
}

void KzTextUndoer::Undo() {
  // A new record has done set, its action counting as applied, so a second Undo with no Redo
  // between leaves the text alone.
  if (CanUndo()) DoUndo();
  done = false;
}

void KzTextUndoer::UpdateToggleItem(QoMenuItem* item) {
  Label(item, done ? "Undo " : "Redo ", this);
  item->SetMessage(new QoMessage(done ? kUndoCommand : kRedoCommand));
}

void KzTextUndoer::UpdateUndoItem(QoMenuItem* item) { Label(item, "Undo ", this); }
void KzTextUndoer::UpdateRedoItem(QoMenuItem* item) { Label(item, "Redo ", this); }

// Enough for an action that only removed the selection, such as a cut; records whose action left
// text behind override it to delete that first.
void KzTextUndoer::DoUndo() {
  view->Select(selStart, selStart);
  InsertKept(savedText, savedStrays);
  view->Select(selStart, selEnd);
}

// Cut, paste, drag and clear

void KzCutUndoer::DoRedo() {
  view->Select(selStart, selEnd);
  view->Delete();
  // The deletion stands even when the clipboard can't be locked.
  if (!qo_clipboard->Lock()) return;
  qo_clipboard->Clear();
  qo_clipboard->Data()->AddData(kTextType, STEngine::kMimeType, savedText.data(), savedText.size());
  qo_clipboard->Commit();
  qo_clipboard->Unlock();
}

// The base constructor has already saved the selection that the paste replaces. With its own copy
// of the clipboard's text, Redo inserts the same bytes whatever the clipboard holds by then.
KzPasteUndoer::KzPasteUndoer(STEngine* view) : KzTextUndoer(view) {
  if (!qo_clipboard->Lock()) return;
  const void* data;
  ssize_t length;
  if (qo_clipboard->Data()->FindData(kTextType, STEngine::kMimeType, &data, &length) == QO_OK) {
    pastedText.assign(static_cast<const char*>(data), length);
  }
  qo_clipboard->Unlock();
}

void KzPasteUndoer::DoUndo() {
  view->Select(selStart, selStart + pastedText.size());
  view->Delete();
  InsertKept(savedText, savedStrays);
  view->Select(selStart, selEnd);
}

void KzPasteUndoer::DoRedo() {
  view->Select(selStart, selEnd);
  view->Delete();
  view->Insert(pastedText.data(), pastedText.size(), nullptr);
  view->Select(selStart, selStart + pastedText.size());
}

KzDragUndoer::KzDragUndoer(STEngine* view, const char* dropped, int32_t droppedLength,
                           int32_t dropOffset, bool moved)
    : KzTextUndoer(view),
      droppedText(dropped, droppedLength),
      dropOffset(dropOffset),
      moved(moved) {}

void KzDragUndoer::DoRedo() {
  int32_t at = dropOffset;
  if (moved) {
    view->Select(selStart, selEnd);
    view->Delete();
    // Removing a selection that lay before the drop pulls the drop point back: with 2..5 moved to
    // 9, the bytes go in at 6.
    if (selEnd < at) at -= selEnd - selStart;
  }
  view->Select(at, at);
  view->Insert(droppedText.data(), droppedText.size(), nullptr);
  view->Select(at, at + droppedText.size());
}

void KzDragUndoer::DoUndo() {
  int32_t at = dropOffset;
  if (moved && selEnd < at) at -= selEnd - selStart;
  view->Select(at, at + droppedText.size());
  view->Delete();
  if (moved) {
    // With the dropped copy gone, the text is as it was just after the selection was removed, so
    // selStart is again where the moved bytes belong.
    view->Select(selStart, selStart);
    view->Insert(droppedText.data(), droppedText.size(), nullptr);
  }
  view->Select(selStart, selEnd);
}

void KzClearUndoer::DoUndo() {
  view->Select(selStart, selStart);
  InsertKept(savedText, savedStrays);
  view->Select(selStart, restoreEnd >= 0 ? restoreEnd : selEnd);
}

void KzClearUndoer::DoRedo() {
  view->Select(selStart, selEnd);
  view->Delete();
}

// Typing

KzTypingUndoer::KzTypingUndoer(STEngine* view)
    : KzTextUndoer(view), typedStart(selStart), typedEnd(selStart) {}

bool KzTypingUndoer::CaretAtTypedEnd() const {
  int32_t start, end;
  view->GetSelection(&start, &end);
  return start == end && start == typedEnd;
}

bool KzTypingUndoer::CaretMovedAway() const { return !CaretAtTypedEnd(); }

void KzTypingUndoer::Reset() {
  TakeSelection();
  done = true;
  typedStart = typedEnd = selStart;
  typedText.clear();
  undoCount = 0;
}

void KzTypingUndoer::WillType(int32_t n) {
  // Reset saves the selection that the typing is about to replace and starts an empty typed range
  // at its start.
  if (!CaretAtTypedEnd()) Reset();
  typedEnd += n;
}

void KzTypingUndoer::DidInsert(int32_t n) {
  int32_t start, end;
  view->GetSelection(&start, &end);
  if (start != end || start != typedEnd + n) Reset();
  typedEnd += n;
}

void KzTypingUndoer::WillBackspace() {
  int32_t start, end;
  view->GetSelection(&start, &end);
  if (start == end && start == 0) return;
  // A whole character goes at once, which may be several bytes; a selected range leaves r at 0,
  // since Reset saves it.
  const int32_t r = start == end ? std::min(view->CharLengthAt(start - 1), start) : 0;
  if (start == end && start == typedEnd) {
    // While typed bytes remain, a backspace only shortens them: typed 5..8 becomes 5..7. Once none
    // remain, it eats older text, which is saved in front: at 5, a one-byte character from 4 is
    // saved and the typed range becomes 4..4.
    if (typedStart >= start) {
      SaveFront(start - r, start);
      typedStart = start - r;
    }
  } else {
    Reset();
    if (start == end) {
      SaveOnly(start - r, start);
      typedStart = start - r;
    }
  }
  typedEnd -= r;
}

void KzTypingUndoer::WillForwardDelete() {
  int32_t start, end;
  view->GetSelection(&start, &end);
  if (start == end && start == view->TextLength()) return;
  const int32_t n = std::min(view->CharLengthAt(start), view->TextLength() - start);
  // Text after the caret joins the end of savedText, since Undo puts all of it back where the
  // typed range stood. undoCount is above 0 while an undo has not been redone, and then the record
  // starts afresh.
  if (start == end && start == typedEnd && undoCount <= 0) {
    SaveBack(start, start + n);
  } else {
    Reset();
    if (start == end) SaveOnly(start, start + n);
  }
}

void KzTypingUndoer::SetTypedText(const char* bytes) {
  typedText = bytes;
  typedEnd = typedStart + typedText.size();
}

void KzTypingUndoer::DoUndo() {
  // Only offsets are tracked during typing, so the typed bytes have to be read for Redo before
  // they are deleted.
  typedText = TextOf(typedStart, typedEnd);
  view->Select(typedStart, typedEnd);
  view->Delete();
  InsertKept(savedText, savedStrays);
  view->Select(selStart, selEnd);
  undoCount++;
}

void KzTypingUndoer::DoRedo() {
  // Undo left savedText at typedStart, so its size gives the span that the typed text replaces
  // again.
  view->Select(typedStart, typedStart + savedText.size());
  view->Delete();
  view->Insert(typedText.data(), typedText.size(), nullptr);
  undoCount--;
}

// Shifts

KzIndentUndoer::KzIndentUndoer(STEngine* view, bool right, const KzLineShift& shift)
    : KzTextUndoer(view), right(right) {
  // Whole LF-ended lines: from the start of the first to the start of the line after the last.
  // A range that ends right after an LF ends there; a caret at a line's start takes its line.
  int32_t start = selStart;
  while (start > 0 && view->CharAt(start - 1) != '\n') start--;
  int32_t end = selEnd;
  // In "ab\ncd\n", the range 1..3 becomes 0..3, while a caret at 3 takes the second line, 3..6.
  if (!(selEnd > selStart && view->CharAt(selEnd - 1) == '\n')) {
    while (end < view->TextLength() && view->CharAt(end) != '\n') end++;
    if (end < view->TextLength()) end++;
  }
  if (start != selStart || end != selEnd) {
    // The saved bytes must cover the whole lines before the shift changes them, so the selection
    // is widened and taken again.
    view->Select(start, end);
    TakeSelection();
  }
  shift(right);
  // The shift is expected to leave the shifted lines selected; an equal range counts as no change,
  // and Undo and Redo then do nothing.
  view->GetSelection(&newStart, &newEnd);
  if (!Unchanged()) {
    shiftedText = TextOf(newStart, newEnd);
    shiftedStrays = StraysOf(newStart, newEnd);
  }
}

void KzIndentUndoer::DoUndo() {
  if (Unchanged()) return;
  view->Select(newStart, newEnd);
  view->Delete();
  InsertKept(savedText, savedStrays);
  view->Select(selStart, selEnd);
}

void KzIndentUndoer::DoRedo() {
  if (Unchanged()) return;
  view->Select(selStart, selEnd);
  view->Delete();
  InsertKept(shiftedText, shiftedStrays);
  view->Select(newStart, newEnd);
}

// Add-ons

KzAddOnUndoer::~KzAddOnUndoer() {
  // The record owns the records added to it.
  for (int32_t i = records.CountItems() - 1; i >= 0; i--) delete records.ItemAt(i);
}

void KzAddOnUndoer::DoUndo() {
  // Last edit first, because each record's offsets assume the edits before it are in place.
  for (int32_t i = records.CountItems() - 1; i >= 0; i--) records.ItemAt(i)->Undo();
}

void KzAddOnUndoer::DoRedo() {
  for (int32_t i = 0; i < records.CountItems(); i++) records.ItemAt(i)->Redo();
}

void KzInsertUndoer::DoUndo() {
  view->Select(selStart, selStart + insertedText.size());
  view->Delete();
  view->Select(selStart, selEnd);
}

void KzInsertUndoer::DoRedo() {
  const int32_t length = insertedText.size();
  // Collapsing the selection keeps Insert from replacing the range, which then shifts: two bytes
  // put before 3..7 leave 5..9 selected.
  view->Select(selStart, selStart);
  view->Insert(insertedText.data(), length, nullptr);
  if (selStart == selEnd) {
    view->Select(selStart, selStart + length);
  } else {
    view->Select(selStart + length, selEnd + length);
  }
}

// The history

void KzUndoHistory::PushRecord() {
  if (lastIndex != currentIndex) {
    for (int32_t i = lastIndex; i > currentIndex; i--) delete history.RemoveItem(i);
    // If the saved state was among the deleted records, its index must not match again once new
    // records fill it. With records 0..4 and currentIndex 2, a save at 3 is forgotten.
    if (savedIndex_ > currentIndex) savedIndex_ = kNowhere;
    lastIndex = currentIndex;
  }
  history.AddItem(currentRecord);
  lastIndex++;
  currentIndex++;
}

void KzUndoHistory::BeginTyping() {
  // The record is extended only while it is the newest, is not undone and has the caret at its
  // end.
  if (typingRecord && currentIndex == lastIndex && history.LastItem() == typingRecord &&
      !typingRecord->CaretMovedAway()) {
    return;
  }
  typingRecord = new KzTypingUndoer(view_);
  currentRecord = typingRecord;
  PushRecord();
}

// Only the pointers are dropped; the history still owns the record.
void KzUndoHistory::EndTyping() {
  typingRecord = nullptr;
  currentRecord = nullptr;
}

void KzUndoHistory::ClearUndo() {
  for (int32_t i = history.CountItems() - 1; i >= 0; i--) delete history.RemoveItem(i);
  lastIndex = currentIndex = -1;
  EndTyping();
  // An unmodified text makes the empty history the saved state; otherwise no index matches until
  // the next save.
  savedIndex_ = modified ? kNowhere : -1;
}

void KzUndoHistory::UndoStep() {
  if (currentIndex < 0) return;
  history.ItemAt(currentIndex--)->Undo();
  // With a save at index 1, undoing record 2 brings currentIndex to 1 and clears the mark.
  modified = currentIndex != savedIndex_;
}

void KzUndoHistory::RedoStep() {
  if (currentIndex >= lastIndex) return;
  history.ItemAt(++currentIndex)->Redo();
  modified = true;
}

void KzUndoHistory::UpdateUndoItems(QoMenuItem* undoItem, QoMenuItem* redoItem) {
  if (currentIndex >= 0) {
    history.ItemAt(currentIndex)->UpdateUndoItem(undoItem);
  } else {
    undoItem->SetLabel("Can't Undo");
    undoItem->SetEnabled(false);
  }
  if (currentIndex < lastIndex) {
    history.ItemAt(currentIndex + 1)->UpdateRedoItem(redoItem);
  } else {
    redoItem->SetLabel("Can't Redo");
    redoItem->SetEnabled(false);
  }
}

void KzUndoHistory::BeginAddOnRecord() {
  // A run that was begun but not ended is discarded, along with its records.
  delete addOnRecord;
  addOnRecord = new KzAddOnUndoer(view_);
}

void KzUndoHistory::EndAddOnRecord() {
  KzAddOnUndoer* record = addOnRecord;
  addOnRecord = nullptr;
  if (!record) return;
  if (record->CountRecords() == 0) {
    delete record;
    return;
  }
  // This comes before currentRecord is set, because it clears that too; later typing then starts a
  // new record.
  EndTyping();
  currentRecord = record;
  PushRecord();
}

void KzUndoHistory::AddOnInsert(const char* bytes, int32_t length) {
  if (addOnRecord) addOnRecord->AddRecord(new KzInsertUndoer(view_, bytes, length));
  view_->Insert(bytes, length, nullptr);
}

void KzUndoHistory::AddOnDelete() {
  // The record is made first, since its constructor copies the bytes that Delete removes.
  if (addOnRecord) addOnRecord->AddRecord(new KzClearUndoer(view_, -1));
  view_->Delete();
}

bool KzUndoHistory::RecordBackspace() {
  int32_t start, end;
  view_->GetSelection(&start, &end);
  // Checked before BeginTyping, which could otherwise push an empty step and delete the records
  // waiting for redo.
  if (start == end && start == 0) return false;
  BeginTyping();
  typingRecord->WillBackspace();
  return true;
}

bool KzUndoHistory::RecordForwardDelete() {
  int32_t start, end;
  view_->GetSelection(&start, &end);
  if (start == end && start == view_->TextLength()) return false;
  BeginTyping();
  typingRecord->WillForwardDelete();
  return true;
}

void KzUndoHistory::SetModified(bool on) {
  modified = on;
  if (on) return;
  savedIndex_ = currentIndex;
  // What is typed after a save is a step of its own, so that undoing it comes back to the save.
  EndTyping();
}
