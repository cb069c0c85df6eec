// Every level of the grammar yields an AsmOperand, and "+" does the work of addressing: it folds
// constants, bracketed registers and names into one base, index and displacement.
#include "compiler/x86/assembler/AsmOperands.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <span>

#include "common/support/NameTable.h"
#include "common/support/ScopeGuards.h"
#include "compiler/frontend/inlining/CInline.h"
#include "compiler/frontend/lookup/CScope.h"
#include "compiler/frontend/model/ClassRecords.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/x86/assembler/RegisterNames.h"
#include "compiler/x86/object/ObjX86.h"

namespace {

using enum X86OperandKind;
using enum X86SizeCode;

// The largest factor is 8 because the scale field of an address holds only 1, 2, 4 or 8. The mask
// keeps a shift count in the range that C++ defines for 32 bits.
constexpr int32_t kFpuRegisterCount = 8, kLargestFactor = 8, kShiftCountMask = 31;

// What C++ makes of the words that name operators.
constexpr std::pair<TokenCode, std::string_view> kOperatorWords[] = {
    {Token::LogicalOr, "OR"}, {Token::LogicalAnd, "AND"}, {'^', "XOR"}, {'!', "NOT"}};

// Reads on only when the token matches, so the parsers can try one alternative after another
// without losing their place.
bool Accept(TokenCode code) {
  if (gToken.code != code) return false;
  CPrep_NextToken();
  return true;
}

bool AcceptWord(std::string_view word) {
  // The word has already matched, so Accept is given the token's own code and merely advances.
  return X86Asm_CurrentWord() == word && Accept(gToken.code);
}

// The place of the current word among some names, which is then read; or -1.
int32_t AcceptOneOf(std::span<const std::string_view> names) {
  // The place in the list doubles as the register or segment number, so the order of the name
  // tables matters to the callers.
  const auto found = std::ranges::find(names, X86Asm_CurrentWord());
  if (found == names.end()) return -1;
  CPrep_NextToken();
  return int32_t(found - names.begin());
}

AsmOperand Number(uint32_t value) { return {Oper_MakeImmediate(int32_t(value))}; }

// Any operand that is not a plain number abandons the line here. The result is unsigned so that
// sums and products wrap at 32 bits instead of overflowing.
uint32_t ValueOf(const AsmOperand& operand) {
  X86Asm_Require(operand.Is(Immediate));
  return operand.disp;
}

// Sums and products

// A register in brackets, to which nothing but a number has been added.
bool IsAddressRegister(const AsmOperand& term) {
  return term.Is(RegisterMemory) && !term.HasIndex();
}

// An address has room for a single index, so a third register in a sum is refused.
bool TakesIndex(const AsmOperand& term) {
  return !term.HasIndex() && (term.IsMemory() || term.Is(LabelRef));
}

// Tries to fold `part` into `whole`.
bool Absorb(AsmOperand& whole, const AsmOperand& part) {
  // This kind of part brings only a displacement. A plain number may join any constant, as in
  // OFFSET name + 4, but an absolute address needs a whole that is already memory or a label.
  if (part.Is(Immediate) || (part.Is(AbsoluteMemory) && !part.HasIndex())) {
    if (!whole.IsMemory() && !whole.Is(LabelRef) && !(whole.IsConstant() && part.Is(Immediate)))
      return false;
  } else if ((part.Is(AbsoluteMemory) || IsAddressRegister(part)) && TakesIndex(whole)) {
    // The part is either an already scaled index or a bare base register, which then serves as the
    // index.
    whole.index = part.HasIndex() ? part.index : part.reg;
    whole.scale = part.scale;
  } else {
    return false;
  }
  // Both displacements count, so [eax+4][ebx+8] ends up with 12.
  whole.disp = whole.Displaced(part.disp).disp;
  return true;
}

// Absorb folds only one way, so the term to keep is picked first. In [esi*4 + ebx] the right term
// stays: ebx is the base, and esi becomes the index with scale 2. Of two base registers the left
// stays.
AsmOperand Add(const AsmOperand& left, const AsmOperand& right) {
  // Of two terms, the one with a base or a name must stay.
  const bool rightStays = left.Is(Immediate) || (left.Is(AbsoluteMemory) && !right.Is(Immediate)) ||
                          (IsAddressRegister(left) && !right.Is(Immediate) &&
                           !right.Is(AbsoluteMemory) && !right.Is(RegisterMemory));
  AsmOperand sum = rightStays ? right : left;
  X86Asm_Require(Absorb(sum, rightStays ? left : right));
  // The sum began as a copy of whichever term stayed, so its size is set anew: the left term's if
  // it has one, else the right's. The weak flag must travel with the size it describes.
  const AsmOperand& sized = left.size ? left : right;
  sum.size = sized.size;
  sum.isSizeWeak = sized.isSizeWeak;
  return sum;
}

AsmOperand Multiply(AsmOperand left, AsmOperand right) {
  // After the swap a number on the left means that both are numbers; 4*eax and eax*4 become the
  // same case.
  if (left.Is(Immediate)) std::swap(left, right);
  const uint32_t factor = ValueOf(right);
  if (left.Is(Immediate)) return Number(ValueOf(left) * factor);
  // A factor of zero fails too, as it has no bit set. Outside brackets a register is no address
  // register, so eax*4 is illegal there.
  X86Asm_Require(IsAddressRegister(left) && std::has_single_bit(factor) &&
                 factor <= kLargestFactor);
  // The displacement is multiplied along with the register: (eax+2)*4 in brackets gives
  // displacement 8, index eax and scale 2. There is no base yet; Add can supply one.
  AsmOperand scaled = {Oper_MakeAbsoluteMemory(int32_t(left.disp * factor))};
  scaled.index = left.reg;
  scaled.scale = std::countr_zero(factor);
  return scaled;
}

AsmOperand Divide(const AsmOperand& left, const AsmOperand& right) {
  // The division is signed, and done in 64 bits because the lowest 32-bit number divided by -1
  // doesn't fit in 32. The quotient then wraps back to 80000000 hexadecimal.
  const int64_t dividend = int32_t(ValueOf(left)), divisor = int32_t(ValueOf(right));
  if (divisor != 0) return Number(uint32_t(dividend / divisor));
  // Nothing is thrown here, unlike in X86Asm_Fail, so the line goes on with -1 as the value.
  CError_Error(ErrorCode::DivisionByZero);
  return Number(-1);
}

// Names

void TakeSizeOf(AsmOperand& operand, const TypeRecord* type) {
  // Any size other than 2, 4 or 8 counts as Byte, so a structure of 12 bytes gets a size that
  // means little. That is why aggregates, and numbers such as member offsets, have it marked as
  // weak.
  const int32_t bytes = type->size;
  operand.size = bytes == 2 ? Word : bytes == 4 ? Dword : bytes == 8 ? Qword : Byte;
  operand.isSizeWeak =
      operand.Is(Immediate) || IsArray(type) || IsStructOrClass(type) || IsMemberPointer(type);
}

// The offset counts from the start of the type that was searched, not from the base class that
// declares the member.
struct Member {
  TypeRecord* type;
  int32_t offset;
};

// The type must be a structure or a class, which ParseMembers checks first. A class's own members
// come before those of its bases and so hide them; among the bases the first match in list order
// wins.
std::optional<Member> FindMember(const TypeRecord* type, const NameEntry* name) {
  if (const StructType* structure = type->TryAs<StructType>()) {
    const StructMember* member = CParser_FindStructMember(structure, name);
    return member ? std::optional(Member{member->type, member->offset}) : std::nullopt;
  }
  const ClassType* cls = type->As<ClassType>();
  for (const MemberVar* member = cls->dataMembers; member; member = member->next)
    if (member->name == name) return Member{member->type, member->offset};
  for (const BaseClass* base = cls->bases; base; base = base->next) {
    // Virtual bases are passed over, since their place depends on the complete object and is no
    // constant.
    const std::optional<Member> member =
        base->isVirtual ? std::nullopt : FindMember(base->base, name);
    // Offsets add up on the way out of the recursion: a member at 4 in a base at 8 lies at 12.
    if (member) return Member{member->type, base->offset + member->offset};
  }
  return std::nullopt;
}

// { . name }
AsmOperand ParseMembers(AsmOperand operand, const TypeRecord* type) {
  while (Accept('.')) {
    if (!IsStructOrClass(type)) X86Asm_Fail(ErrorCode::NotAStruct);
    if (gToken.code != Token::Identifier) X86Asm_Fail(ErrorCode::IdentifierExpected);
    const std::optional<Member> member = FindMember(type, gToken.name);
    // The name must be looked up, and reported if it is missing, before the next token replaces
    // it.
    if (!member) X86Asm_Fail(ErrorCode::NotAMember, {gToken.name});
    CPrep_NextToken();
    operand.disp = operand.Displaced(member->offset).disp;
    // The type moves on to that of the member, so that in a.b.c the name c is sought in b. The
    // size left at the end is that of the last member.
    TakeSizeOf(operand, type = member->type);
  }
  return operand;
}

AsmOperand FunctionOperand(ObjectRecord* function) {
  CInline_MarkObjectUsed(function);
  const int32_t reference = ObjX86_ObjectRef(function);
  // An imported function is reached through a pointer in memory, so its operand is a DWORD there.
  // Any other is a direct target with a Near size.
  if (ObjX86_IsImported(function)) return {Oper_MakeSymbolMemory(reference), Dword};
  return {Oper_MakeSymbolAddress(reference), Near};
}

X86Operand StorageOf(ObjectRecord* variable) {
  if (variable->dataKind == DataKind::Local) {
    // A local operand stands for a place in the frame, so the variable has to be noted as named in
    // assembly before the reference is handed out.
    X86Asm_NameVariable(variable);
    return Oper_MakeLocalRef(variable);
  }
  if (variable->dataKind == DataKind::Absolute) return Oper_MakeAbsoluteMemory(variable->address);
  // No single operand reaches an imported or a thread variable.
  X86Asm_Require(
      (variable->dataKind == DataKind::Data || variable->dataKind == DataKind::HeldData) &&
      !(variable->qualifiers & kQualThread) && !ObjX86_IsImported(variable));
  CInline_MarkObjectUsed(variable);
  return Oper_MakeSymbolMemory(ObjX86_ObjectRef(variable));
}

AsmOperand ObjectOperand(ObjectRecord* object) {
  // The type is that of the name as written. The loop below replaces the object by what it
  // aliases, whose type may differ.
  const TypeRecord* type = object->type;
  int32_t offset = 0;
  // Aliases can be chained, and their offsets add up: 4 into an alias that lies 8 into a variable
  // gives 12. Each object on the way is marked as referenced.
  for (;; object = object->aliased) {
    object->useFlags |= kUseReferenced;
    if (object->dataKind != DataKind::Alias) break;
    offset += object->aliasOffset;
  }
  if (IsFunction(type)) return FunctionOperand(object);
  AsmOperand operand = {StorageOf(object).Displaced(offset)};
  TakeSizeOf(operand, type);
  return ParseMembers(operand, type);
}

// What the current identifier means in the scopes in force; tags don't count.
ObjectBase* X86Asm_LookupName() {
  NameLookupResult result;
  // Only the first entry of the list found is considered.
  const ObjectList* found = CScope_LookupName(&result, gToken.name);
  return found && !found->object->Is<TagObject>() ? found->object : nullptr;
}

// label | variable { . name } | typedef { . name } | enumerator | member
AsmOperand ParseName() {
  // A label that is already known wins over a variable of the same name. A name that the scopes
  // don't know is taken for a label as well, so that a jump can lead forward.
  ObjectBase* named = CFunc_FindLabel() ? nullptr : X86Asm_LookupName();
  CodeLabel* label = named ? nullptr : CFunc_GetSourceLabel();
  // Both lookups work on the current token, so it is read only now; the cases below expect to see
  // what follows the name.
  CPrep_NextToken();
  if (label) return {Oper_MakeLabelRef(label), Near};
  switch (named->kind) {
    case ObjectKind::Object: return ObjectOperand(named->As<ObjectRecord>());
    case ObjectKind::EnumConstant: return Number(named->As<EnumConstant>()->value.SignedLow());
    // A member named by itself is its offset, so [ecx + name] reaches it when ecx points to the
    // object.
    case ObjectKind::MemberVar: return Number(named->As<MemberVar>()->offset);
    case ObjectKind::Typedef: {
      const TypeRecord* type = named->As<TypedefObject>()->type;
      // A type followed by members counts from zero and yields an offset; alone it yields its size
      // in bytes.
      return gToken.code == '.' ? ParseMembers(Number(0), type) : Number(type->size);
    }
    default: X86Asm_Fail(ErrorCode::IllegalOperand);
  }
}

// The grammar

class OperandParser {
 public:
  // { size PTR | segment : } term { term }  |  segment
  AsmOperand ParseOperand() {
    std::optional<X86SizeCode> size;
    std::optional<X86Opcode> prefix;
    // Size and segment prefix may come in either order, but at most once each.
    for (;;) {
      if (const std::optional<X86SizeCode> word = AcceptSizeWord()) {
        X86Asm_Require(!size && AcceptWord("PTR"));
        size = word;
      } else if (const int32_t segment = AcceptOneOf(kSegmentNames); segment >= 0) {
        // Without a colon the segment register is the whole operand, and nothing may precede it.
        if (!Accept(':')) {
          X86Asm_Require(!size && !prefix);
          return {Oper_MakeSegmentRegister(segment), Word, true};
        }
        X86Asm_Require(!prefix);
        // This needs the prefix opcodes to follow Es in the order of kSegmentNames.
        prefix = Opcode_Offset(X86Opcode::Es, segment);
      } else {
        break;
      }
    }

    // Terms that stand side by side are added, so name[eax] and [ebx][esi*4] need no plus sign.
    AsmOperand operand = ParseTerm();
    while (gToken.code != ',' && !X86Asm_AtInstructionEnd()) operand = Add(operand, ParseTerm());
    // A prefix makes a plain number an address, so that fs:0 means the same as fs:[0].
    if (prefix) operand = AsMemory(operand);
    X86Asm_Require(!(prefix || hasBrackets_) || operand.IsMemory());
    operand.segmentPrefix = prefix;
    if (size) {
      // PTR can confirm a register's size but not change it: DWORD PTR eax passes and BYTE PTR eax
      // doesn't.
      X86Asm_Require(!operand.Is(Register) || operand.size == size);
      operand.size = size;
      operand.isSizeWeak = false;
    }
    return operand;
  }

