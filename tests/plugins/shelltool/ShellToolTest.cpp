// The shell-tool add-on as the IDE sees it, through the exports of both of its images: the builder
// that splits the options, checks and loads the settings and reads the scripts' output, and the
// panel with its text field.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ide/addons/KzPlugInBuilder.h"
#include "ide/addons/KzPlugInPrefsView.h"
#include "ide/addons/KzProject.h"
#include "ide/addons/ToolMessage.h"
#include "platform/app/Application.h"
#include "platform/app/List.h"
#include "platform/app/Message.h"
#include "platform/display/Keys.h"
#include "platform/interface/TextView.h"
#include "platform/interface/Window.h"
#include "platform/kernel/Image.h"
#include "tests/platform/driver/Driver.h"

namespace {

// What tells the two images apart.
struct Image {
  const char* path;
  // The two values in kImages are each other's bytes in reverse order, so a record filed under one
  // image's type is not found under the other's.
  uint32_t settingsType;
  // Decides the order of the four bytes that open a record: version 1 is 00 00 00 01 when set and
  // 01 00 00 00 when clear.
  bool bigEndianVersion;
  // Set for the image that takes a leading ";;" off a line and marks its record as a warning; the
  // other keeps the ";;" in the text and reports an error.
  bool readsWarnings;
  // Set for the image that loads its record again on PrefsChanged; the other keeps the old options
  // until the next Opened.
  bool reloadsOnNewSettings;
};
// The order matters: the suite's names at the end go by index, and the tests that use kImages[0]
// directly mean Conchpanelx86.
const Image kImages[] = {
    {CONCHPANELX86_IMAGE, 0x74446853, true, true, true},
    {CONCHPANEL_IMAGE, 0x53684474, false, false, false},
};

// A record as the image stores it.
std::string Stored(const Image& image, int32_t version, const std::string& options) {
  // Four bytes of version, then 256 of options. The zero fill ends shorter options with a NUL and
  // makes whole records comparable byte by byte; exactly 256 characters leave no room for a NUL,
  // which the tests use on purpose.
  std::string bytes(260, '\0');
  uint32_t word = uint32_t(version);
  for (int i = 0; i < 4; ++i) {
    // For i = 0 the shift is 24 in big-endian order and 0 in little-endian order, so version 7
    // gives 00 00 00 07 or 07 00 00 00 whatever the byte order of the host.
    int shift = image.bigEndianVersion ? 24 - 8 * i : 8 * i;
    bytes[i] = char(word >> shift);
  }
  options.copy(bytes.data() + 4, std::min<size_t>(options.size(), 256));
  return bytes;
}

QoMessage Settings(const Image& image, const std::string& bytes) {
  QoMessage settings;
  // The size is taken from the string, so a test can pass a record that is cut short or too long.
  settings.AddData("ShellData", image.settingsType, bytes.data(), bytes.size());
  return settings;
}

// Returns the field with whatever size it has, so comparing the result also checks the length.
// "(none)" is far shorter than a record and cannot be mistaken for one.
std::string Field(const Image& image, const QoMessage& settings) {
  const void* data = nullptr;
  ssize_t size = 0;
  if (settings.FindData("ShellData", image.settingsType, &data, &size) != QO_OK) return "(none)";
  return std::string(static_cast<const char*>(data), size_t(size));
}

// Looks a function up by name in the add-on. The cast is unchecked, so the caller must name the
// type that belongs to that export; a failed lookup is reported but still returns, with a null
// pointer.
template <class Function>
Function Export(const Image& image, const char* name) {
  image_id id = load_add_on(image.path);
  EXPECT_GE(id, 0) << image.path;
  void* symbol = nullptr;
  EXPECT_EQ(get_image_symbol(id, name, &symbol), QO_OK) << name;
  return reinterpret_cast<Function>(symbol);
}

// Makes the builder at index 0, the one index that the image offers. The caller deletes it.
KzPlugInBuilder* MakeBuilder(const Image& image) {
  auto make = Export<MakePlugInBuilderFunc>(image, kMakePlugInBuilderName);
  KzPlugInBuilder* builder = nullptr;
  EXPECT_EQ(make(0, &builder), QO_OK);
  return builder;
}

// The project's settings, as the IDE's project keeps them.
class FakeProject : public KzProject {
 public:
  FakeProject() : KzProject(nullptr) {}
  void GetPrefs(uint32_t type, QoMessage* settings) override {
    const void* data = nullptr;
    ssize_t size = 0;
    // Nothing is added when the type does not match, and the method returns no status, so the
    // builder can tell a missing record only from the message it gets back.
    if (stored.FindData("ShellData", type, &data, &size) == QO_OK)
      settings->AddData("ShellData", type, data, size_t(size));
  }
  // Tests replace this between events; the builder sees the new contents only when an event makes
  // it ask for them.
  QoMessage stored;
};

// Runs the three argument builders on one path and returns a string for each, its words joined by
// "|", so that "-e" and "-x" before "/s.sh" read "-e|-x|/s.sh". The path is copied unchecked and
// must fit the record's path field.
std::vector<std::string> Arguments(KzPlugInBuilder* builder, const char* path) {
  ProjectFileRecord file = {};
  std::strcpy(file.path, path);
  std::vector<std::string> all;
  for (int kind = 0; kind < 3; ++kind) {
    QoList args;
    status_t status = kind == 0   ? builder->BuildPrecompileArgs(&args, &file)
                      : kind == 1 ? builder->BuildCompileArgs(&args, ToolAction::Compile, &file)
                                  : builder->BuildPostLinkArgs(&args, &file);
    EXPECT_EQ(status, QO_OK);
    std::string words;
    for (int32_t i = 0; i < args.CountItems(); ++i) {
      auto* word = static_cast<char*>(args.ItemAt(i));
      words += std::string(i ? "|" : "") + word;
      // The words become the caller's and go back through free, so the builder has to allocate
      // them with malloc or a relative of it such as strdup.
      std::free(word);
    }
    all.push_back(words);
  }
  // Every kind of job gets the same arguments, on every call.
  EXPECT_EQ(all[0], all[1]);
  EXPECT_EQ(all[1], all[2]);
  return all;
}

// Drops the last word, which is the path: "-a|/s.sh" gives "-a". With the path alone there is no
// "|" and the result is empty.
std::string Options(KzPlugInBuilder* builder) {
  std::string words = Arguments(builder, "/s.sh")[0];
  return words.substr(0, words.rfind('|') == std::string::npos ? 0 : words.rfind('|'));
}

TEST(ShellBuilderTest, OffersOneBuilderOfTheShell) {
  for (const Image& image : kImages) {
    SCOPED_TRACE(image.path);
    auto make = Export<MakePlugInBuilderFunc>(image, kMakePlugInBuilderName);
    KzPlugInBuilder* builder = nullptr;
    // The failing call must also leave the pointer alone, which the null check after it relies on.
    EXPECT_NE(make(1, &builder), QO_OK);
    EXPECT_EQ(builder, nullptr);
    ASSERT_EQ(make(0, &builder), QO_OK);
    // Filled with other characters so that the comparison also proves that the terminating NUL was
    // written.
    char name[8] = "xxxxxxx";
    EXPECT_EQ(builder->GetToolName(name, sizeof name, TargetStage::Compile, ToolAction::Compile),
              QO_OK);
    EXPECT_STREQ(name, "sh");
    // "sh" needs three bytes with its NUL, so a buffer of two has to be refused.
    char small[2] = "x";
    EXPECT_NE(builder->GetToolName(small, sizeof small, 0, 0), QO_OK);
    EXPECT_STREQ(builder->GetLinkerName(), "");
    EXPECT_EQ(builder->GetActions(), 11);
    EXPECT_EQ(builder->GetActions2(), 11);
    EXPECT_EQ(builder->IsIDEAware(), 0u);
    EXPECT_EQ(builder->GetPrefsType(), image.settingsType);
    // True even without a file record: a script has no output to compare dates with and runs at
    // every make.
    EXPECT_TRUE(builder->NeedsBuild(nullptr, 0, ToolAction::Compile, 0));
    int32_t code = 0, data = 0;
    builder->GetCodeDataSizes("/s.sh", &code, &data);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(data, -1);
    QoList list;
    EXPECT_NE(builder->GetDependencies("/s.sh", &list), QO_OK);
    ProjectFileRecord file = {};
    // The list is the one passed to GetDependencies, so finding it empty afterwards shows that
    // neither call put anything in it.
    builder->GetObjectFileRef(&file, &list);
    EXPECT_TRUE(list.IsEmpty());
    delete builder;
  }
}

TEST(ShellBuilderTest, SplitsTheOptionsBeforeThePath) {
  struct Case {
    const char* options;
    const char* arguments;
  };
  // Runs of white space count as one separator and give no empty arguments, at either end or in
  // the middle. The blank in the script's path must not split it, since the path is added whole
  // after the options are split.
  const Case cases[] = {
      {"-noprofile", "-noprofile|/p/my script.sh"},
      {"-e  -x", "-e|-x|/p/my script.sh"},
      {" \t-e\n\v\f\r-u ", "-e|-u|/p/my script.sh"},
      {"", "/p/my script.sh"},
      {"   ", "/p/my script.sh"},
  };
  for (const Image& image : kImages) {
    KzPlugInBuilder* builder = MakeBuilder(image);
    // Until a project gives it settings, it has none.
    EXPECT_EQ(Arguments(builder, "/p/my script.sh")[0], "/p/my script.sh");
    FakeProject project;
    for (const Case& test : cases) {
      SCOPED_TRACE(std::string(image.path) + " [" + test.options + "]");
      project.stored = Settings(image, Stored(image, 1, test.options));
      builder->ProjectChanged(KzProjectEvent::Opened, &project);
      EXPECT_EQ(Arguments(builder, "/p/my script.sh")[0], test.arguments);
      // Asked again on purpose: splitting must work on a copy, or the second call would find the
      // stored options already cut up.
      EXPECT_EQ(Arguments(builder, "/p/my script.sh")[0], test.arguments);
    }
    builder->ProjectChanged(KzProjectEvent::Closing, &project);
    delete builder;
  }
}

// What the project's events do to the builder's record: kinds 0 and 6 load it, when there is a
// project to load it from, and one that the project lacks leaves it as it was.
TEST(ShellBuilderTest, LoadsTheSettingsOnTheProjectsEvents) {
  for (const Image& image : kImages) {
    SCOPED_TRACE(image.path);
    KzPlugInBuilder* builder = MakeBuilder(image);
    FakeProject project;
    // Of the other image's type, or of another size: not this builder's record.
    project.stored.AddData("ShellData", image.settingsType ^ 0x10101010, "x", 1);
    // A fresh builder has no options, so a rejected record shows as an empty string here and not
    // as the factory options.
    builder->ProjectChanged(KzProjectEvent::Opened, &project);
    EXPECT_EQ(Options(builder), "");

    project.stored = Settings(image, Stored(image, 1, "-a"));
    builder->ProjectChanged(KzProjectEvent::Opened, &project);
    EXPECT_EQ(Options(builder), "-a");

    project.stored = Settings(image, Stored(image, 1, "-b"));
    builder->ProjectChanged(KzProjectEvent::PrefsChanged, &project);
    EXPECT_EQ(Options(builder), image.reloadsOnNewSettings ? "-b" : "-a");
    // The project still holds "-b" while the image that does not reload holds "-a", so a load on
    // either of these events would show in that image.
    builder->ProjectChanged(KzProjectEvent::BuildStarting, &project);
    builder->ProjectChanged(KzProjectEvent::FilesAdded, &project);
    EXPECT_EQ(Options(builder), image.reloadsOnNewSettings ? "-b" : "-a");

    // A record that ends without a NUL is cut before its last byte.
    project.stored = Settings(image, Stored(image, 1, std::string(256, 'o')));
    builder->ProjectChanged(KzProjectEvent::Opened, &project);
    EXPECT_EQ(Options(builder), std::string(255, 'o'));

    QoMessage empty;
    // An empty message stands for a project that never stored the record; the 255 characters
    // loaded before must survive it.
    project.stored = empty;
    builder->ProjectChanged(KzProjectEvent::Opened, &project);
    EXPECT_EQ(Options(builder), std::string(255, 'o'));

    // Without its project, a settings change has nothing to load from.
    project.stored = Settings(image, Stored(image, 1, "-c"));
    // After Closing the builder no longer has a project. PrefsChanged then loads nothing, even
    // when the event passes the project, so "-c" must not appear.
    builder->ProjectChanged(KzProjectEvent::Closing, &project);
    builder->ProjectChanged(KzProjectEvent::PrefsChanged, nullptr);
    builder->ProjectChanged(KzProjectEvent::PrefsChanged, &project);
    EXPECT_EQ(Options(builder), std::string(255, 'o'));
    builder->ProjectChanged(KzProjectEvent::Opened, nullptr);
    EXPECT_EQ(Options(builder), std::string(255, 'o'));
    delete builder;
  }
}

TEST(ShellBuilderTest, ValidatesTheRecordOfEachBuild) {
  for (const Image& image : kImages) {
    SCOPED_TRACE(image.path);
    KzPlugInBuilder* builder = MakeBuilder(image);
    const std::string factory = Stored(image, 1, "-noprofile");
    struct Case {
      const char* what;
      // Also the expected content afterwards when the record is accepted, since validation must
      // then leave it byte for byte as it was.
      std::string bytes;  // empty: no field
      bool changes;
    };
    const Case cases[] = {
        {"none", "", true},
        {"version 1", Stored(image, 1, "-x"), false},
        {"version 2", Stored(image, 2, "-x"), true},
        {"short", Stored(image, 1, "-x").substr(0, 259), true},
        {"long", Stored(image, 1, "-x") + "!", true},
    };
    for (const Case& test : cases) {
      SCOPED_TRACE(test.what);
      QoMessage settings = test.bytes.empty() ? QoMessage() : Settings(image, test.bytes);
      // The result says whether the message was changed, not whether it was valid: true means that
      // the factory record has been put in place of a missing, wrongly sized or wrongly versioned
      // one.
      EXPECT_EQ(builder->ValidatePrefs(&settings), test.changes);
      EXPECT_EQ(Field(image, settings), test.changes ? factory : test.bytes);
    }
    // The other build's version word reads as another version.
    const Image& other = &image == &kImages[0] ? kImages[1] : kImages[0];
    // Filed under this image's own type, so only the version word can be at fault: 00 00 00 01
    // read from the low byte up is 0x01000000, not 1.
    QoMessage swapped = Settings(image, Stored(other, 1, "-x"));
    EXPECT_TRUE(builder->ValidatePrefs(&swapped));
    delete builder;
  }
}

// Turns the records into strings, "W:" or "E:" before the text, and checks on the way that none
// claims a place in a file. The records belong to the caller, so they are deleted here.
std::vector<std::string> Parse(KzPlugInBuilder* builder, const std::string& output) {
  QoList records;
  EXPECT_EQ(builder->ParseMessages(output.c_str(), &records), QO_OK);
  std::vector<std::string> shown;
  for (int32_t i = 0; i < records.CountItems(); ++i) {
    auto* record = static_cast<ToolMessage*>(records.ItemAt(i));
    EXPECT_EQ(record->textOnly, 1);
    EXPECT_EQ(record->line, 0);
    EXPECT_STREQ(record->path, "");
    shown.push_back((record->isWarning ? "W:" : "E:") + std::string(record->text));
    delete record;
  }
  return shown;
}

TEST(ShellBuilderTest, EveryLineOfOutputIsAMessage) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string output;
    Lines current;  // Conchpanelx86's records
    Lines older;    // Conchpanel's
  };
  const std::string wide(2000, 'w');
  // A line of one character gives no record, as "a" shows, and neither does an empty one; a
  // carriage return stays in the text. Text is cut at 1023 characters, and the limit counts the
  // ";;" before it is taken off: a long warning keeps 1022 characters of its own, while the older
  // image keeps ";;" and 1021.
  const Case cases[] = {
      {"", {}, {}},
      {"a\nbc", {"E:bc"}, {"E:bc"}},
      {";;", {"W:"}, {"E:;;"}},
      {";;careful\nbroken\r\n\n", {"W:careful", "E:broken\r"}, {"E:;;careful", "E:broken\r"}},
      {wide, {"E:" + wide.substr(0, 1023)}, {"E:" + wide.substr(0, 1023)}},
      {";;" + wide, {"W:" + wide.substr(0, 1022)}, {"E:;;" + wide.substr(0, 1021)}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.output.substr(0, 20));
    for (const Image& image : kImages) {
      KzPlugInBuilder* builder = MakeBuilder(image);
      EXPECT_EQ(Parse(builder, test.output), image.readsWarnings ? test.current : test.older);
      delete builder;
    }
  }
  QoList records;
  KzPlugInBuilder* builder = MakeBuilder(kImages[0]);
  // No output at all is a success with no records, not an error.
  EXPECT_EQ(builder->ParseMessages(nullptr, &records), QO_OK);
  EXPECT_TRUE(records.IsEmpty());
  delete builder;
}

