// A tool that speaks IDE mode correctly and says what a test tells it to, by FAKE_TOOL_MODE:
//
//   replies  asks for "util.h" twice and for "nowhere.h", for the file information, for the
//            job's area and to show a text, and writes each reply to FAKE_TOOL_LOG as its code,
//            its size and its bytes in hex, one reply a line; then reports that no browse data
//            went over, and succeeds.
//   browse   asks for the job's area and puts the browse data "BROWSE" into it.
//   stale    asks for the job's area, puts nothing into it, and says so.
//   chatty   writes "waiting" to FAKE_TOOL_LOG and waits for the interrupt; then sends an error,
//            asks for "util.h", writes how many replies came within half a second, and succeeds.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/formats/IdeMessages.h"
#include "platform/kernel/Area.h"
#include "platform/kernel/Port.h"
#include "platform/kernel/Thread.h"

namespace {

port_id toIde = -1;
port_id fromIde = -1;

template <class Record>
void Send(const Record& record) {
  ByteBuffer bytes = IdeMessage_Encode(record);
  write_port(toIde, int32_t(Record::kCode), bytes.data, bytes.size);
}

void Log(const std::string& line) {
  if (const char* path = std::getenv("FAKE_TOOL_LOG")) {
    if (FILE* log = std::fopen(path, "a")) {
      std::fprintf(log, "%s\n", line.c_str());
      std::fclose(log);
    }
  }
}

// The IDE's reply, logged; its area id when it names one.
int32_t AwaitReply() {
  int32_t code = 0;
  uint8_t reply[kMaxIdeMessageSize];
  int32_t size = read_port(fromIde, &code, reply, sizeof reply);
  if (size < 0) return -1;
  std::string line = std::to_string(code) + " " + std::to_string(size) + " ";
  for (int32_t i = 0; i < size; i++) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", reply[i]);
    line += hex;
  }
  Log(line);
  int32_t area = -1;
  if (size >= 4) std::memcpy(&area, reply, sizeof area);
  return area;
}

void AskInclude(const char* name) {
  IdeMsgIncludeLookup lookup;
  lookup.name = name;
  Send(lookup);
}

void Finish(status_t browseStatus) {
  IdeMsgResult result;
  result.browseStatus = browseStatus;
  Send(result);
  Send(IdeMsgDone{QO_OK, true});
}

void PutBrowseData(area_id source, const std::string& data) {
  void* address;
  area_id clone = clone_area("kzccarea", &address, AreaAccess::ReadWrite, source);
  if (clone < 0) return;
  auto length = uint32_t(data.size());
  std::memcpy(address, &length, sizeof length);
  std::memcpy(static_cast<char*>(address) + sizeof length, data.data(), data.size());
  delete_area(clone);
}

void Replies() {
  for (const char* name : {"util.h", "util.h", "nowhere.h"}) {
    AskInclude(name);
    AwaitReply();
  }
  Send(IdeMsgSourceInfo{"main.c"});
  AwaitReply();
  Send(IdeMsgObjectData{});
  AwaitReply();
  void* address;
  const char text[] = "shown\0\0";
  area_id area = create_area("textarea", &address, QO_PAGE_SIZE, AreaAccess::ReadWrite);
  std::memcpy(address, text, sizeof text);
  Send(IdeMsgAreaData{area, int32_t(sizeof text)});
  AwaitReply();
  delete_area(area);
  Finish(QO_ERROR);
}

// Waits up to 20 seconds for the interrupt, which it takes from the pending signals rather than
// through a handler: ThreadSanitizer's runtime defers a handler's signals, and at times holds one
// back for longer than the IDE gives a cancelled tool to end.
void AwaitInterrupt() {
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigprocmask(SIG_BLOCK, &interrupt, nullptr);
  Log("waiting");
  const timespec step = {0, 50'000'000};
  for (int steps = 0; steps < 400 && sigtimedwait(&interrupt, nullptr, &step) != SIGINT; steps++) {
  }
}

void Chatty() {
  AwaitInterrupt();
  IdeMsgText error;
  error.text = "said after the cancel";
  Send(error);
  AskInclude("util.h");
  snooze(500000);
  Log("replies " + std::to_string(port_count(fromIde)));
  Send(IdeMsgDone{QO_OK, true});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[1], "-vorrel") != 0) return 2;
  if (std::sscanf(argv[2], "%d,%d", &toIde, &fromIde) != 2) return 2;
  const std::string mode = std::getenv("FAKE_TOOL_MODE") ? std::getenv("FAKE_TOOL_MODE") : "";
  if (mode == "replies") {
    Replies();
  } else if (mode == "browse" || mode == "stale") {
    Send(IdeMsgObjectData{});
    area_id area = AwaitReply();
    if (mode == "browse") PutBrowseData(area, "BROWSE");
    Finish(mode == "browse" ? QO_OK : QO_ERROR);
  } else if (mode == "chatty") {
    Chatty();
  } else {
    return 2;
  }
  return 0;
}
