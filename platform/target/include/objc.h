/* The Objective-C run time: the types that the compiler expects, the records that it emits, and the
 * functions that messages go through. It has no classes; a program brings its own root class. */
#ifndef __OBJC_H
#define __OBJC_H

#include <qodefs.h>

typedef struct objc_class *Class;
struct objc_object {
  Class isa;
};
typedef struct objc_object *id;

/* The address of a selector's name. Each source file has its own, so compare the texts. */
typedef struct objc_selector *SEL;
#define SELNAME(selector) ((const char *)(selector))

typedef id (*IMP)(id, SEL, ...);

typedef signed char BOOL;
#define YES ((BOOL)1)
#define NO ((BOOL)0)
#define nil ((id)0)
#define Nil ((Class)0)

/* Each list has `count` entries. */

struct objc_ivar_list {
  long count;
  struct objc_ivar {
    const char *name;
    const char *type;
    long offset;
  } ivars[1];
};

struct objc_method_list {
  struct objc_method_list *next;
  long count;
  struct objc_method {
    SEL name;
    const char *types; /* always null */
    IMP function;
  } methods[1];
};

struct objc_method_description_list {
  long count;
  struct objc_method_description {
    SEL name;
    const char *types;
  } methods[1];
};

struct objc_protocol_list {
  struct objc_protocol_list *next;
  long count;
  struct objc_protocol *protocols[1];
};

/* An instance of the program's class Protocol. */
struct objc_protocol {
  Class isa;
  const char *name;
  struct objc_protocol_list *protocols;
  struct objc_method_description_list *instance_methods;
  struct objc_method_description_list *class_methods;
};

/* A class is an instance of its metaclass, which has the class methods. */
struct objc_class {
  Class isa;
  Class super_class;
  const char *name;
  long version;
  long info;
  long instance_size;
  struct objc_ivar_list *ivars;
  struct objc_method_list *methods;
  struct objc_cache *cache;
  struct objc_protocol_list *protocols;
};
#define CLS_CLASS 1
#define CLS_META 2

struct objc_category {
  const char *name;
  const char *class_name;
  struct objc_method_list *instance_methods;
  struct objc_method_list *class_methods;
  struct objc_protocol_list *protocols;
};

/* What one source file implements: its classes, then its categories. */
struct objc_symtab {
  long reserved[2];
  unsigned short class_count;
  unsigned short category_count;
  void *definitions[1];
};

struct objc_module {
  long version;
  long size;
  const char *name;
  struct objc_symtab *symtab;
};

/* The receiver of a message to super, and the metaclass of the class where the search starts. */
struct objc_super {
  id receiver;
  Class metaclass;
};

__BEGIN_C
id objc_msgSend(id receiver, SEL selector, ...);
id objc_msgSendSuper(struct objc_super *receiver, SEL selector, ...);
void objc_msgSend_stret(void *result, id receiver, SEL selector, ...);
void objc_msgSend_stretSuper(void *result, struct objc_super *receiver, SEL selector, ...);
__END_C

#endif
