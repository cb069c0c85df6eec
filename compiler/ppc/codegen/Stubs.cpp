// Code without a frame that changes a register or two and branches on: the thunks of virtual
// tables, and the dispatch stubs of SOM classes.

#include "common/support/ScopeGuards.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/ppc/codegen/CodeGen.h"
#include "compiler/ppc/pcode/PCodeAssembly.h"
#include "compiler/ppc/selection/InstrSelection.h"

namespace {

// Volatile, and no argument travels in it.
constexpr Reg kThunkScratch = 11;

// `result` must differ from `base`, because the offset is built in it before the load reads the
// base. Indexing by a register lets the offset exceed 16 bits.
Reg LoadWord(Reg result, Reg base, int32_t offset) {
  Operands_LoadConstant(result, offset);
  PCode_EmitLoadGprIndexed(Opcode::Lwzx, result, base, result);
  return result;
}

void BeginStub(ObjectRecord* stub) {
  CodeGen_BeginFunction(stub);
  gFunction.noOptimization = true;
  Registers_Setup();
  PCode_NewBlock();
}

// The branch does not link, so `target` returns straight to the stub's caller. The three options
// get their old values back on return.
void FinishStub(ObjectRecord* target) {
  ScopedValue sym(gOptions.sym, false);
  ScopedValue peephole(gOptions.peephole, false);
  ScopedValue traceback(gOptions.traceback, false);
  PCode_Emit(Opcode::B, {SymbolArg(SymbolReference::Target, target)});
  PCodeAssembly_AssembleFunction(gFunction.object);
}

}  // namespace

void BackEnd_GenerateThunk(ObjectRecord* thunk, ObjectRecord* target,
                           const ThunkAdjustment& adjustment) {
  const auto [delta, vptrOffset, wordOffset] = adjustment;
  BeginStub(thunk);
  // A hidden result address takes the first argument register and moves the object pointer to the
  // next one.
  const Reg self = kFirstArgumentGpr + CMachine_IsStructReturn(target->Function());
  if (wordOffset != ThunkAdjustment::kNone) {
    const Reg base =
        vptrOffset == ThunkAdjustment::kNone ? self : LoadWord(kGlueGpr, self, vptrOffset);
    // If the loaded word is 8 and `delta` is 4, the object pointer moves by 12 in total. Without a
    // vptrOffset, the word is read from the object itself.
    PCode_EmitIntRR(Opcode::Add, self, self, LoadWord(kThunkScratch, base, wordOffset));
  }
  if (delta) InstrSelection_GenAddImmediate(self, self, delta);
  FinishStub(target);
}

void BackEnd_GenerateSOMStub(ObjectRecord* stub, ObjectRecord* routine, ObjectRecord* classData,
                             int32_t offset) {
  // The offset becomes the displacement of a single load, which has room for 16 signed bits.
  CError_Assert(FitsSigned16(offset));
  BeginStub(stub);
  Operand address = Operands_GlobalAddress(classData);
  Operands_LoadGpr(address, &TypeVoidPtr, kGlueGpr);
  Operands_ReadGpr(kGlueGpr, Operand::At(kGlueGpr, offset), &TypeVoidPtr);
  FinishStub(routine);
}
