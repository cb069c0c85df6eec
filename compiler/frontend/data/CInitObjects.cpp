// Gives a declared object its initial value. The forms of initializer are the same for all objects;
// static and automatic ones differ in where constants go, when the run-time code runs, and who
// calls the destructor.
#include <string>
#include <vector>

#include "common/support/NameTable.h"
#include "compiler/frontend/classes/CClass.h"
#include "compiler/frontend/data/BoundTemporaries.h"
#include "compiler/frontend/data/CInit.h"
#include "compiler/frontend/data/DataImage.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/expressions/CExpr.h"
#include "compiler/frontend/expressions/CExpr2.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/precompiled/CPrec.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/statements/CException.h"
#include "compiler/frontend/statements/CFunc.h"
#include "compiler/frontend/target/CMachine.h"
#include "compiler/frontend/target/CMangler.h"

namespace {

// The record with which the run-time library chains the objects to destroy at exit.
constexpr int32_t kRegistrationBlockSize = 12;
// Longer arrays are constructed by a loop of the run-time library.
constexpr int32_t kMaxUnrolledStatic = 1;
// A count equal to the limit is still unrolled: eight automatic elements give eight separate
// constructions, nine give one library call.
constexpr int32_t kMaxUnrolledAutomatic = 8;

// The position is kept because the object is declared long after it was parsed, and errors found
// then should point to its declaration.
struct TentativeObject {
  ObjectRecord* object;
  SourcePosition declaration;
};

// The objects of C that have been declared without a value, perhaps more than once.
std::vector<TentativeObject> tentativeObjects;

// In C a parenthesis after the declarator starts no initializer, so there only '=' counts.
bool AtInitializer() { return gToken.code == '=' || (gToken.code == '(' && gOptions.cplusplus); }

// An array is judged by its innermost element. Scalars give false, as does an array of a class
// with a destructor.
bool CInit_IsPlainAggregate(const TypeRecord* type) {
  return (IsArray(type) || IsStructOrClass(type)) &&
         !CInit_ClassNeedsConstruction(StripArrays(type));
}

// The const flag is cleared because the initialization itself has to write through this address,
// even when the object is const.
ExprNode* AddressOf(ObjectRecord* object, int32_t offset = 0) {
  ExprNode* address = CExpr_NewObjectRefNode(object, true);
  address->flags &= ~kExprConst;
  return CExpr_AddByteOffset(address, offset);
}

ExprNode* MakeAssignment(ExprNode* objectAddress, const RuntimeElement& element) {
  return CInit_MakeElementAssignment(objectAddress, element.offset, element.type, element.value);
}

// Notes the value of a const object, so that reading it needs no storage.
bool KeepConstantValue(ObjectRecord* object, const ExprNode* value) {
  const TypeRecord* type = object->type;
  // A volatile object must be read from its storage each time, so its value is not kept even when
  // it is const.
  if (!CParser_IsConstObject(object) || CParser_IsVolatileObject(object)) return false;
  while (IsPointer(type) && value->kind == ETYPCON) value = value->operand;
  // The value is rounded to the object's own type first, so that a use of the kept value agrees
  // with what a float in storage would hold.
  if (IsFloating(type) && value->kind == EFLOATCONST)
    object->floatValue = CMachine_RoundFloatConst(type, value->floatValue);
  else if ((IsIntegralOrEnum(type) || IsPointer(type)) && value->kind == EINTCONST)
    object->intValue = value->intValue;
  else
    return false;
  // Set only once a value has been stored. CInit_DeclareTentativeObjects also passes over objects
  // that carry this flag.
  object->qualifiers |= kQualHasValue;
  return true;
}

// Copies the constant part of an aggregate from a static object, in one block.
ExprNode* MakeImageCopy(ExprNode* address, TypeRecord* type, const DataImage& image) {
  // The copy is an assignment, which an array cannot take part in, so a structure of the same size
  // and alignment stands in: an array of 12 bytes is copied as a structure of 12 bytes.
  if (IsArray(type)) type = CDecl_NewStructType(type->size, CMachine_TypeAlignment(type));
  ObjectRecord* source = CInit_NewAnonymousObject(type);
  CInit_DeclareData(source, image.bytes.data(), image.relocations);
  return CInit_MakeElementAssignment(address, 0, type, CExpr_MakeObjectValue(source));
}

// The initialization of one object.
class InitState {
 public:
  // Run does the work once for one object. It picks the form of the initializer and leaves to the
  // virtual methods where the data and the code go.
  explicit InitState(ObjectRecord* object) : object_(object), type_(object->type) {}
  virtual ~InitState() = default;

