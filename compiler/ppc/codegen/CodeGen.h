// The per-function driver of the PowerPC code generator, and what its steps share.
#pragma once

#include "compiler/ppc/pcode/Registers.h"

struct CodeLabel;
struct ExprNode;
struct NameEntry;
struct Statement;
struct TypeRecord;

// The function that is being generated.
struct FunctionState {
  ObjectRecord* object = nullptr;
  Statement* statement = nullptr;  // the one that is being prepared or selected
  CodeLabel* exitLabel = nullptr;
  bool isLeaf = true;
  bool hasDynamicFrame = false;      // r1 moves, so r31 is the frame pointer
  bool noOptimization = false;       // neither the global optimizer nor the peephole may run
  bool noRegisterVariables = false;  // every variable stays in memory
};
extern FunctionState gFunction;

// Resets all per-function state, for a function, a thunk or a stub.
void CodeGen_BeginFunction(ObjectRecord* function);
// The PCode label of a statement label, made on demand.
PCodeLabel* CodeGen_GetLabel(CodeLabel* label);
// Whether the node names a function, so that a call of it is direct.
bool CodeGen_IsFunctionReference(const ExprNode* node);
// Calls the listing hook with a title, if the debug_listing option is on.
void CodeGen_ListFunction(std::string_view title);

// Variables

// Marks the parameters as such and gives each its offset in the parameter area.
void CodeGen_SetupParameters();
// Calls `action` for each parameter with the first register it arrives in; 0 stands for the stack.
void CodeGen_ForEachParameterRegister(void (*action)(ObjectRecord* parameter, Reg incoming));
// The first argument register that holds no part of a named parameter.
Reg CodeGen_FirstVariadicGpr();
// Gives a variable the registers that its type needs, unless their budget is spent.
void CodeGen_AssignIfAffordable(ObjectRecord* variable);
// Chooses the variables that live in registers, and gives the other locals their frame slots.
void CodeGen_AssignRegisters();
// Moves a parameter from where it arrives to where it lives.
void CodeGen_HomeParameter(ObjectRecord* parameter, Reg incoming);

// Temporaries

// A local that is in no list and has no frame slot yet.
ObjectRecord* CodeGen_NewLocal(TypeRecord* type, NameEntry* name);
// A frame temporary of exactly this type that is not in use.
ObjectRecord* CodeGen_GetTemporary(TypeRecord* type);
// Lets every temporary be used again.
void CodeGen_ReleaseTemporaries();
// Gives the temporaries their frame slots.
void CodeGen_AllocateTemporarySlots();
// Starts a function without temporaries.
void CodeGen_ResetTemporaries();
