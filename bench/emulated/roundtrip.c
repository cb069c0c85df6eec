/* Compresses and expands a generated text with zlib, and prints its checksums. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zlib.h"

#define SIZE (1 << 20)
#define ROUNDS 2

static unsigned char text[SIZE], packed[SIZE + SIZE / 8], unpacked[SIZE];

static voidpf Allocate(voidpf opaque, uInt items, uInt size) {
  (void)opaque;
  return calloc(items, size);
}

static void Release(voidpf opaque, voidpf block) {
  (void)opaque;
  free(block);
}

/* Words of a small vocabulary, with numbers among them, compress as prose does. */
static void Fill(unsigned long state) {
  static const char* const words[] = {"the", "of", "stream", "window", "match", "length",
                                      "distance", "tree", "code", "block", "literal", "and"};
  unsigned long at = 0;
  while (at < SIZE) {
    const char* word;
    state = state * 1103515245 + 12345;
    word = words[(state >> 16) % 12];
    while (*word && at < SIZE) text[at++] = *word++;
    if (at < SIZE) text[at++] = (state >> 8) % 7 == 0 ? '0' + (state >> 20) % 10 : ' ';
  }
}

static unsigned long Deflate(int level) {
  z_stream stream;
  memset(&stream, 0, sizeof stream);
  stream.zalloc = Allocate;
  stream.zfree = Release;
  if (deflateInit(&stream, level) != Z_OK) exit(1);
  stream.next_in = text;
  stream.avail_in = SIZE;
  stream.next_out = packed;
  stream.avail_out = sizeof packed;
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) exit(2);
  deflateEnd(&stream);
  return stream.total_out;
}

static void Inflate(unsigned long size) {
  z_stream stream;
  memset(&stream, 0, sizeof stream);
  stream.zalloc = Allocate;
  stream.zfree = Release;
  if (inflateInit(&stream) != Z_OK) exit(3);
  stream.next_in = packed;
  stream.avail_in = size;
  stream.next_out = unpacked;
  stream.avail_out = sizeof unpacked;
  if (inflate(&stream, Z_FINISH) != Z_STREAM_END || stream.total_out != SIZE) exit(4);
  inflateEnd(&stream);
  if (memcmp(text, unpacked, SIZE) != 0) exit(5);
}

int main(void) {
  int round;
  for (round = 0; round < ROUNDS; round++) {
    unsigned long size;
    Fill(round + 1);
    size = Deflate(6);
    Inflate(size);
    printf("%d: %lu bytes, crc %08lx, adler %08lx\n", round, size, crc32(0, packed, size),
           adler32(1, unpacked, SIZE));
  }
  return 0;
}
