// The PowerPC's exception tables and frames. Each function that makes calls has an entry in its
// image's sorted index; its table lists ranges of return addresses, each with a chain of records.
#include "Unwind.h"

struct IndexEntry {
  unsigned long function;  // an offset in the code section
  unsigned long size;
  unsigned long table;  // an offset in the data section, or with kInlineTable the table itself
};
const unsigned long kInlineTable = 0x80000000;

struct Range {
  unsigned short first;  // 0 ends the list
  unsigned short last;
  unsigned short record;
};

enum Code {
  kBranch = 1,
  kDestroyLocal,
  kDestroyLocalIf,
  kDestroyLocalPointer,
  kDestroyLocalArray,
  kDestroyBase,
  kDestroyMember,
  kDestroyMemberIf,
  kDestroyMemberArray,
  kDeletePointer,
  kDeletePointerIf,
  kCatchBlock,
  kActiveCatchBlock,
  kTerminateCode,
  kSpecification
};
enum { kLastRecord = 0x80, kFirstInRegister = 0x80, kHasFramePointer = 0x10, kSavedLinkOffset = 8 };

extern "C" void __resume(Frame *frame, char *stackPointer, char *backChain);

static unsigned Header(const Frame *frame) { return *(const unsigned short *)frame->table; }

static char *FrameBase(const Frame *frame) {
  if (Header(frame) & kHasFramePointer) return (char *)frame->gprs[31 - FIRST_SAVED_GPR];
  return frame->stackPointer;
}

// Reads the fields of one record in order.
class Record {
 public:
  Record(const Frame *of) : next(of->nextRecord + 2), frame(of), flags(of->nextRecord[1]) {}

  unsigned Half() { return *(const unsigned short *)((next += 2) - 2); }
  unsigned long Word() { return *(const unsigned long *)((next += 4) - 4); }
  char *Local() { return FrameBase(frame) + (short)Half(); }
  char *Pointer() { return *(char **)Variable(sizeof(char *)); }
  int CharFlag() { return *Variable(sizeof(char)); }
  int ShortFlag() { return *(short *)Variable(sizeof(short)); }

  const unsigned char *next;

 private:
  // The address of the next variable's value; in a register, its low bytes.
  char *Variable(size_t size) {
    int inRegister = flags & kFirstInRegister;
    flags <<= 1;
    if (!inRegister) return Local();
    return (char *)&frame->gprs[Half() - FIRST_SAVED_GPR + 1] - size;
  }

  const Frame *frame;
  unsigned flags;
};

static const IndexEntry *FindEntry(const ExceptionIndex *index, unsigned long offset) {
  const IndexEntry *low = index->first, *high = index->end;
  while (low < high) {
    const IndexEntry *middle = low + (high - low) / 2;
    if (offset <= middle->function) {
      high = middle;
    } else if (offset > middle->function + (middle->size & ~kInlineTable)) {
      low = middle + 1;
    } else {
      return middle;
    }
  }
  return 0;
}

int __find_actions(Frame *frame) {
  const ExceptionIndex *index = __process_data()->exceptionIndexes;
  const IndexEntry *entry;
  while (index && (entry = FindEntry(index, frame->returnAddress - index->code)) == 0) {
    index = index->next;
  }
  if (!index) return 0;

  frame->toc = index->toc;
  frame->function = index->code + entry->function;
  frame->table = entry->size & kInlineTable ? (const unsigned char *)&entry->table
                                            : (const unsigned char *)index->data + entry->table;
  frame->nextRecord = 0;
  unsigned long offset = frame->returnAddress - frame->function;
  for (const Range *range = (const Range *)(frame->table + 2); range->first != 0; ++range) {
    if (offset >= range->first && offset <= range->last) {
      frame->nextRecord = frame->table + range->record;
    }
  }
  return 1;
}

