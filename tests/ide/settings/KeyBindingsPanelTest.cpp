// The "Key Bindings" panel in a window of its own, driven as a user drives it: its rows, the
// Change Binding dialog and its key capture, conflicts, the prefix-key time-out, and key-binding
// files written and read through the file panels.
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ide/app/commands/Commands.h"
#include "ide/app/commands/KzKeyBindingManager.h"
#include "ide/app/prefs/SettingsRecords.h"
#include "ide/app/widgets/KzTextView.h"
#include "ide/settings/panels/BindingWindow.h"
#include "ide/settings/panels/KeyBindingsPanel.h"
#include "ide/settings/panels/KeyGlyphs.h"
#include "platform/app/Application.h"
#include "platform/display/Keys.h"
#include "platform/interface/Bitmap.h"
#include "platform/interface/Controls.h"
#include "platform/interface/Font.h"
#include "platform/storage/Entry.h"
#include "platform/storage/Node.h"
#include "platform/storage/NodeInfo.h"
#include "platform/storage/Stream.h"
#include "tests/ide/settings/PanelWindow.h"
#include "tests/ide/settings/Screenshots.h"
#include "tests/platform/driver/Driver.h"

namespace {

namespace fs = std::filesystem;

KeyBinding Key(int16_t modifiers, int16_t key, int16_t prefix = 0) {
  return KeyBinding{prefix, modifiers, key, 0, 1};
}

std::string HostStream(const KzKeyBindingManager& set) {
  QoMallocIO stream;
  set.WriteHost(&stream);
  return {static_cast<const char*>(stream.Buffer()), stream.BufferLength()};
}

std::string BigEndianStream(const KzKeyBindingManager& set) {
  QoMallocIO stream;
  set.WriteBigEndian(&stream);
  return {static_cast<const char*>(stream.Buffer()), stream.BufferLength()};
}

std::unique_ptr<KzKeyBindingManager> Defaults() {
  QoMallocIO defaults;
  KzKeyBindingManager::WriteDefaults(&defaults);
  return std::make_unique<KzKeyBindingManager>(&defaults, true, false);
}

std::string NameOf(int32_t command) {
  CommandInfo info{};
  EXPECT_TRUE(FindCommandInfo(command, &info)) << command;
  return info.name;
}

class PanelApp : public QoApplication {
 public:
  PanelApp() : QoApplication("application/x-vnd.test-keybindings") {}
};

class KeyBindingsPanelTest : public testing::Test {
 protected:
  void SetUp() override {
    folder = testing::TempDir() + "keybindings-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder.data()));
    driver.Launch<PanelApp>();
    panel = new KzKeyBindingView(nullptr, kPanelFrame.OffsetToCopy(0, 0));
    window = new PanelWindow(panel);
    window->Show();
    driver.AwaitWindow("Panel");
    saved = Defaults();
    Load(*saved);
  }
  void TearDown() override {
    if (window->Lock()) window->Quit();
    fs::remove_all(folder);
  }

  // Loads the panel as the settings window does.
  void Load(const KzKeyBindingManager& set) {
    RunLocked(driver, window, [&] {
      const std::string stream = HostStream(set);
      QoMessage message;
      message.AddData(kKeyBindingsRecordName, kSettingsType, stream.data(), stream.size());
      panel->SetData(&message);
      panel->SavePrefs();
    });
  }
  // What the panel would store now.
  std::unique_ptr<KzKeyBindingManager> Stored() {
    return driver.Locked(window, [&] {
      QoMessage message;
      panel->GetData(&message, false);
      const void* bytes = nullptr;
      ssize_t size = 0;
      EXPECT_EQ(message.FindData(kKeyBindingsRecordName, kSettingsType, &bytes, &size), QO_OK);
      QoMemoryIO stream(bytes, size_t(size));
      auto set = Defaults();
      EXPECT_TRUE(set->ReadHost(&stream));
      return set;
    });
  }
  bool Dirty() {
    driver.Settle();
    return driver.Locked(window, [&] { return panel->IsDirty(); });
  }
  BindInfo Bound(int32_t context, int32_t command) {
    BindInfo info{};
    info.command = command;
    Stored()->GetBindInfo(context, command, &info);
    return info;
  }

