// The intrinsics: one table gives each its declaration, its instruction and the way in which its
// arguments become that instruction's operands.

#include "compiler/ppc/selection/Intrinsics.h"

#include <algorithm>

#include "common/support/NameTable.h"
#include "common/support/ScopeGuards.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/ppc/codegen/CodeGen.h"
#include "compiler/ppc/codegen/StackFrame.h"
#include "compiler/ppc/selection/InstrSelection.h"
#include "compiler/ppc/selection/StructMoves.h"

namespace {

// Declares the built-in functions to the front end and expands calls to them in line. A row of
// kIntrinsics drives both halves: Declare turns its signature letters into a function type and
// stores the row number in the function object, and Intrinsics_Expand uses that number to find the
// row again, collects the arguments and calls the row's expander. Intrinsics_Declare, or
// Intrinsics_Rebind after a precompiled header, must fill intrinsicTable before Intrinsics_Get and
// Intrinsics_IsIntrinsic can use it. An expander typically generates its arguments, emits the
// instruction and settles register ownership through Operands_Finish.
constexpr size_t kMaxArguments = 5;
// Alignment to 16 bytes: ExpandAlloca clears this many low bits.
constexpr int kLog2StackAlignment = 4;

// A call that is being expanded.
struct Expansion {
  ExprNode* call;
  Opcode opcode;
  Reg hint;
  // Filled from the front in source order. The longest signature, that of __rlwimi, has five
  // parameters; entries beyond a function's own parameters stay null.
  std::array<ExprNode*, kMaxArguments> args;
};

Operand GenWord(ExprNode* node) { return InstrSelection_GenWord(node); }

// The passes work within blocks, so nothing moves across an instruction that has one to itself.
Operand ExpandBarrier(const Expansion& e) {
  PCode_SplitBlock();
  PCode_Emit(e.opcode);
  PCode_SplitBlock();
  return Operand::Void();
}

Operand ExpandUnaryInt(const Expansion& e) {
  return InstrSelection_GenUnaryInt(e.opcode, e.args[0], e.hint);
}

Operand ExpandBinaryInt(const Expansion& e) {
  return InstrSelection_GenBinaryInt(e.opcode, e.args[0], e.args[1], e.hint);
}

Operand ExpandUnaryFloat(const Expansion& e) {
  return InstrSelection_GenUnaryFloat(e.opcode, e.args[0], e.hint);
}

Operand ExpandTernaryFloat(const Expansion& e) {
  // __fsel comes this way too, as fsel has the same form with three source registers.
  return InstrSelection_GenMultiplyAdd(e.opcode, e.args[0], e.args[1], e.args[2], e.hint);
}

// (x ^ sign) - sign
Operand ExpandAbs(const Expansion& e) {
  // For x = -5 the sign is -1, the exclusive or gives 4 and subtracting -1 gives 5. For x >= 0 the
  // sign is 0 and nothing changes. The most negative value comes back as itself.
  const Operand x = GenWord(e.args[0]);
  const Operand d = Operand::Gpr(gRegisters.gpr.Destination(e.hint, x.reg));
  const Operand sign = Operand::Gpr(Registers_AllocGpr());
  PCode_EmitIntImmediate(Opcode::Srawi, sign.reg, x.reg, kWordBits - 1);
  // x is read here for the last time, so d may share its register; sign is needed once more and
  // has one of its own.
  PCode_EmitIntRR(Opcode::Xor, d.reg, sign.reg, x.reg);
  PCode_EmitIntRR(Opcode::Subf, d.reg, sign.reg, d.reg);
  return Operands_Finish(d, {x, sign});
}

Operand ExpandReadFpscr(const Expansion& e) {
  const Operand d = Operands_NewRegisters(&TypeDouble, e.hint);
  // With a block to itself, the read can't trade places with floating-point instructions that
  // change the status.
  PCode_SplitBlock();
  PCode_EmitMoveFromFpscr(d.reg);
  PCode_SplitBlock();
  return d;
}

// Sets the FPSCR to the argument and returns what it held before, so the old contents must be read
// ahead of the write. If the call's value is discarded, that read is left out and the result is
// Void.
Operand ExpandSwapFpscr(const Expansion& e) {
  const Operand x = InstrSelection_GenValue(e.args[0]);
  Operand old = Operand::Void();
  PCode_SplitBlock();
  if (!e.call->valueDiscarded) {
    // A hint that names x is dropped, or the old status would overwrite the new one before it is
    // moved to the FPSCR.
    old = Operands_NewRegisters(&TypeDouble, x.Names(e.hint) ? kAnyReg : e.hint);
    PCode_EmitMoveFromFpscr(old.reg);
    PCode_SplitBlock();
  }
  PCode_EmitMoveToFpscr(x.reg);
  PCode_SplitBlock();
  return Operands_Finish(old, {x});
}

Operand ExpandAlloca(const Expansion& e) {
  ExprNode* size = e.args[0];
  if (size->kind == EINTCONST) {
    const Operand result = Operands_NewRegisters(&TypeVoidPtr, e.hint);
    StackFrame_EmitAlloca(true, result.reg, size->intValue.Low());
    return result;
  }
  // The stack grows downward, so the step is negative, and clearing its low four bits rounds the
  // size up to a multiple of 16: 20 becomes -20 and then -32.
  const Operand step =
      InstrSelection_GenRotateAndMask(InstrSelection_GenUnaryInt(Opcode::Neg, size, kAnyReg), 0,
                                      {0, kWordBits - 1 - kLog2StackAlignment}, e.hint);
  // The register that brings the step in is also the one returned as the value of the call.
  StackFrame_EmitAlloca(false, step.reg, 0);
  return step;
}

// The two registers of an indexed instruction; the first may be r0, which stands for zero.
Operand GenIndexedAddress(ExprNode* pointer, ExprNode* offset) {
  // Anything but a literal zero offset takes two registers.
  if (offset->kind != EINTCONST || !offset->intValue.IsZero()) {
    const auto [base, index] = InstrSelection_GenOperands(pointer, offset, GenWord);
    return {.kind = OpGprIndexed, .reg = base.reg, .index = index.reg};
  }
  Operand address = InstrSelection_Generate(pointer);
  // An address that is already the sum of two registers is used as it is.
  if (address.kind == OpGprIndexed) return address;
  // The pointer goes into the index and the base is left at register 0, because r0 reads as zero
  // only in the base position.
  return {.kind = OpGprIndexed, .index = Operands_LoadGpr(address, &TypeVoidPtr)};
}

Operand ExpandReversedLoad(const Expansion& e) {
  const Operand address = GenIndexedAddress(e.args[0], e.args[1]);
  // The load reads its address before it writes d, so either address register may be reused.
  const Operand d = Operand::Gpr(gRegisters.gpr.Destination(e.hint, address.reg, address.index));
  PCode_EmitLoadGprIndexed(e.opcode, d.reg, address.reg, address.index);
  return Operands_Finish(d, {address});
}

Operand ExpandReversedStore(const Expansion& e) {
  Operand value = InstrSelection_GenValue(e.args[0]);
  // The value is generated before the address, so a call in the address arguments would destroy it
  // in a volatile register.
  if (e.args[1]->containsCall || e.args[2]->containsCall) Operands_PreserveAcrossCall(value);
  const Operand address = GenIndexedAddress(e.args[1], e.args[2]);
  PCode_EmitStoreGprIndexed(e.opcode, value.reg, address.reg, address.index);
  return Operands_Finish(Operand::Void(), {value, address});
}

Operand ExpandCacheOp(const Expansion& e) {
  PCode_SplitBlock();
  // Generated after the split, so the address computation may share the block of the cache
  // instruction; the second split keeps later code behind it.
  const Operand address = GenIndexedAddress(e.args[0], e.args[1]);
  PCode_EmitCacheOp(e.opcode, address.reg, address.index);
  PCode_SplitBlock();
  return Operands_Finish(Operand::Void(), {address});
}

// __strcpy stays an ordinary call, and __memcpy falls back on this when its length isn't a
// constant.
Operand ExpandCall(const Expansion& e) { return InstrSelection_GenCall(e.call); }

Operand ExpandMemcpy(const Expansion& e) {
  if (e.args[2]->kind != EINTCONST) return ExpandCall(e);
  // The source is generated first, which makes it the operand that a call in the destination
  // argument could destroy.
  Operand source = InstrSelection_Generate(e.args[1]);
  Operands_Indirect(source, nullptr);
  if (e.args[0]->containsCall) Operands_PreserveAcrossCall(source);

  Operand address = InstrSelection_Generate(e.args[0]);
  const bool isUsed = !e.call->valueDiscarded;
  if (isUsed) {
    // The call's value is the destination pointer, so it needs a register that outlives the copy.
    // Operands_Release frees held registers, and a locked one isn't held, so consuming
    // destination, which names the same register, doesn't give it up. The lock must be taken
    // before the copy and undone before address is returned.
    Operands_LoadGpr(address, &TypeVoidPtr);
    Operands_Lock(address);
  }
  Operand destination = address;
  Operands_Indirect(destination, nullptr);
  StructMoves_Copy(destination, source, e.args[2]->intValue.SignedLow());
  if (!isUsed) return Operand::Void();
  Operands_Unlock(address);
  return address;
}

// The rotate instructions encode their mask bounds and immediate counts, so these must be
// compile-time constants; any other expression is reported as an illegal operand.
int FieldArgument(const ExprNode* node) {
  if (node->kind != EINTCONST) CError_ErrorTerm(ErrorCode::IllegalOperand);
  return node->intValue.SignedLow();
}

Operand ExpandRlwimi(const Expansion& e) {
  auto [into, x] = InstrSelection_GenOperands(e.args[0], e.args[1], GenWord);
  // rlwimi keeps the bits outside the mask, so into is both read and written. If its register
  // isn't a temporary, for instance that of a variable, a copy is made first, or the insertion
  // would change the variable.
  if (!gRegisters.gpr.IsTemporary(into.reg)) into = InstrSelection_EmitUnary(Opcode::Mr, into);
  PCode_EmitRotateImmediate(e.opcode, into.reg, x.reg, FieldArgument(e.args[2]),
                            FieldArgument(e.args[3]), FieldArgument(e.args[4]));
  return Operands_Finish(into, {x});
}

Operand ExpandRlwinm(const Expansion& e) {
  // InstrSelection_GenRotateAndMask supplies the opcode itself, so the table row carries none.
  return InstrSelection_GenRotateAndMask(GenWord(e.args[0]), FieldArgument(e.args[1]),
                                         {FieldArgument(e.args[2]), FieldArgument(e.args[3])},
                                         e.hint);
}

Operand ExpandRlwnm(const Expansion& e) {
  const auto [x, count] = InstrSelection_GenOperands(e.args[0], e.args[1], GenWord);
  const Operand d = Operand::Gpr(gRegisters.gpr.Destination(e.hint, x.reg, count.reg));
  PCode_EmitRotate(e.opcode, d.reg, x.reg, count.reg, FieldArgument(e.args[2]),
                   FieldArgument(e.args[3]));
  return Operands_Finish(d, {x, count});
}

// A row that leaves opcode at Nop has an expander that doesn't read it.
struct IntrinsicInfo {
  std::string_view name;
  // For example, "vSpi" is a function without a result that takes an unsigned short, a pointer to
  // void and an int.
  std::string_view signature;  // the result and then the parameters, in the letters of TypeOfLetter
  Operand (*expand)(const Expansion&);
  Opcode opcode = Opcode::Nop;
};

// In the order of the Intrinsic enumeration.
constexpr IntrinsicInfo kIntrinsics[] = {
    {"__eieio", "v", ExpandBarrier, Opcode::Eieio},
    {"__sync", "v", ExpandBarrier, Opcode::Sync},
    {"__isync", "v", ExpandBarrier, Opcode::Isync},
    {"__abs", "ii", ExpandAbs},
    {"__labs", "ll", ExpandAbs},
    {"__fabs", "dd", ExpandUnaryFloat, Opcode::Fabs},
    {"__fnabs", "dd", ExpandUnaryFloat, Opcode::Fnabs},
    {"__setflm", "dd", ExpandSwapFpscr},
    {"__alloca", "pI", ExpandAlloca},
    {"__cntlzw", "iI", ExpandUnaryInt, Opcode::Cntlzw},
    {"__lhbrx", "Ipi", ExpandReversedLoad, Opcode::Lhbrx},
    {"__lwbrx", "Ipi", ExpandReversedLoad, Opcode::Lwbrx},
    {"__sthbrx", "vSpi", ExpandReversedStore, Opcode::Sthbrx},
    {"__stwbrx", "vIpi", ExpandReversedStore, Opcode::Stwbrx},
    {"__dcbf", "vpi", ExpandCacheOp, Opcode::Dcbf},
    {"__dcbt", "vpi", ExpandCacheOp, Opcode::Dcbt},
    {"__dcbst", "vpi", ExpandCacheOp, Opcode::Dcbst},
    {"__dcbtst", "vpi", ExpandCacheOp, Opcode::Dcbtst},
    {"__dcbz", "vpi", ExpandCacheOp, Opcode::Dcbz},
    {"__mulhw", "iii", ExpandBinaryInt, Opcode::Mulhw},
    {"__mulhwu", "III", ExpandBinaryInt, Opcode::Mulhwu},
    {"__fmadd", "dddd", ExpandTernaryFloat, Opcode::Fmadd},
    {"__fmsub", "dddd", ExpandTernaryFloat, Opcode::Fmsub},
    {"__fnmadd", "dddd", ExpandTernaryFloat, Opcode::Fnmadd},
    {"__fnmsub", "dddd", ExpandTernaryFloat, Opcode::Fnmsub},
    {"__fmadds", "ffff", ExpandTernaryFloat, Opcode::Fmadds},
    {"__fmsubs", "ffff", ExpandTernaryFloat, Opcode::Fmsubs},
    {"__fnmadds", "ffff", ExpandTernaryFloat, Opcode::Fnmadds},
    {"__fnmsubs", "ffff", ExpandTernaryFloat, Opcode::Fnmsubs},
    {"__mffs", "d", ExpandReadFpscr},
    {"__fres", "ff", ExpandUnaryFloat, Opcode::Fres},
    {"__frsqrte", "dd", ExpandUnaryFloat, Opcode::Frsqrte},
    {"__fsel", "dddd", ExpandTernaryFloat, Opcode::Fsel},
    {"__strcpy", "ttT", ExpandCall},
    {"__memcpy", "ppPL", ExpandMemcpy},
    {"__rlwimi", "iiiiii", ExpandRlwimi, Opcode::Rlwimi},
    {"__rlwinm", "iiiii", ExpandRlwinm},
    {"__rlwnm", "iiiii", ExpandRlwnm, Opcode::Rlwnm},
    {"__fabsf", "ff", ExpandUnaryFloat, Opcode::Fabs},
    {"__fnabsf", "ff", ExpandUnaryFloat, Opcode::Fnabs},
};

// Runs parallel to kIntrinsics, so a value of Intrinsic indexes both. The entries are null until
// the functions are declared or found again.
std::array<ObjectRecord*, std::size(kIntrinsics)> intrinsicTable;

// A capital letter is the unsigned integer, or the pointer to const.
TypeRecord* TypeOfLetter(char letter) {
  // Constness isn't part of the type returned: p and P give the same one, and Declare puts the
  // qualifier on the argument. The letter v falls to the default.
  switch (letter) {
    case 'S': return &TypeUShort;
    case 'i': return &TypeInt;
    case 'I': return &TypeUInt;
    case 'l': return &TypeLong;
    case 'L': return &TypeULong;
    case 'f': return &TypeFloat;
    case 'd': return &TypeDouble;
    case 'p':
    case 'P': return &TypeVoidPtr;
    case 't':
    case 'T': return CDecl_NewPointerType(&TypeChar);
    default: return &TypeVoid;
  }
}

ObjectRecord* Declare(const IntrinsicInfo& info) {
  ObjectRecord* function = CParser_NewRuntimeFunction(TypeOfLetter(info.signature.front()),
                                                      NameTable_Intern(info.name), false);
  FunctionType* type = function->Function();
  // Arguments are prepended, so the loop runs from the last letter down to the second: "ppPL" adds
  // L, then P, then p. A signature of one letter adds none. The result letter is required, since
  // an empty signature would make the index wrap round.
  for (size_t i = info.signature.size(); --i;) {
    const char letter = info.signature[i];
    CDecl_PrependArgument(type, TypeOfLetter(letter));
    // After the prepending, type->args is the argument just added.
    if (letter == 'P' || letter == 'T') type->args->qualifiers = kQualConst;
  }
  type->flags |= kFuncIntrinsic;
  // The row number is the distance from the start of the table, so info must refer to the table's
  // own element and not to a copy.
  function->intrinsic = static_cast<int32_t>(&info - kIntrinsics);
  CScope_AddGlobalObject(function);
  return function;
}

ObjectRecord* Intrinsics_Lookup(std::string_view name) {
  // Other functions may share the name, such as C++ overloads, so the list is searched for the one
  // that carries the flag.
  for (ObjectList* list = CScope_FindObjectList(gGlobalNameSpace, NameTable_Intern(name)); list;
       list = list->next) {
    ObjectRecord* object = list->object->TryAs<ObjectRecord>();
    if (object && IsFunction(object->type) && (object->Function()->flags & kFuncIntrinsic))
      return object;
  }
  return nullptr;
}

}  // namespace

