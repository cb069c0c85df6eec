// The syntax styler: scanners for C (with C++ and Objective-C) and Java, and the restyling after
// an edit, which rescans in growing chunks of lines until the styling meets the old one again.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "ide/app/services/Syntax.h"
#include "ide/app/support/FileKinds.h"
#include "ide/editor/syntax/KeywordTable.h"
#include "ide/editor/text/TextStorage.h"

namespace {

// The number of runs that AddRun gathers before it writes them to the view's run array.
constexpr int32_t kBufferedRuns = 50;
// The most bytes that IdentifierEnd takes at once. A word that reaches this length is never looked
// up as a keyword, since it may have been cut.
constexpr int32_t kMaxIdentifier = 30;

// Made at first use: fonts need the display.
TextStyle* defaultStyles;

bool IsWordByte(uint8_t byte) { return isalnum(byte) || byte == '_'; }
bool IsBlank(uint8_t byte) { return byte == ' ' || byte == '\t'; }

}  // namespace

// Builds the four default styles once for all stylers. The array index is the slot number that
// SetStyle and StyleOfKind use.
void KzSyntaxStyler::InitStyles() {
  static std::once_flag once;
  std::call_once(once, [] {
    const rgb_color colors[4] = {
        {0, 0, 0, 255}, {255, 0, 0, 255}, {144, 144, 144, 255}, {0, 0, 255, 255}};
    defaultStyles = new TextStyle[4];
    for (int32_t i = 0; i < 4; i++) {
      defaultStyles[i].font = QoFont::Fixed();
      defaultStyles[i].font.SetSpacing(QO_BITMAP_SPACING);
      defaultStyles[i].color = colors[i];
    }
  });
}

// Keeps pointers into the view's line, run and text storage, so the view has to outlive the
// styler. InitStyles must come before the copy, which reads the array it allocates.
KzSyntaxStyler::KzSyntaxStyler(int32_t kind, STEngine* view)
    : view_(view), lines_(&view->Lines()), runs_(&view->Runs()), text_(&view->TextBuffer()) {
  InitStyles();
  InitKeywordTables();
  std::copy(defaultStyles, defaultStyles + 4, styles_);
  SetLanguage(kind);
}

// Picks the scanner: Java for Java source, C for any other kind. Text already styled stays as it
// is; the result tells the caller whether the kind changed and a restyle is due.
bool KzSyntaxStyler::SetLanguage(int32_t kind) {
  const bool changed = kind != kind_;
  kind_ = kind;
  scanner_ = kind == kKindJavaSource ? &KzSyntaxStyler::ScanJava : &KzSyntaxStyler::ScanC;
  return changed;
}

// Ignores slots outside 0 to 3 and puts bitmap spacing on whatever font is given. It changes later
// styling only, not the runs that already exist.
void KzSyntaxStyler::SetStyle(int32_t slot, const TextStyle& style) {
  if (slot < 0 || slot > 3) return;
  styles_[slot] = style;
  styles_[slot].font.SetSpacing(QO_BITMAP_SPACING);
}

TextStyle KzSyntaxStyler::StyleOfKind(int32_t runKind) const {
  TextStyle style;
  switch (runKind) {
    case kBlockComment:
    case kLineComment: style = styles_[kCommentSlot]; break;
    case kString: style = styles_[kStringSlot]; break;
    case kKeyword:
    case kDirective: style = styles_[kKeywordSlot]; break;
    default: style = styles_[kTextSlot]; break;
  }
  // The run kind is stored in the style itself. Several kinds share one colour, and StateAtLine
  // later reads the kind back to learn whether a line begins inside a comment or string.
  style.kind = runKind;
  return style;
}

int32_t KzSyntaxStyler::KindAt(int32_t offset) const {
  if (runs_->Count() == 0) return 0;
  return runs_->StyleOf(runs_->RunIndexAt(offset)).kind;
}

