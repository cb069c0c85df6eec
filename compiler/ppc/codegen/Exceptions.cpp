// Chains of equal actions are folded into a tree of records, each of which points to the rest of
// its chain. The table lists the runs of calls that share a record, and then the chains; one that
// joins a chain already written ends in a branch to it.

#include "compiler/ppc/codegen/Exceptions.h"

#include <unordered_map>
#include <vector>

#include "common/formats/PowerObject.h"
#include "common/formats/Record.h"
#include "common/support/MemPool.h"
#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/model/DataRelocation.h"
#include "compiler/frontend/model/ExceptionAction.h"
#include "compiler/frontend/model/Objects.h"
#include "compiler/frontend/model/Statement.h"
#include "compiler/frontend/statements/CException.h"
#include "compiler/frontend/target/VarInfo.h"
#include "compiler/ppc/codegen/CodeGen.h"
#include "compiler/ppc/codegen/StackFrame.h"
#include "compiler/ppc/object/ObjGen.h"

struct ActionRecord {
  const ExceptionAction* action;
  ActionRecord* rest;
  ActionRecord* continuers;  // the records whose rest this is
  ActionRecord* sibling;     // the next one with the same rest
  uint32_t offset;           // in the table; 0 until it is written
};

namespace {

struct ExceptionState {
  ActionRecord* lastActions = nullptr;  // the records without a rest
  std::unordered_map<const ExceptionAction*, ActionRecord*> recordOf;
};
ExceptionState exceptions;

// A run of calls that share a record, by the code offsets that they return to.
struct CallRun {
  int32_t firstReturn;
  int32_t lastReturn;
  ActionRecord* record;
};

// The runs of the function being assembled, noted as its calls are encoded, so that the table
// needs no second walk over the code. The list keeps its room from function to function.
struct CallRuns {
  std::vector<CallRun> runs;
  ActionRecord* open = nullptr;

