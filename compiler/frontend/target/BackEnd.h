// The hooks through which the front end drives a code generator. Each compiler links its own
// definitions, so the front end never asks which processor it serves.
#pragma once

#include <cstdint>

struct CodeLabel;
struct DataRelocation;
struct DeclInfo;
struct ExprNode;
struct NameEntry;
struct ObjectRecord;
struct Statement;
struct StoredAsm;
struct VarInfo;

// The life of a unit, in the order of the calls

// Prepares the code generator for a unit.
void BackEnd_InitUnit();
// Opens the unit's object.
void BackEnd_BeginObject();
// Completes the object of a unit without errors and puts it into the compile context.
void BackEnd_FinishObject();
// Ends the unit, on every path.
void BackEnd_TermUnit();
// Frees what the object still holds.
void BackEnd_FreeObject();
// Frees whatever else the code generator holds.
void BackEnd_Cleanup();

// Run-time routines and intrinsics

// Creates the objects of the routines that generated code calls, and declares the intrinsics.
void BackEnd_InitRuntimeObjects();
// Names those objects; called again once a precompiled header has been read.
bool BackEnd_NameRuntimeObjects(bool fromPrecompiledHeader);
// Tells whether the function is one that the code generator declared and expands in line.
bool BackEnd_IsIntrinsic(const ObjectRecord* function);

// Options and pragmas

// Reads the target's code generation panel into the option block.
void BackEnd_SetupOptions();
// Notes that a pragma changed or restored the option block.
void BackEnd_OptionsChanged();
// Handles a pragma that the front end doesn't know, up to the end of its line.
void BackEnd_DoPragma(NameEntry* name);
// Starts a new code segment.
void BackEnd_SetSegment(NameEntry* name);
// Makes later line records refer to this file, or to the main file when the path is null.
void BackEnd_SetSourceFile(NameEntry* path, uint32_t modificationTime, bool isNew);

// Declarations

// Handles a __declspec word that the front end doesn't know.
void BackEnd_ParseDeclspec(NameEntry* word, DeclInfo& declaration);
// Makes the record of a new variable, in the per-function pool.
VarInfo* BackEnd_NewVarInfo();
// Lets the code generator choose the section of a new or redeclared object.
void BackEnd_AdjustStaticStorage(ObjectRecord* object);
// Defines a data object; null bytes stand for zeros.
void BackEnd_DeclareData(ObjectRecord* object, const uint8_t* bytes, DataRelocation* relocations,
                         bool readOnly);

// Functions

// Generates the statements after `head`; a null function is the unit's static initializer.
void BackEnd_GenerateFunction(Statement* head, ObjectRecord* function, bool oldStyle,
                              bool staticInit);
// Announces the out-of-line copy of an inline function.
void BackEnd_BeginDeferredFunction();
// What a thunk adds to `this`: a constant, and perhaps a word that it finds at `wordOffset` from
// `this` or, with a `vptrOffset`, from where that table pointer points.
struct ThunkAdjustment {
  static constexpr int32_t kNone = -1;

  int32_t delta = 0;
  int32_t vptrOffset = kNone;
  int32_t wordOffset = kNone;
};
// Generates a thunk that adjusts `this` and branches to the target.
void BackEnd_GenerateThunk(ObjectRecord* thunk, ObjectRecord* target,
                           const ThunkAdjustment& adjustment);
// Generates the glue that dispatches through the slot at `offset` of a SOM class's data.
void BackEnd_GenerateSOMStub(ObjectRecord* stub, ObjectRecord* routine, ObjectRecord* classData,
                             int32_t offset);

// The inline assembler

// Reads and generates an asm function's body, from after its local declarations to its '}'.
void BackEnd_GenerateAsmFunction(DeclInfo& declaration, ObjectRecord* function);
// Reads assembly inside a C function and stops on the closing token.
void BackEnd_AsmStatement();
// Called after an error in assembly; may resume at the assembler's own recovery point.
void BackEnd_AsmErrorRecovery();
// How a stored body names the variables and labels of the function that it was stored from.
class AsmStoreNames {
 public:
  // Notes that the assembly may write the variable, too.
  virtual int32_t IndexOfVariable(ObjectRecord* variable) = 0;
  virtual int32_t IndexOfLabel(CodeLabel* label) = 0;

 protected:
  ~AsmStoreNames() = default;
};
// And what stands for them where the body is used.
class AsmExpandNames {
 public:
  virtual ObjectRecord* VariableAt(int32_t index) = 0;
  virtual CodeLabel* LabelAt(int32_t index) = 0;

 protected:
  ~AsmExpandNames() = default;
};
// Copies an instruction of inline assembly (an EINSTRUCTION) into a stored body.
StoredAsm* BackEnd_CopyAsmStatement(const ExprNode* instruction, AsmStoreNames& names);
// Makes the copy of a stored instruction the instruction again, in the current function.
void BackEnd_ExpandAsmStatement(ExprNode* copy, const StoredAsm& stored, AsmExpandNames& names);

// The optimizer, which both compilers link

// Removes the unreachable statements of a body that is stored for inlining, and warns when it can
// end without its return value.
void COptimizer_CheckFunction(ObjectRecord* function, Statement* head);
