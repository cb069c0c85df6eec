// The text, window and file-kind helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/support/FileKinds.h"
#include "ide/app/support/TextHelpers.h"
#include "ide/app/support/WindowHelpers.h"
#include "platform/interface/Bitmap.h"
#include "platform/interface/Screen.h"
#include "platform/interface/TextView.h"
#include "platform/storage/Entry.h"
#include "platform/storage/File.h"
#include "platform/storage/Node.h"
#include "platform/storage/NodeInfo.h"
#include "platform/storage/Resources.h"
#include "tests/platform/driver/Driver.h"

namespace {

// Reduces a comparison to -1, 0 or 1, so the table below depends on the order alone and not on the
// size of the difference.
int Sign(int32_t value) { return (value > 0) - (value < 0); }

TEST(TextHelpers, CompareStrings) {
  struct Case {
    const char* a;
    const char* b;
    int plain, noCase, ordered;
  };
  // The last row shows which way case is folded: '[' is 0x5B, below 'a' (0x61) but above 'A'
  // (0x41), so a result of 1 without case means that letters are compared as capitals.
  const Case cases[] = {
      {"abc", "abc", 0, 0, 0},
      {"abc", "ABC", 1, 0, 0},
      {"abc", "abd", -1, -1, -1},
      {"ab", "abc", -1, -1, -1},
      {"\x8E", "E", 1, 1, 0},  // e-acute of the Mac character set sorts as E
      {"\x8E"
       "x",
       "ex", 1, 1, 0},          //
      {"a\x01", "a", 1, 1, 0},  // a control character is the end
      {"\xA0", "", 1, 1, 0},    // and so is the upper half
      {"[", "a", -1, 1, 1},     // '[' lies between the cases
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(CompareStrings(c.a, c.b)), c.plain) << c.a << " " << c.b;
    EXPECT_EQ(Sign(CompareStringsNoCase(c.a, c.b)), c.noCase) << c.a << " " << c.b;
    EXPECT_EQ(Sign(CompareStringsOrdered(c.a, c.b)), c.ordered) << c.a << " " << c.b;
  }
  // Here the difference itself counts: 255 - 97 = 158. With signed chars it would be -1 - 97 =
  // -98, and the order would turn round.
  EXPECT_EQ(CompareStrings("\xFF", "a"), 0xFF - 'a');  // unsigned bytes

  EXPECT_EQ(CompareNoCaseN("ABCx", "abcy", 3), 0);
  // The limit decides: the first three characters are equal but for case, and the fourth, 'x'
  // against 'y', is looked at only when the count is 4.
  EXPECT_EQ(CompareNoCaseN("ABCx", "abcy", 4), -1);
  EXPECT_EQ(CompareNoCaseN("abcy", "ABCx", 4), 1);
  // A count beyond both strings is allowed, as the comparison ends at the NUL.
  EXPECT_EQ(CompareNoCaseN("ab", "AB", 10), 0);
  EXPECT_EQ(CompareNoCaseN("ab", "abc", 10), -1);
  EXPECT_EQ(CompareNoCaseN("\xE9", "a", 1), 1);  // unsigned

  // The comparison gets pointers to the items, which are themselves pointers, as a sort over an
  // array of strings passes them.
  const char* items[] = {"b", "a"};
  EXPECT_GT(CompareStringItems(&items[0], &items[1]), 0);
}

TEST(TextHelpers, MatchKeywordsAndIdentifiers) {
  EXPECT_TRUE(MatchKeyword("if", "if(x)"));
  // A '#' ends a keyword although IsIdentifierChar accepts it, as the loop below shows. The two
  // functions therefore don't share one idea of where a word stops.
  EXPECT_TRUE(MatchKeyword("if", "if#"));
  EXPECT_TRUE(MatchKeyword("if", "if"));
  EXPECT_FALSE(MatchKeyword("if", "ifdef"));
  EXPECT_FALSE(MatchKeyword("if", "if_x"));
  EXPECT_FALSE(MatchKeyword("if", "i"));
  for (char c : std::string("aZ09_#$~")) EXPECT_TRUE(IsIdentifierChar(c)) << c;
  for (char c : std::string(" .(-\xE9")) EXPECT_FALSE(IsIdentifierChar(c)) << c;
  // 0x100 + 'a' is 0x161, whose low byte is 'a' again.
  EXPECT_TRUE(IsIdentifierChar(0x100 + 'a'));  // taken as a byte
}

