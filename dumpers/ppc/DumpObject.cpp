// Walks the containers and hunks of a file and lists what the options select.
#include <algorithm>

#include "common/formats/ObjContainer.h"
#include "common/support/ByteReader.h"
#include "common/support/Text.h"
#include "dumpers/ppc/DisPPC.h"

namespace {

constexpr size_t kBytesPerLine = 16;

HunkLayout LayoutOf(const Hunk& hunk) { return DescribeHunk(hunk.kind).layout; }

// The names of the first kinds are padded, so that what follows them lines up.
std::string KindName(HunkKind kind) {
  const int width = kind >= HunkKind::Xref16BitLo ? 19 : kind <= HunkKind::LibraryBreak ? 18 : 0;
  return Text_Format("%-*s", width, DescribeHunk(kind).name.data());
}

const char* ClassName(MappingClass mappingClass) {
  const size_t index = size_t(mappingClass);
  return index < std::size(kMappingClassNames) ? kMappingClassNames[index].data() : "???";
}

void DumpHexLine(Listing& out, ByteSpan bytes, size_t offset) {
  const ByteSpan line = bytes.subspan(offset, std::min(kBytesPerLine, bytes.size() - offset));
  out.Print("\n%.8zX: ", offset);
  for (uint8_t byte : line) out.Print("%.2X ", byte);
  out.text.append(3 * (kBytesPerLine - line.size()), ' ');
  out.Add("'");
  for (uint8_t byte : line) out.text += Dumper_Printable(byte);
  out.Add("'");
}

// Long data shows only its start and its last line.
void DumpHex(Listing& out, ByteSpan bytes) {
  constexpr size_t kShownBytes = 1024;
  for (size_t offset = 0; offset < std::min(bytes.size(), kShownBytes); offset += kBytesPerLine) {
    DumpHexLine(out, bytes, offset);
  }
  if (bytes.size() <= kShownBytes) return;
  out.Add("\n  ...");
  DumpHexLine(out, bytes, (bytes.size() - 1) / kBytesPerLine * kBytesPerLine);
}

class ObjectLister {
 public:
  ObjectLister(Listing& listing, DisPPCOptions& settings, ByteSpan bytes, std::string_view path)
      : dump{listing, settings, ObjConvert_ConvertObject(bytes)}, ownPath(path) {}

  void List() {
    if (options.showNames) ListNames();
    if (!options.showCode && !options.showSymbols && !options.showData) return;
    OpenSource(0);
    if (HasSymbols() && options.moduleList.empty()) DisSym_DumpTypes(dump);

    const std::vector<Hunk>& hunks = dump.object.hunks;
    for (auto hunk = hunks.begin(); hunk != hunks.end();) {
      // Definitions take their entries and references along. Any other hunk has none.
      const auto next = std::find_if(hunk + 1, hunks.end(), [](const Hunk& each) {
        return LayoutOf(each) != HunkLayout::Entry && LayoutOf(each) != HunkLayout::Xref;
      });
      const std::span<const Hunk> followers(hunk + 1, next);
      const auto last = std::ranges::find_if(followers, EndsWalk);
      ListHunk(*hunk, {followers.begin(), last});
      if (last != followers.end()) return;
      hunk = next;
    }
    if (DescribeHunk(hunks.back().kind).name.empty()) throw MalformedInput();
  }

 private:
  static bool EndsWalk(const Hunk& hunk) { return hunk.kind >= HunkKind::Xref16BitLo; }

  bool HasSymbols() const { return options.showSymbols && !dump.object.symbolics.empty(); }

  void ListNames() {
    out.Add("\nNames:\n");
    for (uint32_t id = 1; id < dump.object.names.size(); ++id) {
      out.Print("\t%5u: %s\n", id, dump.Name(id).c_str());
    }
  }

  void OpenSource(uint32_t name) {
    if (!options.mixSource) return;
    dump.source = DisPPC_ReadSourceFile(name == 0 ? ownPath : dump.object.names[name].text);
  }

  bool Select(uint32_t name) {
    bool selected = options.moduleList.empty();
    for (WantedModule& module : options.moduleList) {
      if (module.name == dump.object.names[name].text) selected = module.found = true;
    }
    return selected;
  }

  std::string Heading(const Hunk& hunk, uint32_t name) const {
    return "\nHunk:\tKind=" + KindName(hunk.kind) + "  Name=" + dump.NameAndId(name);
  }

