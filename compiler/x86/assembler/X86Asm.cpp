// The inline assembler. Each instruction becomes an expression statement of the function, which the
// code generator appends unchanged. The encoder decides here already whether it exists.
#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <unordered_map>
#include <vector>

#include "common/support/MemPool.h"
#include "common/support/Text.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/model/ExprNode.h"
#include "compiler/frontend/model/InlineFunction.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/statements/CFuncInternal.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/x86/assembler/AsmOperands.h"
#include "compiler/x86/assembler/Encoder.h"
#include "compiler/x86/object/ObjX86.h"

namespace {

using enum X86OperandKind;
using enum X86SizeCode;
using Form = OpcodeForm;
using Operands = std::span<const AsmOperand>;

// Of two rows with one mnemonic the first counts.
X86Opcode FindOpcode(std::string_view word) {
  static const auto kByMnemonic = [] {
    std::unordered_map<std::string_view, X86Opcode> table;
    for (X86Opcode opcode = X86Opcode::Db; opcode <= X86Opcode::Noop;
         opcode = Opcode_Offset(opcode, 1))
      if (Opcode_Info(opcode).form != Form::Invalid)
        table.emplace(Opcode_Info(opcode).mnemonic, opcode);
    return table;
  }();
  const auto found = kByMnemonic.find(word);
  if (found == kByMnemonic.end()) X86Asm_Fail(ErrorCode::IllegalInstruction);
  return found->second;
}

// Operands and sizes

// How many operands may be written at most.
size_t OperandLimit(Form form) {
  switch (form) {
    case Form::Empty:
    case Form::Fixed:
    case Form::Prefix: return 0;
    case Form::Push:
    case Form::Pop:
    case Form::Step:
    case Form::Unary:
    case Form::Memory:
    case Form::Selector:
    case Form::ByteSwap:
    case Form::Branch:
    case Form::ShortBranch:
    case Form::SetCondition:
    case Form::Jump:
    case Form::Return:
    case Form::Interrupt:
    case Form::FpuInteger:
    case Form::FpuTransfer:
    case Form::FpuUnordered:
    case Form::StatusWord: return 1;
    case Form::Multiply:
    case Form::DoubleShift: return kX86OperandCount;
    default: return 2;
  }
}

// NEAR says nothing about data.
bool HasDataSize(const AsmOperand& operand) { return operand.size && operand.size != Near; }

// The size on which the operands agree.
std::optional<X86SizeCode> CommonSize(Operands operands) {
  std::optional<X86SizeCode> firm, weak;
  for (const AsmOperand& operand : operands) {
    if (!HasDataSize(operand) || (operand.isSizeWeak && operand.Is(Immediate))) continue;
    if (operand.isSizeWeak) {
      if (!weak) weak = operand.size;
    } else {
      X86Asm_Require(!firm || firm == operand.size);
      firm = operand.size;
    }
  }
  return firm ? firm : weak;
}

X86SizeCode SizeOrDword(Operands operands) { return CommonSize(operands).value_or(Dword); }

void RequireSize(const AsmOperand& operand, X86SizeCode size) {
  X86Asm_Require(!HasDataSize(operand) || operand.isSizeWeak || operand.size == size);
}

void RequireRegisterSize(const AsmOperand& operand, X86SizeCode size) {
  if (operand.Is(Register)) RequireSize(operand, size);
}

// MOVSX and MOVZX have the size of their source.
X86SizeCode SizeOfExtension(X86Instr& instr, Operands operands) {
  const std::optional<X86SizeCode> source = CommonSize(operands.subspan(1, 1));
  X86Asm_Require(source && operands[0].size > source);
  instr.wordDestination = operands[0].size == Word;
  return *source;
}

X86SizeCode SizeOfTransfer(X86Opcode opcode, const AsmOperand& target) {
  if (target.IsMemory() || target.Is(Register)) return RequireSize(target, Dword), Dword;
  // A number is a distance, which only a conditional jump takes.
  X86Asm_Require(!target.Is(Immediate) || (opcode != X86Opcode::Jmp && opcode != X86Opcode::Call));
  return Near;
}

// `operands` is padded to three.
X86SizeCode ChooseSize(X86Instr& instr, Operands operands) {
  const Operands first = operands.first(1);
  switch (const Form form = Opcode_Info(instr.opcode).form) {
    case Form::Return: return instr.opcode == X86Opcode::Ret ? Near : Dword;
    case Form::Branch:
    case Form::ShortBranch:
    case Form::Jump: return SizeOfTransfer(instr.opcode, operands[0]);
    case Form::Extend: return SizeOfExtension(instr, operands);
    case Form::Shift: return RequireRegisterSize(operands[1], Byte), SizeOrDword(first);
    case Form::DoubleShift:
      return RequireRegisterSize(operands[2], Byte), SizeOrDword(operands.first(2));
    case Form::Port: {
      const int data = instr.opcode == X86Opcode::Out;
      RequireRegisterSize(operands[1 - data], Word);
      return SizeOrDword(operands.subspan(data, 1));
    }
    case Form::SetCondition: return RequireSize(operands[0], Byte), Byte;
    case Form::Selector:
    case Form::StatusWord: return RequireRegisterSize(operands[0], Word), Word;
    case Form::AdjustSelector: return CommonSize(operands).value_or(Word);
    case Form::MmxMove:
      for (const AsmOperand& operand : operands) RequireRegisterSize(operand, Dword);
      return instr.opcode == X86Opcode::Movd ? Dword : Qword;
    case Form::Mmx:
    case Form::MmxShift:
    case Form::Suffixed:
    case Form::RegFromMemory: return SizeOrDword(first);
    default:
      const bool readsSelector = instr.opcode == X86Opcode::Lar || instr.opcode == X86Opcode::Lsl;
      if (readsSelector && operands[1].size == Word) return SizeOrDword(first);
      const X86SizeCode size = SizeOrDword(operands);
      X86Asm_Require(form != Form::Multiply || size != Byte || operands[1].Is(None));
      return size;
  }
}

// Whether each number fits its field, as a signed or as an unsigned value.
bool NumbersFit(const X86Instr& instr, const Encoding& encoding) {
  return std::ranges::all_of(encoding.Fields(), [&](const EncodedField& field) {
    const X86Operand& operand = instr.operands[field.operand];
    const int64_t limit = int64_t{1} << 8 * field.width;
    return !operand.Is(Immediate) || (operand.disp >= -limit / 2 && operand.disp < limit);
  });
}

void CheckInstruction(X86Instr& instr) {
  Encoder_CompleteOperands(instr);
  Encoding encoding;
  X86Asm_Require(Encoder_Encode(instr, encoding) && NumbersFit(instr, encoding));
}

// Statements

// An instruction as a stored body keeps it: without pointers, and with the index of the variable,
// label or object that each operand names in `names`.
struct StoredInstruction {
  X86Instr instruction;
  int32_t names[kX86OperandCount];
};

// Field by field into zeroed bytes, so that equal instructions give equal bytes.
StoredInstruction* NewStoredInstruction(const X86Instr& instr) {
  void* bytes =
      std::memset(permanentPool.Alloc(sizeof(StoredInstruction)), 0, sizeof(StoredInstruction));
  auto* stored = new (bytes) StoredInstruction;
  X86Instr& copy = stored->instruction;
  copy.opcode = instr.opcode;
  copy.size = instr.size;
  copy.loopDepth = instr.loopDepth;
  copy.keep = instr.keep;
  copy.wordDestination = instr.wordDestination;
  copy.position = instr.position;
  std::ranges::copy(instr.operands, copy.operands);
  return stored;
}

bool IsFrameRegister(int32_t reg) { return reg == kEsp || reg == kEbp; }

// Whether the instruction leaves or reads the frame of its own function: a return, or a use of
// ESP or EBP other than pushing and popping.
bool IsTiedToFrame(const X86Instr& instr) {
  const OpcodeInfo& info = Opcode_Info(instr.opcode);
  if (Opcode_IsReturn(instr.opcode) || instr.opcode == X86Opcode::Iret ||
      ((info.reads | info.writes) & kMaskEbp))
    return true;
  return std::ranges::any_of(instr.operands, [&](const X86Operand& operand) {
    // With BYTE, 4 and 5 are AH and CH.
    return (operand.Is(Register) && instr.size != Byte && IsFrameRegister(operand.reg)) ||
           (operand.Is(RegisterMemory) && IsFrameRegister(operand.reg)) ||
           (operand.IsMemory() && IsFrameRegister(operand.index));
  });
}

void X86Asm_AppendInstruction(X86Instr instr) {
  instr.keep = true;
  ExprNode* node = CExpr_NewNode(EINSTRUCTION, &TypeVoid);
  node->instruction = functionPool.Copy(instr);
  CFunc_AppendExpression(node);
}

void AppendWithoutOperands(X86Opcode opcode) {
  X86Instr instr;
  instr.opcode = opcode;
  X86Asm_AppendInstruction(instr);
}

// constant { , constant }
void ParseData(X86Opcode opcode) {
  X86Instr instr;
  instr.opcode = opcode;
  for (;; CPrep_NextToken()) {
    instr.operands[0] = X86Asm_ParseOperand();
    X86Asm_Require(instr.operands[0].Is(Immediate));
    CheckInstruction(instr);
    X86Asm_AppendInstruction(instr);
    if (gToken.code != ',') return;
  }
}

// [ operand { , operand } ]
void ParseInstruction(X86Opcode opcode) {
  X86Instr instr;
  instr.opcode = opcode;
  AsmOperand operands[kX86OperandCount];
  size_t count = 0;
  for (bool more = !X86Asm_AtInstructionEnd(); more; ++count) {
    X86Asm_Require(count < OperandLimit(Opcode_Info(opcode).form));
    instr.operands[count] = operands[count] = X86Asm_ParseOperand();
    if ((more = gToken.code == ',')) CPrep_NextToken();
  }
  instr.size = ChooseSize(instr, operands);
  CheckInstruction(instr);
  for (const AsmOperand& operand : operands)
    if (operand.segmentPrefix) AppendWithoutOperands(*operand.segmentPrefix);
  X86Asm_AppendInstruction(instr);
}

void DefineLabel() {
  CodeLabel* label = CFunc_GetSourceLabel();
  if (label->statement) X86Asm_Fail(ErrorCode::LabelRedefined, {gToken.name});
  CFunc_AppendLabel(label);
}

// word | . word
X86Opcode ParseMnemonic() {
  const bool isDirective = gToken.code == '.';
  if (isDirective) CPrep_NextToken();
  std::string word = X86Asm_CurrentWord();
  if (word.empty()) X86Asm_Fail(ErrorCode::IdentifierExpected);
  if (isDirective) {
    // The dot goes in first, since it can move the text that the iterators point into.
    word = '.' + word;
    std::ranges::transform(word, word.begin(), Text_ToLower);
  }
  const X86Opcode opcode = FindOpcode(word);
  CPrep_NextToken();
  return opcode;
}

// { name : } { prefix } [ data | instruction ]
void X86Asm_ParseLine() {
  while (gToken.code == Token::Identifier && CPrep_PeekToken() == ':') {
    DefineLabel();
    CPrep_NextToken();
    CPrep_NextToken();
  }
  while (!X86Asm_AtInstructionEnd()) {
    const X86Opcode opcode = ParseMnemonic();
    if (Opcode_Info(opcode).form == Form::Data) return ParseData(opcode);
    if (!Opcode_InRange(opcode, X86Opcode::Lock, X86Opcode::Repne)) return ParseInstruction(opcode);
    AppendWithoutOperands(opcode);
  }
}

// Reads a line, up to its end or to the token that closes the assembly.
void ReadLine(TokenCode closer) {
  const auto atEnd = [&] {
    return X86Asm_AtInstructionEnd() && (gToken.code != ')' || closer == ')');
  };
  try {
    // An error at the end of the last line was counted as being on this one.
    CError_ResetErrorLine();
    CFunc_UpdateSourcePosition();
    X86Asm_ParseLine();
    X86Asm_Require(atEnd());
  } catch (const AsmLineAbandoned&) {
    while (!atEnd()) CPrep_NextToken();
  }
}

// { line } up to "}"
void ReadLines() {
  for (; gToken.code != '}'; CPrep_NextToken()) {
    if (gToken.code == Token::EndOfInput) CError_ErrorTerm(ErrorCode::UnexpectedEndOfFile);
    if (gToken.code != Token::Asm) {
      ReadLine('}');
      if (gToken.code == '}') return;
      continue;
    }
    // The body of a naked function is usually written as an asm statement.
    while (CPrep_NextToken() == Token::EndOfLine) {
    }
    if (gToken.code != '{' && gToken.code != '(') CError_ErrorTerm(ErrorCode::LeftParenExpected);
    CError_CheckNesting();
    BackEnd_AsmStatement();
  }
}

}  // namespace

