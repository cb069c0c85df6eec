// The records that a tool and the IDE exchange through ports, for both sides. Each lists its fields
// once, in wire order, and IdeMessage_Encode and IdeMessage_Decode both follow that list; a record
// whose later fields the IDE never reads marks where its reading ends. Integers are little-endian
// and padding is zero.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/support/ByteReader.h"
#include "common/support/ByteWriter.h"

enum class IdeCode : int32_t {
  IncludeLookup = 1,
  IncludeReply = 2,
  Text = 3,
  Done = 4,
  AreaData = 5,
  AreaDataReply = 6,
  Result = 7,
  ObjectData = 8,
  ObjectDataReply = 9,
  SourceInfo = 10,
  SourceInfoReply = 11,
};

constexpr Endian kIdeByteOrder = Endian::Little;
constexpr size_t kIdeNameSize = 256;
constexpr size_t kMaxIdeTextLength = 2047;
constexpr size_t kMaxIdeMessageSize = 2364;

// In the IDE's area, browse data follows its length.
constexpr size_t kBrowseLengthSize = sizeof(uint32_t);

constexpr int16_t kNoTokenOffset = -1;

struct MessagePosition {
  std::string path;
  int32_t line = 0;
  // What an editor selects.
  int32_t offset = 0;
  int16_t length = 0;
  // A token by which to find the place again in a file that has changed.
  std::string token;
  int16_t tokenLength = 0;
  int16_t tokenOffset = 0;
  // What carets mark under the source line.
  int16_t markLength = 0;
  int16_t markColumn = 0;
  bool warning = false;

  void Fields(auto& wire) {
    wire.Padding(6);  // a volume and a folder, always 0
    wire.PascalString(path, kIdeNameSize);
    wire.Values(line, offset, length);
    wire.String(token, 32);
    wire.Values(tokenLength, tokenOffset, markLength, markColumn, warning);
    wire.Padding(1);
  }
};

struct IdeMsgIncludeLookup {
  static constexpr IdeCode kCode = IdeCode::IncludeLookup;
  std::string name;
  bool system = false;  // written with angle brackets

  void Fields(auto& wire) {
    wire.String(name, kIdeNameSize);
    wire.Values(system);
  }
};

struct IdeIncludeReply {
  static constexpr IdeCode kCode = IdeCode::IncludeReply;
  status_t status = QO_OK;
  std::string path;
  bool alreadyGiven = false;
  bool browse = false;
  int16_t browseFileNumber = 0;
  // Where the IDE's file cache has the text. A reply may end before these.
  int32_t cacheArea = -1;
  int32_t cacheOffset = 0;

  void Fields(auto& wire) {
    wire.Values(status);
    wire.String(path, kIdeNameSize);
    wire.Values(alreadyGiven, browse, browseFileNumber);
    if (wire.Continues()) wire.Values(cacheArea, cacheOffset);
  }
};

struct IdeMsgText {
  static constexpr IdeCode kCode = IdeCode::Text;
  MessagePosition position;
  bool hasPosition = false;
  bool warning = false;
  std::string text;

  void Fields(auto& wire) {
    position.Fields(wire);
    wire.Values(hasPosition, warning);
    wire.LastString(text, kMaxIdeTextLength);
  }
};

struct IdeMsgDone {
  static constexpr IdeCode kCode = IdeCode::Done;
  status_t status = QO_OK;
  bool succeeded = false;

  void Fields(auto& wire) {
    wire.Values(status, succeeded);
    wire.RestUnread();
    wire.Padding(3);
  }
};

// A text in an area of the tool's, which lasts until the reply.
struct IdeMsgAreaData {
  static constexpr IdeCode kCode = IdeCode::AreaData;
  int32_t area = -1;
  int32_t length = 0;

  void Fields(auto& wire) { wire.Values(area, length); }
};

struct IdeAreaDataReply {
  static constexpr IdeCode kCode = IdeCode::AreaDataReply;
  int32_t copied = 1;

  void Fields(auto& wire) { wire.Values(copied); }
};