// The panel in a window of its own, which counts the panel's notices of changed values.
class PanelWindow : public QoWindow {
 public:
  PanelWindow() : QoWindow(QoRect(100, 100, 500, 375), "Panel", QO_TITLED_WINDOW, 0) {}
  // Only the notice is counted and swallowed; everything else must reach the base class, or the
  // window would stop handling its ordinary messages.
  void MessageReceived(QoMessage* message) override {
    if (message->what == kPlugInValueChanged)
      ++changed;
    else
      QoWindow::MessageReceived(message);
  }
  // Atomic because the window's message handler adds to it while the test reads it without locking
  // the window.
  std::atomic<int32_t> changed{0};
};

class ShellPanelTest : public testing::TestWithParam<Image> {
 protected:
  void SetUp() override {
    // The application has to exist before the panel and the window are made.
    driver.Launch([] { return std::make_unique<QoApplication>("application/x-vnd.test-shell"); });
    auto make = Export<MakePlugInViewFunc>(GetParam(), kMakePlugInViewName);
    QoRect frame(0, 0, 399, 274);
    KzPlugInPrefsView* none = nullptr;
    EXPECT_EQ(make(1, &frame, &none), -1);
    EXPECT_EQ(none, nullptr);
    ASSERT_EQ(make(0, &frame, &panel), 0);
    window = new PanelWindow;
    window->AddChild(panel);
    window->Show();
    driver.Activate(window);
    text = driver.Find<QoTextView>(window, "textview");
    ASSERT_NE(text, nullptr);
  }
  void TearDown() override {
    // Quit is called with the window locked. The panel is the window's child and goes with it, so
    // nothing here deletes either.
    if (window->Lock()) window->Quit();
  }

