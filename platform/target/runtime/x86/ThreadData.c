/* Thread data. The loader keeps the array of blocks at a fixed address, and finds the place for
 * this image's index through the directory. */
void **_tls_array = (void **)0x20000;
unsigned long _tls_index = 0;

struct Directory {
  void *start, *end;
  unsigned long *index;
  void *callbacks;
  unsigned long zeroFill, characteristics;
} _tls_used = {0, 0, &_tls_index, 0, 0, 0};
