// Areas: memory that processes of one user share. A clone of an area is the same memory, perhaps in
// another process and with other access. An area's address never changes, not even when it or one
// of its clones is resized. The memory lasts until the area and all its clones are gone.
#pragma once

#include <cstddef>
#include <string>

#include "platform/kernel/Status.h"

using area_id = int32_t;

constexpr size_t QO_PAGE_SIZE = 4096;
constexpr size_t QO_MAX_AREA_SIZE = 0x80000000;

enum class AreaAccess { Read, ReadWrite };

struct area_info {
  std::string name;
  void* address;
  size_t size;
};

// An area of zeros, whose size is a multiple of QO_PAGE_SIZE: its id, or an error.
area_id create_area(const char* name, void** address, size_t size, AreaAccess access);

// A clone of an area that some process created: its id, or an error. Only the process that made a
// clone knows it by that id.
area_id clone_area(const char* name, void** address, AreaAccess access, area_id source);

// These take an area or clone of the calling process.
status_t get_area_info(area_id area, area_info* info);
status_t delete_area(area_id area);

// Grows an area and all its clones. Memory that others may be using can't be taken away, so a
// smaller size is QO_BAD_VALUE.
status_t resize_area(area_id area, size_t size);

// The number of areas and clones that this process holds and has not deleted.
int32_t count_areas();
