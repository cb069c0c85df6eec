// The symbol table and the stack of open conditionals.
#include "rescomp/Symbols.h"

#include <cstdio>

#include "rescomp/Report.h"

EnumDeclarator make_enum(std::string name, const Value& value) {
  if (auto* number = std::get_if<int32_t>(&value)) return {std::move(name), *number};
  // Only a string is reported. Left without a number, the name gets the next count from do_enum.
  if (std::holds_alternative<std::string>(value)) line_error("enum value must be integral");
  return {std::move(name)};
}

const Value* SymbolTable::find_name(const std::string& name) const {
  // back() needs no check, since do_undef erases an entry together with its last value.
  if (auto define = defines_.find(name); define != defines_.end()) return &define->second.back();
  if (auto constant = enumConstants_.find(name); constant != enumConstants_.end()) {
    return &constant->second;
  }
  std::puts("In find_name , name was not found in symbol table");
  return nullptr;
}

Value SymbolTable::get_name_value(const std::string& name) const {
  if (const Value* value = find_name(name)) return *value;
  line_error("name was not found in symbol table, from get_name_value\n");
  return {};
}

void SymbolTable::do_define(const std::string& name, Value value) {
  defines_[name].push_back(std::move(value));
}

void SymbolTable::do_undef(const std::string& name) {
  auto define = defines_.find(name);
  if (define == defines_.end()) return line_report("name not found");
  // Only the newest value goes: after defines of 1 and then 2, one undef brings 1 back.
  define->second.pop_back();
  if (define->second.empty()) defines_.erase(define);
}

void SymbolTable::do_enum(const std::vector<EnumDeclarator>& declarators) {
  // Unsigned, so that counting past 2147483647 wraps to -2147483648 instead of overflowing a
  // signed integer.
  uint32_t counter = 0;
  for (const EnumDeclarator& declarator : declarators) {
    // A, B = 5, C get 0, 5 and 6.
    if (declarator.value) counter = uint32_t(*declarator.value);
    enumConstants_[declarator.name] = int32_t(counter++);
  }
}

void Conditionals::do_ifdef(bool defined) {
  // The level is built before it is added, so IsEnabled() still speaks of the enclosing one.
  levels_.push_back({IsEnabled(), IsEnabled() && defined});
}

void Conditionals::do_else() {
  if (levels_.empty()) panic("encountered else without an ifdef");
  Level& level = levels_.back();
  if (level.elseSeen) return line_error("unmatched #else");
  // Without parentEnabled, an #else inside a disabled block would switch its text on.
  level.enabled = level.parentEnabled && !level.enabled;
  level.elseSeen = true;
}

void Conditionals::do_endif() {
  if (levels_.empty()) panic("encountered endif without an ifdef");
  levels_.pop_back();
}
