// The types that stab strings describe, and the parser of those descriptions. Types are numbered
// within a source file, and a number may be used before it is defined.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/formats/SymbolicsRecords.h"

struct StabType;

struct StabMember {
  std::string name;
  const StabType* type = nullptr;  // null for an enumerator
  int32_t value = 0;               // of an enumerator; the offset in bits of a field
  uint32_t bitSize = 0;
};

struct StabType {
  enum class Kind : uint8_t {
    Placeholder,  // a number that is not defined yet
    Alias,        // a placeholder that has been defined as `target`
    Void,
    Integral,
    Floating,
    Range,
    Enum,
    Struct,
    Function,
    Pointer,
    Array,
  };

  Kind kind = Kind::Void;
  uint32_t size = 0;              // not of an array
  SymTypeIndex basic = kSymVoid;  // of an integral, floating, range or enumeration type
  bool isPlainChar = false;
  const StabType* target = nullptr;  // what is pointed to, or the element
  uint32_t count = 1;                // of elements, or of the values of a range
  std::string name;
  std::vector<StabMember> members;

  const StabType& Resolved() const;
  uint32_t Size() const;
  bool IsIntegral() const {
    return kind == Kind::Integral || kind == Kind::Range || kind == Kind::Enum;
  }

  // Whether its pointers, arrays and aliases end within a depth that recursion can follow.
  bool IsWellFounded() const;
};

// How a stab names the type that it defines.
struct StabTypeName {
  std::string_view text;
  bool isTag = false;
};

class StabTypeTable {
 public:
  // Parses a type, and enters those that it defines. Throws MalformedInput on a syntax error.
  const StabType& ParseType(std::string_view text, StabTypeName name);

  // Starts the numbers of the next source file. The types themselves stay.
  void ForgetNumbers();

 private:
  friend class StabTypeParser;

  StabType& Add(StabType type) { return types_.emplace_back(std::move(type)); }
  StabType MakePredefined(int32_t number);
  const StabType& Numbered(int32_t number);
  const StabType& Define(int32_t number, const StabType& definition);

  std::deque<StabType> types_;
  std::unordered_map<int32_t, StabType*> byNumber_;
};
