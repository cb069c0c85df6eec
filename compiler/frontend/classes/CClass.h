// What the rest of the front end asks about a declared class: its special members, the paths to
// its bases, who may use its members, and its virtual functions.
#pragma once

#include <cstdint>

#include "compiler/frontend/model/ClassRecords.h"

struct EnumConstant;
struct ObjectList;

// Resets the module for a new translation unit.
void CClass_Init();

// Special members. Each lookup gives null when the class has none.

// All constructors of a class.
ObjectList* CClass_GetConstructors(const ClassType* cls);
// The constructor that has only hidden arguments.
ObjectRecord* CClass_FindDefaultConstructor(const ClassType* cls);
// A constructor that can be called with a reference to the class alone; one for const comes first.
ObjectRecord* CClass_FindCopyConstructor(const ClassType* cls);
// An `operator=` that takes the class, by value or by reference; one for const comes first.
ObjectRecord* CClass_FindCopyAssignment(const ClassType* cls);
// The destructor.
ObjectRecord* CClass_FindDestructor(const ClassType* cls);
// The same for any type: null for what is not a class.
inline ObjectRecord* CClass_DestructorOf(const TypeRecord* type) {
  return IsClass(type) ? CClass_FindDestructor(type->As<ClassType>()) : nullptr;
}
// The data or function objects that the class itself binds to a name.
ObjectList* CClass_FindMemberObjectEntry(const ClassType* cls, NameEntry* name);
// Whether an object, which may be null, is a constructor.
bool CClass_IsConstructor(const ObjectRecord* object);
// Whether an object, which may be null, is a destructor.
bool CClass_IsDestructor(const ObjectRecord* object);
// Whether a function of this type is passed a hidden `this`.
bool CClass_TakesThisArgument(const FunctionType* type);

// Properties.

// Whether neither the class nor any base has a data member.
bool CClass_IsEmptyClass(const ClassType* cls);
// Marks a class whose objects can't be copied and dropped as plain bytes.
void CClass_UpdateNonSimpleFlag(ClassType* cls);
// Whether arguments and results of the class go through its copy constructor.
bool CClass_IsNonSimpleClass(ClassType* cls);
// Whether the class has constructors that every unit declares, not only the unit that exports it.
bool CClass_HasSharedConstructors(const ClassType* cls);
// Whether every unit that sees the class has this member function. The unit that exports a class
// gives it generated constructors that the units importing it lack.
bool CClass_IsSharedMember(const ObjectRecord* function);

// Expressions.

// The argument `this` or `self` of the current function. Reports and gives null without one.
ObjectRecord* CClass_LookupThisObject();
// The value of that argument, or null.
ExprNode* CClass_MakeThisValue();
// The lvalue of the member at `offset` in the lvalue `object`.
ExprNode* CClass_MakeMemberAccess(ExprNode* object, TypeRecord* type, uint32_t qualifiers,
                                  int32_t offset);
// Replaces a bit-field type and its offset by the narrowest access that holds the field.
void CClass_NarrowBitfield(TypeRecord** type, int32_t* offset);
// Copies the pointer and array records at the top of a type.
TypeRecord* CClass_CopyPointerChain(TypeRecord* type);
// Parses declaration specifiers, and gives their type if that is a class.
ClassType* CClass_ParseClassTypeName();

// Paths.

// A path, from the function's pool, that starts at `cls`.
ClassPath* CClass_NewPath(ClassType* cls, ClassPath* rest = nullptr);
// Copies a path into the permanent pool or the function's pool.
ClassPath* CClass_CopyPathList(const ClassPath* path, bool permanent);
// Links `second` to the end of `first`, without repeating the class where they meet.
ClassPath* CClass_AppendPath(ClassPath* first, ClassPath* second);
// Whether `base` is a base of `derived`. Records the path for CClass_AdjustPointerAlongPath.
bool CClass_IsBaseClass(ClassType* derived, ClassType* base, bool checkAccess,
                        bool reportAmbiguity);
