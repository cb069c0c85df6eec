// Source positions. A token keeps only its file and offset; line numbers and source lines are
// worked out from the file's text when a message needs them.
#include "compiler/frontend/preprocessor/CPrepPositions.h"

#include <algorithm>
#include <unordered_set>

#include "common/host/CLFileOps.h"
#include "common/host/plugin/PluginHost.h"
#include "common/support/ScopeGuards.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/preprocessor/Reader.h"
#include "compiler/frontend/target/BackEnd.h"

namespace {

// Works out what a message shows for a position: file, line number, quoted source line and the
// marked token's column and length. CPrep_GetErrorPosition chooses the position, PlaceInFile
// obtains the text, and PlaceInText combines the line count with the quoted line. The other
// functions report or extend positions from the current token and the reader, and tell the code
// generator when the source file changes. The shared state keeps the last line count and the files
// already named, and CPrep_InitPositions clears both.
constexpr size_t kMaxCharactersBeforeToken = 79;
// Must exceed the limit above: at most 79 characters precede the token, so its column is reached
// before the line is full.
constexpr size_t kMaxSourceLineLength = 126;

struct PositionState {
  const PrepFileRecord* objectFile =
      nullptr;  // last named to the code generator; null: the main file
  // Holds files other than the main one, so that the code generator can be told when one is named
  // for the first time.
  std::unordered_set<const PrepFileRecord*> namedFiles;

  // The place of the last message. The next one usually lies a little further on.
  SourcePosition counted = {};
  // The number of '\r' characters before counted.offset; the two must change together.
  int32_t countedLineEnds = 0;
};
PositionState state;

int32_t PhysicalLine(SourcePosition position, std::string_view text) {
  if (state.counted.file != position.file || state.counted.offset > position.offset) {
    state.counted.offset = state.countedLineEnds = 0;
  }
  state.countedLineEnds +=
      std::count(text.begin() + state.counted.offset, text.begin() + position.offset, '\r');
  state.counted = position;
  return state.countedLineEnds + 1;
}

// The number of characters to mark; of a number or a literal, only the first.
int ScanTokenLength(std::string_view text) {
  if (text.empty()) return 1;
  if (IsOfClass(text.front(), kLetter))
    return int(SkipWhile(text.data(), kLetter | kDigit) - text.data());
  size_t length = text.starts_with("//") || text.starts_with("/*") ? 2 : 1;
  // Several spellings can match, as '<' and "<<" do, so the longest is kept whatever their order
  // in the table.
  for (TokenCode code = Token::MulAssign; code <= Token::ColonColon; ++code) {
    const std::string_view spelling = Token_Spelling(code);
    if (text.starts_with(spelling)) length = std::max(length, spelling.size());
  }
  return int(length);
}

// Copies the line around `offset` and marks the token there.
void QuoteLine(MessagePlace& place, std::string_view text, size_t offset) {
  // Goes back to the line's start or 79 characters, then forward over indentation, but not past
  // the token.
  size_t i = offset;
  while (i > 0 && offset - i < kMaxCharactersBeforeToken && text[i - 1] != '\r') --i;
  while (i < offset && IsOfClass(text[i], kBlank | kControl)) ++i;

  std::string& line = place.sourceLine;
  for (; i < text.size() && text[i] != '\r' && line.size() < kMaxSourceLineLength; ++i) {
    // The column counts characters written to the line, not read from the text, because marks are
    // left out.
    if (i == offset) place.position.column = int16_t(line.size());
    if (text[i] == kMarkNoExpand || text[i] == kMarkSeparator) continue;
    line += IsOfClass(text[i], kBlank | kEndsLine) ? ' ' : text[i];
  }
  // The loop stopped at the token itself, at a line end or the end of the text; the added blank
  // gives the mark something to stand on.
  if (i == offset) {
    place.position.column = int16_t(line.size());
    line += ' ';
  }
  const int length = std::min<int>(ScanTokenLength(text.substr(offset)), kMaxSourceLineLength);
  place.position.tokenLength = int16_t(length);
}

MessagePlace PlaceInText(SourcePosition position, std::string_view text) {
  position.offset = std::min(position.offset, int32_t(text.size()));
  // The marks are followed from the latest back, to the nearest one at or before the position. Its
  // bias corrects the physical line: 12 with a bias of 88 is shown as 100.
  const LineMark* mark = position.file->lineMarks;
  while (mark && mark->offset > position.offset) mark = mark->previous;

  MessagePlace place;
  place.position.spec = mark ? *mark->spec : *position.file->realSpec;
  place.position.line = PhysicalLine(position, text) + (mark ? mark->bias : 0);
  QuoteLine(place, text, position.offset);
  place.position.fileOffset = position.offset;
  place.position.fileLength = place.position.tokenLength;
  return place;
}

MessagePlace PlaceInFile(SourcePosition position) {
  const PrepFileRecord* file = position.file;
  if (file->text) return PlaceInText(position, {file->text, size_t(file->length)});
  FileText reloaded;
  if (PluginHost_LoadFileText(*gContext.host, *file->realSpec, reloaded) != PluginStatus::Ok ||
      reloaded.kind != TextKind::Text) {
    CError_CannotOpenMainFile();
  }
  // The text can be released on return because the place holds its own copy of the line.
  ScopeExit release([&] { PluginHost_ReleaseFileText(*gContext.host, reloaded.text.data()); });
  // An earlier count may come from another load of this file, so counting starts afresh.
  state.counted = {};
  return PlaceInText(position, reloaded.text);
}

// The offset of the character before the read position; CR LF counts as one.
int32_t LastCharacterOffset(const char* text) {
  const std::string_view read(text, gReader.pos);
  // For "ab\r\n" this gives 2, the '\r' itself. One further on, that '\r' would be counted and the
  // message would move to the next line. At the start of the text the result is 0.
  return std::max(0, int32_t(read.size()) - (read.ends_with("\r\n") ? 2 : 1));
}

}  // namespace

