// Declares the member functions and the friends of a class. A body that is written in the class is
// only stored: it is parsed once the class is complete, so that it can use every member.

#include "common/support/MemPool.h"
#include "compiler/frontend/classes/CABI.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/classes/ClassBody.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/declarations/Syntax.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/som/CSOM.h"
#include "compiler/frontend/symbolics/CBrowse.h"

namespace {

// Turns the declarators of a class into member functions and friends. CDecl_DeclareMemberFunction
// completes a copy of the declared type, applies the class's linkage, binds the function and
// settles whether it is virtual, and then reads `= 0` or a body. Friends take another path: they
// are declared in the global scope and listed in the class. Both hand their bodies to
// CDecl_DeferInlineBody, which captures and queues the tokens. Slot numbers come from a counter in
// the ClassLayoutContext, so they follow the order of declaration.
bool StartsBody(const FunctionType* type) {
  return gToken.code == '{' || (gToken.code == ':' && (type->flags & kFuncConstructor));
}

// A copy of the declared type, which a typedef may share, with `this` and the class filled in.
FunctionType* MakeMemberType(ClassLayoutContext* context, ClassType* cls,
                             const FunctionType* declared, bool inClassBody, bool isStatic) {
  FunctionType* type = CDecl_CopyFunctionType(declared);
  if (IsFunction(type->returnType) || IsArray(type->returnType)) {
    CError_Error(ErrorCode::IllegalReturnType);
    // After the error an int stands in, so that later code meets a valid return type.
    type->returnType = &TypeInt;
  }
  if (cls->som) CSOM_CheckMethodSignature(type);
  // The type of an implicit member arrives complete, with its `this`, and is used as it is.
  if (type->IsMember()) {
    CError_Assert(!cls->som);
    return type;
  }
  if (!isStatic) CDecl_AddThisArgument(type, cls, inClassBody);
  type->flags |= kFuncMember;
  type->cls = cls;
  type->isStatic = isStatic;
  // In a SOM class every function takes a number, static and non-virtual ones too. In other
  // classes MakeVirtual numbers the virtual ones.
  if (cls->som) type->vtableOffset = context->virtualFunctionCount++;
  return type;
}

// Every unit has its own copy of an inline function, so only the others cross a library's border.
void InheritLinkage(DeclInfo* decl, FunctionType* type, const ClassType* cls) {
  CDecl_ApplyClassLinkage(decl, cls->linkage);
  // A body in the class makes the function inline, but kQualInline is not set until the body is
  // captured, so both are tested.
  if ((decl->qualifiers & kQualInline) || StartsBody(type)) return;
  if (cls->dll & kQualDllExport) type->flags |= kFuncDllExport;
  if (cls->dll & kQualDllImport) type->flags |= kFuncDllImport;
}

// Null when the class has the member already.
ObjectRecord* BindMemberFunction(ClassType* cls, DeclInfo* decl, bool isStatic) {
  CError_Assert(gScope.nameSpace == cls->members);
  ObjectList* bound = CScope_FindObjectList(cls->members, decl->name);
  // A class or enum tag may share its name with a function, so a tag does not count as an earlier
  // declaration.
  if (!bound || bound->object->Is<TagObject>()) {
    ObjectRecord* function = CParser_NewFunctionObject(decl);
    CScope_AddObject(cls->members, decl->name, function);
    CDecl_CheckDefaultArguments(function->Function()->args);
    return function;
  }
  if (CScope_IsFunctionObject(bound->object)) {
    bool isNew = false;
    ObjectRecord* function = CDecl_FindFunctionDeclaration(
        bound, decl, &isNew, isStatic ? OverloadMode::Static : OverloadMode::NonStatic, false);
    // Null is passed on without a further message. A new overload is fine, while a match with an
    // earlier declaration falls through to the error, since a member may be declared just once in
    // its class.
    if (!function || isNew) return function;
  }
  CError_Error(ErrorCode::MemberRedefined, decl->name);
  return nullptr;
}

void MakeVirtual(ClassLayoutContext* context, ClassType* cls, ObjectRecord* function) {
  FunctionType* type = function->Function();
  if (type->flags & kFuncPascal) CError_Error(ErrorCode::VirtualPascalFunction);
  function->dataKind = DataKind::VirtualFunction;
  // SOM functions got their number in MakeMemberType, and a second one would leave a gap.
  if (!cls->som) type->vtableOffset = context->virtualFunctionCount++;
  // The rest is for the first virtual function, so a union is reported once, however many it has.
  if (cls->vtable) return;
  if (cls->classKey == ClassKey::Union) CError_Error(ErrorCode::IllegalTagDefinition);
  CABI_NewVTableRecord(context, cls);
}

// pure-specifier: "=" "0"
void ParsePureSpecifier(ClassType* cls, FunctionType* type) {
  // The current token is the `=`, and an integer constant of value zero must follow.
  if (CPrep_NextToken() != Token::IntConstant)
    return CError_Error(ErrorCode::DeclarationSyntaxError);
  if (!gToken.intValue.IsZero()) CError_Error(ErrorCode::DeclarationSyntaxError);
  type->flags |= kFuncPure;
  cls->flags |= kClassAbstract;
  CPrep_NextToken();
}

// The unit that defines the first virtual function that is neither pure nor inline gets the table.
void NoteKeyFunction(ClassType* cls, ObjectRecord* function) {
  // The first candidate stays the key function. Pure functions do not get here, because the caller
  // takes the other branch for `= 0`.
  if (cls->hasKeyFunction || StartsBody(function->Function()) ||
      (function->qualifiers & kQualInline))
    return;
  function->Function()->flags |= kFuncKey;
  cls->hasKeyFunction = true;
}

// False when the class has that friend already.
bool AddFriend(ClassType* cls, ClassType* friendClass, ObjectRecord* function) {
  for (const ClassFriend* entry = cls->friends; entry; entry = entry->next) {
    // An entry names either a class or a function, with the other null, so both must match.
    if (entry->cls == friendClass && entry->function == function) return false;
  }
  cls->friends = permanentPool.Copy(ClassFriend{cls->friends, friendClass, function});
  return true;
}

bool MayBefriendTemplates(const ClassType* cls) {
  // The enclosing scopes are searched as well, so a class nested in a template instance counts as
  // part of it.
  for (const NameSpace* scope = cls->members; scope; scope = scope->enclosing) {
    if (scope->owner && (scope->owner->flags & kClassInstance)) return true;
  }
  return gOptions.template_friends;
}

ObjectRecord* DeclareFriendFunction(const ClassType* cls, DeclInfo* decl) {
  if (!decl->name || !IsFunction(decl->type)) {
    CError_Error(ErrorCode::IllegalFriendDeclaration);
    return nullptr;
  }
  // A friend is no member: it is declared in the global scope, and the guard returns to the
  // class's scope afterwards.
  NameSpace* home = CScope_FindGlobalScope(cls->members);
  ScopeGuard scope(home);
  bool isNew = false;
  // A typedef may share the declared type, so the friend gets its own copy.
  decl->type = CDecl_CopyFunctionType(decl->type->As<FunctionType>());
  return CDecl_DeclareFunction(decl, home, &isNew, MayBefriendTemplates(cls));
}

// `decl` is a copy, so in `friend int f(), g();` each declarator starts from the same specifiers.
void ParseFriendFunction(ClassType* cls, DeclInfo decl) {
  decl.friendDeclarator = true;
  CDecl_ParseDeclarator(&decl);
  ObjectRecord* function = DeclareFriendFunction(cls, &decl);
  if (!function) return;
  if (!AddFriend(cls, nullptr, function)) CError_Error(ErrorCode::IllegalFriendDeclaration);
  // The class goes along with the body, because the function's own type does not name it.
  if (gToken.code == '{')
    CDecl_DeferInlineBody(function, cls);
  else if (function->storage == StorageClass::None)
    function->storage = StorageClass::Extern;
}

}  // namespace