TEST(TextHelpers, ScanLines) {
  // The offsets used below: the first line ends at 2 with a two-byte break, "cd" starts at 4, its
  // break is at 6, "ef" starts at 7 and the text ends at 9.
  const char text[] = "ab\r\ncd\nef";
  const char* end = text + std::strlen(text);
  EXPECT_EQ(FindLineEnd(text, std::strlen(text)), text + 2);
  EXPECT_EQ(FindLineEnd(text + 7, 2), end);
  const char withNul[] = "ab\0cd";
  EXPECT_EQ(FindLineEnd(withNul, 5), withNul + 2);
  EXPECT_EQ(FindLineStart(text + 1, text), text);
  EXPECT_EQ(FindLineStart(text + 6, text), text + 4);
  // The search backwards stops at the given limit, 5, even though the line really starts at 4.
  EXPECT_EQ(FindLineStart(text + 6, text + 5), text + 5);
  // The "\r\n" counts as one break: the next line starts at 4 and not at 3, which would give an
  // empty line between the two.
  EXPECT_EQ(NextLineStart(text, end), text + 4);
  EXPECT_EQ(NextLineStart(text + 7, end), end);
  EXPECT_EQ(NextLineStart(text + 7, text + 8), text + 8);
  // A NUL stops the scan like the end of the text, and the result is the NUL itself, not the place
  // after it.
  EXPECT_EQ(NextLineStart(withNul, withNul + 5), withNul + 2);
}

TEST(TextHelpers, MoveBySubWords) {
  struct Case {
    const char* text;
    int32_t from;
    int32_t previous;  // -1 where it isn't asked
    int32_t next;
  };
  // Offsets count from the start of the text. In "XMLParser" the last capital of a run belongs to
  // the word that follows: from 0 the next boundary is 3, before the P, and from there it is 9.
  // Going back, a change from letters to digits is a boundary too, so "foo123" gives 3 from 6.
  const Case cases[] = {
      {"fooBarBaz", 9, 6, -1},   {"foo_bar", 7, 4, -1}, {"XMLParser x", 0, -1, 3},
      {"XMLParser x", 3, -1, 9}, {"fooBar", 0, -1, 3},  {"  foo", 5, 2, -1},
      {"  ", 2, 0, -1},          {"foo123", 6, 3, -1},  {"a", 0, -1, 0},
      {"(foo)", 0, -1, 4},       {"foo bar", 3, 0, 6},  {"FOO", 3, 0, 3},
  };
  for (const Case& c : cases) {
    const char* start = c.text;
    const char* end = c.text + std::strlen(c.text);
    if (c.previous >= 0) {
      EXPECT_EQ(PreviousWordBoundary(start + c.from, start) - start, c.previous)
          << c.text << " back from " << c.from;
    }
    if (c.next >= 0) {
      EXPECT_EQ(NextWordBoundary(start + c.from, end) - start, c.next)
          << c.text << " on from " << c.from;
    }
  }
}

// Gives each test a folder of real files, since a file's type is stored with the file and can't be
// checked on a name alone. The folder goes away with the fixture, so types set by one test don't
// reach the next.
class FileKindsTest : public testing::Test {
 protected:
  FileKindsTest() { std::filesystem::create_directories(folder_); }
  ~FileKindsTest() override { std::filesystem::remove_all(folder_); }

  QoEntry Make(const char* name, bool readOnly = false) {
    std::string path = folder_ + "/" + name;
    std::ofstream(path) << "x";
    // The permission is taken away only after the content is written, because a file that is
    // already read-only couldn't be opened for writing.
    if (readOnly) std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    return QoEntry(path.c_str());
  }

