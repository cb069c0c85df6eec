// The modules form a tree: the program, under it a unit for each object with symbolics and one for
// all the others, and under those the routines. Each table that follows fills in its fields of the
// modules, so those are written last.
#include "linker/ppc/symbolics/SymWriter.h"

#include <algorithm>
#include <unordered_set>

#include "linker/ppc/Layout.h"
#include "linker/ppc/LinkFiles.h"
#include "linker/ppc/ShellSort.h"
#include "linker/ppc/symbolics/SymTypeTables.h"

namespace {

constexpr std::string_view kAnonymousUnitName = "%?Anon";
constexpr uint16_t kCodeResource = 1;

bool IsPlaced(const LinkObject& symbol) {
  return symbol.live && !symbol.parent && !symbol.imported;
}

// A routine without a record is placed under the anonymous unit, and gets no source file,
// statements or locals.
bool HasRoutineRecord(const LinkObject& symbol) {
  return symbol.section == Section::Code && symbol.symbolics != kNoSymbolics;
}

bool IsTypedData(const LinkObject& symbol) {
  using enum MappingClass;
  constexpr MappingClass kVariableClasses[] = {RO, RW, BS, UC, TD};
  return symbol.symbolics != kNoSymbolics &&
         std::ranges::count(kVariableClasses, symbol.mappingClass);
}

bool IsCompilerMade(const LinkObject& symbol) { return symbol.Name().starts_with('@'); }

// The variable that code reaches through a reference into the TOC, or null.
const LinkObject* VariableReached(const ObjectLink& reference) {
  LinkObject* target = reference.target;
  // A TC entry holds the address of a variable, so its first reference leads to the variable. A TD
  // symbol is the variable itself, kept in the TOC. A TC entry without references falls through to
  // the second test and gives null.
  if (target->mappingClass == MappingClass::TC && !target->references.empty()) {
    target = target->references[0].target;
  } else if (target->mappingClass != MappingClass::TD) {
    return nullptr;
  }
  const LinkObject& data = target->Owner();
  return IsTypedData(data) && !data.Name().starts_with("__vt__") ? &data : nullptr;
}

// A routine without symbolics gives an empty record, so callers can go through its variables
// without a test of their own.
SymFunctionRecord RoutineRecord(const LinkObject& routine) {
  if (!HasRoutineRecord(routine)) return {};
  ByteReader reader = ByteReader(routine.file->symbolics, Endian::Big).At(routine.symbolics);
  return Symbolics_ReadFunction(reader);
}

std::optional<int16_t> ShortDistance(uint32_t from, uint32_t to) {
  // The unsigned difference wraps, and the cast turns it into a signed distance: from 500 to 480
  // gives -20. Source positions may therefore go backwards.
  const auto distance = static_cast<int32_t>(to - from);
  if (distance < INT16_MIN || distance > INT16_MAX) return std::nullopt;
  return distance;
}

// All names must be known before the first table. Returns those for the anonymous types.
std::vector<const NameEntry*> SymFile_PrepareNames(LinkState& link) {
  link.names.InternNumbered(kAnonymousUnitName);
  link.names.InternNumbered(kFunctionTypeName);
  std::vector<const NameEntry*> anonymous;
  for (const ObjectFile& file : link.objects) {
    if (file.symbolics.empty()) continue;
    ByteReader block(file.symbolics, Endian::Big);
    // The numbers run on through all objects with symbolics, live or not. If the first has two
    // unnamed types, they are ?anon0 and ?anon1, and the next object starts at ?anon2.
    for (uint32_t n = Record_Read<SymbolicsHeader>(block).unnamedTypeCount; n > 0; --n) {
      anonymous.push_back(link.names.InternNumbered("?anon" + std::to_string(anonymous.size())));
    }
  }
  return anonymous;
}

// Collects the units and routines, then writes the tables one after another. The modules are kept
// in modules_ meanwhile, and the index maps let later tables refer to what earlier ones wrote.
class SymWriter {
 public:
  explicit SymWriter(LinkState& link)
      : anonymousNames_(SymFile_PrepareNames(link)),
        link_(link),
        pages_(link.settings.symbolicsFile),
        types_(anonymousNames_) {}

