// The top-level constructs of Objective-C. Each leaves its "@end" or ';' current.

#include "compiler/frontend/classes/CABI.h"
#include "compiler/frontend/classes/CDeclClass.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/objc/ObjCSupport.h"

namespace {

// The identifier after the current token, which becomes current; null when there is none.
NameEntry* NextIdentifier() {
  // The identifier stays current so that its name can still be read, and the caller has to step
  // past it afterwards.
  CPrep_NextToken();
  return CParser_Require(Token::Identifier, ErrorCode::IdentifierExpected) ? gToken.name : nullptr;
}

ObjCProtocolList* ParseOptionalProtocols() {
  return gToken.code == '<' ? CObjC_ParseProtocolList() : nullptr;
}

// body: (method | declaration)* "@end"
template <class ParseMethod>
void ParseBody(ParseMethod parseMethod) {
  // The loop stops on "@end" without consuming it. The callback is entered with the '+' or '-'
  // still current, since that sign is what tells a method from an ordinary declaration.
  while (gToken.code != Token::AtEnd) {
    // A body that is never closed has to end here, because "@end" would never turn up.
    if (gToken.code == Token::EndOfInput) return CError_Error(ErrorCode::UnexpectedEndOfFile);
    if (gToken.code == '+' || gToken.code == '-')
      parseMethod();
    else
      CParser_ParseObjCInterfaceDeclaration();
  }
}

// This reads the `defined` mark of each method, so it is of use only after the whole body has been
// parsed.
void WarnOfMissingBodies(const ObjCMethod* method) {
  for (; method; method = method->next) {
    if (!method->defined) CError_Warning(ErrorCode::MethodNotDefined, method);
  }
}

// ---- Instance variables ----

class InstanceVariableParser {
 public:
  // instance-variables: '{' ("@private" | "@protected" | "@public" | declaration)* '}'
  MemberVar* CObjC_ParseInstanceVariables() {
    // Steps past the '{'. The closing '}' is left current for ParseVariables to accept. A
    // declaration that fails ends the loop early, and the variables gathered so far are still
    // returned.
    CPrep_NextToken();
    while (gToken.code != '}') {
      if (CParser_Accept(Token::AtPrivate))
        access_ = Access::Private;
      else if (CParser_Accept(Token::AtProtected))
        access_ = Access::Protected;
      else if (CParser_Accept(Token::AtPublic))
        access_ = Access::Public;
      else if (!ParseDeclaration())
        break;
    }
    return first_;
  }

 private:
  // declaration: specifiers (member-declarator (',' member-declarator)*)? ';'
  bool ParseDeclaration() {
    // One record serves the whole declaration: the specifiers are parsed once and each declarator
    // after a ',' reuses them, so "int a, *b;" adds two variables.
    MemberDeclarator member{};
    CParser_ParseDeclSpecifiers(&member.specifiers, false);
    if (member.specifiers.storage != StorageClass::None)
      CError_Error(ErrorCode::IllegalTagDefinition);
    if (member.specifiers.noSpecifiers) CError_Error(ErrorCode::DeclarationSyntaxError);
    if (gToken.code != ';') {
      do {
        CDecl_ParseMemberDeclarator(&member);
        if (member.valid) Add(member.declarator);
      } while (CParser_Accept(','));
    }
    // The first call reports a missing ';' and leaves the token alone; the second consumes it. A
    // false result makes the caller stop parsing variables.
    return CParser_Require(';', ErrorCode::SemicolonExpected) && CParser_Accept(';');
  }

  // A rejected variable is reported and enters neither the set of names nor the list. The
  // bit-field test comes first, so CDecl_CheckParameterType never sees a bit-field.
  void Add(const DeclInfo& decl) {
    if (IsBitfield(decl.type) || !CDecl_CheckParameterType(decl.type) || decl.operatorToken)
      return CError_Error(ErrorCode::IllegalTagDefinition);
    // The set holds the names of this block alone, so a variable of the superclass with the same
    // name is not noticed here.
    if (CScope_FindNameEntry(&names_, decl.name))
      return CError_Error(ErrorCode::MemberRedefined, decl.name);
    CScope_NewNameEntry(&names_, decl.name);

    // Stores the new record in the last link, which is `first_` for the first variable and the
    // previous record's `next` after that. The list thus keeps the order of declaration, on which
    // AreSameVariables depends.
    MemberVar* variable = *end_ = permanentPool.New<MemberVar>();
    variable->kind = ObjectKind::MemberVar;
    variable->access = access_;
    variable->name = decl.name;
    variable->type = decl.type;
    variable->qualifiers = decl.qualifiers;
    end_ = &variable->next;
  }

