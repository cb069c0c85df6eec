// The one list of each record's pointers, from which a precompiled header is written. Reading needs
// no second list, since the file says which of its words are pointers.
//
// Fields() gets a copy of a record. It names each pointer to the writer, and clears what means
// nothing in another unit:
//
//   w(a, b)              pointers to single records, which may be shared
//   w.Array(p, count)    a pointer to records or bytes that belong to this record
//   w.Tokens(p, count)   the same for tokens, which get the reader's source position
#pragma once

#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/model/DataRelocation.h"
#include "compiler/frontend/model/ExprNode.h"
#include "compiler/frontend/model/InlineFunction.h"
#include "compiler/frontend/precompiled/Snapshot.h"

// A record whose size has changed has probably got a pointer that its list below doesn't name yet.
#define FIELDS(Record, size)                                                \
  static_assert(sizeof(Record) == (size), "check the list of fields, too"); \
  void Fields([[maybe_unused]] auto& w, [[maybe_unused]] Record& r)

// The room that a record takes in the image. A record that has shrunk in memory keeps the room it
// had, with zeros after its bytes, so that the files stay as they were.
template <class Record>
constexpr size_t kStoredSize = sizeof(Record);
template <>
constexpr size_t kStoredSize<ExprNode> = 48;

// Zeroes the bytes between fields, so that equal records give equal files.
template <class Record>
void ClearPadding([[maybe_unused]] Record& record) {
#if __has_builtin(__builtin_clear_padding)
  __builtin_clear_padding(&record);
#endif
}

// An element of an array of pointers.
template <class Record>
void Fields(auto& w, Record*& r) {
  w(r);
}

// ---- Types ----

FIELDS(PointerType, 32) { w(r.target, r.protocols); }
FIELDS(ArrayType, 16) { w(r.element); }
FIELDS(EnumType, 40) { w(r.nameSpace, r.enumerators, r.underlying, r.name); }
FIELDS(StructType, 40) {
  w(r.name, r.members);
  r.index = nullptr;
}
FIELDS(StructMember, 32) { w(r.next, r.type, r.name); }
FIELDS(BitfieldType, 24) { w(r.base); }
FIELDS(MemberPointerType, 32) { w(r.target, r.cls); }
FIELDS(TemplateParamType, 12) {}
FIELDS(FunctionType, 56) { w(r.args, r.exceptions, r.returnType, r.cls); }
FIELDS(FunctionArgument, 40) { w(r.next, r.name, r.defaultArg, r.type); }
FIELDS(ExceptionSpec, 24) { w(r.next, r.type); }

// ---- Classes ----

FIELDS(ClassType, 128) {
  w(r.members, r.name, r.bases, r.virtualBases, r.dataMembers, r.friends, r.vtable, r.som, r.objc,
    r.templateInfo, r.templateInstance, r.templateArguments);
}
FIELDS(BaseClass, 32) { w(r.next, r.base); }
FIELDS(VirtualBase, 32) { w(r.next, r.base); }
FIELDS(ClassFriend, 24) { w(r.next, r.cls, r.function); }
FIELDS(ClassPath, 16) { w(r.next, r.cls); }
FIELDS(VTableRecord, 24) { w(r.vtable, r.owner); }
FIELDS(VTableCandidate, 24) { w(r.next, r.vtable, r.cls); }
FIELDS(DefaultArgConstructor, 16) { w(r.constructor, r.argument); }

// ---- Scopes and objects ----

FIELDS(NameSpace, 64) {
  w(r.enclosing, r.name, r.usingDirectives, r.owner, r.names);
  r.index = nullptr;
  r.indexSize = 0;
}
FIELDS(NameSpaceList, 16) { w(r.next, r.space); }
FIELDS(NameLink, 32) { w(r.next, r.name, r.first.next, r.first.object); }
FIELDS(ObjectList, 16) { w(r.next, r.object); }
FIELDS(EnumConstant, 40) { w(r.next, r.name, r.enumType); }
FIELDS(TypedefObject, 24) { w(r.type); }
FIELDS(TagObject, 16) { w(r.type); }
FIELDS(NameSpaceObject, 16) { w(r.space); }
FIELDS(MemberVar, 48) { w(r.next, r.name, r.type, r.usingPath); }

FIELDS(ObjectRecord, 168) {
  CError_Assert(r.dataKind != DataKind::Local);
  w(r.nameSpace, r.name, r.type, r.linkName, r.inlineFunction, r.templateInfo,
    r.defaultArgConstructor, r.aliased, r.aliasPath, r.heldRelocations, r.templateArgument);
  w.Array(r.heldBytes, r.heldLength);
  r.varInfo = nullptr;
  r.backEndData = nullptr;
}

// ---- Data ----

FIELDS(RecordedData, 40) {
  w.Array(r.bytes, r.object->type->size);
  w(r.next, r.object, r.relocations);
}
FIELDS(DataRelocation, 24) { w(r.next, r.object); }
FIELDS(StaticInitializer, 24) { w(r.next, r.expression, r.object); }

// ---- Expressions ----

FIELDS(ExprList, 16) { w(r.next, r.expr); }

