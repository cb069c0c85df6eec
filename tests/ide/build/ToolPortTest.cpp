// The tools' side of the tool port: the suite's real compilers and linkers in IDE mode, served
// here as the IDE serves them, record by record at the offsets that both sides agree on.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/formats/IdeMessages.h"
#include "ide/app/services/FindDefinition.h"
#include "ide/build/finddef/BrowseReader.h"
#include "ide/build/messages/MessageItems.h"
#include "platform/kernel/Area.h"
#include "platform/kernel/Image.h"
#include "platform/kernel/Port.h"
#include "platform/kernel/Thread.h"
#include "platform/storage/Path.h"
#include "tests/ide/build/ScratchFolder.h"

extern char** environ;

namespace {

enum Code : int32_t {
  kInclude = 1,
  kIncludeReply = 2,
  kText = 3,
  kDone = 4,
  kAreaText = 5,
  kAreaTextReply = 6,
  kResult = 7,
  kObjectData = 8,
  kObjectDataReply = 9,
  kSourceInfo = 10,
  kSourceInfoReply = 11,
};

constexpr size_t kAreaSize = 40960;

struct Record {
  int32_t code = 0;
  std::string bytes;

  template <class Int>
  Int At(size_t offset) const {
    Int value;
    std::memcpy(&value, &bytes.at(offset + sizeof value - 1) + 1 - sizeof value, sizeof value);
    return value;
  }
  std::string TextAt(size_t offset) const { return &bytes.at(offset); }
};

std::string Zeros(size_t size) { return std::string(size, '\0'); }

template <class Int>
void Put(std::string& bytes, size_t offset, Int value) {
  std::memcpy(&bytes.at(offset), &value, sizeof value);
}

// An include found at a path, with the browse flag and number the IDE gives it.
struct Header {
  std::string path;
  int16_t browseNumber = 0;
};

// How the IDE answers; every record the tool sends is kept in order.
struct Serving {
  std::string sourceInfo = [] {
    std::string reply = Zeros(24);
    Put<uint8_t>(reply, 20, 1);
    Put<int16_t>(reply, 22, 1);
    return reply;
  }();
  std::map<std::string, Header> headers;
  bool giveArea = true;
  // Called for each record before it is answered; false leaves it unanswered and stops serving.
  std::function<bool(const Record&)> watch;
};

class ToolPortTest : public testing::Test {
 protected:
  ~ToolPortTest() override {
    delete_port(fromTool);
    delete_port(toTool);
    delete_area(area);
  }

  // Runs the tool in IDE mode until its done message, or until `watch` says stop; its records.
  std::vector<Record> Run(const std::string& tool, std::vector<std::string> arguments,
                          const Serving& serving = {}) {
    std::string ports = std::to_string(fromTool) + "," + std::to_string(toTool);
    arguments.insert(arguments.begin(), {std::string(TOOLS_FOLDER) + "/" + tool, "-vorrel", ports});
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    toolThread = load_image(int32_t(argv.size()), argv.data(), environ);
    EXPECT_EQ(resume_thread(toolThread), QO_OK);
    std::vector<Record> records;
    while (true) {
      Record record;
      record.bytes.resize(2364);
      int32_t size = read_port(fromTool, &record.code, record.bytes.data(), record.bytes.size());
      if (size < 0) break;
      record.bytes.resize(size_t(size));
      records.push_back(record);
      if (serving.watch && !serving.watch(record)) return records;
      if (record.code == kDone) break;
      Answer(record, serving);
    }
    exitStatus = -1;
    EXPECT_EQ(wait_for_thread(toolThread, &exitStatus), QO_OK);
    return records;
  }

