// Saves one of the IDE's documents as the user would, in a process of its own, and prints each
// alert that it shows ("alert: " and its text), then "saved" once nothing is left to do. The test
// of saves under faults runs it under a tracer that ends it, or fails its writes, at a chosen call.
//
//   save_child new-project FOLDER  makes FOLDER/Demo.proj of FOLDER/src/*.c
//   save_child project FOLDER   adds FOLDER/more/*.c to FOLDER/Demo.proj, which saves it
//   save_child text FOLDER      types into FOLDER/source.c and saves it, through FOLDER/tmp
//   save_child save-as FOLDER   types into FOLDER/source.c and saves it as FOLDER/chosen.c
//   save_child copy FOLDER      saves a copy of FOLDER/source.c, typed into, as FOLDER/chosen.c
//   save_child export FOLDER    exports a changed set of key bindings as "Vorrel Key Bindings"
//   save_child settings SIZE    sets the font size and the generic record "SaveTest" of SIZE
//                               bytes from the settings window's side; the application saves
//
// The program ends with _exit, so no window's close saves again behind the save under test.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ide/app/application/IDEApp.h"
#include "ide/app/commands/Commands.h"
#include "ide/app/commands/KzKeyBindingManager.h"
#include "ide/app/commands/WindowList.h"
#include "ide/app/prefs/FactorySettings.h"
#include "ide/app/prefs/SettingsFile.h"
#include "ide/app/services/Folders.h"
#include "ide/app/services/PlugInKeeper.h"
#include "ide/app/services/Syntax.h"
#include "ide/app/services/TextWindow.h"
#include "ide/app/windows/ProjectWindow.h"
#include "ide/build/folders/IdeDirectories.h"
#include "ide/settings/panels/KeyBindingsPanel.h"
#include "platform/app/Message.h"
#include "platform/storage/Entry.h"
#include "platform/storage/EntryRef.h"
#include "platform/storage/Stream.h"
#include "tests/platform/driver/Driver.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kSaveCommand = 5;
constexpr uint32_t kSaveAsCommand = 6;
constexpr uint32_t kSaveCopyCommand = 18;
constexpr uint32_t kSavePanelAnswer = FourCC("SAVE");

// Vorrel, whose own arguments here name no documents.
class TestedApp : public IDEApp {
 public:
  void ArgvReceived(int32_t /*count*/, char** /*arguments*/) override {}
};

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Whether an alert shows, whoever showed it.
bool AlertShows(Driver& driver) {
  const std::vector<QoWindow*> windows = driver.Locked(qo_app, [] {
    std::vector<QoWindow*> all;
    for (int32_t i = 0; i < qo_app->CountWindows(); ++i) all.push_back(qo_app->WindowAt(i));
    return all;
  });
  for (QoWindow* window : windows) {
    if (window->LockWithTimeout(10000) != QO_OK) continue;
    const bool alert = window->FindView("_alert_icon_") && !window->IsHidden();
    window->Unlock();
    if (alert) return true;
  }
  return false;
}

