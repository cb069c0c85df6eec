// A stab is a symbol whose name is a description, "name:" followed by a letter and a type, and
// whose storage class and value tell where the variable lives. XCOFF counts source positions in
// lines and our objects in bytes, so the source files are read too.
#include "linker/ppc/objects/StabsConverter.h"

#include <algorithm>

#include "linker/ppc/objects/LinkMessages.h"

namespace {

constexpr std::string_view kTypeDescriptors = "Tt";
constexpr std::string_view kVariableDescriptors = "CDGRSVadprv";
// A variable may have no letter, in which case its description starts with the type's number.
constexpr std::string_view kUnlabelledType = "-0123456789";
constexpr std::string_view kIgnoredDescriptors = "FIJLPQcfgm";

bool IsOneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// Splits at the first colon that is not half of a "::".
std::pair<std::string_view, std::string_view> SplitStab(std::string_view text) {
  // For \"A::b:G5\" the colons at 1 and 2 are passed over, and the split at 4 gives \"A::b\" and
  // \"G5\".
  size_t colon = text.find(':');
  while (colon != text.npos && text.substr(colon, 2) == "::") colon = text.find(':', colon + 2);
  // A description is thus at least one character long, which lets callers read its first without a
  // check.
  if (colon == text.npos || colon + 1 == text.size()) throw MalformedInput();
  return {text.substr(0, colon), text.substr(colon + 1)};
}

bool DescribesProcedure(std::string_view description) {
  // Besides the procedure letters, a function whose result is the predefined void (-11) returns
  // nothing.
  return IsOneOf(description[0], "Rp") || description == "f-11" || description == "F-11";
}

bool IsFunction(const XCOFFEntry& symbol) {
  // The count of auxiliary entries tells a function from another code symbol. ReadLines relies on
  // it when it reads the line table's place from there.
  return symbol.csect && symbol.csect->IsCode() && symbol.auxCount == 2;
}

bool IsStaticStorage(XCOFFStorage storage) {
  return storage == XCOFFStorage::GlobalStab || storage == XCOFFStorage::StaticStab;
}

SymbolicsVariable PlaceLocal(const XCOFFEntry& symbol, uint32_t name, uint32_t type) {
  const XCOFFStorage storage = symbol.storage;
  const bool isRegisterParameter = storage == XCOFFStorage::RegisterParameterStab;
  const bool inRegister = isRegisterParameter || storage == XCOFFStorage::RegisterStab;
  // The value is passed on unchanged, as a register number or a stack offset.
  return {name, type, isRegisterParameter || storage == XCOFFStorage::ParameterStab,
          inRegister ? VariableStorage::Register : VariableStorage::StackPointer,
          int32_t(symbol.value)};
}

// A line ends with LF, CR, or both.
std::vector<uint32_t> FindLineStarts(std::string_view text) {
  std::vector<uint32_t> starts;
  for (size_t at = 0; at < text.size();) {
    // A final line end starts no further line: \"a\\r\\nb\\n\" gives the starts 0 and 3.
    starts.push_back(at);
    at = text.find_first_of("\r\n", at);
    if (at != text.npos) at += text.substr(at, 2) == "\r\n" ? 2 : 1;
  }
  return starts;
}

// Of the lines that begin at one instruction, the first in the source is kept.
void SortStatements(std::vector<SymbolicsLine>& lines) {
  // Sorting by code offset and then by source position puts the line to keep first in each run,
  // and unique keeps the first.
  std::ranges::sort(lines, {}, [](const SymbolicsLine& line) {
    return std::pair(line.codeOffset, line.sourcePosition);
  });
  lines.erase(std::ranges::unique(lines, {}, &SymbolicsLine::codeOffset).begin(), lines.end());
}

}  // namespace

StabsConverter::StabsConverter(const XCOFFModule& module, ObjectBuilder& object,
                               const FileSpec& file, bool warnOfMissingSources)
    : module_(module),
      object_(object),
      folder_(file.Path().substr(0, file.Path().size() - file.Leaf().size())),
      warnOfMissingSources_(warnOfMissingSources),
      types_(object) {
  // Leaves room for the header, which WriteRecords fills in at offset 0.
  blockWriter_.Zeros(SymbolicsHeader::kSize);
}

void StabsConverter::ConvertStabs(const FileGroup& group) {
  // Everything gathered for a group is dropped here, so its csects must be described before the
  // next group is converted.
  group_ = {.sourceName = group.sourceName};
  stabTypes_.ForgetNumbers();
  for (Symbols rest = group.symbols; !rest.empty();) {
    const XCOFFEntry& symbol = rest.front();
    // Advanced before the call, because a stab that is continued takes further symbols from the
    // rest.
    rest = rest.subspan(1);
    ConvertSymbol(symbol, rest);
  }
  // Waits until the whole group has been read. A type may use a number that is defined later, and
  // a global's csect may come after its stab.
  for (const Stab& stab : group_.stabs) RecordStab(stab);
}

