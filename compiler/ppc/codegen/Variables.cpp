// Where a function's parameters, locals and temporaries live. With virtual registers every variable
// that can have a register gets one; otherwise the most heavily used ones share a fixed budget.

#include <algorithm>
#include <vector>

#include "common/support/MemPool.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/ppc/codegen/CodeGen.h"
#include "compiler/ppc/codegen/StackFrame.h"
#include "compiler/ppc/codegen/TOC.h"
#include "compiler/ppc/selection/Operands.h"

namespace {

// A register must repay its saving and restoring, and that of a TOC entry its loading too.
constexpr int32_t kMinVariableWeight = 2;
constexpr int32_t kMinEntryWeight = 3;
constexpr int32_t kMinVirtualEntryWeight = 2;

struct Temporary {
  Temporary* next;
  ObjectRecord* object;
  bool inUse;
};
Temporary* temporaries = nullptr;

bool IsEligible(const ObjectRecord* variable) {
  const VarInfo* info = variable->varInfo;
  return info->used && !info->addressTaken && !info->reg && FitsRegisters(variable->type) &&
         !CParser_IsVolatileObject(variable) && !gFunction.noRegisterVariables;
}

void KeepInIncomingRegister(ObjectRecord* parameter, Reg incoming) {
  if (!incoming || !IsEligible(parameter)) return;
  if (IsFloating(parameter->type))
    Registers_ReserveFprParameter(parameter, incoming);
  else if (!Is64Bit(parameter->type))
    Registers_ReserveGprParameter(parameter, incoming);
  else if (incoming < kLastArgumentGpr)
    Registers_ReserveGprPairParameter(parameter, incoming + 1, incoming);
}

// Those who want a register, the parameters first and the TOC entries last. The list is kept from
// one function to the next, so that it is not grown again for each.
std::vector<ObjectRecord*>& Candidates() {
  static std::vector<ObjectRecord*> candidates;
  const bool unlimited = gRegisters.useVirtualRegisters;
  candidates.clear();
  for (VariableList* list : {gBody.arguments, gBody.locals}) {
    for (; list; list = list->next) {
      ObjectRecord* variable = list->object;
      if (IsEligible(variable) && (unlimited || variable->varInfo->useWeight >= kMinVariableWeight))
        candidates.push_back(variable);
    }
  }
  for (ObjectRecord* entry : TOC_UsedEntries()) {
    if (entry->varInfo->useWeight >= (unlimited ? kMinVirtualEntryWeight : kMinEntryWeight))
      candidates.push_back(entry);
  }
  return candidates;
}

void StoreIncomingWords(ObjectRecord* parameter, Reg incoming) {
  const Reg last = std::min(incoming + WordCount(parameter->type) - 1, kLastArgumentGpr);
  for (Reg reg = incoming; reg <= last; ++reg)
    Operands_StoreGpr(reg, Operand::In(parameter, (reg - incoming) * kWordSize), &TypeLong);
}

void HomeInMemory(ObjectRecord* parameter, Reg incoming) {
  const TypeRecord* type = parameter->type;
  if (IsFloating(type))
    Operands_StoreFpr(incoming, Operand::In(parameter), type);
  else if (IsWordScalar(type))
    Operands_StoreGpr(incoming, Operand::In(parameter), type);
  else
    StoreIncomingWords(parameter, incoming);
}

void HomeInRegisters(ObjectRecord* parameter, Reg incoming) {
  const Operand home = Operands_OfVariable(parameter);
  Operand slot = Operand::In(parameter);
  if (!incoming) {
    Operands_Load(slot, parameter->type, home.Home());
  } else if (home.kind != OpGprPair) {
    Operands_Copy(home, {.kind = home.kind, .reg = incoming});
  } else if (incoming < kLastArgumentGpr) {
    Operands_Copy(home, Operand::Pair(incoming + 1, incoming));
  } else {
    Operands_Copy(Operand::Gpr(home.regHi), Operand::Gpr(incoming));
    Operands_ReadGpr(home.reg, slot.Displaced(kWordSize), &TypeLong);
  }
}

// The order in which the candidates get registers: the heaviest first, and of equals the later.
// Most lists are short, and sorting them by insertion needs no buffer, unlike a stable sort.
void RankByWeight(std::vector<ObjectRecord*>& candidates) {
  constexpr size_t kShortList = 32;
  auto weight = [](const ObjectRecord* object) { return object->varInfo->useWeight; };
  std::ranges::reverse(candidates);
  if (candidates.size() > kShortList) {
    std::ranges::stable_sort(candidates, std::ranges::greater{}, weight);
    return;
  }
  for (size_t i = 1; i < candidates.size(); ++i) {
    ObjectRecord* const moving = candidates[i];
    size_t place = i;
    for (; place > 0 && weight(candidates[place - 1]) < weight(moving); --place)
      candidates[place] = candidates[place - 1];
    candidates[place] = moving;
  }
}

}  // namespace

