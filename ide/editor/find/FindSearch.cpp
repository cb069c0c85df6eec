// One search over one text: the passes of Find, the test of a selection, the replacement text, and
// the batch listing of every match for the message window.
#include <algorithm>
#include <cstring>

#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/Syntax.h"
#include "ide/app/services/TextEngine.h"
#include "ide/editor/find/FindEngine.h"
#include "ide/editor/regex/Regex.h"
#include "platform/interface/Screen.h"

namespace {

constexpr int32_t kBatchGroup = 20;    // records per 'AddI'
constexpr int32_t kTokenExcerpt = 31;  // bytes of the match that a token keeps
constexpr int32_t kLineExcerpt = 255;  // bytes of the line that a batch row shows
constexpr const char* kInfoField = "InfoStruct";

// Bytes to step over after an empty match: the whole character there.
int32_t CharacterLength(const char* text, int32_t at, int32_t length) {
  int32_t end = at + 1;
  while (end < length && (uint8_t(text[end]) & 0xC0) == 0x80) end++;
  return end - at;
}

// The longest prefix of at most `limit` bytes that doesn't end inside a UTF-8 character.
int32_t CutAtCharacter(const char* text, int32_t length, int32_t limit) {
  if (length <= limit) return length;
  int32_t cut = limit;
  while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80) cut--;
  return cut;
}

// Hands the records to the message window, which then owns their references; without one they
// are freed here.
void PostInfoRecords(QoMessage* message) {
  KzMessageWindow* window = KzMessageWindow::Instance();
  if (window && window->PostMessage(message) == QO_OK) return;
  const void* data;
  ssize_t size;
  for (int32_t i = 0; message->FindData(kInfoField, kInfoStructType, i, &data, &size) == QO_OK;
       i++) {
    delete static_cast<const InfoStruct*>(data)->ref;
  }
}

}  // namespace

BatchRecords::BatchRecords() : message_(std::make_unique<QoMessage>(kAddInfoMessages)) {}

// Records that were never posted still own their references.
BatchRecords::~BatchRecords() {
  const void* data;
  ssize_t size;
  for (int32_t i = 0; message_->FindData(kInfoField, kInfoStructType, i, &data, &size) == QO_OK;
       i++) {
    delete static_cast<const InfoStruct*>(data)->ref;
  }
}

void BatchRecords::Add(const InfoStruct& info) {
  if (count_ == 0) firstWaiting_ = system_time();
  message_->AddData(kInfoField, kInfoStructType, &info, sizeof info);
  if (++count_ == kBatchGroup) Post();
}

void BatchRecords::Post() {
  if (count_ == 0) return;
  PostInfoRecords(message_.get());
  message_->MakeEmpty();
  count_ = 0;
}

FindSearch::~FindSearch() = default;

void FindSearch::Compile() {
  program_ = RegexCompile(!settings.ignoreCase, settings.findString, RegexErrorAlert);
  compiledPattern_ = settings.findString;
  compiledCaseSensitive_ = !settings.ignoreCase;
}

bool FindSearch::FindIn(const char* text, int32_t length, int32_t start, int32_t limit,
                        bool forward, int32_t* matchStart, int32_t* matchLength) {
  if (!settings.regexp) {
    const int32_t patternLength = int32_t(strnlen(settings.findString, kFindStringMax));
    // Backwards the limit only bounds the word test after a match, which may look past start.
    const int32_t at = PlainFind(settings.findString, patternLength, text, forward ? limit : length,
                                 start, forward, settings.entireWord, !settings.ignoreCase);
    if (at < 0) return false;
    *matchStart = at;
    *matchLength = patternLength;
    return true;
  }
  if (settings.findString[0] == '\0') return false;
  RegexLastError = 0;
  if (!keepProgram_ || !program_) Compile();
  if (!program_) return false;
  int32_t end;
  if (!program_->FindInText(!forward, settings.entireWord, text, start, limit, matchStart, &end)) {
    return false;
  }
  *matchLength = end - *matchStart;
  return true;
}

bool FindSearch::Find(const char* text, int32_t length, int32_t start, int32_t* matchStart,
                      int32_t* matchLength, bool wrap) {
  start = std::clamp(start, 0, length);
  const bool forward = settings.forward;
  // A backward pass ends its region at start, so that nothing after it is read.
  if (FindIn(text, length, start, forward ? length : start, forward, matchStart, matchLength)) {
    return true;
  }
  // The second pass takes the whole text, so that a match around the start is found too.
  return wrap &&
         FindIn(text, length, forward ? 0 : length, length, forward, matchStart, matchLength);
}

bool FindSearch::Matches(const char* text, int32_t length, int32_t start, int32_t end) {
  if (start < 0 || end > length || start > end) return false;
  if (!settings.regexp) {
    const char* pattern = settings.findString;
    const int32_t patternLength = int32_t(strnlen(pattern, kFindStringMax));
    if (patternLength == 0 || end - start != patternLength) return false;
    if (!TextMatchesPattern(pattern, text + start, settings.ignoreCase)) return false;
    const bool needsNeighbourTest =
        settings.entireWord &&
        !(IsNonWordChar(uint8_t(pattern[0])) && IsNonWordChar(uint8_t(pattern[patternLength - 1])));
    return !needsNeighbourTest || end >= length || IsNonWordChar(uint8_t(text[end]));
  }
  if (settings.findString[0] == '\0') return false;
  RegexLastError = 0;
  Compile();
  int32_t found, foundEnd;
  return program_ &&
         program_->FindInText(false, settings.entireWord, text, start, end, &found, &foundEnd) &&
         found == start && foundEnd == end;
}

