// The record of one declaration while it is parsed. The specifiers fill in the base type, the
// declarator wraps it and finds the name, and the declaring functions turn it into a binding.
#pragma once

#include <cstdint>

#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/preprocessor/Tokens.h"

// Lives on the parser's stack and starts zeroed: `DeclInfo decl{};`.
struct DeclInfo {
  TypeRecord* type;
  Qualifiers qualifiers;
  StorageClass storage;
  Section section;
  UseFlags linkage;  // from __declspec: kUseInternal, kUseImport, kUseExport

  NameEntry* name;             // null for an abstract declarator
  NameSpace* qualifyingScope;  // the X of X::name
  TokenCode operatorToken;     // of an `operator` name; 0 for none and for a conversion

  // What a qualified name in the place of the specifiers denotes, as in `X::X() {}`.
  ObjectRecord* namedObject;
  ObjectList* namedOverloads;

  // The parameter list of C.
  FunctionArgument* oldStyleArgs;  // the names of an identifier list
  NameSpace* prototypeScope;       // what a prototype's list declared, if anything
  bool isOldStyle;                 // the declarator had an identifier list
  bool hasOldStyleNames;           // ... which named at least one argument

  // The type of a `new` expression.
  ExprNode* arraySizeExpr;  // its first dimension, when that is not constant
  bool inNewExpression;     // the first dimension need not be constant
  bool inNewTypeId;         // a class specifier declares nothing
  bool innerDimension;      // the first dimension has been read

  // What the specifiers were.
  bool noSpecifiers;
  bool typeFromName;  // the type is a typedef's, a class's or a template's name
  bool implicitInt;   // no basic type, sign or length word

  // Where the declaration stands.
  ClassType* instanceClass;   // the class specifier defines this template instance
  bool allowInitializerList;  // a constructor: ':' may follow
  bool allowZeroLength;       // a structure member: the bound 0 is accepted
  bool isParameter;           // a parenthesis after the name is never an initializer
  bool isFriend;
  bool friendDeclarator;
  bool cLinkage;          // inside extern "C"
  bool isSpecialization;  // after template<>; cleared by what it turns out to specialise

  // For browse data: the file being read at the first specifier, and that specifier's position.
  PrepFileRecord* sourceFile;
  PrepFileRecord* browseFile;
  int32_t browseOffset;
};
