// Undo records of a source view. Each editing action makes one record that remembers enough text
// to undo and redo the action on the view; typing extends one record for as long as the caret stays
// at the end of what was typed. Records act on the view through its Select, Delete and Insert, so
// that a source view restyles what they change and makes no new record.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ide/app/services/TextEngine.h"
#include "ide/app/support/KzList.h"
#include "ide/app/support/KzString.h"

class QoMenuItem;

// The commands of the Undo and Redo items.
constexpr uint32_t kUndoCommand = 11;
constexpr uint32_t kRedoCommand = 1105;

class KzTextUndoer {
 public:
  // Takes the view's selection and a copy of its bytes.
  explicit KzTextUndoer(STEngine* view);
  virtual ~KzTextUndoer() = default;
  KzTextUndoer(const KzTextUndoer&) = delete;
  KzTextUndoer& operator=(const KzTextUndoer&) = delete;

  virtual void Redo();
  virtual void Undo();
  virtual bool CanRedo() { return !done; }
  virtual bool CanUndo() { return done; }
  // "Undo NAME" or "Redo NAME", whichever the record can do, with that command.
  virtual void UpdateToggleItem(QoMenuItem* item);
  virtual void UpdateUndoItem(QoMenuItem* item);
  virtual void UpdateRedoItem(QoMenuItem* item);
  // Puts the saved bytes back in place of what the action left.
  virtual void DoUndo();
  virtual void DoRedo() = 0;
  virtual void AppendName(KzString& name) = 0;

  int32_t SelStart() const { return selStart; }
  int32_t SelEnd() const { return selEnd; }

 protected:
  // Takes the view's selection and its bytes anew.
  void TakeSelection();
  // The bytes of the view's text from..to.
  std::string TextOf(int32_t from, int32_t to) const;
  // The stray line ends of the view's text from..to, at offsets from `from`.
  std::vector<StrayLineEnd> StraysOf(int32_t from, int32_t to) const;
  // The saved text becomes the bytes from..to, or takes them before or after what it holds.
  void SaveOnly(int32_t from, int32_t to);
  void SaveFront(int32_t from, int32_t to);
  void SaveBack(int32_t from, int32_t to);
  // Inserts the bytes at the selection's start and gives back the stray line ends that they held
  // when they were taken, so that undoing a removal restores the file's bytes too.
  void InsertKept(const std::string& text, const std::vector<StrayLineEnd>& strays);

  STEngine* view;
  bool done = true;
  std::string savedText;
  std::vector<StrayLineEnd> savedStrays;  // of savedText
  int32_t selStart = 0;
  int32_t selEnd = 0;
};

class KzCutUndoer : public KzTextUndoer {
 public:
  using KzTextUndoer::KzTextUndoer;
  void DoRedo() override;
  void AppendName(KzString& name) override { name += "Cut"; }
};

class KzPasteUndoer : public KzTextUndoer {
 public:
  // Copies the clipboard's text as it is now; none when it can't be locked or holds none.
  explicit KzPasteUndoer(STEngine* view);
  void DoUndo() override;
  void DoRedo() override;
  void AppendName(KzString& name) override { name += "Paste"; }

 private:
  std::string pastedText;
};

class KzDragUndoer : public KzTextUndoer {
 public:
  // dropOffset is where the bytes fell before a move removed the selection; moved says that the
  // drop moved the view's own selection.
  KzDragUndoer(STEngine* view, const char* dropped, int32_t droppedLength, int32_t dropOffset,
               bool moved);
  void DoUndo() override;
  void DoRedo() override;
  void AppendName(KzString& name) override { name += "Drag"; }

 private:
  std::string droppedText;
  int32_t dropOffset;
  bool moved;
};

class KzClearUndoer : public KzTextUndoer {
 public:
  // restoreEnd, when not -1, is the selection's end that Undo restores.
  KzClearUndoer(STEngine* view, int32_t restoreEnd) : KzTextUndoer(view), restoreEnd(restoreEnd) {}
  void DoUndo() override;
  void DoRedo() override;
  void AppendName(KzString& name) override { name += "Clear"; }

 private:
  int32_t restoreEnd;
};

class KzTypingUndoer : public KzTextUndoer {
 public:
  explicit KzTypingUndoer(STEngine* view);
  void DoUndo() override;
  void DoRedo() override;
  void AppendName(KzString& name) override { name += "Typing"; }

