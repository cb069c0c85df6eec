// Plays the IDE to a compiler in another process, over real ports and areas. The records are read
// and written here by their offsets, to check the declarations that both sides share.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/kernel/Area.h"
#include "platform/kernel/Image.h"
#include "platform/kernel/Port.h"

namespace fs = std::filesystem;

namespace {

struct Record {
  std::string bytes;

  template <class Int>
  Int At(size_t offset) const {
    Int value;
    std::memcpy(&value, &bytes.at(offset + sizeof value - 1) + 1 - sizeof value, sizeof value);
    return value;
  }
  std::string TextAt(size_t offset) const { return &bytes.at(offset); }

  template <class Int>
  Record& Put(size_t offset, Int value) {
    bytes.replace(offset, sizeof value, reinterpret_cast<char*>(&value), sizeof value);
    return *this;
  }
};

Record Zeros(size_t size) { return {std::string(size, '\0')}; }

class IdeMode : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = testing::TempDir() + "ide-XXXXXX";
    folder_ = fs::canonical(mkdtemp(name.data()));
    fs::current_path(folder_);
    area_ = create_area("compilearea", &areaAddress_, 40960, AreaAccess::Read);
  }

  void TearDown() override {
    kill_thread(tool_);
    delete_port(fromTool_);
    delete_port(toTool_);
    delete_area(area_);
    fs::current_path("/");
    fs::remove_all(folder_);
  }

  std::string Write(const char* name, const std::string& text) {
    std::ofstream(name) << text;
    return folder_ / name;
  }

  void Start(std::vector<const char*> options) {
    std::string ports = std::to_string(fromTool_) + "," + std::to_string(toTool_);
    options.insert(options.begin(), {PROBE_PATH, "-vorrel", ports.c_str()});
    tool_ = load_image(int32_t(options.size()), options.data(), environ);
    ASSERT_EQ(resume_thread(tool_), QO_OK);
  }

  Record Expect(int32_t code, size_t size) {
    Record record = Zeros(2364);
    int32_t found = 0;
    record.bytes.resize(size_t(read_port(fromTool_, &found, record.bytes.data(), 2364)));
    EXPECT_EQ(found, code);
    EXPECT_EQ(record.bytes.size(), size);
    return record;
  }

  void Reply(int32_t code, const Record& record) {
    EXPECT_EQ(write_port(toTool_, code, record.bytes.data(), record.bytes.size()), QO_OK);
  }

  void AnswerSourceInfo(const char* name) {
    EXPECT_EQ(Expect(10, 256).TextAt(0), name);
    Reply(11, Zeros(24).Put<uint8_t>(20, 1).Put<int16_t>(22, 1));
  }

  void AnswerInclude(const char* name, bool system, const std::string& path, int16_t number = 0) {
    Record request = Expect(1, 257);
    EXPECT_EQ(request.TextAt(0), name);
    EXPECT_EQ(request.At<uint8_t>(256), system);
    Record reply = Zeros(272).Put<uint8_t>(261, number != 0).Put(262, number);
    reply.bytes.replace(4, path.size(), path);
    Reply(2, reply);
  }

  Record ExpectText(const std::string& text, bool hasPosition, bool warning) {
    Record message = Expect(3, 317 + text.size());
    EXPECT_EQ(message.At<uint8_t>(314), hasPosition);
    EXPECT_EQ(message.At<uint8_t>(315), warning);
    EXPECT_EQ(message.TextAt(316), text);
    return message;
  }

  void ExpectEnd(bool succeeded) {
    Record done = Expect(4, 8);
    EXPECT_EQ(done.At<int32_t>(0), succeeded ? 0 : -1);
    EXPECT_EQ(done.At<int32_t>(4), succeeded);
    ExpectExit(succeeded ? 0 : 1);
  }

  void ExpectExit(status_t expected) {
    status_t status = -1;
    EXPECT_EQ(wait_for_thread(tool_, &status), QO_OK);
    EXPECT_EQ(status, expected);
  }

  fs::path folder_;
  port_id fromTool_ = create_port(4, "From Compiler");
  port_id toTool_ = create_port(1, "To Compiler");
  void* areaAddress_ = nullptr;
  area_id area_ = -1;
  thread_id tool_ = -1;
};

