// What the parsers of a class head, of its body and of its member functions share.
#pragma once

#include "compiler/frontend/classes/CDeclClass.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/preprocessor/Tokens.h"

// The class body being parsed.
struct ClassBodyState {
  bool browsing;                  // its browse record is open
  SourcePosition memberPosition;  // where the current member declaration began
  int32_t memberBrowseOffset;
};
extern ClassBodyState gClassBody;

// Parses the members from the token after the `{`. The `}` stays current.
void CDecl_ParseClassMembers(ClassLayoutContext* context, ClassType* cls);
// Parses a friend declaration from the token after `friend`, and reads past its `;`.
void CDecl_ParseFriendDeclaration(ClassType* cls, Qualifiers qualifiers);
// Stores the body that starts at the current token, and leaves a `;` current.
void CDecl_DeferInlineBody(ObjectRecord* function, ClassType* friendClass);
// Reads past the `;` that ends a member declaration; false when it is missing.
bool CDecl_EndMemberDeclaration();
