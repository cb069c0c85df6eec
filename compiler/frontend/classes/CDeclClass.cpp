// The class specifier: finds or makes the class that it names, and parses the head of a definition.

#include "compiler/frontend/classes/CDeclClass.h"

#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "common/support/ScopeGuards.h"
#include "compiler/frontend/classes/ClassBody.h"
#include "compiler/frontend/classes/ClassWalk.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/declarations/Syntax.h"
#include "compiler/frontend/lookup/CScope.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/som/CSOM.h"
#include "compiler/frontend/symbolics/CBrowse.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/templates/CTemplate.h"

// Parses a class specifier and builds the class that it defines. CDecl_ParseClassSpecifier lets
// ClassHeadParser find or make the class, and DefineClass takes over when a base list or a body
// follows. The bases come first and leave their properties in the class flags and in a
// ClassLayoutContext, then the body is parsed in the class's scope, and CDecl_CompleteClass
// finishes the class from both. CurrentAccess and gClassBody describe the innermost body being
// parsed; DefineClass saves and restores them, so a nested class does not disturb the one around
// it.
Access CurrentAccess = Access::Public;
ClassBodyState gClassBody;

namespace {

// InheritFrom refuses a base with one of these flags when it is virtual or when another base
// precedes it.
constexpr ClassFlags kSingleInheritanceFlags = kClassHandleBased | kClassObjC;
// These pass from a base to the derived class unchanged. kClassAbstract is not among them, because
// the derived class may override the pure functions.
constexpr ClassFlags kInheritedFlags =
    kSingleInheritanceFlags | kClassNoTypeInfo | kClassHasConversion | kClassVBaseCtorOffsets;

bool StartsDefinition(TokenCode token) { return token == ':' || token == '{'; }

// Serves both a base without a written access and the start of a class body.
Access DefaultAccess(ClassKey classKey) {
  return classKey == ClassKey::Class ? Access::Private : Access::Public;
}

// derivation: ["virtual"] ["private" | "protected" | "public"] ["virtual"]
BaseClass ParseDerivation(ClassKey classKey) {
  BaseClass entry{};
  entry.isVirtual = CParser_Accept(Token::Virtual);
  // With ARM_conform on, `protected` is not consumed here and is left for ParseBaseName to meet.
  if (CParser_Accept(Token::Private))
    entry.access = Access::Private;
  else if (CParser_Accept(Token::Public))
    entry.access = Access::Public;
  else if (!gOptions.ARM_conform && CParser_Accept(Token::Protected))
    entry.access = Access::Protected;
  else
    entry.access = DefaultAccess(classKey);

  // The keyword may stand before or after the access. In `virtual public virtual B` the second one
  // is an error, but the base stays virtual.
  if (gToken.code == Token::Virtual) {
    if (entry.isVirtual) CError_Error(ErrorCode::DeclarationSyntaxError);
    entry.isVirtual = CParser_Accept(Token::Virtual);
  }
  return entry;
}

void DeriveFromSOM(ClassType* cls, const BaseClass& entry) {
  // The class becomes a SOM class even after this error, so that the rest of it is checked by
  // SOM's rules.
  if (!entry.isVirtual) CError_Error(ErrorCode::SomBaseNotVirtual);
  if (!cls->som) CSOM_MakeSOMClass(cls);
}

// Reads the name of a base. Null ends the list.
ClassType* ParseBaseName(ClassType* cls, const BaseClass& entry) {
  NameLookupResult found{};
  if (!CScope_ParseQualifiedName(&found) || !found.type) {
    // A token that is no identifier ends the list without a message here; ParseClassBody reports
    // it unless it is `{`.
    if (gToken.code != Token::Identifier) return nullptr;
    // `__somobject` needs no declaration. It makes the class a SOM class but adds no entry to its
    // bases, and it ends the list.
    if (gToken.name->Text() == "__somobject")
      DeriveFromSOM(cls, entry);
    else
      CError_Error(ErrorCode::UndefinedIdentifier, gToken.name);
    CPrep_NextToken();
    return nullptr;
  }

  // This must come before the test for completeness, so that a template instance can be completed
  // first.
  CTemplate_CompleteClassType(found.type);
  ClassType* base = found.type->TryAs<ClassType>();
  if (!base || base == cls) {
    CError_Error(ErrorCode::IllegalTagDefinition);
    base = nullptr;
  } else if (!base->IsComplete()) {
    CError_Error(ErrorCode::IncompleteType, base);
    base = nullptr;
  }
  // The name is skipped after an error too. The null result then ends the list, and the bases
  // behind it are not read.
  CPrep_NextToken();
  return base;
}

// Takes over the properties of a base. False ends the list.
bool InheritFrom(ClassLayoutContext* context, ClassType* cls, const BaseClass& entry) {
  const ClassType* base = entry.base;
  // `cls->bases` does not hold this entry yet, so it is non-null from the second base on.
  if ((base->flags & kSingleInheritanceFlags) &&
      (entry.isVirtual || cls->bases || (cls->flags & kClassMultipleInheritance))) {
    CError_Error(ErrorCode::IllegalUseOfHandleObject);
    return false;
  }
  if (base->som)
    DeriveFromSOM(cls, entry);
  else if (cls->som)
    CError_Error(ErrorCode::SomBaseNotSom);

  // The shape comes from the base itself or from its being at least the second one: `C : A, B`
  // gets kClassMultipleInheritance at B, since A is listed by then. AppendBase must therefore run
  // after this function.
  ClassFlags shape = base->flags & (kClassMultipleInheritance | kClassHasVirtualBases);
  if (cls->bases) shape |= kClassMultipleInheritance;
  cls->flags |= shape | (base->flags & kInheritedFlags);
  if (shape && (cls->flags & kClassObjC)) CError_Error(ErrorCode::IllegalTagDefinition);
  if (entry.isVirtual) cls->flags |= kClassHasVirtualBases;
  // This is just a note that pure functions may be left over; whether the class is abstract
  // depends on its own overriders.
  context->hasAbstractBase |= (base->flags & kClassAbstract) != 0;
  context->needsVTable |= base->vtable != nullptr;
  return true;
}

void AppendBase(ClassType* cls, const BaseClass& entry) {
  // Naming a direct base twice is an error, and the list stays as it was.
  if (FindDirectBase(cls, entry.base)) return CError_Error(ErrorCode::IllegalTagDefinition);
  // New entries go to the end, because the order of declaration decides the order in which bases
  // are built and virtual bases collected.
  BaseClass** tail = &cls->bases;
  while (*tail) tail = &(*tail)->next;
  *tail = permanentPool.Copy(entry);
}

// base-list: ":" derivation name {"," derivation name}
void ParseBaseClassList(ClassLayoutContext* context, ClassType* cls, ClassKey classKey) {
  do {
    // Skips the `:` in the first round and the `,` in the later ones.
    CPrep_NextToken();
    BaseClass entry = ParseDerivation(classKey);
    entry.base = ParseBaseName(cls, entry);
    if (!entry.base || !InheritFrom(context, cls, entry)) break;
    AppendBase(cls, entry);
  } while (gToken.code == ',');

  // The virtual bases are collected after the whole list is read, since each direct base may bring
  // in more of them.
  if (HasVirtualBases(cls)) {
    if (gOptions.vbase_ctor_offset) cls->flags |= kClassVBaseCtorOffsets;
    CDecl_CollectVirtualBases(cls);
  }
  // `inherited` is declared for a class with exactly one direct base; with two, the name would
  // have no single meaning.
  if (gOptions.def_inherited && cls->bases && !cls->bases->next) {
    CScope_AddObject(cls->members, NameTable_Intern("inherited"),
                     CParser_NewTypedefObject(cls->bases->base, 0));
  }
}

// class-body: "{" {member} "}"
void ParseClassBody(ClassLayoutContext* context, const DeclInfo& decl, bool readTokenAfterBody) {
  if (gToken.code != '{') return CError_Error(ErrorCode::LeftBraceExpected);
  CPrep_NextToken();
  BrowseSaveSlot slot{};
  gClassBody.browsing = decl.browseFile != nullptr;
  if (gClassBody.browsing) CBrowse_BeginClass(decl, slot);

  CDecl_ParseClassMembers(context, decl.type->As<ClassType>());

  // The offset of the closing brace is taken before the next token replaces it. If a `;` follows
  // and has been read, the browse range reaches up to that instead.
  const int32_t end = CPrep_TokenOffset();
  if (readTokenAfterBody) CPrep_NextToken();
  if (gClassBody.browsing) CBrowse_EndClass(gToken.code == ';' ? CPrep_TokenOffset() : end, slot);
  // DefineClass restores gClassBody later, but the completion of the class still runs in between
  // and must not be recorded as text of the body.
  gClassBody.browsing = false;
}

// class-definition: [base-list] class-body
void DefineClass(const DeclInfo& decl, ClassKey classKey, bool readTokenAfterBody) {
  CError_CheckNesting();
  ClassType* cls = decl.type->As<ClassType>();
  // A body for a template instance is a specialisation, unless the instance is being made from its
  // template: then `decl.instanceClass` is this very class.
  if (cls->flags & kClassInstance) {
    cls->bodyGiven = true;
    cls->specialised |= cls != decl.instanceClass;
  }
  // While this is set, CheckKnownTag refuses a second definition of the class inside its own body.
  ScopedValue beingDefined(cls->isBeingDefined, true);
  ScopedValue access(CurrentAccess, DefaultAccess(classKey));
  ScopedValue enclosingBody(gClassBody, ClassBodyState{});
  ScopedValue prototype(gParser.inPrototype, false);
  ScopeGuard enclosingScope;

  ClassLayoutContext context{};
  // The base list is read before the class scope opens, so its names are looked up from outside
  // the class.
  if (gToken.code == ':') ParseBaseClassList(&context, cls, classKey);
  CScope_PushClassScope(cls);
  ParseClassBody(&context, decl, readTokenAfterBody);
  // The class scope must still be open here: implicit members pass through
  // CDecl_DeclareMemberFunction, which asserts that the current scope is the class's.
  CDecl_CompleteClass(&context, cls);
}

// Finds out which class a specifier means.
class ClassHeadParser {
 public:
  ClassHeadParser(const DeclInfo& decl, ClassKey classKey, uint32_t linkage)
      : decl_(decl), classKey_(classKey), linkage_(linkage) {}