ObjectRecord* CDecl_DeclareMemberFunction(ClassLayoutContext* context, ClassType* cls,
                                          DeclInfo* decl, Access access, bool mayBeVirtual,
                                          bool isConversion, bool inClassBody, bool isStatic) {
  const bool writtenVirtual = decl->qualifiers & kQualVirtual;
  // The qualifier is taken off before the function is bound; from here on `writtenVirtual` carries
  // it.
  decl->qualifiers &= ~kQualVirtual;
  FunctionType* type =
      MakeMemberType(context, cls, decl->type->As<FunctionType>(), inClassBody, isStatic);
  decl->type = type;
  InheritLinkage(decl, type, cls);

  ObjectRecord* function = BindMemberFunction(cls, decl, isStatic);
  if (!function) return nullptr;
  function->access = access;
  if (isConversion) {
    type->flags |= kFuncConversion;
    cls->flags |= kClassHasConversion;
  }

  // A function that overrides a virtual one is virtual without the keyword, if the caller allows
  // it by `mayBeVirtual`.
  const bool overrides =
      (mayBeVirtual || writtenVirtual) && CClass_FindOverriddenFunction(cls, decl->name, function);
  const bool isVirtual = overrides || writtenVirtual;
  if (isVirtual) MakeVirtual(context, cls, function);
  // Implicit members end here. The current token has nothing to do with them and must not be read
  // as their `= 0` or body.
  if (!inClassBody) return function;

  if (isVirtual && gToken.code == '=')
    ParsePureSpecifier(cls, type);
  else if (isVirtual)
    NoteKeyFunction(cls, function);
  if (StartsBody(type)) CDecl_DeferInlineBody(function, nullptr);
  if (gClassBody.browsing)
    CBrowse_AddMemberFunction(function, gClassBody.memberBrowseOffset, CPrep_TokenOffset());
  return function;
}

