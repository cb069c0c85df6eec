/* What the other headers share. */
#ifndef __QODEFS_H
#define __QODEFS_H

#ifdef __cplusplus
#define __BEGIN_C extern "C" {
#define __END_C }
#else
#define __BEGIN_C
#define __END_C
#endif

#endif