  // class-head: [qualified-name]
  // The result is a class that may be defined whenever a definition follows.
  TypeRecord* Parse() const {
    if (decl_.instanceClass) return decl_.instanceClass;
    // The class has no name, as in `struct { int x; } s;`.
    if (StartsDefinition(gToken.code)) return NewClass(gScope.nameSpace, nullptr);

    // `class X;`, `class X {` and `class X :` speak about the current scope. So just its own tags
    // are searched, and an X further out is hidden, not reused.
    if (DeclaresInCurrentScope()) {
      NameEntry* name = gToken.name;
      CPrep_NextToken();
      TypeRecord* known = CScope_FindLocalTag(gScope.nameSpace, name);
      return known ? CheckKnownTag(known, name) : NewClass(gScope.nameSpace, name);
    }

    NameLookupResult found{};
    if (!CScope_ParseTypeName(&found)) {
      CError_Error(ErrorCode::DeclarationSyntaxError);
      // An int is no class, so CDecl_ParseClassSpecifier does not go on to a definition.
      return &TypeInt;
    }
    NameEntry* name = found.name ? found.name : gToken.name;
    CPrep_NextToken();
    if (found.type) return CheckKnownTag(found.type, name);
    // An unknown name is declared outside any class: in `struct A { struct B* p; };`, B becomes a
    // neighbour of A, not a member.
    return NewClass(CScope_FindNonClassScope(gScope.nameSpace), name);
  }

