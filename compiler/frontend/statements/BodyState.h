// The function that is being built. The optimizer and the code generators read its variables here.
#pragma once

#include <cstdint>

#include "compiler/frontend/statements/BodyPositions.h"

struct CodeLabel;
struct CtorInitializer;
struct ExceptionAction;
struct SourceLabel;
struct Statement;
struct VariableList;

struct BodyState {
  // In the order of the call: the hidden result pointer, `this`, the rest.
  VariableList* arguments;
  VariableList* locals;   // Declared variables and temporaries, the newest first.
  int32_t variableCount;  // Numbers the VarInfo records of the function.
  int32_t staticCount;    // Numbers its static objects.
  int32_t typeCount;      // Numbers its named classes and enumerations.
  BodyPositions positions;
  CtorInitializer* ctorInitializers;

  // What the next statement gets.
  Statement* tail;
  ExceptionAction* actions;
  int32_t loopWeight;
  int32_t sourceOffset;

  SourceLabel* labels;         // Those that the source names,
  SourceLabel** labelBuckets;  // and their hash table, which the first one brings.
  bool cLinkage;               // The function is defined inside `extern "C"`.
  bool hasActions;
  bool exceptionMagic;  // The state object of a try statement is visible to the source.
  bool isEmitted;       // It is being expanded and generated, and nothing of it is stored.
};

extern BodyState gBody;