 private:
  static std::optional<X86SizeCode> AcceptSizeWord() {
    for (X86SizeCode size : {Byte, Word, Dword, Qword, Tbyte})
      if (AcceptWord(SizeName(size))) return size;
    return std::nullopt;
  }

  // A constant in brackets is the address of the operand, not its value. Other kinds pass
  // unchanged.
  static AsmOperand AsMemory(AsmOperand operand) {
    if (operand.Is(Immediate)) operand.kind = AbsoluteMemory;
    if (operand.Is(SymbolAddress)) operand.kind = SymbolMemory;
    return operand;
  }

  // "[" expression "]"  |  expression
  AsmOperand ParseTerm() {
    if (!Accept('[')) return X86Asm_ParseExpression();
    // This stays set for the rest of the operand, whereas inBrackets_ holds only up to the closing
    // bracket. ParseOperand uses it to insist on memory.
    hasBrackets_ = true;
    ScopedValue inBrackets(inBrackets_, true);
    const AsmOperand address = X86Asm_ParseExpression();
    if (!Accept(']')) X86Asm_Fail(ErrorCode::RightBracketExpected);
    // The conversion waits for the whole expression, so [4+8] is first summed as numbers and then
    // becomes the address 12.
    return AsMemory(address);
  }

  // conjunction { (OR | XOR) conjunction }
  AsmOperand X86Asm_ParseExpression() {
    // OR and XOR share the lowest level and group from the left. They take numbers only, since
    // ValueOf refuses the rest.
    for (AsmOperand left = ParseConjunction();;) {
      if (Accept('|') || AcceptWord("OR"))
        left = Number(ValueOf(left) | ValueOf(ParseConjunction()));
      else if (AcceptWord("XOR"))
        left = Number(ValueOf(left) ^ ValueOf(ParseConjunction()));
      else
        return left;
    }
  }

