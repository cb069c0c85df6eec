/* Thread data. FS selects the thread's block, which holds the address of the thread's array of data
 * blocks at the fixed offset `__tls_array` (defined by the build, as a number and not a variable).
 * The loader puts each image's block in that array and this image's place in `_tls_index`, which
 * it finds through the directory. */
unsigned long _tls_index = 0;

struct Directory {
  void *start, *end;
  unsigned long *index;
  void *callbacks;
  unsigned long zeroFill, characteristics;
} _tls_used = {0, 0, &_tls_index, 0, 0, 0};