TEST_F(IdeMode, CompilesWithIncludesMessagesAndBrowseData) {
  std::string header = Write("elsewhere.h", "say x\nwarning hm\n");
  Write("a.c", "include <s.h>\nbrowse 50001\n");
  Write("b.c", "say b\n");
  Start({"-p", "./a.c", "b.c"});

  AnswerSourceInfo("./a.c");
  AnswerInclude("s.h", true, header);
  Record message = ExpectText("hm", true, true);
  EXPECT_EQ(message.bytes.substr(7, message.At<uint8_t>(6)), header);
  EXPECT_EQ(message.At<int32_t>(262), 2);
  EXPECT_EQ(message.At<int32_t>(266), 14);
  EXPECT_EQ(message.At<int16_t>(270), 2);
  EXPECT_EQ(message.At<int16_t>(306), -1);
  EXPECT_EQ(message.At<int16_t>(310), 8);

  EXPECT_EQ(Expect(8, 4).At<int32_t>(0), -1);
  Reply(9, Zeros(4).Put(0, area_));
  Record result = Expect(7, 276);
  EXPECT_EQ(result.At<int64_t>(0), 0);
  EXPECT_EQ(result.At<int32_t>(8), 2);
  EXPECT_EQ(result.At<int32_t>(12), 0x30);
  EXPECT_EQ(result.TextAt(20), "a.c");
  EXPECT_TRUE(fs::exists("a.o"));

  area_info info;
  ASSERT_EQ(get_area_info(area_, &info), QO_OK);
  ASSERT_EQ(info.size, 53248u);
  Record browse = {std::string(static_cast<char*>(areaAddress_), info.size)};
  EXPECT_EQ(browse.At<int32_t>(0), 50001);
  EXPECT_EQ(browse.At<char>(4 + 50000), 'a' + 50000 % 23);

  // A file without browse data must not leave that of the last one standing.
  AnswerSourceInfo("b.c");
  Expect(8, 4);
  Reply(9, Zeros(4).Put(0, area_));
  EXPECT_EQ(Expect(7, 276).At<int32_t>(16), 1);
  EXPECT_EQ(*static_cast<int32_t*>(areaAddress_), 0);
  ExpectEnd(true);
}

TEST_F(IdeMode, LendsPreprocessedTextInAnArea) {
  Write("a.c", "include \"u.h\"\npad 8177\n");
  Start({"-e", "a.c"});
  AnswerSourceInfo("a.c");
  AnswerInclude("u.h", false, Write("empty.h", ""), 7);

  Record text = Expect(5, 8);
  EXPECT_EQ(text.At<int32_t>(4), 8192);
  void* address;
  area_id clone = clone_area("idearea", &address, AreaAccess::Read, text.At<area_id>(0));
  area_info info;
  ASSERT_EQ(get_area_info(clone, &info), QO_OK);
  EXPECT_EQ(info.size, 12288u);
  EXPECT_EQ(std::string(static_cast<char*>(address), 17), "browse file 7\nabc");
  delete_area(clone);
  Reply(6, Zeros(4));
  EXPECT_EQ(Expect(7, 276).At<int32_t>(0), 0);
  ExpectEnd(true);
}

TEST_F(IdeMode, StopsAtTheLastErrorAllowed) {
  Write("a.c", "warning " + std::string(3000, 'w') + "\nerror two\nerror three\n");
  Start({"-maxerrors", "2", "-w", "iserror", "a.c"});
  AnswerSourceInfo("a.c");
  EXPECT_EQ(ExpectText(std::string(2047, 'w'), true, false).At<uint8_t>(312), 0);
  ExpectText("two", true, false);
  ExpectText("compile aborted - too many errors", false, false);
  EXPECT_EQ(Expect(7, 276).At<int32_t>(0), -1);
  ExpectEnd(false);
}

TEST_F(IdeMode, SendsUsageErrors) {
  Start({"-q"});
  ExpectText("### " PROBE_PATH " Usage Error:\n# unexpected parameter: -q\n", false, false);
  ExpectEnd(false);
}

TEST_F(IdeMode, DistrustsReplies) {
  for (const char* name : {"a.c", "b.c"}) Write(name, "include <x>\n");
  Write("c.c", "browse 5\n");
  Start({"-nofail", "a.c", "b.c", "c.c"});
  for (auto [name, code, size] : {std::tuple("a.c", 9, 272), std::tuple("b.c", 2, 263)}) {
    AnswerSourceInfo(name);
    Expect(1, 257);
    Reply(code, Zeros(size_t(size)));
    ExpectText("### " PROBE_PATH " Compiler Error:\n# no such include\n# x\n", false, false);
    EXPECT_EQ(Expect(7, 276).At<int32_t>(0), -1);
  }
  AnswerSourceInfo("c.c");
  Expect(8, 4);
  Reply(9, Zeros(4).Put(0, -1));
  EXPECT_EQ(Expect(7, 276).At<int32_t>(4), -1);
  ExpectEnd(false);
}

TEST_F(IdeMode, IsCanceledWhileItComputes) {
  Write("a.c", "warning now\nhang\n");
  Start({"a.c"});
  AnswerSourceInfo("a.c");
  ExpectText("now", true, true);
  EXPECT_EQ(send_signal(tool_, SIGINT), QO_OK);
  ExpectEnd(false);
  EXPECT_FALSE(fs::exists("a.o"));
}

TEST_F(IdeMode, IsCanceledWhileItWaitsForAReply) {
  Write("a.c", "include <x>\n");
  Start({"a.c"});
  AnswerSourceInfo("a.c");
  Expect(1, 257);
  send_signal(tool_, SIGINT);
  ExpectEnd(false);
}

TEST_F(IdeMode, IsCanceledWhileNobodyReadsItsMessages) {
  Write("a.c", "warning 1\nwarning 2\nwarning 3\nwarning 4\nwarning 5\n");
  Start({"a.c"});
  AnswerSourceInfo("a.c");
  while (port_count(fromTool_) < 4) snooze(1000);
  send_signal(tool_, SIGINT);
  ExpectExit(1);
  EXPECT_FALSE(fs::exists("a.o"));
}

}  // namespace