  void ListHunk(const Hunk& hunk, std::span<const Hunk> followers) {
    switch (LayoutOf(hunk)) {
      case HunkLayout::Code: return ListCode(hunk, followers);
      case HunkLayout::InitializedData:
      case HunkLayout::UninitializedData: return ListData(hunk, followers);
      case HunkLayout::Segment: return ListSegment(hunk);
      case HunkLayout::Import: return ListImport(hunk);
      case HunkLayout::ImportContainer: return ListImportContainer(hunk);
      case HunkLayout::SourceBreak: return ListSourceBreak(hunk);
      case HunkLayout::MethodRef: return ListMethodCalls(hunk);
      case HunkLayout::ClassDef: return ListClassDefinition(hunk);
      default:
        if (hunk.kind == HunkKind::ForceActive)
          out.Print("\n\nHunk:\tKind=%s\n", KindName(hunk.kind).c_str());
    }
  }

  void ListHeader(const Hunk& hunk) {
    const DefinitionHunk& header = hunk.As<Definition>().header;
    out.Print("\nHunk:\tKind=%s  Align=%u  Class=%-3s Name=%s  Size=%u",
              KindName(hunk.kind).c_str(), header.Alignment(), ClassName(header.mappingClass),
              dump.NameAndId(header.name).c_str(), header.size);
    if (header.flags & (kHunkOverload | kHunkMultiDef | kHunkExported)) out.Add("\n\t\tFlags=");
    if (header.flags & kHunkOverload) out.Add("OVERLOAD ");
    if (header.flags & kHunkMultiDef) out.Add("MULTIDEF ");
    if (header.flags & kHunkExported) out.Add("EXPORTED ");
  }

  // Introduces the symbolics of a hunk that is not itself listed.
  void ListShortHeader(const Hunk& hunk) {
    const DefinitionHunk& header = hunk.As<Definition>().header;
    out.Print("%s  Size=%u", Heading(hunk, header.name).c_str(), header.size);
  }

  void ListCode(const Hunk& hunk, std::span<const Hunk> followers) {
    const Definition& code = hunk.As<Definition>();
    if (!Select(code.header.name)) return;
    if (options.showCode) {
      out.Add(std::exchange(heldSegmentHeading, {}));
      ListHeader(hunk);
      if (segment != 0) out.Print("\n\t\tSegment=\"%s\"", dump.Name(segment).c_str());
      DisPPC_DumpCode(dump, code, followers);
    }
    if (const auto function = HasSymbols() ? dump.Function(code.header) : std::nullopt) {
      if (!options.showCode) ListShortHeader(hunk), out.Add("\n");
      DisPPC_DumpLocals(dump, code.header, *function);
    }
    ListFollowers(followers, options.showCode);
  }

  void ListData(const Hunk& hunk, std::span<const Hunk> followers) {
    const Definition& data = hunk.As<Definition>();
    if (!Select(data.header.name)) return;
    const bool isTable = options.showData && options.showExceptionTables &&
                         LayoutOf(hunk) == HunkLayout::InitializedData &&
                         data.header.mappingClass == MappingClass::TB;
    if (options.showData) {
      ListHeader(hunk);
      isTable ? DisPPC_DumpExceptionTable(out, data.contents) : DumpHex(out, data.contents);
      out.Add("\n");
    }
    if (HasSymbols() && !isTable) {
      if (!options.showData) ListShortHeader(hunk);
      out.Print("\n\t\ttype=%s, source decl offset=%d\n",
                DisSym_TypeText(data.header.symbolics).c_str(), int32_t(data.header.declaration));
    }
    ListFollowers(followers, options.showData);
  }

  void ListFollowers(std::span<const Hunk> followers, bool showEntries) {
    for (const Hunk& hunk : followers) {
      const std::string kind = KindName(hunk.kind);
      if (const auto* entry = std::get_if<EntryHunk>(&hunk.fields); entry && showEntries) {
        out.Print("Entry:\tKind=%s  Name=%s  Offset=$%.8X\n", kind.c_str(),
                  dump.NameAndId(entry->name).c_str(), entry->offset);
      } else if (const auto* xref = std::get_if<XrefHunk>(&hunk.fields); xref && options.showCode) {
        out.Print("XRef:\tKind=%s  Offset=$%.8X  Class=%-3s Name=%s\n", kind.c_str(), xref->offset,
                  ClassName(xref->mappingClass), dump.NameAndId(xref->name).c_str());
      }
    }
  }