  std::string Shown() { return driver.TextOf(text); }
  // The edited record as the panel writes it, and the saved one.
  std::string Written() {
    return driver.Locked(window, [&] {
      QoMessage message;
      // Goes through the same call that stores the settings, so the result has the image's own
      // type and byte order, unlike the raw memory that Saved reads.
      panel->GetData(&message);
      return Field(GetParam(), message);
    });
  }
  std::string Saved() {
    return driver.Locked(window, [&] {
      void *saved = nullptr, *current = nullptr;
      int32_t size = 0;
      // These point into the panel's own records, so they are read under the window's lock and the
      // bytes are copied out before it is released.
      panel->GetPointers(&saved, &current, &size);
      EXPECT_EQ(size, 260);
      std::string bytes(static_cast<const char*>(saved), size_t(size));
      const Image& image = GetParam();
      // Host order inside the panel.
      std::string host = Stored(image, 1, "");
      // Turns 00 00 00 01 into 01 00 00 00, the order of a little-endian host. One swap is enough
      // because the middle bytes of version 1 are zero; the check therefore holds only while the
      // saved record has version 1.
      if (image.bigEndianVersion) std::swap(host[0], host[3]);
      EXPECT_EQ(bytes.substr(0, 4), host.substr(0, 4));
      // Stops at the first NUL, so whatever follows the options in the saved record is not
      // compared.
      return std::string(bytes.c_str() + 4);
    });
  }
  // Takes raw bytes, not options, so that tests can hand the panel records of a wrong size,
  // without a NUL or of another version.
  void Load(const std::string& bytes) {
    driver.Locked(window, [&] {
      QoMessage message = Settings(GetParam(), bytes);
      panel->SetData(&message);
      return 0;
    });
  }

