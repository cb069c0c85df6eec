// Enumerations. The underlying type is the narrowest that holds all values so far, and it widens as
// the list is read, since an enumerator can be used in the ones after it.

#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/classes/CDeclClass.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/declarations/Syntax.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/lookup/CScope.h"
#include "compiler/frontend/symbolics/CBrowse.h"

namespace {

constexpr int32_t kWordSize = 4;
constexpr int32_t kDoubleWordSize = 8;

// The values of an enumerator list so far, and the type that they need.
class ValueRange {
 public:
  BasicType* Underlying() const { return underlying_; }

  // Takes a value that is written out.
  CInt64 Add(CInt64 value, bool isUnsigned) {
    const bool isNegative = value.IsNegative() && !isUnsigned;
    if (isNegative && !isSigned_) {
      isSigned_ = true;
      underlying_ = &TypeSChar;
    }
    const bool isNewExtreme = Extend(value, isNegative);
    if (!Accommodate(value, isNewExtreme)) CError_Error(ErrorCode::NumberOutOfRange);

    next_ = CInt64_Add(value, 1);
    wrapped_ = isSigned_ ? next_.IsNegative() && !value.IsNegative() : next_.IsZero();
    return value;
  }

  // Takes the successor of the last value.
  CInt64 AddNext() {
    if (wrapped_) CError_Error(ErrorCode::NumberOutOfRange);
    return Add(next_, !isSigned_);
  }

 private:
  bool Extend(CInt64 value, bool isNegative) {
    if (isNegative ? !CInt64_Less(value, min_) : !CInt64_GreaterU(value, max_)) return false;
    (isNegative ? min_ : max_) = value;
    return true;
  }

  bool ExtremesFit(int32_t size) const {
    if (!isSigned_) return CInt64_IsInURange(max_, size);
    return CInt64_IsInRange(min_, size) && CInt64_IsInRange(max_, size) && !max_.IsNegative();
  }

  // Widens the type as far as needed and allowed; false when this value is to blame that it is not
  // far enough.
  bool Accommodate(CInt64 value, bool isNewExtreme) {
    if (gOptions.enumsalwaysint) {
      return CInt64_IsInRange(value, kWordSize) ||
             (!gOptions.ANSI_strict && CInt64_IsInURange(value, kWordSize));
    }

    int32_t size = underlying_->size;
    while (size < kDoubleWordSize && !ExtremesFit(size)) {
      size *= 2;
      underlying_ = isSigned_ ? CDecl_SignedTypeOfSize(size) : CDecl_UnsignedTypeOfSize(size);
    }
    if (!isNewExtreme || ExtremesFit(underlying_->size)) return true;
    // Without a wider type, a signed list may still use all 32 bits.
    return isSigned_ && !gOptions.ANSI_strict && CInt64_IsInRange(min_, kWordSize) &&
           CInt64_IsInURange(max_, kWordSize);
  }

