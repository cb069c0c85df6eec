// Finds a template's instance by its arguments without walking the template's list. The lists stay
// the record of what exists, since precompiled headers store them; the index catches up with a list
// whenever it is asked about it.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "compiler/frontend/templates/CTemplate.h"

// Whether two lists name the same instance.
bool CTemplate_IsSameArgumentList(const TemplateArgument* a, const TemplateArgument* b);
// Equal for argument lists that are the same.
size_t CTemplate_HashArguments(const TemplateArgument* arguments);

template <class Instance>
class InstanceIndex {
 public:
  // The newest instance with these arguments, or null. The list grows only at its head.
  Instance* Find(Instance* const& list, const TemplateArgument* arguments) {
    Table& table = tables_[&list];
    CatchUp(table, list);
    const std::vector<Instance*>& alike = table.byHash[CTemplate_HashArguments(arguments)];
    for (size_t i = alike.size(); i-- > 0;) {
      if (CTemplate_IsSameArgumentList(alike[i]->arguments, arguments)) return alike[i];
    }
    return nullptr;
  }

 private:
  struct Table {
    Instance* newest = nullptr;
    std::unordered_map<size_t, std::vector<Instance*>> byHash;  // oldest first
  };

  static void CatchUp(Table& table, Instance* list) {
    std::vector<Instance*> added;
    for (Instance* instance = list; instance != table.newest; instance = instance->next)
      added.push_back(instance);
    for (size_t i = added.size(); i-- > 0;)
      table.byHash[CTemplate_HashArguments(added[i]->arguments)].push_back(added[i]);
    table.newest = list;
  }

  std::unordered_map<Instance* const*, Table> tables_;
};