// A node that has changed its kind has leftovers, so only the operands of its kind are taken over.
FIELDS(ExprNode, 40) {
  const ExprNode old = r;
  std::memset(&r.member, 0, sizeof r.member);
  const auto take = [&old, &r]<class Operands>(Operands ExprNode::*member) -> Operands& {
    ClearPadding(r.*member = old.*member);
    return r.*member;
  };

  w(r.type);
  if (IsUnaryKind(r.kind)) return w(take(&ExprNode::operand));
  if (r.kind == ENULLCHECK || r.kind == EPRECOMP) r.precompId = old.precompId;
  if (IsBinaryKind(r.kind)) return w(r.left = old.left, r.right = old.right);
  switch (r.kind) {
    case EPRECOMP: break;
    case EINTCONST: take(&ExprNode::intValue); break;
    case EFLOATCONST: take(&ExprNode::floatValue); break;
    case EARGOBJ:
    case ELOCOBJ:
    case ELABEL: take(&ExprNode::index); break;
    case ESTRINGCONST: w.Array(take(&ExprNode::string).bytes, old.string.length); break;
    case EOBJREF: w(take(&ExprNode::object)); break;
    case EOBJLIST: w(take(&ExprNode::candidates)); break;
    case ETEMP: w(take(&ExprNode::temp).type); break;
    case ECOND: w(take(&ExprNode::cond).condition, r.cond.whenTrue, r.cond.whenFalse); break;
    case EFUNCCALL:
    case EFUNCCALLP: w(take(&ExprNode::call).callee, r.call.arguments, r.call.functionType); break;
    case EMEMBER: w(take(&ExprNode::member).path, r.member.object, r.member.candidates); break;
    case EINSTRUCTION: w(take(&ExprNode::storedAsm)); break;
    default: CError_InternalError();
  }
}

// ---- Inline functions ----

FIELDS(InlineFunction, 80) {
  w.Array(r.args, r.argCount);
  w.Array(r.locals, r.localCount);
  w.Array(r.statements, r.statementCount);
  w.Array(r.actions, r.actionCount);
  std::memset(&r.positions, 0, sizeof r.positions);
  r.queued = false;
}
FIELDS(InlineVar, 24) { w(r.name, r.type); }
FIELDS(StoredAsm, 32) {
  w.Array(r.bytes, r.length);
  w.Array(r.objects, r.objectCount);
}
FIELDS(InlineStatement, 32) { w(r.expr, r.switchInfo); }
FIELDS(InlineCase, 16) {}
FIELDS(InlineSwitch, 24) {
  w(r.type);
  w.Array(r.cases, r.count);
}
FIELDS(InlineAction, 152) {
  w(r.action.function, r.action.catchType, r.action.typeString);
  w.Array(r.action.allowedTypes, r.action.count);
}

// ---- Templates ----

FIELDS(TemplateInfo, 152) {
  w(r.next, r.name, r.parameters, r.patternClass, r.instances, r.memberDefinitions,
    r.indexedInstance, r.patternFunction, r.functionInstances);
  w.Tokens(r.body.tokens, r.body.count);
  std::memset(&r.declarationToken, 0, sizeof r.declarationToken);
  r.browse = {};
}
FIELDS(TemplateMemberDef, 56) {
  w(r.next, r.parameters);
  w.Tokens(r.tokens.tokens, r.tokens.count);
  r.browse = {};
}
FIELDS(TemplateParameter, 56) { w(r.next, r.name, r.type, r.defaultForm, r.defaultValue); }
FIELDS(TemplateTypeForm, 32) { w(r.classTemplate, r.member); }
FIELDS(TemplateArgument, 40) { w(r.next, r.type, r.value); }
FIELDS(TemplateInstance, 40) { w(r.next, r.name, r.cls, r.arguments); }
FIELDS(FunctionTemplateInstance, 40) { w(r.next, r.function, r.arguments); }

// ---- Tokens and macros ----

FIELDS(TokenRecord, 32) {
  const TokenRecord old = r;
  std::memset(&r, 0, sizeof r);
  switch (r.code = old.code) {
    case Token::Identifier: w(r.name = old.name); break;
    case Token::IntConstant:
    case Token::FloatConstant:
      r.constantKind = old.constantKind;
      std::memcpy(&r.intValue, &old.intValue, sizeof r.intValue);
      break;
    case Token::String:
    case Token::WideString:
      r.isPascalString = old.isPascalString;
      w.Array(r.string.data = old.string.data, r.string.size = old.string.size);
      break;
  }
}

FIELDS(MacroList, 16) { w(r.next, r.macro); }
FIELDS(MacroRecord, 32) {
  w(r.name);
  w.Array(r.body, r.bodyLength + 1);
  w.Array(r.parameters, r.parameterCount);
}

// ---- Objective-C and SOM ----

FIELDS(ObjCClassInfo, 40) {
  w(r.classObject, r.metaclassObject, r.methods, r.protocols, r.categories);
}
FIELDS(ObjCMethod, 64) {
  w(r.next, r.function, r.functionType, r.selector, r.returnType, r.keywords);
}
FIELDS(ObjCKeyword, 40) { w(r.next, r.name, r.parameterName, r.parameterType); }
FIELDS(ObjCMethodList, 16) { w(r.next, r.method); }
FIELDS(ObjCSelector, 32) { w(r.next, r.reference, r.name, r.methods); }
FIELDS(ObjCSelectorTable, 8192) {
  for (ObjCSelector*& bucket : r.buckets) w(bucket);
}
FIELDS(ObjCProtocol, 40) { w(r.next, r.name, r.protocols, r.methods, r.object); }
FIELDS(ObjCProtocolList, 16) { w(r.next, r.protocol); }
FIELDS(ObjCCategory, 32) { w(r.next, r.name, r.protocols, r.methods); }

FIELDS(SOMClassInfo, 40) { w(r.metaclass, r.classData, r.releaseOrder); }
FIELDS(SOMReleaseEntry, 32) { w(r.next, r.name, r.method); }
FIELDS(SOMGlue, 40) { w(r.next, r.function, r.routine, r.classData); }

#undef FIELDS