  // sum { AND sum }
  AsmOperand ParseConjunction() {
    // AND binds more tightly than OR but less than a sum: 1 OR 6 AND 3 is 1 OR 2, which is 3.
    AsmOperand left = ParseSum();
    while (Accept('&') || AcceptWord("AND")) left = Number(ValueOf(left) & ValueOf(ParseSum()));
    return left;
  }

  // product { ("+" | "-") product }
  AsmOperand ParseSum() {
    for (AsmOperand left = ParseProduct();;) {
      if (Accept('+'))
        left = Add(left, ParseProduct());
      else if (Accept('-'))
        left = Add(left, Number(-ValueOf(ParseProduct())));
      else
        return left;
    }
  }

  // unary { ("*" | "/" | SHL | SHR) unary }
  AsmOperand ParseProduct() {
    for (AsmOperand left = ParseUnary();;) {
      if (Accept('*'))
        left = Multiply(left, ParseUnary());
      else if (Accept('/'))
        left = Divide(left, ParseUnary());
      else if (AcceptWord("SHL"))
        left = Number(ValueOf(left) << (ValueOf(ParseUnary()) & kShiftCountMask));
      else if (AcceptWord("SHR"))
        left = Number(int32_t(ValueOf(left)) >> (ValueOf(ParseUnary()) & kShiftCountMask));
      else
        return left;
    }
  }

