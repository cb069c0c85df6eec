// The action records and the range table follow the function's code in its own section, and an
// entry of ".exc$BBB" leads the unwinder from the function to the table. The records of a chain lie
// one after the other, so a chain that is the tail of another needs none of its own.
#include "compiler/x86/object/ExceptX86.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/support/ByteWriter.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/model/ExceptionAction.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/statements/CException.h"
#include "compiler/x86/assembler/Asm.h"
#include "compiler/x86/codegen/NewCG.h"
#include "compiler/x86/object/COFF.h"
#include "compiler/x86/object/ObjX86.h"

namespace {

// Writes the exception data of one function: action records, then a table that maps the return
// offset of each noted call to its records, then an index entry in a section of its own.
// ExceptX86_ClearRanges starts a function and ExceptX86_AddRange gathers its calls in the shared
// list of ranges. ExceptX86_WriteTables then merges equal action lists into chains, writes the
// records as kLayouts lays them out, and refers to them from the table. It has to run after
// assembly, since handlers are written as label offsets and the table needs the code size.
constexpr uint16_t kLastRecord = 0x8000;
constexpr uint32_t kInRegister = 0x80000000;
constexpr uint8_t kSavedRegisters = kMaskEbx | kMaskEsi | kMaskEdi;
constexpr uint32_t kIndexFlags = kCOFFInitializedData | kCOFFRead | COFF_AlignmentFlags(4);

constexpr uint8_t kMoreFollows = 0x80;
constexpr int kBitsPerDistanceByte = 7;

enum class Field : uint8_t {
  None,
  Object,
  ObjectAtOffset,
  Condition,
  State,
  PartialArray,
  Function,
  Offset,
  Elements,
  CatchType,
  Handler,
  TypeCount,
  AllowedTypes,
};

// Fields are written in this order, and a shorter list is filled up with None, which writes
// nothing.
struct RecordLayout {
  ActionKind kind;
  uint16_t code;
  Field fields[4];
};

using enum Field;
// Kinds can share a code when their records look the same to the reader: DestroyLocalOffset
// differs from DestroyLocal only in that its offset is already added to the location.
constexpr RecordLayout kLayouts[] = {
    {ActionKind::DestroyLocal, 0x01, {Object, Function}},
    {ActionKind::DestroyLocalCond, 0x02, {Condition, Function, Object}},
    {ActionKind::DestroyLocalOffset, 0x01, {ObjectAtOffset, Function}},
    {ActionKind::DestroyLocalPointer, 0x04, {Object, Function}},
    {ActionKind::DestroyLocalArray, 0x05, {Object, Function, Elements}},
    {ActionKind::DestroyPartialArray, 0x06, {Object, PartialArray}},
    {ActionKind::DestroyMember, 0x07, {Object, Function, Offset}},
    {ActionKind::DestroyMemberCond, 0x08, {Condition, Object, Function, Offset}},
    {ActionKind::DestroyMemberArray, 0x09, {Object, Function, Offset, Elements}},
    {ActionKind::DeletePointer, 0x0A, {Object, Function}},
    {ActionKind::CleanupCall, 0x0A, {Object, Function}},
    {ActionKind::DeletePointerCond, 0x0B, {Condition, Function, Object}},
    {ActionKind::CatchBlock, 0x10, {CatchType, Handler, State}},
    {ActionKind::ActiveCatchBlock, 0x11, {State}},
    {ActionKind::Specification, 0x13, {TypeCount, Handler, State, AllowedTypes}},
    {ActionKind::Terminate, 0x12, {}},
    {ActionKind::DestroyBase, 0x0C, {Object, Function, Offset}},
};

struct Range {
  uint32_t offset;
  const ExceptionAction* actions;
};
// Offsets must be added in rising order, because the table stores unsigned differences between
// neighbours.
std::vector<Range> ranges;

ByteWriter Out() { return {ObjX86_CodeSection()->data, Endian::Little}; }

// Gives the frame displacement of a variable, or its register number with the top bit set, so
// register 3 becomes 0x80000003. Only registers that a callee preserves are accepted, since the
// value has to outlive the call that throws.
uint32_t ExceptX86_Variable(const ObjectRecord* variable) {
  CError_Assert(variable->dataKind == DataKind::Local);
  const X86Operand location = NewCG_VariableLocation(variable);
  if (!location.Is(X86OperandKind::Register)) return location.disp;
  CError_Assert((kSavedRegisters | kMaskEbp) >> location.reg & 1);
  return kInRegister | location.reg;
}

void WriteVariable(const ObjectRecord* variable) { Out().U32(ExceptX86_Variable(variable)); }

void WriteAddress(ObjectRecord* object) {
  // A null object is a zero word without a fixup.
  if (!object) return Out().U32(0);
  ObjX86_AppendAddress(ObjX86_CodeSection(), ObjX86_PlainRef(object));
}

void WriteField(Field field, const ExceptionAction& action) {
  switch (field) {
    case None: return;
    case Object: return WriteVariable(action.object);
    case ObjectAtOffset: return Out().U32(ExceptX86_Variable(action.object) + action.offset);
    case Condition: return WriteVariable(action.condition);
    case State: return WriteVariable(action.state);
    case PartialArray:
      WriteVariable(action.partialArray.counter);
      WriteVariable(action.partialArray.destructor);
      return WriteVariable(action.partialArray.elementSize);
    case Function: return WriteAddress(action.function);
    case Offset: return Out().U32(action.offset);
    case Elements: return Out().U32(action.count), Out().U32(action.elementSize);
    case CatchType: return WriteAddress(action.typeString);
    case Handler:
      // The address is the function's own reference with the label's offset as addend.
      return ObjX86_AppendAddress(ObjX86_CodeSection(), ObjX86_CodeRef(),
                                  Asm_LabelOffset(NewCG_LabelOperand(action.handler).reg));
    case TypeCount: return Out().U16(action.count);
    case AllowedTypes:
      for (int32_t i = 0; i < action.count; ++i) WriteAddress(action.allowedTypes[i]);
  }
}

void WriteRecord(const ExceptionAction& action) {
  const RecordLayout* layout = std::ranges::find(kLayouts, action.kind, &RecordLayout::kind);
  CError_Assert(layout != std::end(kLayouts));
  // A last DestroyLocal record has the code 0x8001, which ends the walk through the chain.
  Out().U16(action.next ? layout->code : layout->code | kLastRecord);
  for (Field field : layout->fields) WriteField(field, action);
}

// Equal chains are one Chain, whether or not they share their actions.
class Chains {
 public:
  struct Chain {
    const ExceptionAction* first;
    Chain* rest;
    int32_t length;
    uint32_t recordOffset = 0;  // 0 until it is written, since code comes first
  };

