// Comparisons of C strings, and line and word scanning over text buffers, for the IDE's windows,
// editor and parsers. Positions are pointers into the caller's buffer; nothing keeps state.
#pragma once

#include <cstdint>

// Byte-wise, with unsigned bytes: the difference at the first byte that differs, or 0.
int32_t CompareStrings(const char* a, const char* b);
// The same after the C library's upper-case map.
int32_t CompareStringsNoCase(const char* a, const char* b);
// At most n bytes after the lower-case map: -1 when a's byte is the smaller at the first
// difference, 1 when b's is, 0 when they agree.
int32_t CompareNoCaseN(const char* a, const char* b, int32_t n);
// By collating value: letters without case, and the accented letters of the old Mac character set
// as their base capitals. Control characters compare equal to a string's end.
int32_t CompareStringsOrdered(const char* a, const char* b);
// strcmp of two items of a list of C strings, for QoList::SortItems.
int32_t CompareStringItems(const void* a, const void* b);

// Whether the text begins with the keyword as a whole word: no letter, digit or '_' follows it.
bool MatchKeyword(const char* keyword, const char* text);
// A letter, a digit, '_', '#', '$' or '~'.
bool IsIdentifierChar(int32_t c);

// The first NUL, LF or CR of the text, or its end.
const char* FindLineEnd(const char* text, uint32_t length);
// The start of pos's line, never before limit.
const char* FindLineStart(const char* pos, const char* limit);
// The start of the line after pos's; the NUL or the limit on the last line.
const char* NextLineStart(const char* pos, const char* limit);

// The sub-word motions of the editor: case changes, and the edges between letters and the rest,
// end sub-words. `limit` is the start of the text for the first and its end for the second.
const char* PreviousWordBoundary(const char* pos, const char* limit);
const char* NextWordBoundary(const char* pos, const char* limit);