  // { "-" | "~" | NOT } primary
  AsmOperand ParseUnary() {
    // Parentheses and repeated signs both recurse through here, so this one check bounds their
    // depth.
    CError_CheckNesting();
    if (Accept('-')) return Number(-ValueOf(ParseUnary()));
    if (Accept('~') || AcceptWord("NOT")) return Number(~ValueOf(ParseUnary()));
    return X86Asm_ParsePrimary();
  }

  // What follows OFFSET.
  AsmOperand ParseOffset() {
    // OFFSET can follow OFFSET without passing through ParseUnary, and so needs a check of its
    // own.
    CError_CheckNesting();
    AsmOperand address = {X86Asm_ParsePrimary()};
    // The size belonged to the variable and says nothing about its address.
    address.size = std::nullopt;
    // A variable at a fixed address gives that address as a number; of a register address only the
    // displacement is left.
    if (address.Is(AbsoluteMemory) || address.Is(RegisterMemory)) return Number(address.disp);
    if (address.Is(SymbolMemory)) address.kind = SymbolAddress;
    // Locals fail here, because their address depends on the frame and is no constant.
    X86Asm_Require(address.Is(SymbolAddress) || address.Is(LabelRef));
    return address;
  }

  // What follows ST: [ "(" number ")" ]
  static AsmOperand ParseFpuRegister() {
    int32_t depth = 0;
    if (Accept('(')) {
      // The value is fetched before Accept moves past the token; the checks after it reject a
      // token that was no number. ST alone means ST(0).
      depth = gToken.intValue.SignedLow();
      X86Asm_Require(Accept(Token::IntConstant) && depth >= 0 && depth < kFpuRegisterCount &&
                     Accept(')'));
    }
    return {Oper_MakeFpuStack(depth), Qword};
  }

