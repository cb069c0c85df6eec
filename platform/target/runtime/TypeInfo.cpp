// typeid and dynamic_cast. Every unit has its own type-information objects, so types are compared
// by name.
#include <string.h>
#include <typeinfo>

#include "Target.h"

struct TypeInfo;

struct BaseEntry {
  const TypeInfo *type;  // null ends the table
  long offset;
};

// An ambiguous or non-public base, followed by the bases that can be reached from it.
struct BaseGroup {
  BaseEntry head;
  long count;
};
const long kGroupMark = 0x80000000;

struct TypeInfo {
  const char *name;
  const BaseEntry *bases;
};

// The start of each part of a virtual table.
struct TableHeader {
  const TypeInfo *completeType;
  long offsetToComplete;
};

static const TableHeader *HeaderOf(char *object, long tablePointerOffset) {
  return (const TableHeader *)(*(char **)(object + tablePointerOffset) - TABLE_HEADER_DISTANCE);
}

static int IsSame(const TypeInfo *a, const TypeInfo *b) {
  return a == b || strcmp(a->name, b->name) == 0;
}

// Finds the offset of the target in a complete object, for a cast from one of its subobjects.
static int FindTarget(const TypeInfo *complete, const TypeInfo *target, const TypeInfo *source,
                      long sourceOffset, long *offset) {
  *offset = 0;
  if (!target || IsSame(complete, target)) return 1;
  const BaseEntry *entry = complete->bases;
  while (entry && entry->type) {
    int isTarget = IsSame(entry->type, target);
    *offset = entry->offset & ~kGroupMark;
    if (!(entry->offset & kGroupMark)) {
      if (isTarget) return 1;
      ++entry;
      continue;
    }
    const BaseGroup *group = (const BaseGroup *)entry;
    entry = (const BaseEntry *)(group + 1);
    for (long i = 0; i < group->count; ++i, ++entry) {
      if (isTarget && entry->offset == sourceOffset && IsSame(entry->type, source)) return 1;
    }
  }
  return 0;
}

extern "C" const void *__get_typeid(char *object, long tablePointerOffset) {
  if (!object) throw bad_typeid();
  return HeaderOf(object, tablePointerOffset)->completeType;
}

extern "C" void *__dynamic_cast(char *object, long tablePointerOffset, const TypeInfo *target,
                                const TypeInfo *source, short isReference) {
  if (!object) return 0;
  const TableHeader *header = HeaderOf(object, tablePointerOffset);
  long offset;
  if (header->completeType &&
      FindTarget(header->completeType, target, source, -header->offsetToComplete, &offset)) {
    return object + header->offsetToComplete + offset;
  }
  if (isReference) throw bad_cast();
  return 0;
}

int type_info::operator==(const type_info &other) const { return strcmp(name_, other.name_) == 0; }
int type_info::before(const type_info &other) const { return strcmp(name_, other.name_) < 0; }