// The same question without checks, instantiation or a record.
bool CClass_IsBaseOf(const ClassType* derived, const ClassType* base);
// Whether `vbase` is a virtual base of `derived`. Records the path.
bool CClass_FindVirtualBasePath(ClassType* derived, const ClassType* vbase);
// The most accessible path from `derived` to `base`, or null. The outputs may be null.
ClassPath* CClass_GetBasePath(ClassType* derived, ClassType* base, int* depth, bool* ambiguous);
// The access that a public member of the last class has in the first.
Access CClass_GetPathAccess(const ClassPath* path);
// Whether `newPath` gives more access than `oldPath`.
bool CClass_IsBetterPath(const ClassPath* newPath, const ClassPath* oldPath);
// The offset of the last class in the first, or -1 when a step is virtual.
int32_t CClass_GetPathOffset(const ClassPath* path);
// The offset of a virtual base in a complete object.
int32_t CClass_GetVirtualBaseOffset(const ClassType* cls, const ClassType* vbase);
// The offset of a virtual base's part in the class's table.
int32_t CClass_GetVirtualBaseVTableOffset(const ClassType* cls, const ClassType* vbase);
// Forgets the recorded path.
void CClass_ResetBasePath();
// The number of steps of the recorded path.
int CClass_GetBasePathDepth();
// Moves a pointer along the first `depth` steps of the recorded path, or back when `downcast`.
ExprNode* CClass_AdjustPointerAlongPath(ExprNode* pointer, int depth, bool downcast);
// Converts a pointer between two related classes, in either direction, without a null check.
ExprNode* CClass_ConvertClassPointer(ExprNode* pointer, ClassType* from, ClassType* to,
                                     bool wantReference, bool reportAmbiguity);
// Converts a pointer to one to a direct base or a virtual base.
ExprNode* CClass_ConvertToDirectBase(ExprNode* pointer, ClassType* derived, ClassType* base);
// Converts a pointer to one to a virtual base, with the fewest loads.
ExprNode* CClass_ConvertToVirtualBase(ExprNode* pointer, ClassType* derived,
                                      const ClassType* vbase);

// Access. The checks report an error when the current function may not use the member.

// Whether a member of the path's last class may be named through its first.
bool CClass_IsPathAccessible(const ClassPath* path, Access access);
// Checks the same.
void CClass_CheckPathAccess(const ClassPath* path, Access access);
// The end of a path that is made of direct-base steps; null unless it ends in `declaringClass`.
ClassPath* CClass_TrimPath(ClassPath* path, const ClassType* declaringClass);
// Checks a member of `declaringClass`. The path may be null.
void CClass_CheckAccess(ClassPath* path, ClassType* declaringClass, Access access);
// Checks a data or function object, if it belongs to a class.
void CClass_CheckMemberAccess(ClassPath* path, const ObjectRecord* object);
// Checks an enumerator, if it belongs to a class.
void CClass_CheckEnumeratorAccess(ClassPath* path, const EnumConstant* enumerator);

// Virtual functions.

// Whether a member function of the second type overrides one of the first.
bool CClass_IsOverrideOf(FunctionType* baseType, FunctionType* type, bool report);
// The first virtual function of a base that `function` overrides, or null.
ObjectRecord* CClass_FindOverriddenFunction(const ClassType* cls, NameEntry* name,
                                            const ObjectRecord* function);
// The virtual function of the class itself that has the name and signature of `function`, or null.
ObjectRecord* CClass_FindMatchingVirtual(const ClassType* cls, const ObjectRecord* function);
// Finds out, before the layout, whether the class is abstract and needs displacement words.
void CClass_CheckOverriders(ClassType* cls);
// A final overrider of the class that is pure, or null.
ObjectRecord* CClass_FindPureVirtualFunction(ClassType* cls);
// Fills the virtual table of a class and declares its data.
void CClass_EmitVTable(ClassType* cls);
// Has the table of a class without key function defined by every unit that needs it.
void CClass_MakeVTableLocal(ClassType* cls);
// Notes the definition of a member function: the key function brings the table with it.
void CClass_KeyFunctionDefined(ObjectRecord* function, ClassType* cls);
// The thunk that adjusts `this` and goes on to `target`. A displacement offset of -1 is none.
ObjectRecord* CClass_GetThunk(ObjectRecord* target, int32_t delta, int32_t displacementOffset);
// A thunk that adds to `this` the word at `lookup` from where the object's table pointer points.
ObjectRecord* CClass_NewTableThunk(ObjectRecord* target, int32_t vptrOffset, int32_t lookup);
// The data with which the class's table is corrected for displaced virtual bases; null when it has
// nothing to correct. It is defined once it is used.
ObjectRecord* CClass_GetDisplacementPlan(ClassType* cls);
// The same, made afresh.
ObjectRecord* CClass_NewDisplacementPlan(ClassType* cls);
// Defines that data.
void CClass_EmitDisplacementPlan(ObjectRecord* plan, ClassType* cls);
// Generates the thunks of the unit.
void CClass_GenerateThunks();