void CPrep_InitPositions() { state = {}; }

MessagePlace CPrep_GetErrorPosition(const TokenRecord* token) {
  if (token) return PlaceInFile({token->file, token->offset});
  if (gReader.expansionDepth == 0)
    return PlaceInFile({gReader.file, LastCharacterOffset(gReader.file->text)});

  MessagePlace place =
      PlaceInFile({gReader.file, std::min(gReader.invocationOffset, Reader_FileOffset())});
  // One level deep, the expansion is quoted instead of the source line, while file and line number
  // remain those of the invocation. QuoteLine appends, so the old line is cleared first. Deeper
  // expansions keep the source line.
  if (gReader.expansionDepth == 1) {
    const std::string_view expansion = gReader.expansions[0].text;
    place.sourceLine.clear();
    QuoteLine(place, expansion, LastCharacterOffset(expansion.data()));
  }
  return place;
}

// Falls back from the given token to the current one, and from there to the reader.
SourcePosition CPrep_GetSourcePosition(const TokenRecord* token) {
  if (!token || !token->file) token = CPrep_CurrentToken();
  return token->file ? SourcePosition{token->file, token->offset} : CPrep_GetCurrentFilePos();
}

int32_t CPrep_ExtendSourcePosition(SourcePosition* position) {
  const PrepFileRecord* file = position->file;
  if (!file) return position->offset;
  const TokenRecord* token = CPrep_CurrentToken();
  // Takes the furthest point known in this file: the current token, the reader, or where reading
  // will resume. The 0 at the end leaves the position alone, as the maximum below never moves it
  // back.
  const int32_t reached = token->file == file    ? token->offset
                          : gReader.file == file ? Reader_FileOffset()
                          : file->text           ? file->resumeOffset
                                                 : 0;
  return position->offset = std::max(position->offset, reached);
}

SourcePosition CPrep_GetCurrentFilePos() {
  return {gReader.file, gReader.file ? Reader_FileOffset() : 0};
}

PrepFileRecord* CPrep_GetCurrentFile() { return gReader.file; }

// Offsets are given from 1 here, and -1 means that the token has no file.
int32_t CPrep_TokenOffset() {
  const TokenRecord* token = CPrep_CurrentToken();
  return token->file ? token->offset + 1 : -1;
}

SourcePosition CPrep_GetBrowsePosition() {
  const TokenRecord* token = CPrep_CurrentToken();
  return CPrep_IsBrowsed(token->file) ? SourcePosition{token->file, token->offset + 1}
                                      : SourcePosition{};
}

void CPrep_SetObjectSourceFile(const SourcePosition* position) {
  if (!position->file) return;
  const PrepFileRecord* file = position->file == gReader.files[0] ? nullptr : position->file;
  // The new file is stored even as the old one is compared, so repeated positions in one file end
  // here.
  if (std::exchange(state.objectFile, file) == file) return;
  const bool isNew = file && state.namedFiles.insert(file).second;
  if (gContext.precompiling) return;
  if (!file) return BackEnd_SetSourceFile(nullptr, 0, false);
  BackEnd_SetSourceFile(NameTable_Intern(file->spec->Path()),
                        CLFileOps_GetModificationTime(*file->spec), isNew);
}
