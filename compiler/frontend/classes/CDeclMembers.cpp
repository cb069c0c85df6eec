// The body of a class: tells the kinds of member declaration apart, and declares the data members.

#include "common/support/MemPool.h"
#include "compiler/frontend/classes/CABI.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/classes/ClassBody.h"
#include "compiler/frontend/classes/ClassWalk.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/declarations/Syntax.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/lookup/CScope.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/som/CSOM.h"
#include "compiler/frontend/symbolics/CBrowse.h"
#include "compiler/frontend/target/CMangler.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

// Reports and removes those of `forbidden` that the declaration has.
void RejectQualifiers(DeclInfo* decl, Qualifiers forbidden) {
  // The call is made even when none of them is present, so it relies on an empty set being no
  // error.
  CError_QualifierError(decl->qualifiers & forbidden);
  // Once cleared, the rest of the declaration goes on as if the word had not been written.
  decl->qualifiers &= ~forbidden;
}

// Gives the qualifier bit of a function specifier. Zero means "not such a word" and ends the loop
// in ParseLeadingWords, so a new case must return a nonzero bit.
Qualifiers FunctionSpecifier(TokenCode token) {
  switch (token) {
    case Token::Explicit: return kQualExplicit;
    case Token::Inline: return kQualInline;
    case Token::Virtual: return kQualVirtual;
    default: return 0;
  }
}

// Decides what follows `operator`: in `operator int` or `operator ::T` a type name starts and the
// member is a conversion, while `operator+` goes the ordinary way.
bool StartsTypeName(TokenCode token) {
  return CParser_IsSpecifierKeyword(token) || token == Token::Identifier ||
         token == Token::ColonColon;
}

// From a '<' to the token after its '>'.
void SkipTemplateArguments() {
  // For `<A<B> >` the depth runs 1, 1, 2, 2, 1, 0, and the token after the last '>' is then
  // current. The tests for ';' and the end of input stop the scan when a list is never closed.
  int depth = 0;
  do {
    depth += (gToken.code == '<') - (gToken.code == '>');
    CPrep_NextToken();
  } while (depth > 0 && gToken.code != ';' && gToken.code != Token::EndOfInput);
}

// access-declaration: name ["<" ... ">"] "::" {name ["<" ... ">"] "::"} (name ";" | "operator")
bool ScanAccessDeclaration() {
  // `qualified` turns true once a "::" has been passed. So `B::x;` is an access declaration, but a
  // bare `x;` is not, and `B::T y;` fails because `y` follows the name where ';' or "::" is
  // needed.
  for (bool qualified = false;; qualified = true) {
    if (gToken.code == Token::Operator) return qualified;
    if (gToken.code != Token::Identifier) return false;
    if (CPrep_NextToken() == ';') return qualified;
    if (gToken.code == '<') SkipTemplateArguments();
    if (gToken.code != Token::ColonColon) return false;
    CPrep_NextToken();
  }
}

// `B::x;` and `B::T y;` start alike, so the scan reads ahead as far as it must and then rewinds.
// The position is restored whatever the result, because the chosen parser reads the member again
// from its first token.
bool IsAccessDeclaration() {
  const int32_t start = CPrep_GetTokenPosition();
  const bool found = ScanAccessDeclaration();
  CPrep_SetTokenPosition(start);
  return found;
}

// One parser serves the whole body and holds nothing that belongs to a single member. The access
// in force lives in the global CurrentAccess, so a label's effect lasts until the next label.
class MemberParser {
 public:
  MemberParser(ClassLayoutContext* context, ClassType* cls) : context_(context), cls_(cls) {}

