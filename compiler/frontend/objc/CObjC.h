// Objective-C, as the rest of the front end sees it.
#pragma once

struct ClassType;
struct ExprNode;
struct StructType;
struct TypeRecord;

// Starts a unit with no classes, protocols or selectors.
void CObjC_Init();
// Emits the unit's module record.
void CObjC_EmitModule();

// Declarations; each begins on its keyword

// Parses "@interface ... @end".
void CObjC_ParseInterface();
// Parses "@implementation ... @end".
void CObjC_ParseImplementation();
// Parses "@protocol ... @end".
void CObjC_ParseProtocol();
// Parses "@class A, B;".
void CObjC_ParseClassList();
// Parses "@defs(Class)" into the members of a structure.
void CObjC_ParseDefs(StructType* type);

// Types

// Parses "id" or "id<P, Q>".
TypeRecord* CObjC_ParseIdType();
// Parses "<P, Q>" after a class name and returns the type.
TypeRecord* CObjC_ParseProtocolQualifiers(TypeRecord* type);
// The type of the typedef "id", or void* without it.
TypeRecord* CObjC_GetIdType(bool report);
// Tells whether the type is id or Class.
bool CObjC_IsIdOrClassType(const TypeRecord* type);
// Tells whether one pointer is id or Class and the other may point to an object.
bool CObjC_IsCompatibleObjectPointer(const TypeRecord* a, const TypeRecord* b);

// Expressions; each begins on its first token

// Parses "[receiver message]".
ExprNode* CObjC_ParseMessageExpression();
// Parses "@selector(...)".
ExprNode* CObjC_ParseSelectorExpression();
// Parses "@encode(type)".
ExprNode* CObjC_ParseEncode();
// Parses "@protocol(name)".
ExprNode* CObjC_ParseProtocolExpression();
// Parses '@' and a string literal.
ExprNode* CObjC_ParseStringObject();
// Parses "object->name(...)" as a message; null when the name is an ordinary member.
ExprNode* CObjCModern_TryMemberMessage(ExprNode* object);
// Builds "new" of an Objective-C class.
ExprNode* CObjCModern_Alloc(ClassType* cls);
// Builds "delete" of an Objective-C object; the class is null for id.
ExprNode* CObjCModern_Dealloc(ClassType* cls, ExprNode* object);
