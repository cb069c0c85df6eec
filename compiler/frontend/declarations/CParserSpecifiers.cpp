// Declaration specifiers: the storage class, the qualifiers and the base type with which every
// declaration starts. They may come in any order, so the words of a basic type are collected and
// turned into a type at the end. A bad combination is reported and parsing goes on.

#include <utility>

#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/classes/CDeclClass.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/declarations/Syntax.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/lookup/CScope.h"
#include "compiler/frontend/objc/CObjC.h"
#include "compiler/frontend/target/BackEnd.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

// The qualifiers that a typedef hands on to the declarations that name it.
constexpr Qualifiers kQualOfTypeName =
    kQualCV | kQualPascal | kQualReference | kQualConventions | kQualDll;

// Covers neither const and volatile nor the calling conventions, which AddModifier looks up
// separately. Zero means that the keyword is none of these and lets AddModifier try the next kind.
constexpr Qualifiers QualifierOfKeyword(TokenCode token) {
  switch (token) {
    case Token::Inline: return kQualInline;
    case Token::Pascal: return kQualPascal;
    case Token::Explicit: return kQualExplicit;
    case Token::Virtual: return kQualVirtual;
    case Token::Asm: return kQualAsm;
    case Token::Oneway: return kQualOneWay;
    case Token::In: return kQualIn;
    case Token::Out: return kQualOut;
    case Token::Inout: return kQualInOut;
    case Token::Bycopy: return kQualByCopy;
    case Token::Byref: return kQualByRef;
    default: return 0;
  }
}

constexpr StorageClass StorageOfKeyword(TokenCode token) {
  switch (token) {
    case Token::Auto: return StorageClass::Auto;
    case Token::Register: return StorageClass::Register;
    case Token::Static: return StorageClass::Static;
    case Token::Extern: return StorageClass::Extern;
    case Token::Typedef: return StorageClass::Typedef;
    case Token::Mutable: return StorageClass::Mutable;
    default: return StorageClass::None;
  }
}

void SyntaxErrorIf(bool condition) {
  if (condition) CError_Error(ErrorCode::DeclarationSyntaxError);
}

// A repeated word, as in `inline inline`, is reported, but the bit stays set and parsing goes on.
void AddQualifier(Qualifiers& word, Qualifiers bit) {
  if (word & bit) CError_QualifierError(bit);
  word |= bit;
}

// The words that make up a basic type.
class TypeWords {
 public:
  // A length or a sign is enough: `unsigned x` has a type although no base word was given.
  bool Any() const { return base_ || length_ != Length::None || sign_; }
  bool IsNamed() const { return base_ == kNamed; }

  // A type name or a tag supplies the type.
  void SetNamed() { SetBase(kNamed, Any()); }

  // Takes the token if it is one of these words.
  bool Add(TokenCode token) {
    // Each word is checked against those already read, so `long char` fails at `char` and `char
    // long` at `long`. A word that conflicts is still taken and true returned, so the caller reads
    // past it.
    switch (token) {
      case Token::Void:
      case Token::Float: SetBase(token, Any()); return true;
      case Token::Char:
      case Token::Bool:
      case Token::WcharT: SetBase(token, base_ || length_ != Length::None); return true;
      case Token::Int: SetBase(token, base_); return true;
      case Token::Double:
        // `short double` and `long double` are both accepted; a sign or `long long` is not.
        SetBase(token, base_ || sign_ || length_ == Length::LongLong);
        return true;
      case Token::Short: SetLength(Length::Short, length_ != Length::None); return true;
      case Token::Long: AddLong(); return true;
      case Token::Signed:
      case Token::Unsigned:
        SyntaxErrorIf(sign_ || (base_ && base_ != Token::Char && base_ != Token::Int));
        sign_ = token;
        return true;
      default: return false;
    }
  }

