// The definition of a SOM class: its pragmas, and the checks and the numbering of its methods once
// it is complete.

#include <algorithm>

#include "common/support/MemPool.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/classes/ClassWalk.h"
#include "compiler/frontend/data/RecordBuilder.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/lookup/CScope.h"
#include "compiler/frontend/preprocessor/CPrepDirectives.h"
#include "compiler/frontend/som/CSOM.h"
#include "compiler/frontend/som/SOMRecords.h"

namespace {

using State = SOMReleaseEntry::State;

bool IsInline(const ObjectRecord* function) { return function->qualifiers & kQualInline; }

// Whether calls of the function go through the run time.
bool IsDispatched(const ObjectRecord* function) {
  // A virtual function is dispatched even when it is inline. Only an inline function that isn't
  // virtual stays outside the run time, and so it needs no place in the release order.
  return function->dataKind == DataKind::VirtualFunction || !IsInline(function);
}

// Overrides are left out because they take no number here: they are known by the index of the
// method they replace, in the class that introduced it.
bool IsOwnMethod(const ObjectRecord* function) {
  return !function->Function()->isStatic && !(function->Function()->flags & kFuncOverrides);
}

// Each of these needs an entry in the release order, and with it a slot in ClassData.
bool IsIntroduced(const ObjectRecord* function) {
  return IsOwnMethod(function) && IsDispatched(function);
}

// Constructors and destructors go by fixed names, so a written release order must say somInit or
// somUninit to place them.
NameEntry* ReleaseName(const ObjectRecord* method) {
  if (CClass_IsConstructor(method)) return NameTable_Intern("somInit");
  return CClass_IsDestructor(method) ? NameTable_Intern("somUninit") : method->name;
}

// The entry of that name, or null; `position` counts the entries before it.
SOMReleaseEntry* FindEntry(SOMReleaseEntry* entry, const NameEntry* name, int32_t& position) {
  // In the list a, b, c the name c gives position 2. An unknown name gives null, with the position
  // left at 3, the length of the list.
  for (position = 0; entry && entry->name != name; entry = entry->next) ++position;
  return entry;
}

// A type that the run time's header declares; null after a report.
TypeRecord* FindSOMType(std::string_view name) {
  TypeRecord* type = CScope_LookupTypeOrTag(gScope.nameSpace, NameTable_Intern(name));
  if (!type) CError_Error(ErrorCode::SomTypeUndefined, name);
  return type;
}

// ---- Completion ----

using Functions = std::vector<ObjectRecord*>;

void ResolveWrittenOrder(const ClassType* cls, const Functions& functions) {
  for (ObjectRecord* method : functions) {
    if (!IsIntroduced(method)) continue;
    SOMReleaseEntry* entry =
        FindEntry(cls->som->releaseOrder, ReleaseName(method), method->Function()->vtableOffset);
    // The entry is filled in place and keeps its link, so the positions of the other names don't
    // move.
    if (entry)
      *entry = {entry->next, entry->name, method, State::Introduced};
    else
      CError_Error(ErrorCode::SomMethodNotInReleaseOrder, method);
  }
  // This pass must follow the first, because an entry without a method is known only when all of
  // the class's own methods have been bound. A name that no ancestor introduces either stays in
  // the list and keeps its position.
  for (SOMReleaseEntry* entry = cls->som->releaseOrder; entry; entry = entry->next) {
    if (!entry->method && CSOM_FindInheritedEntry(cls, entry->name).ancestor)
      entry->state = State::Inherited;
  }
}

void NumberInDeclarationOrder(const ClassType* cls, const Functions& functions) {
  // `end` is the link to be filled next, the list's head at first, so that appending needs no
  // special case for the first entry.
  SOMReleaseEntry** end = &cls->som->releaseOrder;
  int32_t count = 0;
  for (ObjectRecord* method : functions) {
    // Of an introduced method, an override and another introduced method, the offsets become 0, 0
    // and 1. The 0 of the override is no index; the description takes that from the overridden
    // method.
    method->Function()->vtableOffset = IsIntroduced(method) ? count++ : 0;
    if (!IsIntroduced(method)) continue;
    *end = permanentPool.Copy(
        SOMReleaseEntry{nullptr, ReleaseName(method), method, State::Introduced});
    end = &(*end)->next;
  }
  // Without a written order, a method declared between two others shifts the numbers of all that
  // follow it.
  if (count > 0 && gOptions.extended_errorcheck) CError_Warning(ErrorCode::SomNoReleaseOrder);
}

// The run time knows a method by its name alone.
void CheckOverloads(const ClassType* cls, const Functions& functions) {
  for (const ObjectRecord* function : functions) {
    // The functions come from this same member scope, so the lookup finds at least the function
    // itself, and `next` leads to another object of its name. An inline overload that isn't
    // virtual gets no report of its own, but it still makes a dispatched function of that name an
    // error.
    const ObjectList* second = CScope_FindObjectList(cls->members, function->name)->next;
    if (second && second->object->Is<ObjectRecord>() && IsDispatched(function))
      CError_Error(ErrorCode::SomIllegalOverload, function);
  }
}

// The unit that defines the key function gets the class's description. A pure one may have no unit.
void ChooseKeyFunction(ClassType* cls, const Functions& functions) {
  const auto isPure = [](const ObjectRecord* f) { return f->Function()->flags & kFuncPure; };
  ObjectRecord* key = nullptr;
  // The first function that is neither inline nor pure wins; failing that, the first pure one. Of
  // pure a, pure b, plain c and plain d, the key is c. The old flag is cleared on every function,
  // so that only one carries it afterwards.
  for (ObjectRecord* function : functions) {
    function->Function()->flags &= ~kFuncKey;
    if (!IsInline(function) && (!key || (isPure(key) && !isPure(function)))) key = function;
  }
  cls->hasKeyFunction = key != nullptr;
  if (key)
    key->Function()->flags |= kFuncKey;
  else
    CError_Error(ErrorCode::SomNeedsNonInlineFunction);
}

void CheckEnvironmentParameters(const Functions& functions) {
  for (const ObjectRecord* method : functions) {
    // Inline methods are tested too, although they may not be dispatched.
    if (!IsOwnMethod(method)) continue;
    // Looked up only when there is a method to test, so a class without any doesn't need the type.
    // If it is undefined, one report is enough and the loop ends.
    const TypeRecord* environment = FindSOMType("Environment");
    if (!environment) return;
    // Static functions have been passed over, so the list begins with `this`, and the first
    // written argument comes after it.
    const FunctionArgument* first = method->Function()->args->next;
    const auto* pointer = IsDeclaredArgument(first) ? first->type->TryAs<PointerType>() : nullptr;
    if (!pointer || pointer->target != environment)
      CError_Error(ErrorCode::SomEnvironmentParameterMissing, method);
  }
}

// ---- Pragmas. After an error the rest of the line is skipped. ----

bool Reject(ErrorCode code) {
  CPrep_Error(code);
  CPrep_SkipRestOfLine();
  // The result is always false, so that a parser can report and fail in one return statement.
  return false;
}

// Takes one token. After a mismatch the rest of the line is gone as well, so a caller that gets
// false must read no further.
bool Expect(TokenCode token, ErrorCode otherwise) {
  return CPrep_PragmaNextToken(true) == token || Reject(otherwise);
}

SOMClassInfo* ClassBeingDefined() {
  if (gScope.cls && gScope.cls->som && !gScope.cls->IsComplete()) return gScope.cls->som;
  Reject(ErrorCode::SomPragmaOutsideClass);
  return nullptr;
}

ClassType* ExpectClassName() {
  if (!Expect(Token::Identifier, ErrorCode::IdentifierExpected)) return nullptr;
  TypeRecord* type = CScope_LookupTypeOrTag(gScope.nameSpace, gToken.name);
  if (type && IsSOMClass(type)) return type->As<ClassType>();
  CPrep_ErrorName(ErrorCode::NotASomClass, gToken.name->Text());
  CPrep_SkipRestOfLine();
  return nullptr;
}

ClassType* ExpectFirstOperand() {
  return Expect('(', ErrorCode::LeftParenExpected) ? ExpectClassName() : nullptr;
}

// Reads the comma before the number too. `number` is left as it was when either is missing.
bool ExpectVersionNumber(uint32_t& number) {
  if (!Expect(',', ErrorCode::CommaExpected) ||
      !Expect(Token::IntConstant, ErrorCode::IllegalPragma))
    return false;
  number = gToken.intValue.Low();
  return true;
}

// names: (identifier (',' identifier)*)? close
bool ParseReleaseNames(TokenCode close, SOMReleaseEntry*& list) {
  TokenCode token = CPrep_PragmaNextToken(true);
  // An empty list is legal and leaves `list` null.
  if (token == close) return true;
  for (SOMReleaseEntry** end = &list;; end = &(*end)->next) {
    if (token != Token::Identifier) return Reject(ErrorCode::IdentifierExpected);
    // Names must be unique, since the position of a name is its index. Only the names read so far
    // are searched.
    if (int32_t position; FindEntry(list, gToken.name, position)) {
      CPrep_ErrorName(ErrorCode::IdentifierRedeclared, gToken.name->Text());
      CPrep_SkipRestOfLine();
      return false;
    }
    *end = permanentPool.Copy(SOMReleaseEntry{.name = gToken.name});
    token = CPrep_PragmaNextToken(true);
    if (token == close) return true;
    if (token != ',') return Reject(ErrorCode::CommaExpected);
    // After a comma another name must follow: in "(a,)" the next round meets the parenthesis and
    // rejects it.
    token = CPrep_PragmaNextToken(true);
  }
}

// release-order: '(' names ')' | "list" names
bool ParseReleaseOrder(SOMReleaseEntry*& list) {
  const TokenCode open = CPrep_PragmaNextToken(true);
  if (open == '(') return ParseReleaseNames(')', list);
  if (open != Token::Identifier) return Reject(ErrorCode::LeftParenExpected);
  if (gToken.name->Text() != "list") return Reject(ErrorCode::IdentifierExpected);
  // Inside a directive the end of the line reads as the end of the input, so that is what closes
  // this form.
  return ParseReleaseNames(Token::EndOfInput, list);
}

}  // namespace