  // The list's item of that name: a command's or a group's.
  int32_t ItemNamed(const std::string& name) {
    return driver.Locked(window, [&] {
      KzKeyBindingsListView* list = panel->ListView();
      for (int32_t index = 0; index < list->CountAll(); ++index) {
        if (list->RowData(index)->name == name.c_str()) return index;
      }
      ADD_FAILURE() << "no row " << name;
      return -1;
    });
  }
  // Clicks the triangle of a closed group.
  void OpenGroup(const std::string& group) {
    const int32_t index = ItemNamed(group);
    auto open = [&] {
      return driver.Locked(window, [&] { return panel->ListView()->IndexToRow(index + 1) >= 0; });
    };
    if (open()) return;
    const QoPoint triangle = driver.Locked(window, [&] {
      KzKeyBindingsListView* list = panel->ListView();
      const int32_t row = list->IndexToRow(index);
      list->ScrollToRow(row);
      return list->ConvertToScreen(list->RowFrame(row).LeftTop() + QoPoint(4, 5));
    });
    driver.Click(triangle);
    driver.WaitFor("the group to open", open);
    driver.Settle();
  }
  // Opens the group and double-clicks the row, which opens the dialog on it.
  KzBindingWindow* Edit(const std::string& group, const std::string& name) {
    OpenGroup(group);
    const int32_t index = ItemNamed(name);
    const QoPoint where = driver.Locked(window, [&] {
      KzKeyBindingsListView* list = panel->ListView();
      const int32_t row = list->IndexToRow(index);
      list->ScrollToRow(row);
      return list->ConvertToScreen(list->RowFrame(row).LeftTop() + QoPoint(40, 4));
    });
    driver.DoubleClick(where);
    driver.AwaitWindow("Change Binding");
    auto* dialog = static_cast<KzBindingWindow*>(driver.FindWindow("Change Binding"));
    driver.WaitFor("the dialog on the row", [&] {
      return driver.Locked(dialog, [&] { return driver.TextOf(dialog->FindView("st2")) == name; });
    });
    return dialog;
  }
  KeyBinding Shown(KzKeyView* view) {
    return driver.Locked(view, [&] { return view->GetKey(); });
  }
  // Presses a key for the focused key view once it may take one, and waits until it has seen the
  // key released.
  void Capture(KzBindingWindow* dialog, char character, uint32_t modifiers = 0,
               int32_t keyCode = QO_FIRST_HOST_KEY) {
    auto ready = [&] {
      return driver.Locked(dialog, [&] {
        auto* view = static_cast<KzKeyView*>(dialog->CurrentFocus());
        return view && view->IsReady();
      });
    };
    driver.WaitFor("the key view to be ready", ready);
    driver.PressKey(character, modifiers, keyCode);
    driver.WaitFor("the key to be seen released", ready);
  }
  void Apply(KzBindingWindow* dialog) {
    driver.Click(dialog, "Apply");
    driver.Settle();
  }