  // Must not be called for a named type, whose type is already in the declaration. The order of
  // the words no longer matters: `long unsigned int` and `unsigned long` both give TypeULong.
  TypeRecord* ToType() const {
    const bool isUnsigned = sign_ == Token::Unsigned;
    switch (base_) {
      case Token::Void: return &TypeVoid;
      case Token::Bool: return &TypeBool;
      case Token::WcharT: return &TypeWChar;
      case Token::Float: return &TypeFloat;
      // Plain `char` is a type of its own, distinct from both `signed char` and `unsigned char`.
      case Token::Char: return !sign_ ? &TypeChar : isUnsigned ? &TypeUChar : &TypeSChar;
      case Token::Double:
        if (length_ == Length::None) return &TypeDouble;
        return length_ == Length::Short ? &TypeShortDouble : &TypeLongDouble;
    }
    // Reached for `int` and for no base word at all, so `unsigned` gives TypeUInt and an empty
    // list gives TypeInt.
    switch (length_) {
      case Length::Short: return isUnsigned ? &TypeUShort : &TypeShort;
      case Length::Long: return isUnsigned ? &TypeULong : &TypeLong;
      case Length::LongLong: return isUnsigned ? &TypeULongLong : &TypeLongLong;
      default: return isUnsigned ? &TypeUInt : &TypeInt;
    }
  }

 private:
  enum class Length : uint8_t { None, Short, Long, LongLong };
  // No basic type word has this code, so a named type occupies `base_` and makes the conflict
  // checks report any type word that follows.
  static constexpr TokenCode kNamed = Token::Identifier;

  // The later word wins after a conflict: `float int` is reported and becomes `int`.
  void SetBase(TokenCode token, bool conflicts) {
    SyntaxErrorIf(conflicts);
    base_ = token;
  }

  void SetLength(Length length, bool conflicts) {
    SyntaxErrorIf(conflicts || (base_ && base_ != Token::Int && base_ != Token::Double));
    length_ = length;
  }

  // With `longlong` on, the first `long` gives Long, the second LongLong, and a third is an error.
  // With it off, the second is already an error and the length stays Long.
  void AddLong() {
    if (length_ == Length::None || !gOptions.longlong) {
      SetLength(Length::Long, length_ != Length::None);
    } else {
      SetLength(Length::LongLong, length_ != Length::Long || base_ == Token::Double);
    }
  }

  // Zero means that no such word has been read, which is why both codes are tested as conditions.
  TokenCode base_ = 0;
  TokenCode sign_ = 0;
  Length length_ = Length::None;
};

// Holds the state of one specifier list. Qualifiers, storage and named types go into the
// declaration as they are read; only a basic type waits in `words_` until the list ends.
class SpecifierParser {
 public:
  SpecifierParser(DeclInfo* decl, bool allowQualified)
      : decl_(decl), allowQualified_(allowQualified) {}

  // specifiers: (storage-class | qualifier | type-word | tag-specifier | type-name | declspec)*
  void Parse() {
    bool any = false;
    while (ParseSpecifier()) any = true;

    // Warns for `;` and `static;` but not for `struct S;`, since a tag counts as a type word.
    if (gToken.code == ';' && !words_.Any() && gOptions.warn_emptydecl) {
      CError_Warning(ErrorCode::IllegalEmptyDeclaration);
    }
    // A named type was stored when it was read and must not be overwritten here.
    if (!words_.IsNamed()) decl_->type = words_.ToType();
    // The two flags differ for `static x;`: the type is an implicit int, yet there was a
    // specifier.
    decl_->implicitInt = !words_.Any();
    decl_->noSpecifiers = !any;
  }

 private:
  // Reads one specifier; false when the current token is none.
  bool ParseSpecifier() {
    const TokenCode token = gToken.code;
    // The flag holds for one token only. In `struct S {} int`, the `int` ends the list, whereas
    // `const` there is read and clears the way for further specifiers.
    if (std::exchange(afterTag_, false) && !MayFollowTag(token)) return false;
    switch (token) {
      case Token::Identifier:
      // Once a type word has been read, a name belongs to the declarator even if it names a type:
      // after `typedef int T;`, the T in `long T` is the thing being declared.
      case Token::ColonColon: return !words_.Any() && ParseName();
      case Token::Struct:
      case Token::Union:
      case Token::Class:
      // The tag parsers have already moved past the specifier, so this must return before the
      // shared CPrep_NextToken below, which would lose a token.
      case Token::Enum: ParseTagSpecifier(token); return true;
      // Leaves the ')' current, which the shared CPrep_NextToken then passes.
      case Token::Declspec: CParser_ParseDeclspec(decl_); break;
      // Accepted without any effect on the declaration.
      case Token::Far: break;
      default:
        if (!words_.Add(token) && !AddModifier(token)) return false;
    }
    CPrep_NextToken();
    return true;
  }