  void Reset() {
    runs.clear();
    open = nullptr;
  }
};
CallRuns calls;

ActionRecord* Exceptions_GetRecord(const ExceptionAction* action) {
  if (!action) return nullptr;
  CError_CheckNesting();
  ActionRecord*& record = exceptions.recordOf[action];
  if (record) return record;
  ActionRecord* rest = Exceptions_GetRecord(action->next);
  ActionRecord*& siblings = rest ? rest->continuers : exceptions.lastActions;
  for (record = siblings; record; record = record->sibling) {
    if (CException_IsSameAction(record->action, action)) return record;
  }
  return record = siblings = functionPool.Copy(ActionRecord{action, rest, nullptr, siblings, 0});
}

Reg RegisterOf(const ObjectRecord* variable) { return variable ? variable->varInfo->reg : 0; }

template <typename Visitor>
void ForEachActionRegister(const ExceptionAction* actions, Visitor&& visit) {
  for (; actions; actions = actions->next) {
    for (const ObjectRecord* variable : {actions->condition, actions->object}) {
      if (const Reg reg = RegisterOf(variable)) visit(reg);
    }
  }
}

// The table

// What an action record holds after its two leading bytes.
enum class Field : uint8_t {
  End,
  Local,      // 16 bits: the frame address of `object` plus `offset`
  Object,     // 16 bits: the register or the frame address of `object`
  Condition,  // likewise
  Offset,
  Count16,
  Size16,
  Count32,
  Size32,
  Function,  // 32 bits, relocated
  TypeString,
  AllowedTypes,
  Handler16,
  Handler32,
  State16,
  State32,
};

struct ActionLayout {
  ActionKind kind;
  ExceptionCode code;
  std::array<Field, 5> fields;
};

using enum Field;
using Kind = ActionKind;
using Code = ExceptionCode;
constexpr ActionLayout kActionLayouts[] = {
    {Kind::DestroyLocal, Code::DestroyLocal, {Local, Function}},
    {Kind::DestroyLocalOffset, Code::DestroyLocal, {Local, Function}},
    {Kind::DestroyLocalCond, Code::DestroyLocalCond, {Condition, Local, Function}},
    {Kind::DestroyLocalPointer, Code::DestroyLocalPointer, {Object, Function}},
    {Kind::DestroyLocalArray, Code::DestroyLocalArray, {Local, Count16, Size16, Function}},
    {Kind::DestroyBase, Code::DestroyBase, {Object, Offset, Function}},
    {Kind::DestroyMember, Code::DestroyMember, {Object, Offset, Function}},
    {Kind::DestroyMemberCond, Code::DestroyMemberCond, {Condition, Object, Offset, Function}},
    {Kind::DestroyMemberArray,
     Code::DestroyMemberArray,
     {Object, Offset, Count32, Size32, Function}},
    {Kind::DeletePointer, Code::DeletePointer, {Object, Function}},
    {Kind::CleanupCall, Code::DeletePointer, {Object, Function}},
    {Kind::DeletePointerCond, Code::DeletePointerCond, {Condition, Object, Function}},
    {Kind::CatchBlock, Code::CatchBlock, {TypeString, Handler16, State16}},
    {Kind::ActiveCatchBlock, Code::ActiveCatchBlock, {State16}},
    {Kind::Terminate, Code::Terminate, {}},
    {Kind::Specification, Code::Specification, {Count16, Handler32, State32, AllowedTypes}},
};

const ActionLayout& LayoutOf(ActionKind kind) {
  for (const ActionLayout& layout : kActionLayouts) {
    if (layout.kind == kind) return layout;
  }
  CError_InternalError();
}

uint16_t Checked16(int64_t value) {
  CError_Assert(FitsUnsigned16(value));
  return static_cast<uint16_t>(value);
}

// The table's code offsets and its own offsets have 16 bits.
uint16_t Within16(int64_t value, const char* limit) {
  if (!FitsUnsigned16(value)) CError_LimitExceeded(limit);
  return static_cast<uint16_t>(value);
}

struct CallRange {
  ExceptionRange entry;
  ActionRecord* record;
};

// The runs of calls that share a record, in code order.
std::vector<CallRange> CollectRanges() {
  std::vector<CallRange> ranges;
  ranges.reserve(calls.runs.size());
  for (const CallRun& run : calls.runs) {
    ranges.push_back({{.firstReturn = Within16(run.firstReturn, GeneralMessage::kCodeOutOfReach),
                       .lastReturn = Within16(run.lastReturn, GeneralMessage::kCodeOutOfReach)},
                      run.record});
  }
  return ranges;
}

uint16_t TableHeader() {
  return gRegisters.gpr.nonVolatileUsed << kExceptionSavedGprsShift |
         gRegisters.fpr.nonVolatileUsed << kExceptionSavedFprsShift |
         (gFunction.hasDynamicFrame ? kExceptionHasFramePointer : 0);
}

class TableWriter {
 public:
  ByteBuffer table;
  std::vector<DataRelocation> references;

  void Write(std::vector<CallRange>& ranges) {
    out_.U16(TableHeader());
    const uint32_t entries = out_.Position(), entrySize = Record_Size<ExceptionRange>();
    out_.Zeros(ranges.size() * entrySize);
    out_.U16(0);
    // The longest chains go first, so that the shorter ones are found inside them.
    for (const CallRange& range : ranges) {
      if (!range.record->continuers) WriteChain(range.record);
    }
    for (size_t i = 0; i < ranges.size(); ++i) {
      WriteChain(ranges[i].record);
      ranges[i].entry.action = Within16(ranges[i].record->offset, GeneralMessage::kTableTooLarge);
      Record_Patch(out_, entries + i * entrySize, ranges[i].entry);
    }
  }

 private:
  void WriteChain(ActionRecord* record) {
    if (record->offset) return;
    for (; record; record = record->rest) {
      if (record->offset && record->rest) {
        out_.U8(static_cast<uint8_t>(Code::Branch));
        out_.U8(0);
        out_.U16(Within16(record->offset, GeneralMessage::kTableTooLarge));
        return;
      }
      if (!record->offset) record->offset = out_.Position();
      WriteAction(record->action, !record->rest);
    }
  }

