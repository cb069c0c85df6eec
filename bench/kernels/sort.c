/* Quicksort: recursion, comparisons and exchanges through a pointer. */
#define COUNT 3000

static int values[COUNT];

static void Sort(int* items, int low, int high)
{
  int i = low, j = high, pivot = items[(low + high) / 2];
  while (i <= j) {
    while (items[i] < pivot) i++;
    while (items[j] > pivot) j--;
    /* Equal items are exchanged too, so both indexes move on and the loop ends even when every
       value matches the pivot. */
    if (i <= j) {
      int item = items[i];
      items[i++] = items[j];
      items[j--] = item;
    }
  }
  /* By now j is below i, and an item left between them equals the pivot and is already in place. */
  if (low < j) Sort(items, low, j);
  if (i < high) Sort(items, i, high);
}

int main(void)
{
  unsigned long state = 1;
  int i;
  for (i = 0; i < COUNT; i++) {
    state = state * 1103515245 + 12345;
    values[i] = state >> 16;
  }
  Sort(values, 0, COUNT - 1);
  for (i = 1; i < COUNT; i++)
    if (values[i - 1] > values[i]) return 1;
  return 0;
}