  // The current token follows the declarator.
  void Run() {
    if (!AtInitializer()) return InitializeByDefault();
    if (IsReference(type_)) return CInit_InitializeReference();
    // An array may still lack its size here, because its list or string supplies it. The error
    // does not stop the parse, so the initializer is still read.
    if (type_->size == 0 && !IsArray(type_)) CError_Error(ErrorCode::DataTypeIncomplete);
    // A class followed by '= {' takes this path even if it has constructors; the list parser then
    // reports those that cannot take a list. An array after '=' comes here without a brace too,
    // for the sake of strings.
    if (gToken.code == '=' &&
        (IsArray(type_) || (IsStructOrClass(type_) && CPrep_PeekToken() == '{'))) {
      ParseList();
    } else if (CInit_ClassNeedsConstruction(type_)) {
      ParseConstruction();
    } else {
      // This reads the '=' or '(' itself. It also serves structures and plain classes that are
      // initialized from one expression.
      ExprNode* value = CInit_ParseScalarInitializer(type_, object_->qualifiers);
      if (KeepConstantValue(object_, value))
        DefineConstant();
      else
        StoreValue(value);
    }
  }

 protected:
  // Adds to the run-time code.
  virtual void Emit(ExprNode* code) = 0;
  // Emits `construction` (which may be null) of a class object, and arranges for its destruction.
  virtual void EmitConstruction(ExprNode* construction, ObjectRecord* object, int32_t offset,
                                ObjectRecord* destructor) = 0;
  // The same for the whole object, an array.
  virtual void EmitArrayConstruction(ExprNode* construction, ObjectRecord* destructor,
                                     int32_t count, int32_t elementSize) = 0;
  // The object has its storage, with these contents.
  virtual void Define(const DataImage& image, InitializerRules rules) = 0;
  // The object has its storage, and nothing in it yet.
  virtual void DefineEmpty() = 0;
  // The object's value has been kept.
  virtual void DefineConstant() = 0;
  // The object gets this converted value.
  virtual void StoreValue(ExprNode* value) = 0;
  // The rules for the list or string that starts at the current token.
  virtual InitializerRules Rules() const = 0;

  // Runs after Define, in the order in which the list parser recorded the elements. A class
  // element without a value is one that the list left out and gets the default constructor: three
  // elements with one value give one construction from the value and two by default.
  void EmitRuntimeElements(const DataImage& image) {
    for (const RuntimeElement& element : image.runtimeElements) {
      if (!element.isClassElement)
        Emit(MakeAssignment(AddressOf(object_), element));
      else
        Construct(element.offset, element.value ? CExpr_NewList(element.value) : nullptr, false);
    }
  }

  ObjectRecord* const object_;
  // The list parser writes the length of an unsized array into this same type, so its size may be
  // zero before ParseList has built the image and is right afterwards.
  TypeRecord* const type_;

 private:
  bool IsStatic() const { return object_->dataKind != DataKind::Local; }

  // Null if the class has no destructor. Access is checked here only for automatic objects.
  ObjectRecord* CheckedDestructor(ClassType* cls) const {
    ObjectRecord* destructor = CClass_FindDestructor(cls);
    if (destructor && !IsStatic()) CClass_CheckAccess(nullptr, cls, destructor->access);
    return destructor;
  }

