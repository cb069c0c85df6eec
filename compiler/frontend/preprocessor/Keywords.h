// Keywords. The interned name of each is tagged with its row in one table, so telling a keyword
// from an identifier takes no search.
#pragma once

#include "compiler/frontend/preprocessor/Tokens.h"

// Tags the keywords in the unit's name table; needed again when that table is replaced.
void CPrep_InitKeywords();

// The code of a tagged name under the options in force: its keyword, or Identifier.
TokenCode CPrep_KeywordCode(const NameEntry* name);
