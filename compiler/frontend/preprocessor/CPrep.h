// The preprocessor as the parser, the assemblers and the code generators see it: a stream of tokens
// with look-ahead and rewinding, stored token streams, source positions, and the rest of a pragma's
// line. The current token is gToken.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/support/ScopeGuards.h"
#include "compiler/frontend/diagnostics/ErrorCode.h"
#include "compiler/frontend/preprocessor/Tokens.h"

struct FileSpec;

// What a #line directive says about the text from its offset on.
struct LineMark {
  const LineMark* previous;
  const FileSpec* spec;
  int32_t offset;
  int32_t bias;  // added to the physical line number
};

// One reading of a source file. The record outlives the file's text.
struct PrepFileRecord {
  const FileSpec* spec;      // the name that __FILE__ shows; #line may change it
  const FileSpec* realSpec;  // where the text came from
  const char* text;          // lines end in CR; null once the file is closed
  int32_t length;
  int32_t savedLine;          // while an included file is being read
  int32_t resumeOffset;       // likewise
  const LineMark* lineMarks;  // newest first
  int16_t browseFileNumber;   // above 0 when the file takes part in browse data
  bool browseFlag;
};

// Switches of the tokenizer that its readers set.
struct TokenizerMode {
  bool lineMode;     // the end of a line is the token EndOfLine
  bool lineEndSeen;  // set by every line end; whoever wants to know clears it first
  bool semicolonStartsComment;
};
extern TokenizerMode gTokenizerMode;

// While this lives, the source is read as lines of assembly in which ';' starts a comment.
class AssemblyTokens {
  ScopedValue<bool> lines_{gTokenizerMode.lineMode, true};
  ScopedValue<bool> comments_{gTokenizerMode.semicolonStartsComment, true};
};

// Moves to the end of the line, whatever is on it.
void CPrep_SkipAssemblyComment();

// --- Reading tokens

// Makes the next token current (gToken) and returns its code.
TokenCode CPrep_NextToken();

// The code of the token after the current one. gToken does not change.
TokenCode CPrep_PeekToken();

// The token after the current one, with its value. gToken does not change. Valid until the next
// token is read: the record has just been scanned, field by field, and a copy of it would wait for
// those stores to land before it could load it whole.
const TokenRecord& CPrep_PeekTokenRecord();

// The record of the current token, or an empty one. Valid until the next token is read.
const TokenRecord* CPrep_CurrentToken();

// Steps back by one token: the one before is current again (gToken too).
void CPrep_UngetToken();

// The place in the token buffer just after the current token.
int32_t CPrep_GetTokenPosition();

// Goes back to a position: the token that was current there is current again (gToken too).
void CPrep_SetTokenPosition(int32_t position);

// As CPrep_SetTokenPosition; returns the code of the token that is current again.
TokenCode CPrep_RestartAtPosition(int32_t position);

// Forgets the tokens already read, unless some are buffered ahead or a position is held. Positions
// become invalid.
void CPrep_ResetTokenBuffer();

// Holds the current position while it lives, so that a trial parse can go back there however far it
// went: the buffer keeps its tokens meanwhile, past the ends of declarations too.
class TokenPositionHold {
 public:
  TokenPositionHold();
  ~TokenPositionHold();
  TokenPositionHold(const TokenPositionHold&) = delete;
  TokenPositionHold& operator=(const TokenPositionHold&) = delete;

  void GoBack() const { CPrep_SetTokenPosition(position_); }

 private:
  int32_t position_;
};

// --- Stored tokens

// Sees each identifier of a stream as it is captured.
using IdentifierCallback = void (*)(TokenRecord* identifier);

// Stores a function body from the current ':' or '{' to its '}', which becomes the current token.
void CPrep_CaptureFunctionBody(TokenStream* stream, bool isAsmFunction,
                               IdentifierCallback callback = nullptr);

// Stores the tokens from the current one to the end of a declaration: a ';', or braces and an
// optional ';'. The last one becomes the current token.
void CPrep_CaptureDeclaration(TokenStream* stream, IdentifierCallback callback = nullptr);

// Makes a stream's tokens the next ones to be read; returns the position for CPrep_RemoveTokens.
int32_t CPrep_InsertTokens(const TokenStream* stream);

// Takes inserted tokens out again; reading goes on where it was. gToken does not change.
void CPrep_RemoveTokens(const TokenStream* stream, int32_t position);

// --- Source positions

// Whether declarations in this file go into the browse data.
inline bool CPrep_IsBrowsed(const PrepFileRecord* file) {
  return file && file->browseFileNumber > 0 && file->browseFlag;
}

// The position of a token; without one, of the current token.
SourcePosition CPrep_GetSourcePosition(const TokenRecord* token = nullptr);

// Raises a position to the point that reading has reached in its file; returns the offset.
int32_t CPrep_ExtendSourcePosition(SourcePosition* position);

// The file being read and the read offset in it.
SourcePosition CPrep_GetCurrentFilePos();

// The file being read.
PrepFileRecord* CPrep_GetCurrentFile();

// The current token's offset plus 1, or -1 without a current token.
int32_t CPrep_TokenOffset();

// The current token's file and offset plus 1; empty unless that file takes part in browse data.
SourcePosition CPrep_GetBrowsePosition();

// Tells the code generator when the code that follows comes from another file than the last.
void CPrep_SetObjectSourceFile(const SourcePosition* position);

// The name, without folders, of the current or the main file, in the permanent pool.
const char* CPrep_GetFileNameText(bool mainFile, bool quoted);
// The absolute path of the main file.
std::string_view CPrep_GetMainFilePath();

// --- The rest of a directive's line

// Reads a token past the token buffer. Its value goes into gToken; gToken.code stays.
TokenCode CPrep_DirectiveToken();

// The next character of the line, or Identifier for a name, which is neither expanded nor a
// keyword.
TokenCode CPrep_DirectiveTokenNoExpand();

// The next token of a pragma's line; at its end 0, and an error unless the token is optional.
TokenCode CPrep_PragmaNextToken(bool optional);

// Whether anything but blank space and comments is left on the line.
bool CPrep_LineHasMore();

// Reports and skips whatever is left on the line.
void CPrep_ExpectLineEnd();

// Moves to the end of the line, which is left to be read.
void CPrep_SkipRestOfLine();

// Warns of an illegal pragma when the option warn_illpragma is on.
void CPrep_WarnIllegalPragma();

// Reports an error at the current character instead of the current token. Traps don't apply.
void CPrep_Error(ErrorCode code);

// The same for a message that takes a name.
void CPrep_ErrorName(ErrorCode code, std::string_view name);

// The file name given by #pragma precompile_target, or null.
const char* CPrep_GetPrecompileTarget();
