// The inline assembler's constant expressions: those of C at type int, with the offsets of members
// as further constants.

#include <optional>

#include "common/support/NameTable.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/lookup/CScope.h"
#include "compiler/frontend/model/ClassRecords.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/ppc/assembler/InlineAssembler.h"

namespace {

// Evaluates constant expressions while parsing them, straight from gToken to an int32_t, with no
// tree in between. InlineAssembler_EvalBinary joins operands by precedence,
// InlineAssembler_EvalPrimary reads one operand, and names and member chains become values and
// offsets below that. Each step leaves gToken on the first token that it did not take, which the
// next one examines. Errors end in InlineAssembler_Fail or InlineAssembler_SyntaxError, and the
// code relies on neither returning.
constexpr int32_t kBitsPerField = 4;

int32_t Fold(int32_t left, TokenCode op, int32_t right) {
  return CMachine_EvalBinaryIntConst(&TypeInt, left, op, right).SignedLow();
}

struct Member {
  TypeRecord* type;
  int32_t offset;
};

// The offset of a base class within the class in which a member was looked up.
int32_t OffsetAlong(const ClassPath* path) {
  // Each step finds the next class of the path among the direct bases of the current one. A middle
  // class at 8 that holds its base at 4 gives 12; a path of a single class gives 0.
  int32_t offset = 0;
  for (; path && path->next; path = path->next) {
    for (const BaseClass* base = path->cls->bases; base; base = base->next) {
      if (base->base != path->next->cls) continue;
      // The place of a virtual base depends on the complete object, so it is no constant.
      if (base->isVirtual) InlineAssembler_Fail(ErrorCode::IllegalConstantExpression);
      offset += base->offset;
    }
  }
  return offset;
}

Member ReadMember(TypeRecord* type) {
  if (!IsStructOrClass(type)) InlineAssembler_Fail(ErrorCode::NotAStruct);
  if (gToken.code != Token::Identifier) InlineAssembler_SyntaxError(ErrorCode::IdentifierExpected);
  NameEntry* name = gToken.name;
  if (const auto* structure = type->TryAs<StructType>()) {
    const StructMember* member = CParser_FindStructMember(structure, name);
    if (!member) InlineAssembler_Fail(ErrorCode::NotAMember, {name});
    CPrep_NextToken();
    return {member->type, member->offset};
  }

  NameLookupResult result = {};
  const bool found = CScope_ParseMemberName(type->As<ClassType>(), &result) && result.object;
  const MemberVar* member = found ? result.object->TryAs<MemberVar>() : nullptr;
  if (!member) InlineAssembler_Fail(ErrorCode::NotAMember, {name});
  if (result.isAmbiguous) InlineAssembler_Fail(ErrorCode::AmbiguousMemberAccess);
  CPrep_NextToken();
  return {member->type, OffsetAlong(result.basePath) + member->offset};
}

// cr0 to cr7, lt to un, or both as in cr6_eq.
std::optional<int32_t> BitNumberOf(std::string_view name) {
  auto find = [](std::string_view text, AsmRegisterKind kind) {
    const AsmRegisterName* found = InlineAssembler_FindFixedRegister(text);
    return found && found->kind == kind ? found : nullptr;
  };
  const size_t underscore = name.find('_');
  const AsmRegisterName* field = find(name.substr(0, underscore), AsmRegisterKind::CrField);
  // Without an underscore, npos + 1 wraps to 0, so both searches see the whole name.
  const AsmRegisterName* bit = find(name.substr(underscore + 1), AsmRegisterKind::CrBit);
  // cr6_eq is 6 * 4 + 2 = 26. If either half is unknown, the name is no bit number, and EvalName
  // looks it up as an ordinary identifier.
  if (underscore != std::string_view::npos)
    return field && bit ? field->number * kBitsPerField + bit->number : std::optional<int32_t>();
  // A lone field gives its plain number, 6 for cr6, so that 4*cr6+eq comes to 26 as well.
  if (field || bit) return (field ? field : bit)->number;
  return {};
}

int32_t EvalTypeName(TypeRecord* type) {
  if (gToken.code != '.' && gToken.code != '[')
    InlineAssembler_SyntaxError(ErrorCode::UnexpectedToken);
  return InlineAssembler_MemberOffsets(type);
}

int32_t EvalName(bool isBitNumber) {
  NameEntry* name = gToken.name;
  // Register names win over the scopes here, so a constant named eq is out of reach in a bit
  // number.
  if (const auto number = isBitNumber ? BitNumberOf(name->Text()) : std::nullopt) {
    CPrep_NextToken();
    return *number;
  }
  ObjectBase* meaning = InlineAssembler_LookupIdentifier(name);
  if (!meaning) InlineAssembler_Fail(ErrorCode::UndefinedIdentifier, {name});
  const auto* object = meaning->TryAs<ObjectRecord>();
  if (meaning->kind == ObjectKind::NameSpace || (object && object->dataKind != DataKind::Absolute))
    InlineAssembler_Fail(ErrorCode::IllegalConstantExpression);

  // Must precede the switch, where the type and variable cases look for '.' or '[' in the
  // following token.
  CPrep_NextToken();
  switch (meaning->kind) {
    case ObjectKind::EnumConstant: return meaning->As<EnumConstant>()->value.SignedLow();
    case ObjectKind::MemberVar: return meaning->As<MemberVar>()->offset;
    case ObjectKind::Typedef: return EvalTypeName(meaning->As<TypedefObject>()->type);
    case ObjectKind::Tag: return EvalTypeName(meaning->As<TagObject>()->type);
    default: return Fold(object->address, '+', InlineAssembler_MemberOffsets(object->type));
  }
}

// primary: number | name | sizeof operand | ( expression ) | (+ | - | ~ | !) primary
int32_t InlineAssembler_EvalPrimary(bool isBitNumber) {
  CError_CheckNesting();
  const TokenCode token = gToken.code;
  // Read before CPrep_NextToken replaces the token, and used only for an IntConstant. The low 32
  // bits count as signed, so 0xFFFFFFFF is -1.
  int32_t value = gToken.intValue.SignedLow();
  switch (token) {
    case Token::Identifier: return EvalName(isBitNumber);
    case Token::Sizeof: return CExpr_ParseSizeof();
    case Token::IntConstant: CPrep_NextToken(); return value;
    case '(':
      CPrep_NextToken();
      value = InlineAssembler_EvalExpression(isBitNumber);
      InlineAssembler_Expect(')', ErrorCode::RightParenExpected);
      return value;
    case '+':
    case '-':
    case '~':
    case '!':
      CPrep_NextToken();
      // The operand is a primary, not an expression, so -1 + 3 is (-1) + 3 = 2.
      value = InlineAssembler_EvalPrimary(isBitNumber);
      return token == '+' ? value : CMachine_EvalUnaryIntConst(&TypeInt, token, value).SignedLow();
    default: InlineAssembler_SyntaxError(ErrorCode::UnexpectedToken);
  }
}

// expression: primary { operator primary }, taking the operators that bind tighter than `floor`
int32_t InlineAssembler_EvalBinary(int floor, bool isBitNumber) {
  int32_t left = InlineAssembler_EvalPrimary(isBitNumber);
  for (;;) {
    const TokenCode op = gToken.code;
    const int precedence = CParser_BinaryOperatorPrecedence(op);
    // An operator of equal rank ends the inner call, which groups to the left: 10 - 4 - 3 is 6 - 3
    // = 3. In 2 + 3 * 4 the inner call takes the product, which gives 14.
    if (precedence <= floor) return left;
    CPrep_NextToken();
    left = Fold(left, op, InlineAssembler_EvalBinary(precedence, isBitNumber));
  }
}

}  // namespace

