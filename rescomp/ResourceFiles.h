// The files that data comes from, and the one that the resources go to.
#pragma once

#include "rescomp/Items.h"

// All the bytes of a file.
DataItem do_read(const std::string& path);

// The bytes of a resource of another file, chosen by id or by name. A missing one is an error.
DataItem do_import(const std::string& path, const Value& type, const Value& selector);

// Writes the resources, if there are any. With `merge`, the file keeps what else it holds.
void emit_resources(const std::vector<Resource>& resources, const std::string& path, bool merge);
