/*
 * Translates between operator tokens, the special names a target gives them and the text shown to
 * a reader. The token is the link: the target's kOperatorNames pairs it with a special name, and a
 * table here pairs it with source text. One lookup goes from token to interned name, the other
 * from name back to token and on to the text. Both give null for an operator or name that
 * kOperatorNames lacks.
 */
#include "compiler/frontend/target/OperatorNames.h"

#include <algorithm>

#include "common/support/NameTable.h"
#include "compiler/frontend/target/CMangler.h"

SpecialNames gSpecialNames;

namespace {

struct OperatorText {
  TokenCode token;
  const char* text;
};

// Single-character operators use the character itself as token, and the bracket pairs are keyed by
// their opening half, so '[' stands for "operator[]".
constexpr OperatorText kOperatorTexts[] = {
    {Token::New, "operator new"},
    {Token::Delete, "operator delete"},
    {'=', "operator="},
    {'+', "operator+"},
    {'-', "operator-"},
    {'*', "operator*"},
    {'/', "operator/"},
    {'%', "operator%"},
    {'^', "operator^"},
    {'&', "operator&"},
    {'|', "operator|"},
    {'~', "operator~"},
    {'!', "operator!"},
    {'<', "operator<"},
    {'>', "operator>"},
    {Token::AddAssign, "operator+="},
    {Token::SubAssign, "operator-="},
    {Token::MulAssign, "operator*="},
    {Token::DivAssign, "operator/="},
    {Token::ModAssign, "operator%="},
    {Token::XorAssign, "operator^="},
    {Token::AndAssign, "operator&="},
    {Token::OrAssign, "operator|="},
    {Token::ShiftLeft, "operator<<"},
    {Token::ShiftRight, "operator>>"},
    {Token::ShiftLeftAssign, "operator<<="},
    {Token::ShiftRightAssign, "operator>>="},
    {Token::Equal, "operator=="},
    {Token::NotEqual, "operator!="},
    {Token::LessEqual, "operator<="},
    {Token::GreaterEqual, "operator>="},
    {Token::LogicalAnd, "operator&&"},
    {Token::LogicalOr, "operator||"},
    {Token::Increment, "operator++"},
    {Token::Decrement, "operator--"},
    {',', "operator,"},
    {Token::ArrowStar, "operator->*"},
    {Token::Arrow, "operator->"},
    {'(', "operator()"},
    {'[', "operator[]"},
};

}  // namespace

NameEntry* CMangler_OperatorName(TokenCode token) {
  auto found = std::ranges::find(kOperatorNames, token, &OperatorName::token);
  return found == kOperatorNames.end() ? nullptr : NameTable_Intern(found->name);
}

// Takes two searches: the special name gives a token, say '+', and that token gives "operator+".
// The second result is used unchecked, so this relies on every token in kOperatorNames having a
// row in kOperatorTexts.
const char* CMangler_GetOperatorText(const NameEntry* name) {
  auto found = std::ranges::find(kOperatorNames, name->Text(), &OperatorName::name);
  if (found == kOperatorNames.end()) return nullptr;
  return std::ranges::find(kOperatorTexts, found->token, &OperatorText::token)->text;
}
