// Attributes: named, typed values that belong to a file and move with it. The calls take an open
// descriptor of the file. A missing attribute is QO_ENTRY_NOT_FOUND, and a file system that has no
// attributes is QO_NOT_SUPPORTED.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/FourCC.h"
#include "platform/kernel/Status.h"

// A file's MIME type, with its NUL.
constexpr std::string_view kMimeTypeAttribute = "QOOS:TYPE";
constexpr type_code kMimeStringType = FourCC("MIMS");

struct QoAttribute {
  type_code type = 0;
  std::string bytes;
};

// Sets an attribute's whole value.
status_t write_attribute(int file, std::string_view name, type_code type, std::string_view bytes);
status_t read_attribute(int file, std::string_view name, QoAttribute& attribute);
status_t remove_attribute(int file, std::string_view name);

// Lets go of the long values that an open file's attributes hold in the store, once the file has no
// name left; a file that still has one keeps them.
void release_attributes_of_removed_file(int file);

// The names of a file's attributes, sorted.
status_t list_attributes(int file, std::vector<std::string>& names);