  Driver driver;
  std::string folder;
  KzKeyBindingView* panel = nullptr;
  PanelWindow* window = nullptr;
  std::unique_ptr<KzKeyBindingManager> saved;
};

TEST_F(KeyBindingsPanelTest, ListsEveryCommandByGroupWithItsKeys) {
  const int32_t groups = driver.Locked(window, [&] {
    KzKeyBindingsListView* list = panel->ListView();
    return list->CountRows();
  });
  EXPECT_EQ(groups, kCommandGroupCount);  // all collapsed
  const int32_t all = driver.Locked(window, [&] { return panel->ListView()->CountAll(); });
  EXPECT_EQ(all, kCommandGroupCount + 15 + 10 + 16 + 18 + 16 + 4 + 38 + 4);

  // The rows show the edited set's keys, the prefix keys included.
  auto edited = Defaults();
  const BindInfo make{kCommandMake, Key(kBindingCommand, 'M', 2), Key(kBindingShift, QO_F1_KEY)};
  edited->SetBindInfo(kGlobalContext, &make);
  const KeyBinding prefix = Key(kBindingControl, 'X');
  edited->SetPrefixKey(2, &prefix);
  Load(*edited);
  const int32_t makeItem = ItemNamed(NameOf(kCommandMake));
  const int32_t firstPrefix = ItemNamed("Quote key");
  driver.Locked(window, [&] {
    auto* row = dynamic_cast<BindingRowData*>(panel->ListView()->RowData(makeItem));
    EXPECT_TRUE(row && row->bindInfo.primary == make.primary);
    EXPECT_EQ(panel->ListView()->FirstPrefixItem(), firstPrefix);
    auto* slot2 = dynamic_cast<PrefixRowData*>(panel->ListView()->RowData(firstPrefix + 1));
    EXPECT_TRUE(slot2 && slot2->prefixSlot == 2 && slot2->bindInfo.primary == prefix);
    return 0;
  });
  EXPECT_FALSE(Dirty());
  for (const char* group : {"Project Menu", "Editor Commands", "Prefix Keys"}) OpenGroup(group);
  SaveScreenshot(driver, window, "keybindings-open");
}

TEST_F(KeyBindingsPanelTest, TheDialogCapturesKeysAndThePanelStoresThem) {
  KzBindingWindow* dialog = Edit("File Menu", NameOf(kCommandSave));
  KzKeyView* primary = dialog->PrimaryKeyView();
  KzKeyView* alternate = dialog->AlternateKeyView();
  EXPECT_EQ(Shown(primary), Key(kBindingCommand, 'S'));

  // Command combinations and Tab reach the view as keys, not as shortcuts or navigation.
  Capture(dialog, '\t');
  EXPECT_EQ(Shown(primary), Key(0, QO_TAB));
  EXPECT_EQ(driver.Locked(dialog, [&] { return dialog->CurrentFocus(); }), primary);
  Capture(dialog, 'j', QO_COMMAND_KEY | QO_OPTION_KEY);
  EXPECT_EQ(Shown(primary), Key(kBindingCommand | kBindingOption, 'J'));
  SaveScreenshot(driver, dialog, "change-binding");
  EXPECT_NE(driver.FindWindow("Change Binding"), nullptr);

  // A function key is taken by its code.
  driver.Click(alternate);
  Capture(dialog, QO_FUNCTION_KEY, QO_SHIFT_KEY, QO_F1_KEY + 12);
  const KeyBinding f13{0, kBindingShift, int16_t(QO_F1_KEY + 12), 1, 1};
  EXPECT_EQ(Shown(alternate), f13);

  // Apply sends both keys, set, and leaves the dialog open; a key already bound is refused.
  Apply(dialog);
  EXPECT_NE(driver.FindWindow("Change Binding"), nullptr);
  BindInfo stored = Bound(kGlobalContext, kCommandSave);
  EXPECT_EQ(stored.primary, Key(kBindingCommand | kBindingOption, 'J'));
  EXPECT_EQ(stored.primary.extra, 1);
  EXPECT_EQ(stored.alternate, f13);
  EXPECT_EQ(stored.alternate.extra, 1);
  EXPECT_TRUE(Dirty());

  driver.Click(primary);
  Capture(dialog, 'o', QO_COMMAND_KEY);
  driver.Click(dialog, "OK");
  EXPECT_EQ(driver.AnswerAlert("OK"), "Couldn't assign a binding to \u201C" + NameOf(kCommandSave) +
                                          "\u201D because the binding you entered is already "
                                          "assigned to the command \u201C" +
                                          NameOf(kCommandOpen) + "\u201D.");
  driver.Settle();
  EXPECT_EQ(Bound(kGlobalContext, kCommandSave).primary,
            Key(kBindingCommand | kBindingOption, 'J'));
  EXPECT_EQ(Bound(kGlobalContext, kCommandOpen).primary, Key(kBindingCommand, 'O'));

  // An editor command is checked in its own context and in context 1: Command+Z is Undo's. Clearing
  // both keys is never a conflict, and unbinds the command.
  dialog = Edit("Editor Commands", NameOf(kCommandMoveWordLeft));
  Capture(dialog, 'z', QO_COMMAND_KEY);
  Apply(dialog);
  EXPECT_EQ(driver.AnswerAlert("OK").find(NameOf(kCommandUndo)) != std::string::npos, true);
  driver.Settle();
  driver.Click(dialog, "Clear");  // the primary's
  driver.Settle();
  Apply(dialog);
  EXPECT_FALSE(Stored()->GetBindInfo(kEditorContext, kCommandMoveWordLeft, &stored));

  // Cancel hides the dialog and the panel closes it.
  driver.Click(dialog, "Cancel");
  driver.WaitFor("the dialog to close", [&] {
    return driver.Locked(window, [&] { return panel->BindingWindow() == nullptr; });
  });
  EXPECT_EQ(driver.FindWindow("Change Binding"), nullptr);

  // Revert brings back the saved set and leaves the panel clean.
  RunLocked(driver, window, [&] { panel->RevertPrefs(); });
  EXPECT_FALSE(Dirty());
  EXPECT_EQ(HostStream(*Stored()), HostStream(*saved));
}

// An answer that the dialog gave for its command before it was sent another row goes to its own
// command's row, never to the row sent since.
TEST_F(KeyBindingsPanelTest, AnAnswerForAnotherRowGoesToThatRow) {
  Edit("File Menu", NameOf(kCommandSave));
  const int32_t openItem = ItemNamed(NameOf(kCommandOpen));
  const int32_t saveItem = ItemNamed(NameOf(kCommandSave));
  RunLocked(driver, window, [&] {
    KzKeyBindingsListView* list = panel->ListView();
    list->InvokeRow(list->IndexToRow(openItem));
    BindInfo late{kCommandSave, Key(kBindingCommand | kBindingOption, 'K'), {}};
    QoMessage answer(kUpdateBindingMessage);
    answer.AddData("BindInfo", kBindInfoType, &late, sizeof late);
    answer.AddInt32("BindContext", kGlobalContext);
    panel->MessageReceived(&answer);
  });
  driver.Locked(window, [&] {
    auto* open = static_cast<BindingRowData*>(panel->ListView()->RowData(openItem));
    auto* save = static_cast<BindingRowData*>(panel->ListView()->RowData(saveItem));
    EXPECT_EQ(open->bindInfo.command, kCommandOpen);
    EXPECT_EQ(open->bindInfo.primary, Key(kBindingCommand, 'O'));
    EXPECT_EQ(save->bindInfo.primary, Key(kBindingCommand | kBindingOption, 'K'));
    return 0;
  });
  EXPECT_EQ(Bound(kGlobalContext, kCommandSave).primary,
            Key(kBindingCommand | kBindingOption, 'K'));
  EXPECT_EQ(Bound(kGlobalContext, kCommandOpen).primary, Key(kBindingCommand, 'O'));
}

TEST_F(KeyBindingsPanelTest, PrefixKeysAndTheQuoteKey) {
  auto edited = Defaults();
  const KeyBinding quote = Key(kBindingControl, 'Q');
  edited->SetPrefixKey(kQuoteKeySlot, &quote);
  const KeyBinding prefix = Key(kBindingControl, 'X');
  edited->SetPrefixKey(2, &prefix);
  edited->SetPrefixTimeout(KzKeyBindingManager::MicrosecondsOf(30));  // half a second
  Load(*edited);

  // In a command's view a prefix key waits for its key; the time-out leaves the modifiers held.
  KzBindingWindow* dialog = Edit("Project Menu", NameOf(kCommandMake));
  KzKeyView* view = dialog->PrimaryKeyView();
  driver.PressKey('x', QO_CONTROL_KEY);
  driver.Settle();
  EXPECT_EQ(Shown(view).prefix, 2);
  EXPECT_EQ(Shown(view).key, 0);
  driver.WaitFor("the time-out", [&] {
    return driver.Locked(view, [&] { return view->State() == KzKeyView::kIdle; });
  });
  EXPECT_EQ(Shown(view).prefix, 0);

  // With a longer time-out the next key follows the prefix; the quote key takes both back.
  RunLocked(driver, window, [&] {
    panel->EditedBindings()->SetPrefixTimeout(KzKeyBindingManager::MicrosecondsOf(600));
  });
  Capture(dialog, 'x', QO_CONTROL_KEY);
  Capture(dialog, 'k');
  EXPECT_EQ(Shown(view), Key(0, 'K', 2));
  SaveScreenshot(driver, dialog, "change-binding-prefix");
  Apply(dialog);
  EXPECT_EQ(Bound(kGlobalContext, kCommandMake).primary, Key(0, 'K', 2));
  Capture(dialog, 'q', QO_CONTROL_KEY);
  EXPECT_EQ(Shown(view).key, 0);
  EXPECT_EQ(Shown(view).prefix, 0);

  // Holding modifiers alone shows them as they change.
  driver.HoldModifiers(QO_SHIFT_KEY | QO_OPTION_KEY);
  driver.WaitFor("the modifiers to show", [&] {
    return Shown(view).modifiers == (kBindingShift | kBindingOption) && Shown(view).key == 0;
  });
  SaveScreenshot(driver, dialog, "change-binding-modifiers");
  driver.HoldModifiers(0);

  // A new key is taken only once the last one is seen released, at a pulse.
  const int16_t taken = driver.Locked(view, [&] {
    for (char typed : {'a', 'b'}) {
      QoMessage key(kCaptureKeyMessage);
      key.AddInt32("raw_char", typed);
      key.AddInt32("key", 0x7FFF);  // no key of the key state: it counts as released
      key.AddInt32("modifiers", 0);
      view->MessageReceived(&key);
    }
    return view->GetKey().key;
  });
  EXPECT_EQ(taken, 'A');

  // A prefix row edits one key: the alternate is disabled, and the key sent back carries the
  // row's slot, which is cleared when it is stored.
  dialog = Edit("Prefix Keys", "Prefix Key 1");
  const bool alternateOff = driver.Locked(dialog, [&] {
    return !dialog->AlternateKeyView()->IsEnabled() && !dialog->AlternateClearButton()->IsEnabled();
  });
  EXPECT_TRUE(alternateOff);
  EXPECT_EQ(Shown(dialog->PrimaryKeyView()), Key(kBindingControl, 'X', 2));
  Capture(dialog, 'y', QO_CONTROL_KEY | QO_SHIFT_KEY);
  EXPECT_EQ(Shown(dialog->PrimaryKeyView()), Key(kBindingControl | kBindingShift, 'Y', 2));
  SaveScreenshot(driver, dialog, "change-binding-prefix-row");
  Apply(dialog);
  KeyBinding stored;
  Stored()->GetPrefixKey(2, &stored);
  EXPECT_EQ(stored, Key(kBindingControl | kBindingShift, 'Y'));
  EXPECT_EQ(stored.prefix, 0);
  // A command's row opens the alternate again.
  dialog = Edit("Project Menu", NameOf(kCommandCompile));
  EXPECT_TRUE(driver.Locked(dialog, [&] { return dialog->AlternateKeyView()->IsEnabled(); }));
}

TEST_F(KeyBindingsPanelTest, TheTimeoutIsTypedInTicksAndComesBackAsTyped) {
  auto* field = driver.Find<KzTextControl>(window, "tc1");
  EXPECT_EQ(driver.TextOf(field->TextView()), "120");
  driver.Click(field->TextView());
  driver.Type("x");  // refused: only digits
  EXPECT_EQ(driver.TextOf(field->TextView()), "120");
  for (int i = 0; i < 3; ++i) driver.PressKey(QO_BACKSPACE);
  driver.Settle();
  EXPECT_EQ(Stored()->PrefixTimeout(), 0);
  EXPECT_TRUE(Dirty());
  for (const char* typed : {"1", "100", "7"}) {
    driver.Locked(window, [&] {
      field->TextView()->SelectAll();
      return 0;
    });
    driver.Type(typed);
    driver.Settle();
    // Saved, then loaded again: the same number of ticks.
    auto stored = Stored();
    EXPECT_EQ(KzKeyBindingManager::TicksOf(stored->PrefixTimeout()), std::atoi(typed));
    Load(*saved);
    EXPECT_EQ(driver.TextOf(field->TextView()), "120");
    Load(*stored);
    EXPECT_EQ(driver.TextOf(field->TextView()), typed);
    EXPECT_FALSE(Dirty());
  }
  driver.Locked(window, [&] {
    field->TextView()->SelectAll();
    return 0;
  });
  driver.Type("1234");
  EXPECT_EQ(driver.TextOf(field->TextView()), "123");
}

TEST_F(KeyBindingsPanelTest, ExportsAndImportsKeyBindingFiles) {
  const BindInfo make{kCommandMake, Key(kBindingCommand | kBindingShift, 'M'), {}};
  RunLocked(driver, window, [&] {
    panel->EditedBindings()->SetBindInfo(kGlobalContext, &make);
    panel->UpdateValues();
    panel->ValueChanged();
  });
  const std::string exported = BigEndianStream(*Stored());

  driver.Click(window, "Export...");
  const std::string path = folder + "/Vorrel Key Bindings";
  FileDialogRequest request = driver.AnswerFilePanel({path});
  EXPECT_TRUE(request.save);
  EXPECT_EQ(request.title, "Export Key Bindings");
  EXPECT_EQ(request.name, "Vorrel Key Bindings");
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), exported);
  QoNode node(path.c_str());
  std::string type;
  EXPECT_EQ(QoNodeInfo(&node).GetType(&type), QO_OK);
  EXPECT_EQ(type, kKeyBindingsFileType);

  // Back to the saved set, then the file again: the exported bindings.
  RunLocked(driver, window, [&] { panel->RevertPrefs(); });
  EXPECT_FALSE(Dirty());
  driver.Click(window, "Import...");
  request = driver.AnswerFilePanel({path});
  EXPECT_EQ(request.title, "Import Key Bindings");
  EXPECT_EQ(BigEndianStream(*Stored()), exported);
  EXPECT_TRUE(Dirty());
  RunLocked(driver, window, [&] { panel->RevertPrefs(); });

  // A file of another type, and one that is damaged, change nothing.
  const std::string text = folder + "/notes.txt";
  std::ofstream(text, std::ios::binary) << exported;
  const std::string cut = folder + "/cut";
  std::ofstream(cut, std::ios::binary) << exported.substr(0, exported.size() - 3);
  std::string badPrefix = exported;
  badPrefix[7] = 9;  // the quote key's prefix
  const std::string damaged = folder + "/damaged";
  std::ofstream(damaged, std::ios::binary) << badPrefix;
  // A file without the editor's context would leave its commands with nothing to bind them.
  const std::string noContexts = folder + "/no-contexts";
  const std::string onlyGlobal = folder + "/only-global";
  {
    std::string header = exported.substr(0, 40);
    header[38] = 0;
    header[39] = 0;
    std::ofstream(noContexts, std::ios::binary) << header;
    // The first context block, alone.
    const size_t global = (uint8_t(exported[42]) << 8 | uint8_t(exported[43])) * 20 + 4;
    header[39] = 1;
    std::ofstream(onlyGlobal, std::ios::binary) << header + exported.substr(40, global);
  }
  for (const std::string& file : {cut, damaged, noContexts, onlyGlobal}) {
    QoNode typed(file.c_str());
    QoNodeInfo(&typed).SetType(kKeyBindingsFileType);
  }
  for (const std::string& file : {text, cut, damaged, noContexts, onlyGlobal}) {
    driver.Click(window, "Import...");
    driver.AnswerFilePanel({file});
    EXPECT_EQ(HostStream(*Stored()), HostStream(*saved)) << file;
    EXPECT_FALSE(Dirty()) << file;
  }

  // An export that fails says why, and leaves what stood there.
  const std::string taken = folder + "/Taken";
  fs::create_directory(taken);
  std::ofstream(taken + "/inside") << "kept";
  driver.Click(window, "Export...");
  driver.AnswerFilePanel({taken});
  const std::string alert = driver.AnswerAlert("OK");
  EXPECT_EQ(alert.rfind("Couldn't export the key bindings to \u201CTaken\u201D.\n", 0), 0u)
      << alert;
  EXPECT_GT(alert.size(),
            std::string("Couldn't export the key bindings to \u201CTaken\u201D.\n").size());
  EXPECT_TRUE(fs::is_directory(taken));
  EXPECT_TRUE(fs::exists(taken + "/inside"));
  // No temporary file is left behind.
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().filename().string().find(".saving"), std::string::npos) << entry.path();
  }
}

