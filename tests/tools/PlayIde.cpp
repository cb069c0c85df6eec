// playide TOOL ARG...: runs a tool in IDE mode and serves it as the IDE would. Messages and text
// results go to standard output, browse data to the file "browse.out". Includes are sought in the
// working folder, and each gets the next browse number after the main file's 1.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "platform/kernel/Area.h"
#include "platform/kernel/Image.h"
#include "platform/kernel/Port.h"

namespace {

enum Request {
  kInclude = 1,
  kMessage = 3,
  kDone = 4,
  kText = 5,
  kResult = 7,
  kArea = 8,
  kSource = 10
};

class Ide {
 public:
  int Serve(std::vector<const char*> command) {
    const std::string ports = std::to_string(fromTool_) + "," + std::to_string(toTool_);
    command.insert(command.begin() + 1, {"-vorrel", ports.c_str()});
    const thread_id tool = load_image(int32_t(command.size()), command.data(), environ);
    if (resume_thread(tool) != QO_OK) return 2;
    int32_t code;
    while (read_port(fromTool_, &code, request_, sizeof request_) >= 0 && code != kDone)
      Answer(code);
    status_t status = 2;
    wait_for_thread(tool, &status);
    return status;
  }

 private:
  template <class Value>
  static void Put(std::string& record, size_t offset, Value value) {
    std::memcpy(&record.at(offset), &value, sizeof value);
  }

  static int32_t WordAt(const void* bytes) {
    int32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
  }

  void Answer(int32_t code) {
    std::string reply;
    if (code == kSource) {
      reply.resize(24);
      Put<uint8_t>(reply, 20, 1);
      Put<int16_t>(reply, 22, lastFileNumber_ = 1);
    } else if (code == kInclude) {
      reply.resize(272);
      const std::string path = std::filesystem::absolute(request_);
      Put<int32_t>(reply, 0, std::filesystem::exists(path) ? QO_OK : QO_FILE_NOT_FOUND);
      reply.replace(4, path.size(), path);
      Put<uint8_t>(reply, 261, 1);
      Put<int16_t>(reply, 262, ++lastFileNumber_);
    } else if (code == kArea) {
      reply.resize(4);
      Put(reply, 0, area_);
    } else if (code == kText) {
      reply.resize(4);
      PrintText();
    } else if (code == kMessage) {
      std::cout << (request_[315] ? "warning: " : "error: ") << request_ + 316 << '\n';
    } else if (code == kResult) {
      area_info info;
      get_area_info(area_, &info);
      std::ofstream("browse.out").write(static_cast<char*>(browse_) + 4, WordAt(browse_));
    }
    if (!reply.empty()) write_port(toTool_, code + 1, reply.data(), reply.size());
  }

  void PrintText() {
    void* text;
    const area_id clone = clone_area("text", &text, AreaAccess::Read, WordAt(request_));
    std::cout.write(static_cast<char*>(text), WordAt(request_ + 4));
    delete_area(clone);
  }

  port_id fromTool_ = create_port(4, "From Compiler");
  port_id toTool_ = create_port(1, "To Compiler");
  void* browse_ = nullptr;
  area_id area_ = create_area("compilearea", &browse_, 40960, AreaAccess::Read);
  char request_[4096];
  int16_t lastFileNumber_ = 0;
};

}  // namespace

int main(int argc, char** argv) { return argc < 2 ? 2 : Ide().Serve({argv + 1, argv + argc}); }
