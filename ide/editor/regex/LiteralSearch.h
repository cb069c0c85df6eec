// The search for a literal string that plain Find (with case) and the regular expressions' literal
// prefixes share. It looks for the literal's rarest byte with the C library's byte search, which
// skips most of a text many bytes at a time, and compares the literal only where that byte stands.
#pragma once

#include <cstdint>

// The offset of the first place at or after `from` where the literal lies wholly before `limit`,
// or -1.
int32_t FindLiteralForward(const char* text, int32_t from, int32_t limit, const char* literal,
                           int32_t length);
