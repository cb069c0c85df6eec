/*
 * Copies the CodeView symbol records of one object into a module's output and adapts them on the
 * way. Each debug section is copied, relocated and handed to one writer, which drops unlisted
 * kinds, translates type indexes and links the scopes. Data and procedures also get a reference in
 * the global or static table. One writer serves all sections of the object, because offsets and
 * open scopes carry on from one section to the next.
 */
#include "linker/x86/codeview/CVModuleSymbols.h"

#include <algorithm>

#include "linker/x86/Relocate.h"

namespace {

enum class Role : uint8_t { Plain, Data, Procedure, Scope, End };

// Says how a kind of record is treated. The offset of the type index counts from the start of the
// record, its length field included, so 0 is free to mean that there is none.
struct SymbolRule {
  CVSymbolKind kind;
  Role role;
  uint8_t typeField = 0;  // the offset of its type index, if it has one
  bool isGlobal = false;
};

// Records of other kinds are dropped.
constexpr SymbolRule kRules[] = {
    {CVSymbolKind::FrameVariable, Role::Plain, 8},
    {CVSymbolKind::Register, Role::Plain, 4},
    {CVSymbolKind::End, Role::End},
    {CVSymbolKind::GlobalProcedure, Role::Procedure, 28, true},
    {CVSymbolKind::LocalProcedure, Role::Procedure, 28},
    {CVSymbolKind::GlobalData, Role::Data, 4, true},
    {CVSymbolKind::LocalData, Role::Data, 4},
    {CVSymbolKind::Constant, Role::Plain, 4},
    {CVSymbolKind::Compile, Role::Plain},
    {CVSymbolKind::ObjectName, Role::Plain},
    {CVSymbolKind::Label, Role::Plain},
    {CVSymbolKind::Thunk, Role::Scope},
    {CVSymbolKind::Block, Role::Scope},
    {CVSymbolKind::With, Role::Scope},
};

constexpr uint32_t kParentField = kCVRecordHeaderSize + offsetof(CVScopeLinks, parent);
constexpr uint32_t kEndField = kCVRecordHeaderSize + offsetof(CVScopeLinks, end);
constexpr uint32_t kNextField = kCVRecordHeaderSize + offsetof(CVScopeLinks, next);

class SymbolWriter {
 public:
  SymbolWriter(ByteWriter& out, uint16_t module, CVGlobalTables& tables)
      : out_(out), base_(out.Position()), module_(module), tables_(tables) {}

  void WriteSection(ByteSpan data) {
    // One signature serves the whole module, and the sections' own are skipped. A module from
    // which no section is written stays empty.
    if (Offset() == 0) out_.U32(kCVSectionSignature);
    ByteReader reader(data, Endian::Little);
    CVSection_SkipSignature(reader);
    while (!reader.AtEnd()) WriteRecord(CVRecord_Read(reader));
  }

 private:
  uint32_t Offset() const { return out_.Position() - base_; }

  void WriteRecord(ByteSpan record) {
    ByteReader fields = CVRecord_Open(record);
    const SymbolRule* rule =
        std::ranges::find(kRules, fields.Read<CVSymbolKind>(), &SymbolRule::kind);
    if (rule == std::end(kRules)) return;
    // The check works on a copy of the reader, so the fields are still unread for the steps below.
    if (rule->role == Role::Data && !IsInImage(fields)) return;

    const uint32_t offset = Offset();
    out_.Bytes(record);
    // Padding changes the length as well: a record of 10 bytes with length 8 becomes one of 12
    // bytes with length 10.
    CVRecord_End(out_, base_ + offset);
    if (rule->typeField) {
      // The object's own index is read from the input record, and the copy in the output gets the
      // global one.
      const uint32_t type = tables_.types.GlobalIndex(fields.At(rule->typeField).U32());
      out_.Patch32(base_ + offset + rule->typeField, type);
    }
    if (rule->role == Role::Procedure || rule->role == Role::Scope) OpenScope(fields, offset);
    if (rule->role == Role::End) CloseScope(offset);
    if (rule->role == Role::Data) {
      AddReference<CVDataSymbol>(CVSymbolKind::DataReference, *rule, fields, offset);
    } else if (rule->role == Role::Procedure) {
      AddReference<CVProcedureSymbol>(CVSymbolKind::ProcedureReference, *rule, fields, offset);
    }
  }

  // The unit describes its COMDAT data whether or not anything needs them.
  static bool IsInImage(ByteReader fields) {
    return Record_Read<CVDataSymbol>(fields).section != 0;
  }

  template <class Symbol>
  void AddReference(CVSymbolKind kind, const SymbolRule& rule, ByteReader fields, uint32_t offset) {
    // Reading the fixed part moves the reader on to the name, which the call below takes from
    // there.
    const auto symbol = Record_Read<Symbol>(fields);
    CVSymbolTable& table = rule.isGlobal ? tables_.globals : tables_.statics;
    table.AddReference(kind, fields.PascalString(), {symbol.section, symbol.offset}, module_,
                       offset);
  }

  void OpenScope(ByteReader fields, uint32_t offset) {
    fields.Skip(Record_Size<CVScopeLinks>());
    if (depth_ > 0) out_.Patch32(base_ + offset + kParentField, lastScopes_[depth_ - 1]);
    if (depth_ == lastScopes_.size()) {
      lastScopes_.push_back(offset);
    } else {
      // A scope at a depth that was used before becomes the "next" of the latest one there. With
      // procedures at offsets 4 and 100, opening the second writes 100 into the first. Closing a
      // scope leaves its offset in the list for this purpose.
      out_.Patch32(base_ + std::exchange(lastScopes_[depth_], offset) + kNextField, offset);
    }
    ++depth_;
  }

  void CloseScope(uint32_t offset) {
    if (depth_ == 0) CVWrite_Fail("CodeView scope ends without a start");
    // The scope being closed is the latest at the depth just below, so its start is still at hand
    // to receive the offset of the End record.
    out_.Patch32(base_ + lastScopes_[--depth_] + kEndField, offset);
  }

  ByteWriter& out_;
  uint32_t base_;
  uint16_t module_;
  CVGlobalTables& tables_;
  std::vector<uint32_t> lastScopes_;  // the latest at each depth
  size_t depth_ = 0;
};

// Other compilers' sections have other signatures, and records that we can't read.
bool HasOurFormat(const Contribution& section) {
  ByteReader reader(section.data, Endian::Little);
  return CVSection_SkipSignature(reader);
}

}  // namespace

void CVWrite_ModuleSymbols(ByteWriter& out, const LinkState& link, const ObjFile& object,
                           uint16_t module, CVGlobalTables& tables) {
  // This has to come before any record is written, since type indexes are looked up among the
  // types of the current object.
  tables.types.BeginObject(object);
  SymbolWriter writer(out, module, tables);
  std::vector<uint8_t> data;
  std::vector<uint32_t> unusedBaseRelocations;
  for (const Contribution& section : object.sections) {
    if (!IsDebugSection(section, ".debug$S")) continue;
    if (!(section.flags & kCOFFComdat)) {
      // An ordinary section in another format ends the work on the module, while a COMDAT one
      // below is only skipped when the code or data it describes is not included.
      if (!HasOurFormat(section)) return;
    } else if (!section.associatedWith || !section.associatedWith->included) {
      continue;
    }
    // Relocations are applied to a copy, so the object's data stays as it was read. The buffer is
    // reused from section to section.
    data.assign(section.data.begin(), section.data.end());
    LinkX86_ApplyRelocations(link, section, data, unusedBaseRelocations);
    writer.WriteSection(data);
  }
}
