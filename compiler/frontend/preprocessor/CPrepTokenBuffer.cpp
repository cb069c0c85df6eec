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

// The token is scanned in place. A pragma on the way uses another buffer, so the record stays put.
void ReadAhead() {
  TokenRecord& token = buffer.tokens.emplace_back();
  CPrep_ScanToken(token);
  if (IsStringToken(token)) buffer.tokens.push_back(CPrep_JoinAdjacentStrings(token));
  if (buffer.tokens.back().code == Token::EndOfInput) NoteEndOfInput();
}

// Makes sure that there is a token after the current one.
const TokenRecord& Following() {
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

TokenCode CaptureNext(IdentifierCallback callback) {
  const TokenCode code = CPrep_NextToken();
  if (code == Token::Identifier && callback) callback(&Current());
  return code;
}

// From a '{' or '(' to its partner. An asm statement is stored with the ends of its lines.
void CaptureBraces(IdentifierCallback callback) {
  const TokenCode open = Current().code, close = open == '{' ? '}' : ')';
  for (int depth = 1; depth > 0;) {
    const bool followsAsm =
        Current().code == Token::Asm && kTarget.hasAsmBlocks && !gTokenizerMode.lineMode;
    const TokenCode code = CaptureNext(callback);
    if (code == Token::EndOfInput) CError_ErrorTerm(ErrorCode::UnexpectedEndOfFile);
    if (followsAsm && (code == '{' || code == '(')) {
      AssemblyTokens mode;
      CaptureBraces(callback);
    } else {
      depth += (code == open) - (code == close);
    }
  }
}

}  // namespace

void CPrep_InitTokenBuffer() {
  buffer = {};
  gToken = {};
}

TokenBufferSuspension::TokenBufferSuspension() { std::swap(buffer, suspended_); }
TokenBufferSuspension::~TokenBufferSuspension() { std::swap(buffer, suspended_); }

TokenCode CPrep_NextToken() {
  const TokenRecord& token = Following();
  ++buffer.next;
  return MakeCurrent(token);
}

TokenCode CPrep_PeekToken() { return Following().code; }

TokenRecord CPrep_PeekTokenRecord() { return Following(); }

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
  if (buffer.next != buffer.tokens.size() || buffer.insertedStreams > 0) return;
  buffer.tokens.front() = Current();
  buffer.tokens.resize(1);
  buffer.next = 1;
}

void CPrep_CaptureFunctionBody(TokenStream* stream, IdentifierCallback callback) {
  *stream = {};
  const size_t first = buffer.next - 1;
  for (TokenCode code = Current().code; code != '{'; code = CaptureNext(callback)) {
    if (code == ';' || code == Token::EndOfInput) {
      return CError_Error(ErrorCode::DeclarationSyntaxError);
    }
  }
  CaptureBraces(callback);
  *stream = StoreFrom(first);
}

void CPrep_CaptureDeclaration(TokenStream* stream, IdentifierCallback callback) {
  *stream = {};
  const size_t first = buffer.next - 1;
  if (Current().code == Token::Identifier && callback) callback(&Current());
  for (TokenCode code = Current().code; code != ';'; code = CaptureNext(callback)) {
    if (code == Token::EndOfInput) CError_ErrorTerm(ErrorCode::UnexpectedEndOfFile);
    if (code == '}') return CError_Error(ErrorCode::IllegalTemplateDeclaration);
    if (code != '{') continue;
    CaptureBraces(callback);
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
