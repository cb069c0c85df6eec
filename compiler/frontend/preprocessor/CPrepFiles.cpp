// The host finds and loads files; this module stacks them. A file that must not be read again is
// entered as a macro under a name that no identifier can have, so that precompiled headers keep it.
#include "compiler/frontend/preprocessor/CPrepFiles.h"

#include <optional>
#include <string>
#include <utility>

#include "common/host/CLFileOps.h"
#include "common/host/plugin/PluginHost.h"
#include "common/support/MemPool.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/precompiled/CPrec.h"
#include "compiler/frontend/preprocessor/CPrepDirectives.h"
#include "compiler/frontend/preprocessor/CPrepMacros.h"
#include "compiler/frontend/preprocessor/Reader.h"

namespace {

constexpr char kOnceOnlyPrefix = '\xA4';
// The longest name accepted: after 254 characters the closing character may still follow, but a
// 255th character ends the loop in ReadIncludeName with an error.
constexpr size_t kMaxIncludeNameLength = 254;
constexpr int32_t kMaxLineNameLength = 252;
constexpr uint32_t kMaxLineNumber = INT32_MAX / 2;  // leaves room to count on

bool readEveryFileOnce;

// The key is the path, so a file that is reached by two different paths has two entries.
NameEntry* OnceOnlyName(const FileSpec& spec) {
  return NameTable_Intern(kOnceOnlyPrefix + std::string(spec.Path()));
}

// Serves both a file just pushed and one returned to. The position is kept as an offset and the
// line as a number, and both must be saved in the record before another file takes over the
// reader.
void Resume(PrepFileRecord* file) {
  gReader.file = file;
  gReader.pos = file->text + file->resumeOffset;
  gReader.end = file->text + file->length;
  gReader.line = file->savedLine;
  gReader.atLineStart = true;
}

// The text is not copied: the record points into it until CPrep_PopFile hands it back to the host.
// The depth is not checked here, as CPrep_OpenFile does that before it asks for the file.
void PushFile(const FileSpec& spec, std::string_view text, int16_t browseFileNumber, bool browse) {
  if (gReader.file) {
    gReader.file->resumeOffset = Reader_FileOffset();
    gReader.file->savedLine = gReader.line;
  }
  PrepFileRecord* file = permanentPool.New<PrepFileRecord>();
  // Both start as the same copy. A #line with a name replaces only `spec`, so `realSpec` goes on
  // naming the file that was really read.
  file->spec = file->realSpec = permanentPool.Copy(spec);
  file->text = text.data();
  file->length = int32_t(text.size());
  file->savedLine = 1;
  file->browseFileNumber = browseFileNumber;
  file->browseFlag = browse;
  gReader.files[gReader.fileCount++] = file;
  Resume(file);
}

bool ReadPrecompiledHeaderFile(const FileSpec& spec) {
  type_code kind;
  OwnedHandle contents;
  if (CLFileOps_GetFileKind(spec, kind) != QO_OK || kind != kFileKindPrecompiledHeader)
    return false;
  // Running out of memory is reported as such; any other failure just makes the file one that
  // can't be included.
  if (const status_t status = CLFileOps_MapWholeFile(spec, contents)) {
    if (status == QO_NO_MEMORY) CError_OutOfMemory();
    return false;
  }
  // The span is taken first, because `contents` no longer holds the handle once it has been
  // released to the host's cache.
  const ByteSpan bytes = contents->Bytes();
  if (gContext.cacheAllowed)
    PluginHost_CachePrecompiledHeader(*gContext.host, spec, contents.release());
  CPrec_ReadPrecompiledHeader(bytes);
  return true;
}

// False when the file is of no kind that can be included.
bool Enter(const IncludeFileResult& found) {
  switch (found.kind) {
    case TextKind::Text:
      PushFile(found.spec, found.text, found.browseFileNumber, found.browse);
      return true;
    case TextKind::PrecompiledHeader: CPrec_ReadPrecompiledHeader(AsBytes(found.text)); return true;
    case TextKind::None: return ReadPrecompiledHeaderFile(found.spec);
  }
  return false;
}

// Whether a file that has been found is to be left out; an import also rules it out for later.
bool IsReadOnce(const IncludeFileResult& found, bool import) {
  // An import makes the entry before the file is read, so a second #include or #import of it stops
  // at the test of `binding`. A file that came in by a plain #include has no entry; a later
  // #import leaves it out through `alreadyIncluded`.
  NameEntry* entry = OnceOnlyName(found.spec);
  if (entry->binding) return true;
  if (import) CPrep_NewMacro(entry);
  return found.alreadyIncluded && (import || readEveryFileOnce);
}

// Reads a file name up to its closing character. A backslash is no escape here.
std::optional<std::string> ReadIncludeName(char close) {
  for (std::string name; name.size() <= kMaxIncludeNameLength;) {
    const SourceChar ch = Reader_Peek();
    // The name may begin in a macro's expansion and go on in the text around it, so the end of an
    // inner text is not the end of the name.
    if (Reader_AtTextEnd() && Reader_LeaveText()) continue;
    if (IsOfClass(ch.c, kEndsLine)) {
      CPrep_Error(ErrorCode::UnexpectedEndOfLine);
      return std::nullopt;
    }
    // Only a block comment counts, and it becomes one space. Two slashes stay in the name, as in
    // "a//b.h".
    if (ch.c == '/' && CharAt(ch.next).c == '*' && Reader_SkipComment(ch)) {
      name += ' ';
      continue;
    }
    Reader_Consume(ch);
    if (ch.c == close) return name;
    // Control bytes, such as the marks that macro expansion leaves between tokens, are no part of
    // a name.
    if (!IsOfClass(ch.c, kControl)) name += ch.c;
  }
  CPrep_Error(ErrorCode::StringTooLong);
  return std::nullopt;
}

// The optional file name of #line.
void ReadPresumedName() {
  if (!CPrep_LineHasMore() || Reader_Peek().c != '"') return;
  CPrep_DirectiveToken();
  // The size counts one byte beyond the characters: the terminator, or the length byte of a Pascal
  // string, which comes first and is stepped over below.
  if (gToken.string.size - 1 > kMaxLineNameLength) return CPrep_Error(ErrorCode::StringTooLong);
  // A copy is changed, since the current spec may be the very object that `realSpec` points to.
  FileSpec* spec = permanentPool.Copy(*gReader.file->spec);
  CLGlue_ResolveRelativeSpec(
      *spec, {gToken.string.data + gToken.isPascalString, size_t(gToken.string.size - 1)});
  gReader.file->spec = spec;
}

}  // namespace