void StabsConverter::ConvertSymbol(const XCOFFEntry& symbol, Symbols& rest) {
  switch (symbol.storage) {
    case XCOFFStorage::External:
    case XCOFFStorage::HiddenExternal:
      if (symbol.csect) EnterCsectOrLabel(symbol);
      break;
    case XCOFFStorage::FunctionMark:
      if (group_.function && module_.NameOf(symbol) == ".bf") {
        // The mark belongs to the function entered last, and ReadLines adds this line to the
        // relative numbers of the table.
        group_.function->startLine = symbol.aux.At(kXCOFFStartLineField).U16();
      }
      break;
    case XCOFFStorage::BeginInclude:
      group_.openIncludes.push_back({module_.NameOf(symbol), symbol.value, 0});
      break;
    case XCOFFStorage::EndInclude:
      // An end without a beginning is ignored.
      if (group_.openIncludes.empty()) break;
      group_.includes.emplace_back(group_.openIncludes.back()).last = symbol.value;
      group_.openIncludes.pop_back();
      break;
    case XCOFFStorage::BeginStatics:
      // The value is the index of the symbol whose csect holds the statics that follow.
      group_.staticBlock = module_.SymbolAt(symbol.value).csect;
      break;
    case XCOFFStorage::EndStatics: group_.staticBlock = nullptr; break;
    case XCOFFStorage::GlobalStab:
    case XCOFFStorage::LocalStab:
    case XCOFFStorage::ParameterStab:
    case XCOFFStorage::RegisterStab:
    case XCOFFStorage::RegisterParameterStab:
    case XCOFFStorage::StaticStab:
    case XCOFFStorage::DeclarationStab:
    case XCOFFStorage::FunctionStab: ConvertStab(symbol, rest); break;
    default: break;
  }
}

// A variable's TOC entry has its name too, and a csect goes before a label.
void StabsConverter::EnterCsectOrLabel(const XCOFFEntry& symbol) {
  // A symbol that is no function also ends the current one, so that later stabs aren't taken for
  // its locals.
  group_.function = IsFunction(symbol) ? &group_.functions[&symbol] : nullptr;
  if (symbol.csect->IsCode() || symbol.csect->Class() == MappingClass::TC) return;
  const XCOFFEntry*& known = group_.dataByName[module_.NameOf(symbol)];
  // A known label gives way to a later symbol of the same name, but a csect's own symbol stays.
  if (!known || known->csect->symbol != known) known = &symbol;
}

// A long string goes on in the next symbol.
void StabsConverter::ConvertStab(const XCOFFEntry& symbol, Symbols& rest) {
  // Declared outside the try block so that the warning can show what had been joined so far.
  std::string text;
  try {
    text = module_.StabOf(symbol);
    while (text.ends_with('?') || text.ends_with('\\')) {
      if (rest.empty()) throw MalformedInput();
      text.pop_back();
      // Takes the next symbol out of the rest as well, so that ConvertStabs doesn't treat the
      // continuation as a stab of its own.
      text += module_.StabOf(std::exchange(rest, rest.subspan(1)).front());
    }
    ParseStab(symbol, text);
  } catch (const MalformedInput&) {
    // A bad stab costs only itself. The conversion goes on with the next symbol.
    LinkMsg_Warning(LinkMessage::CantParseStab, text);
  }
}

void StabsConverter::ParseStab(const XCOFFEntry& symbol, std::string_view text) {
  auto [name, description] = SplitStab(text);
  const char descriptor = description[0];
  if (symbol.storage == XCOFFStorage::FunctionStab) {
    // Functions count as returning a value until a stab says otherwise.
    if (group_.function && DescribesProcedure(description)) group_.function->isProcedure = true;
    return;
  }
  if (IsOneOf(descriptor, kIgnoredDescriptors)) return;

  const bool isVariable = !IsOneOf(descriptor, kTypeDescriptors);
  if (!isVariable || IsOneOf(descriptor, kVariableDescriptors)) {
    // Drops the letter, so \"G5\" leaves \"5\". A description without a letter must keep its first
    // character, which belongs to the type.
    description.remove_prefix(1);
  } else if (!IsOneOf(descriptor, kUnlabelledType)) {
    throw MalformedInput();
  }
  const StabType& type =
      stabTypes_.ParseType(description, {isVariable ? "" : name, descriptor == 'T'});
  // Checked only after parsing, so the types that a misplaced local defines are still known to
  // later stabs. It also ensures that RecordStab has a function for each local.
  if (isVariable && !group_.function && !IsStaticStorage(symbol.storage)) throw MalformedInput();
  // The current function and static block are stored with the stab, since both will have changed
  // when it is recorded.
  group_.stabs.push_back(
      {&symbol, std::string(name), &type, isVariable, group_.function, group_.staticBlock});
}

