// The strings by which the run-time library matches a thrown object with a handler, and exception
// specifications, which are lists of the same types.
//
//   !B!          a handler for the class B or a reference to it
//   !D!!B!4!     a thrown D, whose base B lies at offset 4
//   *B!  *D!!    the same for pointers
//   *1B!  *3D!!  pointers to const B and to const volatile D: the digit is the target's
//                qualifiers, 1 for const and 2 for volatile, and is left out when there are none
//
// Any other type is its mangled name.
#include <string>
#include <vector>

#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/data/CInit.h"
#include "compiler/frontend/declarations/CDecl.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/statements/CException.h"
#include "compiler/frontend/statements/CFuncInternal.h"
#include "compiler/frontend/target/CMangler.h"
#include "compiler/frontend/templates/CTemplate.h"

namespace {

// The name of a member scope has the arguments of a template instance, unlike that of its class.
// Every unit's unnamed name space has one name, and the unit's tag tells them apart.
std::string QualifiedName(const ClassType* cls) {
  std::string text(cls->members->name->Text());
  for (const NameSpace* scope = cls->members->enclosing; scope; scope = scope->enclosing) {
    if (!scope->name) continue;
    text.insert(0, "::");
    if (scope->isUnnamed) text.insert(0, CParser_GetUnitTag());
    text.insert(0, scope->name->Text());
  }
  return text + '!';
}

// Lists a thrown class and the bases that it can be caught as.
class HierarchyWriter {
 public:
  HierarchyWriter(const ClassType* thrown, std::string& text) : thrown_(thrown), text_(text) {}

  void Write(const ClassType* cls, int32_t offset) {
    for (auto [listed, listedOffset] : listed_) {
      if (listed != cls) continue;
      if (listedOffset != offset) CError_Error(ErrorCode::ThrowWithAmbiguousBase, cls->name);
      return;
    }
    listed_.emplace_back(cls, offset);
    text_ += QualifiedName(cls) + (offset ? std::to_string(offset) : "") + '!';
    for (const BaseClass* base = cls->bases; base; base = base->next) {
      if (base->access != Access::Public) continue;
      Write(base->base, base->isVirtual ? CClass_GetVirtualBaseOffset(thrown_, base->base)
                                        : offset + base->offset);
    }
  }

 private:
  const ClassType* thrown_;
  std::string& text_;
  std::vector<std::pair<const ClassType*, int32_t>> listed_;
};

// The qualifiers of a pointer's target count; those of the value itself don't.
void DropTopLevelQualifiers(TypeRecord*& type, Qualifiers& qualifiers) {
  auto* pointer = type->TryAs<PointerType>();
  if (!pointer)
    qualifiers = 0;
  else if (pointer->qualifiers & kQualCV)
    type = CDecl_NewPointerType(pointer->target, pointer->qualifiers & kQualReference);
}

std::string TypeString(TypeRecord* type, Qualifiers qualifiers, bool withBases) {
  type = StripReference(type);
  TypeRecord* target = IsPointer(type) ? type->As<PointerType>()->target : type;
  if (!IsClass(target)) {
    DropTopLevelQualifiers(type, qualifiers);
    return std::string(CMangler_MangleType(type, qualifiers & kQualCV));
  }
  std::string text = IsPointer(type) ? "*" : "!";
  if (IsPointer(type) && (qualifiers & kQualCV)) text += char('0' + (qualifiers & kQualCV));
  const ClassType* cls = target->As<ClassType>();
  if (!withBases) return text + QualifiedName(cls);
  CTemplate_CompleteClassType(target);
  HierarchyWriter(cls, text).Write(cls, 0);
  return text;
}

bool Lists(const ExceptionSpec* list, const ExceptionSpec& wanted) {
  for (; list; list = list->next) {
    if (!list->type || !wanted.type) return list->type == wanted.type;
    if (list->qualifiers == wanted.qualifiers && CParser_IsSameType(list->type, wanted.type))
      return true;
  }
  return false;
}

bool Includes(const ExceptionSpec* list, const ExceptionSpec* wanted) {
  while (wanted && Lists(list, *wanted)) wanted = wanted->next;
  return !wanted;
}

}  // namespace

ExprNode* CException_MakeTypeString(TypeRecord* type, uint32_t qualifiers, bool withBases) {
  const std::string text = TypeString(type, qualifiers, withBases);
  ExprNode* node = CExpr_NewNode(ESTRINGCONST, &TypeVoidPtr);
  node->string = {int32_t(text.size()) + 1, false, functionPool.CopyText(text)};
  return node;
}

ObjectRecord* CException_MakeTypeStringObject(TypeRecord* type, uint32_t qualifiers) {
  const std::string text = TypeString(type, qualifiers, false);
  return CInit_NewStringObject(text.c_str(), int32_t(text.size()) + 1, false);
}

DeclInfo CException_ParseTypeId() {
  DeclInfo declaration = CDecl_ParseTypeId();
  if (declaration.storage != StorageClass::None) CError_Error(ErrorCode::IllegalStorageClass);
  CDecl_CheckQualifiers(declaration.qualifiers, DeclKind::Automatic);
  return declaration;
}

// throw ( [ type-id { , type-id } ] )
void CException_ParseExceptionSpec(FunctionType* type) {
  if (CPrep_NextToken() != '(') return CError_Error(ErrorCode::LeftParenExpected);
  ExceptionSpec* list = nullptr;
  for (bool more = CPrep_NextToken() != ')'; more;) {
    const DeclInfo declaration = CException_ParseTypeId();
    if (declaration.name) CError_Error(ErrorCode::IllegalType);
    ExceptionSpec entry = {list, declaration.type, declaration.qualifiers};
    DropTopLevelQualifiers(entry.type, entry.qualifiers);
    if (!Lists(list, entry)) list = permanentPool.Copy(entry);
    if ((more = gToken.code == ',')) CPrep_NextToken();
  }
  CFunc_SkipToken(')', ErrorCode::RightParenExpected);
  type->exceptions = list ? list : permanentPool.New<ExceptionSpec>();
}

void CException_CheckSpecificationMatch(const ExceptionSpec* a, const ExceptionSpec* b) {
  if (!Includes(a, b) || !Includes(b, a)) CError_Error(ErrorCode::ExceptionSpecificationMismatch);
}