void KzSyntaxStyler::Redraw(int32_t from, int32_t to) {
  const int32_t length = view_->TextLength();
  // Limits from before to, so that the range is never reversed, even when an edit has shortened
  // the text below both.
  from = std::clamp(from, 0, length);
  to = std::clamp(to, from, length);
  view_->Refresh(from, to, true, false);
}

// Runs

bool KzSyntaxStyler::AddRun(int32_t start, int32_t end, int32_t kind) {
  // Queues one run and tells whether it differs from the styling the view has now. ScanRange goes
  // on while runs differ, so this result decides how far an edit spreads.
  if (start >= end) return false;
  // Plain text is always of kind 1, so that runs of it compare equal wherever a scan began.
  if (kind == 0) kind = kPlain;
  bool differs = true;
  if (runs_->Count() > 0) {
    const int32_t index = runs_->RunIndexAt(start);
    const int32_t nextStart =
        index + 1 < runs_->Count() ? (*runs_)[index + 1].offset : view_->TextLength();
    // Unchanged means that one existing run covers the whole stretch in the same style. If 10 to
    // 20 is now a comment and the scan finds a comment from 12 to 18, nothing differs; from 12 to
    // 25, it does.
    differs = !((*runs_)[index].offset <= start && nextStart >= end &&
                runs_->StyleOf(index) == StyleOfKind(kind));
  }
  // Joins touching runs of one kind, such as the pieces of a comment that goes on from one chunk
  // to the next.
  if (!runBuffer_.empty() && runBuffer_.back().end == start && runBuffer_.back().kind == kind) {
    runBuffer_.back().end = end;
  } else {
    runBuffer_.push_back({start, end, kind});
  }
  bufferEnd_ = end;
  if (int32_t(runBuffer_.size()) >= kBufferedRuns) FlushRuns();
  // Remembers the end of the last run that differed, which is how far ScanRange has to redraw.
  if (differs) changedUpTo_ = end;
  return differs;
}

void KzSyntaxStyler::FlushRuns() {
  const int32_t length = view_->TextLength();
  for (const Run& run : runBuffer_) {
    const TextStyle style = StyleOfKind(run.kind);
    runs_->SetStyleRange(run.start, std::min(run.end, length), length, STYLE_ALL, &style);
  }
  runBuffer_.clear();
  // A negative bufferEnd_ means that no run has been added since the reset, so the start stays
  // where it was.
  bufferStart_ = bufferEnd_ < 0 ? bufferStart_ : bufferEnd_;
}

bool KzSyntaxStyler::RunStartsAt(int32_t offset) {
  // Queued runs aren't in the run array yet, so they are written out before it is asked.
  FlushRuns();
  if (runs_->Count() == 0) return offset == 0;
  return (*runs_)[runs_->RunIndexAt(offset)].offset == offset;
}

// Scanning

int32_t KzSyntaxStyler::IdentifierEnd(int32_t pos, int32_t limit) const {
  // Stops after kMaxIdentifier bytes or at the limit. It returns pos itself when no word starts
  // there, which callers test for.
  const int32_t stop = std::min(limit, pos + kMaxIdentifier);
  while (pos < stop && IsWordByte(text_->CharAt(pos))) pos++;
  return pos;
}

int32_t KzSyntaxStyler::MatchDirective(int32_t namePos, int32_t nameLength, bool* include) {
  *include = false;
  uint8_t value;
  std::string name(text_->GetRange(namePos, nameLength), nameLength);
  if (!DirectiveTable().Lookup(name, &value)) return 0;
  if (value == kDirectiveInclude) {
    *include = true;
    return nameLength;
  }
  if (value != kDirectivePragma) return nameLength;
  const int32_t length = view_->TextLength();
  int32_t pos = namePos + nameLength;
  while (pos < length && IsBlank(text_->CharAt(pos))) pos++;
  const int32_t pragmaEnd = IdentifierEnd(pos, length);
  uint8_t pragma;
  if (pragmaEnd == pos ||
      !PragmaTable().Lookup(std::string(text_->GetRange(pos, pragmaEnd - pos), pragmaEnd - pos),
                            &pragma)) {
    return nameLength;
  }
  pos = pragmaEnd;
  if (pragma & (kPragmaTakesSwitch | kPragmaTakesList)) {
    int32_t word = pos;
    while (word < length && IsBlank(text_->CharAt(word))) word++;
    const int32_t wordEnd = IdentifierEnd(word, length);
    const std::string argument(text_->GetRange(word, wordEnd - word), wordEnd - word);
    if ((argument == "list" && pragma == kPragmaTakesList) || argument == "off" ||
        argument == "on" || argument == "reset") {
      pos = wordEnd;
    }
  }
  return pos - namePos;
}

