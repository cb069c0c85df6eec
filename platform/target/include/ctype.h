/* Character classes of the "C" locale. */
#ifndef __CTYPE_H
#define __CTYPE_H

#include <qodefs.h>

/* Declares the character tests and case conversions; a char that may be negative is converted to
   unsigned char first. */
__BEGIN_C
int isalnum(int c);
int isalpha(int c);
int iscntrl(int c);
int isdigit(int c);
int isgraph(int c);
int islower(int c);
int isprint(int c);
int ispunct(int c);
int isspace(int c);
int isupper(int c);
int isxdigit(int c);
int tolower(int c);
int toupper(int c);
__END_C

#endif
