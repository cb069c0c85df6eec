// Keywords. The interned name of each is tagged with its row in one table, so telling a keyword
// from an identifier takes no search.
#pragma once

#include <array>

#include "common/support/NameTable.h"
#include "compiler/frontend/preprocessor/Tokens.h"

// Tags the keywords in the unit's name table; needed again when that table is replaced.
void CPrep_InitKeywords();

// The code of a tagged name under the options in force: its keyword, or Identifier.
TokenCode CPrep_KeywordCode(const NameEntry* name);

// For each tag, the code that the options can't change, or EndOfInput where they can: a name with
// no tag is an identifier, and most keywords are keywords under any options.
extern const std::array<TokenCode, 256> kFixedWordCodes;

// The code of any name under the options in force: Identifier for one with no tag.
inline TokenCode CPrep_WordCode(const NameEntry* name) {
  const TokenCode fixed = kFixedWordCodes[name->tag];
  return fixed != Token::EndOfInput ? fixed : CPrep_KeywordCode(name);
}