static void DecodeCleanUp(int code, Record &record, Action *action) {
  int holds = 1;
  if (code == kDestroyLocalIf || code == kDeletePointerIf) holds = record.CharFlag();
  if (code == kDestroyMemberIf) holds = record.ShortFlag();

  int isLocal = code == kDestroyLocal || code == kDestroyLocalIf || code == kDestroyLocalArray;
  action->object = isLocal ? record.Local() : record.Pointer();
  if (code >= kDestroyBase && code <= kDestroyMemberArray) action->object += record.Word();

  action->count = 1;
  action->size = 0;
  if (code == kDestroyLocalArray) {
    action->count = record.Half();
    action->size = record.Half();
  } else if (code == kDestroyMemberArray) {
    action->count = record.Word();
    action->size = record.Word();
  }
  action->function = (void *)record.Word();
  action->flag = code == kDestroyBase || code == kDestroyMemberIf ? DESTROY_BASE : DESTROY_COMPLETE;
  action->kind = !holds ? kNothing : code >= kDeletePointer ? kDelete : kDestroy;
}

int __next_action(Frame *frame, Action *action) {
  if (!frame->nextRecord) return 0;
  int first = *frame->nextRecord;
  Record record(frame);
  switch (first & ~kLastRecord) {
    case kBranch:
      frame->nextRecord = frame->table + record.Half();
      return __next_action(frame, action);
    case kCatchBlock:
      action->kind = kCatch;
      action->type = (const char *)record.Word();
      action->handler = frame->function + record.Half();
      action->state = (HandlerState *)record.Local();
      break;
    case kActiveCatchBlock:
      action->kind = kLeaveHandler;
      action->state = (HandlerState *)record.Local();
      break;
    case kTerminateCode:
      action->kind = kTerminate;
      break;
    case kSpecification:
      action->kind = kCheckSpecification;
      action->count = record.Half();
      action->handler = frame->function + record.Word();
      action->state = (HandlerState *)(FrameBase(frame) + record.Word());
      action->allowedTypes = (const char **)record.next;
      record.next += action->count * sizeof(char *);
      break;
    default:
      DecodeCleanUp(first & ~kLastRecord, record, action);
  }
  frame->nextRecord = first & kLastRecord ? 0 : record.next;
  return 1;
}

// Below the caller's stack pointer lie the saved FPRs, padded to 16 bytes, and then the GPRs.
void __leave_frame(Frame *frame) {
  int gprCount = Header(frame) >> 11;
  int fprCount = Header(frame) >> 6 & 0x1F;
  char *caller = *(char **)frame->stackPointer;
  const double *fprs = (const double *)caller;
  const unsigned long *gprs = (const unsigned long *)(fprs - (fprCount + fprCount % 2));
  int i;
  for (i = 1; i <= fprCount; ++i) frame->fprs[32 - FIRST_SAVED_FPR - i] = fprs[-i];
  for (i = 1; i <= gprCount; ++i) frame->gprs[32 - FIRST_SAVED_GPR - i] = gprs[-i];
  frame->stackPointer = caller;
  frame->returnAddress = *(char **)(caller + kSavedLinkOffset);
}

// The handler's calls need a parameter area, which is no larger than the function's whole frame.
void __enter_handler(Frame *frame, char *handler, const Frame *thrower) {
  char *caller = *(char **)frame->stackPointer;
  frame->returnAddress = handler;
  __resume(frame, thrower->stackPointer - (caller - FrameBase(frame)), caller);
}

// "RCi" is const int&, and "PCc" is const char*.

static const char *SkipQualifiers(const char *type, int *qualifiers) {
  *qualifiers = 0;
  for (; *type == 'C' || *type == 'V'; ++type) *qualifiers |= *type == 'C' ? kConst : kVolatile;
  return type;
}

const char *__skip_reference(const char *type) {
  int qualifiers;
  return *type == 'R' ? SkipQualifiers(type + 1, &qualifiers) : type;
}

const char *__pointee(const char *type, int *qualifiers) {
  if (*type != 'P') return 0;
  type = SkipQualifiers(type + 1, qualifiers);
  return *type == 'F' ? 0 : type;
}
