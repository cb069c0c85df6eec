// The calling sequence. Every argument owns a place in the caller's parameter area; the first
// eight words of that area travel in r3 to r10 instead, and floating values in f1 to f13, in which
// case their words are skipped. An indirect call goes through glue with its target in r12.
//
// Arguments that contain calls are evaluated before any other and kept safe. Then the stack is
// filled, and the registers last.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>

#include "common/support/MemPool.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/model/ClassRecords.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/ppc/codegen/CodeGen.h"
#include "compiler/ppc/codegen/StackFrame.h"
#include "compiler/ppc/selection/InstrSelection.h"
#include "compiler/ppc/selection/StructMoves.h"

namespace {

constexpr Reg kPastArgumentGprs = kLastArgumentGpr + 1;

// An expression whose value may have been computed ahead of its use.
struct CallOperand {
  ExprNode* expr = nullptr;
  bool evaluated = false;
  Operand value;
  ObjectRecord* spill = nullptr;  // holds the registers of `value`, when there is one
};

struct ArgumentInfo : CallOperand {
  int32_t offset = 0;  // in the parameter area
  int32_t words = 0;
  Reg gpr = kAnyReg;  // of the first word
  Reg fpr = kAnyReg;
  bool onStack = false;   // all of it is stored; with a GPR, the leading words are loaded back
  bool promoted = false;  // no prototype describes it: a whole word or a double is passed

  TypeRecord* Type() const { return expr->type; }
  Operand Slot() const { return Operand::At(kStackPointer, kLinkageAreaSize + offset); }
  Reg LastGpr() const { return std::min(gpr + words - 1, kLastArgumentGpr); }
};

struct CallInfo {
  std::span<ArgumentInfo> arguments;
  CallOperand callee;
  CallOperand memberPointer;  // of a call through a pointer to member function: travels in r12
  bool hasHiddenResult = false;
  RegMask gprs = 0;
  RegMask fprs = 0;
};

// Placement

class ArgumentPlacer {
 public:
  explicit ArgumentPlacer(CallInfo& call) : call_(call) {}

  void Place(ArgumentInfo& argument, bool isDeclared, bool isVariadic) {
    const TypeRecord* type = argument.Type();
    argument.promoted = !isDeclared;
    argument.offset = offset_;
    argument.words = IsFloating(type) && !isDeclared ? 2 : WordCount(type);
    const Reg gpr = kFirstArgumentGpr + offset_ / kWordSize;
    offset_ += argument.words * kWordSize;

    if (IsFloating(type) && !isVariadic) {
      argument.onStack = nextFpr_ > kLastArgumentFpr;
      if (!argument.onStack) call_.fprs |= MaskOf(argument.fpr = nextFpr_++);
    } else if (gpr > kLastArgumentGpr || argument.words == 0) {
      argument.onStack = true;
    } else {
      argument.gpr = gpr;
      argument.onStack = gpr + argument.words > kPastArgumentGprs && !Is64Bit(type);
      call_.gprs |= MaskOfRange(gpr, argument.LastGpr());
    }
  }

  int32_t AreaSize() const { return offset_; }

 private:
  CallInfo& call_;
  int32_t offset_ = 0;
  Reg nextFpr_ = kFirstArgumentFpr;
};

// The arguments of a call that has no more than this many are kept in the frame of its selection,
// which the cache holds, rather than in fresh memory of the function pool.
constexpr size_t kArgumentsInFrame = 4;

struct ArgumentRoom {
  alignas(ArgumentInfo) std::byte bytes[kArgumentsInFrame * sizeof(ArgumentInfo)];

