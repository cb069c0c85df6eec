// A batch find in many files, row for row against a plain search of the test's own: the matches,
// their order, lines and places, and the excerpts that the message window shows. The folder has
// many matches on a line, matches across the edges of the reads and of the reused buffer, every
// kind of line end and UTF-8 text; the searches go with case and without, plain and by regular
// expressions with and without a literal that every match begins with.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "ide/app/commands/WindowList.h"
#include "ide/app/project/SourceFile.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/build/messages/MessageView.h"
#include "ide/editor/find/FindEngine.h"
#include "tests/platform/driver/Driver.h"

namespace {

class RowsApp : public QoApplication {
 public:
  RowsApp() : QoApplication("application/x-vnd.test-batchrows") {}
  void ReadyToRun() override {
    WindowListInit();
    new KzMessageWindow;
  }
};

struct Row {
  std::string file;
  std::string text;
  int32_t line = 0;
  int32_t start = 0;
  int32_t length = 0;
  std::string prefix;

  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << row.file << " @" << row.start << "+" << row.length << " line " << row.line << " "
             << testing::PrintToString(row.text) << " " << testing::PrintToString(row.prefix);
}

// Names the first row that differs, so that a failure says where it is.
void ExpectSameRows(const std::vector<Row>& rows, const std::vector<Row>& expected) {
  for (size_t i = 0; i < std::min(rows.size(), expected.size()); i++) {
    if (rows[i] != expected[i]) {
      ADD_FAILURE() << "row " << i << " is " << rows[i] << "\n  and should be " << expected[i];
      return;
    }
  }
  EXPECT_EQ(rows.size(), expected.size());
}

struct Search {
  const char* pattern;
  bool regexp;
};

// A text in which the pattern of a search is found.
struct File {
  std::string name;
  std::string bytes;
};

// The text as the editor has it: CR LF or CR line ends, as the first line break shows, become LF.
std::string AsEdited(std::string bytes) {
  const size_t first = bytes.find_first_of("\r\n");
  if (first == std::string::npos || bytes[first] == '\n') return bytes;
  const bool crlf = first + 1 < bytes.size() && bytes[first + 1] == '\n';
  std::string text;
  for (size_t i = 0; i < bytes.size(); i++) {
    if (bytes[i] != '\r') {
      text += bytes[i];
    } else if (!crlf || i + 1 >= bytes.size() || bytes[i + 1] != '\n') {
      text += '\n';
    }
  }
  return text;
}

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Each match from where the last one ended, the first one in the text after it.
std::vector<std::pair<size_t, size_t>> Matches(const std::string& text, const Search& search,
                                               bool ignoreCase) {
  std::vector<std::pair<size_t, size_t>> found;
  if (!search.regexp) {
    const std::string pattern = search.pattern;
    for (size_t at = 0; at + pattern.size() <= text.size(); at++) {
      bool same = true;
      for (size_t i = 0; i < pattern.size() && same; i++) {
        same = ignoreCase ? FoldAscii(text[at + i]) == FoldAscii(pattern[i])
                          : text[at + i] == pattern[i];
      }
      if (!same) continue;
      found.emplace_back(at, pattern.size());
      at += pattern.size() - 1;
    }
    return found;
  }
  auto flags = std::regex::ECMAScript;
  if (ignoreCase) flags |= std::regex::icase;
  const std::regex expression(search.pattern, flags);
  for (auto from = text.begin();;) {
    std::smatch match;
    const auto where = from == text.begin() ? std::regex_constants::match_default
                                            : std::regex_constants::match_prev_avail;
    if (!std::regex_search(from, text.end(), match, expression, where)) break;
    const size_t start = size_t(match[0].first - text.begin());
    found.emplace_back(start, size_t(match.length(0)));
    from = match[0].second;
  }
  return found;
}

// The row of a match: the file, the line from 1, and the line from its start to its end, at most
// 255 bytes and never half a character, tabs shown as blanks.
Row RowOf(const File& file, const std::string& text, size_t start, size_t length) {
  Row row;
  row.file = file.name;
  row.line = int32_t(std::count(text.begin(), text.begin() + ptrdiff_t(start), '\n'));
  row.start = int32_t(start);
  row.length = int32_t(length);
  row.prefix = text.substr(start, std::min<size_t>(length, 31));
  const size_t lineStart = text.rfind('\n', start == 0 ? 0 : start - 1);
  const size_t from = start == 0 || lineStart == std::string::npos ? 0 : lineStart + 1;
  size_t end = text.find_first_of(std::string("\n\r\0", 3), from);
  if (end == std::string::npos) end = text.size();
  size_t excerpt = std::min<size_t>(end - from, 255);
  if (end - from > 255) {
    while (excerpt > 0 && (uint8_t(text[from + excerpt]) & 0xC0) == 0x80) excerpt--;
  }
  row.text =
      file.name + " line " + std::to_string(row.line + 1) + "\n   " + text.substr(from, excerpt);
  std::replace(row.text.begin(), row.text.end(), '\t', ' ');
  return row;
}

// Fills the text up to just before `offset` with bytes that no search finds, then adds `word`, so
// that it lies across the offset.
void PlaceAcross(std::string& text, size_t offset, const std::string& word) {
  while (text.size() + word.size() / 2 < offset) text += text.size() % 61 == 60 ? '\n' : '.';
  text += word;
  text += '\n';
}

std::vector<File> MakeFiles() {
  std::vector<File> files;
  // Larger than the smallest buffer and several reads, so that later files reuse the buffer.
  std::string large;
  for (int i = 0; large.size() < 90000; i++) {
    large += "line " + std::to_string(i) + ": val" + std::to_string(i * 7) + " key\tKey xkeys\n";
    for (size_t edge : {4096u, 16384u, 32768u, 65536u}) {
      if (large.size() < edge && large.size() + 200 > edge)
        PlaceAcross(large, edge, "keyval42ab_9");
    }
  }
  files.push_back({"a-large.c", large});
  files.push_back({"b-crlf.c", "first key\r\nval1 val22\r\n\r\nKEY abx cdx_1\r\nlast key"});
  files.push_back({"c-cr.c", "key one\rval3 key\rno match here\rxxkeys\r"});
  std::string utf8 = "naïve Naïve NAÏVE key é_1\n";
  utf8 += std::string(250, 'x') + "ü key val9 " + std::string(300, 'y') + " key\n";
  utf8 += "ſkey «val7» ab_2cd_3 — KEYkeyKeY\n";
  files.push_back({"d-utf8.txt", utf8});
  files.push_back({"e-many.c", "keykeykey key_1 val1val22val333 ababxcdxabx\nkeyskeys xxkeys\n"});
  files.push_back({"f-small.c", "val5\n"});
  files.push_back({"g-blank.c", std::string(5000, '\n') + "key val1 ab_1 abx keys\n\n\nKEY"});
  files.push_back({"h-none.c", "nothing to see here\n"});
  files.push_back({"i-empty.c", ""});
  return files;
}

class BatchRowsTest : public testing::Test {
 protected:
  BatchRowsTest() {
    std::string name = std::filesystem::temp_directory_path() / "batchrows-XXXXXX";
    root_ = mkdtemp(name.data());
    driver_.Launch<RowsApp>();
    driver_.WaitFor("the message window", [] { return KzMessageWindow::Instance() != nullptr; });
    messages_ = KzMessageWindow::Instance();
    KzMessageWindow::AwaitPostedMessages();
    for (const File& file : files_) {
      const std::string path = root_ + "/" + file.name;
      std::ofstream(path, std::ios::binary) << file.bytes;
      list_.AddFileAt(new KzSourceFile(path.c_str(), false, false, file.name.c_str(), nullptr),
                      list_.CountItems());
    }
    engine_.SetFiles(&list_);
  }
  ~BatchRowsTest() override {
    engine_.StopMultiFind();
    for (int32_t i = 0; i < list_.CountItems(); i++) delete list_.ItemAt(i);
    std::filesystem::remove_all(root_);
  }

