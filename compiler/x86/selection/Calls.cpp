// Calls. Arguments are pushed from the last to the first and removed by the caller, or by a
// __stdcall callee. `this` is evaluated last and travels in ECX, but on top of the stack to a
// __stdcall member. Results come back in EAX, EDX:EAX or ST(0); a callee that fills a hidden result
// returns its address.

#include <algorithm>
#include <numeric>

#include "common/support/MemPool.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/ClassRecords.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/target/TargetTraits.h"
#include "compiler/x86/selection/Selection.h"

namespace {

using enum X86Opcode;

// A pointer to member function.
constexpr int32_t kMemberAdjustment = 0;
constexpr int32_t kMemberSlot = 4;    // negative for a function that is not virtual
constexpr int32_t kMemberTarget = 8;  // that function, or the offset of the table pointer

// A larger aggregate is copied onto the stack rather than pushed word by word.
constexpr int32_t kLargestPushedBlock = 256;

bool IsMemberPointerCall(const ExprNode* call) {
  const ExprNode* callee = call->call.callee;
  return callee->kind == EOBJREF &&
         (callee->object == gRuntime.ptmfCall || callee->object == gRuntime.ptmfScall);
}

// The type whose slot the call dispatches through, or null.
const FunctionType* NewCG_IsVirtualCall(const ExprNode* callee) {
  const bool isVirtual = callee->kind == EOBJREF && !(callee->flags & kExprDirectCall) &&
                         callee->object->dataKind == DataKind::VirtualFunction;
  return isVirtual ? callee->object->Function() : nullptr;
}

bool ContainsAlloca(ExprNode* node) {
  if (!node->containsCall) return false;
  bool found = IsCallKind(node->kind) && NewCG_IntrinsicOf(node) == Intrinsic::Alloca;
  ForEachOperand(node, [&](ExprNode* operand) { found = found || ContainsAlloca(operand); });
  return found;
}

// Pushing

void EmitPush(const X86Operand& value, X86SizeCode size = Dword) {
  InstrList_Append1(Push, value, size);
}

X86Operand ReserveStack(int32_t size) {
  NewCG_Emit(Sub, kOperandEsp, Oper_MakeImmediate(size), Dword);
  return Oper_MakeRegisterMemory(kEsp, 0);
}

int32_t StackBytes(const TypeRecord* type) {
  return (type->size + kWordBytes - 1) / kWordBytes * kWordBytes;
}

// Nothing beyond the object's last byte is read.
void PushMemory(const X86Operand& memory, const TypeRecord* type) {
  if (type->size > kLargestPushedBlock)
    return NewCG_CopyBlock(ReserveStack(StackBytes(type)), memory, type->size);

  const int32_t tail = type->size % kWordBytes, words = type->size - tail;
  const X86Operand rest = memory.Displaced(words);
  if (tail == 3) {
    EmitPush(NewCG_LoadTemporary(rest.Displaced(2), Byte), Word);
    EmitPush(NewCG_LoadTemporary(rest, Word), Word);
  } else if (tail) {
    EmitPush(NewCG_LoadTemporary(rest, tail == 1 ? Byte : Word));
  }
  for (int32_t offset = words; offset > 0; offset -= kWordBytes)
    EmitPush(memory.Displaced(offset - kWordBytes));
}

void PushScalar(const X86Operand& value, X86SizeCode size) {
  const bool isWholeWord = size == Dword || value.Is(X86OperandKind::FrameSlot);
  const bool needsRegister = value.IsMemory() && (!isWholeWord || NewCG_PrefersSpeed());
  EmitPush(needsRegister ? NewCG_LoadTemporary(value, size) : value);
}

void PushHalves(const Halves& value) {
  EmitPush(value.high);
  EmitPush(value.low);
}

void PushValue(const X86Operand& value, const TypeRecord* type) {
  const ValueClass valueClass = NewCG_ValueClass(type);
  if (value.Is(X86OperandKind::FpuStack))
    InstrList_Append1(Fstp, ReserveStack(type->size), NewCG_TypeSizeCode(type));
  else if (valueClass == ValueClass::Scalar)
    PushScalar(value, NewCG_TypeSizeCode(type));
  else if (valueClass == ValueClass::Pair)
    PushHalves(NewCG_HalvesOf(value));
  else if (valueClass != ValueClass::None)
    PushMemory(value, type);
}

// The value in a place that nothing else writes.
X86Operand Hold(const X86Operand& value, const TypeRecord* type) {
  const ValueClass valueClass = NewCG_ValueClass(type);
  if (valueClass == ValueClass::Scalar)
    return value.IsConstant() ? value : NewCG_InTemporary(value, NewCG_TypeSizeCode(type));
  if (valueClass == ValueClass::Pair) return NewCG_LoadPair(NewCG_HalvesOf(value));
  const X86Operand slot = NewCG_NewFrameSlot(type->size);
  if (value.IsMemory())
    NewCG_CopyBlock(slot, value, type->size);
  else
    InstrList_Append1(Fstp, slot, NewCG_TypeSizeCode(type));
  return slot;
}

// The arguments of a call that is made, and not replaced, are pushed from the last. The list may
// start with a hidden result, `this` and a member pointer. That pointer has to end on top of the
// stack, and `this` comes last.
void OrderPushedArguments(const ExprNode* call, std::span<int32_t> order) {
  std::iota(order.begin(), order.end(), 0);
  const FunctionType* type = call->call.functionType;
  if (CClass_TakesThisArgument(type) && CMachine_IsStructReturn(type)) {
    std::swap(order[0], order[1]);
    if (IsMemberPointerCall(call)) std::swap(order[1], order[2]);
  }
  std::ranges::reverse(order);
}

struct Argument {
  ExprNode* node;
  X86Operand held;  // its value, when it was evaluated ahead of the pushes

