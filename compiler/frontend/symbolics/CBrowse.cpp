// Writes the browse data. The record of an aggregate is built in a buffer of its own while its
// members are parsed, so whatever is declared inside it reaches the stream first. A member
// function's entry and its function record share an id, by which the IDE joins them.
#include "compiler/frontend/symbolics/CBrowse.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/formats/BrowseData.h"
#include "common/formats/Record.h"
#include "common/support/CDemangle.h"
#include "common/support/NameTable.h"
#include "compiler/frontend/declarations/CParser.h"
#include "compiler/frontend/declarations/DeclInfo.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompileContext.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/frontend/model/ClassRecords.h"
#include "compiler/frontend/model/NameSpace.h"
#include "compiler/frontend/model/Templates.h"
#include "compiler/frontend/preprocessor/CPrep.h"
#include "compiler/frontend/preprocessor/CPrepMacros.h"
#include "compiler/frontend/target/CMangler.h"

namespace {

// Longer names are cut to 65534 bytes, so a length never takes the value 65535.
constexpr size_t kMaxNameLength = UINT16_MAX - 1;  // the largest value announces a name by id

// By Access.
constexpr BrowseAccess kAccessCodes[] = {BrowseAccess::Public, BrowseAccess::Private,
                                         BrowseAccess::Protected, BrowseAccess::None};

// The head is kept beside the bytes because its end is unknown until the aggregate closes, when
// the updated copy is written over the first one.
struct OpenRecord {
  BrowseRecordHead head;
  ByteBuffer bytes;  // empty for an aggregate that gets no record
};

// The state of one unit. Ids in functionIds start at 1, and openRecords also has an entry for an
// aggregate that gets no record, so its depth follows the nesting.
struct BrowseState {
  ByteBuffer stream;
  std::vector<OpenRecord> openRecords;  // innermost last
  std::unordered_map<const ObjectRecord*, uint32_t> functionIds;
  std::vector<ObjectRecord*> declaredFunctions;  // recorded at the end, without a position
};
BrowseState state;

ByteWriter Stream() { return ByteWriter(state.stream, kHostEndian); }

// Looks at the parser's current token, so the result depends on when the caller runs. Callers add
// it to an end offset to take in a closing ';' or ','.
int32_t OneIfAt(TokenCode code) { return gToken.code == code; }

uint32_t FlagWord(std::initializer_list<std::pair<bool, BrowseFlags>> flags) {
  uint32_t word = 0;
  for (auto [isSet, flag] : flags) word |= isSet ? uint32_t{flag} : 0;
  return word;
}

std::string_view SkipDigits(std::string_view text) {
  // With no other character the search gives npos, which substr would reject by throwing; the
  // minimum turns it into the text's size and so an empty result. "12Foo" gives "Foo", "12" gives
  // "".
  return text.substr(std::min(text.find_first_not_of("0123456789"), text.size()));
}

void CBrowse_WriteName(ByteWriter writer, std::string_view name) {
  name = name.substr(0, kMaxNameLength);
  writer.U16(name.size());
  // An empty name is the zero length alone, with no string after it.
  if (!name.empty()) writer.CString(name);
}

void CBrowse_WriteRecord(ByteWriter writer, const BrowseRecordHead& head, std::string_view name,
                         std::string_view otherName = {}) {
  Record_Write(writer, head);
  CBrowse_WriteName(writer, name);
  // An equal second name is stored as empty, so an empty one means either that there is no other
  // name or that it matches the first.
  CBrowse_WriteName(writer, otherName == name ? "" : otherName);
}

// The head of a declaration's record, unless it has no proper place in a browsed file.
std::optional<BrowseRecordHead> Head(BrowseKind kind, const PrepFileRecord* file,
                                     const PrepFileRecord* startFile, int32_t start, int32_t end) {
  if (!CPrep_IsBrowsed(file) || !startFile || startFile->browseFileNumber == 0) return std::nullopt;
  // Positions count from 1 here and from 0 in the record: start 11 and end 20 become 10 and 19. A
  // start of 0 or less means there is no position.
  if (start <= 0 || end < start) return std::nullopt;
  return BrowseRecordHead{kind, file->browseFileNumber, startFile->browseFileNumber, start - 1,
                          end - 1};
}

void WriteScopedName(std::optional<BrowseRecordHead> head, NameSpace* space, NameEntry* name) {
  if (head && name) {
    CBrowse_WriteRecord(Stream(), *head, name->Text(), CError_GetQualifiedName(space, name));
  }
}

// Functions

uint32_t FunctionId(const ObjectRecord* function) {
  // The size is read before the insertion, so ids run 1, 2, 3 and 0 stays free for functions that
  // aren't members. Whichever of the member entry and the function record comes first assigns the
  // id; the other finds it.
  return state.functionIds.try_emplace(function, state.functionIds.size() + 1).first->second;
}

std::string Demangled(void (*demangle)(std::string_view, char*, size_t), std::string_view name) {
  char text[1024];
  demangle(name, text, sizeof text);
  return text;
}

// The order of the tests matters: constructors and destructors take their class's name, operators
// their text, and only then does the spelling of the name decide.
std::string DisplayName(const ObjectRecord* function) {
  const FunctionType* type = function->Function();
  std::string_view name = function->name->Text();
  const bool isDestructor = function->name == gSpecialNames.destructor;
  if (type->IsMember() && (isDestructor || function->name == gSpecialNames.constructor)) {
    std::string cls = Demangled(CDemangle_ClassName, SkipDigits(type->cls->name->Text()));
    // Keeps what follows the last colon: "Outer::Inner" gives "Inner", or "~Inner" for a
    // destructor. Without a colon, rfind gives npos, and adding 1 wraps to 0, which keeps the
    // whole name.
    return (isDestructor ? "~" : "") + cls.substr(cls.rfind(':') + 1);
  }
  if (const char* text = CMangler_GetOperatorText(function->name)) return text;
  if (name.starts_with("__")) return Demangled(CDemangle_Name, name);
  if (name.starts_with('.')) name.remove_prefix(1);
  // At most one such prefix goes, after the dot and before the digits: "._#12foo" becomes
  // "_#12foo", "12foo" and then "foo".
  if (name.starts_with("_#") || name.starts_with("_%") || name.starts_with("_@"))
    name.remove_prefix(2);
  return std::string(SkipDigits(name));
}

void CBrowse_WriteFunction(const BrowseRecordHead& head, ObjectRecord* function) {
  const FunctionType* type = function->Function();
  if (type->flags & (kFuncGenerated | kFuncIntrinsic)) return;
  std::string_view linkName = CMangler_GetLinkName(function)->Text();
  if (linkName.starts_with('.')) linkName.remove_prefix(1);
  CBrowse_WriteRecord(Stream(), head, DisplayName(function), linkName);
  // Static here is the storage class of the function. The static flag of a member entry comes from
  // the function's type instead.
  Stream().U32(FlagWord({{function->storage == StorageClass::Static, kBrowseStatic},
                         {type->IsMember(), kBrowseMember},
                         {function->qualifiers & kQualInline, kBrowseInline},
                         {type->flags & kFuncPascal, kBrowsePascal},
                         {function->qualifiers & kQualAsm, kBrowseAsm}}));
  Stream().U32(type->IsMember() ? FunctionId(function) : 0);
}

void CBrowse_FlushFunctions() {
  // Head never yields a negative offset, so this value can't be mistaken for a real position. The
  // file numbers are 0 for the same reason, as Head refuses a start file with that number.
  constexpr int32_t kNowhere = -2;
  for (ObjectRecord* function : state.declaredFunctions) {
    CBrowse_WriteFunction({BrowseKind::Function, 0, 0, kNowhere, kNowhere}, function);
  }
}

// Aggregates

// The writer of the innermost aggregate's record, if it gets one.
std::optional<ByteWriter> OpenWriter() {
  // Members of an aggregate without a record are dropped here. They must not fall through to the
  // record of the aggregate around it.
  if (state.openRecords.empty() || state.openRecords.back().bytes.size == 0) return std::nullopt;
  return ByteWriter(state.openRecords.back().bytes, kHostEndian);
}

void BeginAggregate(const DeclInfo& declaration, const NameEntry* name, std::string_view encoding,
                    const BaseClass* bases, BrowseSaveSlot& slot) {
  // The depth is taken before the new entry is added, so it is also the index of that entry.
  // EndAggregate relies on this.
  slot.outerDepth = state.openRecords.size();
  // Added before the checks below, so that EndAggregate has an entry to remove even when no record
  // is written.
  OpenRecord& record = state.openRecords.emplace_back();
  // The offset serves as both start and end for now; EndAggregate sets the real end.
  auto head = Head(BrowseKind::Class, declaration.sourceFile, declaration.browseFile,
                   declaration.browseOffset, declaration.browseOffset);
  if (!head || CParser_IsInternalName(name)) return;

  record.head = *head;
  ByteWriter writer(record.bytes, kHostEndian);
  CBrowse_WriteRecord(writer, *head, name->Text(), encoding);
  writer.U32(0);
  // The count is one byte ahead of the bases and is patched after each of them, so it is right
  // wherever the loop stops. It stops at 255, the most a byte can hold. A null list leaves 0.
  const uint32_t countOffset = writer.Position();
  writer.U8(0);
  for (uint8_t count = 0; bases && count < UINT8_MAX; bases = bases->next) {
    writer.U8(uint8_t(kAccessCodes[size_t(bases->access)]));
    writer.U8(bases->isVirtual);
    CBrowse_WriteName(writer, SkipDigits(bases->base->name->Text()));
    writer.Patch8(countOffset, ++count);
  }
}

// Records that an abandoned parse left open go too.
void EndAggregate(int32_t end, const BrowseSaveSlot& slot) {
  // With an outer depth of 1 and two abandoned records inside, the size goes from 4 to 2, and the
  // pop below leaves 1.
  state.openRecords.resize(slot.outerDepth + 1);
  // Without a positive end the record is discarded, members included, and nothing reaches the
  // stream.
  if (auto writer = OpenWriter(); writer && end > 0) {
    OpenRecord& record = state.openRecords.back();
    record.head.end = end;
    // The head was the first thing written to this buffer, so it lies at offset 0. The end is
    // stored as passed, not lowered by 1 as in Head.
    Record_Patch(*writer, 0, record.head);
    writer->U8(uint8_t(BrowseMember::End));
    Stream().Bytes(record.bytes.Bytes());
  }
  state.openRecords.pop_back();
}

void AddDataMember(const NameEntry* name, Access access, uint32_t flags, int32_t start,
                   int32_t end) {
  auto writer = OpenWriter();
  // Members without a name or a proper position get no entry.
  if (!writer || !name || start <= 0 || end < start) return;
  writer->U8(uint8_t(BrowseMember::Data));
  writer->U8(uint8_t(kAccessCodes[size_t(access)]));
  writer->U32(flags);
  writer->U32(start - 1);
  // An end of 20 is stored as 19, or as 20 when the parser stands at the ';', which then belongs
  // to the member.
  writer->U32(end - 1 + OneIfAt(';'));
  CBrowse_WriteName(*writer, name->Text());
}

}  // namespace

