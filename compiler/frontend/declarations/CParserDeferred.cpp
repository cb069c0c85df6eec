// Work that has to wait. A body written inside a class can be parsed only once the class is
// complete; a template instance, a virtual table or an out-of-line copy of an inline function is
// made only once something needs it. Each of these can cause more of the others, so the queues are
// drained in passes until one finds nothing. All queues hand out their newest entry first.

#include <vector>

#include "common/support/MemPool.h"
#include "common/support/ScopeGuards.h"
#include "compiler/frontend/classes/CABI.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/declarations/Syntax.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

struct DeferredBody {
  ObjectRecord* function;  // null: the implicit members of `cls`
  ClassType* cls;          // for a friend, the class that defines it
  TokenStream tokens;
  SourcePosition position;
};

struct ExpressionFunction {
  ObjectRecord* function;
  ExprNode* expression;
};

struct DeferredTable {
  ClassType* cls;
  ObjectRecord* plan = nullptr;  // if set, this is wanted rather than the table itself
};

struct DeferredWork {
  std::vector<DeferredBody> bodies;
  std::vector<ExpressionFunction> expressionFunctions;
  std::vector<DeferredTable> vtables;
  std::vector<ClassType*> localClasses;
  VTableCandidate* vtableCandidates = nullptr;
} work;

template <class Entry>
Entry Pop(std::vector<Entry>& queue) {
  Entry entry = queue.back();
  queue.pop_back();
  return entry;
}

void ParseBody(ObjectRecord* function, ClassType* friendClass) {
  FunctionType* type = function->Function();
  CError_Assert(gToken.code == '{' || (gToken.code == ':' && CClass_IsConstructor(function)));
  type->flags &= ~kFuncDefined;

  ClassType* home = friendClass ? friendClass : type->cls;
  if (ClassType* instance = CParser_FindTemplateInstanceClass(home)) {
    return CTemplate_ParseInstanceMemberBody(function, instance, friendClass);
  }
  DeclInfo decl{};
  CFunc_ParseFunctionBody(function, decl, friendClass);
}

// Reads the stored tokens in the middle of the source, which then goes on undisturbed.
void ReplayBody(const DeferredBody& body) {
  ScopedValue currentToken(gToken);
  ScopedValue position(gParser.declarationPosition, body.position);
  const int32_t place = CPrep_InsertTokens(&body.tokens);
  CPrep_NextToken();
  ParseBody(body.function, body.cls);
  CPrep_RemoveTokens(&body.tokens, place);
}

bool CParser_ParseDeferredBodies() {
  if (work.bodies.empty()) return false;
  while (!work.bodies.empty()) {
    const DeferredBody body = Pop(work.bodies);
    if (body.function) {
      ReplayBody(body);
    } else {
      CClass_GenerateImplicitMembers(body.cls);
    }
  }
  return true;
}

bool GenerateExpressionFunctions() {
  if (work.expressionFunctions.empty()) return false;
  while (!work.expressionFunctions.empty()) {
    const ExpressionFunction next = Pop(work.expressionFunctions);
    CFunc_GenerateExpressionFunction(next.function, next.expression);
  }
  return true;
}

bool GenerateOneVTable() {
  if (work.vtables.empty()) return false;
  if (const auto [cls, plan] = Pop(work.vtables); plan)
    CClass_EmitDisplacementPlan(plan, cls);
  else
    CClass_EmitVTable(cls);
  return true;
}

bool CParser_GenerateNeededInlines() {
  bool generated = false;
  while (ObjectRecord* function = CInline_PopNeededFunction()) {
    CInline_GenerateDeferredFunction(function);
    generated = true;
  }
  return generated;
}

// A local class's member scope is permanent, but the blocks around it go with the pool.
void ReleaseFunctionPool() {
  while (!work.localClasses.empty()) {
    NameSpace* members = Pop(work.localClasses)->members;
    members->enclosing = CScope_FindPermanentScope(members->enclosing);
  }
  MemPool_ResetFunctionPool();
}

bool RunOnePass(bool final) {
  bool progressed = CParser_ParseDeferredBodies();
  progressed |= CTemplate_InstantiatePending();
  progressed |= GenerateExpressionFunctions();
  if (progressed || !final) return progressed;

  ReleaseFunctionPool();
  return GenerateOneVTable() || CTemplate_InstantiateUsed() || CParser_GenerateNeededInlines();
}

}  // namespace

void CParser_ResetDeferredWork() { work = {}; }

void CParser_RunDeferredWork(bool final) {
  while (RunOnePass(final)) {
  }
}

bool CParser_HasDeferredWork() {
  return !work.bodies.empty() || !work.expressionFunctions.empty() || CTemplate_HasPending();
}

void CParser_FlushDeferred(bool final) {
  CParser_RunDeferredWork(final);
  CPrep_ResetTokenBuffer();
  ReleaseFunctionPool();
}

void CParser_QueueDeferredBody(ObjectRecord* function, const TokenStream& body,
                               SourcePosition position, ClassType* friendClass) {
  // A body that could not be captured has been reported.
  if (body.count != 0) work.bodies.push_back({function, friendClass, body, position});
}

void CParser_QueueImplicitMembers(ClassType* cls) { work.bodies.push_back({nullptr, cls}); }

void CParser_QueueExpressionFunction(ObjectRecord* function, ExprNode* expression) {
  work.expressionFunctions.push_back({function, expression});
}

void CParser_AddLocalClass(ClassType* cls) { work.localClasses.push_back(cls); }

void CParser_QueueVTable(ClassType* cls) { work.vtables.push_back({cls}); }

VTableCandidate*& CParser_VTableCandidates() { return work.vtableCandidates; }

void CParser_AddVTableCandidate(ObjectRecord* vtable, ClassType* cls) {
  vtable->useFlags |= kUseVTableCandidate;
  work.vtableCandidates = permanentPool.Copy(VTableCandidate{work.vtableCandidates, vtable, cls});
}

void CParser_VTableUsed(ObjectRecord* vtable) {
  VTableCandidate** link = &work.vtableCandidates;
  while (*link && (*link)->vtable != vtable) link = &(*link)->next;
  CError_Assert(*link);
  vtable->useFlags &= ~kUseVTableCandidate;
  ClassType* cls = (*link)->cls;
  work.vtables.push_back({cls, vtable == cls->vtable->vtable ? nullptr : vtable});
  *link = (*link)->next;
}

ClassType* CParser_FindTemplateInstanceClass(ClassType* cls) {
  while (cls && !(cls->flags & kClassInstance)) {
    const NameSpace* enclosing = gOptions.template_patch ? cls->members->enclosing : nullptr;
    cls = enclosing ? enclosing->owner : nullptr;
  }
  return cls;
}
