// Finds the temporary behind the initializer of a reference.
#include "compiler/frontend/data/BoundTemporaries.h"

#include <vector>

#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/data/CInit.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/expressions/CExpr2.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/statements/CFunc.h"

namespace {

struct BoundTemporary {
  ExprNode* node;
  bool isCallResult;
};
using BoundTemporaries = std::vector<BoundTemporary>;

bool HasVirtualBase(const TypeRecord* type, const TypeRecord* base) {
  auto* cls = type->TryAs<ClassType>();
  for (const VirtualBase* entry = cls ? cls->virtualBases : nullptr; entry; entry = entry->next)
    if (entry->base == base) return true;
  return false;
}

// The address of a copied object is saved on the way: (*(saved = address) = value, saved).
ExprNode* CommaValue(const ExprNode* comma) {
  auto tempId = [](const ExprNode* e) {
    return e->kind == EINDIRECT && e->operand->kind == ETEMP ? e->operand->temp.id : 0;
  };
  const ExprNode* copy = comma->left;
  if (copy->kind != EASS || !tempId(comma->right)) return comma->right;
  const ExprNode* saving = copy->left->operand;
  return saving->kind == EASS && tempId(saving->left) == tempId(comma->right) ? saving->right
                                                                              : comma->right;
}

// True when the address points into a temporary on every path; there are several under `?:`.
bool CInit_FindTempArgument(ExprNode* e, BoundTemporaries& found) {
  switch (e->kind) {
    case ETEMP: found.push_back({e, false}); return true;
    case ECOMMA: return CInit_FindTempArgument(CommaValue(e), found);
    case ETYPCON:
    case EADD:
    case ESUB:
    case ENULLCHECK: return CInit_FindTempArgument(e->left, found);
    case ECOND:
      return CInit_FindTempArgument(e->cond.whenTrue, found) &&
             CInit_FindTempArgument(e->cond.whenFalse, found);
    case EINDIRECT:
      return IsPointer(e->type) && CInit_FindTempArgument(e->operand, found) &&
             HasVirtualBase(found.back().node->temp.type, e->type->As<PointerType>()->target);
    case EFUNCCALL:
      if (!CFunc_BuildsFirstArgument(e) || !CInit_FindTempArgument(e->call.arguments->expr, found))
        return false;
      found.back().isCallResult = !(e->call.functionType->flags & kFuncConstructor);
      return true;
    default: return false;
  }
}

// Replaces the ETEMP, and any other in `tree` that means the same temporary.
void Replace(ExprNode* temp, ObjectRecord* object, ExprNode* tree) {
  const int32_t id = temp->temp.id;
  auto replace = [&](ExprNode* e) {
    if (e != temp && (!id || e->temp.id != id)) return;
    e->kind = EOBJREF;
    e->object = object;
  };
  if (id)
    CExpr2_WalkExpression(tree, replace, {ETEMP});
  else
    replace(temp);
}

ObjectRecord* NewStaticTemporary(TypeRecord* type) {
  ObjectRecord* object = CInit_NewAnonymousObject(type);
  CInit_DeclareData(object, nullptr, nullptr);
  return object;
}

}  // namespace

ObjectRecord* CInit_KeepBoundTemporary(ExprNode* address, bool isStatic) {
  if (isStatic) {
    auto makeStatic = [&](ExprNode* e) {
      if (!CClass_DestructorOf(e->temp.type)) Replace(e, NewStaticTemporary(e->temp.type), address);
    };
    CExpr2_WalkExpression(address, makeStatic, {ETEMP});
  }

  BoundTemporaries found;
  if (!CInit_FindTempArgument(address, found)) return nullptr;
  TypeRecord* type = found.front().node->temp.type;
  if (!CClass_DestructorOf(type)) return nullptr;
  for (auto [node, isCallResult] : found) {
    if (node->temp.type != type) return nullptr;
    if (isStatic && isCallResult) CError_Error(ErrorCode::UnimplementedFeature);
  }
  ObjectRecord* object = isStatic ? NewStaticTemporary(type) : CFunc_NewTempObject(type);
  for (const BoundTemporary& temporary : found) Replace(temporary.node, object, address);
  return object;
}
