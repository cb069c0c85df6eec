/* Thread data from two objects, reached in every way that an address can be formed.
 * TARGETS: x86 */
#include <string.h>

#include "check.h"

struct Record { char tag; double weight; short counts[5]; };

__declspec(thread) char letter = 'a';
__declspec(thread) int numbers[4] = {1, 2, 3, 4};
static __declspec(thread) struct Record record;
static __declspec(thread) long long wide;
extern __declspec(thread) int shared;
int *SharedAddress(void);

int main(int argc, char **argv) {
  struct Record copy;
  int *last = &numbers[3];
  CHECK(letter++ == 'a' && letter == 'b' && shared == 42 && &shared == SharedAddress());
  CHECK(numbers[argc] + numbers[argc + 1] == 5 && *last == 4 && last - numbers == 3);
  CHECK(record.weight == 0 && wide == 0);

  record.counts[argc + 2] = 7;
  record.weight += 1.5;
  copy = record;
  memset(&record, 0, sizeof record);
  CHECK(copy.counts[3] == 7 && copy.weight == 1.5 && record.counts[3] == 0);
  wide = (long long)shared << 32;
  CHECK(++wide == 0x2A00000001LL);
  return FAILURES;
}
