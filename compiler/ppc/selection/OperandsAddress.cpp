// Address arithmetic on operands. A sum stays unevaluated for as long as one of the two addressing
// modes, base plus displacement and base plus index, can still express it.

#include <utility>

#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/ppc/codegen/TOC.h"
#include "compiler/ppc/selection/Operands.h"

namespace {

void Materialize(Operand& address) { Operands_LoadGpr(address, &TypeVoidPtr); }

// Assembly adds an object's frame or TOC offset to the displacement, so that must stay within the
// object for the total to fit.
bool CanAbsorb(const Operand& address, int32_t distance) {
  const int64_t total = int64_t{address.offset} + distance;
  if (address.object && (total < 0 || total > address.object->type->size)) return false;
  return FitsSigned16(total);
}

Operand BasePlusOffset(Reg base, int32_t offset) {
  return {.kind = offset ? OpGprOffset : OpGpr, .reg = base, .offset = offset};
}

Operand AddConstant(Operand address, int32_t distance, Reg target) {
  if (address.kind == OpGprOffset && CanAbsorb(address, distance)) {
    address.offset += distance;
    return address;
  }
  if (address.kind == OpGprIndexed || address.object) Materialize(address);

  const uint32_t total = static_cast<uint32_t>(address.offset) + distance;
  if (FitsSigned16(static_cast<int32_t>(total))) return BasePlusOffset(address.reg, LowHalf(total));
  const Reg base = gRegisters.gpr.Destination(target, address.reg);
  PCode_EmitIntImmediate(Opcode::Addis, base, address.reg, HighAdjusted(total));
  return Operands_Finish(BasePlusOffset(base, LowHalf(total)), {address});
}

// Makes `other` a plain register, by handing its displacement to `keeper` or by computing it.
void ReduceToRegister(Operand& other, Operand& keeper) {
  if (other.kind == OpGprOffset && keeper.kind == OpGprOffset && !other.object &&
      CanAbsorb(keeper, other.offset)) {
    keeper.offset += other.offset;
    other = Operand::Gpr(other.reg);
  }
  Materialize(other);
}

}  // namespace

void Operands_SetAccessFlags(Operand& operand, const ExprNode* node) {
  operand.flags = 0;
  if (node && CParser_IsVolatileNode(node)) operand.flags |= kPCodeVolatile;
  if (node && CParser_IsConstNode(node)) operand.flags |= kPCodeConst;
}

void Operands_Indirect(Operand& operand, const ExprNode* node) {
  if (operand.IsMemory()) Materialize(operand);
  switch (operand.kind) {
    case OpGpr:
    case OpGprOffset: operand.kind = OpMemOffset; break;
    case OpGprIndexed: operand.kind = OpMemIndexed; break;
    case OpObjectAddress: operand.kind = OpMemObject; break;
    case OpImmediate: {
      const int32_t address = operand.value;
      operand = Operand::At(0, LowHalf(address));
      if (FitsSigned16(address)) break;
      operand.reg = Registers_AllocGpr();
      PCode_EmitLoadImmediate(Opcode::Lis, operand.reg, HighAdjusted(address));
      break;
    }
    default: CError_InternalError();
  }
  Operands_SetAccessFlags(operand, node);
}

Operand Operands_AddAddress(Operand&& a, Operand&& b, Reg target) {
  CError_Assert(!a.IsMemory() && !b.IsMemory());
  Operands_ResolveObject(a);
  Operands_ResolveObject(b);
  if (a.kind == OpImmediate) std::swap(a, b);
  if (a.kind == OpImmediate) return Operand::Immediate(static_cast<uint32_t>(a.value) + b.value);
  if (b.kind == OpImmediate) return AddConstant(a, b.value, target);

  // From here on `a` is the side that may keep a displacement.
  if (b.kind == OpGprOffset && (a.kind != OpGprOffset || b.object)) std::swap(a, b);
  ReduceToRegister(b, a);
  if (a.kind == OpGprOffset && !a.object) {
    const Reg base = gRegisters.gpr.Destination(target, a.reg, b.reg);
    PCode_EmitIntRR(Opcode::Add, base, a.reg, b.reg);
    return Operands_Finish(BasePlusOffset(base, a.offset), {a, b});
  }
  // An instruction that names an object must access the very place that it names.
  Materialize(a);
  return {.kind = OpGprIndexed, .reg = a.reg, .index = b.reg};
}

void Operands_ResolveObject(Operand& operand) {
  if (operand.kind != OpObjectAddress && operand.kind != OpMemObject) return;
  operand.kind = operand.IsMemory() ? OpMemOffset : OpGprOffset;
  operand.reg = operand.object->dataKind == DataKind::Local ? gRegisters.frameBase : kTocPointer;
}

void Operands_LoadAddress(Reg reg, Operand memory) {
  Operands_ResolveObject(memory);
  if (memory.IsIndexed())
    PCode_EmitIntRR(Opcode::Add, reg, memory.reg, memory.index);
  else if (memory.offset || memory.object || memory.reg == 0)
    PCode_EmitAddAddress(reg, memory.reg, memory.object, memory.offset);
  else if (reg != memory.reg)
    PCode_EmitIntR(Opcode::Mr, reg, memory.reg);
}

Operand Operands_GlobalAddress(ObjectRecord* object) {
  ObjectRecord* entry = TOC_GetEntry(object);
  return entry ? Operand::In(entry) : Operand::AddressOf(object);
}
