// The token buffer. Every token that the parser reads is kept until the next reset, so looking
// ahead, going back and replaying a stored stream are all moves of one index.
#include <algorithm>
#include <utility>

#include "common/support/MemPool.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/preprocessor/CPrepTokenizer.h"
#include "compiler/frontend/target/TargetTraits.h"

CurrentToken gToken;

namespace {

// A parser that asks for more than this after the end of the input will never stop.
constexpr int kMaxEndsRead = 1000;

TokenBuffer buffer;

// Messages about the end of the input point at the last token there was.
void NoteEndOfInput() {
  const TokenRecord& last = buffer.tokens.end()[-2];
  buffer.tokens.back().file = last.file;
  buffer.tokens.back().offset = last.offset;
  if (++buffer.endsRead > kMaxEndsRead) CError_AbortAtEndOfFile();
}

// Room for more tokens is made out of line, so that the common read saves no registers for it.
[[gnu::noinline]] void MakeRoom() { buffer.tokens.reserve(2 * buffer.tokens.size() + 64); }

// The token after a string is the first that is not one; the strings become the string's value.
void JoinStrings() {
  const TokenRecord following = CPrep_JoinAdjacentStrings(buffer.tokens.back());
  if (buffer.tokens.size() == buffer.tokens.capacity()) MakeRoom();
  buffer.tokens.push_back(following);
}

// A fresh record at the end of the buffer, for the next token to be scanned into. A pragma on the
// way uses another buffer, so the record stays put.
[[gnu::always_inline]] inline TokenRecord& NewRecord() {
  if (buffer.tokens.size() == buffer.tokens.capacity()) [[unlikely]]
    MakeRoom();
  // There is room now, which the compiler can't see for itself.
  if (buffer.tokens.size() == buffer.tokens.capacity()) __builtin_unreachable();
  return buffer.tokens.emplace_back();
}

// Whether a token just scanned needs more than its record: a string takes in the strings after it,
// and the end of the input is counted.
bool NeedsFinishing(const TokenRecord& token) {
  return IsStringToken(token) || token.code == Token::EndOfInput;
}

// Out of line, so that the common read saves no registers for it.
[[gnu::noinline]] void FinishToken() {
  if (IsStringToken(buffer.tokens.back())) JoinStrings();
  if (buffer.tokens.back().code == Token::EndOfInput) NoteEndOfInput();
}

// Nearly every token is read through here, so it is expanded where it is asked for.
[[gnu::always_inline]] inline void ReadAhead() {
  TokenRecord& token = NewRecord();
  CPrep_ScanToken(token);
  if (NeedsFinishing(token)) [[unlikely]]
    FinishToken();
}

// Makes sure that there is a token after the current one. Expanded in place, as ReadAhead is.
[[gnu::always_inline]] inline const TokenRecord& Following() {
  if (buffer.next == buffer.tokens.size()) ReadAhead();
  return buffer.tokens[buffer.next];
}

TokenRecord& Current() { return buffer.tokens[buffer.next - 1]; }

TokenCode MakeCurrent(const TokenRecord& token) {
  CPrep_LoadTokenValue(token);
  return gToken.code = token.code;
}

// Copies the tokens from `first` to the current one.
TokenStream StoreFrom(size_t first) {
  const size_t count = buffer.next - first;
  TokenRecord* copies = permanentPool.NewArray<TokenRecord>(count);
  std::copy_n(&buffer.tokens[first], count, copies);
  return {int32_t(count), copies};
}

// Reads the tokens that are to be stored. Assembly is read as its parser would read it, with the
// ends of its lines.
class Capture {
 public:
  Capture(IdentifierCallback callback, bool isAsmFunction)
      : callback_(callback), inAsmHead_(isAsmFunction) {}

  TokenCode Next() {
    inAsmHead_ |= Current().code == Token::Asm;
    const TokenCode code = CPrep_NextToken();
    if (code == Token::Identifier && callback_) callback_(&Current());
    if (code == ';') inAsmHead_ = false;
    return code;
  }

  // From the current '{' or '(' to its partner.
  void ReadGroup() {
    CError_CheckNesting();
    const TokenCode close = Current().code == '{' ? '}' : ')';
    const bool isStatement = buffer.next > 1 && buffer.tokens[buffer.next - 2].code == Token::Asm;
    const bool isAssembly = std::exchange(inAsmHead_, false) && !gTokenizerMode.lineMode &&
                            (kTarget.hasAsmBlocks || !isStatement);
    if (!isAssembly) return ReadUpTo(close);

    ScopedValue lines(gTokenizerMode.lineMode, true);
    ScopedValue comments(gTokenizerMode.semicolonStartsComment, kTarget.hasAsmBlocks);
    while (!isStatement && ReadLocalDeclaration()) {
    }
    ReadUpTo(close);
  }

 private:
  void ReadUpTo(TokenCode close) {
    for (;;) {
      const bool followsAsm = Current().code == Token::Asm;
      const TokenCode code = Next();
      if (code == close) return;
      if (code == Token::EndOfInput) CError_ErrorTerm(ErrorCode::UnexpectedEndOfFile);
      if (code == '{' || (code == '(' && (followsAsm || close == ')'))) ReadGroup();
    }
  }

