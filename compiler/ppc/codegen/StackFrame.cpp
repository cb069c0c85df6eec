// Frame layout, prologue and epilogue. Registers are saved below the caller's stack pointer before
// r1 moves and restored after it has moved back, so their places don't depend on the frame's size.

#include "compiler/ppc/codegen/StackFrame.h"

#include <algorithm>

#include "common/formats/PowerObject.h"
#include "common/formats/Record.h"
#include "common/support/NameTable.h"
#include "common/support/ScopeGuards.h"
#include "common/support/Text.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/ClassRecords.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/target/CMangler.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/ppc/codegen/CodeGen.h"
#include "compiler/ppc/codegen/RuntimeObjects.h"
#include "compiler/ppc/selection/Operands.h"

StackFrame gFrame;

namespace {

constexpr int32_t kDoubleSize = 8;
constexpr int32_t kStackAlignment = 16;
constexpr int32_t kMinParameterArea = 32;  // a variadic callee stores r3 to r10 there
constexpr int32_t kRedZoneSize = 224;      // what a leaf may use below r1
constexpr int32_t kMaxInlineLeafFprs = 3;
constexpr int32_t kMaxSingleGprs = 4;
constexpr Reg kLinkScratch = 0;

int32_t SavedGprs() { return gRegisters.gpr.nonVolatileUsed; }
int32_t SavedFprs() { return gRegisters.fpr.nonVolatileUsed; }
int32_t FprAreaSize() { return AlignUp(SavedFprs() * kDoubleSize, kStackAlignment); }

int64_t FrameSize() {
  const int64_t body = gFrame.linkageSize + gFrame.parameterSize + gFrame.localsSize;
  if (!body) return 0;
  return AlignUp<int64_t>(body + SavedGprs() * kWordSize, kStackAlignment) + FprAreaSize();
}

bool UsesFprRoutines() {
  return gOptions.optimize_for_size && SavedFprs() > (gFunction.isLeaf ? kMaxInlineLeafFprs : 1);
}

bool SavesLinkRegister() { return !gFunction.isLeaf || UsesFprRoutines(); }

int32_t Displacement(int32_t offset) {
  if (!FitsSigned16(offset)) CError_ErrorTerm(ErrorCode::LocalDataTooLarge);
  return offset;
}

// The two directions in which the non-volatile registers travel.
struct Transfer {
  Opcode gpr;
  Opcode multiple;
  Opcode fpr;
  const char* routineFormat;
  RegAccess access;
};
constexpr Transfer kSave = {Opcode::Stw, Opcode::Stmw, Opcode::Stfd, "__save_fpr_%d", kUsed};
constexpr Transfer kRestore = {Opcode::Lwz, Opcode::Lmw, Opcode::Lfd, "__restore_fpr_%d", kDefined};

// Appends an instruction that also lists the registers from `first` up to 31.
void EmitWithRegisters(Opcode opcode, std::initializer_list<PCodeOperand> leading, PCodeArg first) {
  PCode* instr = PCode_NewInstruction(
      opcode, static_cast<int32_t>(leading.size()) + kPhysicalRegCount - first.reg);
  size_t index = 0;
  for (const PCodeOperand& operand : leading) PCode_SetArg(instr, index++, operand);
  for (; first.reg < kPhysicalRegCount; ++first.reg) instr->Arg(index++) = first;
  PCode_AppendInstruction(gPCode.current, instr);
}

void EmitSingleTransfer(Opcode opcode, PCodeArg reg, int32_t offset) {
  PCode_AppendInstruction(gPCode.current,
                          PCode_MakeAccess(opcode, reg, kStackPointer, nullptr, offset));
}

void TransferFprs(const Transfer& transfer) {
  const Reg first = kPhysicalRegCount - SavedFprs();
  if (UsesFprRoutines()) {
    ObjectRecord* routine = RuntimeObjects_NewFunction(Text_Format(transfer.routineFormat, first));
    EmitWithRegisters(Opcode::Bl, {SymbolArg(SymbolReference::Target, routine)},
                      FprArg(first, transfer.access));
    return;
  }
  for (Reg reg = kPhysicalRegCount; reg-- > first;)
    EmitSingleTransfer(transfer.fpr, FprArg(reg, transfer.access), StackFrame_FprSaveOffset(reg));
}

void TransferGprs(const Transfer& transfer) {
  const Reg first = kPhysicalRegCount - SavedGprs();
  if (SavedGprs() > (gOptions.optimize_for_size ? 1 : kMaxSingleGprs)) {
    EmitWithRegisters(transfer.multiple,
                      {GprArg(first, transfer.access), GprArg(kStackPointer, kUsed),
                       ImmediateArg(StackFrame_GprSaveOffset(first))},
                      GprArg(first + 1, transfer.access));
    return;
  }
  for (Reg reg = kPhysicalRegCount; reg-- > first;)
    EmitSingleTransfer(transfer.gpr, GprArg(reg, transfer.access), StackFrame_GprSaveOffset(reg));
}

// Completes the caller's parameter area, so that the variadic arguments lie in a row.
void StackFrame_SaveVarargRegisters() {
  for (Reg reg = CodeGen_FirstVariadicGpr(); reg <= kLastArgumentGpr; ++reg) {
    const int32_t slot = kLinkageAreaSize + (reg - kFirstArgumentGpr) * kWordSize;
    PCode_EmitStoreGpr(Opcode::Stw, reg, kStackPointer, nullptr, Displacement(gFrame.size + slot));
  }
}

int32_t StructAlignment(const StructType* type) {
  int32_t alignment = type->members ? 1 : type->alignment;
  for (const StructMember* m = type->members; m && alignment < kDoubleSize; m = m->next)
    alignment = std::max(alignment, StackFrame_TypeAlignment(m->type));
  return alignment;
}

int32_t ClassAlignment(const ClassType* type) {
  // The stored alignment covers the hidden pointers.
  int32_t alignment = std::max<int32_t>(type->alignment, 1);
  for (const BaseClass* base = type->bases; base; base = base->next)
    alignment = std::max(alignment, StackFrame_TypeAlignment(base->base));
  for (const MemberVar* m = type->dataMembers; m && alignment < kDoubleSize; m = m->next)
    alignment = std::max(alignment, StackFrame_TypeAlignment(m->type));
  return alignment;
}

}  // namespace

