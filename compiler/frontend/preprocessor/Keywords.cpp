// The spellings of keywords and operators, and the options under which a word is a keyword.
#include "compiler/frontend/preprocessor/Keywords.h"

#include <iterator>

#include "common/support/NameTable.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"

namespace {

// The condition under which a row's word is a keyword. It is tested when a word is looked up, not
// when the table is tagged, so a change of options takes effect without tagging again.
enum class When : uint8_t {
  Always,
  Never,  // only the parser makes this token
  Cpp,
  Extension,  // unless only_std_keywords is on
  CppOrExtension,
  Bool,
  WideChar,
  ObjC,
  Alternative,  // a C++ word for an operator; assemblers need these words as mnemonics
};

// A row's position matters: its index plus one is the tag of its name. Several rows may share a
// code, as "inline" and "__inline" do, and Token_Spelling then returns the first that is no
// alternative word.
struct Keyword {
  const char* spelling;
  TokenCode code;
  When when;
};

// The first row of a code has its usual spelling.
constexpr Keyword kKeywords[] = {
    {"auto", Token::Auto, When::Always},
    {"register", Token::Register, When::Always},
    {"static", Token::Static, When::Always},
    {"extern", Token::Extern, When::Always},
    {"typedef", Token::Typedef, When::Always},
    {"inline", Token::Inline, When::CppOrExtension},
    {"__inline", Token::Inline, When::Always},
    {"__inline__", Token::Inline, When::Always},
    {"void", Token::Void, When::Always},
    {"char", Token::Char, When::Always},
    {"short", Token::Short, When::Always},
    {"int", Token::Int, When::Always},
    {"long", Token::Long, When::Always},
    {"float", Token::Float, When::Always},
    {"double", Token::Double, When::Always},
    {"signed", Token::Signed, When::Always},
    {"unsigned", Token::Unsigned, When::Always},
    {"struct", Token::Struct, When::Always},
    {"union", Token::Union, When::Always},
    {"enum", Token::Enum, When::Always},
    {"class", Token::Class, When::Cpp},
    {"bool", Token::Bool, When::Bool},
    {"wchar_t", Token::WcharT, When::WideChar},
    {"const", Token::Const, When::Always},
    {"volatile", Token::Volatile, When::Always},
    {"pascal", Token::Pascal, When::Extension},
    {"__declspec", Token::Declspec, When::Always},
    {"__stdcall", Token::Stdcall, When::Always},
    {"__cdecl", Token::Cdecl, When::Always},
    {"__fastcall", Token::Fastcall, When::Always},
    {"far", Token::Far, When::Extension},
    {"explicit", Token::Explicit, When::Cpp},
    {"mutable", Token::Mutable, When::Cpp},
    {"oneway", Token::Oneway, When::ObjC},
    {"in", Token::In, When::ObjC},
    {"inout", Token::Inout, When::ObjC},
    {"out", Token::Out, When::ObjC},
    {"bycopy", Token::Bycopy, When::ObjC},
    {"byref", Token::Byref, When::ObjC},
    {"asm", Token::Asm, When::CppOrExtension},
    {"__asm", Token::Asm, When::Always},
    {"case", Token::Case, When::Always},
    {"default", Token::Default, When::Always},
    {"if", Token::If, When::Always},
    {"else", Token::Else, When::Always},
    {"switch", Token::Switch, When::Always},
    {"while", Token::While, When::Always},
    {"do", Token::Do, When::Always},
    {"for", Token::For, When::Always},
    {"goto", Token::Goto, When::Always},
    {"continue", Token::Continue, When::Always},
    {"break", Token::Break, When::Always},
    {"return", Token::Return, When::Always},
    {"sizeof", Token::Sizeof, When::Always},
    {"catch", Token::Catch, When::Cpp},
    {"delete", Token::Delete, When::Cpp},
    {"friend", Token::Friend, When::Cpp},
    {"new", Token::New, When::Cpp},
    {"operator", Token::Operator, When::Cpp},
    {"private", Token::Private, When::Cpp},
    {"protected", Token::Protected, When::Cpp},
    {"public", Token::Public, When::Cpp},
    {"template", Token::Template, When::Cpp},
    {"this", Token::This, When::Cpp},
    {"throw", Token::Throw, When::Cpp},
    {"try", Token::Try, When::Cpp},
    {"virtual", Token::Virtual, When::Cpp},
    {"const_cast", Token::ConstCast, When::Cpp},
    {"dynamic_cast", Token::DynamicCast, When::Cpp},
    {"namespace", Token::Namespace, When::Cpp},
    {"reinterpret_cast", Token::ReinterpretCast, When::Cpp},
    {"static_cast", Token::StaticCast, When::Cpp},
    {"using", Token::Using, When::Cpp},
    {"typeid", Token::Typeid, When::Cpp},
    {"true", Token::True, When::Bool},
    {"false", Token::False, When::Bool},
    {"@interface", Token::AtInterface, When::ObjC},
    {"@implementation", Token::AtImplementation, When::ObjC},
    {"@protocol", Token::AtProtocol, When::ObjC},
    {"@end", Token::AtEnd, When::ObjC},
    {"@private", Token::AtPrivate, When::ObjC},
    {"@protected", Token::AtProtected, When::ObjC},
    {"@public", Token::AtPublic, When::ObjC},
    {"@class", Token::AtClass, When::ObjC},
    {"@selector", Token::AtSelector, When::ObjC},
    {"@encode", Token::AtEncode, When::ObjC},
    {"@defs", Token::AtDefs, When::ObjC},
    {"inherited", Token::Inherited, When::Never},
    {"self", Token::Self, When::Never},
    {"super", Token::Super, When::Never},
    {"and", Token::LogicalAnd, When::Alternative},
    {"and_eq", Token::AndAssign, When::Alternative},
    {"bitand", '&', When::Alternative},
    {"bitor", '|', When::Alternative},
    {"compl", '~', When::Alternative},
    {"not", '!', When::Alternative},
    {"not_eq", Token::NotEqual, When::Alternative},
    {"or", Token::LogicalOr, When::Alternative},
    {"or_eq", Token::OrAssign, When::Alternative},
    {"xor", '^', When::Alternative},
    {"xor_eq", Token::XorAssign, When::Alternative},
};

// In the order of their codes, from MulAssign on.
constexpr const char* kOperators[] = {"*=", "/=", "%=", "+=",  "-=", "<<=", ">>=", "&=", "^=",
                                      "|=", "||", "&&", "==",  "!=", "<=",  ">=",  "<<", ">>",
                                      "++", "--", "->", "...", ".*", "->*", "::"};
// Token_Spelling indexes this table by the distance from MulAssign, so each code up to ColonColon
// needs an entry. The check catches a wrong count but not a wrong order.
static_assert(std::size(kOperators) == Token::ColonColon - Token::MulAssign + 1);

// Tells whether a row's condition is met at this moment; the answer for one word may differ from
// one call to the next.
bool Holds(When when) {
  switch (when) {
    case When::Always: return true;
    case When::Never: return false;
    case When::Cpp: return gOptions.cplusplus;
    case When::Extension: return !gOptions.only_std_keywords;
    // With only_std_keywords on, "inline" and "asm" remain keywords in C++ but become plain
    // identifiers in C.
    case When::CppOrExtension: return gOptions.cplusplus || !gOptions.only_std_keywords;
    case When::Bool: return gOptions.cplusplus && gOptions.bool_;
    case When::WideChar: return gOptions.cplusplus && gOptions.wchar_type;
    case When::ObjC: return gOptions.objective_c;
    // This depends on where the reader is as well as on the options: "and" is an operator in C++
    // code, but an identifier within an assembler body.
    case When::Alternative: return gOptions.cplusplus && !gErrors.inAssemblerBody;
  }
  return false;
}

}  // namespace