  // An asm function may begin with declarations, which are known here only by their keyword.
  bool ReadLocalDeclaration() {
    while (CPrep_PeekToken() == Token::EndOfLine)
      buffer.tokens.erase(buffer.tokens.begin() + buffer.next);
    const TokenCode first = CPrep_PeekToken();
    if (first < Token::Auto || first > Token::Mutable || first == Token::Asm) return false;
    Next();
    if (CPrep_PeekToken() == Token::IntConstant) return false;  // int 3

    ScopedValue mode(gTokenizerMode, {});
    ReadUpTo(';');
    return true;
  }

  IdentifierCallback callback_;
  bool inAsmHead_;  // `asm` has been read, and no body or ';' since
};

}  // namespace

void CPrep_InitTokenBuffer() {
  buffer = {};
  gToken = {};
}

TokenBufferSuspension::TokenBufferSuspension() { std::swap(buffer, suspended_); }
TokenBufferSuspension::~TokenBufferSuspension() { std::swap(buffer, suspended_); }

// Most tokens are read once, as they are scanned: such a token is made current from its record in
// hand, with no second look at the buffer. Most of those are punctuators and keywords, whose
// positive codes say at once that they have no value and need no finishing.
TokenCode CPrep_NextToken() {
  if (buffer.next == buffer.tokens.size()) [[likely]] {
    TokenRecord& token = NewRecord();
    CPrep_ScanToken(token);
    if (token.code > 0) {
      ++buffer.next;
      return gToken.code = token.code;
    }
    if (!NeedsFinishing(token)) [[likely]] {
      ++buffer.next;
      return MakeCurrent(token);
    }
    FinishToken();
  }
  return MakeCurrent(buffer.tokens[buffer.next++]);
}

TokenCode CPrep_PeekToken() { return Following().code; }

const TokenRecord& CPrep_PeekTokenRecord() { return Following(); }

const TokenRecord* CPrep_CurrentToken() { return &Current(); }

void CPrep_UngetToken() { CPrep_SetTokenPosition(CPrep_GetTokenPosition() - 1); }

int32_t CPrep_GetTokenPosition() { return int32_t(buffer.next); }

void CPrep_SetTokenPosition(int32_t position) { CPrep_RestartAtPosition(position); }

TokenCode CPrep_RestartAtPosition(int32_t position) {
  CError_Assert(position >= 1 && size_t(position) <= buffer.tokens.size());
  buffer.next = position;
  return MakeCurrent(Current());
}

void CPrep_ResetTokenBuffer() {
  // Whoever inserted a stream still holds a position in the buffer.
  if (buffer.next != buffer.tokens.size() || buffer.insertedStreams > 0 || buffer.heldPositions > 0)
    return;
  buffer.tokens.front() = Current();
  buffer.tokens.resize(1);
  buffer.next = 1;
}

TokenPositionHold::TokenPositionHold() : position_(CPrep_GetTokenPosition()) {
  ++buffer.heldPositions;
}

TokenPositionHold::~TokenPositionHold() { --buffer.heldPositions; }

void CPrep_CaptureFunctionBody(TokenStream* stream, bool isAsmFunction,
                               IdentifierCallback callback) {
  *stream = {};
  Capture capture(callback, isAsmFunction);
  const size_t first = buffer.next - 1;
  for (TokenCode code = Current().code; code != '{'; code = capture.Next()) {
    if (code == ';' || code == Token::EndOfInput) {
      return CError_Error(ErrorCode::DeclarationSyntaxError);
    }
  }
  capture.ReadGroup();
  *stream = StoreFrom(first);
}

void CPrep_CaptureDeclaration(TokenStream* stream, IdentifierCallback callback) {
  *stream = {};
  Capture capture(callback, false);
  const size_t first = buffer.next - 1;
  if (Current().code == Token::Identifier && callback) callback(&Current());
  for (TokenCode code = Current().code; code != ';'; code = capture.Next()) {
    if (code == Token::EndOfInput) CError_ErrorTerm(ErrorCode::UnexpectedEndOfFile);
    if (code == '}') return CError_Error(ErrorCode::IllegalTemplateDeclaration);
    if (code != '{') continue;
    capture.ReadGroup();
    if (CPrep_PeekToken() != ';') break;
  }
  *stream = StoreFrom(first);
}

int32_t CPrep_InsertTokens(const TokenStream* stream) {
  buffer.tokens.insert(buffer.tokens.begin() + buffer.next, stream->tokens,
                       stream->tokens + stream->count);
  ++buffer.insertedStreams;
  buffer.endsRead = 0;
  return CPrep_GetTokenPosition();
}

void CPrep_RemoveTokens(const TokenStream* stream, int32_t position) {
  --buffer.insertedStreams;
  if (size_t(position) + stream->count > buffer.tokens.size()) return;
  const auto first = buffer.tokens.begin() + position;
  buffer.tokens.erase(first, first + stream->count);
  buffer.next = position;
}