  // Constructs the object, or its element at `offset`.
  void Construct(int32_t offset, ExprList* arguments, bool isDirect) {
    ClassType* cls = StripArrays(type_)->As<ClassType>();
    ObjectRecord* destructor = CheckedDestructor(cls);
    const bool hasConstructors = CClass_GetConstructors(cls);
    // A class can get here with just a destructor. Arguments in parentheses then have no
    // constructor to go to, whereas '= value' may still copy an object.
    if (!hasConstructors && isDirect && arguments) CError_Error(ErrorCode::IllegalInitialization);
    ExprNode* construction = nullptr;
    // With neither constructors nor arguments the construction stays null, and EmitConstruction
    // then arranges just the destruction.
    if (hasConstructors || arguments) {
      construction = CExpr2_MakeConstructorCall(cls, AddressOf(object_, offset), arguments, true,
                                                true, false, true, isDirect);
    }
    if (destructor)
      EmitConstruction(construction, object_, offset, destructor);
    else
      Emit(construction);
  }

  // ( expression-list )  |  = assignment-expression
  void ParseConstruction() {
    const bool isDirect = gToken.code == '(';
    CPrep_NextToken();
    // After '=' a single assignment expression is read, so a comma that follows it separates
    // declarators and not arguments.
    ExprList* arguments =
        isDirect ? CExpr_ParseExpressionList(true) : CExpr_NewList(CExpr_ParseAssignmentValue());
    if (isDirect && gToken.code != ')') {
      CError_Error(ErrorCode::RightParenExpected);
    } else if (isDirect && CPrep_NextToken() == '=') {
      // Stepping over the ')' shows the next token, which catches an object given two
      // initializers, as in T a(1) = 2.
      CError_Error(ErrorCode::IllegalInitialization);
    }
    // The storage is declared before any code that refers to it is emitted.
    DefineEmpty();
    Construct(0, arguments, isDirect);
  }

  void ParseList() {
    CPrep_NextToken();
    // Asked after the '=' has been passed, because automatic objects decide by whether the current
    // token is a brace.
    const InitializerRules rules = Rules();
    DataImage image;
    image.allowRuntime = gOptions.cplusplus;
    CInit_BuildImage(image, type_, object_->qualifiers, rules);
    // The order matters. Building the image settles the size of an unsized array, which Define
    // needs, and Define may copy the whole image over the object, which would wipe out run-time
    // elements stored earlier.
    Define(image, rules);
    EmitRuntimeElements(image);
    // The list has filled the members without a constructor, so only the destruction is left to
    // arrange. Arrays of such classes have had this done for each element in EmitRuntimeElements.
    if (IsClass(type_)) {
      if (ObjectRecord* destructor = CheckedDestructor(type_->As<ClassType>()))
        EmitConstruction(nullptr, object_, 0, destructor);
    }
  }

  // The value stored for a reference is the address of what it is bound to. If that is a temporary
  // that has to be destroyed, its destruction is arranged like that of a declared object, at
  // offset 0.
  void CInit_InitializeReference() {
    ExprNode* address = CInit_ParseScalarInitializer(type_, object_->qualifiers);
    ObjectRecord* temporary = CInit_KeepBoundTemporary(address, IsStatic());
    StoreValue(address);
    if (temporary) EmitConstruction(nullptr, temporary, 0, CClass_DestructorOf(temporary->type));
  }

