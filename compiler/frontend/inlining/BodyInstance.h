// One use of a stored body: an expansion in a caller, or the function's out-of-line copy. The user
// says what stands for each variable, and gets statements and expressions in those terms.
#pragma once

#include <vector>

#include "compiler/frontend/inlining/TreeCopier.h"
#include "compiler/frontend/model/InlineFunction.h"
#include "compiler/frontend/target/BackEnd.h"

class BodyInstance : public TreeCopier, AsmExpandNames {
 public:
  // Each statement is made to lie inside `outerActions`.
  BodyInstance(const InlineFunction& record, ExceptionAction* outerActions);

  // Makes a variable of the current function for the one at `index`; it is on no list yet.
  ObjectRecord* NewVariable(int32_t index, NameEntry* name);
  // Lets copies of the expression stand for the reads of an argument.
  void Substitute(int32_t index, ExprNode* value) { bindings_[index].substitute = value; }
  // The value of an argument.
  ExprNode* ArgumentValue(int32_t index, TypeRecord* type);

  // A stored expression in the terms of this instance.
  ExprNode* Copy(const ExprNode* e) override;
  // Inserts the stored statement at `index`, with its weight and position.
  Statement* InsertStatement(int32_t index, Statement* after);

 private:
  struct Binding {
    ObjectRecord* object = nullptr;
    ExprNode* substitute = nullptr;
  };

  const Binding& BindingOf(int32_t index) const;
  ObjectRecord* Variable(int32_t index) const;
  CodeLabel* Label(int32_t index);
  ObjectRecord* VariableAt(int32_t index) override;
  CodeLabel* LabelAt(int32_t index) override { return Label(index); }
  ExceptionAction* Actions(int32_t index);
  SwitchInfo* CInline_CopySwitch(const InlineSwitch& stored);

  const InlineFunction& record_;
  ExceptionAction* outerActions_;
  std::vector<Binding> bindings_;
  std::vector<CodeLabel*> labels_;
  std::vector<ExceptionAction*> actions_;
};