struct IdeMsgResult {
  static constexpr IdeCode kCode = IdeCode::Result;
  status_t status = QO_OK;
  status_t browseStatus = QO_OK;  // of the transfer of the browse data
  uint32_t codeSize = 0;
  uint32_t dataSize = 0;
  int32_t fileIndex = 0;
  std::string fileName;

  void Fields(auto& wire) {
    wire.Values(status, browseStatus, codeSize, dataSize);
    wire.RestUnread();
    wire.Values(fileIndex);
    wire.String(fileName, kIdeNameSize);
  }
};

// Asks for the area into which browse data goes.
struct IdeMsgObjectData {
  static constexpr IdeCode kCode = IdeCode::ObjectData;
  int32_t area = -1;

  void Fields(auto& wire) { wire.Values(area); }
};

struct IdeObjectDataReply {
  static constexpr IdeCode kCode = IdeCode::ObjectDataReply;
  int32_t area = -1;  // negative when the IDE wants none

  void Fields(auto& wire) { wire.Values(area); }
};

struct IdeMsgSourceInfo {
  static constexpr IdeCode kCode = IdeCode::SourceInfo;
  std::string name;

  void Fields(auto& wire) { wire.String(name, kIdeNameSize); }
};

struct IdeSourceInfoReply {
  static constexpr IdeCode kCode = IdeCode::SourceInfoReply;
  status_t status = QO_OK;
  std::array<uint8_t, 16> targetInfo = {};
  bool browse = false;
  int16_t fileFlags = 0;

  void Fields(auto& wire) {
    wire.Values(status);
    for (uint8_t& byte : targetInfo) wire.Values(byte);
    wire.Values(browse);
    wire.Padding(1);
    wire.Values(fileFlags);
  }
};

struct IdeWireWriter {
  ByteWriter out;

  template <class... Int>
  void Values(Int... values) {
    (ByteBuffer_AppendInt<Int>(out.Buffer(), values, out.Order()), ...);
  }
  void Padding(size_t count) { out.Zeros(count); }
  void String(std::string_view text, size_t size) {
    out.FixedString(text.substr(0, size - 1), size);
  }
  void PascalString(std::string_view text, size_t size) { out.PascalString(text, size); }
  void LastString(std::string_view text, size_t longest) { out.CString(text.substr(0, longest)); }
  bool Continues() const { return true; }
  void RestUnread() {}
};

struct IdeWireReader {
  ByteReader in;

  void Values(auto&... values) { (Value(values), ...); }
  void Value(bool& value) { value = in.U8() != 0; }
  template <class Int>
  void Value(Int& value) {
    value = in.Read<Int>();
  }
  void Padding(size_t count) { in.Skip(count); }
  void String(std::string& text, size_t size) { text = in.FixedString(size).substr(0, size - 1); }
  void PascalString(std::string& text, size_t size) { text = in.PascalString(size); }
  void LastString(std::string& text, size_t longest) {
    text = in.FixedString(in.Remaining()).substr(0, longest);
  }
  bool Continues() const { return !in.AtEnd(); }
  // The IDE reads no field after this, so a record may end anywhere from here on: the fields
  // that it lacks read as zeros.
  void RestUnread() {
    ByteSpan rest = in.Bytes(in.Remaining());
    tail.assign(rest.begin(), rest.end());
    tail.resize(std::max(tail.size(), kMaxIdeMessageSize));
    in = ByteReader(tail, kIdeByteOrder);
  }

  std::vector<uint8_t> tail;
};

// The bytes of a message; its port code is Message::kCode.
template <class Message>
ByteBuffer IdeMessage_Encode(Message message) {
  ByteBuffer record;
  IdeWireWriter wire = {{record, kIdeByteOrder}};
  message.Fields(wire);
  return record;
}

// Fills a message from its bytes; false when they are too few for the fields that are read.
template <class Message>
bool IdeMessage_Decode(ByteSpan record, Message& message) {
  try {
    IdeWireReader wire = {{record, kIdeByteOrder}};
    message.Fields(wire);
    return true;
  } catch (const MalformedInput&) {
    return false;
  }
}
