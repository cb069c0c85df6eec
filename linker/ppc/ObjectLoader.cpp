/*
 * Turns the inputs into object records and symbols, in command-line order. Each input gets a
 * record; containers are then followed down to their objects, and the hunks of each object are
 * walked in a single pass that enters symbols and attaches their references. Mapping and decoding
 * come from ReadAhead, whose results must be taken in exactly the order in which this walk asks
 * for them. One local symbol table is open at a time, so it has to be closed at the end of each
 * part before another part enters its locals.
 */
#include "linker/ppc/ObjectLoader.h"

#include <algorithm>

#include "linker/ppc/ClassOptimization.h"
#include "linker/ppc/LinkSymbols.h"
#include "linker/ppc/ReadAhead.h"

namespace {

// Callers hold the returned reference, and members point to their container, while more objects
// are added. The list must therefore never move its elements.
ObjectFile& AddObject(LinkState& link, ObjectFile object) {
  link.memory.objectFiles += sizeof object;
  return link.objects.emplace_back(std::move(object));
}

// The table goes by name alone: the first modification time given for a name stays, and a later
// call with another time gets the first record.
const LinkSourceFile* LinkPPC_FindSourceFile(LinkState& link, const NameEntry* name,
                                             uint32_t modificationTime) {
  return &link.sourceFiles.try_emplace(name, name, modificationTime).first->second;
}

// A code layout outranks the class, which then matters just for telling glue from other code. For
// data the class decides first, so a TC symbol goes to the TOC even if its layout is
// uninitialized; a class that isn't listed, such as RW, is placed by layout.
Section SectionOf(HunkLayout layout, MappingClass mappingClass) {
  using enum MappingClass;
  if (layout == HunkLayout::Code) return mappingClass == GL ? Section::Glue : Section::Code;
  switch (mappingClass) {
    case RO: return Section::ReadOnlyData;
    case TC:
    case TC0: return Section::TOCEntries;
    case DS: return Section::Descriptors;
    case TI: return Section::ExceptionIndex;
    case TB: return Section::ExceptionTables;
    case TD: return Section::TOCData;
    default:
      return layout == HunkLayout::InitializedData ? Section::InitializedData
                                                   : Section::UninitializedData;
  }
}

// Whatever its record says, a TOC entry belongs to its object and the anchor to all.
bool IsLocalDefinition(HunkKind kind, MappingClass mappingClass) {
  if (mappingClass == MappingClass::TC) return true;
  if (mappingClass == MappingClass::TC0) return false;
  return kind == HunkKind::LocalCode || kind == HunkKind::LocalUData ||
         kind == HunkKind::LocalIData;
}

bool IsEntryPoint(HunkKind kind) {
  return kind == HunkKind::GlobalEntry || kind == HunkKind::LocalEntry;
}

bool IsSupportedReference(HunkKind kind) {
  // The range test depends on the order of the enumerators: a kind added between these two counts
  // as supported.
  return (kind >= HunkKind::Xref16Bit && kind <= HunkKind::Xref32BitRL) ||
         kind == HunkKind::Xref16BitRel;
}

// Walks the records of one object. A library break or an import container among them begins
// another object record.
class ObjectReader {
 public:
  // `whole_` stays on the record of the entire object, which holds the name map and the header's
  // flags, while `file_` moves on to each new part. They start out the same.
  ObjectReader(LinkState& link, ObjectFile& file, const PowerObject& object)
      : link_(link), object_(object), whole_(file), file_(&file) {}

  void Read() {
    MakeNameMap();
    ReadHeader();
    // The step past a hunk is taken before the hunk is read, so that ReadDefinition finds `next_`
    // on the first record that belongs to the definition and can move it on. The loop has no other
    // bound than the End record.
    for (next_ = object_.hunks.data(); next_->kind != HunkKind::End;) ReadHunk(*next_++);
    LinkPPC_CloseLocalTable(link_, *file_);
  }

 private:
  const NameEntry* Name(uint32_t id) const { return whole_.nameMap[id]; }

