// The lookup of a name in browse data, and the dialog that asks for one.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/formats/BrowseData.h"
#include "ide/app/commands/KzKeyBindingManager.h"
#include "ide/app/services/FindDefinition.h"
#include "ide/app/widgets/KzTextView.h"
#include "platform/interface/Controls.h"
#include "tests/platform/driver/Driver.h"

namespace {

// Browse data as the compilers write them, in this host's order.
class Browse {
 public:
  // Writes 12 bytes of fields and fills up to the header size with zeros. The fields start at
  // offsets 0, 4, 8 and 10; the damage test relies on these when it changes single bytes.
  Browse() {
    Put<uint32_t>(BrowseHeader::kMagic);
    Put<uint32_t>(2);
    Put<uint16_t>(1);
    Put<uint16_t>(0);
    bytes.resize(BrowseHeader::kSize, '\0');
  }

  // Appends the raw bytes without padding. The width comes from the type, so plain literals need
  // an explicit one: Put(1) would write an int.
  template <class Int>
  Browse& Put(Int value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    return *this;
  }
  // The length comes first, in 16 bits, and doesn't count the closing zero byte. "Base" takes 2 +
  // 4 + 1 = 7 bytes, while an empty name is just the two length bytes, with no zero byte after
  // them.
  Browse& Name(std::string_view name) {
    Put<int16_t>(int16_t(name.size()));
    if (!name.empty()) bytes.append(name).push_back('\0');
    return *this;
  }
  // The start shared by all records: 17 bytes of numbers, then two names. A record for "MAX" with
  // no second name takes 17 + 6 + 2 = 25 bytes. What follows depends on the kind, so callers
  // append the rest themselves.
  Browse& Head(BrowseKind kind, uint32_t start, std::string_view name, std::string_view second = "",
               uint16_t secondFile = 1) {
    Put(uint8_t(kind)).Put<uint16_t>(1).Put(secondFile).Put(start).Put(start + 10).Put<uint32_t>(0);
    return Name(name).Name(second);
  }
  // Two more 4-byte values follow the head, where Variable adds one; a reader that mixed them up
  // would lose its place by four bytes.
  Browse& Function(uint32_t start, std::string_view name, uint32_t flags = 0,
                   std::string_view second = "") {
    return Head(BrowseKind::Function, start, name, second).Put(flags).Put<uint32_t>(7);
  }
  Browse& Variable(uint32_t start, std::string_view name, uint32_t storage = 0) {
    return Head(BrowseKind::Variable, start, name, "_" + std::string(name)).Put(storage);
  }
  // A class with a base, a member function and a data member.
  Browse& Class(uint32_t start, std::string_view name) {
    // After the head come parts of different shapes: the base with its name, a function member of
    // 18 bytes without a name, and a data member of 23 bytes with one. A reader has to step over
    // each by its own layout to reach the next record.
    Head(BrowseKind::Class, start, name, "5Shape").Put<uint32_t>(0).Put<uint8_t>(1);
    Put<uint8_t>(4).Put<uint8_t>(0).Name("Base");
    Put(uint8_t(BrowseMember::Function)).Put<uint8_t>(4);
    for (int i = 0; i < 4; ++i) Put<uint32_t>(i);
    Put(uint8_t(BrowseMember::Data)).Put<uint8_t>(1);
    for (int i = 0; i < 3; ++i) Put<uint32_t>(i);
    Name("member");
    return Put(uint8_t(BrowseMember::End));
  }
  // Just the kind byte, without the head that other records have.
  Browse& End() { return Put(uint8_t(BrowseKind::End)); }

  std::string bytes;
};

struct Found {
  bool found;
  int32_t offset;
  bool isFunction;
  bool operator==(const Found&) const = default;
};

// GoogleTest prints a mismatch through this; without it a failed comparison would show only raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Found& found) {
  return out << (found.found ? "found at " : "none ") << found.offset
             << (found.isFunction ? " (function)" : "");
}

// A miss is always reported as the same value, whatever the search left in its output parameters,
// so tests can compare whole results.
Found Look(const std::string& data, const char* name, bool includeStatics) {
  Found result = {false, -2, false};
  result.found = FindDefinitionInBrowseData(data.data(), data.size(), name, includeStatics,
                                            &result.offset, &result.isFunction);
  if (!result.found) result = {false, -2, false};
  return result;
}

