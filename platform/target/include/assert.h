/* Assertions. This header may be included again, with another NDEBUG. */
#include <qodefs.h>

__BEGIN_C
void __assertion_failed(const char *condition, const char *file, int line);
__END_C

#undef assert
#ifdef NDEBUG
#define assert(condition) ((void)0)
#else
#define assert(condition) \
  ((condition) ? (void)0 : __assertion_failed(#condition, __FILE__, __LINE__))
#endif
