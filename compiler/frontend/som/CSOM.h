// Direct-to-SOM classes, as the rest of the front end sees them.
#pragma once

struct ClassPath;
struct ClassType;
struct ExprNode;
struct FunctionType;
struct MemberVar;
struct ObjectRecord;
struct Statement;

// Starts a unit without glue, unless a precompiled header has supplied some.
void CSOM_Init(bool fromPrecompiledHeader);
// Generates the unit's glue functions.
void CSOM_GenerateGlue();

// Classes

// Makes the class a SOM class; its bases must be SOM classes.
void CSOM_MakeSOMClass(ClassType* cls);
// Checks a completed class and numbers its methods.
void CSOM_CheckClass(ClassType* cls);
// Reports a signature that the run time can't describe.
void CSOM_CheckMethodSignature(FunctionType* type);
// Prepends the hidden argument "__theclass".
void CSOM_AddClassArgument(FunctionType* type);
// Emits the class's description, in the place of a virtual table.
void CSOM_EmitClassMetadata(ClassType* cls);

// Pragmas; each reads the rest of its line

void CSOM_HandlePragmaReleaseOrder();
void CSOM_HandlePragmaClassVersion();
void CSOM_HandlePragmaMetaClass();
void CSOM_HandlePragmaCallStyle();

// Objects and calls

// Builds "new" of a SOM class.
ExprNode* CSOM_NewObject(ClassType* cls);
// Builds "delete" of a SOM object.
ExprNode* CSOM_ReleaseObject(ClassType* cls, ExprNode* object);
// Turns a local variable of SOM class type into a reference to a new object.
void CSOM_DeclareLocalObject(ObjectRecord* object);
// Reports a qualifier of a method that is neither the object's class nor one of its parents.
void CSOM_CheckQualifier(const ClassType* cls, const ClassType* qualifier);
// The callee of a method call; the path starts at the object's class.
ExprNode* CSOM_ResolveMethodCall(ClassPath* path, ObjectRecord* method, bool qualified);
// A data member of a SOM object.
ExprNode* CSOM_MakeMemberAccess(ClassPath* path, MemberVar* member, ExprNode* object);
// The local "__somself" of a member function.
ExprNode* CSOM_GetSomSelf(ClassType* cls);
// Assigns "__somself" after the list's head if the body used it.
void CSOM_InitSomSelf(ClassType* cls, Statement* head);
// Adds the test of the Environment argument to a call; the temporary may be null.
ExprNode* CSOM_AddEnvironmentCheck(ExprNode* call, ExprNode* resultTemporary);
