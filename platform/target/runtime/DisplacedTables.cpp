// While a base is built or destroyed, its virtual bases lie where the most derived class put them,
// and not where the base's own virtual table expects them. They then get a copy of that table which
// is right for their places, and type information that knows them. A copy is made once for each
// such layout, and is kept.
#include <stdlib.h>
#include <string.h>

#include "Runtime.h"

// Parts are numbered: 0 is the class without its virtual bases, and these follow from 1.
struct VirtualBase {
  long offset;         // in a complete object
  long pointerPart;    // the part with a pointer to it
  long pointerOffset;  // of that pointer in a complete object
};

// A word of the table that depends on the distance between two parts.
struct Patch {
  long position;
  void *thunk;  // for a slot: finds the distance one table's size further on. Null for a header.
  long distance;  // in a complete object
  long fromPart;
  long toPart;
};

// A word of the base table in the type information that holds the offset of a base in a part.
struct MovedWord {
  long word;
  long part;
};

// It is followed by the displacement of each virtual base, the table and the distances, and the
// moves of the base table's words.
struct Copy {
  Copy *next;
  DisplacedTypeInfo typeInfo;

  long *Displacements() { return (long *)(this + 1); }
};

// What the compiler writes for a class. It is followed by the virtual bases, the patches, the
// positions of the headers and the moved words.
struct Plan {
  Copy *copies;
  long tableSize;
  long baseCount;
  long patchCount;
  long headerCount;
  long movedCount;
  long baseTableWords;

  const VirtualBase *Bases() const { return (const VirtualBase *)(this + 1); }
  const Patch *Patches() const { return (const Patch *)(Bases() + baseCount); }
  const long *Headers() const { return (const long *)(Patches() + patchCount); }
  const MovedWord *Moved() const { return (const MovedWord *)(Headers() + headerCount); }
  char *TableOf(Copy *copy) const { return (char *)(copy->Displacements() + baseCount); }
  long *MovesOf(Copy *copy) const { return (long *)(TableOf(copy) + 2 * tableSize); }
  size_t CopySize() const {
    return sizeof(Copy) + (baseCount + baseTableWords) * sizeof(long) + 2 * tableSize;
  }
};

// How far a part lies from where it would in a complete object.
static long Displacement(const Plan *plan, char *object, long part) {
  if (part == 0) return 0;
  const VirtualBase &base = plan->Bases()[part - 1];
  char *pointer = object + base.pointerOffset + Displacement(plan, object, base.pointerPart);
  return *(char **)pointer - (object + base.offset);
}

// Without displacements, whether the layout is that of a complete object.
static int HasLayout(const Plan *plan, char *object, const long *displacements) {
  for (long i = 0; i < plan->baseCount; ++i) {
    if (Displacement(plan, object, i + 1) != (displacements ? displacements[i] : 0)) return 0;
  }
  return 1;
}

// The headers name type information whose base table has the offsets of this layout.
static void DescribeLayout(Plan *plan, char *object, Copy *copy) {
  char *table = plan->TableOf(copy);
  const DisplacedTypeInfo *original =
      plan->headerCount ? *(const DisplacedTypeInfo **)(table + plan->Headers()[0]) : 0;
  if (!original) return;
  long *moves = plan->MovesOf(copy);
  long i;
  for (i = 0; i < plan->baseTableWords; ++i) moves[i] = 0;
  for (i = 0; i < plan->movedCount; ++i) {
    const MovedWord &moved = plan->Moved()[i];
    moves[moved.word] = Displacement(plan, object, moved.part);
  }
  copy->typeInfo.name = original->name;
  copy->typeInfo.bases = (const char *)original->bases + DISPLACED_BASES;
  copy->typeInfo.moves = moves;
  for (i = 0; i < plan->headerCount; ++i) {
    *(const DisplacedTypeInfo **)(table + plan->Headers()[i]) = &copy->typeInfo;
  }
}

static Copy *MakeCopy(Plan *plan, char *object, const char *original) {
  Copy *copy = (Copy *)malloc(plan->CopySize());
  if (!copy) abort();
  long i;
  for (i = 0; i < plan->baseCount; ++i) copy->Displacements()[i] = Displacement(plan, object, i + 1);

  char *table = (char *)memcpy(plan->TableOf(copy), original, plan->tableSize);
  for (i = 0; i < plan->patchCount; ++i) {
    const Patch &patch = plan->Patches()[i];
    char *word = table + patch.position;
    if (patch.thunk) {
      *(void **)word = patch.thunk;
      word += plan->tableSize;
    }
    *(long *)word = patch.distance + Displacement(plan, object, patch.toPart) -
                    Displacement(plan, object, patch.fromPart);
  }
  DescribeLayout(plan, object, copy);
  copy->next = plan->copies;
  return plan->copies = copy;
}

extern "C" char *__displaced_table(Plan *plan, char *object, char *table) {
  if (HasLayout(plan, object, 0)) return table;
  Copy *copy = plan->copies;
  while (copy && !HasLayout(plan, object, copy->Displacements())) copy = copy->next;
  return plan->TableOf(copy ? copy : MakeCopy(plan, object, table));
}