void CBrowse_Setup() {
  using Language = BrowseHeader::Language;
  // The function tables are keyed by address, so an entry left from an earlier unit could give its
  // id to a new function at the same address.
  state = {};
  ByteWriter writer = Stream();
  Record_Write(writer, BrowseHeader{.language = gOptions.cplusplus ? Language::Cpp : Language::C});
  // The padding makes the records start at a fixed offset, whatever the header's fields take up.
  writer.PadTo(BrowseHeader::kSize);
}

void CBrowse_Finish() {
  // Must come before the end mark, since it still adds records to the stream.
  CBrowse_FlushFunctions();
  Stream().U8(uint8_t(BrowseKind::End));
  gContext.results.browseData = ByteBuffer_Detach(state.stream);
}

void CBrowse_Cleanup() { state = {}; }

void CBrowse_BeginClass(const DeclInfo& declaration, BrowseSaveSlot& slot) {
  const auto* cls = declaration.type->As<ClassType>();
  // Taking the leading digits off the mangled type leaves the encoding, which becomes the record's
  // second name.
  BeginAggregate(declaration, cls->name, SkipDigits(CMangler_MangleType(cls, 0)), cls->bases, slot);
}

void CBrowse_AddMemberVar(const MemberVar* member, int32_t start, int32_t end) {
  AddDataMember(member->name, member->access, 0, start, end);
}