  // Applies to the variables before the first access keyword; each keyword then holds until the
  // next one.
  Access access_ = Access::Protected;
  MemberVar* first_ = nullptr;
  // This points into the parser itself until something is added, so a copied parser would append
  // to the list of the original. It must also be declared after `first_`.
  MemberVar** end_ = &first_;
  NameSpace names_{};  // only as a set of the names that are taken
};

// The lists are compared pairwise, so order counts: "int a; int b;" does not agree with "int b;
// int a;".
bool AreSameVariables(const MemberVar* a, const MemberVar* b) {
  for (; a && b; a = a->next, b = b->next) {
    if (a->name != b->name || a->qualifiers != b->qualifiers || a->access != b->access ||
        !CParser_IsSameType(a->type, b->type))
      return false;
  }
  // Both are null only when the lists ended together; a longer list leaves one of them set.
  return a == b;
}

// ---- Classes. What is written for a class that is defined has to agree with it. ----

// superclass: ':' identifier
void ParseSuperclass(ClassType* cls) {
  NameEntry* name = NextIdentifier();
  if (!name) return;
  if (ClassType* superclass = CObjC_FindClass(name, true)) {
    // A base has to be laid out already. For a class that is itself complete the written
    // superclass is only compared, because its layout is final and `bases` must not change any
    // more.
    if (!superclass->IsComplete())
      CError_Error(ErrorCode::IncompleteType, superclass);
    else if (!cls->IsComplete())
      cls->bases = permanentPool.Copy(BaseClass{.base = superclass, .access = Access::Public});
    else if (superclass != SuperclassOf(cls))
      CError_Error(ErrorCode::SuperClassMismatch);
  }
  CPrep_NextToken();
}

void ParseAdoptedProtocols(ClassType* cls) {
  ObjCProtocolList* written = CObjC_ParseProtocolList();
  if (!cls->IsComplete()) {
    cls->objc->protocols = written;
    return CObjC_AddProtocolMethods(cls->objc->methods, written, true);
  }
  // Protocols are compared in the order written, so "<P, Q>" does not agree with "<Q, P>".
  const ObjCProtocolList* declared = cls->objc->protocols;
  while (written && declared && written->protocol == declared->protocol) {
    written = written->next;
    declared = declared->next;
  }
  // Something is left over when a pair differed or one list was longer: "<P>" against "<P, Q>"
  // leaves `declared` at Q.
  if (written || declared) CError_Error(ErrorCode::ProtocolListMismatch);
}

void ParseVariables(ClassType* cls) {
  // The block is parsed even for a complete class, both to get past its tokens and to have
  // something to compare.
  MemberVar* written = InstanceVariableParser().CObjC_ParseInstanceVariables();
  if (!cls->IsComplete()) {
    cls->dataMembers = written;
    for (; written; written = written->next) CScope_AddObject(cls->members, written->name, written);
  } else if (!AreSameVariables(written, cls->dataMembers)) {
    CError_Error(ErrorCode::InstanceVariablesMismatch);
  }
  // Accepted rather than required, so a block that broke off at a bad declaration brings no
  // further error here.
  CParser_Accept('}');
}

// Does nothing for a complete class, so an implementation keeps the layout made by its interface.
// An implementation without an interface gets its layout here.
void LayOut(ClassType* cls) {
  ClassLayoutContext context{};
  if (!cls->IsComplete()) CABI_LayoutClass(&context, cls);
}

// ---- Categories ----

ObjCCategory* FindCategory(const ClassType* cls, const NameEntry* name) {
  ObjCCategory* category = cls->objc->categories;
  while (category && category->name != name) category = category->next;
  return category;
}

ObjCCategory* NewCategory(const ClassType* cls, NameEntry* name) {
  ObjCCategory*& list = cls->objc->categories;
  // The old head is read as the new record's `next` before the reference is overwritten, so the
  // newest category comes first.
  return list = permanentPool.Copy(ObjCCategory{list, name, nullptr, nullptr});
}

void ParseCategoryInterface(ClassType* cls, NameEntry* name) {
  // Parsing goes on with a new category after the error. As it is put in front, later searches
  // find it instead of the earlier one.
  if (FindCategory(cls, name)) CError_Error(ErrorCode::CategoryRedefined, name);
  ObjCCategory* category = NewCategory(cls, name);
  CPrep_NextToken();
  CParser_Close(')', ErrorCode::RightParenExpected);
  category->protocols = ParseOptionalProtocols();
  CObjC_AddProtocolMethods(category->methods, category->protocols, true);
  ParseBody([&] { CObjC_DeclareMethod(category->methods, false); });
}

void ParseCategoryImplementation(ClassType* cls, NameEntry* name) {
  ObjCCategory* category = FindCategory(cls, name);
  if (!category) {
    if (gOptions.objc_strict) CError_Warning(ErrorCode::CategoryUndefined, name);
    // The category is made with or without the warning, because the definitions below need one to
    // belong to.
    category = NewCategory(cls, name);
  }
  CPrep_NextToken();
  CParser_Close(')', ErrorCode::RightParenExpected);
  ParseBody([&] { CObjC_DefineMethod(cls, category); });
  WarnOfMissingBodies(category->methods);
  CObjC_EmitCategory(cls, category);
}

// category: '(' identifier ')' protocol-list? body
void ParseCategory(ClassType* cls, bool isInterface) {
  NameEntry* name = NextIdentifier();
  if (name) (isInterface ? ParseCategoryInterface : ParseCategoryImplementation)(cls, name);
}

// class: ("@interface" | "@implementation") identifier
//        (category | superclass? protocol-list? instance-variables? body)
void CObjC_ParseClass() {
  // Must be read before NextIdentifier replaces the keyword.
  const bool isInterface = gToken.code == Token::AtInterface;
  NameEntry* name = NextIdentifier();
  ClassType* cls = name ? CObjC_NewClass(name) : nullptr;
  if (!cls) return;
  // A category branches off before the superclass, the variables and the layout, so it leaves all
  // of these untouched.
  if (CPrep_NextToken() == '(') return ParseCategory(cls, isInterface);

  // After this error the rest is still parsed, and its superclass, protocols and variables are
  // checked against the existing class.
  if (isInterface && cls->IsComplete()) CError_Error(ErrorCode::TagRedefined, name);
  if (gToken.code == ':') ParseSuperclass(cls);
  if (gToken.code == '<') ParseAdoptedProtocols(cls);
  if (gToken.code == '{') ParseVariables(cls);
  if (isInterface) {
    ParseBody([&] { CObjC_DeclareMethod(cls->objc->methods, !gOptions.objc_strict); });
    return LayOut(cls);
  }
  // Here the layout comes before the body, unlike in an interface, so that size and offsets are
  // final when the first method is defined.
  LayOut(cls);
  ParseBody([&] { CObjC_DefineMethod(cls, nullptr); });
  WarnOfMissingBodies(cls->objc->methods);
  CObjC_EmitClass(cls);
}

}  // namespace