void StabsConverter::RecordStab(const Stab& stab) {
  if (!stab.isVariable) {
    // Called for its effect: a structure or enumeration gets an index, and with it a record in the
    // block.
    types_.TypeIndex(stab.name, *stab.type);
  } else if (stab.symbol->storage == XCOFFStorage::GlobalStab) {
    RecordGlobal(stab);
  } else if (stab.symbol->storage == XCOFFStorage::StaticStab) {
    // A static outside a static block has no csect to belong to and is dropped. Otherwise its
    // value is already the offset in the block.
    if (stab.staticBlock) AddStaticMember(*stab.staticBlock, stab, stab.symbol->value);
  } else {
    const int32_t type = types_.GetTypeIndex(stab.name, *stab.type);
    stab.function->locals.push_back(PlaceLocal(*stab.symbol, object_.NameId(stab.name), type));
  }
}

// A global is a csect, or a label and so one member of its csect.
void StabsConverter::RecordGlobal(const Stab& stab) {
  const auto found = group_.dataByName.find(stab.name);
  // The group has no data of this name, so there is nothing to attach the type to.
  if (found == group_.dataByName.end()) return;
  const XCOFFEntry& symbol = *found->second;
  if (symbol.csect->symbol == &symbol) {
    group_.data[symbol.csect].type = types_.GetTypeIndex(stab.name, *stab.type);
  } else {
    // A label's value is an address, from which the csect's start is taken to get the offset.
    AddStaticMember(*symbol.csect, stab, symbol.value - symbol.csect->Address());
  }
}

void StabsConverter::AddStaticMember(const Csect& csect, const Stab& stab, uint32_t offset) {
  // Members are measured in bits, as in a parsed structure: byte offset 6 becomes 48.
  group_.data[&csect].staticMembers.push_back(
      {stab.name, stab.type, int32_t(8 * offset), 8 * stab.type->Size()});
}

void StabsConverter::Describe(const Csect& csect, DefinitionHunk& hunk) {
  csect.IsCode() ? DescribeCode(csect, hunk) : DescribeData(csect, hunk);
}

// The variables that share a csect are shown as the members of a structure.
void StabsConverter::DescribeData(const Csect& csect, DefinitionHunk& hunk) {
  Data& data = group_.data[&csect];
  hunk.symbolics = data.type;
  // A type given to the csect by its own global wins, and the members are then not shown.
  if (hunk.symbolics != kNoSymbolics || data.staticMembers.empty()) return;
  std::ranges::stable_sort(data.staticMembers, {}, &StabMember::value);
  // Kept in a member of the converter because types_ holds a pointer to the type until WriteBlock
  // writes its record.
  staticBlockTypes_.push_back({.kind = StabType::Kind::Struct,
                               .size = csect.Length(),
                               .members = std::move(data.staticMembers)});
  hunk.symbolics = types_.TypeIndex("", staticBlockTypes_.back());
}

// A definition has one routine record. If a csect holds several functions, that has the statements
// of all and the variables of the first.
void StabsConverter::DescribeCode(const Csect& csect, DefinitionHunk& hunk) {
  std::vector<const XCOFFEntry*> functions{csect.symbol};
  functions.insert(functions.end(), csect.labels.begin(), csect.labels.end());
  // Leaves the symbols that EnterCsectOrLabel entered as functions, with the csect's own symbol
  // first if it is one.
  std::erase_if(functions,
                [&](const XCOFFEntry* each) { return !group_.functions.contains(each); });
  if (functions.empty()) return;

  Function& first = group_.functions[functions.front()];
  // The locals are moved out, so a csect can be described only once.
  SymFunctionRecord record{.returnsValue = !first.isProcedure,
                           .variables = std::move(first.locals)};
  std::vector<Line> lines;
  for (const XCOFFEntry* function : functions) ReadLines(*function, lines);
  if (!lines.empty()) {
    // May add a source break to the object, which therefore comes before the definition that the
    // caller is still filling in.
    const SourceFile& source = SwitchSource(lines.front().fileName);
    hunk.declaration = source.OffsetOf(first.startLine).value_or(0);
    for (const Line& line : lines) {
      const std::optional<uint32_t> offset = source.OffsetOf(line.number);
      // The record's positions refer to a single source, so lines from other files, such as
      // inlined code of a header, are left out. So are lines beyond the end of the source.
      if (offset && line.fileName == lines.front().fileName) {
        record.lines.push_back({line.codeOffset, *offset});
      }
    }
  }
  SortStatements(record.lines);
  // After sorting, the last line is the one with the highest code offset, which need not be the
  // last in the source.
  if (!record.lines.empty()) record.endPosition = record.lines.back().sourcePosition;
  hunk.symbolics = blockWriter_.Position();
  Symbolics_WriteFunction(blockWriter_, record);
}

