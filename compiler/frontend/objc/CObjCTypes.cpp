// The types of Objective-C: classes, protocol lists, the three typedefs that the run time's header
// supplies, and the texts that describe types to the run time.

#include "compiler/frontend/classes/CDeclClass.h"
#include "compiler/frontend/objc/ObjCSupport.h"

// Finds classes and the typedefs id, Class and SEL among the global names, parses protocol lists
// and @defs, and turns types into their encoding texts. What lasts for a unit, such as the three
// types once found and the list of protocols, is in gObjCUnit, so CObjC_Init has to run before a
// unit's first lookup. The tests for object pointers rest on the typedef lookups, and the encoder
// rests on those tests.
ObjCUnit gObjCUnit;

namespace {

const ObjectBase* GlobalObject(const NameEntry* name) {
  const ObjectList* bound = CScope_FindObjectList(gGlobalNameSpace, name);
  return bound ? bound->object : nullptr;
}

// A type is cached once it is found. After a failure the next call looks again, so a typedef that
// comes later in the unit still counts. A typedef that is no pointer is reported whatever `report`
// says. The caller gets a pointer type in each case, as void* takes the place of a missing one.
TypeRecord* RuntimeType(TypeRecord*& cached, std::string_view name, bool report) {
  if (cached) return cached;
  const ObjectBase* object = GlobalObject(NameTable_Intern(name));
  const auto* named = object ? object->TryAs<TypedefObject>() : nullptr;
  if (named && IsPointer(named->type)) return cached = named->type;
  if (named)
    CError_Error(ErrorCode::ObjCTypeUnexpected, name);
  else if (report)
    CError_Error(ErrorCode::ObjCTypeUndefined, name);
  return &TypeVoidPtr;
}

const TypeRecord* TargetOf(const TypeRecord* pointer) { return pointer->As<PointerType>()->target; }

bool PointsToObject(const TypeRecord* type) {
  const ClassType* cls = IsPointer(type) ? TargetOf(type)->TryAs<ClassType>() : nullptr;
  return (cls && cls->objc) || CObjC_IsIdOrClassType(type);
}

bool IsListed(const ObjCProtocolList* list, const ObjCProtocol* protocol) {
  while (list && list->protocol != protocol) list = list->next;
  return list != nullptr;
}

// Superclasses come first. Returns the new end of the list.
StructMember** CopyInstanceVariables(const ClassType* cls, StructMember** end) {
  // `end` is the address of the link at the tail, and the recursion hands back the one where this
  // class's first variable goes. For A with x and B : A with y, the list becomes x, y.
  if (const ClassType* superclass = SuperclassOf(cls)) end = CopyInstanceVariables(superclass, end);
  for (const MemberVar* variable = cls->dataMembers; variable; variable = variable->next) {
    *end = permanentPool.Copy(StructMember{nullptr, variable->type, variable->name,
                                           variable->offset, variable->qualifiers});
    end = &(*end)->next;
  }
  return end;
}

class TypeEncoder {
 public:
  std::string text;

  // `withMembers` keeps the text finite: pointers pass false for their target, so a struct that
  // points at itself is named there without its members. struct Node { int v; struct Node* next; }
  // gives "{Node=i^{Node}}".
  void CObjC_EncodeType(const TypeRecord* type, bool withMembers) {
    CError_CheckNesting();
    switch (type->kind) {
      case TypeKind::Void: text += 'v'; break;
      case TypeKind::Integral:
      case TypeKind::Floating:
      case TypeKind::Enum: text += BasicCode(StripEnum(type)->As<BasicType>()); break;
      case TypeKind::Bitfield:
        text += 'b' + std::to_string(type->As<BitfieldType>()->bitWidth);
        break;
      case TypeKind::Struct: EncodeStruct(type->As<StructType>(), withMembers); break;
      case TypeKind::Class: EncodeClass(type->As<ClassType>(), withMembers); break;
      case TypeKind::Pointer: EncodePointer(type); break;
      case TypeKind::Array: EncodeArray(type->As<ArrayType>(), withMembers); break;
      case TypeKind::Function:
      case TypeKind::MemberPointer:
      case TypeKind::TemplateParam: text += '?'; break;
      default: CError_InternalError();
    }
  }