  // member: {leading-word} (access-label | using | friend | conversion | destructor | constructor
  //                         | access-declaration | ordinary-member)
  // False when the body can't go on.
  bool ParseMember() {
    // A fresh, zeroed record for each member keeps the words of one declaration from leaking into
    // the next.
    DeclInfo decl{};
    const bool hasWords = ParseLeadingWords(&decl);
    // This must come after the leading words and before the switch, so that `inline X::X()` is
    // dispatched on the second `X`.
    SkipOwnQualifier();
    switch (gToken.code) {
      case Token::Private: return ParseAccessLabel(Access::Private, hasWords);
      case Token::Protected: return ParseAccessLabel(Access::Protected, hasWords);
      case Token::Public: return ParseAccessLabel(Access::Public, hasWords);
      case Token::Using:
        // No leading word may stand before `using`. The keyword is then stepped over, because
        // ParseUsingDeclaration also serves the old access declaration, which has none.
        CError_QualifierError(decl.qualifiers);
        CPrep_NextToken();
        return ParseUsingDeclaration();
      case Token::Friend:
        CPrep_NextToken();
        CDecl_ParseFriendDeclaration(cls_, decl.qualifiers);
        return true;
      case Token::Operator:
        // Only the token after `operator` is peeked at, so the ordinary path still finds
        // `operator` current when this is not a conversion.
        if (StartsTypeName(CPrep_PeekToken()))
          return ParseSpecial(&MemberParser::Conversion, &decl);
        break;
      case '~': return ParseSpecial(&MemberParser::Destructor, &decl);
      case Token::Identifier:
        // `X(` starts a constructor, while in `X* next;` the same name is just a type and goes on
        // to the tests below.
        if (IsOwnName() && CPrep_PeekToken() == '(')
          return ParseSpecial(&MemberParser::Constructor, &decl);
        // A leading word such as `virtual` rules out an access declaration, which also saves the
        // scan.
        if (!hasWords && IsAccessDeclaration()) return ParseUsingDeclaration();
        break;
    }
    return ParseOrdinaryMember(decl);
  }

 private:
  bool IsOwnName() const { return gToken.code == Token::Identifier && gToken.name == cls_->name; }

  // leading-word: declspec | "explicit" | "inline" | "virtual"
  static bool ParseLeadingWords(DeclInfo* decl) {
    // The loop step reads the next token, so each branch must leave the last token of its word
    // current. `any` is still false if the first token is no leading word.
    for (bool any = false;; any = true, CPrep_NextToken()) {
      if (gToken.code == Token::Declspec) {
        CParser_ParseDeclspec(decl);
      } else if (const Qualifiers word = FunctionSpecifier(gToken.code)) {
        // The bit is set already only if the word is repeated, as in `virtual virtual`, which is
        // reported.
        CError_QualifierError(decl->qualifiers & word);
        decl->qualifiers |= word;
      } else {
        return any;
      }
    }
  }

  // The `X::` of `X::X(...)` or `X::~X()` inside X.
  void SkipOwnQualifier() const {
    // The qualified form is accepted only as an extension. Without it, the tokens stay as they are
    // for the ordinary path.
    if (!gOptions.cpp_extensions || !IsOwnName() || CPrep_PeekToken() != Token::ColonColon) return;
    const int32_t start = CPrep_GetTokenPosition();
    CPrep_NextToken();
    // The qualifier is dropped only before `~` or the class's own name. For `X::Inner y;` the scan
    // goes back to the first `X`, since the qualifier is part of a type there.
    if (CPrep_NextToken() != '~' && !IsOwnName()) CPrep_SetTokenPosition(start);
  }

  // access-label: ("private" | "protected" | "public") ":"
  static bool ParseAccessLabel(Access access, bool hasWords) {
    if (hasWords) CError_Error(ErrorCode::DeclarationSyntaxError);
    // The access changes before the colon is checked, so a label without its colon still governs
    // the members after it. The token found in place of the colon is kept and starts the next
    // member.
    CurrentAccess = access;
    if (CPrep_NextToken() == ':')
      CPrep_NextToken();
    else
      CError_Error(ErrorCode::ColonExpected);
    return true;
  }

  // Brings the named members into this class with the current access. It steps over the last token
  // itself and doesn't go through CDecl_EndMemberDeclaration.
  bool ParseUsingDeclaration() const {
    CScope_ParseUsingDeclaration(cls_->members, CurrentAccess);
    CPrep_NextToken();
    return true;
  }

  // Runs one of the special parsers and then ends the declaration. The result of the ending is
  // dropped, so a missing semicolon is reported here but, unlike in ParseOrdinaryMember, doesn't
  // end the class body.
  bool ParseSpecial(void (MemberParser::*parse)(DeclInfo*) const, DeclInfo* decl) const {
    (this->*parse)(decl);
    CDecl_EndMemberDeclaration();
    return true;
  }

  // The common way in for every member function but a conversion, which calls
  // CDecl_DeclareMemberFunction itself to set the conversion flag.
  void DeclareFunction(DeclInfo* decl, bool mayBeVirtual, bool isStatic) const {
    CDecl_DeclareMemberFunction(context_, cls_, decl, CurrentAccess, mayBeVirtual,
                                /*isConversion=*/false, /*inClassBody=*/true, isStatic);
  }