  void CInit_ConstructArray(ClassType* cls) {
    ObjectRecord* constructor = CClass_FindDefaultConstructor(cls);
    // A class without any constructor passes this test and goes on with a null constructor, since
    // it may still have a destructor to run.
    if (!constructor && CClass_GetConstructors(cls))
      return CError_Error(ErrorCode::NoDefaultConstructor);
    // Arrays of arrays are flattened: T[2][3] gives a count of 6, with the elements one class size
    // apart.
    const int32_t count = type_->size / cls->size;
    if (count <= (IsStatic() ? kMaxUnrolledStatic : kMaxUnrolledAutomatic)) {
      // Each element arranges its own destruction, so no array destructor is needed on this path.
      for (int32_t i = 0; i < count; ++i) Construct(i * cls->size, nullptr, true);
      return;
    }

    ObjectRecord* destructor = CheckedDestructor(cls);
    // A placeholder for the case without a constructor. It is not null, so EmitArrayConstruction
    // can use it without a test.
    ExprNode* construction = CExpr_NewErrorNode();
    if (constructor) {
      construction = CExpr2_NewFunctionCall6(
          gRuntime.constructArray, AddressOf(object_), CExpr_NewObjectRefNode(constructor, true),
          CException_MakeDestructorRef(destructor), CExpr_NewIntConstNode(&TypeULong, cls->size),
          CExpr_NewIntConstNode(&TypeULong, count));
    }
    if (destructor)
      EmitArrayConstruction(construction, destructor, count, cls->size);
    else
      Emit(construction);
  }

  void InitializeByDefault() {
    DefineEmpty();
    ClassType* cls = StripArrays(type_)->TryAs<ClassType>();
    // A const object of such a class returns here and needs no initializer, because its
    // constructor gives it a value. The checks below are for the rest.
    if (cls && CInit_ClassNeedsConstruction(cls))
      return IsArray(type_) ? CInit_ConstructArray(cls) : Construct(0, nullptr, true);
    if (cls) CFunc_CheckNoMemberInitializers(cls);
    if (gOptions.cplusplus && (IsReference(type_) || CParser_IsConstObject(object_)))
      CError_Error(ErrorCode::InitializerNeeded);
  }
};

// An object of a name space or a class. Its code goes into the unit's static initializer.
// The byte that says whether an object that many units may define has been initialized.
ObjectRecord* NewSharedGuard(ObjectRecord* object, Qualifiers linkage) {
  // The name derives from the link name of the object, so all units that define the object arrive
  // at the same guard: link name x gives __init__x.
  ObjectRecord* guard = CParser_NewGlobalDataObject();
  guard->name = guard->linkName =
      NameTable_Intern("__init__" + std::string(CMangler_GetLinkName(object)->Text()));
  guard->type = &TypeSChar;
  guard->qualifiers = linkage;
  // Without contents the guard starts as zero, which means not yet initialized.
  CInit_DeclareData(guard, nullptr, nullptr);
  return guard;
}

// Constants go into the data of the object; what remains becomes code that runs later. The derived
// classes change how that code is guarded, but not how the data is declared.
class StaticInitState : public InitState {
 public:
  using InitState::InitState;

 protected:
  void Emit(ExprNode* code) override { CFunc_AddStaticInitializer(code, object_); }

  InitializerRules Rules() const override {
    // The choice shows in Define: an all-zero image under the Object rules is declared without
    // contents, while plain data keeps its bytes.
    return CInit_IsPlainAggregate(type_) ? InitializerRules::PlainData : InitializerRules::Object;
  }

  // Each call creates a new block, as the run-time library links the block into its chain. The
  // resulting expression must therefore run at most once.
  static ExprNode* CInit_MakeRegisterGlobalCall(ExprNode* address, ExprNode* destructor) {
    return CExpr2_NewFunctionCall(gRuntime.registerGlobalObject, address, destructor,
                                  AddressOf(CInit_NewAnonymousStatic(kRegistrationBlockSize)));
  }

 private:
  void EmitConstruction(ExprNode* construction, ObjectRecord* object, int32_t offset,
                        ObjectRecord* destructor) override {
    // In one statement, so that it is registered even if the end of a temporary throws.
    ExprNode* address = AddressOf(object, offset);
    // An indirection already holds the address of the constructed object as its operand, which can
    // be passed on directly. Any other construction is evaluated first in a comma expression that
    // yields the address.
    if (construction && construction->kind == EINDIRECT)
      address = construction->operand;
    else if (construction)
      address = CExpr_NewCommaNode(construction, address);
    Emit(CInit_MakeRegisterGlobalCall(address, CException_MakeDestructorRef(destructor)));
  }