  // The order of the steps matters. Names come first because everything else refers to them by
  // index. CollectUnits merges the types that the TTE and the variables need. WriteFiles finds the
  // file indexes for the statements and variables, and WriteStatements sets the file and start of
  // each routine, from which WriteVariablesOf opens its list.
  ByteSpan Write() {
    pages_.Header().executableTime = CLFileOps_GetModificationTime(link_.settings.outputFile);
    Announce("NTE");
    pages_.WriteNames(link_.names);
    CollectUnits();
    Announce("MTE");
    BuildModules();
    Announce("CMTE");
    WriteContainedModules();
    Announce("FITE");
    WriteFiles();
    Announce("CSNTE");
    WriteStatements();
    Announce("TTE");
    SymFile_WriteTypes(pages_, link_.names, types_);
    Announce("CVTE");
    WriteVariables();
    Announce("MTE");
    WriteModules();
    return pages_.Finish();
  }

 private:
  // A list of variables while it is being written.
  struct VariableList {
    // Stays 0 while the list is empty, and a module with 0 here has no variables.
    uint32_t first = 0;  // the index of its first entry, once it has one
    const ObjectFile* file = nullptr;
    // The source position of the latest entry. The next one stores its distance from here.
    uint32_t position = 0;
  };

  void Announce(const char* table) const {
    LinkMsg_Progress(LinkMessage::WritingTable, link_.settings.symbolicsFile.Path(), table);
  }

  // Only live objects with symbolics become units. The routines of the others never enter
  // routines_; they reach the modules through LinkPPC_ListRoutines and end up in the anonymous
  // unit.
  void CollectUnits() {
    for (const ObjectFile& file : link_.objects) {
      if (!file.live || file.symbolics.empty()) continue;
      units_.push_back(&file);
      types_.Merge(file);
      for (const LinkObject* symbol : file.symbols) {
        if (IsPlaced(*symbol) && symbol->section == Section::Code) routines_.push_back(symbol);
      }
    }
  }

  uint16_t AddModule(const SymModule& module) {
    modules_.push_back(module);
    return pages_.Narrow(modules_.size() - 1);
  }

  uint16_t AddUnit(const NameEntry* name) {
    return AddModule(
        {.kind = SymModuleKind::Unit, .parent = kSymRootModule, .name = pages_.NameIndex(name)});
  }

  // The parent is looked up by file, so the units must have been added before. The kind of the
  // module is set later, by WriteStatementsOf. A listed symbol outside the code section counts as
  // global, even if it is local.
  void AddRoutine(const LinkObject& routine) {
    const bool isStatic = routine.local && routine.section == Section::Code;
    routineIndexes_[&routine] = AddModule(
        {.resource = kCodeResource,
         .offset = routine.offset,
         .size = routine.size,
         .scope = isStatic ? SymScope::Local : SymScope::Global,
         .parent = HasRoutineRecord(routine) ? unitIndexes_[routine.file] : anonymousUnit_,
         .name = pages_.NameIndex(routine.name)});
  }