  std::vector<Row> Find(const Search& search, bool ignoreCase) {
    FindSettings& settings = engine_.Settings();
    std::strcpy(settings.findString, search.pattern);
    settings.regexp = search.regexp;
    settings.ignoreCase = ignoreCase;
    settings.batch = true;
    settings.wrap = false;
    engine_.ResetFileIndex();
    engine_.StartMultiFind();
    engine_.AwaitIdle();
    KzMessageWindow::AwaitPostedMessages();
    return driver_.Locked(messages_, [&] {
      auto* view = dynamic_cast<KzMessageView*>(messages_->FindView("Message View"));
      std::vector<Row> rows;
      for (int32_t i = 0; i < view->CountRows(); ++i) {
        const KzMessageItem* item = view->ShownRow(i);
        rows.push_back({item->file.name, item->text.data, item->lineNumber,
                        item->token.selectionStart, item->token.selectionLength,
                        std::string(item->token.prefix, size_t(item->token.prefixLength))});
      }
      return rows;
    });
  }

  std::vector<Row> Expected(const Search& search, bool ignoreCase) {
    std::vector<Row> rows;
    for (const File& file : files_) {
      const std::string text = AsEdited(file.bytes);
      for (auto [start, length] : Matches(text, search, ignoreCase)) {
        rows.push_back(RowOf(file, text, start, length));
      }
    }
    return rows;
  }

  Driver driver_;
  KzMessageWindow* messages_ = nullptr;
  std::string root_;
  const std::vector<File> files_ = MakeFiles();
  KzSourceFileList list_{50, false};
  KzFindThing engine_;
};

TEST_F(BatchRowsTest, ListsTheMatchesThatASimpleSearchFinds) {
  const Search searches[] = {
      {"key", false},          {"keyval42ab_9", false},
      {"naïve", false},        {"val[0-9]+", true},  // every match begins with "val"
      {"x*keys", true},                              // every match holds "keys"
      {"[a-z]+_[0-9]+", true},                       // neither
      {"(ab|cd)x", true},      {"«val[0-9]»", true},
  };
  for (const Search& search : searches) {
    for (bool ignoreCase : {false, true}) {
      SCOPED_TRACE(std::string(search.pattern) + (ignoreCase ? " without case" : " with case"));
      const std::vector<Row> expected = Expected(search, ignoreCase);
      ASSERT_FALSE(expected.empty());
      ExpectSameRows(Find(search, ignoreCase), expected);
    }
  }
}

}  // namespace