  // Gives "" when the file has no type or it can't be read, which lets the tables write "no type"
  // as an empty string.
  static std::string TypeOf(QoEntry& entry) {
    QoNode node(&entry);
    std::string type;
    return QoNodeInfo(&node).GetType(&type) == QO_OK ? type : "";
  }

  std::string folder_ = testing::TempDir() + "filekinds";
};

TEST_F(FileKindsTest, TellKindsByExtension) {
  struct Case {
    const char* name;
    ExtensionKind kind;
    const char* type;  // what the name gives a file
  };
  // Case matters: "C" is C++ and "c" is C, while "CPP" is unknown. Only what follows the last dot
  // counts, as "a.b.h" shows. A known kind doesn't imply a type: "x.dump" has a kind, yet its file
  // stays untyped.
  const Case cases[] = {
      {"x.cpp", kKindCppSource, "text/x-source-code"},
      {"x.CPP", kKindUnknown, ""},
      {"x.C", kKindCppSource, "text/x-source-code"},
      {"a.b.h", kKindHeader, "text/x-source-code"},
      {"x.c", kKindCSource, "text/x-source-code"},
      {"x.pch++", kKindPrecompileSource, "text/x-source-code"},
      {"Makefile", kKindUnknown, ""},
      {"x.", kKindUnknown, ""},
      {"x.dump", kKindDump, ""},
      {"x.lib", kKindLibrary, "application/x-kz-library"},
      {"x.proj", kKindProject, "application/x-kz-project"},
      {"x.\xCF\x80", kKindProject, "application/x-kz-project"},
      {"x.\xB5", kKindProject, "application/x-kz-project"},
      {"x.exp", kKindExportList, "text/x-source-code"},
      {"x.xcof", kKindXcoff, "application/x-xcoff"},
      {"x.java", kKindJavaSource, "text/x-source-code"},
      {"x.class", kKindJavaClass, "application/java-byte-code"},
      {"x.zip", kKindArchive, "application/zip"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileKindOfName(c.name), c.kind) << c.name;
    QoEntry entry = Make(c.name);
    // The return value must agree with what was written: true just when the name gave the file a
    // type.
    EXPECT_EQ(SetFileTypeFromEntryName(&entry), *c.type != '\0') << c.name;
    EXPECT_EQ(TypeOf(entry), c.type) << c.name;
  }
  EXPECT_EQ(MimeKindOfType("text/plain"), kDocumentText);
  // Types are compared exactly: neither another case nor a longer string that begins with a known
  // type matches, and 0 stands for no kind.
  EXPECT_EQ(MimeKindOfType("Text/plain"), 0u);
  EXPECT_EQ(MimeKindOfType("application/x-kz-project"), kDocumentProject);
  EXPECT_EQ(MimeKindOfType("application/x-kz-projects"), 0u);
}

TEST_F(FileKindsTest, TypeFilesByTheTargetRows) {
  auto row = [](const char* extension, const char* fileType) {
    TargetRec target{};
    // A stored field may be full, without a NUL.
    std::memcpy(target.extension, extension,
                std::min(std::strlen(extension), sizeof target.extension));
    std::memcpy(target.fileType, fileType, std::strlen(fileType));
    return target;
  };
  const TargetRec rows[] = {
      row("", "application/x-executable"),
      row("c", "text/*"),
      row("c", "text/x-c"),
      row("cpp", "text/*"),
      row("12345678", "text/x-eight"),
  };
  struct Case {
    const char* name;
    bool readOnly;
    const char* type;
  };
  const Case cases[] = {
      {"main.c", false, "text/x-c"},              // the first whole type of its rows
      {"main.cpp", false, "text/x-source-code"},  // only a pattern: by its name
      {"Makefile", false, ""},                    // no extension matches the empty row
      {"dump.dump", false, ""},
      {"x.12345678", false, "text/x-eight"},  // an extension that fills its field
      {"locked.c", true, "text/x-c"},         // a file that can't be written is typed too
  };
  for (const Case& c : cases) {
    QoEntry entry = Make(c.name, c.readOnly);
    EXPECT_EQ(SetFileTypeFromTargets(&entry, rows, std::size(rows)), *c.type != '\0') << c.name;
    EXPECT_EQ(TypeOf(entry), c.type) << c.name;
    // The types that this table sets are all text types, so an entry's kind is either text or,
    // when it has no type, 0.
    uint32_t kind = *c.type ? kDocumentText : 0;
    EXPECT_EQ(MimeKindOfEntry(&entry), kind) << c.name;
  }
}

