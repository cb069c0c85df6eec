// The names that #define and enum make, and the conditionals that ask about them.
#pragma once

#include <unordered_map>

#include "rescomp/Items.h"

struct EnumDeclarator {
  std::string name;
  std::optional<int32_t> value;
};

// A declarator with the value after its '='; one that isn't an integer is dropped.
EnumDeclarator make_enum(std::string name, const Value& value);

// A #define hides the earlier ones of its name until it is undefined, and any enum constant.
class SymbolTable {
 public:
  // Both report an unknown name. The second makes it an error.
  const Value* find_name(const std::string& name) const;
  Value get_name_value(const std::string& name) const;

  void do_define(const std::string& name, Value value);
  void do_undef(const std::string& name);
  void do_enum(const std::vector<EnumDeclarator>& declarators);

 private:
  std::unordered_map<std::string, std::vector<Value>> defines_;  // the newest last
  std::unordered_map<std::string, Value> enumConstants_;
};

class Conditionals {
 public:
  bool IsEnabled() const { return levels_.empty() || levels_.back().enabled; }

  void do_ifdef(bool defined);
  void do_else();
  void do_endif();

 private:
  struct Level {
    bool parentEnabled;
    bool enabled;
    bool elseSeen = false;
  };

  std::vector<Level> levels_;
};
