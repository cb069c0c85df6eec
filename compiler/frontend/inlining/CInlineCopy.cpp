// Copying expression trees, and telling whether one may be evaluated later or more than once.
#include "common/support/MemPool.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/inlining/TreeCopier.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/statements/CException.h"

namespace {

// Copies a tree by cloning each node, then its lists and operands through the virtual Copy, so
// that a subclass can adjust nested nodes too. A permanent copy turns locals into temporaries with
// negative ids, and a copy into the function pool replaces those by fresh ids. The table of
// renewed ids lives in the copier, so one copier serves one tree. CInline_HasSideEffects leans
// towards true.
template <typename Cell>
void CopyCells(Cell*& list, MemPool& pool) {
  // The link moves into the new cell, whose next still names the old successor, so the source list
  // is never written.
  for (Cell** link = &list; *link; link = &(*link)->next) *link = pool.Copy(**link);
}

// A tree that outlives its function can't refer to that function's temporaries, so they become
// ETEMP nodes again. Their ids are negative, which tells a later copy to renew them.
class PermanentCopier : public TreeCopier {
 public:
  PermanentCopier() : TreeCopier(permanentPool) {}

  ExprNode* Copy(const ExprNode* e) override {
    // The rewritten tree is only an intermediate one and still holds nodes of the source. Copying
    // it moves everything to the permanent pool.
    if (e->kind == ENEWEXCEPTION || e->kind == ENEWEXCEPTIONARRAY) return Copy(PlainNew(e));
    ExprNode* copy = TreeCopier::Copy(e);
    if (e->kind == EOBJREF && e->object->dataKind == DataKind::Local) {
      copy->kind = ETEMP;
      CException_NoteTemporaries();
      copy->temp = {e->object->type, -IdOfLocal(e->object), false};
    } else if (e->kind == ETEMP && e->temp.id > 0) {
      copy->temp.id = -e->temp.id;
    }
    return copy;
  }

 private:
  // ((pointer = allocation) && (construction, 1), pointer)
  static ExprNode* PlainNew(const ExprNode* e) {
    const ExprNode::NewException& parts = e->newException;
    // A null allocation ends the && early and skips the construction. The 1 gives the right side a
    // value whatever the construction yields, and the result is read from the pointer object in
    // both cases.
    ExprNode* built = CExpr_NewCommaNode(parts.construction, CExpr_NewIntConstNode(&TypeInt, 1));
    ExprNode* test = CExpr_NewBinaryNode(parts.allocation, built, ELAND);
    ExprNode* pointer = CExpr_NewObjectRefNode(parts.objects->pointer, true);
    return CExpr_NewCommaNode(CExpr_SetLogicalResultType(test),
                              CExpr_NewIndirectNode(pointer, e->type));
  }

  int32_t IdOfLocal(const ObjectRecord* local) {
    for (auto [object, id] : locals_)
      if (object == local) return id;
    return locals_.emplace_back(local, CParser_NewPrecompId()).second;
  }

  std::vector<std::pair<const ObjectRecord*, int32_t>> locals_;
};

class FunctionCopier : public TreeCopier {
 public:
  FunctionCopier() : TreeCopier(functionPool) {}

  ExprNode* Copy(const ExprNode* e) override {
    ExprNode* copy = TreeCopier::Copy(e);
    // If -7 occurs twice in a tree, both become the same new id, say 12. The next
    // CInline_CopyExpression has a new copier and picks another. Other ids stay shared with the
    // source.
    if (e->kind == ETEMP && e->temp.id < 0) copy->temp.id = RenewId(e->temp.id);
    return copy;
  }
};

// Nothing but the function itself can change a local whose address has never been needed.
bool IsStableRead(const ExprNode* read) {
  if (!IsObjectValue(read) || CParser_IsVolatileNode(read)) return false;
  const ObjectRecord* object = read->operand->object;
  if (CParser_IsVolatileObject(object)) return false;
  // This relies on kUseNeeded being up to date: FunctionExpander marks the escaped locals before
  // its first expansion.
  if (object->dataKind == DataKind::Local && !(object->useFlags & kUseNeeded)) return true;
  // A const class can have mutable members.
  return CParser_IsConstObject(object) && !IsClass(StripArrays(object->type));
}

}  // namespace

