// The records that KzccTools makes of a shell-run tool's messages: a message with a place names
// its line by an offset into the file, so that the IDE shows and opens that line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "plugins/tools/ToolMessages.h"
#include "tests/ide/build/ScratchFolder.h"

namespace {

constexpr char kRule[] = "#----------------------------------------------------------\n";

// A compiler's message as it prints it, marks under the source line, then the place.
std::string Message(const char* kind, const char* source, const char* marks, const char* text,
                    const std::string& path, int line) {
  return std::string("### kzccx86 Compiler ") + kind + ":\n#\t" + source + "\n#\t" + marks +
         "\n# " + text + "\n" + kRule + "File \"" + path + "\"; Line " + std::to_string(line) +
         "\n" + kRule;
}

std::vector<std::unique_ptr<ToolMessage>> Parse(const std::string& output) {
  std::vector<std::unique_ptr<ToolMessage>> records;
  for (ToolMessage* record : ToolMessages_Parse(output)) records.emplace_back(record);
  return records;
}

TEST(ToolMessages, APlaceBecomesTheOffsetOfItsLineAndMarks) {
  ScratchFolder scratch;
  scratch.Write("lf.c", "int a;\nint b;\n\tint x = y;\n");
  scratch.Write("crlf.c", "one\r\ntwo\r\nthree z;\r\n");
  std::string lf = scratch.Path("lf.c"), crlf = scratch.Path("crlf.c");
  std::string output = Message("Error", "\tint x = y;", "         ^", "undefined 'y'", lf, 3) +
                       Message("Warning", "three z;", "      ^", "unused 'z'", crlf, 3) +
                       Message("Error", "int b;", "", "no marks", lf, 2) +
                       Message("Error", "gone", "^", "no file", scratch.Path("gone.c"), 1) +
                       Message("Error", "int a;", "    ^", "past the end", lf, 9) +
                       "### kzldx86 Linker Error:\n# undefined 'main'\nplain output\n";
  auto records = Parse(output);
  ASSERT_EQ(records.size(), 7u);

  struct Expected {
    const char* text;
    int32_t line, offset, length;
    bool warning;
  } expected[] = {
      {"undefined 'y'", 3, 14 + 9, 1, false},
      {"unused 'z'", 3, 10 + 6, 1, true},
      {"no marks", 2, 7, 0, false},
      {"no file", 1, -1, 0, false},  // found by its line alone
      {"past the end", 9, -1, 0, false},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    const ToolMessage& record = *records[i];
    EXPECT_STREQ(record.text, expected[i].text) << i;
    EXPECT_EQ(record.textOnly, 0) << i;
    EXPECT_EQ(record.line, expected[i].line) << i;
    EXPECT_EQ(record.offset, expected[i].offset) << i;
    EXPECT_EQ(record.length, expected[i].length) << i;
    EXPECT_EQ(record.isWarning, expected[i].warning) << i;
  }
  EXPECT_STREQ(records[0]->path, lf.c_str());
  EXPECT_EQ(records[5]->textOnly, 1);
  EXPECT_STREQ(records[5]->text, "undefined 'main'");
  EXPECT_EQ(records[6]->textOnly, 1);
  EXPECT_STREQ(records[6]->text, "plain output");
}

}  // namespace