void CSOM_MakeSOMClass(ClassType* cls) {
  for (const BaseClass* entry = cls->bases; entry; entry = entry->next) {
    if (!entry->base->som) CError_Error(ErrorCode::SomBaseNotSom);
  }
  // A second call for the same class only checks the bases again; the information gathered so far
  // is kept.
  if (cls->som) return;
  cls->som = permanentPool.New<SOMClassInfo>();
  // The object has room for no slots yet. Its size is set when the description is emitted and the
  // number of entries is known.
  cls->som->classData = CInit_NewRecordObject(cls->name->Text(), "ClassData", kSOMFirstSlotOffset);
  cls->som->classData->useFlags |= kUseExport;
}

// All the steps share one list in declaration order. The offsets set here are read later by the
// descriptions of this class and of those derived from it, so the check must come before either is
// emitted.
void CSOM_CheckClass(ClassType* cls) {
  const Functions functions = CSOM_MemberFunctions(cls);
  if (cls->som->hasWrittenOrder)
    ResolveWrittenOrder(cls, functions);
  else
    NumberInDeclarationOrder(cls, functions);
  CheckOverloads(cls, functions);
  ChooseKeyFunction(cls, functions);
  if (cls->som->callStyle == SOMCallStyle::IDL) CheckEnvironmentParameters(functions);
}