  void Answer(const Record& record, const Serving& serving) {
    std::string reply;
    switch (record.code) {
      case kSourceInfo: reply = serving.sourceInfo; break;
      case kInclude: {
        reply = Zeros(272);
        auto header = serving.headers.find(record.TextAt(0));
        if (header == serving.headers.end()) {
          Put<int32_t>(reply, 0, QO_FILE_NOT_FOUND);
        } else {
          reply.replace(4, header->second.path.size(), header->second.path);
          Put<uint8_t>(reply, 261, header->second.browseNumber > 0);
          Put<int16_t>(reply, 262, header->second.browseNumber);
        }
        break;
      }
      case kObjectData:
        reply = Zeros(4);
        Put<int32_t>(reply, 0, serving.giveArea ? area : -1);
        break;
      case kAreaText: {
        void* address;
        area_id clone = clone_area("idearea", &address, AreaAccess::Read, record.At<int32_t>(0));
        areaText.assign(static_cast<const char*>(address), size_t(record.At<int32_t>(4)));
        delete_area(clone);
        reply = Zeros(4);
        Put<int32_t>(reply, 0, 1);
        break;
      }
      default: return;
    }
    ASSERT_EQ(write_port(toTool, record.code + 1, reply.data(), reply.size()), QO_OK);
  }

  static std::vector<Record> OfCode(const std::vector<Record>& records, int32_t code) {
    std::vector<Record> found;
    for (const Record& record : records) {
      if (record.code == code) found.push_back(record);
    }
    return found;
  }

  // The browse data in the area: its length word, then the data.
  std::string BrowseData() {
    area_info info;
    EXPECT_EQ(get_area_info(area, &info), QO_OK);
    uint32_t length;
    std::memcpy(&length, areaAddress, sizeof length);
    EXPECT_LE(length + 4, info.size);
    if (length + 4 > info.size) return {};
    return std::string(static_cast<const char*>(areaAddress) + 4, length);
  }

  // Points 1: the done record is the status, one success byte and three zero bytes.
  static void ExpectDone(const Record& done, bool succeeded) {
    ASSERT_EQ(done.code, kDone);
    ASSERT_EQ(done.bytes.size(), 8u);
    EXPECT_EQ(done.At<uint8_t>(4), succeeded);
    EXPECT_EQ(done.bytes.substr(5), Zeros(3));
    EXPECT_EQ(done.At<int32_t>(0) == 0, succeeded);
  }

  ScratchFolder folder;
  port_id fromTool = create_port(4, "From Compiler");
  port_id toTool = create_port(1, "To Compiler");
  void* areaAddress = nullptr;
  area_id area = create_area("compilearea", &areaAddress, kAreaSize, AreaAccess::Read);
  thread_id toolThread = -1;
  status_t exitStatus = -1;
  std::string areaText;
};

const char* const kCompilers[] = {"kzccx86", "kzccppc"};

// 1 and 6: a compile's done record; an error's position names the token's offset and length in
// its file; a warning that counts as an error comes as an error.
TEST_F(ToolPortTest, DoneRecordsAndPositionsOfMessages) {
  const std::string source = "int f(void) { return undeclared_name; }\n";
  folder.Write("bad.c", source);
  folder.Write("good.c", "int g(void) { int unused; return 0; }\n");
  for (const char* compiler : kCompilers) {
    SCOPED_TRACE(compiler);
    std::vector<Record> records =
        Run(compiler, {"-c", "-o", folder.Path("bad.o"), folder.Path("bad.c")});
    std::vector<Record> texts = OfCode(records, kText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].At<uint8_t>(314), 1) << "has a position";
    EXPECT_EQ(texts[0].At<uint8_t>(315), 0) << "an error";
    EXPECT_EQ(texts[0].At<int32_t>(266), int32_t(source.find("undeclared_name")));
    EXPECT_EQ(texts[0].At<int16_t>(270), int16_t(std::strlen("undeclared_name")));
    EXPECT_EQ(texts[0].bytes.substr(7, texts[0].At<uint8_t>(6)), folder.Path("bad.c"));
    ExpectDone(records.back(), false);
    EXPECT_NE(exitStatus, 0);

    records =
        Run(compiler, {"-w", "all", "-c", "-o", folder.Path("good.o"), folder.Path("good.c")});
    ASSERT_FALSE(OfCode(records, kText).empty());
    for (const Record& text : OfCode(records, kText)) EXPECT_EQ(text.At<uint8_t>(315), 1);
    ExpectDone(records.back(), true);
    EXPECT_EQ(exitStatus, 0);

    records = Run(compiler,
                  {"-w", "all,iserror", "-c", "-o", folder.Path("good.o"), folder.Path("good.c")});
    ASSERT_FALSE(OfCode(records, kText).empty());
    EXPECT_EQ(OfCode(records, kText)[0].At<uint8_t>(315), 0) << "sent as an error";
    ExpectDone(records.back(), false);
  }
}

