// The records of definitions found in one file: their line numbers, texts and positions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "ide/app/project/SourceFileLine.h"
#include "ide/app/services/MessageWindow.h"
#include "platform/app/List.h"

namespace {

// Owns what the searches append to the list, which holds bare pointers: the destructor frees each
// result's file reference and then the result. A test hands the list itself to the search and
// reads the results through the index operator, which needs an index below the count.
struct Results {
  ~Results() {
    for (int32_t i = 0; i < list.CountItems(); ++i) {
      auto* info = static_cast<InfoStruct*>(list.ItemAt(i));
      delete info->ref;
      delete info;
    }
  }
  const InfoStruct& operator[](int32_t i) const {
    return *static_cast<const InfoStruct*>(list.ItemAt(i));
  }
  QoList list{20};
};

TEST(SourceFileDefinitionsTest, LinesCountFromZeroAndOffsetsStayInTheText) {
  const char text[] = "int first;\nint second;\n";
  entry_ref ref;
  ref.device = 1;
  ref.directory = 2;
  ref.name = "file.c";
  const struct {
    int32_t offset;
    int32_t line;
    int32_t start;
    const char* lineText;
  } cases[] = {
      {0, 0, 0, "int first;"},    {10, 0, 10, ""},  // the newline itself
      {11, 1, 11, "int second;"}, {15, 1, 15, "second;"},
      {1000, 2, 23, ""},  // from old browse data, past the end
      {-5, 0, 0, "int first;"},
  };
  Results results;
  // Results are appended, so the one at index i belongs to case i.
  for (const auto& test : cases) {
    KzSourceFileLine::AddDefinitionResult(text, test.offset, &ref, nullptr, &results.list);
  }
  ASSERT_EQ(results.list.CountItems(), int32_t(std::size(cases)));
  for (int32_t i = 0; i < results.list.CountItems(); ++i) {
    const InfoStruct& info = results[i];
    SCOPED_TRACE(cases[i].offset);
    ASSERT_NE(info.ref, nullptr);
    EXPECT_EQ(*info.ref, ref);
    EXPECT_STREQ(info.name, "file.c");
    EXPECT_EQ(info.line, cases[i].line);
    EXPECT_EQ(info.token.line, cases[i].line);
    EXPECT_EQ(info.token.selectionStart, cases[i].start);
    EXPECT_STREQ(info.text, cases[i].lineText);
    // The selection runs from the offset to the end of the line without its newline, so it is
    // empty when the offset is the newline itself.
    EXPECT_EQ(info.token.selectionLength, int32_t(std::strlen(cases[i].lineText)));
    EXPECT_FALSE(info.token.showAtTop);
    EXPECT_EQ(info.textOnly, 0);
  }
}

TEST(SourceFileDefinitionsTest, LongLinesAreCutToTheirFields) {
  // The line goes on past both fields and ends at a newline, so the cuts come from the fields and
  // not from the end of the text.
  const std::string text = std::string(600, 'x') + "\nnext";
  entry_ref ref;
  ref.name = "long.c";
  Results results;
  KzSourceFileLine::AddDefinitionResult(text.c_str(), 0, &ref, nullptr, &results.list);
  const InfoStruct& info = results[0];
  EXPECT_EQ(std::strlen(info.text), 511u);
  // The selection is as long as the text that was kept, 511 characters, and not the 600 of the
  // line.
  EXPECT_EQ(info.token.selectionLength, 511);
  EXPECT_EQ(info.token.prefixLength, 31);
  EXPECT_EQ(std::strlen(info.token.prefix), 31u);
  EXPECT_EQ(info.token.prefixOffset, 0);
}

// A file on disk that no window shows.
class DefinitionInFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The name is a string of its own because mkdtemp writes the folder's real name over the X's.
    std::string name = std::filesystem::temp_directory_path() / "definitions-XXXXXX";
    root_ = mkdtemp(name.data());
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::unique_ptr<KzSourceFile> File(const std::string& name, const std::string& text) {
    const std::string path = root_ + "/" + name;
    // Written in binary, so the line endings reach the disk as given, which the test with carriage
    // returns depends on.
    std::ofstream(path, std::ios::binary) << text;
    return std::make_unique<KzSourceFile>(path.c_str(), false, false, nullptr, nullptr);
  }

  std::string root_;
};