void Intrinsics_Declare() {
  // C++ is switched off while the functions are declared, and the guard restores the option on
  // return.
  ScopedValue cLinkage(gOptions.cplusplus, false);
  std::ranges::transform(kIntrinsics, intrinsicTable.begin(), Declare);
}

bool Intrinsics_Rebind(bool fromPrecompiledHeader) {
  // Without a precompiled header the objects made by Intrinsics_Declare are still the right ones.
  if (!fromPrecompiledHeader) return true;
  // The lookup writes nothing into the objects, so each must have brought its intrinsic number
  // with it.
  std::ranges::transform(kIntrinsics, intrinsicTable.begin(), Intrinsics_Lookup,
                         &IntrinsicInfo::name);
  return std::ranges::count(intrinsicTable, nullptr) == 0;
}

ObjectRecord* Intrinsics_Get(Intrinsic intrinsic) {
  return intrinsicTable[static_cast<size_t>(intrinsic)];
}

bool Intrinsics_IsIntrinsic(const ObjectRecord* function) {
  // Compares object addresses, so a function that merely shares the name doesn't count.
  return std::ranges::find(intrinsicTable, function) != intrinsicTable.end();
}

bool Intrinsics_IsIntrinsicCall(const ExprNode* call) {
  const ExprNode* callee = call->call.callee;
  // The callee's object is looked at only once the callee is known to be a function reference. The
  // last test wants the identical type object, so a call made through another function type isn't
  // taken for an intrinsic.
  return CodeGen_IsFunctionReference(callee) &&
         (callee->object->Function()->flags & kFuncIntrinsic) &&
         call->call.functionType == callee->object->type;
}

Operand Intrinsics_Expand(ExprNode* call, Reg hint) {
  // The call must already have passed Intrinsics_IsIntrinsicCall, as the callee's object is read
  // straight away. A negative number turns into a huge size_t and fails the assertion too.
  const size_t number = call->call.callee->object->intrinsic;
  CError_Assert(number < std::size(kIntrinsics));
  const IntrinsicInfo& info = kIntrinsics[number];
  Expansion expansion = {call, info.opcode, hint, {}};
  ExprList* argument = call->call.arguments;
  // Letter 0 is the result, so letter i belongs to args[i - 1]. A call with too few arguments
  // trips the assertion.
  for (size_t i = 1; i < info.signature.size(); ++i, argument = argument->next) {
    CError_Assert(argument);
    expansion.args[i - 1] = argument->expr;
  }
  return info.expand(expansion);
}