  // conversion: "operator" conversion-type "(" ["void"] ")"
  void Conversion(DeclInfo* decl) const {
    RejectQualifiers(decl, kQualExplicit);
    CPrep_NextToken();
    CDecl_ParseConversionType(decl);
    if (gToken.code != '(') return CError_Error(ErrorCode::LeftParenExpected);
    // `()` and `(void)` both pass. Any other parameter is still current at the next test and is
    // reported there.
    if (CPrep_NextToken() == Token::Void) CPrep_NextToken();
    if (gToken.code != ')') return CError_Error(ErrorCode::RightParenExpected);
    CPrep_NextToken();

    // The parsed type becomes the return type, so it has to be read before decl->type is replaced
    // by the function type. The member's name is mangled from the return type and its qualifiers,
    // which must therefore be set first.
    FunctionType* type = CDecl_NewFunctionType(decl->type);
    type->returnQualifiers = decl->qualifiers & kQualCV;
    decl->name = CMangler_ConversionOperatorName(type->returnType, type->returnQualifiers);
    decl->type = type;
    decl->storage = StorageClass::None;
    decl->typeFromName = false;
    CDecl_DeclareMemberFunction(context_, cls_, decl, CurrentAccess, /*mayBeVirtual=*/true,
                                /*isConversion=*/true, /*inClassBody=*/true, /*isStatic=*/false);
  }

  // Parses the parameters after the class's name; null when there are none to parse.
  FunctionType* ParseSpecialSuffix(DeclInfo* decl, NameEntry* name, FunctionFlags flag) const {
    // The suffix parser turns this return type into a function type. If no '(' follows, the type
    // stays as set here and the cast to FunctionType below gives null.
    decl->type = cls_->som ? &TypeVoid : &TypeVoidPtr;
    if (CPrep_NextToken() == '(') CDecl_ParseFunctionSuffix(decl);
    decl->name = name;
    FunctionType* type = decl->type->TryAs<FunctionType>();
    if (type) type->flags |= flag;
    return type;
  }

  // destructor: "~" class-name "(" ["void"] ")"
  void Destructor(DeclInfo* decl) const {
    CPrep_NextToken();
    if (!IsOwnName()) return CError_Error(ErrorCode::IllegalCtorDtorDeclaration);
    RejectQualifiers(decl, kQualExplicit);
    FunctionType* type = ParseSpecialSuffix(decl, gSpecialNames.destructor, kFuncDestructor);
    // This test must come before the ABI's own arguments are added, while the list still shows
    // just what was written.
    if (!type || type->args) return CError_Error(ErrorCode::IllegalType);
    // A second destructor is reported, but is still declared below.
    if (CClass_FindDestructor(cls_)) CError_Error(ErrorCode::MemberRedefined, decl->name);

    CABI_AddDestructorArguments(type, cls_);
    // A destructor of a SOM class is virtual even if the source doesn't say so.
    if (cls_->som) decl->qualifiers |= kQualVirtual;
    DeclareFunction(decl, true, false);
  }

  // constructor: class-name "(" parameters ")"
  void Constructor(DeclInfo* decl) const {
    // A written `virtual` is an error on any constructor. For a SOM class the bit is set again
    // below, by the compiler itself.
    RejectQualifiers(decl, kQualVirtual);
    decl->allowInitializerList = true;
    FunctionType* type = ParseSpecialSuffix(decl, gSpecialNames.constructor, kFuncConstructor);
    if (!type) return CError_Error(ErrorCode::IllegalCtorDtorDeclaration);

    if (cls_->som) {
      if (type->args) CError_Error(ErrorCode::SomConstructorParameters);
      decl->qualifiers |= kQualVirtual;
    } else if (type->args && type->args->type == cls_ && !type->args->next) {
      CError_Error(ErrorCode::IllegalCopyConstructor);
      type->args = nullptr;
    }
    // The checks above look at the written parameters, so the ABI's arguments may be added only
    // after them.
    CABI_AddConstructorArguments(type, cls_);
    DeclareFunction(decl, false, false);
  }

  // ordinary-member: specifiers [member-declarator {"," member-declarator}] ";"
  bool ParseOrdinaryMember(const DeclInfo& leadingWords) const {
    // The leading words are the start of the specifiers, and the specifiers serve the whole list:
    // in `virtual int f(), g();` both functions are virtual.
    MemberDeclarator member = {leadingWords, {}, false};
    DeclInfo& specifiers = member.specifiers;
    CParser_ParseDeclSpecifiers(&specifiers, false);
    // `explicit` was accepted as a leading word before the kind of member was known. Constructors
    // have been handled elsewhere, so it is wrong on whatever gets here.
    RejectQualifiers(&specifiers, kQualExplicit);
    if (specifiers.storage == StorageClass::Auto || specifiers.storage == StorageClass::Register ||
        specifiers.storage == StorageClass::Extern) {
      CError_Error(ErrorCode::IllegalStorageClass);
      // With the storage class cleared, the members are still declared, which avoids further
      // errors where they are used.
      specifiers.storage = StorageClass::None;
    }

    if (gToken.code != ';') {
      do {
        CDecl_ParseMemberDeclarator(&member);
        // A declarator that failed to parse is skipped, and the list goes on with the next one.
        if (member.valid) DeclareMember(&member.declarator);
      } while (CParser_Accept(','));
    } else if (CParser_IsAnonymousAggregate(&specifiers, true)) {
      AddAnonymousAggregate(specifiers.type->As<ClassType>());
    }
    return CDecl_EndMemberDeclaration();
  }

