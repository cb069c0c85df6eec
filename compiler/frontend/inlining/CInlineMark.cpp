// Constants, inline functions and virtual tables are emitted only when code or data that is itself
// emitted refers to them. This is where such references are noticed.
#include <array>
#include <vector>

#include "compiler/frontend/data/CInit.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/expressions/CExpr2.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/model/InlineFunction.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/model/Statement.h"

namespace {

std::vector<ObjectRecord*> neededFunctions;
bool bodiesStored = false;

void MarkData(ObjectRecord* object) {
  if (object->qualifiers & kQualHasValue) CInit_DeclareConstantData(object);
  if (object->useFlags & kUseVTableCandidate) {
    object->useFlags &= ~kUseVTableCandidate;
    CParser_VTableUsed(object);
  }
}

void MarkFunction(ObjectRecord* function) {
  InlineFunction* stored = function->inlineFunction;
  if (!stored || stored->queued) return;
  stored->queued = true;
  neededFunctions.push_back(function);
}

void MarkReference(ExprNode* reference) {
  ObjectRecord* object = reference->object;
  // A local, as most objects named are, needs no more than the flag.
  if (object->dataKind == DataKind::Local) {
    object->useFlags |= kUseNeeded;
    return;
  }
  CInline_MarkObjectUsed(object);
  if (object->dataKind == DataKind::Alias) CExpr2_ResolveAliasRef(reference);
}

}  // namespace

void CInline_Init() {
  neededFunctions.clear();
  bodiesStored = false;
}

void CInline_NoteStoredBodies() { bodiesStored = true; }

bool CInline_HasStoredBodies() { return bodiesStored; }

ObjectRecord* CInline_PopNeededFunction() {
  if (neededFunctions.empty()) return nullptr;
  ObjectRecord* function = neededFunctions.back();
  neededFunctions.pop_back();
  return function;
}

void CInline_MarkObjectUsed(ObjectRecord* object) {
  object->useFlags |= kUseNeeded;
  switch (object->dataKind) {
    case DataKind::Data: MarkData(object); break;
    case DataKind::Function:
    case DataKind::VirtualFunction: MarkFunction(object); break;
    case DataKind::Alias: CInline_MarkObjectUsed(object->aliased); break;
    default: break;
  }
}

namespace {

// What the walk finds in a tree, for the flags of its statement. It is gathered here rather than
// returned, so that the walk keeps no more registers than it does without it.
constexpr uint8_t kHoldsControlFlow = 0x01;
constexpr uint8_t kHoldsEightByteInteger = 0x02;
uint8_t findings = 0;

constexpr auto kControlFlowKinds = [] {
  std::array<uint8_t, kExprKindCount> kinds{};
  for (int i = 0; i < kExprKindCount; ++i)
    kinds[i] = IsControlFlowKind(static_cast<ExprKind>(i)) ? kHoldsControlFlow : 0;
  return kinds;
}();

template <bool kNotes>
void NoteType(const TypeRecord* type) {
  if (kNotes && IsEightByteInteger(type)) findings |= kHoldsEightByteInteger;
}

// Names that were never called or converted are removed on the way: no code generator knows them.
// With `kNotes` the walk also gathers its findings.
template <bool kNotes>
void MarkTree(ExprNode* e, bool valueIsUsed) {
  CError_CheckNesting();
  switch (e->kind) {
    case EOBJREF: MarkReference(e); break;
    case EOBJLIST:
      if (valueIsUsed) CError_Error(ErrorCode::AmbiguousOverload);
      *e = *CExpr_NewErrorNode();
      break;
    case EMEMBER:
      *e = e->member.object ? *e->member.object : *CExpr_NewErrorNode();
      return MarkTree<kNotes>(e, valueIsUsed);
    case EMFPOINTER: e->kind = ECOMMA; [[fallthrough]];
    case ECOMMA:
      MarkTree<kNotes>(e->left, false);
      MarkTree<kNotes>(e->right, valueIsUsed);
      break;
    case ETYPCON: MarkTree<kNotes>(e->operand, !IsVoid(e->type)); break;
    default:
      ForEachOperand(e, [](ExprNode* operand) {
        // Constants and plain variables, which most operands are, are settled here.
        if (operand->kind == EINTCONST) return NoteType<kNotes>(operand->type);
        if (IsObjectValue(operand)) {
          NoteType<kNotes>(operand->type);
          return MarkReference(operand->operand);
        }
        MarkTree<kNotes>(operand, true);
      });
  }
  if (kNotes) findings |= kControlFlowKinds[static_cast<size_t>(e->kind)];
  NoteType<kNotes>(e->type);
}

}  // namespace

void CInline_MarkExpressionObjects(ExprNode* e, bool valueIsUsed) {
  MarkTree<false>(e, valueIsUsed);
}

void CInline_MarkStatementObjects(Statement* statement) {
  findings = 0;
  MarkTree<true>(statement->expr, statement->kind != StatementKind::Expression);
  uint8_t flags = statement->flags & ~(kStatementNoControlFlow | kStatementNoEightByteIntegers);
  if (!(findings & kHoldsControlFlow)) flags |= kStatementNoControlFlow;
  if (!(findings & kHoldsEightByteInteger)) flags |= kStatementNoEightByteIntegers;
  statement->flags = flags;
}