TEST_F(KeyBindingsPanelTest, FactorySettingsAndConflictsOfPrefixRows) {
  auto edited = Defaults();
  const BindInfo open{kCommandOpen, Key(kBindingCommand, 'J'), {}};
  edited->SetBindInfo(kGlobalContext, &open);
  Load(*edited);
  RunLocked(driver, window, [&] { panel->FactorySettings(); });
  EXPECT_TRUE(Dirty());
  EXPECT_EQ(HostStream(*Stored()), HostStream(*Defaults()));
  RunLocked(driver, window, [&] { panel->RevertPrefs(); });

  // A prefix row whose key meets a bound one names itself in the alert; nothing changes.
  auto quoted = Defaults();
  const BindInfo save{kCommandSave, Key(kBindingCommand, 'S'), Key(kBindingCommand, 'S', 1)};
  quoted->SetBindInfo(kGlobalContext, &save);
  Load(*quoted);
  KzBindingWindow* dialog = Edit("Prefix Keys", "Quote key");
  Capture(dialog, 's', QO_COMMAND_KEY);
  Apply(dialog);
  const std::string alert = driver.AnswerAlert("OK");
  EXPECT_EQ(alert.rfind("Couldn't assign a binding to \u201CQuote key\u201D", 0), 0u) << alert;
  driver.Settle();
  KeyBinding key;
  Stored()->GetPrefixKey(kQuoteKeySlot, &key);
  EXPECT_TRUE(key.IsEmpty());

  // A prefix key typed alone must not take a command's key, in any context: Command+S stays Save's.
  CommandGroup editor;
  ASSERT_TRUE(GetCommandGroup(6, &editor));
  const int32_t editorCommand = editor.rows[0].command;
  const BindInfo plainSave{kCommandSave, Key(kBindingCommand, 'S'), {}};
  const BindInfo editorKey{editorCommand, Key(kBindingOption | kBindingShift, 'Y'), {}};
  auto plain = Defaults();
  plain->SetBindInfo(kGlobalContext, &plainSave);
  plain->SetBindInfo(kEditorContext, &editorKey);
  Load(*plain);
  struct Case {
    const char* row;
    char typed;
    uint32_t modifiers;
    int32_t command;
  } const cases[] = {
      {"Quote key", 's', QO_COMMAND_KEY, kCommandSave},
      {"Prefix Key 2", 'y', QO_OPTION_KEY | QO_SHIFT_KEY, editorCommand},
  };
  for (const Case& test : cases) {
    dialog = Edit("Prefix Keys", test.row);
    Capture(dialog, test.typed, test.modifiers);
    Apply(dialog);
    const std::string refused = driver.AnswerAlert("OK");
    EXPECT_EQ(refused, std::string("Couldn't assign a binding to \u201C") + test.row +
                           "\u201D because the binding you entered is already assigned to the "
                           "command \u201C" +
                           NameOf(test.command) + "\u201D.");
    driver.Settle();
    EXPECT_EQ(HostStream(*Stored()), HostStream(*plain)) << test.row;
    EXPECT_FALSE(Dirty()) << test.row;
  }
}

