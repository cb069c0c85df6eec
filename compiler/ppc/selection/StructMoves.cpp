// Block moves: a single load and store, an unrolled run of them, or a counted loop whose update
// forms step both pointers once for every two words.

#include "compiler/ppc/selection/StructMoves.h"

#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/ppc/selection/InstrSelection.h"

namespace {

constexpr int32_t kRoundSize = 2 * kWordSize;
// The size above which the loop is used must stay at least one round, since a count of zero in CTR
// would make Bdnz run 2^32 times.
constexpr int32_t kAlwaysUnrolled = 16;
constexpr int32_t kUnrolledForSpeed = 64;

// The base must already hold the address, because the old registers are released here. The access
// flags are carried over, as a fresh operand has none.
void Rebase(Operand& memory, Reg base) {
  Operand rebased = Operand::At(base, 0);
  rebased.flags = memory.flags;
  memory = Operands_Finish(rebased, {memory});
}

// Loads a piece of 1, 2 or 4 bytes into a new register.
Operand LoadPiece(const Operand& source, int32_t size) {
  const Reg piece = Registers_AllocGpr();
  Operands_ReadGpr(piece, source, CDecl_UnsignedTypeOfSize(size));
  return Operand::Gpr(piece);
}

void StorePiece(const Operand& piece, const Operand& destination, int32_t size) {
  Operands_StoreGpr(piece.reg, destination, CDecl_UnsignedTypeOfSize(size));
  Operands_Release(piece);
}

// Copies the bytes from offset `done` up to `end`.
void CopyUnrolled(const Operand& destination, const Operand& source, int32_t done, int32_t end) {
  // Each round loads both words before it stores either. The displacements must fit, which the
  // callers arrange.
  for (; end - done >= kRoundSize; done += kRoundSize) {
    const Operand first = LoadPiece(source.Displaced(done), kWordSize);
    const Operand second = LoadPiece(source.Displaced(done + kWordSize), kWordSize);
    StorePiece(first, destination.Displaced(done), kWordSize);
    StorePiece(second, destination.Displaced(done + kWordSize), kWordSize);
  }
  // At most 7 bytes are left, so each size is needed at most once: 7 bytes go as 4, 2 and 1.
  for (int32_t size = kWordSize; size; size /= 2) {
    if (end - done < size) continue;
    StorePiece(LoadPiece(source.Displaced(done), size), destination.Displaced(done), size);
    done += size;
  }
}

// Both operands point one round before the data.
void CopyInLoop(const Operand& destination, const Operand& source, int32_t size) {
  Operand rounds = Operand::Immediate(size / kRoundSize);
  PCode_EmitMoveToCtr(Operands_LoadGpr(rounds, &TypeInt));
  Operands_Release(rounds);

  PCodeLabel* loop = PCode_NewLabel();
  PCode_StartBlock(loop);
  const Operand first = Operand::Gpr(Registers_AllocGpr());
  // Lwzu advances the pointer by a round and loads from the new address, which is why it starts
  // one round early. The second word is then at offset 4 from the updated pointer, so this load
  // has to come first; the same holds for Stwu.
  PCode_EmitLoadGpr(Opcode::Lwzu, first.reg, source.reg, nullptr, kRoundSize);
  // The access flags go on the instruction just emitted, so nothing may be emitted in between.
  PCode_FlagLastInstruction(source.flags);
  const Operand second = LoadPiece(source.Displaced(kWordSize), kWordSize);
  PCode_EmitStoreGpr(Opcode::Stwu, first.reg, destination.reg, nullptr, kRoundSize);
  PCode_FlagLastInstruction(destination.flags);
  Operands_Release(first);
  StorePiece(second, destination.Displaced(kWordSize), kWordSize);
  PCode_EmitCountBranch(Opcode::Bdnz, loop);

  // The pointers now stand at the last round copied, so the rest begins one round on. For 70
  // bytes, 8 rounds copy 64 and this copies offsets 8 to 14, as a word and a halfword.
  CopyUnrolled(destination, source, kRoundSize, kRoundSize + size % kRoundSize);
}

}  // namespace

void StructMoves_MakeAddressable(Operand& memory, int32_t size, Reg reg) {
  CError_Assert(memory.IsMemory());
  Operands_ResolveObject(memory);
  // An offset of 32760 with a size of 16 would pass 32767, so that address is computed into a
  // register. An indexed operand has no displacement to grow and is computed as well.
  if (memory.kind == OpMemOffset && FitsSigned16(int64_t{memory.offset} + size)) return;
  const Reg base = gRegisters.gpr.Destination(reg, memory.reg, memory.index);
  Operands_LoadAddress(base, memory);
  Rebase(memory, base);
}

void StructMoves_PointBefore(Operand& memory, int32_t delta) {
  Operands_ResolveObject(memory);
  const Reg base = gRegisters.gpr.Destination(kAnyReg, memory.reg, memory.index);
  // If the sum fits, delta is folded into the address computation; otherwise it takes a separate
  // addition.
  if (memory.kind == OpMemOffset && FitsSigned16(memory.offset + delta)) {
    Operands_LoadAddress(base, memory.Displaced(delta));
  } else {
    Operands_LoadAddress(base, memory);
    InstrSelection_GenAddImmediate(base, base, delta);
  }
  Rebase(memory, base);
}

void StructMoves_Copy(Operand destination, Operand source, int32_t size) {
  CError_Assert(destination.IsMemory() && source.IsMemory());
  if (size == 1 || size == 2 || size == kWordSize) {
    // A single piece needs no displacement added, so any memory form will do, even an indexed one.
    StorePiece(LoadPiece(source, size), destination, size);
  } else if (size <= (gOptions.optimize_for_size ? kAlwaysUnrolled : kUnrolledForSpeed)) {
    StructMoves_MakeAddressable(source, size);
    StructMoves_MakeAddressable(destination, size);
    CopyUnrolled(destination, source, 0, size);
  } else {
    StructMoves_PointBefore(source, -kRoundSize);
    StructMoves_PointBefore(destination, -kRoundSize);
    CopyInLoop(destination, source, size);
  }
  // Where an operand was rebased, this gives back its new base, the old registers having gone in
  // Rebase.
  Operands_Release(source);
  Operands_Release(destination);
}
