// The variables of the current function that a debugger can show.
#pragma once

#include "common/support/NameTable.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/x86/codegen/NewCG.h"

// Calls `visit(ObjectRecord*, X86Operand location)` for the parameters and then the locals, except
// for those that the compiler made and those that needed no storage.
template <typename Visitor>
void ForEachDebugVariable(Visitor&& visit) {
  for (const VariableList* cell : {gBody.arguments, gBody.locals}) {
    for (; cell; cell = cell->next) {
      ObjectRecord* variable = cell->object;
      if (!variable->name || variable->name->Text().starts_with('@')) continue;
      if (variable->varInfo->reg || variable->varInfo->frameOffset)
        visit(variable, NewCG_VariableLocation(variable));
    }
  }
}
