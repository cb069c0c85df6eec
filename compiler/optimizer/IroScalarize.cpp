// Gives the scalar members of a local structure temporaries of their own, which can live in
// registers. That is safe when the structure's address is not taken and no two accesses to it
// overlap, other than those of the same member.

#include <algorithm>

#include "compiler/frontend/statements/BodyState.h"
#include "compiler/optimizer/IroPasses.h"
#include "compiler/optimizer/IroVars.h"

namespace {

struct MemberAccess {
  IroVar* var;
  int32_t offset;
  LinearNode* node;
};

using Accesses = std::span<const MemberAccess>;

// In the order of their variables and offsets.
std::vector<MemberAccess> CollectAccesses() {
  std::vector<MemberAccess> accesses;
  for (LinearNode* node : AllNodes()) {
    IroVar* var = IroUtil_AccessedVar(node);
    if (var && var->IsRegisterLocal() && IsStructOrClass(var->object->type))
      accesses.push_back({var, IroUtil_AccessOffset(node), node});
  }
  std::ranges::stable_sort(accesses, {}, [](const MemberAccess& access) {
    return std::pair(access.var->index, access.offset);
  });
  return accesses;
}

// Calls `visit(Accesses)` for each run of accesses that agree in a field.
template <typename Field, typename Visitor>
void ForEachGroup(Accesses accesses, Field MemberAccess::*field, Visitor&& visit) {
  while (!accesses.empty()) {
    size_t count = 1;
    while (count < accesses.size() && accesses[count].*field == accesses[0].*field) ++count;
    visit(accesses.first(count));
    accesses = accesses.subspan(count);
  }
}

bool Conflict(const MemberAccess& lower, const MemberAccess& higher) {
  return lower.offset == higher.offset ? !IroUtil_TypesMatch(lower.node->type, higher.node->type)
                                       : lower.offset + lower.node->type->size > higher.offset;
}

bool IroVars_IsParameter(const IroVar* var) {
  const VariableList* cell = gBody.arguments;
  while (cell && cell->object != var->object) cell = cell->next;
  return cell;
}

void ReplaceMember(Accesses accesses) {
  LinearNode* model = accesses.front().node;
  if (!IroUtil_IsScalarType(model->type)) return;
  IroVar* temp = IroVars_NewTemp(model->type);
  if (IroVars_IsParameter(accesses.front().var)) {
    IroBuilder entry = IroBuilder::After(gIro.head);
    entry.Assignment(temp, entry.Copy(model));
  }
  for (const MemberAccess& access : accesses)
    IroUtil_ReplaceOperand(access.node->left, IroBuilder(access.node).Address(temp));
}

}  // namespace

void IRO_ScalarizeClassDataMembers() {
  ForEachGroup(CollectAccesses(), &MemberAccess::var, [](Accesses ofVariable) {
    if (std::ranges::adjacent_find(ofVariable, Conflict) == ofVariable.end())
      ForEachGroup(ofVariable, &MemberAccess::offset, ReplaceMember);
  });
}