void BackEnd_AsmStatement() {
  AssemblyTokens mode;
  const bool isBlock = gToken.code == '{';
  CPrep_NextToken();
  if (isBlock) return ReadLines();
  ReadLine(')');
}

void BackEnd_GenerateAsmFunction(DeclInfo&, ObjectRecord* function) {
  Statement* head = gBody.tail;
  {
    AssemblyTokens mode;
    // The first token was read before the tokenizer knew that this is assembly.
    if (gToken.code == ';') {
      CPrep_SkipAssemblyComment();
      CPrep_NextToken();
    }
    ReadLines();
  }
  CFunc_UpdateSourcePosition();
  gBody.positions.endOffset = gBody.sourceOffset;
  CFunc_CheckLabels();
  function->qualifiers |= kQualAsm;
  // After an error the body may name labels that it never defined: the unit fails, so keep none.
  if (gErrors.errorsOccurred) return;
  if (function->qualifiers & kQualInline)
    return CInline_StoreFunction(head, function, false, false);
  CFunc_EmitFunction(head, function, false);
}

// A line recovers from its own errors.
void BackEnd_AsmErrorRecovery() {}

StoredAsm* BackEnd_CopyAsmStatement(const ExprNode* node, AsmStoreNames& names) {
  StoredInstruction* stored = NewStoredInstruction(*node->instruction);
  std::vector<ObjectRecord*> objects;
  for (int i = 0; i < kX86OperandCount; ++i) {
    X86Operand& operand = stored->instruction.operands[i];
    int32_t& name = stored->names[i];
    if (operand.Is(LocalRef)) {
      name = names.IndexOfVariable(Oper_LocalOf(operand));
    } else if (operand.Is(LabelRef)) {
      name = names.IndexOfLabel(Oper_LabelOf(operand));
    } else if (operand.Is(SymbolAddress) || operand.Is(SymbolMemory)) {
      name = int32_t(objects.size());
      objects.push_back(ObjX86_RefObject(operand.reg));
    } else {
      continue;
    }
    // The number is the unit's: the stored instruction keeps the name alone.
    operand.reg = 0;
  }
  ObjectRecord** copied = permanentPool.NewArray<ObjectRecord*>(objects.size());
  std::ranges::copy(objects, copied);
  return permanentPool.Copy(StoredAsm{reinterpret_cast<uint8_t*>(stored), copied,
                                      int32_t(sizeof *stored), int32_t(objects.size()),
                                      IsTiedToFrame(*node->instruction)});
}

