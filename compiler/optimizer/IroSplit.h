// What the split asks of a tree before it splits it: whether the tree holds control flow to move
// out. A walk that reads every node of the tree anyway can answer for it, by the same table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "compiler/frontend/model/ExprNode.h"

// What the look for control flow does with a node of each kind. Other stands for the kinds that
// the split takes out, and for those that it rejects.
enum class SplitRole : uint8_t { Other, Leaf, Unary, Binary, Call };

inline constexpr auto kSplitRoles = [] {
  std::array<SplitRole, kExprKindCount> roles{};
  for (int i = 0; i < kExprKindCount; ++i) {
    const auto kind = static_cast<ExprKind>(i);
    const bool steers = kind == ELAND || kind == ELOR || kind == ECOMMA;
    if (IsKindBetween(kind, EINTCONST, ESTRINGCONST) || kind == EOBJREF || kind == EINSTRUCTION)
      roles[i] = SplitRole::Leaf;
    else if (IsUnaryKind(kind))
      roles[i] = SplitRole::Unary;
    else if (IsKindBetween(kind, EMUL, EBSET) && !steers)
      roles[i] = SplitRole::Binary;
    else if (IsCallKind(kind))
      roles[i] = SplitRole::Call;
  }
  return roles;
}();

inline SplitRole IroSplit_RoleOf(const ExprNode* e) {
  return kSplitRoles[static_cast<size_t>(e->kind)];
}