 private:
  static char BasicCode(const BasicType* type) {
    // IntegralKind is the index, so the letters must follow the order of its values. The assertion
    // notices a change in their number, but not a change in their order.
    constexpr std::string_view kCodesByRank = "CccCSsSiIlLqQfddD";
    static_assert(kCodesByRank.size() == size_t(IntegralKind::LongDouble) + 1);
    if (type == &TypeChar && gOptions.unsigned_char) type = &TypeUChar;
    return kCodesByRank[size_t(type->integralKind)];
  }

  void EncodeStruct(const StructType* type, bool withMembers) {
    EncodeAggregate(type->name, type->members, type->isUnion, withMembers);
  }

  void EncodeClass(const ClassType* cls, bool withMembers) {
    if (cls->flags & kClassNonSimple)
      text += '?';
    else
      EncodeAggregate(cls->name, cls->dataMembers, cls->classKey == ClassKey::Union, withMembers);
  }

  template <class Member>
  void EncodeAggregate(const NameEntry* name, const Member* member, bool isUnion,
                       bool withMembers) {
    text += isUnion ? '(' : '{';
    if (!CParser_IsInternalName(name)) text += name->Text();
    if (withMembers) {
      text += '=';
      for (; member; member = member->next) CObjC_EncodeType(member->type, true);
    }
    text += isUnion ? ')' : '}';
  }

  void EncodePointer(const TypeRecord* type) {
    // The tests go from the special to the general, because '^' would fit all of these pointers.
    // '*' is for plain char alone; unsigned char* gets '^' and the letter of its target.
    if (PointsToObject(type)) {
      text += '@';
    } else if (CObjC_IsSELType(type)) {
      text += ':';
    } else if (TargetOf(type) == &TypeChar) {
      text += '*';
    } else {
      text += '^';
      CObjC_EncodeType(TargetOf(type), false);
    }
  }

  void EncodeArray(const ArrayType* type, bool withMembers) {
    // The length comes from the sizes: an int[10] of 40 bytes with elements of 4 gives "[10i]".
    // Elements of size 0 give length 0, which avoids a division by zero.
    const int32_t elementSize = type->element->size;
    text += '[' + std::to_string(elementSize ? type->size / elementSize : 0);
    CObjC_EncodeType(type->element, withMembers);
    text += ']';
  }
};

}  // namespace

void CObjC_Init() {
  gObjCUnit = {};
  CObjC_InitMetadata();
}

// ---- The run time's names ----

TypeRecord* CObjC_GetIdType(bool report) { return RuntimeType(gObjCUnit.idType, "id", report); }

TypeRecord* CObjC_GetClassType(bool report) {
  return RuntimeType(gObjCUnit.classType, "Class", report);
}

TypeRecord* CObjC_GetSELType() { return RuntimeType(gObjCUnit.selectorType, "SEL", true); }

bool CObjC_IsIdOrClassType(const TypeRecord* type) {
  // Without its typedef, CObjC_GetIdType returns void*, so a plain void* would pass for id if it
  // were not turned away first.
  if (!IsPointer(type) || IsVoid(TargetOf(type))) return false;
  // The targets are compared and not the pointers, because CObjC_ParseIdType makes a new pointer
  // type for id<P>, which has the same target as id.
  return TargetOf(type) == TargetOf(CObjC_GetIdType(false)) ||
         TargetOf(type) == TargetOf(CObjC_GetClassType(false));
}

bool CObjC_IsSELType(const TypeRecord* type) {
  return IsPointer(type) && TargetOf(type) == TargetOf(CObjC_GetSELType());
}

// One side has to be id or Class. Pointers to two different classes fail here, even if one class
// is the superclass of the other.
bool CObjC_IsCompatibleObjectPointer(const TypeRecord* a, const TypeRecord* b) {
  return (CObjC_IsIdOrClassType(a) && PointsToObject(b)) ||
         (CObjC_IsIdOrClassType(b) && PointsToObject(a));
}

ObjectRecord* CObjC_GetRuntimeFunction(std::string_view text) {
  NameEntry* name = NameTable_Intern(text);
  const ObjectList* bound = CScope_FindOrdinaryObjects(gGlobalNameSpace, name);
  if (bound && CScope_IsFunctionObject(bound->object)) return bound->object->As<ObjectRecord>();

  ObjectRecord* function = CParser_NewGlobalFunctionObject();
  function->name = name;
  function->type = CDecl_NewFunctionType(&TypeVoid);
  if (bound)
    CError_Error(ErrorCode::IdentifierRedeclared, name);
  else
    CScope_AddGlobalObject(function);
  // After an error the caller still gets a function to go on with, but it is not in the global
  // scope, so the next call reports the name again.
  return function;
}

