// The pass that readies a function's trees for selection. Global objects and constants come to be
// reached through the TOC, every condition becomes a comparison, and each node learns whether its
// value is used and whether evaluating it makes a call. Nodes are rewritten in place.

#include <cstring>

#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/data/CInit.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/expressions/CIRTransform.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/model/Statement.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/target/CMangler.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/ppc/codegen/CodeGen.h"
#include "compiler/ppc/codegen/TOC.h"
#include "compiler/ppc/selection/Intrinsics.h"

namespace {

// `narrowTo` is the narrow type to which the value is about to be converted, or null.
void TOC_PrepareExpression(ExprNode* node, TypeRecord* narrowTo, bool discarded);

// A constant or a local, which most operands are, prepared without a walk. The temporaries that
// this pass adds have not been counted as used.
bool PrepareLeaf(ExprNode* node, bool discarded) {
  // Both cases set what TOC_PrepareExpression would have set, since the caller skips it when this
  // returns true. A false result leaves the node untouched.
  if (node->kind == EINTCONST) {
    node->valueDiscarded = discarded;
    node->containsCall = false;
    return true;
  }
  if (!IsObjectValue(node) || node->operand->object->dataKind != DataKind::Local) return false;
  node->valueDiscarded = discarded;
  node->containsCall = false;
  // Reading or storing the whole local does not take its address. A reference that gets to
  // PrepareReference instead also sets `addressTaken`.
  node->operand->object->varInfo->used = true;
  node->operand->containsCall = false;
  return true;
}

// The operand's calls are added to the node's flag, so the flag must have been cleared before the
// first operand. A leaf has no call to report, and ignores `narrowTo`.
void PrepareOperand(ExprNode* node, ExprNode* operand, bool discarded = false,
                    TypeRecord* narrowTo = nullptr) {
  if (PrepareLeaf(operand, discarded)) return;
  TOC_PrepareExpression(operand, narrowTo, discarded);
  node->containsCall |= operand->containsCall;
}

void PrepareOperands(ExprNode* node) {
  ForEachOperand(node, [node](ExprNode* operand) { PrepareOperand(node, operand); });
}

// This also serves operations that are not calls in the source, such as 64-bit division. It must
// follow the clearing of containsCall in TOC_PrepareExpression.
void NoteCall(ExprNode* node) {
  node->containsCall = true;
  gFunction.isLeaf = false;
}

// References

ExprNode* NewReference(ObjectRecord* object) {
  ExprNode* reference = CExpr_NewNode(EOBJREF, &TypeVoidPtr);
  reference->object = object;
  return reference;
}

// The node keeps its type and its place in the tree. A reference to x thus becomes a read of x's
// entry, which yields the same address.
void TurnIntoValueOf(ExprNode* node, ObjectRecord* object) {
  node->kind = EINDIRECT;
  node->flags = 0;
  node->operand = NewReference(object);
}

void PrepareReference(ExprNode* node) {
  // A function is replaced by its vector first, which is why the switch has no case for functions.
  ObjectRecord* object = node->object = TOC_AddressedObject(node->object);
  switch (object->dataKind) {
    case DataKind::Local: object->varInfo->used = object->varInfo->addressTaken = true; break;
    case DataKind::Absolute:
      // An object at a fixed address needs no entry: its address is a plain number.
      node->kind = EINTCONST;
      node->intValue = object->address;
      break;
    case DataKind::TocEntry:
    case DataKind::TocData: break;
    case DataKind::Data:
    case DataKind::HeldData:
    case DataKind::TransitionVector:
      // Without an entry the data lies in the table, and the reference stays as it is.
      if (ObjectRecord* entry = TOC_GetEntry(object)) {
        TOC_CountUse(entry);
        TurnIntoValueOf(node, entry);
      }
      break;
    default: CError_InternalError();
  }
}

void PrepareIndirect(ExprNode* node) {
  // PrepareOperand has tried this for operands already; here it serves the root of a statement.
  if (PrepareLeaf(node, node->valueDiscarded)) return;
  // A discarded result in memory makes the call itself discarded, so PrepareCall need not supply
  // its address through YieldResultAddress.
  const bool unusedResult =
      node->valueDiscarded && IsCallKind(node->operand->kind) && !FitsRegisters(node->type);
  PrepareOperand(node, node->operand, unusedResult);
}

void PrepareString(ExprNode* node) {
  CInit_MakeStringReference(node);
  // This must come before the reference is prepared, since TOC_GetEntry could otherwise put a
  // short string into the table: "abc" takes 4 bytes and counts as small.
  TOC_KeepOut((node->kind == EOBJREF ? node : node->left)->object);
  TOC_PrepareExpression(node, nullptr, node->valueDiscarded);
}

// Conditions

ExprNode* TOC_MakeCompareWithZero(ExprNode* value) {
  // The zero has the precision of the value, so a float is compared with a float. Neither the zero
  // nor the comparison is prepared here; that is left to the caller's walk.
  TypeRecord* floating = IsSingle(value->type) ? &TypeFloat : &TypeDouble;
  ExprNode* zero = IsFloating(value->type) ? CExpr_NewFloatConstNode(floating, 0.0)
                                           : CExpr_NewIntConstNode(&TypeInt, 0);
  ExprNode* comparison = CExpr_NewBinaryNode(value, zero, ENOTEQU);
  comparison->type = &TypeInt;
  return comparison;
}

// The comparison is a new node above the old one, so the parent's pointer is changed through the
// reference. The parent must do this before it prepares the operand.
void MakeCondition(ExprNode*& node) {
  if (!IsLogicalKind(node->kind)) node = TOC_MakeCompareWithZero(node);
}

// Arithmetic

bool IsWordInteger(const TypeRecord* type) { return IsIntegralOrEnum(type) && !Is64Bit(type); }

// The low bits of these operations depend on the low bits of their operands alone. So when the
// result is cut down anyway, the operands need not be extended.
void PrepareNarrowable(ExprNode* node, TypeRecord* narrowTo) {
  if (!narrowTo || !IsWordInteger(node->type)) return PrepareOperands(node);
  // The node now computes in the narrow type, and operands of the same sort are narrowed in turn.
  // Division and right shift ignore `narrowTo`, as high bits of their operands reach the low bits
  // of the result.
  node->type = narrowTo;
  ForEachOperand(node, [=](ExprNode*& operand) {
    // In (char)(a + b) with shorts a and b, both conversions to int are dropped. In (short)(c + 1)
    // with a char c the conversion stays, because the upper 8 bits of the short come from
    // extending c.
    if (operand->kind == ETYPCON && operand->type->size >= narrowTo->size &&
        IsWordInteger(operand->operand->type) && operand->operand->type->size >= narrowTo->size)
      operand = operand->operand;
    PrepareOperand(node, operand, false, narrowTo);
  });
}

// x / 4.0 becomes x * 0.25, which is exact because the divisor is a power of two. This must run
// before the operands are prepared, which turns the constant into a read from the TOC.
void MultiplyByReciprocal(ExprNode* node) {
  ExprNode* divisor = node->right;
  if (divisor->kind != EFLOATCONST || !CMachine_IsSmallPowerOfTwo(divisor->floatValue)) return;
  node->kind = node->kind == EDIV ? EMUL : EMULASS;
  node->right = CExpr_NewFloatConstNode(divisor->type, CMachine_Reciprocal(divisor->floatValue));
}

// x - 5 becomes x + -5. A constant narrower than the result is left alone, as it would be negated
// in its own type and then might not widen to the negative value.
void AddNegatedConstant(ExprNode* node) {
  const ExprNode* constant = node->right;
  if (constant->kind != EINTCONST || constant->type->size < node->type->size) return;
  node->kind = EADD;
  node->right = CExpr_CopyNode(constant);
  node->right->intValue = CInt64_Neg(constant->intValue);
}

void PrepareConversion(ExprNode* node) {
  const TypeRecord *from = node->operand->type, *to = node->type;
  // The operand may drop its upper bits only when an integer of at most a word is cut to something
  // smaller than a word, and not widened.
  const bool narrows =
      IsIntegral(to) && to->size < kWordSize && IsWordInteger(from) && from->size >= to->size;
  PrepareOperand(node, node->operand, IsVoid(to), narrows ? node->type : nullptr);
  const bool toUnsignedWord =
      to->size == kWordSize && !IsFloating(to) && CParser_IsUnsignedType(to);
  // A double converted to unsigned int or to a 64-bit integer counts as a call, as does a 64-bit
  // integer converted to double. From double to int, or from int to double, no call is noted.
  if (IsFloating(from) ? Is64Bit(to) || toUnsignedWord : Is64Bit(from) && IsFloating(to))
    NoteCall(node);
}

void PrepareCompoundAssignment(ExprNode* node) {
  if (node->kind == EDIVASS) MultiplyByReciprocal(node);
  const TypeRecord *target = node->left->type, *value = node->right->type;
  if (Is64Bit(target) || Is64Bit(value)) {
    // Copying the lowered tree over the node overwrites its flags, so `discarded` is saved first.
    // The new tree then goes through the whole preparation.
    const bool discarded = node->valueDiscarded;
    *node = *CIRTransform_LowerCompoundAssignment(node);
    return TOC_PrepareExpression(node, nullptr, discarded);
  }
  PrepareOperands(node);
  // The result has to be converted back from floating to unsigned, which counts as a call.
  if (IsFloating(value) && !IsFloating(target) && CParser_IsUnsignedType(target)) NoteCall(node);
}

// Calls

ExprNode* SkipConversions(ExprNode* node) {
  while (node->kind == ETYPCON && IsPointer(node->operand->type)) node = node->operand;
  return node;
}

// __strcpy of a literal is a block move.
void RewriteStringCopy(ExprNode* call) {
  ExprList* source = call->call.arguments->next;
  const ExprNode* literal = SkipConversions(source->expr);
  if (literal->kind != ESTRINGCONST) return;
  // A literal without a null inside its length stays a call. Otherwise the first null ends the
  // copy: "abc" moves 4 bytes, and "ab\0cd" moves 3.
  const void* end = std::memchr(literal->string.bytes, 0, literal->string.length);
  if (!end) return;
  const auto length = static_cast<int32_t>(static_cast<const char*>(end) - literal->string.bytes);
  source->next =
      functionPool.Copy(ExprList{nullptr, CExpr_NewIntConstNode(&TypeULong, length + 1)});
  ObjectRecord* blockMove = Intrinsics_Get(Intrinsic::Memcpy);
  // The callee and its type change together, so that the call matches its new third argument.
  call->call.callee = NewReference(blockMove);
  call->call.functionType = blockMove->Function();
}

Intrinsic IntrinsicOf(const ExprNode* call) {
  return static_cast<Intrinsic>(call->call.callee->object->intrinsic);
}

void NoteIntrinsic(ExprNode* call) {
  if (IntrinsicOf(call) == Intrinsic::Strcpy) RewriteStringCopy(call);
  // The intrinsic is asked for again, because RewriteStringCopy may have made the call a Memcpy.
  // Its size is then constant, and no call is noted.
  switch (IntrinsicOf(call)) {
    // NoteCall is not used here, so `isLeaf` keeps its value.
    case Intrinsic::Alloca:
      // It moves the parameter area, so it must come before any argument is stored there.
      gFunction.hasDynamicFrame = call->containsCall = true;
      break;
    case Intrinsic::Strcpy: NoteCall(call); break;
    case Intrinsic::Memcpy:
      if (call->call.arguments->next->next->expr->kind != EINTCONST) NoteCall(call);
      break;
    default: break;
  }
}

bool ReturnsTwice(ObjectRecord* function) {
  return gOptions.disable_registers && CMangler_GetLinkName(function)->Text() == ".__setjmp";
}

// A copy of a constant address, or null for anything that must not be evaluated twice.
ExprNode* CopyOfObjectAddress(ExprNode* address) {
  // It accepts an object's address plus any number of constants, as in (&x + 4) + 8, and looks
  // through pointer conversions.
  address = SkipConversions(address);
  if (address->kind == EOBJREF) return CExpr_CopyNode(address);
  if (address->kind != EADD || address->right->kind != EINTCONST) return nullptr;
  ExprNode* base = CopyOfObjectAddress(address->left);
  return base ? CExpr_NewBinaryNode(base, CExpr_CopyNode(address->right), EADD) : nullptr;
}

// A callee doesn't return the address of its hidden result, so the call becomes (call, address).
void YieldResultAddress(ExprNode* node) {
  ExprNode*& argument = node->call.arguments->expr;
  ExprNode* address = CopyOfObjectAddress(argument);
  if (!address) {
    ObjectRecord* saved = CFunc_NewTempObject(&TypeVoidPtr);
    // The address is computed once, while the arguments are evaluated, and kept in a temporary
    // that the right side of the comma reads after the call.
    argument = CExpr_NewAssignmentNode(CExpr_MakeObjectValue(saved), argument);
    address = CExpr_MakeObjectValue(saved);
  }
  // The copy must be made before the node turns into the comma, and after the argument has been
  // replaced.
  ExprNode* call = CExpr_CopyNode(node);
  node->kind = ECOMMA;
  node->left = call;
  node->right = address;
  // The left side of a comma is discarded, so PrepareCall does not come back here for the copied
  // call.
  TOC_PrepareExpression(node, nullptr, false);
}

void PrepareCall(ExprNode* node) {
  if (!node->valueDiscarded && CMachine_IsStructReturn(node->call.functionType))
    return YieldResultAddress(node);

  // Dereferencing a function gives the function again, so (*f)() and f() are treated alike.
  ExprNode*& callee = node->call.callee;
  while (callee->kind == EINDIRECT && IsFunction(callee->type)) callee = callee->operand;
  if (Intrinsics_IsIntrinsicCall(node))
    NoteIntrinsic(node);
  else
    NoteCall(node);

  if (CodeGen_IsFunctionReference(callee)) {
    // A direct callee is not prepared, because PrepareReference would put the transition vector in
    // its place.
    callee->containsCall = false;
    if (ReturnsTwice(callee->object))
      gFunction.noOptimization = gFunction.noRegisterVariables = true;
  } else {
    PrepareOperand(node, callee);
  }
  // The list is read after NoteIntrinsic, so a length that RewriteStringCopy added is prepared
  // too.
  for (ExprList* argument = node->call.arguments; argument; argument = argument->next)
    PrepareOperand(node, argument->expr);
}

// Both flags are set before the node is looked at, since the helpers only add to containsCall and
// some read valueDiscarded. Rewrites of a node come before its operands are prepared, as they look
// for constants in their original form.
void TOC_PrepareExpression(ExprNode* node, TypeRecord* narrowTo, bool discarded) {
  CError_CheckNesting();
  node->valueDiscarded = discarded;
  node->containsCall = false;
  if (IsCompoundAssignmentKind(node->kind)) return PrepareCompoundAssignment(node);

  switch (node->kind) {
    case EPOSTINC:
    case EPOSTDEC:
      // When nobody needs the old value, i++ can be done as ++i, which does not have to keep it.
      if (discarded) node->kind = node->kind == EPOSTINC ? EPREINC : EPREDEC;
      return PrepareOperands(node);
    case EINDIRECT: return PrepareIndirect(node);
    case EDIV: MultiplyByReciprocal(node); [[fallthrough]];
    case EMODULO:
    case ESHL:
    case ESHR:
      if (Is64Bit(node->type)) NoteCall(node);
      return PrepareOperands(node);
    case ESUB: AddNegatedConstant(node); [[fallthrough]];
    case EMONMIN:
    case EBINNOT:
    case EMUL:
    case EADD:
    case EAND:
    case EXOR:
    case EOR: return PrepareNarrowable(node, narrowTo);
    case ELOGNOT:
    case ELAND:
    // Each operand becomes a comparison first, and the comparisons are then prepared along with
    // their zeros.
    case ELOR: ForEachOperand(node, MakeCondition); return PrepareOperands(node);
    case ECOND:
      MakeCondition(node->cond.condition);
      PrepareOperand(node, node->cond.condition);
      PrepareOperand(node, node->cond.whenTrue, discarded);
      return PrepareOperand(node, node->cond.whenFalse, discarded);
    case ECOMMA:
    case ENULLCHECK:
      // The left side of a comma is run for its effects, while a null check needs its left value.
      PrepareOperand(node, node->left, node->kind == ECOMMA);
      return PrepareOperand(node, node->right, discarded);
    case ETYPCON: return PrepareConversion(node);
    case EFLOATCONST:
      return TurnIntoValueOf(node, TOC_GetFloatConstant(node->type, node->floatValue));
    case ESTRINGCONST: return PrepareString(node);
    case ELABEL: return TurnIntoValueOf(node, TOC_GetLabelConstant(node->label));
    case EOBJREF: return PrepareReference(node);
    case EFUNCCALL:
    case EFUNCCALLP: return PrepareCall(node);
    default: return PrepareOperands(node);
  }
}

void PrepareStatement(Statement* statement) {
  ExprNode*& expr = statement->expr;
  switch (statement->kind) {
    case StatementKind::Expression:
      // Without the cast, the operand itself is marked as discarded, and rewrites such as that of
      // i++ apply to it.
      if (expr->kind == ETYPCON && IsVoid(expr->type)) expr = expr->operand;
      return TOC_PrepareExpression(expr, nullptr, true);
    case StatementKind::IfGoto:
    case StatementKind::IfNotGoto: MakeCondition(expr); [[fallthrough]];
    case StatementKind::Switch: return TOC_PrepareExpression(expr, nullptr, false);
    case StatementKind::Return:
      // A function that returns through a hidden address yields no value of its own, so its
      // expression is prepared as discarded.
      if (expr)
        TOC_PrepareExpression(expr, nullptr, CMachine_IsStructReturn(gFunction.object->Function()));
      return;
    // There is no expression to walk here, yet the statement rules out a leaf.
    case StatementKind::EndHandlerDestroy: gFunction.isLeaf = false; return;
    default: return;
  }
}

}  // namespace

void TOC_PrepareFunction(Statement* head) {
  for (Statement* statement = head; statement; statement = statement->next) {
    // TOC_CountUse takes its weight from this statement, so it must be set before the expressions
    // are prepared.
    gFunction.statement = statement;
    if (statement->flags & kStatementExternalEntry)
      gFunction.noOptimization = gFunction.hasDynamicFrame = true;
    PrepareStatement(statement);
  }
  gFunction.statement = nullptr;
}
