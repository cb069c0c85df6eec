// Constants, data blocks and resource heads.
#include "rescomp/Items.h"

#include <algorithm>
#include <cstdio>

#include "rescomp/Report.h"

namespace {

constexpr int32_t kSmallestPad = 2;

[[noreturn]] void RefusePad() { panic("It's an error to specify less than 2 to pad!!!"); }

void CheckSize(size_t size, const char* maker) {
  if (size > UINT32_MAX) panic("out of memory in %s", maker);
}

// Fills a block with zeros up to a multiple of `count`; an empty one gets `count` of them.
void pad_data(std::string& block, int32_t count) {
  if (count < kSmallestPad) RefusePad();
  // With a count of 4, 5 bytes become (5 + 3) / 4 * 4 = 8, and 8 stay 8.
  size_t size = (std::max<size_t>(block.size(), 1) + size_t(count) - 1) / count * count;
  CheckSize(size, "pad_data");
  block.resize(size);
}

std::string numeric2strm(int32_t value) {
  return {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

}  // namespace

int32_t make_numeric(std::string_view digits) {
  uint32_t bits = 0;
  for (char digit : digits) bits = bits * 10 + uint32_t(digit - '0');
  int32_t value = int32_t(bits);
  // A value that wrapped no longer spells its digits: 4294967297 becomes 1 and draws the warning.
  if (std::to_string(value) != digits) warning("constant '%d' is out of range", value);
  return value;
}

int32_t make_numeric_char(std::string_view constant) {
  uint32_t bits = 0;
  // Earlier characters move up a byte, so 'AB' gives 0x4142, and of more than four the last four
  // remain. The cast stops a negative char from setting the higher bits.
  for (char character : make_string(constant)) bits = bits << 8 | uint8_t(character);
  return int32_t(bits);
}

std::string make_string(std::string_view delimited) {
  return std::string(delimited.substr(1, delimited.size() - 2));
}

DataItem make_cdata(const Value& value) {
  if (auto* number = std::get_if<int32_t>(&value)) return {numeric2strm(*number)};
  if (auto* text = std::get_if<std::string>(&value)) return {*text + '\0'};
  panic("Argument to make_cdata was NULL!!\n");
}

DataItem make_pad(const Value& count) {
  if (!std::holds_alternative<int32_t>(count)) RefusePad();
  // The bytes are empty rather than missing, as a missing item would void the whole block. The
  // count's lower limit is checked when the block is joined.
  return {"", std::get<int32_t>(count)};
}

DataItem make_data_block(const std::vector<DataItem>& items) {
  std::string block;
  for (const DataItem& item : items) {
    // One missing item makes the block missing, and so each block around it.
    if (!item.bytes) return {};
    CheckSize(block.size() + item.bytes->size(), "make_data_items");
    block += *item.bytes;
    // Padding counts from the start of this block, not of an enclosing one: after 3 bytes, pad(4)
    // adds one zero.
    if (item.padCount) pad_data(block, *item.padCount);
  }
  return {std::move(block)};
}

Resource make_resource(const Value& type, const Value& id, const Value& name) {
  if (!std::holds_alternative<int32_t>(type)) panic("no type in make_resource");
  if (!std::holds_alternative<int32_t>(id)) panic("no id in make_resource");
  // An unknown name is no string either, so the next check then ends the run.
  if (std::holds_alternative<std::monostate>(name)) std::puts(" lnam was null!!");
  if (!std::holds_alternative<std::string>(name)) panic("no name in make_resource");
  return {type_code(std::get<int32_t>(type)), std::get<int32_t>(id), std::get<std::string>(name)};
}