  static bool MayFollowTag(TokenCode token) {
    return CParser_CVQualifierOf(token) || CParser_ConventionOf(token) || token == Token::Far ||
           token == Token::Declspec;
  }

  bool AddModifier(TokenCode token) {
    if (const StorageClass storage = StorageOfKeyword(token); storage != StorageClass::None) {
      SetStorage(storage);
    } else if (const Qualifiers cv = CParser_CVQualifierOf(token)) {
      // After the name of a pointer type, it is the pointer that is qualified.
      auto* pointer = words_.IsNamed() ? decl_->type->TryAs<PointerType>() : nullptr;
      // With `typedef char* P;`, `P const p` makes the pointer const, not the characters. Writing
      // into the type does not alter the typedef, because CParser_ApplyTypeName gave this
      // declaration its own copy.
      AddQualifier(pointer ? pointer->qualifiers : decl_->qualifiers, cv);
    } else if (const Qualifiers qualifier = QualifierOfKeyword(token)) {
      AddQualifier(decl_->qualifiers, qualifier);
    } else if (const Qualifiers convention = CParser_ConventionOf(token)) {
      // The mask keeps only conventions other than the new one, so repeating the same convention
      // is no conflict, unlike repeating a qualifier in AddQualifier.
      CError_QualifierError(decl_->qualifiers & kQualConventions & ~convention);
      decl_->qualifiers |= convention;
    } else {
      return false;
    }
    return true;
  }

  void SetStorage(StorageClass storage) {
    // A dll word implies `extern`, which may then still be written.
    const bool isImplied =
        !wroteStorage_ && decl_->storage == StorageClass::Extern && (decl_->qualifiers & kQualDll);
    // Must come after `isImplied` is computed, which depends on no storage word having been
    // written before this one.
    wroteStorage_ = true;
    // `__declspec(dllexport) static` ends here and keeps `extern`; a `typedef` may still replace
    // the implied storage.
    if (isImplied && storage != StorageClass::Extern && storage != StorageClass::Typedef) {
      return CError_Error(ErrorCode::IllegalStorageClass);
    }
    // For `static extern` the error is reported and the later word is kept.
    SyntaxErrorIf(decl_->storage != StorageClass::None && !isImplied);
    decl_->storage = storage;
  }

  void ParseTagSpecifier(TokenCode keyword) {
    // Comes before the tag is parsed, so `int struct S` is reported at the keyword.
    words_.SetNamed();
    decl_->type = &TypeInt;  // what remains if the specifier is unusable
    CPrep_NextToken();
    if (keyword == Token::Enum) {
      CDecl_ParseEnumSpecifier(decl_);
    } else if (keyword == Token::Class) {
      CDecl_ParseClassSpecifier(decl_, ClassKey::Class, true, 0);
    } else {
      CDecl_ParseStructUnionSpecifier(decl_, keyword == Token::Union);
    }
    afterTag_ = true;
  }

  // True when the name was a type's. Otherwise it is left for the declarator.
  bool ParseName() {
    // `id` is an ordinary identifier, recognized by its spelling. The test precedes the lookup, so
    // no declaration of that name can hide it here.
    if (gOptions.objective_c && gToken.code == Token::Identifier && gToken.name->Text() == "id") {
      CParser_ApplyTypeName(decl_, CObjC_ParseIdType(), 0);
      words_.SetNamed();
      return true;
    }

    NameLookupResult found;
    if (!CScope_ParseQualifiedName(&found)) return false;
    if (!found.type) {
      NoteNamedObject(found);
      return false;
    }
    CParser_ApplyTypeName(decl_, found.type, found.qualifiers);
    words_.SetNamed();
    auto* cls = decl_->type->TryAs<ClassType>();
    // The read stands first in the condition because every type name needs it; only after an
    // Objective-C class does a '<' open a protocol list. For a template, CParser_ApplyTypeName has
    // already read the arguments.
    if (CPrep_NextToken() == '<' && cls && cls->objc) {
      decl_->type = CObjC_ParseProtocolQualifiers(cls);
    }
    return true;
  }