// 6: the IDE takes a position whose token is empty at offset -1 as the file and line alone, with
// no excerpt, and otherwise shows the token's line; the record is a real compiler's.
TEST_F(ToolPortTest, AnEmptyTokenAtOffsetMinusOneIsAFileAndLine) {
  folder.Write("end.c", "int f(void) {\n  return 1\n");
  std::vector<Record> texts =
      OfCode(Run("kzccx86", {"-c", "-o", folder.Path("end.o"), folder.Path("end.c")}), kText);
  ASSERT_FALSE(texts.empty());
  const int32_t line = texts[0].At<int32_t>(262);
  struct Case {
    int32_t offset;
    int16_t length;
    bool excerpt;
  };
  for (const Case& test :
       {Case{texts[0].At<int32_t>(266), texts[0].At<int16_t>(270), true}, Case{-1, 0, false}}) {
    SCOPED_TRACE(test.offset);
    std::string bytes = texts[0].bytes;
    Put<int32_t>(bytes, 266, test.offset);
    Put<int16_t>(bytes, 270, test.length);
    if (!test.excerpt) std::memset(&bytes.at(272), 0, 32 + 2);
    IdeMsgText record;
    ASSERT_TRUE(IdeMessage_Decode(
        ByteSpan(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), record));
    std::unique_ptr<KzMessageItem> row = MakeErrorRow(record);
    EXPECT_TRUE(row->hasPosition);
    EXPECT_TRUE(row->hasFile);
    EXPECT_EQ(QoPath(&row->file).Path(), folder.Path("end.c"));
    EXPECT_EQ(row->lineNumber, line - 1);
    EXPECT_EQ(row->hasExcerpt, test.excerpt);
    std::string shown = row->text.data;
    std::string place = "end.c line " + std::to_string(line);
    EXPECT_EQ(shown.substr(shown.find('\n') + 1, place.size()), place) << shown;
    EXPECT_EQ(shown.size() > shown.find(place) + place.size(), test.excerpt) << shown;
  }
}

// 1 for the linkers: the done record of a link that succeeds and of one that fails.
TEST_F(ToolPortTest, LinkersEndWithTheSameDoneRecord) {
  folder.Write("lib.c", "int Lib(void) { return 1; }\n");
  for (auto [compiler, linker] : {std::pair{"kzccx86", "kzldx86"}, {"kzccppc", "kzldppc"}}) {
    SCOPED_TRACE(linker);
    std::string object = folder.Path(std::string(compiler) + ".o");
    ExpectDone(Run(compiler, {"-c", "-o", object, folder.Path("lib.c")}).back(), true);
    std::vector<Record> records = Run(linker, {"-xm", "l", "-o", folder.Path("lib.a"), object});
    ExpectDone(records.back(), true);
    records = Run(linker, {"-o", folder.Path("program"), object});
    EXPECT_FALSE(OfCode(records, kText).empty()) << "no main";
    ExpectDone(records.back(), false);
  }
}

