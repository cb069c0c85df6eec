/* Objective-C messages. A send function finds the method and jumps to it with the caller's own
 * arguments, so the method returns straight to the caller. */
#include <objc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Runtime.h"
#include "Target.h"

#define MODULE_VERSION 5

/* Categories. Only its module record leads to one, and the linker keeps that record but makes no
 * list of them; so the data of each image is searched for them, once. Each image has its own copy
 * of this file, and a library may send messages before the program's image is known; so the list
 * belongs to the process, and a new category makes every cache stale. */

typedef struct CategoryLink {
  struct CategoryLink *next;
  const struct objc_category *category;
} CategoryLink;

static ProcessData *process;

static void *Allocate(size_t size) {
  void *memory = calloc(1, size);
  if (!memory) abort();
  return memory;
}

static int IsInData(const ExceptionIndex *image, const void *record, size_t size) {
  const char *start = (const char *)record;
  return start >= image->data && start <= image->dataEnd && size <= image->dataEnd - start;
}

static int IsModule(const ExceptionIndex *image, const struct objc_module *module) {
  const struct objc_symtab *table = module->symtab;
  int count;
  if (module->size != sizeof *module || !IsInData(image, module->name, 1) ||
      !IsInData(image, table, sizeof *table) || table->reserved[0] || table->reserved[1])
    return 0;
  count = table->class_count + table->category_count;
  if (!IsInData(image, table->definitions, count * sizeof(void *))) return 0;
  while (count-- > 0) {
    if (!IsInData(image, table->definitions[count], sizeof(struct objc_category))) return 0;
  }
  return 1;
}

/* A unit lists its newest category first, and that one is to win. */
static void AddCategories(const struct objc_symtab *table) {
  int i = table->category_count;
  while (i-- > 0) {
    CategoryLink *link = Allocate(sizeof *link);
    link->next = process->categories;
    link->category = table->definitions[table->class_count + i];
    process->categories = link;
    ++process->categoryCount;
  }
}

/* The images are listed newest first, and a library's categories give way to its user's. */
static void FindCategories(const ExceptionIndex *image) {
  const long *word;
  if (image == process->newestSearchedImage) return;
  FindCategories(image->next);
  process->newestSearchedImage = image;
  for (word = (const long *)image->data;
       (const char *)word + sizeof(struct objc_module) <= image->dataEnd; ++word) {
    const struct objc_module *module = (const struct objc_module *)word;
    if (*word == MODULE_VERSION && IsModule(image, module)) AddCategories(module->symtab);
  }
}

/* The search. */

static IMP FindInList(const struct objc_method_list *list, SEL selector) {
  long i;
  for (i = 0; list && i < list->count; ++i) {
    if (strcmp(SELNAME(list->methods[i].name), SELNAME(selector)) == 0)
      return list->methods[i].function;
  }
  return 0;
}

static IMP FindInClasses(Class cls, SEL selector) {
  const CategoryLink *link;
  IMP method = 0;
  for (; cls && !method; cls = cls->super_class) {
    for (link = process->categories; link && !method; link = link->next) {
      const struct objc_category *category = link->category;
      if (strcmp(category->class_name, cls->name) != 0) continue;
      method = FindInList(
          cls->info & CLS_META ? category->class_methods : category->instance_methods, selector);
    }
    if (!method) method = FindInList(cls->methods, selector);
  }
  return method;
}

/* A class is an object too, so it also answers to the instance methods of its root class. */
static IMP FindMethod(id receiver, Class start, SEL selector) {
  IMP method = FindInClasses(start, selector);
  if (!method && (start->info & CLS_META)) {
    Class root = (Class)receiver;
    while (root->super_class) root = root->super_class;
    method = FindInClasses(root, selector);
  }
  if (!method) {
    fflush(stdout);
    fprintf(stderr, "%c[%s %s]: no such method\n", start->info & CLS_META ? '+' : '-', start->name,
            SELNAME(selector));
    abort();
  }
  return method;
}

/* Each class remembers its recent finds by the address of the selector, as long as no category
 * comes in. */

