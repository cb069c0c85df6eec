// The files of a link, which are read and written whole.
#pragma once

#include "linker/x86/LinkState.h"

inline constexpr FileType kApplicationFile = {"application/x-vnd.Qo-peexecutable", true};
inline constexpr FileType kSharedLibraryFile = {"application/x-vnd.Qo-peexecutable"};
inline constexpr FileType kArchiveFile = {"application/x-kz-linklibrary"};
inline constexpr FileType kMapFile = {"text/plain"};

// Reads a file, whose contents last as long as the link.
status_t LinkX86_LoadFile(LinkState& link, const FileSpec& file, ByteSpan& contents);

// Reads an object that the command line names. A failure is fatal.
ByteSpan LinkX86_LoadInput(LinkState& link, const LinkFileEntry& input);

// Reads a text file up to its first NUL. One that can't be read is an error, and empty.
std::string_view LinkX86_LoadText(LinkState& link, const FileSpec& file);

// Writes a file. A failure is an error, and leaves no part of the file behind.
void LinkX86_WriteFile(const FileSpec& file, ByteSpan contents, FileType type);

// The present time, for the headers of the outputs.
uint32_t LinkX86_TimeStamp();

// Whether an input is to be read as an object, for better or worse.
inline bool IsObjectInput(const LinkFileEntry& input) {
  return input.kind == kFileKindCoffObject || input.kind == kFileKindPeImage;
}