void CodeGen_SetupParameters() {
  int32_t words = 0;
  for (VariableList* cell = gBody.arguments; cell; cell = cell->next) {
    ObjectRecord* parameter = cell->object;
    const TypeRecord* type = parameter->type;
    parameter->dataKind = DataKind::Local;
    if (!parameter->varInfo) parameter->varInfo = BackEnd_NewVarInfo();
    parameter->varInfo->isParameter = true;
    // A narrow integer lies at the low-order end of its word.
    parameter->varInfo->frameOffset =
        words * kWordSize + (IsWordScalar(type) ? kWordSize - type->size : 0);
    words += WordCount(type);
    if (words > kLargestFrame) CError_ErrorTerm(ErrorCode::LocalDataTooLarge);
  }
}

void CodeGen_ForEachParameterRegister(void (*action)(ObjectRecord* parameter, Reg incoming)) {
  Reg gpr = kFirstArgumentGpr, fpr = kFirstArgumentFpr;
  for (VariableList* cell = gBody.arguments; cell; cell = cell->next) {
    ObjectRecord* parameter = cell->object;
    if (IsFloating(parameter->type))
      action(parameter, fpr <= kLastArgumentFpr ? fpr++ : 0);
    else
      action(parameter, gpr <= kLastArgumentGpr ? gpr : 0);
    gpr += WordCount(parameter->type);
  }
}

Reg CodeGen_FirstVariadicGpr() {
  Reg gpr = kFirstArgumentGpr;
  for (VariableList* cell = gBody.arguments; cell; cell = cell->next)
    gpr += WordCount(cell->object->type);
  return gpr;
}

void CodeGen_AssignIfAffordable(ObjectRecord* variable) {
  if (IsFloating(variable->type)) {
    if (gRegisters.fpr.variableBudget > 0) Registers_AssignFprVariable(variable);
  } else if (Is64Bit(variable->type)) {
    if (gRegisters.gpr.variableBudget > 1) Registers_AssignGprPairVariable(variable);
  } else if (gRegisters.gpr.variableBudget > 0) {
    Registers_AssignGprVariable(variable);
  }
}

void CodeGen_AssignRegisters() {
  if (gFunction.isLeaf && !gRegisters.useVirtualRegisters)
    CodeGen_ForEachParameterRegister(KeepInIncomingRegister);

  std::vector<ObjectRecord*>& candidates = Candidates();
  if (!gRegisters.useVirtualRegisters) RankByWeight(candidates);
  for (ObjectRecord* variable : candidates) CodeGen_AssignIfAffordable(variable);

  for (VariableList* cell = gBody.locals; cell; cell = cell->next) {
    if (!cell->object->varInfo->reg) StackFrame_AllocateLocal(cell->object);
  }
}

void CodeGen_HomeParameter(ObjectRecord* parameter, Reg incoming) {
  if (parameter->varInfo->reg)
    HomeInRegisters(parameter, incoming);
  else if (incoming)
    HomeInMemory(parameter, incoming);
}

ObjectRecord* CodeGen_NewLocal(TypeRecord* type, NameEntry* name) {
  ObjectRecord* local = CParser_NewTemporaryObject(nullptr, false);
  local->name = name;
  local->type = type;
  local->varInfo = BackEnd_NewVarInfo();
  return local;
}

ObjectRecord* CodeGen_GetTemporary(TypeRecord* type) {
  Temporary* found = temporaries;
  while (found && (found->inUse || found->object->type != type)) found = found->next;
  if (!found) {
    ObjectRecord* object = CodeGen_NewLocal(type, CParser_GetUniqueName());
    found = temporaries = functionPool.Copy(Temporary{temporaries, object, false});
  }
  found->inUse = true;
  return found->object;
}

void CodeGen_ReleaseTemporaries() {
  for (Temporary* temporary = temporaries; temporary; temporary = temporary->next)
    temporary->inUse = false;
}

void CodeGen_AllocateTemporarySlots() {
  for (Temporary* temporary = temporaries; temporary; temporary = temporary->next)
    StackFrame_AllocateLocal(temporary->object);
}

void CodeGen_ResetTemporaries() { temporaries = nullptr; }