void CSOM_AddClassArgument(FunctionType* type) {
  TypeRecord* cls = FindSOMType("SOMClass");
  // If the type is undefined, a plain pointer stands in, so the signature still has its extra
  // argument.
  CDecl_PrependArgument(type, cls ? CDecl_NewPointerType(cls) : &TypeVoidPtr);
  type->args->name = NameTable_Intern("__theclass");
}

std::vector<ObjectRecord*> CSOM_MemberFunctions(const ClassType* cls) {
  Functions functions;
  ObjectIterator members;
  CScope_InitObjectIterator(&members, cls->members);
  while (ObjectRecord* member = CScope_NextObject(&members)) {
    if (IsFunction(member->type) && member->dataKind != DataKind::Alias)
      functions.push_back(member);
  }
  // The numbering and the choice of the key function both depend on this order.
  std::ranges::reverse(functions);
  return functions;
}

ObjectRecord* CSOM_FindIntroducedMethod(ObjectRecord* method) {
  FunctionType* type = method->Function();
  if (!(type->flags & kFuncOverrides)) return method;
  for (const VirtualBase* entry = type->cls->virtualBases; entry; entry = entry->next) {
    // A match that is itself an override is passed over. If A introduces f, and B and C each
    // override it in turn, the search for C's f rejects B's and returns A's.
    ObjectRecord* found = CClass_FindMatchingVirtual(entry->base, method);
    if (found && IsOwnMethod(found) && entry->base->som) return found;
  }
  // Only a class whose bases have been reported has another kind of ancestor.
  CError_Assert(gErrors.errorsOccurred);
  return method;
}