// The table is computed at compile time, so it is ready before any code runs. It lets
// CPrep_WordCode settle most names with one load and call CPrep_KeywordCode only for the rest.
constinit const std::array<TokenCode, 256> kFixedWordCodes = [] {
  std::array<TokenCode, 256> codes{};
  // Tag 0 marks a name that is in no row. This entry also keeps such names away from
  // CPrep_KeywordCode, which can't take them.
  codes[0] = Token::Identifier;
  for (size_t row = 0; row < std::size(kKeywords); ++row) {
    // "auto" in row 0 fills entry 1. "inline" in row 5 depends on the options, so entry 6 stays
    // zero, which CPrep_WordCode takes as a request to ask CPrep_KeywordCode.
    if (kKeywords[row].when == When::Always) codes[row + 1] = kKeywords[row].code;
  }
  return codes;
}();
// Tags run from 1 to the number of rows, so the table must be larger than that number by at least
// one. The limit of 255 rows also keeps the tags within a uint8_t.
static_assert(std::size(kKeywords) < std::size(kFixedWordCodes));

void CPrep_InitKeywords() {
  uint8_t tag = 0;
  // The increment comes before the store, so the first row gets tag 1 and 0 is left for ordinary
  // names. Words that are not keywords under the present options are tagged as well, since their
  // conditions are tested later.
  for (const Keyword& keyword : kKeywords) NameTable_Intern(keyword.spelling)->tag = ++tag;
}

// The name must have a tag: with tag 0 the index would be -1, before the start of the table.
TokenCode CPrep_KeywordCode(const NameEntry* name) {
  const Keyword& keyword = kKeywords[name->tag - 1];
  // Testing for Always first saves the call of Holds, and gives the right code even to a caller
  // that hasn't looked in kFixedWordCodes.
  if (keyword.when == When::Always || Holds(keyword.when)) return keyword.code;
  // The word's condition doesn't hold, as for "class" in C. Rows marked Never, such as "self", end
  // here under any options.
  return Token::Identifier;
}

const char* Token_Spelling(TokenCode code) {
  // Operators are found by index: MulAssign + 5 gives "<<=". Every code in this range has a
  // spelling, which BeginsLongerOperator relies on when it walks through them.
  if (code >= Token::MulAssign && code <= Token::ColonColon) {
    return kOperators[code - Token::MulAssign];
  }
  for (const Keyword& keyword : kKeywords) {
    // Without the second test, '&' would be spelled "bitand". Alternative words whose codes are in
    // the operator range, such as "and", have already been answered above with "&&".
    if (keyword.code == code && keyword.when != When::Alternative) return keyword.spelling;
  }
  // Identifiers, constants and single-character punctuators have no fixed spelling here, so a
  // caller must handle those codes itself, as WriteToken does before it calls this.
  return nullptr;
}
