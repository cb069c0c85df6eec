/* The C library: every family of functions, and the ways in which values cross to the host. */
#include <assert.h>
#include <ctype.h>
#include <errno.h>
#include <float.h>
#include <limits.h>
#include <locale.h>
#include <math.h>
#include <setjmp.h>
#include <signal.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "check.h"

/* Calls the library family by family and compares the results with known answers, using this
   buffer as scratch space that the groups overwrite in turn. Formatted output, scanning, strings,
   mathematics, files, memory, time and jumps follow one another from main. The final status does
   not come from main's return value but from two functions that run at exit. */
static char text[200];
#define SAME(a, b) (strcmp(a, b) == 0)

/* Passes its variable arguments on as a va_list. The text must fit the shared buffer, as vsprintf
   knows no limit. */
static void Format(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vsprintf(text, format, arguments);
  va_end(arguments);
}

static void Printing(void) {
  int written;
  sprintf(text, "%d|%5u|%-4x|%03o|%c|%.2s|%%|%*ld", -1, 7u, 255, 8, 'z', "abc", 4, 12L);
  CHECK(SAME(text, "-1|    7|ff  |010|z|ab|%|  12"));
  /* %hd cuts 65535 to a short, which prints as -1, and %n stores the 34 characters written so far. */
  sprintf(text, "%d %d %d %d %d %.1f %lld %g %hd%n", 1, 2, 3, 4, 5, 6.5, -7000000000LL, 1e10, 65535, &written);
  CHECK(SAME(text, "1 2 3 4 5 6.5 -7000000000 1e+10 -1") && written == 34);
  Format("%s %llu %e", "list", ULLONG_MAX, 0.25);
  CHECK(SAME(text, "list 18446744073709551615 2.500000e-01"));
  /* The return value is the full length, 6, although only three digits and the terminator fit. */
  CHECK(snprintf(text, 4, "%d", 123456) == 6 && SAME(text, "123"));
}

static void Scanning(void) {
  int i, used;
  short s;
  long long wide;
  float f;
  double d;
  char c, word[10], set[10];
  /* %n stores the position but does not count as a conversion, so the result is 7. %hi accepts the
     hexadecimal prefix and reads 16. */
  CHECK(sscanf(" -12 0x10 5000000000 1.5 2e3 abc,x", "%d %hi %lld %f %lf %[a-c],%c%n", &i, &s, &wide,
               &f, &d, set, &c, &used) == 7);
  CHECK(i == -12 && s == 16 && wide == 5000000000LL && f == 1.5 && d == 2000 && used == 34);
  CHECK(SAME(set, "abc") && c == 'x');
  CHECK(sscanf("1 words", "%*d %4s", word) == 1 && SAME(word, "word"));
  CHECK(sscanf("x", "%d", &i) == 0 && sscanf("", "%d", &i) == EOF);
}

static void Strings(void) {
  char *end;
  strcpy(text, "one,two,,three");
  CHECK(strlen(text) == 14 && strchr(text, 0) == text + 14 && strrchr(text, ',') == text + 8);
  CHECK(strstr(text, "two") == text + 4 && !strpbrk(text, "xy") && strspn(text, "neo") == 3);
  /* strtok cuts up text in place and remembers its position between calls. It skips the empty
     field between the two commas, so "three" comes third. */
  CHECK(SAME(strtok(text, ","), "one") && SAME(strtok(NULL, ","), "two"));
  CHECK(SAME(strtok(NULL, ","), "three") && !strtok(NULL, ","));
  CHECK(memcmp(strncpy(text, "ab", 4), "ab\0\0", 4) == 0 && SAME(strncat(text, "cde", 2), "abcd"));
  /* The ranges overlap, which memmove allows and memcpy does not. Five bytes include the
     terminator. */
  memmove(text + 1, text, 5);
  CHECK(SAME(text, "aabcd") && memchr(text, 'c', 5) == text + 3 && strcmp("a", "\xFF") < 0);
  CHECK(isalpha('a') && !isalpha(EOF) && toupper('q') == 'Q' && tolower('1') == '1');
  CHECK(strtol(" -0x1Fz", &end, 0) == -31 && *end == 'z' && strtoul("-1", NULL, 10) == ULONG_MAX);
  /* strtol does not clear errno on success, so it is reset before the overflow check. The clamp to
     LONG_MAX expects a 32-bit long. */
  errno = 0;
  CHECK(strtol("3000000000", NULL, 10) == LONG_MAX && errno == ERANGE);
  CHECK(SAME(setlocale(LC_ALL, NULL), "C") && SAME(localeconv()->decimal_point, "."));
}

