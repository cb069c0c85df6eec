// kzdisx86 lists a COFF object: its symbols, and its code, data and resource sections.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "common/formats/COFF.h"
#include "common/formats/Record.h"
#include "common/host/CLFileOps.h"
#include "dumpers/common/Dumper.h"
#include "dumpers/x86/X86Disasm.h"

namespace {

constexpr DumperTraits kTraits = {
    .banner = "Orvane disassembler for QoOS on x86.",
    .helpHead =
        "\nkzdis           # Orvane disassembler for QoOS on x86\n"
        "kzdis [options...] objectFile [> dump] [> &progressfile]\n",
    .helpOptions = R"(    -help                   # display help file
    -p                      # progress information
    -version                # display tool's version information
)",
    .fileKindTest = FileKind_ForX86,
};

constexpr size_t kBytesPerLine = 16;

struct Symbol {
  COFFSymbol record;
  std::string name;  // empty for an auxiliary record

  bool IsShown() const { return !name.empty() && name[0] != '.' && name.find('$') == name.npos; }
};

class ObjectLister {
 public:
  explicit ObjectLister(ByteSpan bytes) : file_(bytes, Endian::Little) {
    ByteReader reader = file_;
    const auto header = Record_Read<COFFFileHeader>(reader);
    if (header.machine != COFFFileHeader::kMachineI386) throw MalformedInput();
    reader.Skip(header.optionalHeaderSize);
    sections_ = Record_ReadArray<COFFSectionHeader>(reader, header.sectionCount);
    ReadSymbols(header);
  }

  std::string DisX86_DumpObject() {
    out_.Add("SYMBOL NAMES:\n\n");
    int number = 0;
    for (const Symbol& symbol : symbols_) {
      if (symbol.IsShown()) out_.Print("\t%4d: %s\n", ++number, symbol.name.c_str());
    }
    Rule();
    for (size_t i = 0; i < sections_.size(); ++i) ListSection(i);
    return std::move(out_.text);
  }

 private:
  void ReadSymbols(const COFFFileHeader& header) {
    ByteReader table = file_.At(header.symbolsOffset);
    const auto records = Record_ReadArray<COFFSymbol>(table, header.symbolCount);
    symbols_.resize(records.size());
    for (size_t i = 0; i < records.size(); i += 1 + records[i].auxCount) {
      const COFFName& name = records[i].name;
      Symbol& symbol = symbols_[i];
      symbol.record = records[i];
      symbol.name = name.IsInStringTable()
                        ? file_.At(table.Position() + name.StringOffset()).CString()
                        : name.Text();
      if (!symbol.IsShown()) continue;
      definitions_[symbol.record.section].push_back(&symbol);
      symbolsByPlace_.try_emplace({symbol.record.section, symbol.record.value}, &symbol);
    }
  }

  void Rule() { out_.Add(std::string(80, '=') + '\n'); }

  ByteSpan Contents(const COFFSectionHeader& section) const {
    return file_.Slice(section.dataOffset, section.size).All();
  }

  static bool IsCode(const COFFSectionHeader& section) {
    return section.name.Text().starts_with(".text");
  }

  void ListSection(size_t index) {
    const COFFSectionHeader& section = sections_[index];
    const std::string name(section.name.Text());
    if (!IsCode(section) && !name.starts_with(".data") && !name.starts_with(".rsrc")) return;
    out_.Print("SECTION SIZE = %08X; NAME = %s\n", section.size, name.c_str());
    if (IsCode(section)) {
      ListCode(section, CodeEnd(index));
    } else {
      out_.Add("\n");
      DisX86_HexDump(Contents(section), 0);
      out_.Add("\n");
    }
    DisX86_DumpDefinedSymbols(index + 1);
    Rule();
  }

  // A function's exception data follows its code. The next ".exc$BBB" points to the range table
  // there, which holds the size of the code unless it is empty.
  uint32_t CodeEnd(size_t index) const {
    const ByteReader code(Contents(sections_[index]), Endian::Little);
    const auto next = std::find_if(
        sections_.begin() + index + 1, sections_.end(),
        [](const auto& each) { return IsCode(each) || each.name.Text() == ".exc$BBB"; });
    if (next == sections_.end() || IsCode(*next) || next->size < 8) return code.Size();
    const uint32_t table = ByteReader(Contents(*next), Endian::Little).At(4).U32();
    if (table >= code.Size()) return code.Size();
    if (code.At(table).U8() % 2 != 0 || !code.Contains(table + 1, 4)) return table;
    const uint32_t end = code.At(table + 1).U32();
    return end > code.Size() ? code.Size() - 1 : end;
  }