  // The array is destroyed by a function of its own, which ignores its argument.
  void EmitArrayConstruction(ExprNode* construction, ObjectRecord* destructor, int32_t count,
                             int32_t elementSize) override {
    // A registration takes one address and one destructor, with no room for a count and an element
    // size. The generated function has these built in.
    ObjectRecord* function = CParser_NewGlobalFunctionObject();
    function->name = CParser_GetUniqueNameWithPrefix("__arraydtor");
    function->type = &TypeVoidFunc;
    function->storage = StorageClass::Static;
    CParser_QueueExpressionFunction(
        function,
        CException_MakeDestroyArrayCall(AddressOf(object_), destructor, count, elementSize));
    // The construction takes the place of the address argument, so it runs before the library
    // registers the array. The placeholder after it is the ignored argument.
    Emit(CInit_MakeRegisterGlobalCall(CExpr_NewCommaNode(construction, CExpr_NewErrorNode()),
                                      CExpr_NewObjectRefNode(function, true)));
  }

  void Define(const DataImage& image, InitializerRules rules) override {
    // This is also the way of a value known only at run time: for int n = f() the image is all
    // zero, so the storage is declared empty and the code fills it in.
    if (rules == InitializerRules::Object && image.IsAllZero()) return DefineEmpty();
    if (CDecl_CheckCompleteType(type_))
      CInit_DeclareData(object_, image.bytes.data(), image.relocations);
  }

  void DefineEmpty() override {
    if (CDecl_CheckCompleteType(type_)) CInit_DeclareData(object_, nullptr, nullptr);
  }

  void DefineConstant() override {
    // A constant with static storage class can do without storage until something needs its
    // address. Any other must be emitted, because another unit may refer to it.
    if (object_->storage != StorageClass::Static || (object_->useFlags & kUseNeeded))
      CInit_DeclareConstantData(object_);
  }

  void StoreValue(ExprNode* value) override {
    DataImage image;
    image.allowRuntime = gOptions.cplusplus;
    // A constant lands in the image. Anything else becomes a run-time element in C++ and an error
    // in C.
    CInit_StoreScalar(image, type_, 0, value);
    image.bytes.resize(type_->size);
    Define(image, InitializerRules::Object);
    EmitRuntimeElements(image);
  }
};

// A static member of a template instance. Many units may define it, and the first initializes it.
class SharedInitState : public StaticInitState {
 public:
  using StaticInitState::StaticInitState;

  // To be called after Run. It uses the Emit of the base class, as its own would wrap the
  // assignment in a test of the guard. Without run-time code there is no guard, and nothing is
  // emitted.
  void CloseGuard() {
    if (guard_)
      StaticInitState::Emit(CFunc_MakeInitialization(guard_, CExpr_NewIntConstNode(&TypeSChar, 1)));
  }

 private:
  void Emit(ExprNode* code) override {
    if (!guard_) DeclareGuard();
    // Each piece of code becomes guard || (code, 1). The comma gives the right side a value even
    // if the code has none. Every piece tests the guard by itself, so the guard may be set only
    // after the last one.
    code = CExpr_NewCommaNode(code, CExpr_NewIntConstNode(&TypeInt, 1));
    StaticInitState::Emit(
        CExpr_SetLogicalResultType(CExpr_NewBinaryNode(CExpr_MakeObjectValue(guard_), code, ELOR)));
  }

  void DeclareGuard() { guard_ = NewSharedGuard(object_, kQualOverload); }

  ObjectRecord* guard_ = nullptr;
};

// A static object of a function: if (!guard) { code; guard = 1; }
class LocalStaticInitState : public StaticInitState {
 public:
  using StaticInitState::StaticInitState;