void CBrowse_AddStaticMember(ObjectRecord* object, int32_t start, int32_t end) {
  AddDataMember(object->name, object->access, kBrowseStatic, start, end);
}

void CBrowse_AddMemberFunction(ObjectRecord* function, int32_t start, int32_t end) {
  const FunctionType* type = function->Function();
  auto writer = OpenWriter();
  if (!writer || (type->flags & kFuncGenerated) || start <= 0 || end < start) return;
  // This test has to precede the FunctionId call below, which enters the function in the table;
  // after it, no function would ever be queued. It also keeps a function from being queued twice.
  if (!state.functionIds.contains(function) && !(type->flags & kFuncDefined)) {
    state.declaredFunctions.push_back(function);
  }
  writer->U8(uint8_t(BrowseMember::Function));
  writer->U8(uint8_t(kAccessCodes[size_t(function->access)]));
  writer->U32(FlagWord({{type->flags & kFuncPure, kBrowsePure},
                        {type->isStatic, kBrowseStatic},
                        {function->dataKind == DataKind::VirtualFunction, kBrowseVirtual},
                        {type->flags & kFuncConstructor, kBrowseConstructor},
                        {type->flags & kFuncDestructor, kBrowseDestructor}}));
  writer->U32(FunctionId(function));
  writer->U32(start - 1);
  // Stored without subtracting 1, which agrees with the function record, where CBrowse_NewFunction
  // adds 1 before Head takes it off.
  writer->U32(end);
}