bool KzSyntaxStyler::ScanC(int32_t start, int32_t length, int32_t* state) {
  return Scan(start, length, state, false);
}

bool KzSyntaxStyler::ScanJava(int32_t start, int32_t length, int32_t* state) {
  return Scan(start, length, state, true);
}

// A state machine whose states are the run kinds themselves. Text from runStart to pos is pending;
// emit closes it as a run of the given kind and starts the next one there. The state comes in and
// goes out through statePtr, so that a comment or string left open by one chunk continues in the
// next. The result tells whether any run differed from the old styling.
bool KzSyntaxStyler::Scan(int32_t start, int32_t length, int32_t* statePtr, bool java) {
  const KzKeywordTable& keywords = java ? JavaKeywordTable() : CKeywordTable();
  const int32_t end = std::min(start + length, view_->TextLength());
  int32_t state = *statePtr;
  int32_t pos = start, runStart = start;
  bool changed = false;
  auto at = [this](int32_t i) { return text_->CharAt(i); };
  auto emit = [&](int32_t kind) {
    changed |= AddRun(runStart, pos, kind);
    runStart = pos;
  };
  auto isKeyword = [&](int32_t from, int32_t to) {
    uint8_t value;
    // A word of kMaxIdentifier bytes may be the cut-off start of a longer one, so it isn't looked
    // up.
    return to - from < kMaxIdentifier &&
           keywords.Lookup(std::string(text_->GetRange(from, to - from), to - from), &value);
  };
  // Scans start at line starts, where a '#' after blanks begins a directive, unless a comment or
  // a string goes on from the line before.
  bool lineStart = (start == 0 || at(start - 1) == '\n') && (state == 0 || state == kPlain);
  // Where the body of the block comment begins: its opening "*" never closes it.
  int32_t commentBody = start;
  // Java has no directives here, so a directive state handed in is taken as plain text.
  if (java && state == kDirective) state = kPlain;

  while (pos < end) {
    switch (state) {
      case 0:
      case kPlain:
      case kIncludeName: {
        while (pos < end && IsBlank(at(pos))) pos++;
        if (pos >= end) break;
        const uint8_t c = at(pos);
        if (lineStart && c == '#' && !java) {
          // Closes the text before the '#', so that the directive's run begins with the '#'
          // itself.
          emit(kPlain);
          state = kDirective;
          pos++;
          lineStart = false;
          break;
        }
        lineStart = false;
        if (c == '\n') {
          pos++;
          lineStart = true;
        } else if (c == '/' && at(pos + 1) == '/') {
          emit(kPlain);
          state = kLineComment;
          pos += 2;
        } else if (c == '/' && at(pos + 1) == '*') {
          emit(kPlain);
          state = kBlockComment;
          pos += at(pos + 2) == '/' ? 3 : 2;
          commentBody = pos;
        } else if (c == '"') {
          // A double quote that doesn't open a string: the character literals '"' and '\"', and a
          // quote right after a backslash. Quotes inside strings don't get here, as the string
          // state consumes them.
          const bool literal =
              (pos > 0 && at(pos - 1) == '\'' && at(pos + 1) == '\'') ||
              (pos > 1 && at(pos + 1) == '\'' && at(pos - 1) == '\\' && at(pos - 2) == '\'') ||
              (pos > 0 && at(pos - 1) == '\\');
          if (literal) {
            pos++;
          } else {
            emit(kPlain);
            state = kString;
            pos++;
          }
        } else if (IsWordByte(c)) {
          const int32_t wordEnd = IdentifierEnd(pos, end);
          if (wordEnd - pos == kMaxIdentifier) {
            // Skips the rest of an overlong word. Otherwise the scan would take up its tail as a
            // new word: 30 letters followed by "int" would show a keyword at the end.
            pos = wordEnd;
            while (pos < end && IsWordByte(at(pos))) pos++;
          } else if (isKeyword(pos, wordEnd)) {
            // Two runs are closed here: first the plain text before the word, then the word
            // itself.
            emit(kPlain);
            pos = wordEnd;
            emit(kKeyword);
            state = kPlain;
          } else {
            pos = wordEnd;
          }
        } else {
          pos++;
        }
        break;
      }
      case kBlockComment: {
        bool closed = false;
        while (pos < end) {
          if (at(pos) == '*' && at(pos + 1) == '/' && pos >= commentBody) {
            pos += 2;
            closed = true;
            break;
          }
          pos++;
        }
        // Emitted whether closed or not. An unclosed comment leaves the state as it is, so the
        // next chunk goes on inside the comment.
        emit(kBlockComment);
        if (closed) state = kPlain;
        break;
      }
      // Stops before the LF, which then belongs to the plain text after it. That is why
      // StateAtLine can look at the byte before a line to learn how the line starts.
      case kLineComment:
        while (pos < end && at(pos) != '\n' && at(pos) != 0) pos++;
        emit(kLineComment);
        state = kPlain;
        break;
      case kString: {
        bool closed = false;
        while (pos < end) {
          const uint8_t c = at(pos);
          if (c == '\\') {
            // Skips the escaped byte together with the backslash, so that \" doesn't close the
            // string. This can step past the end of the chunk, hence the min after the loop.
            pos += 2;
          } else if (c == '"') {
            pos++;
            closed = true;
            break;
          } else if (c == 0) {
            closed = true;
            break;
          } else {
            pos++;
          }
        }
        pos = std::min(pos, end);
        emit(kString);
        // Only a quote or a zero byte closes the string. A line feed doesn't, so an open string
        // runs on into the next lines.
        if (closed) state = kPlain;
        break;
      }
      case kKeyword: {
        const int32_t wordEnd = IdentifierEnd(pos, end);
        if (wordEnd > pos && isKeyword(pos, wordEnd)) {
          pos = wordEnd;
          emit(kKeyword);
        }
        state = kPlain;
        break;
      }
      case kDirective: {
        if (at(pos) == '#' && pos == runStart) pos++;
        int32_t name = pos;
        while (name < end && IsBlank(at(name))) name++;
        const int32_t nameEnd = IdentifierEnd(name, end);
        bool include = false;
        const int32_t matched = nameEnd > name ? MatchDirective(name, nameEnd - name, &include) : 0;
        state = kPlain;
        // Not a known directive: nothing is emitted, and the '#' stays in the pending text, to be
        // closed as plain with what follows.
        if (matched == 0) break;
        // MatchDirective reads up to the end of the text, not of this chunk, so its length is cut
        // to the chunk.
        pos = std::min(name + matched, end);
        emit(kDirective);
        if (include) {
          while (pos < end && IsBlank(at(pos))) pos++;
          const uint8_t open = at(pos);
          if (pos < end && (open == '"' || open == '<')) {
            // The include name is consumed here with its delimiters. Left to the plain state, an
            // opening quote would start a string that could run over line breaks; here an unclosed
            // name ends at the LF.
            const uint8_t close = open == '"' ? '"' : '>';
            emit(kPlain);
            pos++;
            while (pos < end && at(pos) != close && at(pos) != '\n') pos++;
            if (pos < end && at(pos) == close) pos++;
            emit(kIncludeName);
          }
        }
        break;
      }
      default: state = kPlain; break;
    }
  }
  // Closes what is still pending at the chunk's end. The kinds that don't last beyond their own
  // text fall back to plain.
  if (runStart < pos || runStart < end) {
    pos = end;
    emit(state == kIncludeName || state == kDirective || state == kKeyword ? kPlain : state);
  }
  *statePtr = state;
  return changed;
}