TEST(WindowHelpers, MakeBitmapsFromRows) {
  const uint8_t bits[] = {1, 2, 3, 4, 5, 6};
  std::unique_ptr<QoBitmap> bitmap(MakeBitmap(bits, 3, 2));
  // Bounds include their last pixel, so 3 by 2 pixels run from 0 to 2 and from 0 to 1.
  EXPECT_EQ(bitmap->Bounds(), QoRect(0, 0, 2, 1));
  EXPECT_EQ(bitmap->ColorSpace(), QO_COLOR_8_BIT);
  // Rows in the bitmap may be longer than the 3 pixels put in, so the second one is found by
  // BytesPerRow and not at offset 3.
  const uint8_t* pixels = bitmap->Bits();
  EXPECT_EQ(std::string(pixels, pixels + 3), "\1\2\3");
  EXPECT_EQ(std::string(pixels + bitmap->BytesPerRow(), pixels + bitmap->BytesPerRow() + 3),
            "\4\5\6");

  std::string path = testing::TempDir() + "bitmaps";
  QoFile file(path.c_str(), QO_READ_WRITE | QO_CREATE_FILE | QO_ERASE_FILE);
  auto resources = std::make_unique<QoResources>();
  ASSERT_EQ(resources->SetTo(&file), QO_OK);
  resources->AddResource(FourCC("ICON"), 200, bits, sizeof bits);
  // The same six bytes, now as 2 columns by 3 rows: the last pixel, row 2 and column 1, is byte 2
  // * 2 + 1 = 5 of the data, which holds 6.
  std::unique_ptr<QoBitmap> icon(
      MakeBitmapFromResource(resources.get(), FourCC("ICON"), 200, 2, 3));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->Bits()[icon->BytesPerRow() * 2 + 1], 6);
  // 3 by 3 needs 9 bytes and the resource has 6, so there is no bitmap at all rather than a partly
  // filled one. The next line asks for an id that was not added.
  EXPECT_EQ(MakeBitmapFromResource(resources.get(), FourCC("ICON"), 200, 3, 3), nullptr);  // short
  EXPECT_EQ(MakeBitmapFromResource(resources.get(), FourCC("ICON"), 201, 1, 1), nullptr);
  resources.reset();
  std::filesystem::remove(path);
}

TEST(WindowHelpers, SwapStoredFrames) {
  QoRect frame(1, 2, 3, 4);
  QoRect swapped = frame;
  SwapRectHostToBig(&swapped);
  // The swapped floats are looked at as bytes, because they are no longer meaningful numbers on a
  // little-endian host. 1.0f is 0x3F800000, so the first two bytes are 0x3F and 0x80 on any host.
  uint8_t bytes[16];
  std::memcpy(bytes, &swapped, sizeof bytes);
  EXPECT_EQ(bytes[0], 0x3F);  // 1.0f, big-endian
  EXPECT_EQ(bytes[1], 0x80);
  SwapRectBigToHost(&swapped);
  EXPECT_EQ(swapped, frame);
  // The result is in the view's own coordinates: a frame 100 wide and 50 high becomes 0, 0, 100,
  // 50 and then loses 2 on each side.
  EXPECT_EQ(InsetTextRect(QoRect(10, 20, 110, 70)), QoRect(2, 2, 98, 48));
}

class WindowHelpersTest : public testing::Test {
 protected:
  WindowHelpersTest() {
    // The application must exist before a window is made. The window is 199 by 99, the size that
    // the placement test counts with, and it isn't shown here.
    driver_.Launch([] { return std::make_unique<QoApplication>("application/x-kz-test"); });
    window_ = new QoWindow(QoRect(100, 100, 299, 199), "helpers", QO_TITLED_WINDOW, 0);
  }
  ~WindowHelpersTest() override {
    // Runs before driver_ is destroyed, so the window goes while the application is still there.
    // Quit disposes of it.
    if (window_->Lock()) window_->Quit();
  }

