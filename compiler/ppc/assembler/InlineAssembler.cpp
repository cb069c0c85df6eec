// Functions whose whole body is assembly. Each statement becomes one instruction word at once, and
// the labels are resolved at the closing brace. The frame is laid out when the leading directives
// have been read, since they say whether there is one. An error ends only its statement.

#include "compiler/ppc/assembler/InlineAssembler.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "common/support/ByteBuffer.h"
#include "common/support/NameTable.h"
#include "common/support/ScopeGuards.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/statements/BodyState.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/ppc/assembler/AsmFrame.h"
#include "compiler/ppc/codegen/CodeGen.h"
#include "compiler/ppc/pcode/Encoding.h"
#include "compiler/ppc/pcode/PCodeAssembly.h"

namespace {

// An explicit `fralloc` size outside these bounds is an error. Without one, localsSize stays 0 and
// reaches the frame layout as 0.
constexpr int32_t kMinFrameLocals = 32;
constexpr int32_t kMaxFrameLocals = 32766;
// A BO field of 20 branches whatever the condition and the counter are. The field is compared
// whole, after masking with Options(31).
constexpr uint32_t kBranchAlways = Options(20);

struct AsmEntry {
  ObjectRecord* function;
  int32_t offset;
};

// Instructions are only appended, never inserted or removed, so an offset stored for a label or an
// entry stays right. One exists at a time, and it is cleared when the next asm function begins.
struct AsmFunction {
  std::vector<AsmInstr> instructions;
  std::unordered_map<const NameEntry*, int32_t> labelOffsets;
  std::vector<AsmEntry> entries;
  ProcessorSet machine = kEveryProcessor;
  Section section = Section::Code;
  int32_t localsSize = 0;
  int32_t position = 0;  // in the source, of the current mnemonic or directive
  bool hasFrame = false;
  bool frameIsLaidOut = false;
  bool inStatement = false;  // an error abandons it