  // For `union { int a; float b; };` the class gets an unnamed member that holds the union, and
  // then `a` and `b` as members of its own, so that lookup finds them directly.
  void AddAnonymousAggregate(ClassType* aggregate) const {
    // The result can be used without a test: CDecl_AddDataMember gives null only for a name that
    // is taken, and this member has no name.
    CDecl_AddDataMember(cls_, aggregate, 0, nullptr, CurrentAccess)->anonymousAggregate = true;
    for (const MemberVar* inner = aggregate->dataMembers; inner; inner = inner->next) {
      if (inner->name == gNames.vptr) continue;
      MemberVar* member =
          CDecl_AddDataMember(cls_, inner->type, inner->qualifiers, inner->name, CurrentAccess);
      // The offset is still counted from the start of the aggregate, and the flag marks it as
      // such. The member is null if its name was taken in the outer class.
      if (member) member->offset = inner->offset | kTakenOverOffset;
    }
  }

  // The order of the tests matters. Operators come first because they have their own rules for
  // storage classes, and `typedef` and `static` come before the function test because `typedef int
  // F();` and `static int f();` have function types too.
  void DeclareMember(DeclInfo* decl) const {
    if (decl->qualifyingScope) {
      // `int X::f();` inside X is accepted as an extension. Any other qualifier is an error, and
      // the member is then declared in this class.
      const bool namesOwnClass = gOptions.cpp_extensions && decl->qualifyingScope == cls_->members;
      if (!namesOwnClass) CError_Error(ErrorCode::IllegalUsingDeclaration);
      decl->qualifyingScope = nullptr;
    }
    // Only data can be mutable. This is settled before the chain below, where a leftover storage
    // class would reach the function paths.
    if (decl->storage == StorageClass::Mutable && (decl->operatorToken || IsFunction(decl->type))) {
      CError_QualifierError(kQualMutable);
      decl->storage = StorageClass::None;
    }

    if (decl->operatorToken) {
      DeclareOperator(decl);
    } else if (decl->name == gSpecialNames.constructor || decl->name == gSpecialNames.destructor) {
      CError_Error(ErrorCode::IllegalCtorDtorDeclaration);
    } else if (decl->storage == StorageClass::Typedef) {
      RejectQualifiers(decl, kQualVirtual);
      CDecl_DeclareTypedef(decl);
    } else if (decl->storage == StorageClass::Static) {
      DeclareStaticMember(decl);
    } else if (IsFunction(decl->type)) {
      DeclareFunction(decl, true, false);
    } else {
      DeclareDataMember(decl);
    }
  }

  void DeclareStaticMember(DeclInfo* decl) const {
    RejectQualifiers(decl, kQualVirtual);
    if (cls_->som) CError_Error(ErrorCode::SomStaticMember);
    if (IsFunction(decl->type)) {
      // From here on, the isStatic argument alone says that the function is static.
      decl->storage = StorageClass::None;
      return DeclareFunction(decl, false, true);
    }
    if (IsBitfield(decl->type)) return CError_Error(ErrorCode::IllegalBitfield);
    // Static data is an object of its own outside the class's layout, so it takes the DLL
    // qualifiers and the linkage from the class.
    decl->qualifiers |= cls_->dll;
    CDecl_ApplyClassLinkage(decl, cls_->linkage);
    CDecl_DeclareDataObject(decl, CurrentAccess, true);
  }

  void DeclareDataMember(DeclInfo* decl) const {
    // A member held by value needs the complete class, so a template class is instantiated now. A
    // reference can do without, which lets a class refer to types that aren't complete yet.
    if (!IsReference(decl->type)) CTemplate_CompleteClassType(decl->type);
    if (!CDecl_CheckParameterType(decl->type)) return;
    RejectQualifiers(decl, kQualInline | kQualVirtual);
    // The parser treats `mutable` as a storage class, but the member keeps it as a qualifier,
    // since only the qualifiers are passed on.
    if (decl->storage == StorageClass::Mutable) decl->qualifiers |= kQualMutable;
    CDecl_AddDataMember(cls_, decl->type, decl->qualifiers, decl->name, CurrentAccess);
  }