TEST_F(DefinitionInFileTest, AScanGivesEveryFunctionOfTheNameOrFallsBackToTheOffset) {
  const std::string text =
      "int twice(int x) {\n  return 2 * x;\n}\n"
      "int other(void) { return 0; }\n"
      "#ifdef WIDE\nlong twice(long x) { return 2 * x; }\n#endif\n";
  auto file = File("twice.c", text);
  Results scanned;
  KzSourceFileLine::FindDefinitionInText(file.get(), "twice", true, 60, &scanned.list);
  ASSERT_EQ(scanned.list.CountItems(), 2);
  const int32_t second = int32_t(text.find("long twice"));
  const struct {
    int32_t start, line;
    const char* lineText;
  } expected[] = {{0, 0, "int twice(int x) {"},
                  {second, 5, "long twice(long x) { return 2 * x; }"}};
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const InfoStruct& info = scanned[i];
    EXPECT_EQ(info.token.selectionStart, expected[i].start);
    EXPECT_EQ(info.line, expected[i].line);
    EXPECT_EQ(info.token.line, expected[i].line);
    EXPECT_STREQ(info.text, expected[i].lineText);
    // The selection covers the function to its end, so it is longer than the first line's text,
    // even for the function that fits on one line.
    EXPECT_GT(info.token.selectionLength, int32_t(std::strlen(expected[i].lineText)));
    EXPECT_TRUE(info.token.showAtTop);
  }

  // No function of that name: one result at the browse data's offset.
  Results fallback;
  // The offset points at the name and not at the type before it, so the text of the result starts
  // with "other(" and lacks the "int".
  const int32_t offset = int32_t(text.find("other"));
  KzSourceFileLine::FindDefinitionInText(file.get(), "missing", true, offset, &fallback.list);
  ASSERT_EQ(fallback.list.CountItems(), 1);
  EXPECT_EQ(fallback[0].token.selectionStart, offset);
  EXPECT_EQ(fallback[0].line, 3);
  EXPECT_STREQ(fallback[0].text, "other(void) { return 0; }");
  EXPECT_FALSE(fallback[0].token.showAtTop);
}

TEST_F(DefinitionInFileTest, CarriageReturnsCountAsTheNewlinesTheyStandFor) {
  const std::string lines = "int a;\nint b;\nint c(void) { return 0; }\n";
  std::string returns = lines;
  // One character replaces one, so offsets into the two files mean the same place.
  for (char& c : returns) c = c == '\n' ? '\r' : c;
  auto newline = File("newline.c", lines);
  auto carriage = File("return.c", returns);
  Results results;
  for (KzSourceFile* file : {newline.get(), carriage.get()}) {
    // Offset 11 is the name b: 7 characters of the first line and 4 of "int ". The second search
    // scans for the function, so its offset is 0.
    KzSourceFileLine::FindDefinitionInText(file, "b", false, 11, &results.list);
    KzSourceFileLine::FindDefinitionInText(file, "c", true, 0, &results.list);
  }
  ASSERT_EQ(results.list.CountItems(), 4);
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const InfoStruct& plain = results[i];
    // Each file adds two results, so the counterpart of result i is at i + 2.
    const InfoStruct& converted = results[i + 2];
    EXPECT_EQ(converted.line, plain.line);
    EXPECT_EQ(converted.token.selectionStart, plain.token.selectionStart);
    EXPECT_EQ(converted.token.selectionLength, plain.token.selectionLength);
    EXPECT_STREQ(converted.text, plain.text);
  }
  EXPECT_EQ(results[0].line, 1);
  EXPECT_STREQ(results[0].text, "b;");
  EXPECT_EQ(results[1].line, 2);
  EXPECT_STREQ(results[3].name, "return.c");
}

TEST_F(DefinitionInFileTest, AFileThatIsGoneGivesNothing) {
  // The file object is made while the file exists, so it is the later read of the text that fails.
  // Neither that nor a null file may leave a result at the offset, as a name that is not found
  // does.
  auto file = File("gone.c", "int gone;\n");
  std::filesystem::remove(root_ + "/gone.c");
  Results results;
  KzSourceFileLine::FindDefinitionInText(file.get(), "gone", false, 4, &results.list);
  KzSourceFileLine::FindDefinitionInText(nullptr, "gone", false, 4, &results.list);
  EXPECT_EQ(results.list.CountItems(), 0);
}

}  // namespace
