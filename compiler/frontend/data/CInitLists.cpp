// Initializer lists. The parser descends through the type while it reads the list.
//
// Braces may be left out around inner aggregates. Whether a value initializes a whole aggregate or
// only its first element shows once the value has been read, so it is kept and handed down.
#include <cstring>
#include <utility>

#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/data/CInit.h"
#include "compiler/frontend/data/DataImage.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/preprocessor/CPrep.h"

namespace {

bool Accept(TokenCode token) {
  if (gToken.code != token) return false;
  CPrep_NextToken();
  return true;
}

// After an error: reads past the brace that closes the current list.
void SkipRestOfList() {
  for (int depth = 1; depth && gToken.code != ';' && gToken.code != Token::EndOfInput;
       CPrep_NextToken())
    depth += (gToken.code == '{') - (gToken.code == '}');
}

// Ends the braces around a single value.
void CInit_CloseBrace(InitializerRules rules) {
  const bool isPlainData = rules == InitializerRules::PlainData;
  const bool hadComma = (isPlainData || gOptions.cplusplus) && Accept(',');
  if (Accept('}')) return;
  CError_Error(isPlainData && hadComma ? ErrorCode::TooManyInitializers
                                       : ErrorCode::RightBraceExpected);
  SkipRestOfList();
}

// The members of an unnamed union share their storage with its first, which alone takes a value.
StructMember* NextInitialized(StructMember* member) {
  do member = member->next;
  while (member && (member->qualifiers & kQualTakenOver));
  return member;
}

MemberVar* NextInitialized(MemberVar* member) {
  MemberVar* next = member->next;
  while (next && next->anonymousAggregate && next->offset <= member->offset) next = next->next;
  return next;
}

bool TakesInitializerList(const ClassType* cls) {
  if (cls->bases || cls->vtable || CClass_HasSharedConstructors(cls)) return false;
  for (const MemberVar* member = cls->dataMembers; member; member = member->next)
    if (member->access != Access::Public) return false;
  return true;
}

class ListParser {
 public:
  ListParser(DataImage& image, TypeRecord* type, InitializerRules rules)
      : image_(image),
        top_(type),
        rules_(rules),
        constructsElements_(IsArray(type) && CInit_ClassNeedsConstruction(StripArrays(type))) {}

  void CInit_ParseElement(TypeRecord* type, Qualifiers qualifiers, int32_t offset) {
    CError_CheckNesting();
    if (IsArray(type)) {
      CInit_ParseArray(type->As<ArrayType>(), qualifiers, offset);
    } else if (constructsElements_) {
      image_.runtimeElements.push_back({type, offset, TakeValue(), true});
    } else if (IsStruct(type)) {
      CInit_ParseStruct(type->As<StructType>(), qualifiers, offset);
    } else if (IsClass(type)) {
      CInit_ParseClass(type->As<ClassType>(), qualifiers, offset);
    } else {
      const bool braced = OpenBrace();
      StoreValue(type, qualifiers, offset);
      if (braced) CInit_CloseBrace(rules_);
    }
  }

 private:
  bool IsPlainData() const { return rules_ == InitializerRules::PlainData; }

  bool OpenBrace() { return !pending_ && Accept('{'); }

  const ExprNode* PeekValue() {
    if (!pending_) pending_ = CExpr_ParseAssignmentValue();
    return pending_;
  }

  ExprNode* TakeValue() {
    PeekValue();
    return std::exchange(pending_, nullptr);
  }

  bool AtEndOfList() const { return !pending_ && gToken.code == '}'; }

  // Reports, and drops the element or the list that has just been opened.
  void Reject(ErrorCode code, bool braced) {
    CError_Error(code);
    if (braced)
      SkipRestOfList();
    else
      TakeValue();
  }

  // Moves from an element to the next; false at the end of the list.
  bool CInit_NextElement() {
    if (Accept(',') || gToken.code == '}') return !AtEndOfList();
    CError_Error(IsPlainData() ? ErrorCode::IllegalInitialization
                               : ErrorCode::DeclarationSyntaxError);
    return false;
  }

  // Ends a braced list; `isFull` when it ran out of elements rather than out of values.
  void CloseList(bool isFull) {
    if (isFull && CInit_NextElement()) CError_Error(ErrorCode::TooManyInitializers);
    SkipRestOfList();
  }

  void StoreValue(TypeRecord* type, Qualifiers qualifiers, int32_t offset) {
    if (AtEndOfList()) return CError_Error(ErrorCode::IllegalInitialization);
    ExprNode* value = CInit_ConvertElement(TakeValue(), type, qualifiers);
    if (IsBitfield(type) && value->kind != EINTCONST && !IsPlainData())
      CError_Error(ErrorCode::IllegalConstantExpression);
    else
      CInit_StoreScalar(image_, type, offset, value);
  }

  // ---- Arrays ----

  bool AtStringFor(const TypeRecord* element) {
    if (!IsIntegral(element) || AtEndOfList() || (!pending_ && gToken.code == '{')) return false;
    const ExprNode* value = PeekValue();
    return value->kind == ESTRINGCONST &&
           StripArrays(value->type->As<PointerType>()->target)->size == element->size;
  }