  const TypeRecord* Type() const { return IsArray(node->type) ? &TypeVoidPtr : node->type; }
  bool IsHeld() const { return !held.Is(X86OperandKind::None); }
  X86Operand Evaluate() const { return IsHeld() ? held : NewCG_GenValue(node); }
  void EvaluateAhead() { held = Hold(Evaluate(), Type()); }
};

class CallBuilder {
 public:
  explicit CallBuilder(ExprNode* call)
      : call_(call),
        type_(call->call.functionType),
        isStdcall_(type_->flags & kFuncStdcall),
        callee_{call->call.callee, {}} {
    ListArguments();
  }

  void Generate() {
    // _alloca moves ESP, which it must not do between the pushes.
    if (gNewCG.usesAlloca && ContainsAlloca(call_)) EvaluateAhead();
    if (!CClass_TakesThisArgument(type_)) {
      PushArguments(arguments_);
      return EmitCall(callee_.Evaluate(), {});
    }
    if (isStdcall_ && IsMemberPointerCall(call_)) return CallThroughMemberPointer();
    PushArguments(arguments_.first(arguments_.size() - 1));
    CallMember(arguments_.back().Evaluate());
  }

 private:
  // In the order of their evaluation, which is also that of the pushes.
  void ListArguments() {
    int32_t count = 0;
    for (const ExprList* cell = call_->call.arguments; cell; cell = cell->next) ++count;
    ExprNode** written = functionPool.NewArray<ExprNode*>(count);
    int32_t position = 0;
    for (const ExprList* cell = call_->call.arguments; cell; cell = cell->next)
      written[position++] = cell->expr;
    arguments_ = {functionPool.NewArray<Argument>(count), static_cast<size_t>(count)};
    const std::span order(functionPool.NewArray<int32_t>(count), arguments_.size());
    OrderPushedArguments(call_, order);
    for (int32_t step = 0; step < count; ++step) arguments_[step] = {written[order[step]], {}};
  }

  void EvaluateAhead() {
    for (Argument& argument : arguments_) argument.EvaluateAhead();
    if (callee_.node->hasSideEffects) callee_.held = NewCG_InTemporary(callee_.Evaluate());
  }

  void PushArguments(std::span<const Argument> arguments) {
    for (const Argument& argument : arguments) {
      const TypeRecord* type = argument.Type();
      if (argument.node->kind == EINTCONST && type->size == kPairBytes)
        PushHalves(NewCG_GenHalves(argument.node));
      else
        PushValue(argument.Evaluate(), type);
      pushedBytes_ += StackBytes(type);
    }
  }