void StackFrame_Setup() {
  gFrame = {};
  if (!gFunction.isLeaf) gFrame.parameterSize = kMinParameterArea;
  if (!gFunction.isLeaf || gFunction.hasDynamicFrame) gFrame.linkageSize = kLinkageAreaSize;
  if (gFunction.hasDynamicFrame)
    gFrame.dummy = CodeGen_NewLocal(&TypeVoid, NameTable_Intern("<dummy>"));
}

void StackFrame_AllocateLocal(ObjectRecord* object) {
  gFrame.localsSize = AlignUp<int64_t>(gFrame.localsSize, StackFrame_TypeAlignment(object->type));
  object->varInfo->frameOffset = static_cast<int32_t>(gFrame.localsSize);
  gFrame.localsSize += object->type->size;
}

void StackFrame_ReserveParameterArea(int32_t size) {
  if (size > kLargestFrame) CError_ErrorTerm(ErrorCode::LocalDataTooLarge);
  gFrame.parameterSize = std::max(gFrame.parameterSize, size);
}

void StackFrame_Layout() {
  gFrame.localsSize = AlignUp<int64_t>(gFrame.localsSize, kDoubleSize);
  gFrame.parameterSize = AlignUp(gFrame.parameterSize, kDoubleSize);
  if (gFrame.linkageSize == 0 && FrameSize() <= kRedZoneSize) {
    gFrame.linkageSize = -static_cast<int32_t>(FrameSize());
    return;
  }
  gFrame.linkageSize = kLinkageAreaSize;
  if (FrameSize() > kLargestFrame) CError_ErrorTerm(ErrorCode::LocalDataTooLarge);
  gFrame.size = static_cast<int32_t>(FrameSize());
}

int32_t StackFrame_AddressOf(const ObjectRecord* object) {
  if (object->varInfo->isParameter)
    return gFrame.size + kLinkageAreaSize + object->varInfo->frameOffset;
  return gFrame.linkageSize + gFrame.parameterSize + object->varInfo->frameOffset;
}

int32_t StackFrame_GprSaveOffset(Reg reg) {
  return -FprAreaSize() - (kPhysicalRegCount - reg) * kWordSize;
}

int32_t StackFrame_FprSaveOffset(Reg reg) { return -(kPhysicalRegCount - reg) * kDoubleSize; }