void CPrep_OpenMainFile() {
  readEveryFileOnce = false;
  if (!gContext.mainText.data()) CError_CannotOpenMainFile();
  PushFile(gContext.sourceSpec, gContext.mainText, gContext.fileFlags, !gContext.preprocessOnly);
}

void CPrep_OpenFile(std::string_view name, bool userSearch, bool import) {
  if (gReader.fileCount == kMaxIncludeDepth) CPrep_Fatal(ErrorCode::IncludeNestingOverflow);
  IncludeFileResult found;
  const PluginStatus status =
      PluginHost_FindAndLoadInclude(*gContext.host, name, userSearch, found);
  if (status == PluginStatus::UserBreak) CError_UserBreak();
  if (status == PluginStatus::Ok && IsReadOnce(found, import)) {
    // A file that is left out is never pushed, so CPrep_PopFile won't release its text.
    PluginHost_ReleaseFileText(*gContext.host, found.text.data());
  } else if (status != PluginStatus::Ok || !Enter(found)) {
    CPrep_ErrorName(ErrorCode::CannotOpenFile, name);
  }
}

void CPrep_PopFile() {
  // Only the text is given back; the record stays in the permanent pool.
  PrepFileRecord* closed = gReader.files[--gReader.fileCount];
  PluginHost_ReleaseFileText(*gContext.host, std::exchange(closed->text, nullptr));
  // Stays null after the last file, which tells PushFile that there is no position to save.
  gReader.file = nullptr;
  if (gReader.fileCount > 0) Resume(gReader.files[gReader.fileCount - 1]);
}

// include: '"' name '"' | '<' name '>'
void CPrep_IncludeDirective(bool import) {
  gReader.expandMacros = true;
  // The result isn't needed: when nothing follows, the next token is the end of the line and is
  // rejected.
  CPrep_LineHasMore();
  const TokenCode open = CPrep_DirectiveTokenNoExpand();
  if (open != '"' && open != '<') return CPrep_RejectLine(open, ErrorCode::PreprocessorSyntaxError);
  std::optional<std::string> name = ReadIncludeName(open == '"' ? '"' : '>');
  if (!name) return CPrep_SkipRestOfLine();
  // The line has to be finished before the file is opened, because PushFile saves the reader's
  // position as the place to resume.
  CPrep_ExpectLineEnd();
  // Keeps what follows the last separator: "sys/types.h" becomes "types.h". With no separator,
  // npos + 1 is 0 and nothing is erased.
  if (gOptions.flat_include) name->erase(0, name->find_last_of("/:\\") + 1);
  CPrep_OpenFile(*name, open == '"' || gOptions.flat_include, import || gOptions.always_import);
}

// line: integer [string]
void CPrep_LineDirective() {
  gReader.expandMacros = true;
  const TokenCode code = CPrep_DirectiveToken();
  if (code != Token::IntConstant) return CPrep_RejectLine(code, ErrorCode::PreprocessorSyntaxError);
  const int32_t nextLine = std::min(gToken.intValue.Low(), kMaxLineNumber);
  ReadPresumedName();
  CPrep_ExpectLineEnd();

  PrepFileRecord* file = gReader.file;
  const int32_t physicalLine = gReader.line - (file->lineMarks ? file->lineMarks->bias : 0);
  // One less than asked for, because the number is that of the line after the directive and this
  // line's end is still to be counted.
  gReader.line = nextLine - 1;
  file->lineMarks = permanentPool.Copy(
      LineMark{file->lineMarks, file->spec, Reader_FileOffset() + 1, gReader.line - physicalLine});
}

// Uses the real spec, so a #line that renames the file doesn't change which file is ruled out.
void CPrep_ReadCurrentFileOnce() { CPrep_NewMacro(OnceOnlyName(*gReader.file->realSpec)); }

void CPrep_ReadEveryFileOnce(bool on) { readEveryFileOnce = on; }