  void CallMember(X86Operand self) {
    const FunctionType* slot = NewCG_IsVirtualCall(callee_.node);
    X86Operand target;
    if (slot) {
      self = NewCG_InRegister(self);
      const X86Operand table =
          NewCG_LoadTemporary(NewCG_Dereference(self).Displaced(slot->cls->vtable->vptrOffset));
      target = NewCG_Dereference(table).Displaced(slot->vtableOffset);
    } else {
      self = NewCG_ProtectValue(self, Dword, callee_.node);
      target = callee_.Evaluate();
    }
    PassThisAndCall(self, target);
  }

  // The run-time routine can't find its own argument beneath a pushed `this`.
  void CallThroughMemberPointer() {
    PushArguments(arguments_.first(arguments_.size() - 2));
    const X86Operand record =
        NewCG_Dereference(NewCG_InTemporary(arguments_.last(2).front().Evaluate()));
    const X86Operand self = NewCG_InTemporary(arguments_.back().Evaluate());
    NewCG_Emit(Add, self, record.Displaced(kMemberAdjustment), Dword);

    const X86Operand target = NewCG_LoadTemporary(record.Displaced(kMemberTarget));
    const X86Operand found = NewCG_NewLabel();
    NewCG_Emit(Cmp, record.Displaced(kMemberSlot), kZero, Dword);
    NewCG_Jump(Jl, found);
    NewCG_Emit(Add, target, self, Dword);
    NewCG_Move(target, NewCG_Dereference(target));
    NewCG_Emit(Add, target, record.Displaced(kMemberSlot), Dword);
    NewCG_Move(target, NewCG_Dereference(target).Displaced(-kTarget.memberSlotBias));
    NewCG_DefineLabel(found);
    PassThisAndCall(self, target);
  }

  void PassThisAndCall(const X86Operand& self, const X86Operand& target) {
    if (isStdcall_) {
      EmitPush(self);
      pushedBytes_ += kWordBytes;
      return EmitCall(target, {});
    }
    NewCG_Move(kOperandEcx, self);
    EmitCall(target, kOperandEcx);
  }

  void EmitCall(X86Operand target, const X86Operand& registerArgument) {
    const bool isDirect = target.Is(X86OperandKind::SymbolAddress);
    if (!isDirect && target.IsConstant()) target = NewCG_LoadTemporary(target);
    // The routine that calls through a member pointer takes that pointer off the stack.
    const int32_t popped = isStdcall_ ? pushedBytes_ : IsMemberPointerCall(call_) ? kWordBytes : 0;

    X86Instr* instruction = InstrList_Append1(Call, target, isDirect ? Near : Dword);
    if (popped) instruction->operands[1] = Oper_MakeImmediate(popped);
    instruction->operands[2] = registerArgument;
    NewCG_NoteCall();
    if (pushedBytes_ > popped)
      NewCG_Emit(Add, kOperandEsp, Oper_MakeImmediate(pushedBytes_ - popped), Dword);
  }

  ExprNode* call_;
  const FunctionType* type_;
  bool isStdcall_;
  Argument callee_;
  std::span<Argument> arguments_;
  int32_t pushedBytes_ = 0;
};

}  // namespace

void NewCG_NoteCall() {
  gNewCG.noCallSeen = false;
  if (!gOptions.exceptions || !gNewCG.actions) return;
  InstrList_Append1(ExceptionMark, Oper_MakeActions(gNewCG.actions), Byte);
}

void NewCG_ArgumentOrder(const ExprNode* call, std::span<int32_t> order) {
  // An intrinsic takes its arguments as they are written.
  if (NewCG_IntrinsicOf(call) != Intrinsic::None) return std::iota(order.begin(), order.end(), 0);
  OrderPushedArguments(call, order);
}

X86Operand NewCG_GenCall(ExprNode* call, bool valueNeeded) {
  if (NewCG_IntrinsicOf(call) != Intrinsic::None) return NewCG_GenIntrinsic(call, valueNeeded);
  CallBuilder(call).Generate();

  if (IsFloating(call->call.functionType->returnType)) {
    if (!valueNeeded) NewCG_PopFloat();
    return kSt0;
  }
  if (!valueNeeded) return kZero;
  if (call->type->size == kPairBytes) return NewCG_LoadPair({kOperandEax, kOperandEdx});
  return NewCG_LoadTemporary(kOperandEax);
}
