// The x86's exception tables and frames. Each function has an entry in its image's section .exc.
// Its table follows its code and marks the return addresses that have a chain of records.
#include <setjmp.h>

#include "Unwind.h"

struct IndexEntry {
  char *function;
  unsigned long tableOffset;
};

enum Code {
  kDestroyLocal = 1,
  kDestroyLocalIf = 2,
  kDestroyLocalPointer = 4,
  kDestroyLocalArray = 5,
  kDestroyPartialArray = 6,
  kDestroyMember = 7,
  kDestroyMemberIf = 8,
  kDestroyMemberArray = 9,
  kDeletePointer = 0x0A,
  kDeletePointerIf = 0x0B,
  kDestroyBase = 0x0C,
  kCatchBlock = 0x10,
  kActiveCatchBlock = 0x11,
  kTerminateCode = 0x12,
  kSpecification = 0x13
};
enum { kLastRecord = 0x8000, kWithoutRanges = 1 };
enum Register { kEbx = 3, kEsi = 6, kEdi = 7 };
const unsigned long kInRegister = 0x80000000;

// Reads the fields of a table or a record in order.
class Reader {
 public:
  Reader(const Frame *of, const unsigned char *start) : next(start), frame(of) {}

  unsigned Half() { return *(const unsigned short *)((next += 2) - 2); }
  unsigned long Word() { return *(const unsigned long *)((next += 4) - 4); }
  char *Address() { return (char *)Word(); }
  char *Pointer() { return *(char **)Variable(); }

  // The address of the next variable's value.
  char *Variable() {
    unsigned long place = Word();
    if (place == (kInRegister | kEbx)) return (char *)&frame->savedEbx;
    if (place == (kInRegister | kEsi)) return (char *)&frame->savedEsi;
    if (place == (kInRegister | kEdi)) return (char *)&frame->savedEdi;
    return frame->framePointer + place;
  }

  // Seven bits, seven more, and then sixteen.
  unsigned long Distance() {
    unsigned long distance = 0;
    for (int shift = 0; shift < 14; shift += 7) {
      distance |= (*next & 0x7F) << shift;
      if (*next++ < 0x80) return distance;
    }
    return distance | Half() << 14;
  }

  const unsigned char *next;

 private:
  const Frame *frame;
};

static const IndexEntry *FindEntry(char *address) {
  unsigned long size;
  const IndexEntry *entry = (const IndexEntry *)__image_section(address, ".exc", &size);
  for (; size >= sizeof(IndexEntry); size -= sizeof(IndexEntry), ++entry) {
    if (address > entry->function && address <= entry->function + entry->tableOffset) return entry;
  }
  return 0;
}

int __find_actions(Frame *frame) {
  const IndexEntry *entry = FindEntry(frame->returnAddress);
  if (!entry) return 0;
  frame->table = (const unsigned char *)entry->function + entry->tableOffset;
  frame->nextRecord = 0;
  if (*frame->table & kWithoutRanges) return 1;

  // That bit may be clear without ranges too. Then what follows is no plausible code size.
  Reader table(frame, frame->table + 1);
  unsigned long wanted = frame->returnAddress - entry->function;
  unsigned long codeSize = table.Word();
  if (codeSize < wanted || codeSize >= entry->tableOffset) return 1;

  unsigned long mark = 0;
  for (unsigned count = table.Half(); count > 0 && mark < wanted; --count) {
    mark += table.Distance();
    const char *record = entry->function + codeSize + table.Half();
    if (mark == wanted) frame->nextRecord = (const unsigned char *)record;
  }
  return 1;
}

static void DecodeCleanUp(int code, Reader &record, Action *action) {
  int holds = 1;
  action->count = 1;
  action->size = 0;
  if (code == kDestroyLocalIf || code == kDeletePointerIf) {
    holds = *record.Variable();
    action->function = record.Address();
    action->object = code == kDestroyLocalIf ? record.Variable() : record.Pointer();
  } else if (code == kDestroyPartialArray) {
    action->object = record.Pointer();
    action->count = (size_t)record.Pointer();
    action->function = record.Pointer();
    action->size = (size_t)record.Pointer();
  } else {
    if (code == kDestroyMemberIf) holds = *(short *)record.Variable();
    int isLocal = code == kDestroyLocal || code == kDestroyLocalArray;
    action->object = isLocal ? record.Variable() : record.Pointer();
    action->function = record.Address();
    if (code == kDestroyBase || (code >= kDestroyMember && code <= kDestroyMemberArray)) {
      action->object += record.Word();
    }
    if (code == kDestroyLocalArray || code == kDestroyMemberArray) {
      action->count = record.Word();
      action->size = record.Word();
    }
  }
  action->flag = 0;  // the record names the destructor variant
  action->kind = !holds ? kNothing
                 : code == kDeletePointer || code == kDeletePointerIf ? kDelete
                                                                      : kDestroy;
}

int __next_action(Frame *frame, Action *action) {
  if (!frame->nextRecord) return 0;
  Reader record(frame, frame->nextRecord);
  unsigned first = record.Half();
  switch (first & ~kLastRecord) {
    case kCatchBlock:
      action->kind = kCatch;
      action->type = record.Address();
      action->handler = record.Address();
      action->state = (HandlerState *)record.Variable();
      break;
    case kActiveCatchBlock:
      action->kind = kLeaveHandler;
      action->state = (HandlerState *)record.Variable();
      break;
    case kTerminateCode:
      action->kind = kTerminate;
      break;
    case kSpecification:
      action->kind = kCheckSpecification;
      action->count = record.Half();
      action->handler = record.Address();
      action->state = (HandlerState *)record.Variable();
      action->allowedTypes = (const char **)record.next;
      record.next += action->count * sizeof(char *);
      break;
    default:
      DecodeCleanUp(first & ~kLastRecord, record, action);
  }
  frame->nextRecord = first & kLastRecord ? 0 : record.next;
  return 1;
}

// The saved registers lie below the frame pointer, and the table's first byte says which.
void __leave_frame(Frame *frame) {
  char **base = (char **)frame->framePointer;
  const unsigned long *saved = (const unsigned long *)base;
  if (*frame->table & 1 << kEbx) frame->savedEbx = *--saved;
  if (*frame->table & 1 << kEsi) frame->savedEsi = *--saved;
  if (*frame->table & 1 << kEdi) frame->savedEdi = *--saved;
  frame->framePointer = base[0];
  frame->returnAddress = base[1];
}

void __enter_handler(Frame *frame, char *handler, const Frame *thrower) {
  frame->returnAddress = handler;
  frame->stackPointer = thrower->stackPointer;
  longjmp((double *)frame, 1);
}

// "ABH" is const int&, and "PBD" is const char*: the second letter is 'A' plus the qualifiers.

const char *__skip_reference(const char *type) {
  return *type == 'A' || *type == 'B' ? type + 2 : type;
}

const char *__pointee(const char *type, int *qualifiers) {
  if (type[0] < 'P' || type[0] > 'S' || type[1] < 'A' || type[1] > 'D') return 0;
  *qualifiers = type[1] - 'A';
  return type + 2;
}