  bool isSigned_ = gOptions.enumsalwaysint;
  BasicType* underlying_ = gOptions.enumsalwaysint ? &TypeInt : &TypeUChar;
  CInt64 min_ = 0;
  CInt64 max_ = 0;  // unsigned
  CInt64 next_ = 0;
  bool wrapped_ = false;
};

EnumType* NewEnumType(NameEntry* name) {
  NameSpace* scope = gScope.nameSpace;
  auto* type = permanentPool.New<EnumType>();
  type->kind = TypeKind::Enum;
  type->nameSpace = CScope_FindPermanentScope(scope);
  type->underlying = &TypeInt;
  if (name) {
    CScope_AddTag(scope, name, type);
    type->name = scope->isPermanent ? name : CParser_GetLocalTypeName(name->Text());
  }
  return type;
}

void SetUnderlying(EnumType* type, const ValueRange& range) {
  type->underlying = range.Underlying();
  type->size = type->underlying->size;
}

// enumerator: identifier ('=' constant-expression)?
EnumConstant* ParseEnumerator(EnumType* type, ValueRange& range) {
  NameSpace* scope = gScope.nameSpace;
  const SourcePosition start = CPrep_GetBrowsePosition();
  auto* enumerator = permanentPool.New<EnumConstant>();
  enumerator->kind = ObjectKind::EnumConstant;
  enumerator->access = scope->owner ? CurrentAccess : Access::Public;
  enumerator->name = gToken.name;
  enumerator->enumType = type;

  CPrep_NextToken();
  if (CParser_Accept('=')) {
    TypeRecord* valueType = &TypeInt;
    const CInt64 value = CExpr_ParseIntegralConstant(&valueType);
    enumerator->value = range.Add(value, CParser_IsUnsignedType(valueType));
  } else {
    enumerator->value = range.AddNext();
  }
  SetUnderlying(type, range);

  CScope_AddObject(scope, enumerator->name, enumerator);
  if (start.file) {
    CBrowse_NewEnumerator(scope, enumerator->name, CPrep_GetCurrentFile(), start.file, start.offset,
                          CPrep_TokenOffset());
  }
  return enumerator;
}

// enumerator-list: enumerator (',' enumerator)* ','?
void ParseEnumerators(EnumType* type, ValueRange& range) {
  for (EnumConstant** end = &type->enumerators; gToken.code == Token::Identifier;
       end = &(*end)->next) {
    *end = ParseEnumerator(type, range);
    if (!CParser_Accept(',')) return;
  }
  if (gToken.code != '}' || (gOptions.warn_extracomma && !gOptions.cpp_extensions)) {
    CError_Warning(ErrorCode::IdentifierExpected);
  }
}

// enum-body: '{' enumerator-list '}'
EnumType* CDecl_ParseEnumBody(NameEntry* name) {
  EnumType* type = NewEnumType(name);
  ValueRange range;
  if (CPrep_NextToken() != '}' || !gOptions.cplusplus) ParseEnumerators(type, range);
  SetUnderlying(type, range);
  CParser_Close('}', ErrorCode::RightBraceExpected);
  if (!name) type->name = CParser_GetUniqueFileName("@enum");
  return type;
}

// An enumeration can't be declared without its body, so an earlier type makes this a redefinition.
void DefineNamedEnum(DeclInfo* decl, NameEntry* name, const TypeRecord* earlier) {
  if (earlier) CError_Error(ErrorCode::IdentifierRedeclared, name);
  decl->type = CDecl_ParseEnumBody(earlier ? nullptr : name);
  if (CDecl_IsBrowsed(decl)) {
    CBrowse_NewEnum(gScope.nameSpace, name, decl->sourceFile, decl->browseFile, decl->browseOffset,
                    CPrep_TokenOffset());
  }
}

}  // namespace

// enum-specifier: "enum" identifier? enum-body | "enum" type-name
void CDecl_ParseEnumSpecifier(DeclInfo* decl) {
  if (gToken.code == '{') {
    decl->type = CDecl_ParseEnumBody(nullptr);
    return;
  }
  if (gToken.code == Token::Identifier && CPrep_PeekToken() == '{') {
    NameEntry* name = gToken.name;
    CPrep_NextToken();
    return DefineNamedEnum(decl, name, CScope_FindLocalTag(gScope.nameSpace, name));
  }

  decl->type = &TypeInt;
  NameLookupResult found;
  if (!CScope_ParseTypeName(&found)) return;
  if (found.type && !IsEnum(found.type)) CError_Error(ErrorCode::DeclarationSyntaxError);
  if (CPrep_NextToken() == '{') {
    DefineNamedEnum(decl, found.name, found.type);
  } else if (!found.type) {
    CError_Error(ErrorCode::UndefinedIdentifier, found.name);
  } else if (IsEnum(found.type)) {
    decl->type = found.type;
  }
}