  void StoreString(ArrayType* type, int32_t offset) {
    const ExprNode::String& literal = TakeValue()->string;
    if (type->size == 0) type->size = literal.length;
    // C lets the terminator go.
    const int32_t needed = literal.length - (gOptions.cplusplus ? 0 : type->element->size);
    if (needed > type->size) CError_Error(ErrorCode::TooManyInitializers);
    const int32_t length = std::min(literal.length, type->size);
    std::memcpy(image_.At(offset, length), literal.bytes, length);
  }

  void CInit_ParseArray(ArrayType* type, Qualifiers qualifiers, int32_t offset) {
    const bool braced = OpenBrace();
    const int32_t step = type->element->size;
    if (step == 0) return Reject(ErrorCode::DataTypeIncomplete, braced);
    if (AtStringFor(type->element)) {
      StoreString(type, offset);
      if (braced) CInit_CloseBrace(rules_);
      return;
    }
    if (!braced && type == top_) {
      return Reject(IsPlainData() ? ErrorCode::IllegalInitialization : ErrorCode::LeftBraceExpected,
                    false);
    }

    const int32_t limit = type->size ? type->size : kMaxTypeSize / step * step;
    int32_t used = 0;
    for (bool more = !AtEndOfList(); more; more = used < limit && CInit_NextElement()) {
      CInit_ParseElement(type->element, qualifiers, offset + used);
      used += step;
    }
    if (type->size == 0 && (type->size = used) == 0) CError_Error(ErrorCode::IllegalInitialization);
    if (braced) CloseList(used == limit);
    if (!constructsElements_) return;
    for (TypeRecord* cls = StripArrays(type); used < type->size; used += cls->size)
      image_.runtimeElements.push_back({cls, offset + used, nullptr, true});
  }

  // ---- Structures and classes ----

  template <typename Member>
  void ParseMembers(Member* member, bool isUnion, int32_t offset, bool braced) {
    for (bool more = member && !AtEndOfList(); more; more = member && CInit_NextElement()) {
      if (member->type->size == 0)
        Reject(ErrorCode::TooManyInitializers, OpenBrace());
      else
        CInit_ParseElement(member->type, member->qualifiers, offset + member->offset);
      member = isUnion ? nullptr : NextInitialized(member);
    }
    if (braced) CloseList(!member);
  }

  void CInit_ParseStruct(StructType* type, Qualifiers qualifiers, int32_t offset) {
    const bool braced = OpenBrace();
    if (!type->members) return Reject(ErrorCode::DataTypeIncomplete, braced);
    if (!braced && (type == top_ || PeekValue()->type == type))
      return StoreValue(type, qualifiers, offset);
    ParseMembers(type->members, type->isUnion, offset, braced);
  }

  void CInit_ParseClass(ClassType* cls, Qualifiers qualifiers, int32_t offset) {
    const bool braced = OpenBrace();
    if (!cls->IsComplete()) return Reject(ErrorCode::DataTypeIncomplete, braced);
    const bool takesList = TakesInitializerList(cls);
    if (!braced) {
      auto* given = PeekValue()->type->TryAs<ClassType>();
      const bool isWhole = given && (given == cls || !takesList || CClass_IsBaseOf(given, cls));
      if (isWhole || cls == top_ || !cls->dataMembers) return StoreValue(cls, qualifiers, offset);
    }
    if (!takesList) return Reject(ErrorCode::IllegalInitialization, braced);
    ParseMembers(cls->dataMembers, cls->classKey == ClassKey::Union, offset, braced);
  }

  DataImage& image_;
  const TypeRecord* top_;
  const InitializerRules rules_;
  const bool constructsElements_;  // The object is an array of a class that needs construction.
  ExprNode* pending_ = nullptr;    // Has been read, but not placed.
};

}  // namespace

// The constructors that a unit generates only because it exports the class don't count here or in
// what takes a list, so that every unit initialises the class alike.
bool CInit_ClassNeedsConstruction(const TypeRecord* type) {
  auto* cls = type->TryAs<ClassType>();
  return cls && (CClass_HasSharedConstructors(cls) || CClass_FindDestructor(cls));
}

void CInit_BuildImage(DataImage& image, TypeRecord* type, Qualifiers qualifiers,
                      InitializerRules rules) {
  ListParser(image, type, rules).CInit_ParseElement(type, qualifiers, 0);
  image.bytes.resize(type->size);
}

ExprNode* CInit_ParseScalarInitializer(TypeRecord* type, Qualifiers qualifiers) {
  const bool parenthesized = gToken.code == '(';
  CPrep_NextToken();
  const bool braced = !parenthesized && Accept('{');
  ExprNode* value = CInit_ConvertElement(CExpr_ParseAssignmentExpression(), type, qualifiers);
  if (braced) CInit_CloseBrace(InitializerRules::Object);
  if (parenthesized && !Accept(')')) CError_ErrorSkip(ErrorCode::RightParenExpected);
  return value;
}