  ArgumentInfo* Take(size_t count) {
    if (count > kArgumentsInFrame) return functionPool.NewArray<ArgumentInfo>(count);
    auto* arguments = reinterpret_cast<ArgumentInfo*>(bytes);
    std::uninitialized_value_construct_n(arguments, count);
    return arguments;
  }
};
static_assert(std::is_trivially_destructible_v<ArgumentInfo>);

CallInfo InstrSelection_AssignArguments(const ExprNode* node, ArgumentRoom& room) {
  const FunctionType* function = node->call.functionType;
  CallInfo call;
  call.callee.expr = node->call.callee;
  call.hasHiddenResult = CMachine_IsStructReturn(function);

  size_t count = 0;
  for (ExprList* cell = node->call.arguments; cell; cell = cell->next) ++count;
  ArgumentInfo* const arguments = room.Take(count);
  ArgumentInfo* end = arguments;
  ArgumentPlacer placer(call);
  auto place = [&](ExprNode* expr, bool isDeclared, bool isVariadic) {
    end->expr = expr;
    placer.Place(*end++, isDeclared, isVariadic);
  };

  ExprList* cell = node->call.arguments;
  const FunctionArgument* declared = function->args;
  if (call.hasHiddenResult) place(std::exchange(cell, cell->next)->expr, true, false);
  if (function->flags & kFuncMemberPointerTarget) {
    call.memberPointer.expr = std::exchange(cell, cell->next)->expr;
    declared = declared->next;
  }
  for (; cell; cell = cell->next) {
    place(cell->expr, IsDeclaredArgument(declared), declared == &EllipsisArgument);
    if (IsDeclaredArgument(declared)) declared = declared->next;
  }

  call.arguments = {arguments, end};
  StackFrame_ReserveParameterArea(placer.AreaSize());
  return call;
}

// Evaluation ahead of time

// The registers of a value or an address as a value of their own.
Operand RegistersOf(const Operand& operand) {
  const bool isValue = operand.kind == OpFpr || operand.kind == OpGprPair;
  return isValue ? operand : Operand::Gpr(operand.reg);
}

TypeRecord* SpillType(const Operand& registers) {
  if (registers.kind == OpFpr) return &TypeDouble;
  return registers.kind == OpGprPair ? &TypeLongLong : &TypeLong;
}

// Keeps a value in call-safe registers, or in a temporary when those have run out.
void InstrSelection_PreserveArgument(CallOperand& operand) {
  Operand& value = operand.value;
  if (value.kind == OpGprIndexed) Operands_LoadGpr(value, &TypeVoidPtr);
  if (value.kind == OpMemIndexed) StructMoves_MakeAddressable(value, 0);

  const RegisterFile& file = value.File();
  const int needed = file.IsVolatile(value.reg) + file.IsVolatile(value.regHi);
  if (gRegisters.useVirtualRegisters || needed <= file.CountFreeNonVolatile()) {
    Operands_PreserveAcrossCall(value);
    return;
  }
  const Operand registers = RegistersOf(value);
  operand.spill = CodeGen_GetTemporary(SpillType(registers));
  Operands_Store(registers, Operand::In(operand.spill), operand.spill->type);
  Operands_Release(registers);
}

void PreEvaluate(CallOperand& operand) {
  if (!operand.expr || !operand.expr->containsCall) return;
  operand.value = InstrSelection_Generate(operand.expr);
  operand.evaluated = true;
  InstrSelection_PreserveArgument(operand);
}

void InstrSelection_PreEvaluateArguments(CallInfo& call) {
  for (size_t i = call.arguments.size(); i--;) PreEvaluate(call.arguments[i]);
  PreEvaluate(call.callee);
  PreEvaluate(call.memberPointer);
}

Operand Fetch(const CallOperand& operand, Hint hint = {}) {
  if (!operand.evaluated) return InstrSelection_Generate(operand.expr, hint);
  Operand value = operand.value;
  if (operand.spill) {
    const bool isAddress = value.IsMemory();
    Operand registers = Operand::In(operand.spill);
    Operands_Load(registers, operand.spill->type, isAddress ? Hint() : hint);
    value.reg = registers.reg;
    value.regHi = registers.regHi;
  }
  return value;
}

Operand FetchValue(const ArgumentInfo& argument, Hint hint = {}) {
  Operand value = Fetch(argument, hint);
  if (argument.promoted && IsWordScalar(argument.Type()))
    Operands_Extend(value, argument.Type(), hint.reg);
  else
    Operands_Load(value, argument.Type(), hint);
  return value;
}

// The parameter area

void StoreInSlot(const ArgumentInfo& argument, const Operand& value) {
  const TypeRecord* type = argument.Type();
  if (value.kind == OpGpr) type = &TypeLong;
  if (value.kind == OpFpr && argument.promoted) type = &TypeDouble;
  Operands_Store(value, argument.Slot(), type);
  Operands_Release(value);
}

void InstrSelection_StoreStackArgument(const ArgumentInfo& argument) {
  if (FitsRegisters(argument.Type()))
    StoreInSlot(argument, FetchValue(argument));
  else
    StructMoves_Copy(argument.Slot(), Fetch(argument), argument.Type()->size);
}

// Registers

// Loads the words of an argument from memory. The register that is the base is loaded last.
void LoadWords(const ArgumentInfo& argument, Operand memory) {
  if (argument.words > 1) StructMoves_MakeAddressable(memory, argument.words * kWordSize);
  auto load = [&](Reg reg) {
    Operands_ReadGpr(reg, memory.Displaced((reg - argument.gpr) * kWordSize), &TypeLong);
  };
  for (Reg reg = argument.gpr; reg <= argument.LastGpr(); ++reg) {
    if (reg != memory.reg) load(reg);
  }
  if (memory.reg >= argument.gpr && memory.reg <= argument.LastGpr()) load(memory.reg);
  Operands_Release(memory);
  for (Reg reg = argument.gpr; reg <= argument.LastGpr(); ++reg) gRegisters.gpr.Hold(reg);
}

// A floating value of the variadic part travels as the two words of a double.
void LoadFloatIntoGprs(const ArgumentInfo& argument) {
  Operand value = Fetch(argument);
  if (!value.IsMemory() || IsSingle(argument.Type())) {
    Operands_LoadFpr(value, argument.Type());
    StoreInSlot(argument, value);
    value = argument.Slot();
  }
  LoadWords(argument, value);
}

// A 64-bit integer whose high word goes in r10 has its low word on the stack.
void LoadStraddlingPair(const ArgumentInfo& argument) {
  const Operand value = FetchValue(argument);
  Operands_StoreGpr(value.reg, argument.Slot().Displaced(kWordSize), &TypeLong);
  Operands_Finish(Operands_Move(Operand::Gpr(argument.gpr), Operand::Gpr(value.regHi)), {value});
}

void LoadArgument(const ArgumentInfo& argument) {
  const TypeRecord* type = argument.Type();
  if (!FitsRegisters(type)) return LoadWords(argument, Fetch(argument));
  if (IsFloating(type) && argument.gpr) return LoadFloatIntoGprs(argument);
  if (Is64Bit(type) && argument.gpr == kLastArgumentGpr) return LoadStraddlingPair(argument);

  const Hint home = IsFloating(type) ? Hint(argument.fpr)
                    : Is64Bit(type)  ? Hint(argument.gpr + 1, argument.gpr)
                                     : Hint(argument.gpr);
  const Operand target = Operands_NewRegisters(type, home);
  Operands_Move(target, FetchValue(argument, home));
}

void LoadArguments(const CallInfo& call) {
  for (const ArgumentInfo& argument : call.arguments) {
    if (argument.onStack) InstrSelection_StoreStackArgument(argument);
  }
  for (const ArgumentInfo& argument : call.arguments) {
    if (argument.onStack && argument.gpr) LoadWords(argument, argument.Slot());
  }
  for (const ArgumentInfo& argument : call.arguments) {
    if (!argument.onStack) LoadArgument(argument);
  }
}

// The call itself

void LoadGlueRegister(const CallOperand& operand) {
  Operand value = Fetch(operand, kGlueGpr);
  Operands_LoadGpr(value, &TypeVoidPtr, kGlueGpr);
  Operands_Move(Operand::Gpr(kGlueGpr), value);
}

void InstrSelection_LoadVirtualFunction(const ClassType* cls, int32_t slotOffset, Reg object) {
  auto loadWord = [](Reg base, int32_t offset) {
    Operand word = Operands_AddAddress(Operand::Gpr(base), Operand::Immediate(offset), kGlueGpr);
    Operands_Indirect(word, nullptr);
    Operands_ReadGpr(kGlueGpr, word, &TypeVoidPtr);
    return kGlueGpr;
  };
  if (cls->flags & kClassHandleBased) object = loadWord(object, 0);
  loadWord(loadWord(object, cls->vtable->vptrOffset), slotOffset);
}

void InstrSelection_CallThroughR12(ObjectRecord* routine, const CallInfo& call) {
  PCode_EmitCall(routine, true, call.gprs | MaskOf(kGlueGpr), call.fprs);
}

void EmitCallInstruction(const CallInfo& call) {
  const ExprNode* callee = call.callee.expr;
  ObjectRecord* const glue = RuntimeObjects_Get(RuntimeRoutine::PointerGlue);
  ClassType* cls;
  int32_t slotOffset;
  if (!CodeGen_IsFunctionReference(callee)) {
    LoadGlueRegister(call.callee);
    InstrSelection_CallThroughR12(glue, call);
  } else if (!(callee->flags & kExprDirectCall) &&
             CParser_GetVirtualFunctionSlot(callee->object, &cls, &slotOffset)) {
    InstrSelection_LoadVirtualFunction(cls, slotOffset, kFirstArgumentGpr + call.hasHiddenResult);
    InstrSelection_CallThroughR12(glue, call);
  } else if (call.memberPointer.expr) {
    LoadGlueRegister(call.memberPointer);
    InstrSelection_CallThroughR12(callee->object, call);
  } else {
    PCode_EmitCall(callee->object, InstrSelection_NeedsTOCRestore(callee->object), call.gprs,
                   call.fprs);
  }
}

Operand TakeResult(const TypeRecord* type) {
  Registers_FreeVolatiles();
  return Operands_Finish(Operands_ResultRegisters(type), {});
}

}  // namespace