// Answers the alerts, each as one line with its breaks written "\\n", until the save is done or
// has been reported.
void AnswerAlerts(Driver& driver, const std::function<bool()>& saved) {
  driver.Settle();
  for (;;) {
    if (AlertShows(driver)) {
      std::string text = driver.AnswerAlert("OK");
      for (size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, "\\n");
      std::printf("alert: %s\n", text.c_str());
      std::fflush(stdout);
      driver.Settle();
      return;
    }
    // A save may be reported after its file has the name: the report comes before the end.
    if (saved()) {
      driver.Settle();
      if (!AlertShows(driver)) return;
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A new project gets the factory target table's row for C files, as the application gives it.
void GiveTargetTable(KzProjectWindow* window) {
  Target table{};
  table.version = 7;
  std::strcpy(table.linkerName, "kzldx86");
  TargetRec row{};
  row.stage = 2;
  std::strcpy(row.extension, "c");
  std::strcpy(row.toolName, "kzccx86");
  std::strcpy(row.fileType, "text/x-source-code");
  table.rowCount = 1;
  QoMessage settings;
  settings.AddData(Target::kName, kSettingsType, &table, sizeof table);
  settings.AddData(Target::kRowsName, kSettingsType, &row, sizeof row);
  window->SetPrefs(&settings);
}

void SaveProject(Driver& driver, const fs::path& folder, bool isNew) {
  InitIDEDirectoriesAt(IDE_APPS_FOLDER, "/bin", "/tmp");
  static KzPlugInKeeper keeper;
  InitIDEDirectories();
  driver.Launch([] { return std::make_unique<QoApplication>("application/x-kz-save-test"); });
  entry_ref ref;
  get_ref_for_path((folder / "Demo.proj").c_str(), &ref);
  auto* window = new KzProjectWindow(&ref, isNew);
  window->Show();
  driver.Settle();
  if (isNew) driver.Locked(window, [&] { return GiveTargetTable(window), 0; });
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder / (isNew ? "src" : "more"))) {
    files.push_back(entry.path());
  }
  std::ranges::sort(files);
  QoMessage add(kAddFilesMessage);
  for (const fs::path& file : files) {
    entry_ref fileRef;
    get_ref_for_path(file.c_str(), &fileRef);
    add.AddRef("refs", &fileRef);
  }
  window->PostMessage(&add);
  AnswerAlerts(driver, [&] { return !driver.Locked(window, [&] { return window->IsDirty(); }); });
}

// How a text is saved: under its name, under a new one, or as a copy.
enum class TextSave { kSave, kSaveAs, kCopy };

void SaveText(Driver& driver, const fs::path& folder, TextSave how) {
  driver.Launch([] { return std::make_unique<QoApplication>("application/x-kz-save-test"); });
  // The temporary file is made in the folder's "tmp", where the test looks for it.
  const std::string temporary = folder / "tmp";
  driver.Locked(qo_app, [&] {
    WindowListInit();
    InitIDEDirectoriesAt(IDE_APPS_FOLDER, "/bin", temporary.c_str());
    return 0;
  });
  auto* window = new KzTextWindow(new QoEntry((folder / "source.c").c_str()), "source.c");
  window->Show();
  driver.Settle();
  driver.Activate(window);
  driver.Locked(window, [&] {
    window->TextView()->Select(0, 0);
    return 0;
  });
  driver.Type("/* typed */ ");
  if (how == TextSave::kSave) {
    window->PostMessage(kSaveCommand);
  } else {
    window->PostMessage(how == TextSave::kCopy ? kSaveCopyCommand : kSaveAsCommand);
    driver.Settle();
    entry_ref folderRef;
    QoEntry(folder.c_str()).GetRef(&folderRef);
    QoMessage answer(kSavePanelAnswer);
    answer.AddRef("directory", &folderRef);
    answer.AddString("name", "chosen.c");
    window->PostMessage(&answer);
  }
  AnswerAlerts(driver, [&] {
    if (how == TextSave::kCopy) return Read(folder / "chosen.c").starts_with("/* typed */");
    return !driver.Locked(window, [&] { return window->TextView()->IsModified(); });
  });
}

// The Key Bindings panel in a window of its own, as the settings window holds it.
class PanelWindow : public QoWindow {
 public:
  explicit PanelWindow(QoView* panel)
      : QoWindow(QoRect(100, 100, 500, 375), "Panel", QO_TITLED_WINDOW, 0) {
    AddChild(panel);
  }
};

void ExportKeyBindings(Driver& driver, const fs::path& folder) {
  driver.Launch([] { return std::make_unique<QoApplication>("application/x-kz-save-test"); });
  auto* panel = new KzKeyBindingView(nullptr, QoRect(0, 0, 399, 274));
  auto* window = new PanelWindow(panel);
  window->Show();
  driver.AwaitWindow("Panel");
  const fs::path exported = folder / "Vorrel Key Bindings";
  const std::string old = Read(exported);
  driver.Locked(window, [&] {
    QoMallocIO defaults;
    KzKeyBindingManager::WriteDefaults(&defaults);
    KzKeyBindingManager set(&defaults, true, false);
    QoMallocIO stream;
    set.WriteHost(&stream);
    QoMessage message;
    message.AddData(kKeyBindingsRecordName, kSettingsType, stream.Buffer(), stream.BufferLength());
    panel->SetData(&message);
    // A binding of the user's own, so that the export differs from the file there.
    const BindInfo make{
        kCommandMake, KeyBinding{0, kBindingCommand | kBindingShift, 'M', 0, 1}, {}};
    panel->EditedBindings()->SetBindInfo(kGlobalContext, &make);
    return 0;
  });
  entry_ref folderRef;
  QoEntry(folder.c_str()).GetRef(&folderRef);
  QoMessage answer(QO_SAVE_REQUESTED);
  answer.AddRef("directory", &folderRef);
  answer.AddString("name", "Vorrel Key Bindings");
  QoMessenger(panel).SendMessage(&answer);
  AnswerAlerts(driver, [&] { return Read(exported) != old; });
}

void SaveSettings(Driver& driver, size_t size) {
  driver.Launch<TestedApp>();
  driver.AwaitWindow("Untitled 1");
  // As the settings window applies a panel: from a thread of its own, which may wait for an alert.
  std::atomic<bool> applied = false;
  std::thread apply([&] {
    QoMessage settings;
    FontPrefs font{};
    FontPrefsDefaults(&font);
    font.size = float(size % 40 + 9);
    settings.AddData(FontPrefs::kName, kSettingsType, &font, sizeof font);
    const std::string value(size, 's');
    settings.AddData("SaveTest", FourCC("TEXT"), value.data(), value.size());
    IDEApp::Instance()->SetPrefs(&settings);
    applied = true;
  });
  AnswerAlerts(driver, [&] { return applied.load(); });
  apply.join();
}

}  // namespace

int main(int argc, char** argv) {
  // A child that hangs must not outlive its test.
  alarm(120);
  if (argc != 3) return 2;
  const std::string kind = argv[1];
  Driver driver;
  if (kind == "project" || kind == "new-project") {
    SaveProject(driver, argv[2], kind == "new-project");
  } else if (kind == "text" || kind == "save-as" || kind == "copy") {
    SaveText(
        driver, argv[2],
        kind == "text" ? TextSave::kSave : (kind == "copy" ? TextSave::kCopy : TextSave::kSaveAs));
  } else if (kind == "export") {
    ExportKeyBindings(driver, argv[2]);
  } else if (kind == "settings") {
    SaveSettings(driver, std::stoul(argv[2]));
  } else {
    return 2;
  }
  std::printf("saved\n");
  std::fflush(stdout);
  _exit(0);
}