  // A declaration without a type may start with the qualified name of what it defines.
  void NoteNamedObject(const NameLookupResult& found) {
    ObjectBase* first = found.overloads ? found.overloads->object : found.object;
    auto* object = first->TryAs<ObjectRecord>();
    // A plain name of a single object needs no note; the declarator will read it again.
    if (object && !found.overloads && !found.isQualified) return;

    // What remains must be a qualified name, where the caller allows one, of an object that lies
    // in the very scope the lookup gives. Only a friend declaration may name an object from
    // another scope.
    if (!object || !found.isQualified || !allowQualified_ ||
        (object->nameSpace != found.nameSpace && !decl_->isFriend)) {
      CError_Error(ErrorCode::DeclarationSyntaxError);
    } else if (found.overloads) {
      // The parameter list has not been read yet, so the whole overload list is noted and no
      // function is chosen.
      decl_->namedOverloads = found.overloads;
    } else {
      decl_->namedObject = object;
    }
  }

  DeclInfo* decl_;
  bool allowQualified_;
  TypeWords words_;
  bool afterTag_ = false;
  // Tells a written storage class from the `extern` that a dll word puts into `decl_->storage`.
  bool wroteStorage_ = false;
};

// ---- __declspec ----

struct DeclspecWord {
  // A zero means that the word has no general meaning on that kind of target;
  // CParser_ParseDeclspecName then passes it to the back end.
  std::string_view text;
  UseFlags linkage;      // what it means on a target without dll qualifiers
  Qualifiers qualifier;  // and on one with them
};

constexpr DeclspecWord kDeclspecWords[] = {
    {"internal", kUseInternal, 0},
    {"import", kUseImport, kQualDllImport},
    {"dllimport", kUseImport, kQualDllImport},
    {"export", kUseExport, kQualDllExport},
    {"dllexport", kUseExport, kQualDllExport},
    {"lib_export", kUseLibExport, 0},
    {"naked", 0, kQualAsm},
    {"thread", 0, kQualThread},
};

// Read in both directions: from object to class when a class's declspec is parsed, and from class
// to object when its linkage is applied to a declaration.
struct LinkageBit {
  ClassLinkage ofClass;
  UseFlags ofObject;
};

constexpr LinkageBit kLinkageBits[] = {
    {kClassLinkInternal, kUseInternal},
    {kClassLinkImport, kUseImport},
    {kClassLinkExport, kUseExport},
};

// Outside a class, a dll word declares its object `extern`.
void AddDeclspecQualifier(DeclInfo* decl, Qualifiers qualifier) {
  // Taken before the new bit is added, so it tells whether an earlier word was a dll word or
  // `thread`.
  const bool isPlaced = decl->qualifiers & (kQualDll | kQualThread);
  bool isIllegal = qualifier == kQualThread && isPlaced;
  // Inside a class and in a typedef, a dll word only sets its qualifier, without `extern` and
  // without these checks.
  if ((qualifier & kQualDll) && !gScope.nameSpace->owner &&
      decl->storage != StorageClass::Typedef) {
    // Rejects `static __declspec(dllexport)` and a second dll word. The storage becomes `extern`
    // and the qualifier is added even then.
    isIllegal =
        isPlaced || (decl->storage != StorageClass::None && decl->storage != StorageClass::Extern);
    decl->storage = StorageClass::Extern;
  }
  if (isIllegal) CError_Error(ErrorCode::IllegalStorageClass);
  decl->qualifiers |= qualifier;
}

// The type that a declaration gets from a named pointer: a copy, which it may qualify.
PointerType* QualifyNamedPointer(DeclInfo* decl, const PointerType* pointer) {
  constexpr Qualifiers kOfPointer = kQualCV | kQualReference;
  PointerType* copy = permanentPool.Copy(*pointer);
  copy->qualifiers |= decl->qualifiers & kOfPointer;
  // Moves the qualifiers rather than copying them: in `const P p` with `typedef char* P;`, the
  // const belongs to the pointer and must not stay on the declaration as well.
  decl->qualifiers &= ~kOfPointer;
  return copy;
}

}  // namespace