int32_t KzSyntaxStyler::StateAtLine(int32_t lineStart) {
  if (lineStart <= 0) return 0;
  // Comments and strings go on over a line break; every other run ends before it.
  const int32_t kind = KindAt(lineStart - 1);
  return kind == kBlockComment || kind == kString ? kind : kPlain;
}

// Rescans from the start of the text line that holds start, in chunks of 1, 2, 4 and more lines,
// with the state carried along. It stops once a chunk changes nothing and minimumEnd is reached. A
// typed letter thus costs about a line, while a new comment opener goes on as far as its effect
// reaches.
void KzSyntaxStyler::ScanRange(int32_t start, int32_t minimumEnd, int32_t state,
                               bool useGivenState) {
  const int32_t length = view_->TextLength();
  start = std::clamp(start, 0, length);
  // Scans start and stop where text lines do, never where a line only wraps: a comment or an
  // include name goes on over a wrap, and a scan can't take it up there.
  const int32_t lastLine = lines_->Count() - 2;
  auto wrapped = [this](int32_t line) { return text_->CharAt((*lines_)[line].offset - 1) != '\n'; };
  int32_t line = lines_->OffsetToLine(start);
  while (line > 0 && wrapped(line)) line--;
  int32_t step = 1;
  runBuffer_.clear();
  bufferEnd_ = -1;
  changedUpTo_ = -1;
  const int32_t scanFrom = (*lines_)[line].offset;
  bufferStart_ = scanFrom;
  // Unless the caller supplies a state, it is recovered from the old runs just before the first
  // line scanned.
  if (!useGivenState) state = StateAtLine(scanFrom);
  bool changed = true;
  int32_t chunkEnd = scanFrom;
  while (line <= lastLine && (changed || chunkEnd < minimumEnd)) {
    const int32_t chunkStart = (*lines_)[line].offset;
    line += step;
    step *= 2;
    while (line <= lastLine && wrapped(line)) line++;
    chunkEnd = line <= lastLine ? (*lines_)[line].offset : length;
    changed = (this->*scanner_)(chunkStart, chunkEnd - chunkStart, &state);
  }
  FlushRuns();
  // Nothing differed from start on, but the edited text itself still has to be drawn, so the
  // redraw takes in at least one byte after start and reaches editEnd_.
  if (changedUpTo_ < start) changedUpTo_ = start + 1;
  Redraw(scanFrom, std::max(changedUpTo_, editEnd_));
}