// An inner include is closed, and so listed, before the one around it.
std::string_view StabsConverter::FileOfLine(uint32_t tableOffset) const {
  for (const Include& include : group_.includes) {
    // Both ends are inclusive, since an include's last value is the offset of its final entry.
    if (tableOffset >= include.first && tableOffset <= include.last) return include.name;
  }
  return group_.sourceName;
}

// The table counts lines from the function's own first line.
void StabsConverter::ReadLines(const XCOFFEntry& function, std::vector<Line>& lines) const {
  const uint32_t start = function.aux.At(kXCOFFFunctionLinesField).U32();
  // A start of 0 means that the function has no lines.
  if (start == 0 || (module_.Header().flags & XCOFFFileHeader::kLinesStripped)) return;
  const XCOFFSectionHeader& section = module_.SectionNumbered(function.section);
  // The section's table bounds the reading in case no other function follows.
  const uint64_t end = uint64_t{section.linesOffset} + section.lineCount * Record_Size<XCOFFLine>();
  const uint32_t startLine = group_.functions.at(&function).startLine;

  // Skips the function's first entry, which refers to the function's symbol and not to a line.
  ByteReader table = module_.File().At(uint64_t{start} + Record_Size<XCOFFLine>());
  while (table.Position() < end) {
    // Taken before the entry is read, because includes are recorded by the offsets at which
    // entries begin.
    const std::string_view fileName = FileOfLine(table.Position());
    const auto [address, line] = Record_Read<XCOFFLine>(table);
    if (line == 0) break;
    const uint32_t codeOffset = address - function.csect->Address();
    // The difference is unsigned, so an address before the csect wraps to a large number and is
    // rejected as well.
    if (codeOffset > function.csect->Length()) throw MalformedInput();
    lines.push_back({line + startLine - 1, codeOffset, fileName});
  }
}

std::optional<uint32_t> StabsConverter::SourceFile::OffsetOf(uint32_t line) const {
  // Lines count from 1. A source that wasn't found has no line starts, so each of its lines gives
  // nothing.
  if (line == 0 || line > lineStarts.size()) return std::nullopt;
  return lineStarts[line - 1];
}

const StabsConverter::SourceFile& StabsConverter::FindSource(std::string_view name) {
  const auto [place, isNew] = sources_.try_emplace(name);
  SourceFile& source = place->second;
  // A name is looked up once. A failed search leaves an empty entry, so its warning isn't
  // repeated.
  if (!isNew) return source;

  const ResolvedPath file =
      CLFileOps_MakeFileSpec((CLFileOps_IsAbsolutePath(name) ? "" : folder_) + std::string(name));
  OwnedHandle text;
  if (file.IsFile() && CLFileOps_ReadWholeFile(file.spec, text) == QO_OK) {
    source = {file.spec.CPath(), CLFileOps_GetModificationTime(file.spec),
              FindLineStarts(AsText(text->Bytes()))};
  } else if (warnOfMissingSources_) {
    LinkMsg_Warning(LinkMessage::SourceNotFound, name);
  }
  return source;
}

const StabsConverter::SourceFile& StabsConverter::SwitchSource(std::string_view name) {
  const SourceFile& source = FindSource(name);
  // Compares addresses of entries in sources_, so a break is written only when the source changes.
  if (std::exchange(lastSource_, &source) != &source) {
    // Id 0 is the empty name, which stands for a source that wasn't found.
    const uint32_t path = source.path.empty() ? 0 : object_.NameId(source.path);
    object_.AddHunk(HunkKind::SourceBreak,
                    SourceBreakHunk{.name = path, .modificationTime = source.modificationTime});
  }
  return source;
}

ByteSpan StabsConverter::WriteBlock() {
  // Comes after the last Describe, when the function records are written and the types are known.
  // It can still add names to the object, so it must precede ObjectBuilder::Finish.
  types_.WriteRecords(blockWriter_);
  return block_.Bytes();
}
