// The tokenizer's inner entries, for the rest of the preprocessor.
#pragma once

#include <vector>

#include "compiler/frontend/preprocessor/CPrep.h"

// Reads up to the next token of the text, or carries out what is no token: a directive, a macro
// invocation, a line end, the end of a text. False in that case, and the token is still to come.
// Its callers loop, so that it is no loop itself and keeps no constants in registers across steps.
bool CPrep_ScanTokenStep(TokenRecord& token);

// Reads the next token of the text, expanding macros and carrying out directives on the way.
inline void CPrep_ScanToken(TokenRecord& token) {
  while (!CPrep_ScanTokenStep(token)) {
  }
}

// These read the literal that begins at the read position and return its token's code.
TokenCode CPrep_ScanNumber(TokenRecord& token);
TokenCode CPrep_ScanCharacterConstant(TokenRecord& token, bool isWide);
TokenCode CPrep_ScanString(TokenRecord& token, bool isWide);

inline bool IsStringToken(const TokenRecord& token) {
  return token.code == Token::String || token.code == Token::WideString;
}

// Joins the strings that follow `first` into it; returns the token after the last of them.
TokenRecord CPrep_JoinAdjacentStrings(TokenRecord& first);

// The characters of a string token, without its terminator or length byte.
std::string_view CPrep_StringContents(const TokenRecord& token);

// Copies a token's value, but not its code, into gToken.
inline void CPrep_LoadTokenValue(const TokenRecord& token) {
  // Only tokens of negative codes have values; most tokens are punctuators and keywords.
  if (token.code >= 0) return;
  switch (token.code) {
    case Token::Identifier: gToken.name = token.name; break;
    case Token::IntConstant:
      gToken.intValue = token.intValue;
      gToken.constantKind = token.constantKind;
      break;
    case Token::FloatConstant:
      gToken.floatValue = token.floatValue;
      gToken.constantKind = token.constantKind;
      break;
    case Token::String:
    case Token::WideString:
      gToken.string = token.string;
      gToken.isPascalString = token.isPascalString;
      break;
  }
}

// The tokens that the parser may go back to, and those it has looked ahead at.
struct TokenBuffer {
  // The first record is the token that was current at the last reset, or an empty one.
  std::vector<TokenRecord> tokens{TokenRecord{}};
  size_t next = 1;
  int insertedStreams = 0;
  int heldPositions = 0;  // by a TokenPositionHold
  int endsRead = 0;       // how often in a row the end of the input has been asked for
};

// Starts a unit with no tokens.
void CPrep_InitTokenBuffer();

// Sets the parser's tokens aside, so that those which a pragma reads are never read again.
class TokenBufferSuspension {
 public:
  TokenBufferSuspension();
  ~TokenBufferSuspension();
  TokenBufferSuspension(const TokenBufferSuspension&) = delete;
  TokenBufferSuspension& operator=(const TokenBufferSuspension&) = delete;

 private:
  TokenBuffer suspended_;
};