// friend: "friend" specifiers [declarator [body] {"," declarator [body]}] ";"
void CDecl_ParseFriendDeclaration(ClassType* cls, Qualifiers qualifiers) {
  DeclInfo decl{};
  decl.qualifiers = qualifiers;
  decl.isFriend = true;
  CParser_ParseDeclSpecifiers(&decl, true);

  // The specifiers have already found a declared function, so just the rest of its declarator is
  // parsed. Here a repeated friend is accepted silently.
  if (decl.namedObject || decl.namedOverloads) {
    CDecl_ParseSpecialMemberDeclarator(&decl, false);
    if (ObjectRecord* function = DeclareFriendFunction(cls, &decl))
      AddFriend(cls, nullptr, function);
  } else if (gToken.code != ';') {
    do ParseFriendFunction(cls, decl);
    while (CParser_Accept(','));
  } else if (auto* friendClass = decl.type->TryAs<ClassType>()) {
    AddFriend(cls, friendClass, nullptr);
  } else {
    CError_Error(ErrorCode::IllegalFriendDeclaration);
  }
  CDecl_EndMemberDeclaration();
}

void CDecl_DeferInlineBody(ObjectRecord* function, ClassType* friendClass) {
  FunctionType* type = function->Function();
  const bool isRedefinition = type->flags & kFuncDefined;
  if (isRedefinition)
    CError_Error(ErrorCode::ObjectRedefined, function);
  else if (function->storage != StorageClass::None && function->storage != StorageClass::Static)
    CError_Error(ErrorCode::IllegalInlineDefinition);
  function->storage = StorageClass::Static;
  function->qualifiers |= kQualInline;
  type->flags |= kFuncDefined;

  TokenStream body{};
  // The body is captured even after an error, so that parsing goes on behind it, but the body of a
  // redefinition is not queued.
  CPrep_CaptureFunctionBody(&body, function->qualifiers & kQualAsm);
  if (body.count > 0 && !isRedefinition)
    CParser_QueueDeferredBody(function, body, gClassBody.memberPosition, friendClass);
  if (gClassBody.browsing) {
    CBrowse_NewFunction(function, CPrep_GetCurrentFile(), gClassBody.memberPosition.file,
                        gClassBody.memberBrowseOffset, CPrep_TokenOffset());
  }

  // The `;` behind a body is optional. If there is none, the closing brace is replaced by one, so
  // the callers see the same end for `void f() {}` and `void f() {};`.
  if (CPrep_PeekToken() == ';')
    CPrep_NextToken();
  else
    gToken.code = ';';
}
