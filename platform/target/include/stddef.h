/* Common definitions. */
#ifndef __STDDEF_H
#define __STDDEF_H

#include <qodefs.h>

typedef long ptrdiff_t;
typedef unsigned long size_t;
#if !defined(__cplusplus) || !__option(wchar_type)
typedef unsigned short wchar_t;
#endif

#ifdef __cplusplus
#define NULL 0L
#else
#define NULL ((void *)0)
#endif

#define offsetof(type, member) ((size_t)&((type *)0)->member)

#endif