// Whether the passes may index their tables by the instruction's opcode and registers. A stored
// instruction may come from a precompiled header.
bool IsSound(const X86Instr& instr) {
  using enum X86OperandKind;
  if (!Opcode_InRange(instr.opcode, X86Opcode::Db, X86Opcode::Noop) ||
      instr.size < X86SizeCode::Short || instr.size > X86SizeCode::Fword)
    return false;
  return std::ranges::all_of(instr.operands, [](const X86Operand& operand) {
    const bool isAllocated = operand.Is(FrameSlot) || operand.Is(VirtualRegister) ||
                             operand.Is(VirtualMemory) || operand.Is(ThreadMemory);
    const bool namesRegister = operand.Is(Register) || operand.Is(RegisterMemory) ||
                               operand.Is(FpuStack) || operand.Is(SegmentRegister) ||
                               operand.Is(MmxRegister);
    // Registers of every kind number from 0 to 7, and a scale is a shift of 0 to 3.
    const auto isRegister = [](int32_t reg) { return reg >= 0 && reg < kFirstVirtualRegister; };
    return operand.kind <= LabelRef && !isAllocated && operand.scale <= 3 &&
           (!namesRegister || isRegister(operand.reg)) &&
           (!operand.HasIndex() || isRegister(operand.index));
  });
}

void BackEnd_ExpandAsmStatement(ExprNode* copy, const StoredAsm& stored, AsmExpandNames& names) {
  CError_Assert(stored.length == sizeof(StoredInstruction));
  StoredInstruction instruction;
  std::memcpy(&instruction, stored.bytes, sizeof instruction);
  CError_Assert(IsSound(instruction.instruction));
  for (int i = 0; i < kX86OperandCount; ++i) {
    X86Operand& operand = instruction.instruction.operands[i];
    const int32_t name = instruction.names[i];
    if (operand.Is(LocalRef)) {
      ObjectRecord* variable = names.VariableAt(name);
      X86Asm_NameVariable(variable);
      operand.reg = Oper_MakeLocalRef(variable).reg;
    } else if (operand.Is(LabelRef)) {
      operand.reg = Oper_MakeLabelRef(names.LabelAt(name)).reg;
    } else if (operand.Is(SymbolAddress) || operand.Is(SymbolMemory)) {
      CError_Assert(name >= 0 && name < stored.objectCount);
      ObjectRecord* object = stored.objects[name];
      CInline_MarkObjectUsed(object);
      operand.reg = ObjX86_ObjectRef(object);
    }
  }
  copy->instruction = functionPool.Copy(instruction.instruction);
}
