// What must be done when an exception passes a statement. The actions of a statement form a list,
// innermost first, and the lists of nested scopes share their tails. The code generators turn the
// lists into exception tables.
#pragma once

#include <array>
#include <cstdint>

struct CodeLabel;
struct ObjectRecord;
struct TypeRecord;

// Each kind is followed by the fields of ExceptionAction that it uses; the others are zero.
enum class ActionKind : uint8_t {
  DestroyLocal = 1,     // object, function
  DestroyLocalCond,     // object, function, condition
  DestroyLocalOffset,   // object, function, offset
  DestroyLocalPointer,  // object (a pointer), function
  DestroyLocalArray,    // object, function, count, elementSize
  DestroyPartialArray,  // object (a pointer), partialArray
  DestroyMember,        // object (`this`), function, offset
  DestroyMemberCond,    // object (`this`), function, offset, condition: a virtual base
  DestroyMemberArray,   // object (`this`), function, offset, count, elementSize
  DeletePointer,        // object (a pointer), function
  CleanupCall,          // object (a pointer), function; also called when its scope ends
  DeletePointerCond,    // object (a pointer), function, condition
  CatchBlock,           // state, handler, typeString, catchType, catchQualifiers
  ActiveCatchBlock,     // state, destroysCaught
  Specification,        // state, handler, count, allowedTypes
  Terminate,
  DestroyBase,  // object (`this`), function, offset
};

constexpr int kActionKindCount = static_cast<int>(ActionKind::DestroyBase) + 1;

struct ExceptionAction {
  // The locals that describe an array while the run-time library builds it.
  struct PartialArray {
    ObjectRecord* counter;
    ObjectRecord* destructor;
    ObjectRecord* elementSize;

    bool operator==(const PartialArray&) const = default;
  };

  static constexpr int kVariableCount = 6;

  ExceptionAction* next;
  ActionKind kind;
  bool destroysCaught;  // The caught object may need its destructor when the handler ends.

  // Locals and arguments of the function.
  ObjectRecord* object;
  ObjectRecord* condition;  // The action is skipped while this is zero.
  ObjectRecord* state;      // The exception-state object.
  PartialArray partialArray;

  ObjectRecord* function;  // The destructor, `operator delete` or clean-up function.
  int32_t offset;
  int32_t count;
  int32_t elementSize;

  uint32_t catchQualifiers;
  TypeRecord* catchType;        // Null for `...`.
  ObjectRecord* typeString;     // Null for `...`.
  ObjectRecord** allowedTypes;  // `count` type strings.
  CodeLabel* handler;

  // The fields that name the function's variables, which unwinding reads. Most are null.
  std::array<ObjectRecord**, kVariableCount> Variables() {
    return {&object,
            &condition,
            &state,
            &partialArray.counter,
            &partialArray.destructor,
            &partialArray.elementSize};
  }

  bool operator==(const ExceptionAction&) const = default;
};

// One type of a function's exception specification. `throw()` is one entry without a type.
struct ExceptionSpec {
  ExceptionSpec* next;
  TypeRecord* type;
  uint32_t qualifiers;
};
