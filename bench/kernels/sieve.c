/* Counts the primes below 20000: byte stores in a loop with a variable stride. */
#define LIMIT 20000

static char composite[LIMIT];

int main(void)
{
  int i, j, count = 0;
  for (i = 2; i < LIMIT; i++) {
    if (composite[i]) continue;
    count++;
    for (j = i + i; j < LIMIT; j += i) composite[j] = 1;
  }
  return count != 2262;
}
