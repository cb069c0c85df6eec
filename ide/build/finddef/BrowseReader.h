// The readers of browse data, over a cursor that the caller keeps. Browse data come from tools and
// project files, so every read is held within the data's length; one that would pass it fails the
// cursor, and all later reads give zeros.
#pragma once

#include <cstddef>
#include <cstdint>

struct BrowseCursor {
  const uint8_t* data;
  int32_t position;
  int32_t length;
  bool failed = false;
};

uint8_t BrowseReadByte(BrowseCursor* cursor);
uint16_t BrowseReadU16(BrowseCursor* cursor);
uint32_t BrowseReadU32(BrowseCursor* cursor);
// Copies n bytes, or fails the cursor and leaves the destination alone.
void BrowseCopyBytes(BrowseCursor* cursor, void* destination, int32_t n);
// Reads a name into a buffer of `size` bytes, cut to fit; a name given by its index in a name
// table reads as empty, since none is used. False for a length below -1 or a read past the end.
bool BrowseReadName(BrowseCursor* cursor, const void* nameTable, char* buffer, int32_t size);
// Reads records until one defines the name: its start offset, and whether it is a function.
bool BrowseScanRecords(const char* name, bool includeStatics, BrowseCursor* cursor,
                       const void* nameTable, int32_t* offset, bool* isFunction);