static void Numbers(void) {
  int exponent;
  double whole;
  CHECK(pow(2, 10) == 1024 && sqrt(2.25) == 1.5 && fmod(7, 4) == 3 && floor(-1.5) == -2);
  CHECK(frexp(8, &exponent) == 0.5 && exponent == 4 && ldexp(3, 2) == 12);
  CHECK(modf(2.5, &whole) == 0.5 && whole == 2 && atof("1e2") == 100 && HUGE_VAL > DBL_MAX);
  CHECK(div(-7, 2).quot == -3 && ldiv(7, 2).rem == 1 && abs(-4) == 4);
}

static void Files(void) {
  FILE *file = tmpfile();
  int number;
  fprintf(file, "line %d\nrest", 42);
  /* A stream needs repositioning between writing and reading. */
  rewind(file);
  CHECK(fscanf(file, "line %d", &number) == 1 && number == 42 && getc(file) == '\n');
  CHECK(ungetc('b', file) == 'b' && SAME(fgets(text, sizeof text, file), "brest") && feof(file));
  /* The file holds 12 bytes, so 4 before the end is 8, and the rest makes two items of 2 bytes. */
  CHECK(fseek(file, -4, SEEK_END) == 0 && ftell(file) == 8 && fread(text, 2, 5, file) == 2);
  CHECK(fclose(file) == 0 && !fopen("no/such/file", "r") && errno == ENOENT);
}

/* The subtraction cannot overflow for the values 0 to 99 used here. */
static int Compare(const void *a, const void *b) { return *(const int *)a - *(const int *)b; }

static void Memory(void) {
  int i, key = 37, *numbers = (int *)calloc(10, sizeof(int));
  numbers = (int *)realloc(numbers, 100 * sizeof(int));
  CHECK(numbers[9] == 0 && !malloc(0xFFFFFF00));
  /* 37 and 100 share no factor, so this yields each number from 0 to 99 once, out of order. After
     sorting, every element must equal its index. */
  for (i = 0; i < 100; ++i) numbers[i] = i * 37 % 100;
  qsort(numbers, 100, sizeof(int), Compare);
  for (i = 0; i < 100; ++i) CHECK(numbers[i] == i);
  CHECK(bsearch(&key, numbers, 100, sizeof(int), Compare) == numbers + 37);
  free(numbers);
}

static void Times(void) {
  /* 365 days after the start of 1970 is the first day of 1971. */
  time_t seconds = 86400L * 365;
  CHECK(SAME(asctime(gmtime(&seconds)), "Fri Jan  1 00:00:00 1971\n"));
  CHECK(mktime(localtime(&seconds)) == seconds && difftime(5, 3) == 2);
}

static jmp_buf jump;
static void JumpBack(int value) { longjmp(jump, value); }

static void Jumps(void) {
  /* Volatile keeps the count defined after longjmp, because the variable changes after setjmp. */
  volatile int visits = 0;
  switch (setjmp(jump)) {
    /* longjmp turns 0 into 1, so the second visit enters case 1. There the signal handler jumps
       with its own signal number, which leads to the third. */
    case 0: ++visits; JumpBack(0); break;
    case 1: ++visits; signal(SIGTERM, JumpBack); raise(SIGTERM); break;
    case SIGTERM: ++visits;
  }
  CHECK(visits == 3);
}

/* The exit status is right only if both functions run, the later one first. */
static int status = 1;
static void Judge(void) { exit(status); }
static void Prepare(void) { status = FAILURES; }

int main(int argc, char **argv) {
  assert(argc == 1 && argv[1] == NULL);
  Printing();
  Scanning();
  Strings();
  Numbers();
  Files();
  Memory();
  Times();
  Jumps();
  /* Exit functions run in reverse order, so Judge is registered first to run after Prepare has set
     status. main's own 1 stands for failure if neither takes effect. */
  atexit(Judge);
  atexit(Prepare);
  return 1;
}
