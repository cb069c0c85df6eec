// The order in which the operands of an expression tree are evaluated. Splitting and linearization
// share it.
#pragma once

#include <memory_resource>
#include <vector>

#include "compiler/frontend/model/ExprNode.h"
#include "compiler/optimizer/IroTarget.h"

// The costlier operand of a binary node goes first, and the right one of two equals.
inline bool IroOrder_IsRightFirst(const ExprNode* node) {
  const bool assigns = IsAssignmentKind(node->kind) || node->kind == EBCLR || node->kind == EBSET;
  if (assigns && !kOptimizerTarget.followsLinearOrder) return true;
  return node->right->cost >= node->left->cost;
}

// Calls `visit(ExprNode* argument, int32_t position)` in the order in which the target evaluates a
// call's arguments.
template <typename Visitor>
void IroOrder_ForEachArgument(const ExprNode* call, Visitor&& visit) {
  std::byte room[256];
  std::pmr::monotonic_buffer_resource memory(room, sizeof room);
  std::pmr::vector<ExprNode*> arguments(&memory);
  for (ExprList* cell = call->call.arguments; cell; cell = cell->next)
    arguments.push_back(cell->expr);
  std::pmr::vector<int32_t> order(arguments.size(), &memory);
  IroTarget_ArgumentOrder(call, order);
  for (int32_t position : order) visit(arguments[position], position);
}
