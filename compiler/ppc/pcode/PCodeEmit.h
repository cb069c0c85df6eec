// The emitters: one for each shape of instruction, each appending to the current block.
//
// A memory operand is a base register and a displacement, to which the address of an object is
// added at assembly when one is given.
#pragma once

#include "compiler/frontend/model/ExprNode.h"
#include "compiler/ppc/pcode/PCode.h"

// A set of physical registers of one class: bit n stands for register n.
using RegMask = uint32_t;

constexpr RegMask MaskOf(Reg reg) { return RegMask{1} << reg; }
constexpr RegMask MaskOfRange(Reg first, Reg last) { return (RegMask{2} << last) - MaskOf(first); }

// A call lists its target and the registers that it destroys. The GPRs that exception handling
// needs after the call follow from this index.
inline constexpr int32_t kCallArgCount = 30;

// The bit of a compare's result that answers a relation.
struct RelationTest {
  CrBit bit;
  bool holdsWhenSet;
};
RelationTest PCode_TestOfRelation(ExprKind relation);

// An unlinked load or store of `data` at base + object + displacement.
PCode* PCode_MakeAccess(Opcode opcode, PCodeArg data, Reg base, ObjectRecord* object,
                        int32_t displacement);

// Appends any instruction.
PCode* PCode_Emit(Opcode opcode);
template <size_t Count>
PCode* PCode_Emit(Opcode opcode, const PCodeOperand (&args)[Count]) {
  PCode* instr = PCode_MakeInstruction(opcode, args);
  PCode_AppendInstruction(gPCode.current, instr);
  return instr;
}

// Loads and stores with a displacement.
void PCode_EmitLoadGpr(Opcode opcode, Reg d, Reg base, ObjectRecord* object, int32_t displacement);
void PCode_EmitLoadFpr(Opcode opcode, Reg d, Reg base, ObjectRecord* object, int32_t displacement);
void PCode_EmitStoreGpr(Opcode opcode, Reg s, Reg base, ObjectRecord* object, int32_t displacement);
void PCode_EmitStoreFpr(Opcode opcode, Reg s, Reg base, ObjectRecord* object, int32_t displacement);

// Loads and stores at the sum of two registers.
void PCode_EmitLoadGprIndexed(Opcode opcode, Reg d, Reg a, Reg b);
void PCode_EmitLoadFprIndexed(Opcode opcode, Reg d, Reg a, Reg b);
void PCode_EmitStoreGprIndexed(Opcode opcode, Reg s, Reg a, Reg b);
void PCode_EmitStoreFprIndexed(Opcode opcode, Reg s, Reg a, Reg b);

// addi d, a, object + offset.
void PCode_EmitAddAddress(Reg d, Reg a, ObjectRecord* object, int32_t offset);
// op d, a, immediate.
void PCode_EmitIntImmediate(Opcode opcode, Reg d, Reg a, int32_t immediate);
// li or lis.
void PCode_EmitLoadImmediate(Opcode opcode, Reg d, int32_t immediate);
// Operations on one, two or three registers.
void PCode_EmitIntR(Opcode opcode, Reg d, Reg a);
void PCode_EmitIntRR(Opcode opcode, Reg d, Reg a, Reg b);
void PCode_EmitFloatR(Opcode opcode, Reg d, Reg b);
void PCode_EmitFloatRR(Opcode opcode, Reg d, Reg a, Reg b);
void PCode_EmitFloatRRR(Opcode opcode, Reg d, Reg a, Reg c, Reg b);
// rlwinm or rlwimi; the shift and the mask bounds are taken modulo 32.
void PCode_EmitRotateImmediate(Opcode opcode, Reg a, Reg s, int shift, int maskBegin, int maskEnd);
// rlwnm.
void PCode_EmitRotate(Opcode opcode, Reg a, Reg s, Reg b, int maskBegin, int maskEnd);

// Compares into a field of the condition register.
void PCode_EmitCompareImmediate(Opcode opcode, Reg field, Reg a, int32_t immediate);
void PCode_EmitCompare(Opcode opcode, Reg field, Reg a, Reg b);
void PCode_EmitFloatCompare(Opcode opcode, Reg field, Reg a, Reg b);

struct ConditionBit {
  Reg field;
  CrBit bit;
};
// crand and its kin.
void PCode_EmitCrLogical(Opcode opcode, ConditionBit d, ConditionBit a, ConditionBit b);

// mffs, mtfsf of all fields, mtctr and mfcr.
void PCode_EmitMoveFromFpscr(Reg d);
void PCode_EmitMoveToFpscr(Reg b);
void PCode_EmitMoveToCtr(Reg s);
void PCode_EmitMoveFromCr(Reg d);
// dcbf and its kin.
void PCode_EmitCacheOp(Opcode opcode, Reg a, Reg b);

// Each of the following ends the current block.

// Branches to a label.
void PCode_EmitBranch(PCodeLabel* label);
// Branches when the relation that was compared into the field is as `sense` says.
void PCode_EmitCondBranch(Reg field, ExprKind relation, bool sense, PCodeLabel* label);
// bdnz or bdz.
void PCode_EmitCountBranch(Opcode opcode, PCodeLabel* label);
// bctr through an entry of the table. The caller adds the successors.
void PCode_EmitTableJump(ObjectRecord* table);
// Calls a function with arguments in the given registers. The linker turns the nop into the
// instruction that restores the TOC pointer.
void PCode_EmitCall(ObjectRecord* function, bool nopAfter, RegMask gprs, RegMask fprs);