  void MakeNameMap() {
    const auto map = link_.heap.NewSpan<const NameEntry*>(object_.names.size());
    // Names are numbered from 1. Id 0 means no name, as in a source break that returns to the
    // object's own source.
    for (size_t id = 1; id < map.size(); ++id) {
      map[id] = link_.names.InternWithHash(object_.names[id].text, object_.names[id].hash);
    }
    whole_.nameMap = map;
  }

  void ReadHeader() {
    const ObjFileHeader& header = object_.header;
    whole_.classOptimized = header.flags & kObjClassOptimized;
    // Weak and init-before may already be set from the input's own settings, so the header can add
    // them but not take them away.
    whole_.weak |= bool(header.flags & kObjWeak);
    whole_.initBefore |= bool(header.flags & kObjInitBefore);
    whole_.isImportContainer = header.flags & kObjImportContainer;
    whole_.oldImplementationVersion = header.oldImplementationVersion;
    whole_.currentVersion = header.currentVersion;

    if (object_.symbolics.empty()) return;
    whole_.symbolics = object_.symbolics;
    link_.memory.symbolics += object_.symbolics.size();
    // Reached only by an object with symbolics. In others `sourceFile_` stays null until a source
    // break names a file.
    sourceFile_ = whole_.sourceFile =
        LinkPPC_FindSourceFile(link_, whole_.fullName, whole_.modificationTime);
  }

  // Entry points, references and method references are consumed by ReadDefinition. One that turns
  // up here follows no definition that could own it, and is malformed input like any unknown kind.
  void ReadHunk(const Hunk& hunk) {
    if (std::holds_alternative<Definition>(hunk.fields)) return ReadDefinition(hunk);
    switch (hunk.kind) {
      case HunkKind::Segment:
        segment_ = Name(hunk.As<SegmentHunk>().name);
        link_.segmentsSeen = true;
        return;
      case HunkKind::Import: return ReadImport(hunk.As<ImportHunk>());
      case HunkKind::LibraryBreak: return BeginPart();
      case HunkKind::ImportContainer: return ReadImportContainer(hunk.As<ImportContainerHunk>());
      case HunkKind::SourceBreak: return ReadSourceBreak(hunk.As<SourceBreakHunk>());
      case HunkKind::ClassDef:
        return LinkPPC_ReadClassDef(link_, *file_, hunk.As<ClassDefinition>());
      case HunkKind::ForceActive: forceActive_ = true; return;
      default: throw MalformedInput();
    }
  }

  void BeginPart() {
    // References to locals are bound within their own part, so the old table is closed while
    // `file_` still names that part. The new part shares the name map, since the ids are those of
    // the whole object. Symbolics aren't passed on, so definitions in it get kNoSymbolics.
    LinkPPC_CloseLocalTable(link_, *file_);
    file_ = &AddObject(link_, {.leafName = whole_.leafName,
                               .fullName = whole_.fullName,
                               .container = whole_.container,
                               .fileNumber = whole_.fileNumber,
                               .classOptimized = whole_.classOptimized,
                               .nameMap = whole_.nameMap});
  }

  void ReadImportContainer(const ImportContainerHunk& record) {
    BeginPart();
    file_->leafName = Name(record.name);
    file_->isImportContainer = true;
    // The container is weak if either the whole object or its own record says so; the versions
    // come from the record alone.
    file_->weak = whole_.weak || (record.flags & ImportContainerHunk::kAutoWeak);
    file_->initBefore = whole_.initBefore;
    file_->oldImplementationVersion = record.oldImplementationVersion;
    file_->currentVersion = record.currentVersion;
  }

  void ReadSourceBreak(const SourceBreakHunk& record) {
    sourceFile_ = record.name == 0
                      ? whole_.sourceFile
                      : LinkPPC_FindSourceFile(link_, Name(record.name), record.modificationTime);
  }

  LinkObject& NewSymbol(uint32_t name, MappingClass mappingClass, Section section) {
    LinkObject& symbol = LinkPPC_NewSymbol(link_, *file_, Name(name), mappingClass, section);
    // Clearing the flag limits a ForceActive record to the next symbol made. Ahead of a definition
    // with entry points, that is the definition and not its entries.
    symbol.forcedActive = std::exchange(forceActive_, false);
    return symbol;
  }

