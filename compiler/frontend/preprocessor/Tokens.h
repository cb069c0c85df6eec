// Tokens: their codes, the records in which they are buffered and stored, and source positions.
#pragma once

#include <cstdint>

#include "compiler/frontend/model/CInt64.h"

enum class IntegralKind : uint8_t;
struct NameEntry;
struct PrepFileRecord;

// A token of one character has that character as its code; all others are named in Token.
using TokenCode = int16_t;

namespace Token {
enum : TokenCode {
  EndOfLine = -7,  // only in line mode
  Illegal = -6,    // reported by the tokenizer, never handed out
  WideString = -5,
  String = -4,
  Identifier = -3,
  FloatConstant = -2,
  IntConstant = -1,
  EndOfInput = 0,

  // Storage classes, type specifiers and qualifiers.
  Auto = 256,
  Register,
  Static,
  Extern,
  Typedef,
  Inline,
  Void,
  Char,
  Short,
  Int,
  Long,
  Float,
  Double,
  Signed,
  Unsigned,
  Struct,
  Union,
  Enum,
  Class,
  Bool,
  WcharT,
  Const,
  Volatile,
  Pascal,
  Declspec,
  Stdcall,
  Cdecl,
  Fastcall,
  Far,
  Explicit,
  Mutable,
  Oneway,
  In,
  Inout,
  Out,
  Bycopy,
  Byref,
  Asm,

  // The other keywords.
  Case = 294,
  Default,
  If,
  Else,
  Switch,
  While,
  Do,
  For,
  Goto,
  Continue,
  Break,
  Return,
  Sizeof,
  Catch,
  Delete,
  Friend,
  New,
  Operator,
  Private,
  Protected,
  Public,
  Template,
  This,
  Throw,
  Try,
  Virtual,
  Inherited,
  ConstCast,
  DynamicCast,
  Namespace,
  ReinterpretCast,
  StaticCast,
  Using,
  True,
  False,
  Typeid,

  // Operators of several characters.
  MulAssign = 330,   // *=
  DivAssign,         // /=
  ModAssign,         // %=
  AddAssign,         // +=
  SubAssign,         // -=
  ShiftLeftAssign,   // <<=
  ShiftRightAssign,  // >>=
  AndAssign,         // &=
  XorAssign,         // ^=
  OrAssign,          // |=
  LogicalOr = 340,   // ||
  LogicalAnd,        // &&
  Equal,             // ==
  NotEqual,          // !=
  LessEqual,         // <=
  GreaterEqual,      // >=
  ShiftLeft,         // <<
  ShiftRight,        // >>
  Increment,         // ++
  Decrement,         // --
  Arrow = 350,       // ->
  Ellipsis,          // ...
  DotStar,           // .*
  ArrowStar,         // ->*
  ColonColon,        // ::

  // Objective-C. The parser, not the tokenizer, makes Self and Super.
  AtInterface = 355,
  AtImplementation,
  AtProtocol,
  AtEnd,
  AtPrivate,
  AtProtected,
  AtPublic,
  AtClass,
  AtSelector,
  AtEncode,
  AtDefs,
  Self,
  Super,
};
}  // namespace Token

// The spelling of a keyword or of an operator of several characters; null for any other code.
const char* Token_Spelling(TokenCode code);

// The bytes of a string literal, in the permanent pool.
struct StringValue {
  const char* data;
  int32_t size;  // in bytes, with the terminator or the length byte
};

struct TokenRecord {
  TokenCode code;
  IntegralKind constantKind;  // of an integer or floating constant
  bool isPascalString;
  int32_t offset;  // in the file; for a token of a macro expansion, where the file resumes
  PrepFileRecord* file;
  union {
    NameEntry* name;
    CInt64 intValue;
    double floatValue;
    StringValue string;
  };
};

// Tokens kept for a later parse, in the permanent pool.
struct TokenStream {
  int32_t count;
  TokenRecord* tokens;
};

struct SourcePosition {
  PrepFileRecord* file;
  int32_t offset;
};

// The token that the parser is looking at. A value field keeps its value until the next token of
// its kind is read.
struct CurrentToken {
  TokenCode code;
  IntegralKind constantKind;  // IntConstant, FloatConstant
  bool isPascalString;        // String
  NameEntry* name;            // Identifier
  CInt64 intValue;            // IntConstant
  double floatValue;          // FloatConstant
  StringValue string;         // String, WideString
};

extern CurrentToken gToken;
