// The search and replace engine of the find window: plain strings are found with a skip-table
// search of its own (forwards with case, by a byte search for their rarest byte), regular
// expressions through the editor's matcher. It finds in one text view
// (forwards or backwards, with wrap), replaces the selection or every match, lists every match of a
// text in the message window, and runs a multi-file search over the find window's file list on a
// thread of its own, "multifind".
//
// A multi-file run works on a copy of the settings, the files and the pattern taken when it
// starts, so that the window may change them, and even free its list, while the run goes on.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ide/app/support/KzThread.h"
#include "ide/editor/regex/Regex.h"
#include "platform/kernel/Thread.h"
#include "platform/storage/EntryRef.h"

class KzFindThing;
class KzIDETextView;
class KzMultiFileListView;
class KzSourceFileList;
class KzTextWindow;
class QoMessage;
class QoWindow;
class STEngine;
struct InfoStruct;

constexpr int32_t kFindStringMax = 255;  // bytes of a find or replace string

// The find window's settings block, which it copies into the engine before every operation.
struct FindSettings {
  static constexpr int32_t kStringSize = kFindStringMax + 1;  // NUL-terminated

  bool batch = false;
  bool wrap = true;
  bool ignoreCase = true;
  bool entireWord = false;
  bool regexp = false;
  bool multiFile = false;
  bool stopAtEOF = false;
  bool restart = false;
  bool singleFile = false;
  bool forward = true;
  bool replaceAll = false;
  char findString[kStringSize] = {};
  char replaceString[kStringSize] = {};
};

// The plain search. Texts are NUL-terminated at or after limit. Without case, ASCII letters are
// folded, and for a pattern that is not well-formed UTF-8 the accented letters of the old 8-bit
// table too.

// The offset of a match of the pattern in text, or -1. Forward: the first lying wholly in
// [start, limit); backward: the last ending at or before start. With entireWord the match must
// stand between non-word characters (a pattern that begins and ends with one needs no test).
int32_t PlainFind(const char* pattern, int32_t patternLength, const char* text, int32_t limit,
                  int32_t start, bool forward, bool entireWord, bool caseSensitive);
int32_t PlainSearchForward(const char* pattern, int32_t patternLength, const char* text,
                           int32_t limit, int32_t start, bool caseSensitive);
int32_t PlainSearchBackward(const char* pattern, int32_t patternLength, const char* text,
                            int32_t limit, int32_t start, bool caseSensitive);
// Whether the text begins with the NUL-terminated pattern.
bool TextMatchesPattern(const char* pattern, const char* text, bool ignoreCase);
// Not a letter or digit by the C library, and not '_'.
bool IsNonWordChar(uint8_t c);
// Adds the LFs of [lineStart, end) to count and moves lineStart past the last of them.
int32_t CountLinesBefore(const char* text, int32_t end, int32_t count, int32_t* lineStart);
// The offset of the first NUL, LF or CR at or after from, or length.
int32_t LineEndOffset(const char* text, int32_t from, int32_t length);

// The records of batch rows on their way to the message window, posted 20 to a message. Those of
// a multi-file run go on from one file to the next, so that the window is woken once for 20 rows
// and not once for each file.
class BatchRecords {
 public:
  BatchRecords();
  ~BatchRecords();
  BatchRecords(const BatchRecords&) = delete;
  BatchRecords& operator=(const BatchRecords&) = delete;

  // Takes the record's reference; posts the message once it holds 20.
  void Add(const InfoStruct& info);
  // Posts the records that wait, if any.
  void Post();
  bool IsEmpty() const { return count_ == 0; }
  // When the first record that waits came.
  bigtime_t FirstWaiting() const { return firstWaiting_; }

 private:
  std::unique_ptr<QoMessage> message_;
  int32_t count_ = 0;
  bigtime_t firstWaiting_ = 0;
};

// The search itself, over one text: the settings it searches with and its own compiled pattern,
// so that a search in a thread of its own shares nothing.
class FindSearch {
 public:
  explicit FindSearch(const FindSettings& settings) : settings(settings) {}
  ~FindSearch();
  FindSearch(const FindSearch&) = delete;
  FindSearch& operator=(const FindSearch&) = delete;

  // At most two passes: from start in the direction of the settings, then, with wrap and nothing
  // found, the whole text in the same direction. A pattern error is reported once per pass.
  bool Find(const char* text, int32_t length, int32_t start, int32_t* matchStart,
            int32_t* matchLength, bool wrap);
  // Whether text[start, end) is exactly a match.
  bool Matches(const char* text, int32_t length, int32_t start, int32_t end);
  // The text that replaces the match that Matches or Find accepted last.
  std::string Replacement() const;
  // Fills `info` for a match; name is the file's or the window's.
  static void FillInfo(InfoStruct* info, const char* text, int32_t length, int32_t matchStart,
                       int32_t matchLength, int32_t line, const char* name);
  // Posts an 'AddI' for every 20 matches of the whole text to the message window; true when
  // there was one. Always forwards. Into `records` the matches go on waiting after the last 20.
  bool Batch(const char* text, int32_t length, const entry_ref* ref, const char* name);
  bool Batch(const char* text, int32_t length, const entry_ref* ref, const char* name,
             BatchRecords* records);