TEST(FindDefinitionInBrowseData, FindsFunctionsAndDataPastEveryKindOfRecord) {
  Browse browse;
  browse.Head(BrowseKind::Macro, 1, "MAX");
  browse.Head(BrowseKind::Typedef, 2, "size_type");
  browse.Head(BrowseKind::Enum, 3, "Colour");
  browse.Class(4, "Shape");
  // A template record has one more byte after its head. All the kinds up to here stand before the
  // first function, so finding "DrawShape" proves that each was stepped over by its right length.
  browse.Head(BrowseKind::Template, 5, "vector").Put<uint8_t>(0);
  browse.Function(100, "DrawShape");
  browse.Function(200, "helper", kBrowseStatic);
  browse.Variable(300, "gCount");
  browse.Variable(400, "sLocal", kBrowseStatic);
  browse.Head(BrowseKind::Constant, 500, "kLimit");
  // The query "Shape::area()" must lead to this record, whose plain name is only "area"; the class
  // appears in the second name.
  browse.Function(600, "area", 0, "area__5ShapeFv");
  browse.Function(800, "twice");
  // A second definition of the same name; the search is to stay with the first, at 800.
  browse.Function(900, "twice");
  browse.End();
  std::string data = browse.bytes;

  // Case is ignored, as "drawshape" shows. Statics and constants are found only with
  // includeStatics, while macros, classes and data members are not found even with it.
  struct Case {
    const char* name;
    bool includeStatics;
    Found expected;
  } cases[] = {
      {"DrawShape", false, {true, 100, true}}, {"drawshape", false, {true, 100, true}},
      {"helper", true, {true, 200, true}},     {"helper", false, {false, -2, false}},
      {"gCount", false, {true, 300, false}},   {"sLocal", true, {true, 400, false}},
      {"sLocal", false, {false, -2, false}},   {"kLimit", true, {true, 500, false}},
      {"kLimit", false, {false, -2, false}},   {"Shape::area()", false, {true, 600, true}},
      {"twice", false, {true, 800, true}},     {"MAX", true, {false, -2, false}},
      {"Shape", true, {false, -2, false}},     {"member", true, {false, -2, false}},
      {"missing", true, {false, -2, false}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(Look(data, test.name, test.includeStatics), test.expected)
        << test.name << (test.includeStatics ? " with statics" : "");
  }
}

TEST(FindDefinitionInBrowseData, ReadsOnlyRecordsOfTheDefiningFile) {
  Browse browse;
  // Put together by hand because Function has no parameter for the second file number. The record
  // doesn't count as a definition but must still be stepped over in full to reach "here".
  browse.Head(BrowseKind::Function, 10, "included", "", 2).Put<uint32_t>(0).Put<uint32_t>(0);
  browse.Function(20, "here").End();
  EXPECT_EQ(Look(browse.bytes, "included", true), (Found{false, -2, false}));
  EXPECT_EQ(Look(browse.bytes, "here", true), (Found{true, 20, true}));
}

TEST(FindDefinitionInBrowseData, FindsADefinitionBehindMoreThanAnAreaOfRecords) {
  Browse browse;
  // With three-digit numbers a round adds 134 bytes, 93 for the class and 41 for the function. It
  // takes several hundred rounds to reach 60000, so "function300" is among them.
  for (int i = 0; browse.bytes.size() < 60000; ++i) {
    browse.Class(uint32_t(i), "Class" + std::to_string(i));
    browse.Function(uint32_t(i), "function" + std::to_string(i));
  }
  browse.Variable(123456, "last").End();
  ASSERT_GT(browse.bytes.size(), 40960u);
  EXPECT_EQ(Look(browse.bytes, "last", false), (Found{true, 123456, false}));
  EXPECT_EQ(Look(browse.bytes, "function300", false), (Found{true, 300, true}));
}

TEST(FindDefinitionInBrowseData, DamagedDataGiveNothingAndAreNeverReadPastTheirEnd) {
  Browse browse;
  browse.Class(1, "Shape").Function(50, std::string(300, 'f')).Variable(60, "target").End();
  const std::string data = browse.bytes;
  // Shows that the undamaged data do give the name, so each miss below comes from the damage. It
  // also needs the 300-character name before it to be skipped in full.
  ASSERT_EQ(Look(data, "target", false), (Found{true, 60, false}));
  EXPECT_EQ(Look(data, std::string(255, 'f').c_str(), false), (Found{true, 50, true}))
      << "a long name is cut to its buffer";
  // Stops at two bytes less than the whole. With only the end byte missing, the record of "target"
  // would still be complete, and finding it would be no mistake.
  for (size_t length = 0; length < data.size() - 1; ++length) {
    // A copy of just that length, so that a read past it is caught.
    std::vector<char> cut(data.begin(), data.begin() + ptrdiff_t(length));
    bool isFunction;
    int32_t offset;
    EXPECT_FALSE(
        FindDefinitionInBrowseData(cut.data(), cut.size(), "target", false, &offset, &isFunction))
        << length;
  }

  std::string badMagic = data, badVersion = data, nameTable = data, badName = data;
  // These three copies keep their records whole and differ in one header byte each: in the magic
  // number, in the 2 at offset 4 and in the 0 at offset 10. The search must refuse them before it
  // looks at a record.
  badMagic[0] ^= 1;
  badVersion[4] = 3;
  nameTable[10] = 1;
  Browse negative;
  // A head that breaks off in a name length of -2. Taken as a distance, it would lead backwards,
  // so the search must give up and not find the good record behind it.
  negative.Put(uint8_t(BrowseKind::Function)).Put<uint16_t>(1).Put<uint16_t>(1);
  negative.Put<uint32_t>(0).Put<uint32_t>(0).Put<uint32_t>(0).Put<int16_t>(-2);
  negative.Variable(1, "target").End();
  Browse unknown;
  // Without knowing the kind, a reader can't tell where the record ends, so nothing after it may
  // be found.
  unknown.Head(BrowseKind(9), 1, "odd").Variable(2, "target").End();
  for (const std::string& bad : {badMagic, badVersion, nameTable, negative.bytes, unknown.bytes}) {
    EXPECT_EQ(Look(bad, "target", false), (Found{false, -2, false}));
  }
  bool isFunction;
  int32_t offset;
  // A null pointer is refused even when the size claims 100 bytes.
  EXPECT_FALSE(FindDefinitionInBrowseData(nullptr, 100, "target", true, &offset, &isFunction));
}

// Stands for the project window that owns the dialog.
class Owner : public QoLooper {
 public:
  // Runs in the looper's thread while the test reads from its own, hence the lock. Copies of all
  // messages are kept in the order they arrive.
  void MessageReceived(QoMessage* message) override {
    std::lock_guard hold(mutex);
    received.push_back(*message);
  }
  // Returns a copy made under the lock, so the caller can go through it while more messages come
  // in.
  std::vector<QoMessage> Received() {
    std::lock_guard hold(mutex);
    return received;
  }
  std::mutex mutex;
  std::vector<QoMessage> received;
};

class DialogApp : public QoApplication {
 public:
  DialogApp() : QoApplication("application/x-vnd.test-find-definition") {}
  void ReadyToRun() override {
    // The owner has to be running before the dialog gets it, since the dialog sends its messages
    // there.
    owner = new Owner;
    owner->Run();
    (new KzFindDefinitionWindow(owner))->Show();
  }
  // Static so that the tests can reach it without the application object. Each launch puts a new
  // owner here.
  static inline Owner* owner = nullptr;
};

TEST(FindDefinitionWindow, SendsTheTypedNameToItsOwnerAndHides) {
  Driver driver;
  driver.Launch<DialogApp>();
  QoWindow* dialog = driver.AwaitWindow("Find Definition");
  auto* find = driver.Find<QoButton>(dialog, "Find");
  EXPECT_TRUE(driver.Locked(dialog, [&] { return find->IsEnabled(); })) << "enabled at first";
  driver.Type("x");
  // Typing a letter and deleting it leaves the field empty by an edit, which is what turns the
  // button off.
  driver.PressKey(QO_BACKSPACE);
  EXPECT_FALSE(driver.Locked(dialog, [&] { return find->IsEnabled(); }));
  driver.Type("DrawShape");
  EXPECT_TRUE(driver.Locked(dialog, [&] { return find->IsEnabled(); }));
  driver.Click(find);
  // The messages come in on another thread, so the test waits for both. Their order counts: the
  // name first, then the notice of closing.
  driver.WaitFor("the owner's messages", [] { return DialogApp::owner->Received().size() >= 2; });
  std::vector<QoMessage> received = DialogApp::owner->Received();
  EXPECT_EQ(received[0].what, kFindDefinition);
  EXPECT_STREQ(received[0].GetString("Text"), "DrawShape");
  EXPECT_EQ(received[1].what, kFindDefinitionClosed);
  EXPECT_EQ(driver.FindWindow("Find Definition"), nullptr) << "hidden until its owner quits it";
  // The dialog has only hidden itself, so the test ends it in the owner's place.
  driver.Locked(dialog, [&] { dialog->Quit(); });
}

// The IDE's key bindings reach the dialog: Close closes it as Cancel does.
TEST(FindDefinitionWindow, TakesTheIDEsCommandsFromItsKeys) {
  // Declared before the driver, so the bindings exist before the application starts and outlast
  // the driver.
  KzKeyBindingManager bindings(nullptr, true, true);
  Driver driver;
  driver.Launch<DialogApp>();
  QoWindow* dialog = driver.AwaitWindow("Find Definition");
  driver.PressKey('w', QO_COMMAND_KEY);
  driver.WaitFor("the dialog to close", [] { return !DialogApp::owner->Received().empty(); });
  // The first message is already the closing one, so no name was sent before it.
  EXPECT_EQ(DialogApp::owner->Received().front().what, kFindDefinitionClosed);
  driver.Locked(dialog, [&] { dialog->Quit(); });
}

}  // namespace
