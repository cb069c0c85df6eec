// The initializer list of a constructor. Each entry becomes an expression here; the constructor's
// prologue puts them in the order of the bases and members.
#include "common/support/MemPool.h"
#include "compiler/frontend/classes/CABI.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/data/CInit.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/expressions/CExpr2.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/statements/CFuncInternal.h"

namespace {

using Kind = CtorInitializer::Kind;

// Null means that nothing matched; callers use it directly as false.
template <typename Record, typename Predicate>
Record* FindIn(Record* list, Predicate matches) {
  while (list && !matches(list)) list = list->next;
  return list;
}

bool Initializes(const CtorInitializer* list, const MemberVar* member) {
  // The kind is tested first, as it tells which of the entry's pointers counts.
  return FindIn(list,
                [&](auto* old) { return old->kind == Kind::Member && old->member == member; });
}

// Null for a member, so in Repeats a base never matches a member's entry. Other entries compare by
// class, whichever kind of base record they hold.
ClassType* BaseOf(const CtorInitializer& entry) {
  if (entry.kind == Kind::Member) return nullptr;
  return entry.kind == Kind::Base ? entry.base->base : entry.virtualBase->base;
}

bool Repeats(const CtorInitializer& entry, const CtorInitializer* list) {
  if (entry.kind == Kind::Member) return Initializes(list, entry.member);
  return FindIn(list, [&](auto* old) { return BaseOf(*old) == BaseOf(entry); });
}

// Virtual bases are searched first, so that a class found in both lists gets the offset of its
// virtual base record. After a failure the kind is Base, and the caller doesn't take the entry for
// a member.
bool SelectBase(ClassType* cls, const ClassType* base, CtorInitializer& entry) {
  auto isBase = [&](auto* record) { return record->base == base; };
  entry.kind = Kind::VirtualBase;
  if ((entry.virtualBase = FindIn(cls->virtualBases, isBase))) return true;
  entry.kind = Kind::Base;
  return (entry.base = FindIn(cls->bases, isBase));
}

// identifier  |  qualified-class-name. False when it names neither a base nor a member.
bool ParseTarget(ClassType* cls, CtorInitializer& entry) {
  if (gToken.code == Token::Identifier && CPrep_PeekToken() == '(') {
    const NameEntry* name = gToken.name;
    // A plain name before `(` is looked up among the direct bases, then among the data members. No
    // token is consumed until one matches, so another name for a base, such as a typedef, is still
    // there for CClass_ParseClassTypeName.
    if (auto* direct = FindIn(cls->bases, [&](auto* each) { return each->base->name == name; })) {
      CPrep_NextToken();
      return SelectBase(cls, direct->base, entry);
    }
    if ((entry.member = FindIn(cls->dataMembers, [&](auto* each) { return each->name == name; }))) {
      CPrep_NextToken();
      entry.kind = Kind::Member;
      return true;
    }
  }
  if (gToken.code != Token::Identifier && gToken.code != Token::ColonColon) return false;
  return SelectBase(cls, CClass_ParseClassTypeName(), entry);
}

// ( [ expression-list ] )
bool ParseArguments(ExprList*& arguments) {
  if (gToken.code != '(') {
    CError_Error(ErrorCode::LeftParenExpected);
    return false;
  }
  CPrep_NextToken();
  arguments = CExpr_ParseExpressionList(true);
  return CFunc_SkipToken(')', ErrorCode::RightParenExpected);
}

ExprNode* ConstructBase(ClassType* cls, const CtorInitializer& entry, ExprList* arguments) {
  const int32_t offset = entry.kind == Kind::Base ? entry.base->offset : entry.virtualBase->offset;
  ExprNode* construction = CExpr2_MakeConstructorCall(BaseOf(entry), CABI_MakeThisExpr(cls, offset),
                                                      arguments, false, false, false, false, true);
  // Unlike the constructor of a complete object, this one may be protected.
  if (construction->kind == EFUNCCALL && construction->call.callee->kind == EOBJREF)
    CClass_CheckMemberAccess(nullptr, construction->call.callee->object);
  return construction;
}

ExprNode* InitializeMember(ClassType* cls, const MemberVar* member, ExprList* arguments) {
  ExprNode* address = CABI_MakeThisExpr(cls, member->offset);
  if (auto* memberClass = member->type->TryAs<ClassType>())
    return CExpr2_MakeConstructorCall(memberClass, address, arguments, true, true, false, true,
                                      true);
  // Several arguments are fine only for a class, which the constructor call above has dealt with:
  // `p(1, 2)` is an error if `p` is an `int`.
  if (IsArray(member->type) || (arguments && arguments->next)) {
    CError_Error(ErrorCode::IllegalCtorInitializer);
    return CExpr_NewErrorNode();
  }
  if (!arguments && IsReference(member->type)) return CExpr_NewErrorNode();
  // `n()` sets the member to zero. For a bit-field the zero is made as an `int`, and
  // CInit_ConvertElement then converts it to the member's type.
  ExprNode* value = arguments
                        ? arguments->expr
                        : CExpr2_MakeZeroValue(IsBitfield(member->type) ? &TypeInt : member->type);
  value = CInit_ConvertElement(value, member->type, member->qualifiers);
  return CInit_MakeElementAssignment(address, 0, member->type, value);
}

}  // namespace

// [ : target ( arguments ) { , target ( arguments ) } ]
CtorInitializer* CFunc_ParseCtorInitializers(ClassType* cls) {
  CtorInitializer* list = nullptr;
  // The separator is `:` once and `,` from then on. Without a `:` the loop never runs, and the
  // null result stands for an empty list.
  for (TokenCode separator = ':'; gToken.code == separator; separator = ',') {
    CPrep_NextToken();
    CtorInitializer entry{};
    const bool isKnown = ParseTarget(cls, entry);
    const bool isMember = entry.kind == Kind::Member;
    // A member named twice is reported, yet its arguments are still read so that the rest of the
    // list is parsed. A repeated base ends the list, and FindBody then looks for the `{`.
    if (!isKnown || Repeats(entry, list)) {
      CError_Error(ErrorCode::IllegalCtorInitializer);
      if (!isMember) break;
    }
    ExprList* arguments = nullptr;
    if (!ParseArguments(arguments)) break;
    entry.expression = isMember ? InitializeMember(cls, entry.member, arguments)
                                : ConstructBase(cls, entry, arguments);
    // Entries go in front, so `: a(1), b(2)` is stored as b, a. Nothing here depends on that
    // order.
    entry.next = list;
    list = functionPool.Copy(entry);
  }
  return list;
}

void CFunc_CheckMemberInitialization(ClassType* cls, const CtorInitializer* initializers) {
  // The members of a union share their storage, so they can't each be required to have an
  // initializer.
  if (cls->classKey == ClassKey::Union) return;
  for (const MemberVar* member = cls->dataMembers; member; member = member->next) {
    const bool isReference = IsReference(member->type);
    // Only reference and const members need an entry, as the body can't set them by assignment.
    if (!isReference && !CParser_IsConstType(member->type, member->qualifiers)) continue;
    if (Initializes(initializers, member)) continue;
    if (isReference)
      CError_Error(ErrorCode::ReferenceMemberNotInitialized, member->name);
    else
      CError_Error(ErrorCode::ConstMemberNotInitialized, member->name);
  }
}

void CFunc_CheckNoMemberInitializers(ClassType* cls) {
  // With no list, each reference or const member is reported; a union stays exempt.
  CFunc_CheckMemberInitialization(cls, nullptr);
}