  // number | "(" expression ")" | register | OFFSET primary | name
  AsmOperand X86Asm_ParsePrimary() {
    // The value has to be copied first, as Accept replaces the current token.
    if (const int32_t value = gToken.intValue.SignedLow(); Accept(Token::IntConstant))
      return Number(value);
    if (Accept('(')) {
      const AsmOperand inner = X86Asm_ParseExpression();
      if (!Accept(')')) X86Asm_Fail(ErrorCode::RightParenExpected);
      return inner;
    }
    X86Asm_Require(gToken.code == Token::Identifier);
    // Registers are tried before names, so a C variable called eax can't be reached by that name.
    for (X86SizeCode size : {Byte, Word, Dword}) {
      const int32_t reg = AcceptOneOf(kRegisterNames[int(size)]);
      if (reg < 0) continue;
      if (!inBrackets_) return {Oper_MakeRegister(reg), size};
      // Inside brackets a register is a base address, and only the 32-bit ones can serve as that.
      X86Asm_Require(size == Dword);
      return {Oper_MakeRegisterMemory(reg, 0)};
    }
    if (const int32_t reg = AcceptOneOf(kMmxNames); reg >= 0)
      return {Oper_MakeMmxRegister(reg), Qword};
    if (AcceptWord("ST")) return ParseFpuRegister();
    if (AcceptWord("OFFSET")) return ParseOffset();
    // A segment register or a size word is legal only at the start of an operand, where
    // ParseOperand has already taken it.
    X86Asm_Require(AcceptOneOf(kSegmentNames) < 0 && !AcceptSizeWord());
    return ParseName();
  }