const char* CObjC_GetTypeEncoding(const TypeRecord* type) {
  TypeEncoder encoder;
  encoder.CObjC_EncodeType(type, true);
  return permanentPool.CopyText(encoder.text);
}

// ---- Classes and protocols ----

ClassType* CObjC_ClassNamedBy(const ObjectBase* object) {
  const auto* named = object->TryAs<TypedefObject>();
  ClassType* cls = named ? named->type->TryAs<ClassType>() : nullptr;
  // A typedef may also name a C++ class; `objc` tells the two apart.
  return cls && cls->objc ? cls : nullptr;
}

ClassType* CObjC_FindClass(NameEntry* name, bool report) {
  const ObjectBase* object = GlobalObject(name);
  ClassType* cls = object ? CObjC_ClassNamedBy(object) : nullptr;
  if (!cls && (object || report)) CError_Error(ErrorCode::NotAnObjCClass, name);
  return cls;
}

ClassType* CObjC_NewClass(NameEntry* name) {
  if (const ObjectBase* object = GlobalObject(name)) {
    ClassType* cls = CObjC_ClassNamedBy(object);
    if (!cls) CError_Error(ErrorCode::IdentifierRedeclared, name);
    return cls;
  }
  ClassType* cls = CDecl_NewClassType(gGlobalNameSpace, name, ClassKey::Class, true);
  cls->flags |= kClassObjC;
  // This has to come before CObjC_DeclareClassRecords, since the objects for the class's two
  // records have their fields in here.
  cls->objc = permanentPool.New<ObjCClassInfo>();
  CObjC_DeclareClassRecords(cls);
  return cls;
}

ObjCProtocol* CObjC_FindProtocol(const NameEntry* name) {
  // Names are interned, so comparing their addresses compares their texts.
  ObjCProtocol* protocol = gObjCUnit.protocols;
  while (protocol && protocol->name != name) protocol = protocol->next;
  return protocol;
}

// protocol-list: '<' identifier (',' identifier)* '>'
ObjCProtocolList* CObjC_ParseProtocolList() {
  ObjCProtocolList* list = nullptr;
  // The current token is '<' on entry. Unknown and repeated protocols are reported and left out,
  // and new entries go to the front: with P and Q declared, "<P, Q, P>" gives Q, P and one error.
  do {
    CPrep_NextToken();
    if (!CParser_Require(Token::Identifier, ErrorCode::IdentifierExpected)) break;
    ObjCProtocol* protocol = CObjC_FindProtocol(gToken.name);
    if (!protocol)
      CError_Error(ErrorCode::ProtocolUndefined, gToken.name);
    else if (IsListed(list, protocol))
      CError_Error(ErrorCode::ProtocolAlreadyListed, gToken.name);
    else
      list = permanentPool.Copy(ObjCProtocolList{list, protocol});
  } while (CPrep_NextToken() != '>' && CParser_Require(',', ErrorCode::CommaExpected));
  CParser_Accept('>');
  return list;
}

// id-type: "id" protocol-list?
TypeRecord* CObjC_ParseIdType() {
  TypeRecord* id = CObjC_GetIdType(true);
  if (CPrep_NextToken() != '<') return id;
  // The qualifiers go on a copy, because `id` is the cached type that the whole unit shares.
  PointerType* type = permanentPool.Copy(*id->As<PointerType>());
  type->qualifiers |= kQualHasProtocols;
  type->protocols = CObjC_ParseProtocolList();
  return type;
}

TypeRecord* CObjC_ParseProtocolQualifiers(TypeRecord* type) {
  CObjC_ParseProtocolList();
  return type;
}

// defs: "@defs" '(' identifier ')'
void CObjC_ParseDefs(StructType* type) {
  CPrep_NextToken();
  if (!CParser_Require('(', ErrorCode::LeftParenExpected)) return;
  CPrep_NextToken();
  if (!CParser_Require(Token::Identifier, ErrorCode::IdentifierExpected)) return;
  if (const ClassType* cls = CObjC_FindClass(gToken.name, true)) {
    if (!cls->IsComplete()) CError_Error(ErrorCode::IncompleteType, cls);
    // This overwrites the struct's list from its head. The members keep the offsets they have in
    // the class, so the size and the alignment must come from the class as well.
    CopyInstanceVariables(cls, &type->members);
    type->size = cls->size;
    type->alignment = cls->alignment;
  }
  CPrep_NextToken();
  CParser_Close(')', ErrorCode::RightParenExpected);
}
