/* Date and time. */
#ifndef __TIME_H
#define __TIME_H

#include <qodefs.h>
#include <stddef.h>

typedef long clock_t;
#ifndef __TIME_T
#define __TIME_T
typedef long time_t;
#endif

#define CLOCKS_PER_SEC 1000

struct tm {
  int tm_sec;
  int tm_min;
  int tm_hour;
  int tm_mday;
  int tm_mon;
  int tm_year;
  int tm_wday;
  int tm_yday;
  int tm_isdst;
};

__BEGIN_C
clock_t clock(void);
time_t time(time_t *now);
double difftime(time_t end, time_t start);
time_t mktime(struct tm *fields);
struct tm *gmtime(const time_t *seconds);
struct tm *localtime(const time_t *seconds);
char *asctime(const struct tm *fields);
char *ctime(const time_t *seconds);
size_t strftime(char *buffer, size_t size, const char *format, const struct tm *fields);
__END_C

#endif