void StackFrame_GeneratePrologue(PCodeBlock* block, bool isVariadic) {
  ScopedValue current(gPCode.current, block);
  if (SavesLinkRegister()) PCode_Emit(Opcode::Mflr, {GprArg(kLinkScratch, kDefined)});
  TransferFprs(kSave);
  TransferGprs(kSave);
  if (SavesLinkRegister())
    PCode_EmitStoreGpr(Opcode::Stw, kLinkScratch, kStackPointer, nullptr, kLinkRegisterOffset);
  if (gFrame.size)
    PCode_EmitStoreGpr(Opcode::Stwu, kStackPointer, kStackPointer, nullptr, -gFrame.size);
  if (gFunction.hasDynamicFrame) PCode_EmitIntR(Opcode::Mr, kFramePointer, kStackPointer);
  if (isVariadic) StackFrame_SaveVarargRegisters();
  block->flags |= kBlockPrologue;
}

void StackFrame_GenerateEpilogue(PCodeBlock* block) {
  ScopedValue current(gPCode.current, block);
  if (SavesLinkRegister()) {
    PCode_EmitLoadGpr(Opcode::Lwz, kLinkScratch, gRegisters.frameBase, nullptr,
                      gFrame.size + kLinkRegisterOffset);
  }
  if (gFunction.hasDynamicFrame)
    PCode_EmitLoadGpr(Opcode::Lwz, kStackPointer, kStackPointer, nullptr, 0);
  else if (gFrame.size)
    PCode_EmitAddAddress(kStackPointer, kStackPointer, nullptr, gFrame.size);
  TransferFprs(kRestore);
  if (SavesLinkRegister()) PCode_Emit(Opcode::Mtlr, {GprArg(kLinkScratch, kUsed)});
  TransferGprs(kRestore);
  PCode_Emit(Opcode::Blr);
  block->flags |= kBlockEpilogue;
}

void StackFrame_EmitAlloca(bool isConstant, Reg result, uint32_t size) {
  const Reg backChain = Registers_AllocGpr();
  PCode_EmitLoadGpr(Opcode::Lwz, backChain, kStackPointer, nullptr, 0);
  const int32_t step = static_cast<int32_t>(-AlignUp<uint32_t>(size, kStackAlignment));
  if (isConstant && FitsSigned16(step)) {
    PCode_EmitStoreGpr(Opcode::Stwu, backChain, kStackPointer, nullptr, step);
  } else {
    if (isConstant) Operands_LoadConstant(result, step);
    PCode_EmitStoreGprIndexed(Opcode::Stwux, backChain, kStackPointer, result);
  }
  PCode_EndBlock();
  gRegisters.gpr.Release(backChain);
  PCode_EmitAddAddress(result, kStackPointer, gFrame.dummy, 0);
}

void StackFrame_BuildTraceback(ByteBuffer& code, ObjectRecord* function) {
  const std::string_view name = CMangler_GetLinkName(function)->Text().substr(0, UINT16_MAX);
  TracebackHeader header;
  if (gOptions.cplusplus) header.language = TracebackHeader::kLanguageCPlusPlus;
  if (gFunction.hasDynamicFrame) header.frame |= TracebackHeader::kHasFramePointer;
  if (SavesLinkRegister()) header.frame |= TracebackHeader::kSavesLr;
  header.savedFprs = SavedFprs() | (gFrame.size ? TracebackHeader::kStoresBackChain : 0);
  header.savedGprs = SavedGprs();
  header.codeSize = code.size;
  header.nameLength = name.size();

  ByteWriter writer(code, Endian::Big);
  Record_Write(writer, header);
  writer.Text(name);
  if (gFunction.hasDynamicFrame) writer.U8(kFramePointer);
  writer.Align(kInstructionSize);
}

int32_t StackFrame_TypeAlignment(const TypeRecord* type) {
  type = StripEnum(StripArrays(type));
  switch (type->kind) {
    case TypeKind::Void:
    case TypeKind::Pointer:
    case TypeKind::MemberPointer: return kWordSize;
    case TypeKind::Integral:
    case TypeKind::Floating: return type->size;
    case TypeKind::Struct: return StructAlignment(type->As<StructType>());
    case TypeKind::Class: return ClassAlignment(type->As<ClassType>());
    case TypeKind::Bitfield: return StackFrame_TypeAlignment(type->As<BitfieldType>()->base);
    default: CError_InternalError();
  }
}
