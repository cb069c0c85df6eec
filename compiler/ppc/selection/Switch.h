// Switch statements, as a tree of compares or as a jump through a table.
#pragma once

struct ExprNode;
struct SwitchInfo;

// Goes to the label of the case that equals the expression, else to the default label.
void Switch_Generate(ExprNode* expression, const SwitchInfo* cases);