void CParser_ParseDeclSpecifiers(DeclInfo* decl, bool allowQualified) {
  // Taken before parsing, which moves the current token beyond the start of the declaration.
  const SourcePosition start = CPrep_GetBrowsePosition();
  decl->sourceFile = CPrep_GetCurrentFile();
  decl->browseFile = start.file;
  decl->browseOffset = start.offset;
  SpecifierParser(decl, allowQualified).Parse();
}

// For a template, its name must still be the current token, since the arguments are read from
// here. For other types no token is read.
void CParser_ApplyTypeName(DeclInfo* decl, TypeRecord* type, Qualifiers qualifiers) {
  auto* pointer = type->TryAs<PointerType>();
  auto* cls = type->TryAs<ClassType>();
  if (pointer && pointer->IsReference()) {
    // Qualifiers in front of a reference go to what it refers to.
    CParser_ApplyTypeName(decl, pointer->target, qualifiers);
    // The typedef's own reference is shared by its users, so a copy is aimed at the newly
    // qualified target. For `typedef int*& R;`, `const R` becomes a reference to a const pointer.
    PointerType* reference = permanentPool.Copy(*pointer);
    reference->target = decl->type;
    type = reference;
  } else if (pointer) {
    type = QualifyNamedPointer(decl, pointer);
  } else if (cls && (cls->flags & kClassTemplate)) {
    CPrep_NextToken();
    type = CTemplate_GetClassInstance(cls);
  }

  decl->type = type;
  decl->qualifiers |= qualifiers & kQualOfTypeName;
  decl->typeFromName = true;
  // The convention of a pointer to function is already in the function's type.
  if (pointer && !pointer->IsReference() && kTarget.hasCallingConventions) {
    decl->qualifiers &= ~(kQualConventions | kQualPascal);
  }
}

// declspec: "__declspec" '(' identifier ')'
void CParser_ParseDeclspec(DeclInfo* decl) {
  CPrep_NextToken();
  // Each check looks at the current token without reading on. After a failure the function returns
  // and leaves the offending token current.
  if (!CParser_Require('(', ErrorCode::LeftParenExpected)) return;
  CPrep_NextToken();
  if (!CParser_Require(Token::Identifier, ErrorCode::IdentifierExpected)) return;
  CParser_ParseDeclspecName(decl);
  CPrep_NextToken();
  CParser_Require(')', ErrorCode::RightParenExpected);
}

void CParser_ParseDeclspecName(DeclInfo* decl) {
  for (const DeclspecWord& word : kDeclspecWords) {
    if (word.text != gToken.name->Text()) continue;
    // A word whose entry for this target is zero matches nothing further in the loop and reaches
    // the back end below, as `thread` does on a target without calling conventions.
    if (kTarget.hasCallingConventions) {
      if (word.qualifier) return AddDeclspecQualifier(decl, word.qualifier);
    } else if (word.linkage) {
      decl->linkage |= word.linkage;
      return;
    }
  }
  BackEnd_ParseDeclspec(gToken.name, *decl);
}

// Parses into a scratch declaration, so the `extern` that a dll word may set there is dropped with
// it. The result is 0 if the closing ')' is missing.
uint32_t CDecl_ParseClassDeclspec() {
  DeclInfo head{};
  CParser_ParseDeclspec(&head);
  if (!CParser_Accept(')')) return 0;
  // Of the qualifiers a class can take only the dll ones; `naked` or `thread` is reported where it
  // sets one.
  if (head.qualifiers & ~kQualDll) CError_Error(ErrorCode::IllegalTypeQualifiers);

  // The result combines two kinds of bits: dll qualifiers keep their own values, and the linkage
  // flags are translated to those of a class.
  uint32_t linkage = head.qualifiers & kQualDll;
  for (const LinkageBit& bit : kLinkageBits) {
    if (head.linkage & bit.ofObject) linkage |= bit.ofClass;
  }
  return linkage;
}

// Only adds flags; linkage that the declaration already has stays. Bits outside the table, such as
// the dll qualifiers, are not carried over here.
void CDecl_ApplyClassLinkage(DeclInfo* decl, ClassLinkage linkage) {
  for (const LinkageBit& bit : kLinkageBits) {
    if (linkage & bit.ofClass) decl->linkage |= bit.ofObject;
  }
}
