// Telling declarations from expressions. In C the first token decides. In C++ `T(x)` can be either,
// so the parser tries the declaration under an error trap and then rewinds.

#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/declarations/Syntax.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/lookup/CScope.h"

namespace {

// What the declarator must be like for the tokens to count as a declaration.
struct Expectation {
  bool needDeclarator;
  bool mustBeAbstract;
  bool newType;
  bool requireInitializer;
};

// The attempt's answer, or false after an error. Neither the position nor the scope changes.
template <class Attempt>
bool Probe(Attempt attempt) {
  const TokenPositionHold start;
  ScopeGuard scope;
  bool answer = false;
  CError_Try([&] { answer = attempt(); });
  start.GoBack();
  return answer;
}

bool CanStartDeclaration(TokenCode token, NameEntry* name) {
  if (token == Token::Identifier) return CScope_IsTypeName(name);
  return CParser_IsSpecifierKeyword(token) || token == Token::ColonColon;
}

bool IsBasicTypeKeyword(TokenCode token) {
  return (token >= Token::Void && token <= Token::Unsigned) || token == Token::Bool ||
         token == Token::WcharT;
}

// Whether an expression could start like this too: with a name, or with `int(`.
bool MayBeExpression() {
  if (IsBasicTypeKeyword(gToken.code)) return CPrep_PeekToken() == '(';
  return gToken.code == Token::Identifier || gToken.code == Token::ColonColon;
}

bool MayFollowDeclarator(TokenCode token) {
  return token == ';' || token == ',' || token == '=' || token == '(' || token == ')';
}

bool CParser_TryDeclaration(const Expectation& expected) {
  DeclInfo decl{.inNewExpression = expected.newType};
  CParser_ParseDeclSpecifiers(&decl, false);
  if (!expected.needDeclarator) return true;

  const bool isParenthesised = gToken.code == '(';
  CDecl_ParseDeclarator(&decl);
  if (decl.name && expected.mustBeAbstract) return false;
  if (!isParenthesised) return true;
  return expected.requireInitializer ? gToken.code == '=' : MayFollowDeclarator(gToken.code);
}

// Out of line, as only C++ needs it, so that the test before it needs no large frame.
[[gnu::noinline]] bool ProbeTypeIdAfterParen(bool mustBeAbstract) {
  return Probe([&] {
    CPrep_NextToken();
    return !MayBeExpression() ||
           CParser_TryDeclaration({.needDeclarator = true, .mustBeAbstract = mustBeAbstract});
  });
}

}  // namespace

bool CParser_IsDeclarationStart(bool needDeclarator, bool mustBeAbstract, bool newType,
                                bool requireInitializer) {
  if (!CanStartDeclaration(gToken.code, gToken.name)) return false;
  if (!gOptions.cplusplus || !MayBeExpression()) return true;
  return Probe([&] {
    return CParser_TryDeclaration({needDeclarator, mustBeAbstract, newType, requireInitializer});
  });
}

bool CParser_IsTypeIdAfterParen(bool mustBeAbstract) {
  const TokenRecord& next = CPrep_PeekTokenRecord();
  if (!CanStartDeclaration(next.code, next.code == Token::Identifier ? next.name : nullptr)) {
    return false;
  }
  return !gOptions.cplusplus || ProbeTypeIdAfterParen(mustBeAbstract);
}

bool CParser_TryParameterList(bool notClass) {
  const TokenCode next = CPrep_PeekToken();
  if (next == ')' || next == Token::Ellipsis) return true;
  return Probe([&] {
    CPrep_NextToken();
    return CFunc_TryParameterList(notClass) || gToken.code == ')';
  });
}