  bool Enter(LinkObject& symbol) {
    return symbol.local ? LinkPPC_EnterLocalSymbol(link_, symbol)
                        : LinkPPC_EnterGlobalSymbol(link_, symbol);
  }

  void ReadImport(const ImportHunk& record) {
    // Imports belong in import containers and definitions outside them; ReadDefinition makes the
    // opposite check.
    if (!file_->isImportContainer) throw MalformedInput();
    LinkObject& symbol = NewSymbol(record.name, record.mappingClass, Section::Code);
    symbol.imported = true;
    Enter(symbol);
  }

  // definition: code-or-data entry* reference* method-reference*
  void ReadDefinition(const Hunk& hunk) {
    if (file_->isImportContainer) throw MalformedInput();
    const auto& [record, contents] = hunk.As<Definition>();
    const HunkLayout layout = DescribeHunk(hunk.kind).layout;
    const bool isCode = layout == HunkLayout::Code;

    LinkObject& symbol =
        NewSymbol(record.name, record.mappingClass, SectionOf(layout, record.mappingClass));
    symbol.contents = contents;
    symbol.size = record.size;
    // An alignment of 0 becomes 1, so later rounding has a usable value.
    symbol.alignment = std::max<uint32_t>(record.Alignment(), 1);
    // Must be settled before Enter, which chooses the table by it.
    symbol.local = IsLocalDefinition(hunk.kind, record.mappingClass);
    symbol.overridable = record.flags & kHunkOverload;
    symbol.multiDef = record.flags & kHunkMultiDef;
    // Takes both the mark in the record and the setting from the export options.
    symbol.exported = (record.flags & kHunkExported) && link_.settings.exportPragmaFlag;
    symbol.segment = isCode ? segment_ : nullptr;
    symbol.sourceFile = sourceFile_;
    symbol.symbolics = file_->symbolics.empty() ? kNoSymbolics : record.symbolics;
    symbol.declaration = record.declaration;
    link_.memory.contents += contents.size();

    const bool entered = Enter(symbol);
    // The records that follow are read even if the symbol wasn't entered. Left in place, they
    // would reach ReadHunk, which would reject them.
    ReadEntryPoints(symbol);
    // Say `foo` loses to an earlier definition but its entry point `bar` is new. `bar` is an
    // offset into the bytes of this `foo`, so they are kept although the name `foo` leads
    // elsewhere.
    if (!entered && symbol.hasEntryPoints) KeepForEntryPoints(symbol);
    ReadReferences(symbol);
    if (isCode) ReadMethodRefs(symbol);
  }

  void ReadEntryPoints(LinkObject& parent) {
    for (; IsEntryPoint(next_->kind); ++next_) {
      const auto& record = next_->As<EntryHunk>();
      LinkObject& entry = NewSymbol(record.name, parent.mappingClass, parent.section);
      entry.parent = &parent;
      entry.offset = record.offset;
      entry.local = next_->kind == HunkKind::LocalEntry;
      // An entry that loses its name to another definition gives the parent no reason to be kept,
      // so it doesn't count.
      if (Enter(entry)) parent.hasEntryPoints = true;
    }
  }

  // Another definition has taken the name, but the entry points still need these bytes.
  void KeepForEntryPoints(LinkObject& symbol) {
    // The symbol goes straight into the object's list and into no table, so no reference can find
    // it by name. Local and unexported, it doesn't compete with the definition that prevailed.
    symbol.local = true;
    symbol.exported = false;
    file_->symbols.push_back(&symbol);
  }

  void ReadReferences(LinkObject& symbol) {
    // The buffer is a member so that its storage serves one symbol after another;
    // LinkPPC_SetReferences copies what the symbol keeps.
    references_.clear();
    for (; IsSupportedReference(next_->kind); ++next_) {
      const auto& record = next_->As<XrefHunk>();
      // The target is null for now, and is bound once the definitions are known.
      references_.push_back(
          {Name(record.name), nullptr, record.offset, next_->kind, record.mappingClass});
    }
    if (!std::ranges::is_sorted(references_, {}, &ObjectLink::offset)) {
      // The sort is stable so that references to the same offset keep their order: offsets 8, 4, 4
      // become 4, 4, 8 with the two fours as they were recorded.
      std::ranges::stable_sort(references_, {}, &ObjectLink::offset);
    }
    LinkPPC_SetReferences(link_, symbol, references_);
  }