#define CACHE_SIZE 64

struct objc_cache {
  unsigned long categoryCount;
  struct objc_method entries[CACHE_SIZE];
};

static IMP LookUp(id receiver, Class start, SEL selector) {
  struct objc_cache *cache;
  struct objc_method *entry;
  if (!process) process = __process_data();
  FindCategories(process->exceptionIndexes);
  if (!start->cache) start->cache = Allocate(sizeof *start->cache);
  cache = start->cache;
  if (cache->categoryCount != process->categoryCount) {
    memset(cache->entries, 0, sizeof cache->entries);
    cache->categoryCount = process->categoryCount;
  }
  entry = &cache->entries[(unsigned long)selector / sizeof(long) % CACHE_SIZE];
  if (entry->name != selector) {
    entry->function = FindMethod(receiver, start, selector);
    entry->name = selector;
  }
  return entry->function;
}

/* These get the saved receiver and selector, and return the method, or 0 for a message to nil. */

static IMP ResolveSend(id *receiver, SEL selector) {
  return *receiver ? LookUp(*receiver, (*receiver)->isa, selector) : 0;
}

/* The record names a metaclass also when the receiver is an instance of the class. */
static IMP ResolveSuperSend(id *receiver, SEL selector) {
  const struct objc_super *record = (const struct objc_super *)*receiver;
  Class start;
  *receiver = record->receiver;
  if (!*receiver) return 0;
  start = (*receiver)->isa;
  while (start != record->metaclass && (start->isa != record->metaclass || start->info & CLS_META))
    start = start->super_class;
  return LookUp(*receiver, start, selector);
}

static double ReturnZero(void) { return 0; }

/* The frame holds r3 to r10 from 56 on, and f1 to f13 from 88 on. */
#define MOVE_ARGUMENTS(word, number)                                                     \
  word r3, 56(r1); word r4, 60(r1); word r5, 64(r1); word r6, 68(r1); word r7, 72(r1);   \
  word r8, 76(r1); word r9, 80(r1); word r10, 84(r1);                                    \
  number fp1, 88(r1); number fp2, 96(r1); number fp3, 104(r1); number fp4, 112(r1);      \
  number fp5, 120(r1); number fp6, 128(r1); number fp7, 136(r1); number fp8, 144(r1);    \
  number fp9, 152(r1); number fp10, 160(r1); number fp11, 168(r1); number fp12, 176(r1); \
  number fp13, 184(r1)

/* A message to nil yields zero in r4 and f1, and leaves the nil or the result's address in r3. */
#define SEND(resolve, receiverSlot, selector) \
  mflr r0;                                    \
  stw r0, 8(r1);                              \
  stw r2, 20(r1);                             \
  stwu r1, -192(r1);                          \
  MOVE_ARGUMENTS(stw, stfd);                  \
  mr r4, selector;                            \
  addi r3, r1, receiverSlot;                  \
  bl resolve;                                 \
  mr. r12, r3;                                \
  MOVE_ARGUMENTS(lwz, lfd);                   \
  addi r1, r1, 192;                           \
  lwz r0, 8(r1);                              \
  mtlr r0;                                    \
  beq toNil;                                  \
  lwz r0, 0(r12);                             \
  mtctr r0;                                   \
  lwz r2, 4(r12);                             \
  bctr;                                       \
toNil:                                        \
  li r4, 0;                                   \
  b ReturnZero

asm id objc_msgSend(id, SEL, ...) {
  smclass GL
  SEND(ResolveSend, 56, r4)
}

asm id objc_msgSendSuper(struct objc_super *, SEL, ...) {
  smclass GL
  SEND(ResolveSuperSend, 56, r4)
}

asm void objc_msgSend_stret(void *, id, SEL, ...) {
  smclass GL
  SEND(ResolveSend, 60, r5)
}

asm void objc_msgSend_stretSuper(void *, struct objc_super *, SEL, ...) {
  smclass GL
  SEND(ResolveSuperSend, 60, r5)
}
