// The values of the language, and the bytes and resources that are made of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/kernel/FourCC.h"

// An unknown name has no value.
using Value = std::variant<std::monostate, int32_t, std::string>;

// Missing where an import has failed, and then in all that contains it.
using Bytes = std::optional<std::string>;

struct DataItem {
  Bytes bytes;
  std::optional<int32_t> padCount;  // for pad(n), whose bytes depend on what comes before it
};

struct Resource {
  type_code type;
  int32_t id;
  std::string name;
  Bytes data;
};

// These take the text of a token. A number too large keeps its low 32 bits, with a warning.
int32_t make_numeric(std::string_view digits);
int32_t make_numeric_char(std::string_view constant);
std::string make_string(std::string_view delimited);

// Four little-endian bytes for an integer; the characters and a NUL for a string.
DataItem make_cdata(const Value& value);
DataItem make_pad(const Value& count);
// Joins the items of a block.
DataItem make_data_block(const std::vector<DataItem>& items);

// A resource that has no data yet.
Resource make_resource(const Value& type, const Value& id, const Value& name);