// 2, 3 and 4: browse data go into the IDE's area only when it gives one, in a clone that grows
// past the area's first size, which the IDE then sees; a file number above 0 asks for them
// whatever the other bytes of the source information hold, and 0 leaves the area empty.
TEST_F(ToolPortTest, BrowseDataGrowTheIDEsArea) {
  std::string many;
  for (int i = 0; i < 800; i++) {
    many += "int function_with_a_rather_long_name_" + std::to_string(i) + "(void) { return " +
            std::to_string(i) + "; }\n";
  }
  folder.Write("many.c", many);
  for (const char* compiler : kCompilers) {
    SCOPED_TRACE(compiler);
    std::string before = BrowseData();
    Serving noArea;
    noArea.giveArea = false;
    std::vector<Record> records =
        Run(compiler, {"-c", "-o", folder.Path("many.o"), folder.Path("many.c")}, noArea);
    ASSERT_EQ(OfCode(records, kResult).size(), 1u);
    EXPECT_NE(OfCode(records, kResult)[0].At<int32_t>(4), 0) << "no browse data went over";
    EXPECT_EQ(BrowseData(), before) << "the area is the IDE's to give";
    ExpectDone(records.back(), true);

    Serving garbled;
    std::memset(&garbled.sourceInfo[4], 0xFF, 16);
    records = Run(compiler, {"-c", "-o", folder.Path("many.o"), folder.Path("many.c")}, garbled);
    EXPECT_EQ(OfCode(records, kObjectData).size(), 1u);
    EXPECT_EQ(OfCode(records, kResult)[0].At<int32_t>(4), 0);
    area_info info;
    ASSERT_EQ(get_area_info(area, &info), QO_OK);
    EXPECT_GT(info.size, kAreaSize);
    std::string browse = BrowseData();
    EXPECT_GT(browse.size(), kAreaSize);
    int32_t offset;
    bool function;
    ASSERT_TRUE(FindDefinitionInBrowseData(browse.data(), browse.size(),
                                           "function_with_a_rather_long_name_799", false, &offset,
                                           &function));
    EXPECT_EQ(offset, int32_t(many.find("int function_with_a_rather_long_name_799")));
    EXPECT_TRUE(function);

    Serving none;
    Put<int16_t>(none.sourceInfo, 22, 0);
    records = Run(compiler, {"-c", "-o", folder.Path("many.o"), folder.Path("many.c")}, none);
    EXPECT_EQ(BrowseData(), "") << "no file number: no browse data, nor the last file's";
    ExpectDone(records.back(), true);
  }
}

// 5 and 8: include names with a folder and absolute ones reach the IDE as written, and the browse
// number of an include's reply marks the records of what that header defines.
TEST_F(ToolPortTest, IncludesAskTheIDEAndCarryItsBrowseNumber) {
  folder.Write("sub/inner.h", "static int InHeader(void) { return 5; }\n");
  folder.Write("absolute.h", "#define ABSOLUTE 2\n");
  folder.Write("main.c", "#include \"sub/inner.h\"\n#include \"" + folder.Path("absolute.h") +
                             "\"\nint Main(void) { return InHeader() + ABSOLUTE; }\n");
  for (const char* compiler : kCompilers) {
    SCOPED_TRACE(compiler);
    Serving serving;
    serving.headers["sub/inner.h"] = {folder.Path("sub/inner.h"), 7};
    serving.headers[folder.Path("absolute.h")] = {folder.Path("absolute.h"), 0};
    std::vector<Record> records =
        Run(compiler, {"-c", "-o", folder.Path("main.o"), folder.Path("main.c")}, serving);
    std::vector<std::string> asked;
    for (const Record& include : OfCode(records, kInclude)) asked.push_back(include.TextAt(0));
    EXPECT_EQ(asked, (std::vector<std::string>{"sub/inner.h", folder.Path("absolute.h")}));
    ExpectDone(records.back(), true);

    // The header's function is recorded under its number, the main file's under 1.
    std::string browse = BrowseData();
    for (auto [name, number] : {std::pair{"InHeader", 7}, {"Main", 1}}) {
      std::string key = std::string(name) + '\0';
      size_t at = browse.find(key);
      ASSERT_NE(at, std::string::npos) << name;
      ASSERT_GE(at, 17u);
      BrowseCursor cursor = {reinterpret_cast<const uint8_t*>(browse.data()),
                             int32_t(at - 2 - 17 + 3), int32_t(browse.size())};
      EXPECT_EQ(BrowseReadU16(&cursor), number) << name;
    }
  }
}