 private:
  bool DeclaresInCurrentScope() const {
    // `friend class X;` also has a `;` behind the name, but it may mean an X of an outer scope.
    if (gToken.code != Token::Identifier || decl_.isFriend || decl_.inNewTypeId) return false;
    const TokenCode next = CPrep_PeekToken();
    return next == ';' || StartsDefinition(next);
  }

  ClassType* NewClass(NameSpace* scope, NameEntry* name) const {
    ClassType* cls = CDecl_NewClassType(scope, name, classKey_, false);
    CDecl_SetClassLinkage(cls, linkage_);
    return cls;
  }

  TypeRecord* CheckKnownTag(TypeRecord* type, NameEntry* name) const {
    const bool defines = StartsDefinition(gToken.code);
    // A struct type that has no ClassType may be named here, but it cannot be defined again.
    if (IsStruct(type) && !defines) return type;
    ClassType* cls = type->TryAs<ClassType>();
    if (cls) name = cls->name;
    // A class cannot be defined again while its body is open, once it is complete or when it is
    // dependent. Merely naming it is fine.
    const bool isTaken = cls && defines &&
                         (cls->isBeingDefined || (cls->flags & (kClassComplete | kClassDependent)));
    if (!cls || (cls->flags & kClassTemplate) || isTaken) {
      CError_Error(ErrorCode::TagRedefined, name);
      // A nameless class takes the place of the refused one, so the body can still be parsed
      // without touching the known class.
      return NewClass(gScope.nameSpace, nullptr);
    }
    // `struct` and `class` may be mixed between declarations of a class, but `union` must match.
    // The known class is used even after the error.
    if ((cls->classKey == ClassKey::Union) != (classKey_ == ClassKey::Union))
      CError_Error(ErrorCode::TagRedefined, name);
    return cls;
  }