  void ListCode(const COFFSectionHeader& section, uint32_t end) {
    std::unordered_map<uint32_t, const Symbol*> targets;
    ByteReader table = file_.At(section.relocationsOffset);
    for (const auto& relocation :
         Record_ReadArray<COFFRelocation>(table, section.relocationCount)) {
      if (relocation.symbolIndex >= symbols_.size()) throw MalformedInput();
      targets.try_emplace(relocation.offset, &symbols_[relocation.symbolIndex]);
    }
    const auto nameRelocation = [&](uint32_t offset, uint32_t value) -> std::optional<std::string> {
      const auto target = targets.find(offset);
      if (target == targets.end()) return std::nullopt;
      return TargetName(*target->second, value);
    };

    for (X86DisasmState state{Contents(section).first(end), nameRelocation}; state.offset < end;) {
      out_.Print("\n%.8X: ", state.offset);
      out_.Add(X86Disasm_Next(state));
    }
    out_.Add("\n\n");
    if (end == section.size) return;
    out_.Add("\nEXCEPTION TABLE:\n\n");
    DisX86_HexDump(Contents(section).subspan(end), end);
    out_.Add("\n\n");
  }

  // A reference into the data section is shown by the symbol that lies there.
  const std::string& TargetName(const Symbol& target, uint32_t value) const {
    const auto found = symbolsByPlace_.find({target.record.section, value});
    return target.name == ".data" && found != symbolsByPlace_.end() ? found->second->name
                                                                    : target.name;
  }

  void DisX86_HexDump(ByteSpan bytes, size_t firstOffset) {
    for (size_t start = 0; start < bytes.size(); start += kBytesPerLine) {
      const ByteSpan line = bytes.subspan(start, std::min(kBytesPerLine, bytes.size() - start));
      out_.Print("%s%08zX: ", start == 0 ? "" : "\n", firstOffset + start);
      for (uint8_t byte : line) out_.Print("%02X ", byte);
      out_.text.append(3 * (kBytesPerLine - line.size()) + 4, ' ');
      for (uint8_t byte : line) out_.text += Dumper_Printable(byte);
    }
    out_.Add("\n");
  }

  void DisX86_DumpDefinedSymbols(uint16_t section) {
    if (!definitions_[section].empty()) out_.Add("DEFINED SYMBOLS:\n\n");
    for (const Symbol* symbol : definitions_[section]) {
      out_.Print("offset = %08X; type = %04X; class = %04X; name = %s\n", symbol->record.value,
                 symbol->record.type, unsigned(symbol->record.storageClass), symbol->name.c_str());
    }
  }

  ByteReader file_;
  std::vector<COFFSectionHeader> sections_;
  std::vector<Symbol> symbols_;
  std::unordered_map<uint16_t, std::vector<const Symbol*>> definitions_;  // by section
  std::map<std::pair<uint16_t, uint32_t>, const Symbol*> symbolsByPlace_;
  Listing out_;
};

ExitStatus DisX86_DumpFile(const DumperInput& input) try {
  if (input.kind != kFileKindCoffObject) throw MalformedInput();
  Dumper_ShowReading(input);
  OwnedHandle contents;
  if (const status_t error = CLFileOps_ReadWholeFile(input.spec, contents)) {
    CLOptions_ReportPathError("", input.spec.Path(), error);
    return ExitStatus::Errors;
  }
  return Dumper_Deliver(ObjectLister(contents->Bytes()).DisX86_DumpObject());
} catch (const MalformedInput&) {
  Dumper_Error("Unknown file type");
  return ExitStatus::Errors;
} catch (const std::bad_alloc&) {
  Dumper_OutOfMemory();
}

}  // namespace

int main(int argc, char** argv) {
  CLMain_Exit(
      DisX86_DumpFile(Dumper_Start(argc, argv, kTraits, [](ArgumentCursor&) { return false; })));
}
