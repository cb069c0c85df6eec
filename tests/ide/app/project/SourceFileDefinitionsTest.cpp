// The records of definitions found in one file: their line numbers, texts and positions.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "ide/app/project/SourceFileLine.h"
#include "ide/app/services/MessageWindow.h"
#include "platform/app/List.h"

namespace {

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
    EXPECT_EQ(info.token.selectionLength, int32_t(std::strlen(cases[i].lineText)));
    EXPECT_FALSE(info.token.showAtTop);
    EXPECT_EQ(info.textOnly, 0);
  }
}

TEST(SourceFileDefinitionsTest, LongLinesAreCutToTheirFields) {
  const std::string text = std::string(600, 'x') + "\nnext";
  entry_ref ref;
  ref.name = "long.c";
  Results results;
  KzSourceFileLine::AddDefinitionResult(text.c_str(), 0, &ref, nullptr, &results.list);
  const InfoStruct& info = results[0];
  EXPECT_EQ(std::strlen(info.text), 511u);
  EXPECT_EQ(info.token.selectionLength, 511);
  EXPECT_EQ(info.token.prefixLength, 31);
  EXPECT_EQ(std::strlen(info.token.prefix), 31u);
  EXPECT_EQ(info.token.prefixOffset, 0);
}

}  // namespace