  // The order gives the indexes a meaning that WriteContainedModules needs: a placeholder at 0,
  // the program, the units, the anonymous unit and then the routines. With two units, the program
  // is 1, the units are 2 and 3, the anonymous unit is 4 and the routines start at 5. An index
  // above anonymousUnit_ is thus a routine.
  void BuildModules() {
    AddModule({});
    AddModule({.kind = SymModuleKind::Program});
    for (const ObjectFile* file : units_) unitIndexes_[file] = AddUnit(file->fullName);
    anonymousUnit_ = AddUnit(link_.names.Find(kAnonymousUnitName));
    for (const LinkObject* routine : LinkPPC_ListRoutines(link_)) AddRoutine(*routine);

    const uint16_t first = anonymousUnit_ + 1;
    // Without routines the last module is the anonymous unit, one below `first`. The maximum then
    // makes both ends equal, so that the range never runs backwards.
    const uint16_t last = std::max<size_t>(first, modules_.size() - 1);
    pages_.BeginTable(pages_.Header().resources, Record_Size<SymResource>());
    pages_.AddEntry(SymResource{.type = FourCC("CODE"),
                                .firstModule = first,
                                .lastModule = last,
                                .size = link_.layout.codeSize});
    pages_.AddEntry(SymResource{.type = FourCC("DATA"), .size = link_.layout.dataSize});
    pages_.EndTable();
  }

  // The program's list also has the global routines of each unit but the anonymous one.
  void WriteContainedModules() {
    // Only the program and the units can be parents, so the lists end at the anonymous unit.
    std::vector<std::vector<uint16_t>> children(anonymousUnit_ + 1);
    for (size_t i = kSymRootModule + 1; i < modules_.size(); ++i) {
      children[modules_[i].parent].push_back(i);
    }
    const auto list = [&](uint16_t i) { pages_.AddEntry(SymNamedIndex{i, modules_[i].name}); };

    pages_.BeginTable(pages_.Header().containedModules, Record_Size<SymNamedIndex>());
    for (size_t parent = kSymRootModule; parent < children.size(); ++parent) {
      // A module without children keeps its default for containedModules and gets no end entry.
      if (children[parent].empty()) continue;
      modules_[parent].containedModules = pages_.Narrow(pages_.CurrentIndex());
      for (const uint16_t child : children[parent]) {
        list(child);
        // Skips the anonymous unit, and also the routines when the parent is a unit. Routines have
        // no list in `children`, so going on would read past its end.
        if (child >= anonymousUnit_) continue;
        for (const uint16_t routine : children[child]) {
          if (modules_[routine].scope == SymScope::Global) list(routine);
        }
      }
      pages_.AddEntry(SymEndEntry{});
    }
    pages_.EndTable();
  }

  void WriteFiles() {
    std::vector<const LinkObject*> routines = routines_;
    std::erase_if(routines, [](const LinkObject* routine) { return !HasRoutineRecord(*routine); });
    // Brings the routines of each source file together, in the order of their declarations. The
    // sort works on a copy, because the statements and variables follow the reading order of
    // routines_.
    ShellSort(routines, [](const LinkObject* routine) {
      return std::pair(routine->sourceFile->name->id, routine->declaration);
    });

    std::vector<SymNamedIndex> files;
    pages_.BeginTable(pages_.Header().fileReferences, Record_Size<SymSourceFile>());
    for (const LinkSourceFile* source = nullptr; const LinkObject* routine : routines) {
      if (routine->sourceFile != source) {
        // Ends the list of the file before. The first time, the exchange returns null and there is
        // no list to end.
        if (std::exchange(source, routine->sourceFile)) pages_.AddEntry(SymEndEntry{});
        const uint32_t name = pages_.NameIndex(source->name);
        // Later tables name a source file by the index of this entry, not by its place in the
        // table of files.
        fileIndexes_[source] = pages_.Narrow(pages_.AddEntry(
            SymSourceFile{.name = name, .modificationTime = source->modificationTime}));
        files.push_back({fileIndexes_[source], name});
      }
      pages_.AddEntry(SymSourceRoutine{routineIndexes_[routine], routine->declaration});
    }
    // Ends the list of the last file.
    pages_.AddEntry(SymEndEntry{});
    pages_.EndTable();

    pages_.BeginTable(pages_.Header().files, Record_Size<SymNamedIndex>());
    for (const SymNamedIndex& file : files) pages_.AddEntry(file);
    pages_.AddEntry(SymEndEntry{});
    pages_.EndTable();
  }