  void WriteAction(const ExceptionAction* action, bool isLast) {
    const ActionLayout& layout = LayoutOf(action->kind);
    out_.U8(static_cast<uint8_t>(layout.code) | (isLast ? kExceptionLastAction : 0));
    flagsOffset_ = out_.Position();
    nextRegisterFlag_ = kExceptionFirstInRegister;
    out_.U8(0);
    for (Field field : layout.fields) WriteField(action, field);
  }

  void WriteField(const ExceptionAction* action, Field field) {
    switch (field) {
      case End: return;
      case Local: return out_.U16(Checked16(StackFrame_AddressOf(action->object) + action->offset));
      case Object: return WriteVariable(action->object);
      case Condition: return WriteVariable(action->condition);
      case Offset: return out_.U32(action->offset);
      // Past 16 bits the count is of an exception specification whose types fill more than the
      // table holds; an array that long doesn't fit the frame.
      case Count16: return out_.U16(Within16(action->count, GeneralMessage::kTableTooLarge));
      case Size16: return out_.U16(Checked16(action->elementSize));
      case Count32: return out_.U32(action->count);
      case Size32: return out_.U32(action->elementSize);
      case Function: return WriteReference(action->function);
      case TypeString: return WriteReference(action->typeString);
      case AllowedTypes:
        for (int32_t i = 0; i < action->count; ++i) WriteReference(action->allowedTypes[i]);
        return;
      case Handler16:
        return out_.U16(Within16(HandlerOffset(action), GeneralMessage::kCodeOutOfReach));
      case Handler32: return out_.U32(HandlerOffset(action));
      case State16: return out_.U16(Checked16(StackFrame_AddressOf(action->state)));
      case State32: return out_.U32(StackFrame_AddressOf(action->state));
    }
  }

  static int32_t HandlerOffset(const ExceptionAction* action) {
    const PCodeLabel* label = CodeGen_GetLabel(action->handler);
    CError_Assert(label->placed);
    return label->block->codeOffset;
  }

  void WriteVariable(const ObjectRecord* variable) {
    const Reg reg = RegisterOf(variable);
    if (reg) table.data[flagsOffset_] |= nextRegisterFlag_;
    nextRegisterFlag_ = kExceptionSecondInRegister;
    out_.U16(Checked16(reg ? reg : StackFrame_AddressOf(variable)));
  }

  void WriteReference(ObjectRecord* object) {
    if (object) references.push_back({nullptr, object, static_cast<int32_t>(out_.Position()), 0});
    out_.U32(0);
  }

  ByteWriter out_{table, Endian::Big};
  uint32_t flagsOffset_ = 0;
  uint8_t nextRegisterFlag_ = 0;
};

}  // namespace

void Exceptions_InitFunction() {
  exceptions = {};
  calls.Reset();
}

ExceptionAction* Exceptions_CurrentActions() {
  return gFunction.statement ? gFunction.statement->actions : nullptr;
}

int32_t Exceptions_CountCallRegisters(const ExceptionAction* actions) {
  int32_t count = 0;
  ForEachActionRegister(actions, [&](Reg) { ++count; });
  return count;
}

void Exceptions_AddCallRegisters(const ExceptionAction* actions, PCodeArg* arguments) {
  ForEachActionRegister(actions, [&](Reg reg) { *arguments++ = GprArg(reg, kUsed); });
}

void Exceptions_RecordCall(PCode* call, ExceptionAction* actions) {
  call->CallActions() = Exceptions_GetRecord(actions);
  for (; actions; actions = actions->next) {
    if (actions->handler) PCode_AddSuccessor(call->block, CodeGen_GetLabel(actions->handler));
  }
}

void Exceptions_NoteCall(const PCode* call, int32_t returnAddress) {
  ActionRecord* record = call->CallActions();
  if (record && record != calls.open) calls.runs.push_back({returnAddress, returnAddress, record});
  calls.open = record;
  if (calls.open) calls.runs.back().lastReturn = returnAddress;
}

void Exceptions_WriteTable(ObjectRecord* function, int32_t codeSize) {
  std::vector<CallRange> ranges = CollectRanges();
  TableWriter writer;
  writer.Write(ranges);
  ObjGen_WriteExceptionData(function, codeSize, writer.table.Bytes(), writer.references);
}