  // Where a window with this frame ends, by its top-left corner.
  QoPoint Constrained(QoRect frame) {
    QoAutolock held(window_);
    window_->MoveTo(frame.LeftTop());
    ConstrainFrameToScreen(frame, window_);
    // A frame without its window, as a panel's, is kept the same way.
    const QoRect kept = FrameOnScreen(frame);
    EXPECT_EQ(kept.LeftTop(), window_->Frame().LeftTop());
    EXPECT_EQ(kept.Width(), frame.Width());
    return window_->Frame().LeftTop();
  }

  Driver driver_;
  QoWindow* window_;
};

// There are two measures. A window that still shows 20 pixels across and 10 down is left alone,
// but one wholly outside is brought in until 40 across or 20 down show.
TEST_F(WindowHelpersTest, KeepWindowsWithinReach) {
  QoRect screen = screen_frame();
  const float width = 199, height = 99;
  auto at = [&](float x, float y) { return QoRect(x, y, x + width, y + height); };
  // Enough shows: nothing moves.
  EXPECT_EQ(Constrained(at(screen.right - 20, screen.bottom - 10)),
            QoPoint(screen.right - 20, screen.bottom - 10));
  EXPECT_EQ(Constrained(at(screen.left - width + 20, 50)), QoPoint(screen.left - width + 20, 50));
  // Wholly right, left, below and above.
  EXPECT_EQ(Constrained(at(screen.right + 500, 50)).x, screen.right - 40);
  // The right edge ends 40 inside the screen, so the window's left is at screen.left + 40 - 199 =
  // screen.left - 159.
  EXPECT_EQ(Constrained(at(screen.left - 900, 50)).x + width, screen.left + 40);
  EXPECT_EQ(Constrained(at(50, screen.bottom + 300)).y, screen.bottom - 20);
  EXPECT_EQ(Constrained(at(50, screen.top - 700)).y + height, screen.top + 20);

  QoAutolock held(window_);
  CenterWindowOnScreen(window_);
  QoRect frame = window_->Frame();
  EXPECT_FLOAT_EQ(frame.left + frame.Width() / 2, screen.left + screen.Width() / 2);
  EXPECT_FLOAT_EQ(frame.top + frame.Height() / 2, screen.top + screen.Height() / 2);
}

TEST_F(WindowHelpersTest, ShowAndFilterText) {
  auto* digits = new QoTextView(QoRect(0, 0, 99, 19), "digits", QoRect(0, 0, 99, 19), 0);
  {
    QoAutolock held(window_);
    window_->AddChild(digits);
    // Both filters go on the same view, and the second must not undo the first: the typed text
    // below has characters for each of them to refuse.
    DisallowNonDigits(digits);
    DisallowControlChars(digits);
    SetViewAndLowColor(digits, rgb_color{1, 2, 3});
    EXPECT_EQ(digits->ViewColor(), (rgb_color{1, 2, 3}));
    EXPECT_EQ(digits->LowColor(), (rgb_color{1, 2, 3}));
    QoFont font;
    char family[QO_FONT_NAME_LENGTH], style[QO_FONT_NAME_LENGTH];
    GetFontFamilyAndStyle(&font, family, style);
    EXPECT_STREQ(family, font.Family());
    EXPECT_STREQ(style, font.Style());
  }
  EXPECT_TRUE(IsWindowHidden(window_));
  ShowAndActivate(window_);
  driver_.Settle();
  EXPECT_FALSE(IsWindowHidden(window_));
  // Keys go to the focused view, so without this the typed text wouldn't reach the digits.
  driver_.Locked(digits, [&] { digits->MakeFocus(); });
  // Characters of more than one byte are refused whole: a times sign and a Hebrew letter.
  driver_.Type(std::string("1a2 -3.\x1b") + "4\xC3\x97" + "5\xD7\xA7" + "6");
  EXPECT_EQ(driver_.TextOf(digits), "123456");
}

}  // namespace