  // Walks up to the first action that already has a chain, then builds from the back, because each
  // chain needs its finished rest.
  Chain* Find(const ExceptionAction* actions) {
    std::vector<const ExceptionAction*> unknown;
    for (; actions && !byAction_.contains(actions); actions = actions->next)
      unknown.push_back(actions);
    Chain* chain = actions ? byAction_[actions] : nullptr;
    for (size_t i = unknown.size(); i-- > 0;)
      byAction_[unknown[i]] = chain = Prepend(unknown[i], chain);
    return chain;
  }

 private:
  Chain* Prepend(const ExceptionAction* action, Chain* rest) {
    // Equal tails are already one Chain, so comparing the pointer `rest` compares the whole tail.
    // The object or state just narrows the search.
    const Key key = {rest, action->object ? action->object : action->state};
    for (auto [entry, end] = chains_.equal_range(key); entry != end; ++entry)
      if (CException_IsSameAction(entry->second.first, action)) return &entry->second;
    return &chains_.emplace(key, Chain{action, rest, rest ? rest->length + 1 : 1})->second;
  }

  using Key = std::pair<const void*, const void*>;
  // A multimap never moves its elements, so pointers to chains stay valid as others are added.
  std::multimap<Key, Chain> chains_;
  std::unordered_map<const ExceptionAction*, Chain*> byAction_;
};

// Takes a copy to sort, as the caller's order has to go on matching `ranges`. Longest first lets
// A-B-C also serve B-C, which then finds its offset set and is skipped.
void WriteRecords(std::vector<Chains::Chain*> chains) {
  std::ranges::stable_sort(chains, std::greater(), &Chains::Chain::length);
  for (Chains::Chain* chain : chains) {
    if (chain->recordOffset) continue;
    for (; chain; chain = chain->rest) {
      // A tail shared by two longer chains is written again, since records of a chain must adjoin,
      // but it keeps its first offset.
      if (!chain->recordOffset) chain->recordOffset = Out().Position();
      WriteRecord(*chain->first);
    }
  }
}

// Seven bits, seven more, and then sixteen.
void WriteDistance(uint32_t distance) {
  for (int i = 0; i < 2; ++i, distance >>= kBitsPerDistanceByte) {
    if (distance < kMoreFollows) return Out().U8(distance);
    Out().U8(distance | kMoreFollows);
  }
  Out().U16(distance);
}

// The table's counts and offsets have 16 bits.
void Write16(size_t value, const char* limit) {
  if (value > UINT16_MAX) CError_LimitExceeded(limit);
  Out().U16(uint16_t(value));
}

void WriteRangeTable(const std::vector<Chains::Chain*>& chains, uint32_t codeSize) {
  if (ranges.empty()) return Out().U8(gNewCG.usedRegisters & (kSavedRegisters | kMaskEax));
  Out().U8(gNewCG.usedRegisters & kSavedRegisters);
  Out().U32(codeSize);
  Write16(ranges.size(), GeneralMessage::kTooManyCallSites);
  for (size_t i = 0; i < ranges.size(); ++i) {
    // The first distance counts from the start of the function: offsets 300 and 312 are stored as
    // 300 and 12.
    WriteDistance(ranges[i].offset - (i ? ranges[i - 1].offset : 0));
    // Counted from the end of the code, where the records begin, to keep the number small.
    Write16(chains[i]->recordOffset - codeSize, GeneralMessage::kActionsOutOfReach);
  }
}

void WriteIndexEntry(uint32_t tableOffset) {
  // An associative section is dropped by the linker together with the code section it names.
  CoffSection* index = COFF_AddSectionSymbol(COFF_NewSection(
      ".exc$BBB", kIndexFlags, COFFSelection::Associative, ObjX86_CodeSection()->number));
  COFF_NewSymbol({.sectionPrefix = "exc$bbb_",
                  .storageClass = COFFStorageClass::Static,
                  .section = index->number});
  ObjX86_AppendAddress(index, ObjX86_CodeRef());
  ByteBuffer_AppendLong(index->data, tableOffset);
}

}  // namespace

void ExceptX86_ClearRanges() { ranges.clear(); }

void ExceptX86_AddRange(uint32_t offset, ExceptionAction* actions) {
  // A call without actions gets no entry in the table.
  if (actions) ranges.push_back({offset, actions});
}

void ExceptX86_WriteTables() {
  Chains known;
  std::vector<Chains::Chain*> chains;
  for (const Range& range : ranges) chains.push_back(known.Find(range.actions));
  // The records come before the table, which needs their offsets.
  WriteRecords(chains);
  const uint32_t tableOffset = Out().Position();
  WriteRangeTable(chains, Asm_CodeSize());
  WriteIndexEntry(tableOffset);
}