// What a key stroke takes in a row or a key view.
TEST(KeyGlyphsTest, WidthsAndGlyphs) {
  Driver driver;
  const QoFont bold = QoFont::Bold();
  auto escapement = [&](char c) {
    float e = 0;
    bold.GetEscapements(&c, 1, &e);
    return e * bold.Size();
  };
  QoBitmap canvas(QoRect(0, 0, 199, 19), QO_RGB_32_BIT, true);
  auto* view = new QoView(canvas.Bounds(), "canvas", 0, QO_WILL_DRAW);
  canvas.AddChild(view);
  struct Case {
    const char* what;
    KeyBinding key;
    float width;
    int32_t glyph;
  };
  const Case cases[] = {
      {"escape", Key(0, QO_ESCAPE), 16, kEscapeGlyph},
      {"space, with its modifier only", Key(kBindingCommand, ' '), 13 + 1, -1},
      {"a letter", Key(kBindingShift | kBindingCommand, 'A'), 26 + escapement('A'), -1},
      {"all modifiers", Key(kBindingModifiers, 'Z'), 52 + escapement('Z'), -1},
      {"F13", {0, 0, 14, 1, 1}, 16, kF1Glyph + 12},
      {"F15", {0, 0, 16, 1, 1}, 16, kF1Glyph + 14},
      {"a key code of no function key", {0, 0, 40, 1, 1}, 16, -1},
      {"page down", Key(0, QO_PAGE_DOWN), 31, kPageDownGlyph},
      {"a character past the tables", Key(0, 200), 1, -1},
      {"a negative character", Key(0, -5), 1, -1},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(KeyGlyphOf(test.key), test.glyph) << test.what;
    canvas.Lock();
    const float width = DrawKeyStroke(view, view->Bounds(), test.key, kKeyAlignLeft);
    canvas.Unlock();
    EXPECT_FLOAT_EQ(width, test.width) << test.what;
  }
  EXPECT_EQ(KeyGlyph(kKeyGlyphCount), nullptr);
  EXPECT_EQ(KeyGlyph(kEscapeGlyph)->Bounds().Width() + 1, 15);
  EXPECT_EQ(KeyGlyph(kPageDownGlyph)->Bounds().Width() + 1, 30);
  EXPECT_EQ(KeyGlyph(kCommandGlyph)->Bounds().Height() + 1, 10);

  // The prefix key comes first, and the frame's edge moves past both.
  KzKeyBindingManager set(nullptr, true, false);
  const KeyBinding prefix = Key(kBindingControl, QO_ESCAPE);
  set.SetPrefixKey(2, &prefix);
  canvas.Lock();
  QoRect left = view->Bounds();
  DrawKeyBinding(view, &left, Key(0, QO_TAB, 2), &set, kKeyAlignLeft);
  QoRect right = view->Bounds();
  DrawKeyBinding(view, &right, Key(0, QO_TAB, 2), &set, kKeyAlignRight);
  QoRect badSlot = view->Bounds();
  DrawKeyBinding(view, &badSlot, Key(0, QO_TAB, 9), &set, kKeyAlignLeft);
  canvas.Unlock();
  EXPECT_FLOAT_EQ(left.left, 13 + 16 + 16);
  EXPECT_FLOAT_EQ(right.right, 199 - 16 - 13 - 16);
  EXPECT_FLOAT_EQ(badSlot.left, 16);
}

}  // namespace
