// The names that the compiler makes up, and the names and precedences of operators.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/declarations/Syntax.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/target/CMangler.h"

namespace {

constexpr size_t kMaxNameLength = 255;
constexpr size_t kMaxPrefixLength = 240;
constexpr size_t kMaxFilePrefixLength = 200;

std::string Numbered(std::string_view prefix, char separator) {
  return std::string(prefix) + separator + std::to_string(CParser_NewPrecompId());
}

// Eight hexadecimal digits of a 32-bit FNV-1a hash of the text.
std::string ShortHash(std::string_view text) {
  uint32_t hash = 2166136261u;
  for (char c : text) hash = (hash ^ uint8_t(c)) * 16777619u;
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", unsigned(hash));
  return digits;
}

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The call and subscript operators are pairs of tokens, named by the first.
bool SkipClosingHalf(TokenCode token) {
  if (token == '(') return CPrep_NextToken() == ')';
  if (token == '[') return CPrep_NextToken() == ']';
  return true;
}

}  // namespace

uint32_t CParser_NewPrecompId() { return gParser.uniqueCounter++; }

NameEntry* CParser_GetUniqueName() {
  char text[sizeof "@4294967295"] = "@";
  const std::string_view spelled{
      text, std::to_chars(text + 1, std::end(text), CParser_NewPrecompId()).ptr};
  // What a body that is being emitted makes is stored in no precompiled header, and its names are
  // new and looked up by no one, so they need nothing of the table but an entry of their own, made
  // here with room for the words of a short name, as the table's own are.
  if (!gBody.isEmitted) return NameTable_Intern(spelled);
  auto* entry = permanentPool.New<NameEntry>(kMaxShortName);
  entry->id = kNoNameId;
  entry->length = uint32_t(spelled.size());
  entry->hash = NameTable_Hash(spelled);
  spelled.copy(entry->name, spelled.size());
  return entry;
}

NameEntry* CParser_GetUniqueNameWithPrefix(std::string_view prefix) {
  return NameTable_Intern(Numbered(prefix.substr(0, kMaxPrefixLength), '$'));
}

NameEntry* CParser_GetUniqueFileName(std::string_view prefix) {
  std::string name = Numbered(prefix.substr(0, kMaxFilePrefixLength), '$');
  // Types are compared by name at run time, and units of one file name in different folders must
  // not give theirs the same names.
  name.append(CParser_GetUnitTag()) += '_';
  for (char c : std::string_view(CPrep_GetFileNameText(true, false))) {
    name += IsLetterOrDigit(c) ? c : '_';
  }
  name.resize(std::min(name.size(), kMaxNameLength));
  return NameTable_Intern(name);
}

std::string_view CParser_GetUnitTag() {
  return NameTable_Intern(std::string(kUnitNameMark) + ShortHash(CPrep_GetMainFilePath()))->Text();
}

NameEntry* CParser_GetLocalTypeName(std::string_view name) {
  ObjectRecord* function = gScope.function;
  if (!function || !CParser_IsSharedFunction(function)) return CParser_GetUniqueFileName(name);
  // Both manglers keep a class's name whole, but the one ends it at a '@' and the demangler reads
  // a '<' as its template arguments: other characters of the function's name are written as '$'
  // and two letters, so that the name stays that of one function. A '$' and a digit ends it.
  std::string_view linkName = CMangler_GetLinkName(function)->Text();
  // Without the '.' or '?' that begins it, the name is still that of one function.
  if (linkName.starts_with('.') || linkName.starts_with('?')) linkName.remove_prefix(1);
  std::string text;
  for (char c : linkName) {
    if (IsLetterOrDigit(c) || c == '_') {
      text += c;
    } else {
      const auto code = uint8_t(c);
      text += {'$', char('A' + (code >> 4)), char('A' + (code & 15))};
    }
  }
  text += '$' + std::to_string(++gBody.typeCount) + '$';
  return NameTable_Intern(text.append(name));
}

NameEntry* CParser_JoinNames(std::string_view first, std::string_view second) {
  return NameTable_Intern(std::string(first).append(second));
}

bool CParser_IsInternalName(const NameEntry* name) {
  return !name || name->name[0] == '@' || name->name[0] == '$';
}

int CParser_BinaryOperatorPrecedence(TokenCode token) {
  switch (token) {
    case '*':
    case '/':
    case '%': return 11;
    case '+':
    case '-': return 10;
    case Token::ShiftLeft:
    case Token::ShiftRight: return 9;
    case '<':
    case '>':
    case Token::LessEqual:
    case Token::GreaterEqual: return 8;
    case Token::Equal:
    case Token::NotEqual: return 7;
    case '&': return 6;
    case '^': return 5;
    case '|': return 4;
    case Token::LogicalAnd: return 3;
    case Token::LogicalOr: return 2;
    default: return 0;
  }
}

// operator-name: "operator" (operator | '(' ')' | '[' ']' | conversion-type)
NameEntry* CParser_ParseOperatorName(TokenCode* operatorToken) {
  TokenCode token = CPrep_NextToken();
  NameEntry* name;
  if (CParser_IsDeclarationStart()) {
    DeclInfo conversion{};
    CDecl_ParseConversionType(&conversion);
    name = CMangler_ConversionOperatorName(conversion.type, conversion.qualifiers);
    token = 0;
  } else {
    name = SkipClosingHalf(token) ? CMangler_OperatorName(token) : nullptr;
    if (!name) {
      CError_Error(ErrorCode::IllegalOperator);
      return nullptr;
    }
    CPrep_NextToken();
  }
  if (operatorToken) *operatorToken = token;
  return name;
}