  void DeclareOperator(DeclInfo* decl) const {
    // `operator new` and `operator delete` are static whether or not the source says so, and so
    // can't be virtual.
    const bool isStatic = decl->operatorToken == Token::New || decl->operatorToken == Token::Delete;
    if (isStatic) RejectQualifiers(decl, kQualVirtual);
    // `operator delete` can't be overloaded here: an earlier entry of that name in the class is an
    // error.
    if (decl->operatorToken == Token::Delete && CClass_FindMemberObjectEntry(cls_, decl->name))
      CError_Error(ErrorCode::MemberRedefined, decl->name);
    // A written `static` is accepted on new and delete only, and a SOM class can have no other
    // operators than these two.
    if (decl->storage == StorageClass::Typedef ||
        (!isStatic && (decl->storage == StorageClass::Static || cls_->som)))
      CError_Error(ErrorCode::IllegalOperatorDeclaration);
    if (!IsFunction(decl->type)) return CError_Error(ErrorCode::DeclarationSyntaxError);

    decl->storage = StorageClass::None;
    DeclareFunction(decl, !isStatic, isStatic);
    // The operands are checked before the SOM class argument is added, so the check doesn't count
    // that argument.
    CDecl_CheckOperatorArguments(decl, true);
    if (cls_->som) CSOM_AddClassArgument(decl->type->As<FunctionType>());
  }

  ClassLayoutContext* context_;
  ClassType* cls_;
};

// Tells whether a data member may take the name, and reports the clash if not. A tag doesn't stand
// in the way, so `struct s { int i; }; int s;` is fine within one class. Otherwise the kind of the
// object found first picks the error.
bool IsFreeMemberName(const ClassType* cls, NameEntry* name) {
  const ObjectList* bound = CScope_FindObjectList(cls->members, name);
  if (!bound || bound->object->Is<TagObject>()) return true;
  if (bound->object->Is<MemberVar>())
    CError_Error(ErrorCode::IdentifierRedeclared, name);
  else if (bound->object->Is<NameSpaceObject>())
    CError_Error(ErrorCode::IllegalUseOfNamespaceName);
  else
    CError_Error(ErrorCode::IllegalNameOverloading);
  return false;
}

}  // namespace

// Starts with the first token of the body current and leaves the closing '}' for the caller. After
// a member that ended badly it returns early, with some other token current.
void CDecl_ParseClassMembers(ClassLayoutContext* context, ClassType* cls) {
  MemberParser parser(context, cls);
  while (gToken.code != '}') {
    // Both positions are taken before the member is parsed. CDecl_AddDataMember later uses the
    // offset as the start of the member's browse range.
    gClassBody.memberPosition = CPrep_GetSourcePosition();
    gClassBody.memberBrowseOffset = CPrep_TokenOffset();
    if (!parser.ParseMember()) return;
  }
}

bool CDecl_EndMemberDeclaration() {
  if (gToken.code != ';') {
    CError_Error(ErrorCode::SemicolonExpected);
    return false;
  }
  // The buffer is reset at the end of a member, when no lookahead in this file still holds a
  // position to go back to, and before the first token of the next member is read.
  CPrep_ResetTokenBuffer();
  CPrep_NextToken();
  return true;
}

// Appends a data member in order of declaration. Null means that the name is taken, which has been
// reported; nothing has been added to the class then.
MemberVar* CDecl_AddDataMember(ClassType* cls, TypeRecord* type, uint32_t qualifiers,
                               NameEntry* name, Access access) {
  const bool isNamed = name && name != gNames.noName;
  if (isNamed && !IsFreeMemberName(cls, name)) return nullptr;

  MemberVar* member = permanentPool.New<MemberVar>();
  member->kind = ObjectKind::MemberVar;
  member->access = access;
  member->name = name;
  member->type = type;
  member->qualifiers = qualifiers;
  // `tail` points at the link rather than the member, so an empty list needs no special case.
  MemberVar** tail = &cls->dataMembers;
  while (*tail) tail = &(*tail)->next;
  *tail = member;
  // An unnamed member has its place in the list, but is never entered in the scope or the browse
  // data.
  if (!isNamed) return member;

  CScope_AddObject(cls->members, name, member);
  if (gClassBody.browsing)
    CBrowse_AddMemberVar(member, gClassBody.memberBrowseOffset, CPrep_TokenOffset());
  return member;
}