  // In a view, which the caller has locked: from the selection's end (forward) or start.
  bool FindInView(STEngine* view, bool beepOnFail);
  bool SelectionMatches(STEngine* view);
  bool ReplaceSelection(KzIDETextView* view);
  // Every match from the start of the text; true when there was one.
  bool ReplaceAllInView(KzIDETextView* view);

  FindSettings settings;

 private:
  bool FindIn(const char* text, int32_t length, int32_t start, int32_t limit, bool forward,
              int32_t* matchStart, int32_t* matchLength);

  // Compiles the find string into program_.
  void Compile();

  std::unique_ptr<RegexProgram> program_;
  std::string compiledPattern_;  // what program_ was compiled from
  bool compiledCaseSensitive_ = false;
  bool keepProgram_ = false;  // while Batch goes through a text with the program compiled already
};

// A file of a multi-file run, as the run found it when it started: the run opens it by its path,
// and names it by its reference.
struct MultiFindFile {
  entry_ref ref;
  std::string path;
  std::string name;
  bool located = false;
};

// One multi-file run, on its own thread. The engine owns it and deletes it after joining it.
class KzMultiFindThread : public KzThread {
 public:
  KzMultiFindThread(KzFindThing* owner, const FindSettings& settings,
                    std::vector<MultiFindFile> files, int32_t currentIndex, bool continuing);
  ~KzMultiFindThread() override;
  int32_t Execute() override;
  void LastCall() override {}

 private:
  friend class KzFindThing;
  // The files from currentIndex on, until a stop condition holds; true when one had a match.
  bool MultiFind();
  // One file: true when it had a match. *stop is set when the run can't go on.
  bool SearchFile(bool firstInFile, bool* stop);
  bool SearchText(char* text, int32_t length, const MultiFindFile& file, bool* stop);
  bool SearchView(KzTextWindow* window, bool firstInFile, const MultiFindFile& file);
  // Has the application open the file and replaces all in its window; false when the run must
  // stop.
  bool OpenFileAndWait(const entry_ref& ref);
  void AdvanceFileIndex();
  // Moves the list's arrow to the row, under the find window's lock.
  void MarkRow(int32_t row);
  // Locks the find window, giving up when the run is cancelled.
  bool LockFindWindow();
  // Ends a run that was not cancelled: the engine takes its indexes and is told.
  void Finish(bool found);

  KzFindThing* owner_;
  FindSearch search_;
  std::vector<MultiFindFile> files_;
  const int32_t startIndex_;
  int32_t currentIndex_;
  const bool continuing_;
  sem_id openSemaphore_ = -1;
  std::vector<char> buffer_;
  BatchRecords records_;
  // The list's arrow follows the files at most every so often, and ends at the last one.
  int32_t lastVisited_ = -1;
  int32_t lastMarked_ = -1;
  bigtime_t lastMarkTime_ = 0;
};

class KzFindWindow;

// The source view of a text window, or null.
KzIDETextView* SourceViewOf(QoWindow* window);

class KzFindThing {
 public:
  KzFindThing();
  virtual ~KzFindThing();
  KzFindThing(const KzFindThing&) = delete;
  KzFindThing& operator=(const KzFindThing&) = delete;

  // No multi-file run active.
  bool IsIdle();
  bool Find(const char* text, int32_t length, int32_t start, int32_t* matchStart,
            int32_t* matchLength, bool wrap);
  bool FindInView(STEngine* view, bool beepOnFail);
  bool SelectionMatches(STEngine* view);
  bool ReplaceSelection(KzIDETextView* view);
  void ReplaceAndFind(KzIDETextView* view);
  void ReplaceAllInView(KzIDETextView* view, bool beepOnFail);
  void BatchFindInWindow(KzTextWindow* window);
  bool BatchFind(const char* text, int32_t length, const entry_ref* ref, const char* name);
  void StartMultiFind();
  void FindInNextFile();
  // Cancels a run and waits for its thread, which never waits for a lock that the caller may hold
  // without looking at its cancel flag.
  void StopMultiFind();
  // At the end of a run, with the find window locked.
  void MultiFindDone(bool found);
  void AdvanceFileIndex();
  void ResetFileIndex();

  // What the find window gives the engine once it has built its views. The engine's state is
  // guarded by the find window's lock.
  void SetWindow(KzFindWindow* window) { window_ = window; }
  void SetListView(KzMultiFileListView* view) { listView = view; }
  void SetFiles(KzSourceFileList* list) { files = list; }
  FindSettings& Settings() { return search_.settings; }
  int32_t CurrentIndex() const { return currentIndex; }
  int32_t StartIndex() const { return startIndex; }
  // Waits until a run and its MultiFindDone are over.
  void AwaitIdle();

 private:
  friend class KzMultiFindThread;
  // Joins and deletes the runs that have ended.
  void ReapRuns();
  // The run and its MultiFindDone are over.
  void EndRun();

  KzMultiFindThread* thread = nullptr;  // guarded by runLock_
  KzMultiFileListView* listView = nullptr;
  KzSourceFileList* files = nullptr;
  int32_t currentIndex = 0;
  int32_t startIndex = 0;
  bool continuing = false;
  FindSearch search_{FindSettings()};
  KzFindWindow* window_ = nullptr;
  std::unique_ptr<KzMultiFindThread> run_;                 // the active run
  std::vector<std::unique_ptr<KzMultiFindThread>> ended_;  // still to be joined
  bool running_ = false;  // from the start of a run to the end of its MultiFindDone
  std::mutex runLock_;
  std::condition_variable runEnded_;
};