ExprNode* TreeCopier::Copy(const ExprNode* e) {
  CError_CheckNesting();
  ExprNode* copy = pool_.Copy(*e);
  // The read that a constant came from stays behind in its own pool.
  if (e->kind == EINTCONST || e->kind == EFLOATCONST) copy->readFrom = nullptr;
  // Renewed before the operands are copied, so that each EPRECOMP inside finds the new id. An
  // EPRECOMP copied without its check keeps the old one.
  if (e->kind == ENULLCHECK) copy->precompId = RenewId(e->precompId);
  if (e->kind == EPRECOMP) copy->precompId = RenewedOrSame(e->precompId);
  // The cells must be the copy's own before the operands are replaced, or the new arguments would
  // be written into the source's list.
  CopyOwnedLists(copy);
  ForEachOperand(copy, [this](ExprNode*& operand) { operand = Copy(operand); });
  return copy;
}

void TreeCopier::CopyOwnedLists(ExprNode* copy) {
  switch (copy->kind) {
    case EFUNCCALL:
    case EFUNCCALLP: CopyCells(copy->call.arguments, pool_); break;
    case EOBJLIST: CopyCells(copy->candidates, pool_); break;
    case EMEMBER:
      CopyCells(copy->member.path, pool_);
      CopyCells(copy->member.candidates, pool_);
      if (copy->member.object) copy->member.object = Copy(copy->member.object);
      break;
    case ESTRINGCONST:
      // A copy in the function pool shares the bytes with its source.
      if (&pool_ == &permanentPool)
        copy->string.bytes = pool_.CopyText({copy->string.bytes, size_t(copy->string.length)});
      break;
    default: break;
  }
}

int32_t TreeCopier::RenewedOrSame(int32_t id) const {
  for (auto [old, renewed] : renewedIds_)
    if (old == id) return renewed;
  return id;
}

int32_t TreeCopier::RenewId(int32_t id) {
  int32_t renewed = RenewedOrSame(id);
  // An unchanged id means that no entry exists yet, which holds only while a new id differs from
  // the old.
  return renewed != id ? renewed : renewedIds_.emplace_back(id, CParser_NewPrecompId()).second;
}

ExprNode* CInline_Retype(ExprNode* value, TypeRecord* type) {
  if (value->type == type) return value;
  // The type of an increment decides its step.
  if (IsArithmetic(type) || (IsPointer(type) && !IsPointer(value->type)) ||
      IsIncDecKind(value->kind))
    return CExpr_NewConversionNode(value, type);
  // This changes the node that was passed in, so it must not be part of another tree that still
  // needs the old type.
  value->type = type;
  return value;
}

ExprNode* CInline_CopyExpression(const ExprNode* expression, CopyMode mode) {
  return mode == CopyMode::Permanent ? PermanentCopier().Copy(expression)
                                     : FunctionCopier().Copy(expression);
}

bool CInline_HasSideEffects(const ExprNode* e) {
  CError_CheckNesting();
  if (IsIncDecKind(e->kind) || IsAssignmentKind(e->kind) || IsCallKind(e->kind)) return true;
  switch (e->kind) {
    // The operand needs no look of its own, as a stable read is one of a named object.
    case EINDIRECT: return !IsStableRead(e);
    case EMEMBER: return e->member.object && CInline_HasSideEffects(e->member.object);
    case EFORCELOAD:
    case EMFPOINTER:
    case ENULLCHECK:
    case EPRECOMP:
    case ETEMP:
    case ELABEL:
    case EINSTRUCTION:
    case ENEWEXCEPTION:
    case ENEWEXCEPTIONARRAY: return true;
    default: break;
  }
  bool found = false;
  ForEachOperand(const_cast<ExprNode*>(e),
                 [&](ExprNode* operand) { found = found || CInline_HasSideEffects(operand); });
  return found;
}