  // Starts the record afresh at the view's selection.
  virtual void Reset();
  // Before n typed bytes replace the selection.
  virtual void WillType(int32_t n);
  // After n bytes of automatic indentation were inserted at the caret.
  virtual void DidInsert(int32_t n);
  // Before the character before the caret, or the selected range, goes. Nothing at offset 0.
  virtual void WillBackspace();
  // Before the character at the caret, or the selected range, goes. Nothing at the end.
  virtual void WillForwardDelete();
  virtual void SetTypedText(const char* bytes);

  // False exactly when the view's selection is a caret at the end of what was typed.
  bool CaretMovedAway() const;

 private:
  bool CaretAtTypedEnd() const;

  std::string typedText;
  int32_t typedStart;
  int32_t typedEnd;
  int32_t undoCount = 0;
};

// The shifts of whole lines that a record performs and redoes; true shifts right.
using KzLineShift = std::function<void(bool right)>;

class KzIndentUndoer : public KzTextUndoer {
 public:
  // Extends the view's selection to the whole lines that it touches, then shifts them.
  KzIndentUndoer(STEngine* view, bool right, const KzLineShift& shift);
  void DoUndo() override;
  void DoRedo() override;
  void AppendName(KzString& name) override { name += "Indent"; }

 private:
  bool Unchanged() const { return newStart == selStart && newEnd == selEnd; }

  std::string shiftedText;
  std::vector<StrayLineEnd> shiftedStrays;
  int32_t newStart;
  int32_t newEnd;
  bool right;
};

// The edits of one run of an editor add-on, undone and redone as one.
class KzAddOnUndoer : public KzTextUndoer {
 public:
  using KzTextUndoer::KzTextUndoer;
  ~KzAddOnUndoer() override;
  void DoUndo() override;
  void DoRedo() override;
  void AppendName(KzString& name) override { name += "Addon Action"; }

  void AddRecord(KzTextUndoer* record) { records.AddItem(record); }
  int32_t CountRecords() const { return records.CountItems(); }

 private:
  KzList<KzTextUndoer*> records{20};
};

// An insertion at the selection's start; a selected range stays in the text after the inserted
// bytes, and Undo and Redo keep it so.
class KzInsertUndoer : public KzTextUndoer {
 public:
  KzInsertUndoer(STEngine* view, const char* bytes, int32_t length)
      : KzTextUndoer(view), insertedText(bytes, length) {}
  void DoUndo() override;
  void DoRedo() override;
  void AppendName(KzString& name) override { name += "Insert"; }

 private:
  std::string insertedText;
};

// The unlimited history of a source view's records, and its modified mark. The source view holds
// one; the records it makes become currentRecord and are pushed.
class KzUndoHistory {
 public:
  explicit KzUndoHistory(STEngine* view) : view_(view) {}
  ~KzUndoHistory() { ClearUndo(); }
  KzUndoHistory(const KzUndoHistory&) = delete;
  KzUndoHistory& operator=(const KzUndoHistory&) = delete;

  // Appends currentRecord, first deleting the records that were undone.
  void PushRecord();
  // Makes typingRecord the record that the next typed bytes extend.
  void BeginTyping();
  void EndTyping();
  void ClearUndo();
  void UndoStep();
  void RedoStep();
  void UpdateUndoItems(QoMenuItem* undoItem, QoMenuItem* redoItem);
  void BeginAddOnRecord();
  void EndAddOnRecord();
  void AddOnInsert(const char* bytes, int32_t length);
  void AddOnDelete();

  // BeginTyping and WillBackspace or WillForwardDelete, unless the caret stands where there is
  // nothing to remove, in which case no step is made. True when the removal is recorded.
  bool RecordBackspace();
  bool RecordForwardDelete();

  // Clearing the mark, after a load or a save, remembers where the history stands, so that undoing
  // back to there clears it again.
  bool IsModified() const { return modified; }
  void SetModified(bool on);

  KzTextUndoer* currentRecord = nullptr;
  KzTypingUndoer* typingRecord = nullptr;
  KzAddOnUndoer* addOnRecord = nullptr;
  KzList<KzTextUndoer*> history{20};
  int32_t lastIndex = -1;
  int32_t currentIndex = -1;
  bool multipleUndo = true;

 private:
  // A saved position that no undo or redo reaches.
  static constexpr int32_t kNowhere = -2;

  STEngine* view_;
  bool modified = false;
  int32_t savedIndex_ = -1;
};