  // Statements and variables both use this entry, and it goes to the table that is open. Besides
  // choosing the file, it sets the position from which the next distance counts.
  uint32_t AddFileChange(uint16_t fileReference, uint32_t position) {
    return pages_.AddEntry(SymFileChange{.fileReference = fileReference, .sourceOffset = position});
  }

  void WriteStatements() {
    pages_.BeginTable(pages_.Header().statements, Record_Size<SymStatement>());
    for (const LinkObject* routine : routines_) {
      if (HasRoutineRecord(*routine)) WriteStatementsOf(*routine);
    }
    pages_.EndTable();
  }

  void WriteStatementsOf(const LinkObject& routine) {
    const SymFunctionRecord record = RoutineRecord(routine);
    const uint16_t index = routineIndexes_[&routine];
    // The reference stays valid because BuildModules added the last module, so the vector no
    // longer grows.
    SymModule& module = modules_[index];
    module.kind = record.returnsValue ? SymModuleKind::Function : SymModuleKind::Procedure;
    module.fileReference = fileIndexes_[routine.sourceFile];
    module.sourceStart = routine.declaration;
    module.sourceEnd = record.endPosition;

    module.firstStatement = AddFileChange(module.fileReference, module.sourceStart);
    for (uint32_t position = module.sourceStart; const SymbolicsLine& line : record.lines) {
      const std::optional<int16_t> distance = ShortDistance(position, line.sourcePosition);
      // A distance that doesn't fit 16 bits is replaced by an entry with the full position, and
      // the statement then has distance 0. From 100 to 40100 is 40000, more than 32767, so the
      // list moves to 40100 first.
      if (!distance) AddFileChange(module.fileReference, line.sourcePosition);
      pages_.AddEntry(SymStatement{index, distance.value_or(0), line.codeOffset});
      position = line.sourcePosition;
    }
    // The range of statements includes its end entry.
    module.lastStatement = pages_.AddEntry(SymEndEntry{});
  }

  void WriteVariables() {
    pages_.BeginTable(pages_.Header().variables, SymVariable::kSlotSize);
    VariableList globals;
    // One list, that of the program, holds the global data of all units. Static data gets a list
    // for each unit.
    for (const ObjectFile* file : units_) ListData(globals, *file, /*local=*/false);
    modules_[kSymRootModule].variables = EndList(globals);

    for (const ObjectFile* file : units_) {
      VariableList statics;
      ListData(statics, *file, /*local=*/true);
      modules_[unitIndexes_[file]].variables = EndList(statics);
    }
    for (const LinkObject* routine : routines_) WriteVariablesOf(*routine);
    pages_.EndTable();
  }

  // The first move opens the list, so every list starts with an entry that gives its file and
  // position.
  void MoveList(VariableList& list, uint16_t fileReference, uint32_t position) {
    const uint32_t index = AddFileChange(fileReference, position);
    if (list.first == 0) list.first = index;
    list.position = position;
  }

  uint32_t EndList(const VariableList& list) {
    if (list.first != 0) pages_.AddEntry(SymEndEntry{});
    return list.first;
  }

  void ListData(VariableList& list, const ObjectFile& file, bool local) {
    for (const LinkObject* data : file.symbols) {
      if (!IsPlaced(*data) || data->local != local) continue;
      if (!IsTypedData(*data) || IsCompilerMade(*data)) continue;
      // The exchange comes first, so the file is noted even when the distance isn't tested. A new
      // list has no file yet and therefore always moves before its first variable.
      if (std::exchange(list.file, &file) != &file ||
          !ShortDistance(list.position, data->declaration)) {
        MoveList(list, fileIndexes_[file.sourceFile], data->declaration);
      }
      // Always has a value: either the distance was just tested, or the list moved to this very
      // position and the distance is 0. For declarations at 200 and then 260, the second stores
      // 60.
      AddData(*data, *ShortDistance(list.position, data->declaration));
      list.position = data->declaration;
    }
  }