  void ListSegment(const Hunk& hunk) {
    segment = hunk.As<SegmentHunk>().name;
    if (!options.showCode) return;
    heldSegmentHeading = Heading(hunk, segment) + '\n';
    if (options.moduleList.empty()) out.Add(std::exchange(heldSegmentHeading, {}));
  }

  void ListImport(const Hunk& hunk) {
    const ImportHunk& import = hunk.As<ImportHunk>();
    if (!options.showData || !Select(import.name)) return;
    out.Print("\nHunk:\tKind=%s  Class=%-3s Name=%s", KindName(hunk.kind).c_str(),
              ClassName(import.mappingClass), dump.NameAndId(import.name).c_str());
  }

  void ListImportContainer(const Hunk& hunk) {
    const ImportContainerHunk& container = hunk.As<ImportContainerHunk>();
    if (!options.showData || !options.moduleList.empty()) return;
    out.Add('\n' + Heading(hunk, container.name));
    if (container.flags & ImportContainerHunk::kAutoWeak) out.Add("\n\t\tFlags=AUTOWEAK ");
    out.Print("\n\t\tOld Def Version:\t%d\n\t\tOld Imp Version:\t%d\n\t\tCurrent Version:\t%d\n",
              container.oldDefinitionVersion, container.oldImplementationVersion,
              container.currentVersion);
  }

  void ListSourceBreak(const Hunk& hunk) {
    const SourceBreakHunk& source = hunk.As<SourceBreakHunk>();
    if (options.moduleList.empty()) {
      out.Print("\n%s  ModDate=%.8X\n", Heading(hunk, source.name).c_str(),
                source.modificationTime);
    }
    OpenSource(source.name);
  }

  void ListMethodCalls(const Hunk& hunk) {
    constexpr size_t kPerLine = 16;
    const MethodCalls& calls = hunk.As<MethodCalls>();
    if (!options.showData) return;
    out.Add(Heading(hunk, calls.className));
    for (size_t i = 0; i < calls.methods.size(); ++i) {
      out.Print("%s\t%d", i % kPerLine == 0 ? "\n\t\tRefs= " : "", calls.methods[i]);
    }
    out.Add("\n");
  }

  void ListClassDefinition(const Hunk& hunk) {
    const ClassDefinition& definition = hunk.As<ClassDefinition>();
    if (!options.showData) return;
    out.Add(Heading(hunk, definition.header.name) + '\n');
    for (const ClassDefBase& base : definition.bases) {
      out.Print("\t\tBase=\"%s\", Bias= %d\n", dump.Name(base.name).c_str(), base.bias);
    }
  }

  ObjectDump dump;
  Listing& out = dump.out;
  DisPPCOptions& options = dump.options;
  std::string_view ownPath;
  uint32_t segment = 0;
  std::string heldSegmentHeading;  // with -m, until a code hunk of the segment is listed
};

void DumpMember(Listing& out, DisPPCOptions& options, ByteSpan bytes, std::string_view path,
                int depth) {
  if (!ObjContainer_IsContainer(bytes)) return ObjectLister(out, options, bytes, path).List();
  for (const ObjContainerMember& member : ObjConvert_ConvertContainer(bytes, depth)) {
    if (!options.noHeader)
      out.Print("\n\n======== %s ========\n\n", std::string(member.path).c_str());
    DumpMember(out, options, member.data, member.path, depth + 1);
  }
}

}  // namespace

std::string ObjectDump::Name(uint32_t id) const {
  constexpr size_t kLongestWhole = 192, kKept = 190;
  const std::string_view name = id == 0 ? "<none>" : object.names[id].text;
  return name.size() <= kLongestWhole ? std::string(name)
                                      : std::string(name.substr(0, kKept)) + '\xC9';
}

std::string ObjectDump::NameAndId(uint32_t id) const {
  return Text_Format("\"%s\"(%u)", Name(id).c_str(), id);
}

std::optional<SymFunctionRecord> ObjectDump::Function(const DefinitionHunk& code) const {
  if (object.symbolics.empty() || int32_t(code.symbolics) <= 0) return std::nullopt;
  ByteReader reader = ByteReader(object.symbolics, Endian::Big).At(code.symbolics);
  return Symbolics_ReadFunction(reader);
}

void DisPPC_DumpContents(Listing& out, DisPPCOptions& options, ByteSpan bytes,
                         std::string_view path) {
  DumpMember(out, options, bytes, path, 0);
}