ObjectBase* InlineAssembler_LookupIdentifier(NameEntry* name) {
  // Unlike in an expression of C, a tag alone names its type.
  for (NameSpace* scope = gScope.nameSpace; scope; scope = scope->enclosing) {
    if (const ObjectList* found = CScope_FindObjectList(scope, name)) {
      auto* alias = found->object->TryAs<ObjectRecord>();
      // An alias with an offset stays as it is, since its target alone would lose the offset;
      // EvalName then refuses it, as its kind is not Absolute.
      const bool isPlainAlias = alias && alias->dataKind == DataKind::Alias && !alias->aliasOffset;
      return isPlainAlias ? alias->aliased : found->object;
    }
  }
  return nullptr;
}

int32_t InlineAssembler_EvalExpression(bool isBitNumber) {
  return InlineAssembler_EvalBinary(0, isBitNumber);
}

int32_t InlineAssembler_EvalInRange(int32_t min, int32_t max, bool isBitNumber) {
  const int32_t value = InlineAssembler_EvalExpression(isBitNumber);
  if (value < min || value > max) InlineAssembler_Fail(ErrorCode::NumberOutOfRange);
  return value;
}

// { . member | [ expression ] }
int32_t InlineAssembler_MemberOffsets(TypeRecord* type) {
  CError_CheckNesting();
  if (InlineAssembler_Accept('.')) return InlineAssembler_TypeMemberOffset(type);
  if (!InlineAssembler_Accept('[')) return 0;
  // A pointer cannot be indexed, as its value would have to be loaded at run time.
  if (!IsArray(type)) InlineAssembler_Fail(ErrorCode::PointerOrArrayRequired);
  TypeRecord* element = type->As<ArrayType>()->element;
  const int32_t offset = Fold(InlineAssembler_EvalExpression(), '*', element->size);
  InlineAssembler_Expect(']', ErrorCode::RightBracketExpected);
  // The chain goes on in the element's type until neither '.' nor '[' follows, where 0 ends the
  // sum. With an array of two-byte elements as member b at 4, .b[2] gives 4 + 2 * 2 = 8.
  return Fold(offset, '+', InlineAssembler_MemberOffsets(element));
}

int32_t InlineAssembler_TypeMemberOffset(TypeRecord* type) {
  const Member member = ReadMember(type);
  return Fold(member.offset, '+', InlineAssembler_MemberOffsets(member.type));
}