  uint16_t TypeOf(const ObjectFile& file, uint32_t index, uint32_t size) const {
    return pages_.Narrow(types_.MapTypeIndex(file, index, size));
  }

  void AddData(const LinkObject& data, int16_t sourceDistance) {
    pages_.AddEntry(SymVariable{.type = TypeOf(*data.file, data.symbolics, data.size),
                                .name = pages_.NameIndex(data.name),
                                .sourceDistance = sourceDistance,
                                .scope = data.local ? SymScope::Local : SymScope::Global,
                                .location = data.offset});
  }

  void AddLocal(const ObjectFile& file, const SymbolicsVariable& local) {
    // A name of 0 or below, read as a signed number, means that the variable has none. It mustn't
    // be used as an index into nameMap.
    const bool hasName = static_cast<int32_t>(local.name) > 0;
    pages_.AddEntry(SymVariable{.type = TypeOf(file, local.type, 0),
                                .name = hasName ? pages_.NameIndex(file.nameMap[local.name]) : 0,
                                .storageKind = local.isParameter,
                                .storageClass = static_cast<uint8_t>(local.storage),
                                .location = static_cast<uint32_t>(local.location)});
  }

  // A routine's list has its locals, and then the variables that its code uses.
  void WriteVariablesOf(const LinkObject& routine) {
    SymModule& module = modules_[routineIndexes_[&routine]];
    VariableList list;
    // Opens the list at the first variable found, so a routine without any keeps 0. The position
    // is the start of the routine, as set by WriteStatementsOf.
    const auto open = [&] {
      if (list.first == 0) MoveList(list, module.fileReference, module.sourceStart);
    };
    for (const SymbolicsVariable& local : RoutineRecord(routine).variables) {
      open();
      AddLocal(*routine.file, local);
    }
    std::unordered_set<const LinkObject*> listed;
    for (const ObjectLink& reference : routine.references) {
      const LinkObject* data = VariableReached(reference);
      // Code may refer to a variable many times, but it is listed once.
      if (!data || !listed.insert(data).second) continue;
      // Comes before the test for compiler-made data, so a routine that reaches nothing else still
      // gets a list, with no variables in it.
      open();
      if (!IsCompilerMade(*data)) AddData(*data, 0);
    }
    module.variables = EndList(list);
  }

  void WriteModules() {
    pages_.BeginTable(pages_.Header().modules, Record_Size<SymModule>());
    // Leaves out the placeholder at index 0, so the table starts with the program.
    for (const SymModule& module : std::span(modules_).subspan(1)) pages_.AddEntry(module);
    pages_.EndTable();
  }

  // Must stay the first member. Its initializer interns the last names, and types_ is constructed
  // from it.
  const std::vector<const NameEntry*> anonymousNames_;
  const LinkState& link_;
  SymPages pages_;
  SymTypeMerger types_;
  std::vector<const ObjectFile*> units_;     // the live objects with symbolics
  std::vector<const LinkObject*> routines_;  // theirs, in reading order
  std::vector<SymModule> modules_;           // by index
  uint16_t anonymousUnit_ = 0;
  std::unordered_map<const ObjectFile*, uint16_t> unitIndexes_;
  std::unordered_map<const LinkObject*, uint16_t> routineIndexes_;
  std::unordered_map<const LinkSourceFile*, uint16_t> fileIndexes_;
};

}  // namespace

void SymFile_Write(LinkState& link) {
  const FileSpec& file = link.settings.symbolicsFile;
  LinkMsg_Progress(LinkMessage::Writing, file.Path());
  // The temporary SymWriter owns the pages and lives until the end of this statement, so the bytes
  // that Write returns last until the file is written.
  LinkPPC_WriteFile(file, SymWriter(link).Write(), kSymbolicsFile, LinkMessage::CantWriteSymFile);
}
