// typeid and dynamic_cast. Every unit has its own type-information objects, so types are compared
// by name.
#include <string.h>
#include <typeinfo>

#include "Runtime.h"
#include "Target.h"

struct TypeInfo;

struct BaseEntry {
  const TypeInfo *type;  // null ends the table
  long offset;
};

// An ambiguous or non-public base, followed by the bases that can be reached from it. The group
// of the class itself lists its non-public bases instead.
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

// While the class is built inside another, its type information is displaced (Runtime.h).
static const BaseEntry *BasesOf(const TypeInfo *info) {
  return (const BaseEntry *)((unsigned long)info->bases & ~(unsigned long)DISPLACED_BASES);
}

static long OffsetOf(const TypeInfo *complete, const BaseEntry *entry) {
  long offset = entry->offset & ~kGroupMark;
  if ((unsigned long)complete->bases & DISPLACED_BASES) {
    const long *words = (const long *)BasesOf(complete);
    offset += ((const DisplacedTypeInfo *)complete)->moves[&entry->offset - words];
  }
  return offset;
}

static int IsSame(const TypeInfo *a, const TypeInfo *b) {
  return a == b || strcmp(a->name, b->name) == 0;
}

static const BaseEntry *NextEntry(const BaseEntry *entry) {
  if (!(entry->offset & kGroupMark)) return entry + 1;
  const BaseGroup *group = (const BaseGroup *)entry;
  return (const BaseEntry *)(group + 1) + group->count;
}

// The group of that type which lists the subobject, or null.
static const BaseEntry *FindGroup(const TypeInfo *complete, const TypeInfo *type,
                                  const BaseEntry &subobject) {
  for (const BaseEntry *entry = BasesOf(complete); entry->type; entry = NextEntry(entry)) {
    if (!(entry->offset & kGroupMark) || !IsSame(entry->type, type)) continue;
    const BaseEntry *listed = (const BaseEntry *)((const BaseGroup *)entry + 1);
    for (; listed != NextEntry(entry); ++listed) {
      if (OffsetOf(complete, listed) == subobject.offset && IsSame(listed->type, subobject.type))
        return entry;
    }
  }
  return 0;
}

// Finds the offset of the target in a complete object, for a cast from one of its subobjects.
static int FindTarget(const TypeInfo *complete, const TypeInfo *target, const BaseEntry &source,
                      long *offset) {
  *offset = 0;
  if (!target) return 1;
  const BaseEntry *entry = BasesOf(complete);
  if (!entry) return IsSame(complete, target);

  int sourceIsPublic = !FindGroup(complete, complete, source);
  if (IsSame(complete, target)) return sourceIsPublic;
  const BaseEntry *found = FindGroup(complete, target, source);
  for (; !found && sourceIsPublic && entry->type; entry = NextEntry(entry)) {
    if (!(entry->offset & kGroupMark) && IsSame(entry->type, target)) found = entry;
  }
  if (found) *offset = OffsetOf(complete, found);
  return found != 0;
}

extern "C" const void *__get_typeid(char *object, long tablePointerOffset) {
  if (!object) throw bad_typeid();
  return HeaderOf(object, tablePointerOffset)->completeType;
}

extern "C" void *__dynamic_cast(char *object, long tablePointerOffset, const TypeInfo *target,
                                const TypeInfo *source, short isReference) {
  if (!object) return 0;
  const TableHeader *header = HeaderOf(object, tablePointerOffset);
  BaseEntry subobject = {source, -header->offsetToComplete};
  long offset;
  if (header->completeType && FindTarget(header->completeType, target, subobject, &offset)) {
    return object + header->offsetToComplete + offset;
  }
  if (isReference) throw bad_cast();
  return 0;
}

int type_info::operator==(const type_info &other) const { return strcmp(name_, other.name_) == 0; }
int type_info::before(const type_info &other) const { return strcmp(name_, other.name_) < 0; }