  // Where the next instruction will go: with four-byte words, 12 after three instructions.
  int32_t Offset() const { return static_cast<int32_t>(instructions.size()) * kInstructionSize; }
};
AsmFunction assembly;

// The closing brace and the end of input don't count here, so loops that must stop at them test
// for them as well.
bool AtStatementEnd() { return gToken.code == Token::EndOfLine || gToken.code == ';'; }

// Has to run before the instruction is appended, so that the line is tied to the offset where its
// code begins.
void NoteLine() {
  if (gOptions.sym) ObjGen_AddLineEntry(assembly.position, assembly.Offset());
}

// Keeps only the encoded words. The entries have no label and no object, so label resolution and
// relocation writing pass over them.
void AppendCode(const PCodeBlock* block) {
  for (const PCode* instr = block->first; instr; instr = instr->next)
    assembly.instructions.push_back({PCodeAssembly_EncodeInstruction(instr, 0).word});
}

void EndLeadingDirectives() {
  // The flag is set before the work, so the prologue is appended once, however many callers get
  // here: `fralloc`, `frfree`, the first label or instruction, and the end of the body.
  if (std::exchange(assembly.frameIsLaidOut, true)) return;
  // With inStatement off, BackEnd_AsmErrorRecovery returns instead of throwing, so an error while
  // the frame is laid out doesn't abandon the statement that happened to trigger it.
  ScopedValue outside(assembly.inStatement, false);
  InlineAssembler_LayOutFrame(assembly.hasFrame, assembly.localsSize);
  AppendCode(InlineAssembler_Prologue());
}

NameEntry* ExpectIdentifier(ErrorCode otherwise) {
  // Taken before Expect moves on to the next token. If the token is no identifier, Expect throws
  // and this value is never returned.
  NameEntry* name = gToken.name;
  InlineAssembler_Expect(Token::Identifier, otherwise);
  return name;
}

// Null for an unknown name and also for one that means something other than a function.
ObjectRecord* FindFunction(NameEntry* name) {
  ObjectBase* meaning = InlineAssembler_LookupIdentifier(name);
  ObjectRecord* object = meaning ? meaning->TryAs<ObjectRecord>() : nullptr;
  return object && IsFunction(object->type) ? object : nullptr;
}

// Directives

// entry [ static | extern ] name
void InlineAssembler_Entry() {
  const bool isStatic = InlineAssembler_Accept(Token::Static);
  // `extern` may be left out: without `static` the storage is Extern either way.
  if (!isStatic) InlineAssembler_Accept(Token::Extern);
  NameEntry* name = ExpectIdentifier(ErrorCode::IdentifierExpected);
  if (!InlineAssembler_LookupIdentifier(name))
    InlineAssembler_Fail(ErrorCode::UndefinedIdentifier, {name});
  ObjectRecord* function = FindFunction(name);
  // The flag is also set on the function being assembled, so this rejects its own name as well as
  // a second `entry` for the same name.
  if (!function || (function->useFlags & kUseEmitted))
    InlineAssembler_Fail(ErrorCode::IdentifierRedeclared, {name});
  function->useFlags |= kUseEmitted;
  function->storage = isStatic ? StorageClass::Static : StorageClass::Extern;
  // The entry is the next instruction. `entry` doesn't lay out the frame, so one that precedes
  // everything else gets offset 0, ahead of the prologue.
  assembly.entries.push_back({function, assembly.Offset()});
}

// fralloc [ expression ]
void AllocateFrame() {
  if (assembly.hasFrame) InlineAssembler_Fail(ErrorCode::AlreadyHasStackFrame);
  // A label or an instruction has already fixed the layout without a frame, and the prologue can't
  // be put in afterwards.
  if (assembly.frameIsLaidOut) InlineAssembler_Fail(ErrorCode::UnexpectedToken);
  assembly.hasFrame = true;
  NoteLine();
  if (gToken.code != Token::EndOfLine)
    assembly.localsSize = InlineAssembler_EvalInRange(kMinFrameLocals, kMaxFrameLocals);
  // Both hasFrame and localsSize must be set by now, since this reads them and appends the
  // prologue at once.
  EndLeadingDirectives();
}

// frfree
void FreeFrame() {
  if (!assembly.hasFrame) InlineAssembler_Fail(ErrorCode::NoStackFrame);
  // Does nothing after a successful `fralloc`. It matters when the size was rejected, which leaves
  // hasFrame set but the frame not laid out.
  EndLeadingDirectives();
  NoteLine();
  AppendCode(InlineAssembler_Epilogue());
}

// machine ( 601 | 603 | 604 | all )
void SetMachine() {
  constexpr std::pair<int, ProcessorSet> kMachines[] = {
      {601, kPpc601}, {603, kPpc603}, {604, kPpc604}};
  // 0 stands for no match. `machine 603` gives 2, and the choice holds for the instructions that
  // follow, until the next `machine`.
  ProcessorSet machine = 0;
  if (gToken.code == Token::Identifier && gToken.name->Text() == "all") machine = kEveryProcessor;
  for (const auto& [number, processors] : kMachines) {
    if (gToken.code == Token::IntConstant && gToken.intValue == number) machine = processors;
  }
  if (!machine) InlineAssembler_SyntaxError(ErrorCode::IllegalOperand);
  assembly.machine = machine;
  CPrep_NextToken();
}

// smclass ( PR | GL )
void SetMappingClass() {
  const std::string_view name = ExpectIdentifier(ErrorCode::IllegalOperand)->Text();
  if (name != "PR" && name != "GL") InlineAssembler_Fail(ErrorCode::IllegalOperand);
  // Read only when the code is emitted, so it covers the whole function and the last `smclass`
  // wins.
  assembly.section = name == "GL" ? Section::Glue : Section::Code;
}

// The name is only reserved.
void RejectPicBase() { InlineAssembler_Fail(ErrorCode::EndOfLineExpected); }

struct Directive {
  std::string_view name;
  void (*perform)();
};

constexpr Directive kDirectives[] = {
    {"entry", InlineAssembler_Entry}, {"fralloc", AllocateFrame},   {"frfree", FreeFrame},
    {"machine", SetMachine},          {"smclass", SetMappingClass}, {"picbase", RejectPicBase},
};

// On false no token has been consumed, so the caller can go on to try the name as a label or
// mnemonic. On a match, the handler starts at the token after the name.
bool InlineAssembler_Directive(std::string_view name) {
  for (const Directive& directive : kDirectives) {
    if (directive.name != name) continue;
    CPrep_NextToken();
    directive.perform();
    return true;
  }
  return false;
}

// Instructions

bool IsConditional(uint32_t word, Opcode kind, uint32_t opcodeMask) {
  // An unconditional form such as `blr`, which is a bclr with BO 20, fails the second test and so
  // accepts no prediction.
  return (word & opcodeMask) == InfoOf(kind).encoding && (word & Options(31)) != kBranchAlways;
}

bool BranchesToRegister(uint32_t word) {
  // The extended opcode has to be compared too, because bclr and bcctr share primary opcode 19.
  constexpr uint32_t kOpcodeMask = Extended(63, 1023);
  return IsConditional(word, Opcode::Bclr, kOpcodeMask) ||
         IsConditional(word, Opcode::Bcctr, kOpcodeMask);
}

// [ + | - ]
void ReadPrediction(AsmInstr& instr) {
  if (gToken.code != '+' && gToken.code != '-') return;
  if (!IsConditional(instr.word, Opcode::Bc, Primary(63)) && !BranchesToRegister(instr.word))
    InlineAssembler_Fail(ErrorCode::UnexpectedToken);
  // For a branch with a displacement the sign is only recorded: which bit value means taken
  // depends on the direction of the branch, known when the displacement is set. A branch to a
  // register has no displacement, so `+` sets the bit right here and `-` leaves the word alone.
  instr.prediction = gToken.code == '+' ? Prediction::Taken : Prediction::NotTaken;
  if (instr.prediction == Prediction::Taken && BranchesToRegister(instr.word))
    instr.word |= kPredictionBit;
  CPrep_NextToken();
}

// mnemonic [ . ] [ + | - ] operands, after the mnemonic's name
void InlineAssembler_Instruction(std::string mnemonic) {
  // The record form is an entry of its own in the table: `add` followed by `.` is looked up as
  // `add.`.
  if (InlineAssembler_Accept('.')) mnemonic += '.';
  const AsmOpcode* opcode = InlineAssembler_FindOpcode(mnemonic);
  if (!opcode) InlineAssembler_Fail(ErrorCode::UnknownMnemonic);
  // Under `machine all` only instructions that every processor has are allowed. That needs its own
  // test, since 0xFFFF & 1 is not 0 and would let a 601 instruction through. Under `machine 603`
  // the same instruction fails because 2 & 1 is 0.
  if (opcode->processors != kEveryProcessor &&
      (assembly.machine == kEveryProcessor || !(assembly.machine & opcode->processors)))
    InlineAssembler_Fail(ErrorCode::IllegalInstruction);

  NoteLine();
  AsmInstr instr = {opcode->encoding};
  ReadPrediction(instr);
  InlineAssembler_EncodeOperands(*opcode, instr);
  // Reached only if the operands were good. A failed statement adds no word and shifts later
  // offsets, but after an error labels are not resolved and code is not emitted.
  assembly.instructions.push_back(instr);
}

// Statements

void InlineAssembler_DefineLabel(NameEntry* name) {
  // A duplicate leaves the first offset in place. A label just before the closing brace gets the
  // offset of the end of the code.
  if (!assembly.labelOffsets.emplace(name, assembly.Offset()).second)
    InlineAssembler_Fail(ErrorCode::LabelRedefined, {name});
}

// The body's first token was read before the tokenizer knew that it is assembly.
void RespellFirstToken() {
  // In C++ these words are operators, yet they are mnemonics too. In C the tokens can't have come
  // from words, so they are left as they are.
  constexpr std::pair<TokenCode, std::string_view> kOperatorWords[] = {
      {Token::LogicalAnd, "and"}, {Token::LogicalOr, "or"}, {'^', "xor"}, {'!', "not"}};
  if (gToken.code == '@' && CPrep_NextToken() == Token::Identifier)
    gToken.name = NameTable_Intern("@" + std::string(gToken.name->Text()));
  for (const auto& [token, word] : kOperatorWords) {
    if (gToken.code != token || !gOptions.cplusplus) continue;
    gToken.code = Token::Identifier;
    gToken.name = NameTable_Intern(word);
  }
}

// { @name [ : ] | name : } [ directive | instruction ]
void InlineAssembler_LabelOrMnemonic() {
  // Each round takes one label, and a directive or an instruction ends the loop. In `@here loop:
  // blr`, `@here` needs no colon, `loop` is accepted for its colon, and `blr` is assembled.
  while (gToken.code == Token::Identifier) {
    NameEntry* name = gToken.name;
    assembly.position = CPrep_TokenOffset();
    if (InlineAssembler_Directive(name->Text())) return;
    // Comes after the directive test so that `fralloc` can still set up the frame, and before a
    // label is defined so that the label lies behind the prologue.
    EndLeadingDirectives();
    const TokenCode next = CPrep_NextToken();
    const bool isLocalLabel = name->Text().starts_with('@');
    // A sign or a dot after an unknown name makes it a bad mnemonic rather than a label without
    // its colon. A name that is a mnemonic can't be a plain label, but with `@` in front it can.
    if (!isLocalLabel &&
        (next == '+' || next == '-' || next == '.' || InlineAssembler_FindOpcode(name->Text())))
      return InlineAssembler_Instruction(std::string(name->Text()));
    if (!InlineAssembler_Accept(':') && !isLocalLabel)
      InlineAssembler_Fail(ErrorCode::ColonExpected);
    InlineAssembler_DefineLabel(name);
  }
}

void ReadStatement() {
  try {
    ScopedValue inStatement(assembly.inStatement, true);
    InlineAssembler_LabelOrMnemonic();
    if (!AtStatementEnd() && gToken.code != '}' && gToken.code != Token::EndOfInput)
      InlineAssembler_Fail(ErrorCode::EndOfLineExpected);
  } catch (const AsmStatementAbandoned&) {
    // The scoped flag was restored before this handler was entered, so an error met while skipping
    // doesn't throw again outside the try. Skipping stops at `;` too, so the next statement on the
    // line is still read.
    while (!AtStatementEnd() && gToken.code != '}' && gToken.code != Token::EndOfInput)
      CPrep_NextToken();
  }
}

void InlineAssembler_Statements() {
  // Line mode makes the end of a line a token. It ends with this scope, while the closing brace is
  // still the current token.
  ScopedValue lineMode(gTokenizerMode.lineMode, true);
  RespellFirstToken();
  while (gToken.code != '}') {
    if (gToken.code == Token::EndOfInput) CError_ErrorTerm(ErrorCode::UnexpectedEndOfFile);
    ReadStatement();
    CPrep_ResetTokenBuffer();
    if (AtStatementEnd()) CPrep_NextToken();
  }
  // For a body without any label or instruction, which would otherwise never get its layout.
  EndLeadingDirectives();
}

// The end of the body

void ResolveLabel(AsmInstr& instr, int32_t offset) {
  const auto label = assembly.labelOffsets.find(instr.label);
  // Labels of the body come first, and only then functions. A function's address isn't known here,
  // so its displacement stays 0 and the object makes EmitCode write a relocation.
  if (label == assembly.labelOffsets.end()) {
    instr.object = FindFunction(instr.label);
    // Reports without throwing, as no statement is being read any more. The remaining labels are
    // still checked.
    if (!instr.object) return CError_Error(ErrorCode::UndefinedLabel, instr.label);
    CInline_MarkObjectUsed(instr.object);
    if (instr.relocation != RelocationKind::Branch) InlineAssembler_SetShortDisplacement(instr, 0);
    return;
  }
  // Relative to the branch itself: a branch at 12 to a label at 0 gets -12. The object stays null,
  // so no relocation is written.
  const int32_t displacement = label->second - offset;
  if (instr.relocation == RelocationKind::Branch)
    instr.word |= InField(InstructionField::LongTarget, displacement);
  else if (FitsSigned16(displacement))
    InlineAssembler_SetShortDisplacement(instr, displacement);
  else
    CError_Error(ErrorCode::LabelOutOfRange, instr.label);
}

void InlineAssembler_ResolveLabels() {
  int32_t offset = 0;
  for (AsmInstr& instr : assembly.instructions) {
    if (instr.label) ResolveLabel(instr, offset);
    offset += kInstructionSize;
  }
}

void InlineAssembler_EmitCode(ObjectRecord* function) {
  SourcePosition end = gBody.positions.declaration;
  gBody.positions.endOffset = CPrep_ExtendSourcePosition(&end);
  if (gOptions.sym) CPrep_SetObjectSourceFile(&gBody.positions.declaration);

  ByteBuffer code;
  for (const AsmInstr& instr : assembly.instructions) ByteBuffer_AppendLongBE(code, instr.word);
  // Set before the code is written; the entries and relocations that follow refer to offsets in
  // that code.
  function->section = assembly.section;
  ObjGen_WriteCode(function, code.Bytes());
  for (const AsmEntry& entry : assembly.entries) ObjGen_WriteEntry(entry.function, entry.offset);
  int32_t offset = 0;
  for (const AsmInstr& instr : assembly.instructions) {
    if (instr.object) ObjGen_WriteRelocation(offset, instr.object, instr.relocation);
    offset += kInstructionSize;
  }
  if (gOptions.sym) ObjGen_EndFunctionSymbolics();
}

}  // namespace