// 7: preprocessed text comes in an area, of its own length; a tool that is interrupted while it
// waits for a reply ends at once with a failed done record.
TEST_F(ToolPortTest, TextResultsAndInterrupts) {
  folder.Write("text.c", "#define TWICE(x) ((x) * 2)\nint t = TWICE(21);\n");
  folder.Write("waits.c", "#include <nowhere.h>\nint w;\n");
  for (const char* compiler : kCompilers) {
    SCOPED_TRACE(compiler);
    std::vector<Record> records = Run(compiler, {"-E", folder.Path("text.c")});
    ASSERT_EQ(OfCode(records, kAreaText).size(), 1u);
    EXPECT_NE(areaText.find("int t = ((21) * 2);"), std::string::npos) << areaText;
    // The length may count NULs after the text, which the IDE drops; none lies within it.
    areaText.erase(areaText.find_last_not_of('\0') + 1);
    EXPECT_EQ(areaText.find('\0'), std::string::npos);
    ExpectDone(records.back(), true);

    Serving silent;
    silent.watch = [](const Record& record) { return record.code != kInclude; };
    records = Run(compiler, {"-c", "-o", folder.Path("waits.o"), folder.Path("waits.c")}, silent);
    ASSERT_EQ(records.back().code, kInclude);
    ASSERT_EQ(send_signal(toolThread, SIGINT), QO_OK);
    Record done;
    done.bytes.resize(2364);
    int32_t size;
    do {
      size = read_port(fromTool, &done.code, done.bytes.data(), done.bytes.size());
    } while (size >= 0 && done.code != kDone);
    ASSERT_GE(size, 0);
    done.bytes.resize(size_t(size));
    ExpectDone(done, false);
    EXPECT_EQ(wait_for_thread(toolThread, &exitStatus), QO_OK);
    EXPECT_NE(exitStatus, 0);
  }
}

// A record's bytes cut to `size`, or grown by bytes of a later tool's fields.
template <class Message>
std::vector<uint8_t> RecordOfSize(const Message& message, size_t size) {
  ByteBuffer whole = IdeMessage_Encode(message);
  std::vector<uint8_t> bytes(whole.data, whole.data + whole.size);
  bytes.resize(size, 0xee);
  return bytes;
}

// The IDE reads the done record's status and success byte, 5 of its 8 bytes, and the result's
// first four words, 16 of its 276: a record that ends within those is damaged, and whatever
// follows them may be missing.
TEST(ToolPortRecords, ARecordNeedsOnlyTheFieldsThatTheIDEReads) {
  struct Case {
    size_t size;
    bool decodes;
  };
  const IdeMsgDone done = {-7, true};
  for (auto [size, decodes] :
       {Case{0, false}, {4, false}, {5, true}, {6, true}, {8, true}, {9, true}}) {
    SCOPED_TRACE(size);
    IdeMsgDone read;
    ASSERT_EQ(IdeMessage_Decode(RecordOfSize(done, size), read), decodes);
    if (!decodes) continue;
    EXPECT_EQ(read.status, done.status);
    EXPECT_TRUE(read.succeeded);
  }
  const IdeMsgResult result = {-3, QO_ERROR, 1200, 64, 5, "main.c"};
  const Case resultCases[] = {{12, false}, {15, false}, {16, true}, {17, true},
                              {275, true}, {276, true}, {280, true}};
  for (auto [size, decodes] : resultCases) {
    SCOPED_TRACE(size);
    IdeMsgResult read;
    ASSERT_EQ(IdeMessage_Decode(RecordOfSize(result, size), read), decodes);
    if (!decodes) continue;
    EXPECT_EQ(read.status, result.status);
    EXPECT_EQ(read.browseStatus, result.browseStatus);
    EXPECT_EQ(read.codeSize, result.codeSize);
    EXPECT_EQ(read.dataSize, result.dataSize);
    if (size >= 276) {
      EXPECT_EQ(read.fileIndex, result.fileIndex);
      EXPECT_EQ(read.fileName, result.fileName);
    }
  }
}

}  // namespace
