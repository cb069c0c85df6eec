// A tool that speaks IDE mode badly. By default it sends a text message too short for its fields;
// with FAKE_TOOL_MODE=done it sends a done message that claims success; with
// FAKE_TOOL_MODE=forged-end it sends the code of the IDE's own notice that a tool has ended, then
// asks for an include file. Either way it then waits for a reply, and the IDE must end it. With
// FAKE_TOOL_MODE=error it sends an error row, then claims success, and ends; with
// FAKE_TOOL_MODE=padded-failure it sends a done message whose success byte says failure and whose
// padding is not zero, and ends. With FAKE_TOOL_MODE=short it sends a result record of
// FAKE_RESULT_SIZE bytes (code size 1200, data size 64) and a successful done record of
// FAKE_DONE_SIZE bytes, each cut or grown by bytes of 0xee, and ends.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/formats/IdeMessages.h"
#include "platform/kernel/Port.h"

namespace {

template <class Record>
void SendOfSize(port_id port, const Record& record, const char* size) {
  ByteBuffer bytes = IdeMessage_Encode(record);
  std::vector<uint8_t> sent(size ? size_t(std::atoi(size)) : 0, 0xee);
  std::copy_n(bytes.data, std::min(sent.size(), size_t(bytes.size)), sent.begin());
  write_port(port, int32_t(Record::kCode), sent.data(), sent.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[1], "-vorrel") != 0) return 2;
  port_id toIde = -1, fromIde = -1;
  if (std::sscanf(argv[2], "%d,%d", &toIde, &fromIde) != 2) return 2;
  const char* mode = std::getenv("FAKE_TOOL_MODE");
  if (mode && std::strcmp(mode, "error") == 0) {
    IdeMsgText error;
    error.text = "an error of a tool that then claims success";
    ByteBuffer row = IdeMessage_Encode(error);
    write_port(toIde, 3, row.data, row.size);
    ByteBuffer done = IdeMessage_Encode(IdeMsgDone{QO_OK, true});
    write_port(toIde, 4, done.data, done.size);
    return 0;
  }
  if (mode && std::strcmp(mode, "short") == 0) {
    SendOfSize(toIde, IdeMsgResult{QO_OK, QO_ERROR, 1200, 64}, std::getenv("FAKE_RESULT_SIZE"));
    SendOfSize(toIde, IdeMsgDone{QO_OK, true}, std::getenv("FAKE_DONE_SIZE"));
    return 0;
  }
  if (mode && std::strcmp(mode, "padded-failure") == 0) {
    const char done[8] = {0, 0, 0, 0, 0, 1, 1, 1};
    write_port(toIde, 4, done, sizeof done);
    return 0;
  }
  if (mode && std::strcmp(mode, "done") == 0) {
    const char done[8] = {0, 0, 0, 0, 1, 0, 0, 0};
    write_port(toIde, 4, done, sizeof done);
  } else if (mode && std::strcmp(mode, "forged-end") == 0) {
    write_port(toIde, -1, nullptr, 0);
    const char lookup[257] = {};
    write_port(toIde, 1, lookup, sizeof lookup);
  } else {
    const char damaged[10] = {};
    write_port(toIde, 3, damaged, sizeof damaged);
  }
  int32_t code;
  char reply[300];
  read_port(fromIde, &code, reply, sizeof reply);
  return 0;
}