void CObjC_ParseInterface() { CObjC_ParseClass(); }

void CObjC_ParseImplementation() { CObjC_ParseClass(); }

// protocol: "@protocol" identifier protocol-list? body
void CObjC_ParseProtocol() {
  NameEntry* name = NextIdentifier();
  if (!name) return;
  if (CObjC_FindProtocol(name)) CError_Error(ErrorCode::ProtocolRedefined, name);
  CPrep_NextToken();

  // It is entered after its list has been read, so that it can't adopt itself.
  ObjCProtocolList* adopted = ParseOptionalProtocols();
  // The old head of the unit's list becomes `next` before the new protocol replaces it. A
  // redefined protocol is entered as well, in front of the earlier one.
  ObjCProtocol* protocol = gObjCUnit.protocols =
      permanentPool.Copy(ObjCProtocol{gObjCUnit.protocols, name, adopted, nullptr, nullptr});
  CObjC_AddProtocolMethods(protocol->methods, adopted, false);
  ParseBody([&] { CObjC_DeclareMethod(protocol->methods, false); });
}

// class-list: "@class" identifier (',' identifier)* ';'
void CObjC_ParseClassList() {
  // NextIdentifier steps past "@class" the first time and past a ',' after that, since that token
  // is current at the start of each round.
  do {
    NameEntry* name = NextIdentifier();
    if (!name) return;
    CObjC_NewClass(name);
  } while (CPrep_NextToken() == ',');
  CParser_Require(';', ErrorCode::SemicolonExpected);
}