  Driver driver;
  KzPlugInPrefsView* panel = nullptr;
  PanelWindow* window = nullptr;
  QoTextView* text = nullptr;
};

TEST_P(ShellPanelTest, ShowsAndEditsTheOptions) {
  const Image& image = GetParam();
  EXPECT_STREQ(panel->GetTitle(), "Shell Tool");
  EXPECT_EQ(panel->GetTargets(), 3);
  EXPECT_TRUE(panel->ProjectRequiresUpdate(0));
  EXPECT_FALSE(panel->ProjectRequiresUpdate(1));
  EXPECT_TRUE(panel->Reserved());

  // Before any settings arrive, both records are the factory one.
  EXPECT_EQ(Shown(), "-noprofile");
  EXPECT_EQ(Written(), Stored(image, 1, "-noprofile"));
  EXPECT_EQ(Saved(), "-noprofile");

  // Settings of another type or size change nothing; a record without its NUL loses its last byte.
  driver.Locked(window, [&] {
    QoMessage other;
    other.AddData("ShellData", image.settingsType ^ 0x10101010, "x", 1);
    panel->SetData(&other);
    return 0;
  });
  // Cut to 200 bytes, the record is refused as a whole and "-e" does not show.
  Load(Stored(image, 1, "-e").substr(0, 200));
  EXPECT_EQ(Shown(), "-noprofile");
  Load(Stored(image, 1, std::string(256, 'o')));
  EXPECT_EQ(Shown(), std::string(255, 'o'));
  // The last byte has become the NUL, so what is written back has 255 characters and is a proper
  // record again.
  EXPECT_EQ(Written(), Stored(image, 1, std::string(255, 'o')));

  Load(Stored(image, 1, "-e"));
  EXPECT_EQ(Shown(), "-e");
  EXPECT_EQ(Saved(), "-e");
  // Taken after the loads, so notices that they may have caused do not count.
  int32_t before = window->changed;
  driver.Click(text);
  driver.Type(" -x");
  driver.Settle();
  EXPECT_EQ(Shown(), "-e -x");
  EXPECT_EQ(Written(), Stored(image, 1, "-e -x"));
  EXPECT_EQ(Saved(), "-e");
  // One notice for each typed character: the blank, the dash and the "x". The saved record keeps
  // "-e" meanwhile, and that difference is what marks the panel as changed.
  EXPECT_EQ(window->changed, before + 3);

  // Factory settings reset the options and keep the version word.
  Load(Stored(image, 7, "-e"));
  driver.Locked(window, [&] {
    panel->DoFactorySettings();
    panel->UpdateValues();
    return 0;
  });
  EXPECT_EQ(Written(), Stored(image, 7, "-noprofile"));
}

