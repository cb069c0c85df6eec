// The tokens of the resource description language, and the stack of files that they come from.
#pragma once

#include <string>
#include <string_view>

// Any other character is the token with its own value.
enum TokenCode {
  END_OF_SOURCE = -1,
  INCLUDE = 258,
  ENUM,
  DEFINE,
  UNDEF,
  IFDEF,
  ELSE,
  ENDIF,
  RESOURCE,
  PAD,
  READ,
  IMPORT,
  IDENTIFIER,
  INTEGER,
  RCHARACTER,
  BRACKETSTRING,
  QUOTESTRING,
};

// Scans the next token.
int yylex();
// The text of the token that was scanned last, until the next is.
std::string_view token_text();

// Opens a source and puts it on the include stack; false when it can't be opened. It is read once
// the present line has ended.
bool include_push(const std::string& name);

// The file being read, and the number of line feeds read in it.
const char* include_current_name();
int current_line();