SOMInheritedEntry CSOM_FindInheritedEntry(const ClassType* cls, const NameEntry* name) {
  for (const VirtualBase* base = cls->virtualBases; base; base = base->next) {
    const SOMClassInfo* info = base->base->som;
    // Only a written order is searched; the names of a class numbered by declaration are not found
    // here.
    if (!info || !info->hasWrittenOrder) continue;
    int32_t position;
    const SOMReleaseEntry* entry = FindEntry(info->releaseOrder, name, position);
    // An ancestor that merely lists the name as inherited doesn't count, so the search goes on to
    // the class that introduced it. The position is the index in that class.
    if (entry && entry->state == State::Introduced) return {base->base, position};
  }
  // A null ancestor tells the caller that nothing was found.
  return {};
}

void CSOM_HandlePragmaReleaseOrder() {
  SOMClassInfo* info = ClassBeingDefined();
  // Parsed into a local list, so that a faulty line leaves an earlier order untouched.
  SOMReleaseEntry* list = nullptr;
  if (!info || !ParseReleaseOrder(list)) return;
  info->releaseOrder = list;
  // An empty list counts as no order at all, and the methods are then numbered as declared.
  info->hasWrittenOrder = list != nullptr;
}

// class-version: '(' class-name ',' integer ',' integer ')'
void CSOM_HandlePragmaClassVersion() {
  ClassType* cls = ExpectFirstOperand();
  if (cls && ExpectVersionNumber(cls->som->majorVersion) &&
      ExpectVersionNumber(cls->som->minorVersion))
    Expect(')', ErrorCode::RightParenExpected);
}

// meta-class: '(' class-name ',' class-name ')'
void CSOM_HandlePragmaMetaClass() {
  ClassType* cls = ExpectFirstOperand();
  ClassType* metaclass = cls && Expect(',', ErrorCode::CommaExpected) ? ExpectClassName() : nullptr;
  // Stored only after the closing parenthesis, so a faulty line doesn't change the class.
  if (metaclass && Expect(')', ErrorCode::RightParenExpected)) cls->som->metaclass = metaclass;
}

// call-style: "IDL" | "OIDL"
void CSOM_HandlePragmaCallStyle() {
  SOMClassInfo* info = ClassBeingDefined();
  if (!info || !Expect(Token::Identifier, ErrorCode::IllegalPragma)) return;
  // With IDL, CSOM_CheckClass demands an Environment pointer as the first argument of each method
  // that the class introduces.
  if (gToken.name->Text() == "IDL")
    info->callStyle = SOMCallStyle::IDL;
  else if (gToken.name->Text() == "OIDL")
    info->callStyle = SOMCallStyle::OIDL;
  else
    Reject(ErrorCode::IllegalPragma);
}