  void CloseGuard() {
    // These go through Emit because they may be the first code of all: a class with a destructor
    // but no constructor has emitted nothing so far, and the guard is opened here.
    for (ExprNode* registration : registrations_) Emit(registration);
    if (!guard_) return;
    CFunc_AppendExpression(CFunc_MakeInitialization(guard_, CExpr_NewIntConstNode(&TypeSChar, 1)));
    CFunc_AppendLabel(done_);
  }

 private:
  void Emit(ExprNode* code) override {
    // The first piece of code opens the guarded region with a jump to done_, and later pieces are
    // simply appended. CloseGuard must place the label, or the jump has no target.
    if (!guard_) {
      // The static of a function that each unit may define is shared, and so is its guard.
      if (object_->qualifiers & kQualMultiplyDefinable) {
        guard_ = NewSharedGuard(object_, kQualMultiplyDefinable);
      } else {
        guard_ = CInit_NewAnonymousObject(&TypeSChar);
        CInit_DeclareData(guard_, nullptr, nullptr);
      }
      done_ = CFunc_NewLabel();
      CFunc_AppendJump(StatementKind::IfGoto, done_, CExpr_MakeObjectValue(guard_));
    }
    CFunc_AppendExpression(code);
  }

  // After a throw all the code runs again, and a block may be registered only once.
  void EmitConstruction(ExprNode* construction, ObjectRecord* object, int32_t offset,
                        ObjectRecord* destructor) override {
    if (construction) Emit(construction);
    registrations_.push_back(CInit_MakeRegisterGlobalCall(
        AddressOf(object, offset), CException_MakeDestructorRef(destructor)));
  }

  InitializerRules Rules() const override { return InitializerRules::Object; }

  // Held back until CloseGuard, so that they follow all constructions and directly precede the
  // setting of the guard.
  std::vector<ExprNode*> registrations_;
  ObjectRecord* guard_ = nullptr;
  CodeLabel* done_ = nullptr;
};

// The code is appended to the function at the declaration and runs each time control passes it, so
// no guard is needed.
class AutomaticInitState : public InitState {
 public:
  using InitState::InitState;

 private:
  void Emit(ExprNode* code) override { CFunc_AppendExpression(code); }

  void EmitConstruction(ExprNode* construction, ObjectRecord* object, int32_t offset,
                        ObjectRecord* destructor) override {
    if (construction) Emit(construction);
    // Registered after the construction, so that an object whose constructor throws is not itself
    // destroyed.
    CException_RegisterLocalObject(object, offset, destructor);
  }

  void EmitArrayConstruction(ExprNode* construction, ObjectRecord* destructor, int32_t count,
                             int32_t elementSize) override {
    Emit(construction);
    CException_RegisterLocalArray(object_, destructor, count, elementSize);
  }

  void Define(const DataImage& image, InitializerRules) override {
    // Elements of such an array are all run-time elements, so its image has nothing to copy. The
    // size is zero only after an error.
    const bool isConstructed = IsArray(type_) && !CInit_IsPlainAggregate(type_);
    if (type_->size && !isConstructed) Emit(MakeImageCopy(AddressOf(object_), type_, image));
  }

  void DefineEmpty() override {}

  // It becomes a static object, which is emitted only if its address is needed.
  void DefineConstant() override {
    // From here on the object no longer counts as local, so its address can be used as a constant
    // in other initializers.
    object_->dataKind = DataKind::Data;
    object_->storage = StorageClass::Static;
    object_->nameSpace = gGlobalNameSpace;
    // Functions may each have a constant of the same name, so in the global name space it needs a
    // link name of its own.
    object_->linkName = CParser_GetUniqueNameWithPrefix(object_->name->Text());
    object_->varInfo = nullptr;
  }

  void StoreValue(ExprNode* value) override { Emit(CFunc_MakeInitialization(object_, value)); }

  InitializerRules Rules() const override {
    // A string takes the Object rules, as does any other initializer without a brace.
    return CInit_IsPlainAggregate(type_) && gToken.code == '{' ? InitializerRules::PlainData
                                                               : InitializerRules::Object;
  }
};

// : constant-expression
void ParseFixedAddress(ObjectRecord* object) {
  // Only the low word of the value is kept as the address. No data is declared for such an object.
  CPrep_NextToken();
  object->dataKind = DataKind::Absolute;
  object->address = CExpr_ParseIntegralConstantValue().Low();
}

}  // namespace

