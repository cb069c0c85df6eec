// Arrays of class objects.
#include "Runtime.h"

// What precedes the elements of an array from `new`.
struct ArrayHeader {
  // The header lies directly before the first element, so either address can be computed from the
  // other.
  size_t elementSize;
  size_t count;
};

extern "C" void __destroy_arr(char *array, void *destructor, size_t size, size_t count) {
  if (!array || !destructor) return;
  try {
    while (count > 0) __call_member(DESTROY_COMPLETE, array + --count * size, destructor);
  } catch (...) {
    // The count already excludes the element whose destructor threw. If element 3 of 5 throws,
    // this call destroys 2, 1 and 0 before the exception goes on.
    __destroy_arr(array, destructor, size, count);
    throw;
  }
}

extern "C" void __construct_array(char *array, void *constructor, void *destructor, size_t size,
                                  size_t count) {
  if (!array || !constructor) return;
  size_t built = 0;
  try {
    for (; built < count; ++built) {
      __call_member(WITH_VIRTUAL_BASES, array + built * size, constructor);
    }
  } catch (...) {
    // Only finished elements are destroyed: if the constructor of element 2 throws, these are 1
    // and 0.
    __destroy_arr(array, destructor, size, built);
    throw;
  }
}

extern "C" void *__construct_new_array(ArrayHeader *header, void *constructor, void *destructor,
                                       size_t size, size_t count) {
  if (!header) return 0;
  header->elementSize = size;
  header->count = count;
  __construct_array((char *)(header + 1), constructor, destructor, size, count);
  return header + 1;
}

extern "C" void __destroy_new_array(char *array, void *destructor) {
  if (!array) return;
  ArrayHeader *header = (ArrayHeader *)array - 1;
  __destroy_arr(array, destructor, header->elementSize, header->count);
  // The block begins at the header, not at the address that the program holds.
  operator delete(header);
}