// Scans the whole text as one chunk from the initial state, without reading the old runs for a
// state.
void KzSyntaxStyler::RestyleAll() {
  runBuffer_.clear();
  bufferStart_ = 0;
  bufferEnd_ = -1;
  int32_t state = 0;
  (this->*scanner_)(0, view_->TextLength(), &state);
  FlushRuns();
  Redraw(0, view_->TextLength());
}

// Called after the text has changed: inserted bytes are already at pos, removed ones are gone. It
// looks at the run that holds pos and, where the edit can't alter any styling, such as a letter
// typed inside a comment, redraws without a rescan. The start given to ScanRange serves to pick
// the line and the redraw; scanning begins at that line's start.
void KzSyntaxStyler::Restyle(int32_t pos, int32_t count, bool inserted) {
  const int32_t length = view_->TextLength();
  pos = std::clamp(pos, 0, length);
  editEnd_ = std::min(pos + (inserted ? count : 0), length);
  if (length == 0 || runs_->Count() == 0) {
    // Nothing to style, but what the edit took away is laid out and drawn away.
    Redraw(pos, pos + (inserted ? count : 0) + 1);
    return;
  }
  // At the very end of the text there is no byte at pos, so the last byte's run is used.
  const int32_t holder = std::min(pos, length - 1);
  const int32_t index = runs_->RunIndexAt(holder);
  const int32_t S = (*runs_)[index].offset;
  const int32_t K = runs_->StyleOf(index).kind;
  const int32_t N = index + 1 < runs_->Count() ? (*runs_)[index + 1].offset : length;
  int32_t last = N - 1;
  while (last >= S && isspace(text_->CharAt(last))) last--;
  const int32_t R = last + 1 - S;
  auto at = [this](int32_t i) { return text_->CharAt(i); };
  auto onlyRedraw = [&] { Redraw(pos, pos + (inserted ? count : 0) + 1); };
  // The end of what changed, which every rescan must pass.
  const int32_t changeEnd = std::max(N, pos + (inserted ? count : 0));

  switch (K) {
    case 0:
    case kPlain: ScanRange(pos, changeEnd, 0, false); break;
    case kBlockComment: {
      // Fewer than 4 bytes can't hold both marks, and an edit at the first two may have broken the
      // opening one.
      if (R < 4 || (pos <= S + 1 && !(at(S) == '/' && at(S + 1) == '*'))) {
        ScanRange(pos, changeEnd, 0, false);
      } else if (pos >= S + R ||
                 (!(at(S + R - 2) == '*' && at(S + R - 1) == '/') && S + R != length)) {
        // The edit lies after the comment's last visible byte, or the comment has lost its closing
        // mark. The scan starts no later than that mark and is made to go one byte beyond the
        // change.
        ScanRange(std::min(pos, S + R - 2), changeEnd + 1, 0, false);
      } else if (count > 1) {
        ScanRange(pos, changeEnd, 0, false);
      } else if ((pos - S >= 2 && at(pos) == '*' && at(pos + 1) == '/') ||
                 (pos - S >= 3 && at(pos - 1) == '*' && at(pos) == '/') ||
                 (at(pos) == '/' || at(pos) == '*' || at(pos - 1) == '/' || at(pos - 1) == '*')) {
        ScanRange(pos - 2, changeEnd, 0, false);
      } else {
        onlyRedraw();
      }
      break;
    }
    case kLineComment:
      // An edit at the comment's start may have joined its slashes with what stands before.
      if (pos <= S + 1) {
        ScanRange(S, changeEnd, 0, false);
      } else if (inserted) {
        // One byte typed inside the comment stays in it unless it is an LF, which ends the comment
        // there.
        if (count > 1 || at(pos) == '\n') {
          ScanRange(pos, changeEnd, 0, false);
        } else {
          onlyRedraw();
        }
      } else if (at(S + R) == '\n' || S + R >= length) {
        onlyRedraw();
      } else {
        ScanRange(pos, changeEnd, 0, false);
      }
      break;
    case kString: {
      // What a removal took is gone: it may have been a quote or a backslash.
      const bool closed = R >= 2 && pos < S + R && at(S + R - 1) == '"' && at(S + R - 2) != '\\';
      // The run no longer begins with its quote: either the quote was removed or text was put
      // before it.
      if (pos <= S && at(S) != '"') {
        ScanRange(S, changeEnd, 0, false);
      } else if (!closed && pos > S + R - 1) {
        ScanRange(S + R - 1, changeEnd, 0, false);
      } else if (!inserted || count > 1 || pos > S + R || !closed || at(pos) == '"' ||
                 at(pos) == '\\' || at(pos + 1) == '"' || at(pos - 1) == '\\' || at(pos) == '\n' ||
                 (at(pos - 2) == '\'' && at(pos - 1) == '"' && at(pos) == '\'')) {
        ScanRange(pos - 1, changeEnd, 0, false);
      } else {
        onlyRedraw();
      }
      break;
    }
    case kKeyword:
    // Any edit in a keyword or directive may make it another word, so the scan starts from the
    // run's beginning.
    case kDirective: ScanRange(S, changeEnd, 0, false); break;
    case kIncludeName: ScanRange(pos, changeEnd, 0, false); break;
    default: ScanRange(pos, changeEnd, 0, false); break;
  }
}