void CBrowse_EndClass(int32_t end, BrowseSaveSlot& slot) {
  // An end of 0 must stay 0. Adding 1 for a ';' would make it positive, and EndAggregate would
  // write a record it should discard.
  EndAggregate(end > 0 ? end + OneIfAt(';') : end, slot);
}

void CBrowse_BeginStruct(const DeclInfo& declaration, const StructType* type,
                         BrowseSaveSlot& slot) {
  // A C aggregate has no encoding and no bases, so its second name is empty and its base count is
  // 0. The layout is otherwise that of a class.
  BeginAggregate(declaration, type->name, {}, nullptr, slot);
}

void CBrowse_AddStructMember(const StructMember* member, int32_t start, int32_t end) {
  AddDataMember(member->name, Access::Public, 0, start, end);
}

void CBrowse_EndStruct(int32_t end, BrowseSaveSlot& slot) { EndAggregate(end, slot); }

void CBrowse_NewTypedef(NameSpace* space, NameEntry* name, const PrepFileRecord* file,
                        const PrepFileRecord* startFile, int32_t start, int32_t end) {
  WriteScopedName(Head(BrowseKind::Typedef, file, startFile, start, end), space, name);
}

void CBrowse_NewEnum(NameSpace* space, NameEntry* name, const PrepFileRecord* file,
                     const PrepFileRecord* startFile, int32_t start, int32_t end) {
  WriteScopedName(Head(BrowseKind::Enum, file, startFile, start, end), space, name);
}

void CBrowse_NewEnumerator(NameSpace* space, NameEntry* name, const PrepFileRecord* file,
                           const PrepFileRecord* startFile, int32_t start, int32_t end) {
  // The comma after an enumerator counts as part of it; the last one may have none.
  WriteScopedName(Head(BrowseKind::Constant, file, startFile, start, end + OneIfAt(',')), space,
                  name);
}

void CBrowse_NewFunction(ObjectRecord* function, const PrepFileRecord* file,
                         const PrepFileRecord* startFile, int32_t start, int32_t end) {
  // The added 1 cancels the subtraction in Head: start 11 and end 40 are stored as 10 and 40.
  if (auto head = Head(BrowseKind::Function, file, startFile, start, end + 1)) {
    CBrowse_WriteFunction(*head, function);
  }
}

void CBrowse_NewDataObject(ObjectRecord* object, const PrepFileRecord* file,
                           const PrepFileRecord* startFile, int32_t start, int32_t end) {
  const BrowseKind kind =
      CParser_IsConstObject(object) ? BrowseKind::Constant : BrowseKind::Variable;
  auto head = Head(kind, file, startFile, start, end + OneIfAt(';'));
  if (!head) return;
  // An absolute object serves as its own link name, which WriteRecord then stores as empty.
  const NameEntry* linkName =
      object->dataKind == DataKind::Absolute ? object->name : CMangler_GetLinkName(object);
  CBrowse_WriteRecord(Stream(), *head, object->name->Text(), linkName->Text());
  // A constant has no flag word, so a reader must look at the kind before it knows where the
  // record ends.
  if (kind == BrowseKind::Variable) {
    Stream().U32(FlagWord({{object->storage == StorageClass::Static, kBrowseStatic}}));
  }
}

void CBrowse_NewMacro(const MacroRecord* macro, const PrepFileRecord* file, int32_t start,
                      int32_t end) {
  // A macro's range lies in a single file, which therefore serves as both the current and the
  // start file.
  if (auto head = Head(BrowseKind::Macro, file, file, start, end)) {
    CBrowse_WriteRecord(Stream(), *head, macro->name->Text());
  }
}

void CBrowse_NewTemplate(const TemplateInfo* info) {
  const auto& [file, start, end] = info->browse;
  if (auto head = Head(BrowseKind::Template, file, file, start, end)) {
    CBrowse_WriteRecord(Stream(), *head, info->name->Text());
    // One more byte follows the names: 0 for a class template, 1 otherwise.
    Stream().U8(!info->isClassTemplate);
  }
}