void InlineAssembler_Fail(ErrorCode code, ErrorArguments arguments) {
  CError_Error(code, arguments);
  // Caught in ReadStatement, so this may only be called while a statement is being read.
  throw AsmStatementAbandoned();
}

void InlineAssembler_SyntaxError(ErrorCode code) {
  InlineAssembler_Fail(AtStatementEnd() ? ErrorCode::UnexpectedEndOfLine : code);
}

bool InlineAssembler_Accept(TokenCode token) {
  if (gToken.code != token) return false;
  CPrep_NextToken();
  return true;
}

void InlineAssembler_Expect(TokenCode token, ErrorCode otherwise) {
  if (!InlineAssembler_Accept(token)) InlineAssembler_SyntaxError(otherwise);
}

const AsmRegisterName* InlineAssembler_FindRegisterName() {
  if (gToken.code != Token::Identifier) return nullptr;
  const AsmRegisterName* variable = InlineAssembler_FindVariableRegister(gToken.name);
  return variable ? variable : InlineAssembler_FindFixedRegister(gToken.name->Text());
}

void BackEnd_GenerateAsmFunction(DeclInfo&, ObjectRecord* function) {
  // The code is assembled as it is read, and a header can't hold code.
  if (gContext.precompiling) CError_Error(ErrorCode::IllegalUseOfPrecompiledHeader);
  // Set before the body is read, so that an `entry` naming this function is rejected.
  function->useFlags |= kUseEmitted;
  if (gOptions.sym) ObjGen_BeginFunctionSymbolics(function);
  assembly = {};
  InlineAssembler_UnbindVariables();
  CodeGen_BeginFunction(function);

  InlineAssembler_Statements();
  // Tested twice: errors in statements would make the offsets meaningless, and resolving the
  // labels can report errors of its own.
  if (!gErrors.errorsOccurred) InlineAssembler_ResolveLabels();
  if (!gErrors.errorsOccurred) InlineAssembler_EmitCode(function);
}

void BackEnd_AsmErrorRecovery() {
  // Outside a statement nothing would catch the exception, so this returns and leaves recovery to
  // the caller.
  if (assembly.inStatement) throw AsmStatementAbandoned();
}

// Inside a C function, assembly may only be empty.
void BackEnd_AsmStatement() { CPrep_NextToken(); }

// Only asm functions hold assembly here, and they are never stored.
StoredAsm* BackEnd_CopyAsmStatement(const ExprNode*, AsmStoreNames&) { CError_InternalError(); }

void BackEnd_ExpandAsmStatement(ExprNode*, const StoredAsm&, AsmExpandNames&) {
  CError_InternalError();
}
