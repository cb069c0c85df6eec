// A tool in IDE mode that sends the records of a file, whatever they hold, and waits for the
// replies that a real tool would wait for: the other half of vorrelread's tool-port reader.
//
//   vorreltool -vorrel TO_IDE,FROM_IDE FILE
//
// FILE holds records: a little-endian code and length, then that many bytes. Code 0 is no
// message but what the tool puts in areas: the IDE's area of the last reply 9, grown to fit as a
// compiler grows it, and an area of the tool's own, which an area record (5) that names area 0
// is given in its place.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "common/formats/IdeMessages.h"
#include "platform/kernel/Area.h"
#include "platform/kernel/Port.h"

namespace {

constexpr int32_t kAreaContent = 0;

struct Tool {
  port_id toIde = -1;
  port_id fromIde = -1;
  area_id ideArea = -1;
  area_id ownArea = -1;
};

bool TakeWord(std::string_view* data, int32_t* word) {
  if (data->size() < 4) return false;
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | uint8_t((*data)[i]);
  *word = int32_t(value);
  data->remove_prefix(4);
  return true;
}

void FillArea(area_id source, std::string_view content) {
  void* address;
  area_id clone = clone_area("kzccarea", &address, AreaAccess::ReadWrite, source);
  if (clone < 0) return;
  area_info info;
  if (get_area_info(clone, &info) == QO_OK && info.size < content.size()) {
    resize_area(clone, (content.size() + QO_PAGE_SIZE - 1) / QO_PAGE_SIZE * QO_PAGE_SIZE);
    get_area_info(clone, &info);
  }
  if (info.size >= content.size()) std::memcpy(info.address, content.data(), content.size());
  delete_area(clone);
}

void PutContent(Tool& tool, std::string_view content) {
  if (tool.ideArea >= 0) FillArea(tool.ideArea, content);
  if (tool.ownArea >= 0) delete_area(tool.ownArea);
  void* address;
  tool.ownArea = create_area("textarea", &address, content.empty() ? 1 : content.size(),
                             AreaAccess::ReadWrite);
  if (tool.ownArea >= 0) std::memcpy(address, content.data(), content.size());
}

// Waits for the IDE's reply to a record of that code, if it gives one; false when it is gone.
bool AwaitReply(Tool& tool, IdeCode code) {
  if (code != IdeCode::IncludeLookup && code != IdeCode::AreaData && code != IdeCode::ObjectData &&
      code != IdeCode::SourceInfo) {
    return true;
  }
  int32_t replyCode;
  uint8_t reply[kMaxIdeMessageSize];
  const int32_t size = read_port(tool.fromIde, &replyCode, reply, sizeof reply);
  if (size < 0) return false;
  IdeObjectDataReply objectData;
  if (IdeCode(replyCode) == IdeCode::ObjectDataReply &&
      IdeMessage_Decode(ByteSpan(reply, size_t(size)), objectData)) {
    tool.ideArea = objectData.area;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Tool tool;
  if (argc < 4 || std::strcmp(argv[1], "-vorrel") != 0 ||
      std::sscanf(argv[2], "%d,%d", &tool.toIde, &tool.fromIde) != 2) {
    std::fprintf(stderr, "usage: vorreltool -vorrel TO_IDE,FROM_IDE FILE\n");
    return 2;
  }
  std::ifstream in(argv[3], std::ios::binary);
  const std::string file{std::istreambuf_iterator<char>(in), {}};
  std::string_view data = file;
  int32_t code, length;
  while (TakeWord(&data, &code) && TakeWord(&data, &length)) {
    if (length < 0 || size_t(length) > data.size()) break;
    std::string record(data.substr(0, size_t(length)));
    data.remove_prefix(size_t(length));
    if (code == kAreaContent) {
      PutContent(tool, record);
      continue;
    }
    if (IdeCode(code) == IdeCode::AreaData && record.size() >= 4 && tool.ownArea >= 0 &&
        std::memcmp(record.data(), "\0\0\0\0", 4) == 0) {
      for (int i = 0; i < 4; ++i) record[size_t(i)] = char(uint32_t(tool.ownArea) >> (8 * i));
    }
    if (write_port(tool.toIde, code, record.data(), record.size()) != QO_OK) break;
    if (!AwaitReply(tool, IdeCode(code))) break;
  }
  if (tool.ownArea >= 0) delete_area(tool.ownArea);
  return 0;
}
