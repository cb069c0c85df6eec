// The line table and the style runs keep a gap at the last edit and shift what lies after it in
// one step. Whatever the order of the edits, they must read as if every entry had been moved.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ide/app/services/Syntax.h"
#include "ide/app/support/FileKinds.h"
#include "ide/editor/text/TextStorage.h"
#include "ide/editor/undo/TextUndoer.h"
#include "platform/interface/Clipboard.h"
#include "tests/platform/driver/Driver.h"

namespace {

bool operator==(const LineEntry& a, const LineEntry& b) {
  return a.offset == b.offset && a.top == b.top && a.ascent == b.ascent;
}

// Changes at random places, mirrored on a plain array: the table reads the same at every index.
// Large insertions and removals grow and shrink its allocation with the gap anywhere.
TEST(ShiftedTablesTest, LineTableReadsAsAPlainArray) {
  std::mt19937 random(2026);
  auto pick = [&](int32_t n) { return int32_t(random() % uint32_t(n)); };
  LineTable lines;
  std::vector<LineEntry> plain(2, LineEntry{0, 0, 0});
  for (int32_t step = 0; step < 6000; step++) {
    const int32_t count = plain.size();
    // Edits cluster as typing does, and jump now and then.
    const int32_t index = pick(4) ? std::min(count, pick(8) + count / 3) : pick(count + 1);
    const LineEntry entry{pick(100000), float(pick(5000)), float(pick(20))};
    std::string did;
    switch (pick(7)) {
      case 0: {
        std::vector<LineEntry> added(pick(5) ? 1 + pick(3) : 1 + pick(count + 40), entry);
        lines.InsertLines(added.data(), added.size(), index);
        plain.insert(plain.begin() + index, added.begin(), added.end());
        did = "insert " + std::to_string(added.size());
        break;
      }
      case 1: {
        const int32_t at = std::min(index, count - 1);
        const int32_t n = std::min(pick(5) ? 1 + pick(3) : 1 + pick(count), count - at - 1);
        lines.RemoveLines(at, n);
        plain.erase(plain.begin() + at, plain.begin() + at + std::max(n, 0));
        did = "remove " + std::to_string(n);
        break;
      }
      case 2:
      case 3: {
        const int32_t delta = pick(201) - 100;
        lines.BumpOffsets(delta, index);
        for (int32_t i = index; i < count; i++) plain[i].offset += delta;
        did = "bump offsets";
        break;
      }
      case 4: {
        const float delta = float(pick(41) - 20);
        lines.BumpTops(delta, index);
        for (int32_t i = index; i < count; i++) plain[i].top += delta;
        did = "bump tops";
        break;
      }
      case 5:
        if (index == count) break;
        lines.Set(index, entry);
        plain[index] = entry;
        did = "set";
        break;
      case 6:
        if (index == count) break;
        lines.SetAscent(index, entry.ascent);
        plain[index].ascent = entry.ascent;
        did = "set ascent";
        break;
    }
    ASSERT_EQ(lines.Count(), int32_t(plain.size())) << "step " << step << ", " << did;
    for (int32_t i = 0; i < lines.Count(); i++) {
      ASSERT_TRUE(lines[i] == plain[i]) << "step " << step << ", " << did << " at " << index
                                        << ": entry " << i << " of " << lines.Count();
    }
  }
}

// About a thousand lines of C with comments, strings, directives, tabs and lines that wrap.
std::string LongSource() {
  std::string text = "#include <stdio.h>\n#pragma once on\n";
  for (int32_t i = 0; i < 125; i++) {
    const std::string n = std::to_string(i);
    text += "/* function " + n + ": a block comment\n   over two lines */\n";
    text += "static int update_" + n + "(int value) {\n";
    text += "\tconst char* name = \"update " + n + "\\n\";  // its name\n";
    text += "\tif (value > " + n + ") return value - " + n + ";\n\treturn value + 1;\n}\n";
    if (i % 25 == 0) {
      text += "//";
      for (int32_t word = 0; word < 80; word++) text += " word";
      text += "\n";
    }
  }
  return text;
}

std::string TextOf(STEngine& view) { return {view.Text(), size_t(view.TextLength())}; }

// The view's lines and runs equal those of its text laid out and styled from nothing.
void ExpectFreshTables(KzIDETextView& view, const std::string& context) {
  const std::string text = TextOf(view);
  KzIDETextView fresh(view.Frame(), kKindCppSource);
  fresh.SetText(text.data(), text.size());
  fresh.RestyleAll();
  const LineTable& a = view.Lines();
  const LineTable& b = fresh.Lines();
  ASSERT_EQ(a.Count(), b.Count()) << context;
  for (int32_t i = 0; i < a.Count(); i++) {
    ASSERT_EQ(a[i].offset, b[i].offset) << context << ", line " << i;
    ASSERT_EQ(a[i].top, b[i].top) << context << ", line " << i;
    if (i + 1 < a.Count()) {
      ASSERT_EQ(a[i].ascent, b[i].ascent) << context << ", line " << i;
    }
  }
  ASSERT_EQ(a[a.Count() - 1].offset, view.TextLength()) << context;
  // A fresh view holds no styles without text; this one keeps the style of what was removed.
  if (text.empty()) return;
  StyleRuns& runs = view.Runs();
  StyleRuns& freshRuns = fresh.Runs();
  ASSERT_EQ(runs.Count(), freshRuns.Count()) << context;
  for (int32_t i = 0; i < runs.Count(); i++) {
    ASSERT_EQ(runs[i].offset, freshRuns[i].offset) << context << ", run " << i;
    ASSERT_TRUE(runs.StyleOf(i) == freshRuns.StyleOf(i)) << context << ", run " << i;
  }
  for (const int32_t offset : {0, view.TextLength() / 2, view.TextLength()}) {
    ASSERT_EQ(view.OffsetToLine(offset), fresh.OffsetToLine(offset)) << context;
    ASSERT_EQ(runs.RunIndexAt(offset), freshRuns.RunIndexAt(offset)) << context;
  }
}

class LongTextEditTest : public testing::TestWithParam<uint32_t> {
 protected:
  Driver driver_;
};

// Keys, removals, replacements of many lines and of the whole text, undo and redo, at the start,
// the middle and the end of a long styled text and anywhere in it.
TEST_P(LongTextEditTest, TablesMatchAFreshLayoutAndStylingAfterEachEdit) {
  std::mt19937 random(GetParam());
  auto pick = [&](int32_t n) { return int32_t(random() % uint32_t(n)); };
  const char* pieces[] = {"x",    "\n",    "\t", "/*", "*/", "\"",        "//",
                          "int ", "{\n\t", "}",  "#",  "if", "a\nb\nc\n", "\xC3\xA9"};
  const std::string original = LongSource();
  KzIDETextView view(QoRect(0, 0, 400, 300), kKindCppSource);
  view.SetText(original.data(), original.size());
  view.RestyleAll();
  view.ClearUndo();

  for (int32_t step = 0; step < 150; step++) {
    const int32_t length = view.TextLength();
    const int32_t near = std::min(length, 40);
    int32_t at;
    switch (pick(4)) {
      case 0: at = pick(near + 1); break;
      case 1: at = length / 2 - near / 2 + pick(near + 1); break;
      case 2: at = length - pick(near + 1); break;
      default: at = pick(length + 1); break;
    }
    // Selections start and end between characters.
    auto boundary = [&](int32_t offset) {
      while (offset > 0 && (view.CharAt(offset) & 0xC0) == 0x80) offset--;
      return offset;
    };
    // A stretch of up to a few hundred lines, or of a few bytes.
    const int32_t end = boundary(std::min(length, at + (pick(3) ? pick(8) : pick(length / 3 + 1))));
    at = boundary(at);
    const char* piece = pieces[pick(std::size(pieces))];
    std::string did;
    switch (pick(9)) {
      case 0:
      case 1:
        view.Select(at, at);
        for (const char* p = piece; *p; p++) {
          const int32_t n = (*p & 0xE0) == 0xC0 ? 2 : 1;
          view.KeyDown(p, n);
          p += n - 1;
        }
        did = "type";
        break;
      case 2:
        view.Select(at, at);
        view.KeyDown(pick(2) ? "\x08" : "\x7F", 1);
        did = "erase";
        break;
      case 3:
        view.Select(at, end);
        view.Clear();
        did = "clear to " + std::to_string(end);
        break;
      case 4:
        qo_clipboard->SetText(piece);
        view.Select(at, end);
        view.Paste();
        did = "paste to " + std::to_string(end);
        break;
      case 5:
        view.Select(at, end);
        view.ReplaceSelection(piece);
        did = "replace to " + std::to_string(end);
        break;
      case 6:
        view.UndoStep();
        did = "undo";
        break;
      case 7:
        view.RedoStep();
        did = "redo";
        break;
      case 8:
        // The whole text replaced, by a part of it or by all of it again.
        view.SelectAll();
        view.ReplaceSelection(pick(2) ? original.c_str() : original.substr(0, at).c_str());
        did = "replace the whole text";
        break;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectFreshTables(view, "step " + std::to_string(step) + ": " + did +
                                                        " at " + std::to_string(at) + " of " +
                                                        std::to_string(length)));
  }
  while (view.History().currentIndex >= 0) view.UndoStep();
  EXPECT_EQ(TextOf(view), original);
  ExpectFreshTables(view, "after undoing everything");
}

INSTANTIATE_TEST_SUITE_P(Seeds, LongTextEditTest, testing::Values(1u, 22u, 24u, 43u, 57u));

}  // namespace