  void ReadMethodRefs(LinkObject& symbol) {
    for (; next_->kind == HunkKind::MethodRef; ++next_) {
      // Each record is put in front of the chain, so the list ends up in reverse order. The
      // methods are copied to the heap because the decoded object is reused after the read.
      const auto& record = next_->As<MethodCalls>();
      symbol.methodReferences =
          link_.heap.Copy(MethodReference{symbol.methodReferences, Name(record.className),
                                          link_.heap.CopySpan<uint16_t>(record.methods)});
    }
  }

  LinkState& link_;
  const PowerObject& object_;
  ObjectFile& whole_;
  ObjectFile* file_;  // the part being read
  const Hunk* next_ = nullptr;
  const NameEntry* segment_ = nullptr;
  const LinkSourceFile* sourceFile_ = nullptr;
  bool forceActive_ = false;
  std::vector<ObjectLink> references_;
};

void NameAfter(LinkState& link, ObjectFile& file, const ObjContainerMember& member) {
  file.leafName = link.names.InternNumbered(member.name);
  file.fullName = link.names.InternNumbered(member.path);
  file.modificationTime = member.time;
}

// An object file is a container of one object, and goes by the name of its source. What the walk
// meets comes decoded, in its order, from `ahead`.
void ReadObjectOrContainer(LinkState& link, ObjectFile& file, ReadAhead& ahead) {
  ReadAhead::Contents contents = ahead.TakeContents();
  if (contents.object) {
    // The object goes back to be decoded into again, so nothing that outlives Read may point into
    // its own storage.
    ObjectReader(link, file, *contents.object).Read();
    return ahead.Recycle(std::move(contents.object));
  }
  const std::vector<ObjContainerMember>& members = contents.members;
  // A container whose single member is an object adds no level: the member takes over the input's
  // record. With three members, or one that is itself a container, each gets a new record that
  // points to this one as its container.
  const bool isObjectFile = members.size() == 1 && ObjConvert_IsObject(members[0].data);
  for (const ObjContainerMember& member : members) {
    ObjectFile& record =
        isObjectFile ? file : AddObject(link, {.container = &file, .fileNumber = file.fileNumber});
    // Has to precede the read, since the header looks up the source file by the record's name and
    // time.
    NameAfter(link, record, member);
    ReadObjectOrContainer(link, record, ahead);
  }
}

}  // namespace

void LinkPPC_CreateLinkerObject(LinkState& link) {
  const NameEntry* name = link.names.InternNumbered("*Linker-Generated*");
  AddObject(link, {.leafName = name, .fullName = name});
}

void LinkPPC_LoadObjects(LinkState& link, std::span<LinkInput> inputs) {
  uint32_t fileNumber = 0;
  ReadAhead ahead(inputs);
  // The mapping has already been done or is under way in `ahead`, so the loader is handed the
  // outcome instead of mapping the file a second time.
  const auto map = [&](LinkInput&) { return ahead.TakeMapping(); };
  for (LinkInput& input : inputs) {
    // Moves `ahead` to this input, and must come before anything is taken for it.
    ahead.NextInput();
    // Weak and init-before are taken over for imported libraries alone; an object container has
    // them from its records.
    const bool isImported = input.file->kind != kFileKindContainer;
    ObjectFile& file =
        AddObject(link, {.leafName = link.names.InternNumbered(input.LeafName()),
                         .fullName = link.names.InternNumbered(input.FullName(link.settings)),
                         .fileNumber = ++fileNumber,
                         .modificationTime = input.file->modificationTime,
                         .weak = isImported && input.file->weak,
                         .initBefore = isImported && input.file->initBefore});
    LinkPPC_LoadObjectData(input, map);
    ReadObjectOrContainer(link, file, ahead);
  }
}
