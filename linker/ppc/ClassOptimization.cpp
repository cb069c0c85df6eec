// A method table refers to its base's table first, if it has a base, and then to its methods from
// the last to the first. A call through a class may reach the same method of every subclass that
// starts with it.
#include "linker/ppc/ClassOptimization.h"

#include <algorithm>

#include "linker/ppc/DeadCode.h"
#include "linker/ppc/LinkSymbols.h"
#include "linker/ppc/objects/LinkMessages.h"

namespace {

constexpr std::string_view kMethodTablePrefix = "_MT_";

bool IsMethodTable(const LinkObject& symbol) {
  return symbol.section == Section::InitializedData && !symbol.parent &&
         symbol.Name().starts_with(kMethodTablePrefix);
}

ClassNode* LinkPPC_FindClass(const LinkState& link, const NameEntry* name) {
  const auto found = link.classesByName.find(name);
  return found == link.classesByName.end() ? nullptr : found->second;
}

ClassNode& LinkPPC_FindOrMakeClass(LinkState& link, const NameEntry* name) {
  ClassNode*& node = link.classesByName[name];
  if (!node) node = &link.classes.emplace_back(ClassNode{.name = name});
  return *node;
}

[[noreturn]] void FailClass(const NameEntry* name) {
  LinkMsg_Fatal(LinkMessage::ClassOptimizationFailure, kLinkFailed, name->Text());
}

void UseMethod(ClassNode& base, uint16_t method) {
  std::vector<ClassNode*> pending{&base};
  while (!pending.empty()) {
    ClassNode& node = *pending.back();
    pending.pop_back();
    if (method >= node.usedMethods.size() || node.usedMethods[method]) continue;
    node.usedMethods[method] = true;
    for (const ClassNode::Subclass& subclass : node.subclasses) {
      if (subclass.offset == 0) pending.push_back(subclass.node);
    }
  }
}

// Whether the table's reference at this position is needed.
bool IsUsed(const ClassNode& node, size_t position) {
  if (!node.isRoot && position-- == 0) return true;
  return position >= node.methodCount || node.usedMethods[node.methodCount - 1 - position];
}

}  // namespace

void LinkPPC_ReadClassDef(LinkState& link, const ObjectFile& file, const ClassDefinition& record) {
  constexpr size_t kSetUnit = 16;
  const NameEntry* name = file.nameMap[record.header.name];
  ClassNode& node = LinkPPC_FindOrMakeClass(link, name);
  if (!node.usedMethods.empty()) return;  // the first description holds, like the first table

  node.methodTable = LinkPPC_FindLocalSymbol(link, name, MappingClass::RW);
  node.methodCount = record.header.methodCount;
  node.usedMethods.resize((node.methodCount / kSetUnit + 1) * kSetUnit);
  node.isRoot = record.bases.empty();
  for (const ClassDefBase& base : record.bases) {
    const uint16_t offset = base.bias >> 16;
    LinkPPC_FindOrMakeClass(link, file.nameMap[base.name]).subclasses.push_back({&node, offset});
  }
}

bool LinkPPC_NeedsClassOptimization(LinkState& link) {
  const auto refuse = [](const NameEntry* name) {
    LinkMsg_Error(LinkMessage::ClassOptimizationFailure, name->Text());
    return false;
  };
  if (link.classes.empty()) return false;
  for (ClassNode& node : link.classes) {
    if (!node.methodTable && !node.usedMethods.empty()) {
      node.methodTable = LinkPPC_FindGlobalSymbol(link, node.name, MappingClass::RW);
    }
    if (!node.methodTable) return refuse(node.name);
  }
  for (const ObjectFile& file : link.objects) {
    if (file.isImportContainer) continue;
    for (const LinkObject* symbol : file.symbols) {
      if (!symbol->Name().starts_with(kMethodTablePrefix) || LinkPPC_FindClass(link, symbol->name))
        continue;
      return refuse(symbol->name);
    }
  }
  return true;
}

bool LinkPPC_IsOptimizedTable(const LinkState& link, const LinkObject& symbol) {
  if (!IsMethodTable(symbol)) return false;
  const ClassNode* node = LinkPPC_FindClass(link, symbol.name);
  return node && node->methodTable == &symbol;
}

void LinkPPC_UseMethods(LinkState& link, const MethodReference& use) {
  ClassNode* node = LinkPPC_FindClass(link, use.className);
  if (!node) FailClass(use.className);
  for (const uint16_t method : use.methods) {
    if (method >= node->usedMethods.size()) FailClass(use.className);
    UseMethod(*node, method);
  }
}

void LinkPPC_MarkUsedMethods(LinkState& link) {
  for (const ClassNode& node : link.classes) {
    LinkObject& table = *node.methodTable;
    if (!table.live) continue;
    for (size_t i = 0; i < table.references.size(); ++i) {
      if (!IsUsed(node, i)) continue;
      LinkObject* target = LinkPPC_BindReference(link, table.references[i], table);
      if (target) LinkPPC_MarkLive(link, *target);
    }
  }
}

void LinkPPC_StripMethods(LinkState& link) {
  for (const ClassNode& node : link.classes) {
    std::span<ObjectLink>& references = node.methodTable->references;
    size_t kept = 0;
    for (size_t i = 0; i < references.size(); ++i) {
      if (IsUsed(node, i)) references[kept++] = references[i];
    }
    references = references.first(kept);
  }
}

void LinkPPC_BuildClassInfo(LinkState& link) {
  LinkObject& info = *link.linker.classInfo;
  if (!info.live) return;
  std::vector<ObjectLink> tables;
  for (LinkObject* symbol : link.In(Section::InitializedData)) {
    if (!IsMethodTable(*symbol)) continue;
    const uint32_t offset = (tables.size() + 1) * kWordSize;
    tables.push_back(LinkPPC_NewReference(*symbol, HunkKind::Xref32Bit, offset));
  }
  std::vector<uint32_t> words(tables.size() + 1);
  words[0] = tables.size() * kWordSize;
  LinkPPC_SetWords(link, info, words);
  LinkPPC_SetReferences(link, info, tables);
}
