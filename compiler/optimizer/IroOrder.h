// The order in which the operands of an expression tree are evaluated. Splitting and linearization
// share it.
#pragma once

#include <span>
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
// call's arguments. The lists of a call with a few arguments stay on the stack.
template <typename Visitor>
void IroOrder_ForEachArgument(const ExprNode* call, Visitor&& visit) {
  constexpr size_t kOnStack = 16;
  size_t count = 0;
  for (const ExprList* cell = call->call.arguments; cell; cell = cell->next) ++count;
  ExprNode* argumentRoom[kOnStack];
  int32_t orderRoom[kOnStack];
  std::vector<ExprNode*> argumentHeap;
  std::vector<int32_t> orderHeap;
  if (count > kOnStack) {
    argumentHeap.resize(count);
    orderHeap.resize(count);
  }
  const std::span arguments(count > kOnStack ? argumentHeap.data() : argumentRoom, count);
  const std::span order(count > kOnStack ? orderHeap.data() : orderRoom, count);
  ExprNode** slot = arguments.data();
  for (const ExprList* cell = call->call.arguments; cell; cell = cell->next) *slot++ = cell->expr;
  IroTarget_ArgumentOrder(call, order);
  for (int32_t position : order) visit(arguments[position], position);
}