  // Decides whether a register name means the register itself or the memory it points to.
  bool inBrackets_ = false;
  bool hasBrackets_ = false;
};

}  // namespace

void X86Asm_NameVariable(ObjectRecord* local) {
  VarInfo* info = local->varInfo;
  // Each mention adds to the weight.
  ++info->useWeight;
  info->used = info->addressTaken = info->namedInAssembly = true;
}

void X86Asm_Fail(ErrorCode code, ErrorArguments arguments) {
  CError_Error(code, arguments);
  // Callers rely on never coming back: ParseMembers, for one, uses the member right after its
  // check.
  throw AsmLineAbandoned();
}

void X86Asm_Require(bool condition) {
  if (!condition) X86Asm_Fail(ErrorCode::IllegalOperand);
}

std::string X86Asm_CurrentWord() {
  // The codes are compared, not the spellings, so the signs work like the words: ^ reads as XOR
  // and ! as NOT.
  for (const auto& [code, word] : kOperatorWords)
    if (gToken.code == code) return std::string(word);
  // Keywords count as words because some are mnemonics too, such as int. The test needs the
  // keyword codes to lie together from Auto to Typeid.
  const bool isKeyword = gToken.code >= Token::Auto && gToken.code <= Token::Typeid;
  const char* spelling = gToken.code == Token::Identifier ? gToken.name->name
                         : isKeyword                      ? Token_Spelling(gToken.code)
                                                          : nullptr;
  std::string word = spelling ? spelling : "";
  // toupper is undefined for negative values, which a plain char may have.
  for (char& c : word) c = char(std::toupper(static_cast<unsigned char>(c)));
  return word;
}

bool X86Asm_AtInstructionEnd() {
  const TokenCode code = gToken.code;
  return code == Token::EndOfLine || code == ')' || code == '}' || code == Token::EndOfInput;
}

// Each operand gets a fresh parser, so that the bracket flags start out false.
AsmOperand X86Asm_ParseOperand() { return OperandParser().ParseOperand(); }
