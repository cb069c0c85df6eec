// The texts that the compiler has read, kept for the next include and the next source, up to a
// budget; and beside them one precompiled header.
#pragma once

#include "common/host/FileSpec.h"
#include "common/support/MemHandle.h"

constexpr size_t kFileCacheBudget = 0x100000;

// Offers a text that is in use once. It is kept if unused texts can make room for it.
void CLFileCache_Add(const FileSpec& spec, MemHandle text);
// The kept text of a file, now in use once more; or null.
MemHandle CLFileCache_Find(const FileSpec& spec);
// Ends one use of a text. One that is not kept is disposed of.
void CLFileCache_Release(MemHandle text);

// Takes a precompiled header, in place of the one kept so far.
void CLFileCache_SetPrecompiledHeader(const FileSpec& spec, MemHandle contents);
// The kept precompiled header if it is that file's, or null.
MemHandle CLFileCache_FindPrecompiledHeader(const FileSpec& spec);

// Disposes of everything.
void CLFileCache_FreeAll();