  const DeclInfo& decl_;
  ClassKey classKey_;
  uint32_t linkage_;
};

}  // namespace

// class-specifier: [declspec] class-head [class-definition]
void CDecl_ParseClassSpecifier(DeclInfo* decl, ClassKey classKey, bool readTokenAfterBody,
                               uint32_t linkage) {
  if (gToken.code == Token::Declspec) linkage |= CDecl_ParseClassDeclspec();
  decl->type = ClassHeadParser(*decl, classKey, linkage).Parse();
  if (IsClass(decl->type) && StartsDefinition(gToken.code))
    DefineClass(*decl, classKey, readTokenAfterBody);
}

// The bits are added to those from earlier declarations, with the import and export bits kept
// apart from the rest.
void CDecl_SetClassLinkage(ClassType* cls, uint32_t linkage) {
  cls->dll |= linkage & kQualDll;
  cls->linkage |= linkage & ~kQualDll;
}

ClassType* CDecl_NewClassType(NameSpace* scope, NameEntry* name, ClassKey classKey,
                              bool declareTypedef) {
  ClassType* cls = permanentPool.New<ClassType>();
  cls->kind = TypeKind::Class;
  cls->classKey = classKey;
  cls->alignment = 1;
  cls->name = name ? name : CParser_GetUniqueFileName("@class");
  cls->members = CScope_NewNameSpace(cls->name, true);
  cls->members->owner = cls;
  cls->members->enclosing = scope;
  if (!scope->isPermanent) CParser_AddLocalClass(cls);
  // A class without a name is entered neither in the scope nor in itself, as nothing could look it
  // up.
  if (!name) return cls;

  if (declareTypedef)
    CScope_AddObject(scope, name, CParser_NewTypedefObject(cls, 0));
  else
    CScope_AddTag(scope, name, cls);
  CDecl_BindClassInItself(cls);
  // In a function just the name of the member scope changes; `cls->name` stays as written.
  if (gScope.function) cls->members->name = CParser_GetLocalTypeName(name->Text());
  if (gOptions.direct_to_som && scope == gGlobalNameSpace && name->Text() == "SOMObject")
    CSOM_MakeSOMClass(cls);
  return cls;
}

void CDecl_BindClassInItself(ClassType* cls) {
  // The injected name is public, whatever access is in force in the body around the class.
  ScopedValue access(CurrentAccess, Access::Public);
  CScope_AddTag(cls->members, cls->name, cls);
}

// A virtual base is shared within an object, so it is listed once. The null result tells the
// caller not to count its size again.
VirtualBase* CDecl_AddVirtualBase(ClassType* cls, ClassType* base) {
  VirtualBase** tail = &cls->virtualBases;
  for (; *tail; tail = &(*tail)->next) {
    if ((*tail)->base == base) return nullptr;
  }
  *tail = permanentPool.New<VirtualBase>();
  (*tail)->base = base;
  return *tail;
}

void CDecl_CollectVirtualBases(ClassType* cls) {
  // Until the layout, the offsets only serve to tell subobjects apart.
  uint32_t offset = cls->size;
  auto add = [&](ClassType* base) {
    VirtualBase* entry = CDecl_AddVirtualBase(cls, base);
    if (!entry) return;
    // From offset 10, a base of size 8 that needs alignment 4 goes to 12, and the next one starts
    // from 20.
    offset += CMachine_AlignmentPadding(base, offset);
    entry->offset = offset;
    offset += base->size;
  };
  for (const BaseClass* direct = cls->bases; direct; direct = direct->next) {
    // The virtual bases of a base go before the base itself. For `C : virtual B` with `B : virtual
    // A` the list is A, B. It relies on the lists of the bases being finished, which holds because
    // ParseBaseName refuses incomplete classes.
    for (const VirtualBase* entry = direct->base->virtualBases; entry; entry = entry->next)
      add(entry->base);
    if (direct->isVirtual) add(direct->base);
  }
}