Operand InstrSelection_GenCall(ExprNode* node) {
  Registers_CheckFreed();
  ArgumentRoom room;
  CallInfo call = InstrSelection_AssignArguments(node, room);
  InstrSelection_PreEvaluateArguments(call);
  LoadArguments(call);
  EmitCallInstruction(call);
  return TakeResult(call.hasHiddenResult ? &TypeVoid : node->type);
}

Operand InstrSelection_CallRuntime(RuntimeRoutine routine, std::initializer_list<Operand> arguments,
                                   const TypeRecord* resultType) {
  std::array<GprMove, kPastArgumentGprs - kFirstArgumentGpr> moves;
  size_t moveCount = 0;
  RegMask gprs = 0, fprs = 0;
  auto passWord = [&](Reg source) {
    const Reg target = kFirstArgumentGpr + static_cast<Reg>(moveCount);
    moves[moveCount++] = {target, source};
    gprs |= MaskOf(target);
  };
  for (const Operand& argument : arguments) {
    if (argument.kind == OpFpr) {
      Operands_Copy(Operand::Fpr(kFirstArgumentFpr), argument);
      fprs = MaskOf(kFirstArgumentFpr);
    } else {
      if (argument.kind == OpGprPair) passWord(argument.regHi);
      passWord(argument.reg);
    }
    Operands_Release(argument);
  }
  Operands_MoveGprs({moves.data(), moveCount});
  Registers_CheckFreed();
  PCode_EmitCall(RuntimeObjects_Get(routine), false, gprs, fprs);
  return TakeResult(resultType);
}

bool InstrSelection_NeedsTOCRestore(const ObjectRecord* callee) {
  if (callee->storage == StorageClass::Static && !callee->Function()->IsMember()) return false;
  return !(callee->useFlags & (kUseEmitted | kUseInternal));
}