std::string FindSearch::Replacement() const {
  if (settings.regexp && program_) return program_->Substitute(settings.replaceString);
  return std::string(settings.replaceString, strnlen(settings.replaceString, kFindStringMax));
}

void FindSearch::FillInfo(InfoStruct* info, const char* text, int32_t length, int32_t matchStart,
                          int32_t matchLength, int32_t line, const char* name) {
  info->line = line;
  strncpy(info->name, name ? name : "", sizeof info->name - 1);

  int32_t lineStart = matchStart;
  while (lineStart > 0 && text[lineStart - 1] != '\n') lineStart--;
  const int32_t lineEnd = LineEndOffset(text, lineStart, length);
  const int32_t excerpt = CutAtCharacter(text + lineStart, lineEnd - lineStart, kLineExcerpt);
  memcpy(info->text, text + lineStart, excerpt);
  info->text[excerpt] = '\0';

  PositionToken& token = info->token;
  token.line = line;
  token.selectionStart = matchStart;
  token.selectionLength = matchLength;
  token.prefixLength = std::min(matchLength, kTokenExcerpt);
  token.prefixOffset = 0;
  memcpy(token.prefix, text + matchStart, token.prefixLength);
  token.prefix[token.prefixLength] = '\0';
  token.showAtTop = false;
  info->textOnly = 0;
}

bool FindSearch::Batch(const char* text, int32_t length, const entry_ref* ref, const char* name) {
  BatchRecords records;
  const bool found = Batch(text, length, ref, name, &records);
  records.Post();
  return found;
}

bool FindSearch::Batch(const char* text, int32_t length, const entry_ref* ref, const char* name,
                       BatchRecords* records) {
  const bool wasForward = settings.forward;
  settings.forward = true;
  // The pattern doesn't change while the text is gone through, so it is compiled once, and the
  // texts of a multi-file run share it.
  if (compiledPattern_ != settings.findString || compiledCaseSensitive_ == settings.ignoreCase) {
    program_.reset();
  }
  keepProgram_ = true;
  int32_t line = 0, lineStart = 0;
  bool found = false;
  int32_t matchStart, matchLength;
  for (int32_t position = 0;
       position <= length && Find(text, length, position, &matchStart, &matchLength, false);) {
    found = true;
    line = CountLinesBefore(text, matchStart, line, &lineStart);
    InfoStruct info;
    FillInfo(&info, text, length, matchStart, matchLength, line, name);
    info.ref = ref ? new entry_ref(*ref) : nullptr;
    records->Add(info);
    // An empty match would be found again where it stands.
    position =
        matchStart + (matchLength > 0 ? matchLength : CharacterLength(text, matchStart, length));
  }
  settings.forward = wasForward;
  keepProgram_ = false;
  return found;
}

// In a view

bool FindSearch::FindInView(STEngine* view, bool beepOnFail) {
  int32_t selectionStart, selectionEnd;
  view->GetSelection(&selectionStart, &selectionEnd);
  const int32_t start = settings.forward ? selectionEnd : selectionStart;
  int32_t matchStart, matchLength;
  if (!Find(view->Text(), view->TextLength(), start, &matchStart, &matchLength, settings.wrap)) {
    if (beepOnFail) beep();
    return false;
  }
  view->Select(matchStart, matchStart + matchLength);
  view->ScrollToOffset(matchStart);
  return true;
}

bool FindSearch::SelectionMatches(STEngine* view) {
  int32_t start, end;
  view->GetSelection(&start, &end);
  return Matches(view->Text(), view->TextLength(), start, end);
}

bool FindSearch::ReplaceSelection(KzIDETextView* view) {
  if (!view->IsEditable() || !SelectionMatches(view)) {
    beep();
    return false;
  }
  view->ReplaceSelection(Replacement().c_str());
  view->SetModified(true);
  return true;
}

bool FindSearch::ReplaceAllInView(KzIDETextView* view) {
  if (!view->IsEditable()) return false;
  const bool wasForward = settings.forward, wasWrapping = settings.wrap;
  settings.forward = true;
  settings.wrap = false;
  bool found = false;
  for (int32_t position = 0; position <= view->TextLength();) {
    view->Select(position, position);
    if (!FindInView(view, false)) break;
    found = true;
    int32_t matchStart, matchEnd;
    view->GetSelection(&matchStart, &matchEnd);
    const bool empty = matchStart == matchEnd;
    if (ReplaceSelection(view)) view->GetSelection(&matchStart, &matchEnd);
    position = matchEnd;
    // After an empty match the search goes on one character further, or it would stay there.
    if (empty) position += CharacterLength(view->Text(), position, view->TextLength());
  }
  settings.forward = wasForward;
  settings.wrap = wasWrapping;
  return found;
}