// Which keys change the text, and which of them the panel hears of.
TEST_P(ShellPanelTest, TellsOfEveryChangeAndOnlyOfChanges) {
  Load(Stored(GetParam(), 1, "abc"));
  // Gives the text view the focus; without it the keys below would not reach it.
  driver.Click(text);
  auto select = [&](int32_t start, int32_t end) {
    driver.Locked(window, [&] {
      text->Select(start, end);
      return 0;
    });
  };
  struct Case {
    const char* what;
    // Equal values mean a caret with nothing selected.
    int32_t start, end;  // the selection before the key
    char key;
    const char* shown;
    // Also chooses the expected record below: the new text when a notice is due, the loaded "abc"
    // otherwise.
    bool heard;
  };
  // Replacing or deleting a selection is one change, however many characters it covers. Delete at
  // the end of the text has nothing to remove and must stay silent, as must keys that only move or
  // do nothing.
  const Case cases[] = {
      {"over one character", 1, 2, 'x', "axc", true},
      {"Tab", 3, 3, QO_TAB, "abc\t", true},
      {"Return", 0, 0, QO_ENTER, "\nabc", true},
      {"Delete", 0, 0, QO_DELETE, "bc", true},
      {"Delete of a selection", 0, 2, QO_DELETE, "c", true},
      {"Delete at the end", 3, 3, QO_DELETE, "abc", false},
      {"Backspace", 3, 3, QO_BACKSPACE, "ab", true},
      {"Home", 3, 3, QO_HOME, "abc", false},
      {"End", 0, 0, QO_END, "abc", false},
      {"Page Up", 0, 0, QO_PAGE_UP, "abc", false},
      {"Page Down", 0, 0, QO_PAGE_DOWN, "abc", false},
      {"Escape", 0, 0, QO_ESCAPE, "abc", false},
      {"an arrow", 0, 0, QO_RIGHT_ARROW, "abc", false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // Loaded again for every case, since the one before may have changed the text.
    Load(Stored(GetParam(), 1, "abc"));
    select(test.start, test.end);
    // Lets anything that the load and the selection set off arrive before the count is read, so
    // that the difference belongs to the key alone.
    driver.Settle();
    int32_t before = window->changed;
    driver.PressKey(test.key);
    driver.Settle();
    EXPECT_EQ(Shown(), test.shown);
    EXPECT_EQ(window->changed - before, test.heard ? 1 : 0);
    // Compares all 260 bytes, so a shortened text must leave nothing behind: after "abc" becomes
    // "bc" the old third character has to be zero.
    EXPECT_EQ(Written(), Stored(GetParam(), 1, test.heard ? test.shown : "abc"));
  }
  // Home and End move nothing: typing after them types where the caret was.
  select(1, 1);
  driver.PressKey(QO_HOME);
  driver.Type("Z");
  driver.Settle();
  EXPECT_EQ(Shown(), "aZbc");
}

INSTANTIATE_TEST_SUITE_P(BothImages, ShellPanelTest, testing::ValuesIn(kImages),
                         [](const testing::TestParamInfo<Image>& info) {
                           // The name comes from the position in kImages, so reordering that table
                           // would put each image's results under the other's name.
                           return info.index == 0 ? std::string("Conchpanelx86")
                                                  : std::string("Conchpanel");
                         });

}  // namespace