void CInit_Init() {
  tentativeObjects.clear();
  CInit_ResetStrings();
}

void CInit_InitializeDataObject(ObjectRecord* object) {
  if (gToken.code == ':') return ParseFixedAddress(object);
  if (!AtInitializer()) {
    // Without an initializer, extern merely declares the object. In C the other objects wait until
    // the end, since a later declaration may still give a value; in C++ they are defined at once.
    if (object->storage == StorageClass::Extern) return;
    if (!gOptions.cplusplus) return CInit_AddTentativeObject(object);
  }
  if (object->useFlags & kUseEmitted) CError_Error(ErrorCode::DataObjectRedefined, object);
  if (gToken.code == '(' && CInit_IsPlainAggregate(object->type))
    CError_Error(ErrorCode::DeclarationSyntaxError);
  // Objects with this qualifier may be defined by many units and need the shared guard.
  if (!(object->qualifiers & kQualOverload)) return StaticInitState(object).Run();
  SharedInitState state(object);
  state.Run();
  state.CloseGuard();
}

void CInit_InitializeLocalStaticObject(ObjectRecord* object) {
  LocalStaticInitState state(object);
  state.Run();
  state.CloseGuard();
}

void CInit_InitializeLocalObject(ObjectRecord* object) { AutomaticInitState(object).Run(); }

ExprNode* CInit_InitializeLocalAggregate(TypeRecord* type, uint32_t qualifiers) {
  const bool isLegal = (type->size || IsArray(type) || IsStructOrClass(type)) &&
                       !CInit_ClassNeedsConstruction(StripArrays(type));
  // The list is still parsed after this error, so that the parser gets past it. The error node is
  // returned afterwards.
  if (!isLegal) CError_Error(ErrorCode::IllegalInitialization);
  DataImage image;
  image.allowRuntime = true;
  CInit_BuildImage(image, type, qualifiers, InitializerRules::PlainData);
  if (!isLegal || type->size == 0) return CExpr_NewErrorNode();

  ExprNode* address = CExpr_NewTempNode(type, true);
  // The result is a chain of commas: first the copy of the constants, then an assignment for each
  // run-time element, last the temporary itself. Each use of the address takes its own copy of the
  // node.
  ExprNode* chain = MakeImageCopy(CExpr_CopyNode(address), type, image);
  for (const RuntimeElement& element : image.runtimeElements)
    chain = CExpr_NewCommaNode(chain, MakeAssignment(CExpr_CopyNode(address), element));
  // The qualifiers are set after the copies have been made, so they apply to the result and not to
  // the assignments that fill it.
  address->flags = qualifiers & kQualCV;
  return CExpr_MakeCommaLValue(chain, CExpr_NewIndirectNode(address, type));
}

void CInit_AddTentativeObject(ObjectRecord* object) {
  tentativeObjects.push_back({object, gParser.declarationPosition});
}

void CInit_DeclareTentativeObjects() {
  for (; !tentativeObjects.empty(); tentativeObjects.pop_back()) {
    // Copied out of the vector, which is worked off from the back. The pop in the loop header also
    // runs after a continue.
    const auto [object, declaration] = tentativeObjects.back();
    ScopedValue position(gParser.declarationPosition, declaration);
    // This drops objects that got a value later and repeated entries for an object that is already
    // emitted.
    if ((object->useFlags & kUseEmitted) || (object->qualifiers & kQualHasValue)) continue;
    if (object->type->size == 0) CError_Error(ErrorCode::DataTypeIncomplete);
    if (object->dataKind == DataKind::Absolute) continue;
    if (gContext.precompiling)
      CPrec_RecordTentativeObject(object);
    else
      CInit_DeclareData(object, nullptr, nullptr);
  }
}
