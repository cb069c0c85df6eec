// A styled text view that records its edits for undo the way the source view does, so that tests
// can drive the engine and the undo records together.
#pragma once

#include "ide/editor/text/TextStorage.h"
#include "ide/editor/undo/TextUndoer.h"
#include "platform/interface/Clipboard.h"

// Cut, Paste, Clear, Shift and a recorded drop end the open typing run, set currentRecord and push
// it, in that order. All but Shift change the text only afterwards, so the record is built while
// the old text and selection still stand. Shift hands its record ShiftLines as a callback instead
// of calling it here. Typed keys and single deletions go through the history's typing calls
// instead.
class EditView : public STEngine {
 public:
  explicit EditView(QoRect frame, float wrapWidth = 2000)
      : STEngine(frame, "text", QoRect(5, 3, 5 + wrapWidth, 3), TextStyle{}, QO_FOLLOW_ALL,
                 QO_WILL_DRAW | QO_FRAME_EVENTS | QO_PULSE_NEEDED) {}

  void Type(std::string_view bytes) {
    history.BeginTyping();
    // Counts bytes, not characters: a typed "é" in UTF-8 announces 2.
    history.typingRecord->WillType(bytes.size());
    KeyDown(bytes.data(), bytes.size());
  }
  void Backspace() {
    if (history.RecordBackspace()) HandleBackspace();
  }
  void ForwardDelete() {
    if (history.RecordForwardDelete()) HandleDelete();
  }
  void Cut() override {
    history.EndTyping();
    history.currentRecord = new KzCutUndoer(this);
    history.PushRecord();
    STEngine::Cut();
  }
  void Paste() override {
    // Must come first: a refused paste then neither ends the typing run nor leaves a record.
    if (!CanPaste()) return;
    history.EndTyping();
    history.currentRecord = new KzPasteUndoer(this);
    history.PushRecord();
    STEngine::Paste();
  }
  void Clear() override {
    history.EndTyping();
    history.currentRecord = new KzClearUndoer(this, -1);
    history.PushRecord();
    Delete();
  }
  void Shift(bool right) {
    history.EndTyping();
    history.currentRecord = new KzIndentUndoer(this, right, [this](bool r) { ShiftLines(r); });
    history.PushRecord();
    history.SetModified(true);
  }
  void TextChanged() override { history.SetModified(true); }
  bool MessageDropped(QoMessage* message, QoPoint point, QoPoint offset) override {
    const void* bytes;
    ssize_t length;
    if (AcceptsDrop(message) &&
        message->FindData("text/plain", kMimeType, &bytes, &length) == QO_OK && length > 0) {
      int32_t start, end;
      GetSelection(&start, &end);
      const int32_t dropOffset = OffsetAt(point);
      const bool moved = IsDragging() && start != end;
      // Both ends count as inside: with 5 to 9 selected, dragging that text to 5, 7 or 9 makes no
      // record, but text from elsewhere dropped at 7 does.
      if (!moved || dropOffset < start || dropOffset > end) {
        history.EndTyping();
        history.currentRecord =
            new KzDragUndoer(this, static_cast<const char*>(bytes), length, dropOffset, moved);
        history.PushRecord();
      }
    }
    return STEngine::MessageDropped(message, point, offset);
  }

  // One TAB more or one leading space or TAB less on each LF-ended line of the selection, which
  // then holds exactly those lines.
  void ShiftLines(bool right) {
    int32_t start, end;
    GetSelection(&start, &end);
    // A selection that ends just after an LF doesn't take in the next line. For "ab\ncd\n"
    // selected from 0 to 6, last is 5 and the starts are 0 and 3.
    int32_t last = end > start && CharAt(end - 1) == '\n' ? end - 1 : end;
    std::vector<int32_t> starts;
    for (int32_t at = start; at <= last; at++) {
      if (at == start || CharAt(at - 1) == '\n') {
        if (at == last && at > start && at == end) break;
        starts.push_back(at);
      }
    }
    int32_t change = 0;
    // Back to front, so that a change on one line leaves the offsets still to visit valid.
    for (auto at = starts.rbegin(); at != starts.rend(); ++at) {
      if (right) {
        InsertText("\t", 1, *at, nullptr);
        change++;
      } else if (CharAt(*at) == ' ' || CharAt(*at) == '\t') {
        RemoveText(*at, *at + 1);
        change--;
      }
    }
    Refresh(start, end + std::max(change, 0), true, false);
    Select(start, end + change);
  }

  KzUndoHistory history{this};
};
