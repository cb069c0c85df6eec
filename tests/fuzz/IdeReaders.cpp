// Reads one file of outside data through the reader that Vorrel uses for it, and then uses what
// was read as Vorrel would, without showing a window: the program of the fuzzer's IDE readers.
//
//   vorrelread project FILE              a project file of any format, read and saved again
//   vorrelread settings FILE             a settings file (SettingsImage.h), loaded as at start
//   vorrelread key-bindings FILE         an exported key-binding file, imported and shown in menus
//   vorrelread file-sets FILE            the stored form of a list of file sets, each set loaded
//   vorrelread browse-data FILE TEXT     a compile's browse data of TEXT, searched for definitions
//   vorrelread tool-port FILE PROJECT    a tool's records (ReplayTool.cpp), served for the first
//                                        file line of PROJECT
//   vorrelread about-video FILE          the about box's animation, every frame decoded
//   vorrelread about-sound FILE          the about box's stamp sound, mixed to its end
//
// The settings folders are "config" and "data" in the working folder, emptied first.
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ide/addons/KzPlugInBuilder.h"
#include "ide/app/application/AppSettings.h"
#include "ide/app/application/StoredKeyBindings.h"
#include "ide/app/commands/Commands.h"
#include "ide/app/commands/KzKeyBindingManager.h"
#include "ide/app/prefs/SettingsFile.h"
#include "ide/app/project/KzBlockFile.h"
#include "ide/app/project/KzProjectView.h"
#include "ide/app/project/SourceFileLine.h"
#include "ide/app/services/FindWindow.h"
#include "ide/app/services/MessageWindow.h"
#include "ide/app/services/ToolJobs.h"
#include "ide/build/jobs/CompileGenerator.h"
#include "ide/editor/find/FileSets.h"
#include "ide/settings/AboutMedia.h"
#include "platform/app/List.h"
#include "platform/interface/Menu.h"
#include "platform/storage/EntryRef.h"
#include "platform/storage/Stream.h"
#include "tests/fuzz/SettingsImage.h"
#include "tests/platform/driver/Driver.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vorrelread: can't read %s\n", path);
    std::exit(2);
  }
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the work on a thread of its own and answers every alert that it shows, as a user who
// clicks OK; returns when the work is done.
void AnsweringAlerts(Driver& driver, const std::function<void()>& work) {
  std::atomic<bool> done = false;
  std::thread worker([&] {
    work();
    done = true;
  });
  while (!done) {
    if (driver.FindWindow("Alert")) {
      driver.AnswerAlert("OK");
    } else {
      usleep(200);
    }
  }
  worker.join();
}

// Reads a project file into a new project view, as the project window opens one.
std::unique_ptr<KzProjectView> OpenProject(Driver& driver, const char* path) {
  auto view = std::make_unique<KzProjectView>(QoRect(0, 0, 300, 400), "Project List");
  entry_ref ref;
  if (get_ref_for_path(path, &ref) != QO_OK) return view;
  AnsweringAlerts(driver, [&] {
    KzBlockFile file(&ref);
    file.CreateFile();
    file.OpenForRead(0);
    view->ReadProjectFile(&file);
  });
  return view;
}

void SaveProject(KzProjectView& view, const char* path) {
  std::ofstream(path, std::ios::binary).flush();
  entry_ref ref;
  if (get_ref_for_path(path, &ref) != QO_OK) return;
  KzBlockFile file(&ref);
  if (file.CreateFile() != KzBlockFile::kOk || file.OpenForWrite(0, 0) != KzBlockFile::kOk) return;
  const QoAutolock held(view.FileListLock());
  view.WriteProjectFile(&file);
  file.Close();
}

int ReadProjectFile(const char* path) {
  Driver driver;
  std::unique_ptr<KzProjectView> view = OpenProject(driver, path);
  SaveProject(*view, "saved.proj");
  return 0;
}

// Starts the settings file anew in the working folder, and gives it the image's records.
void InstallSettings(std::string_view image) {
  const fs::path here = fs::current_path();
  for (const char* folder : {"config", "data"}) fs::remove_all(here / folder);
  setenv("XDG_CONFIG_HOME", (here / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (here / "data").c_str(), 1);
  if (PrefsFileInit(kSettingsFileName) != QO_OK) std::exit(2);
  for (const SettingsImageRecord& record : SettingsImage_Read(image)) {
    PrefsFileWrite(record.name.c_str(), record.type, record.bytes.data(),
                   ssize_t(record.bytes.size()));
  }
}

// What the application reads of the settings file as it starts, and what new projects take.
int ReadSettings(const char* path) {
  Driver driver;
  InstallSettings(ReadFile(path));
  AppSettings settings;
  settings.Load();
  settings.ResolveSearchDirectories();
  QoMessage forProject(FourCC("SetD"));
  settings.AddNewProjectSettings(&forProject);
  std::unique_ptr<KzKeyBindingManager> bindings = LoadStoredKeyBindings(false);
  StoredKeyBindingsInHostOrder();
  KzFileSetList fileSets;
  for (int32_t i = 0; i < fileSets.globalSets.CountItems(); ++i) {
    fileSets.globalSets.ItemAt(i)->Entries();
  }
  settings.Save();
  return 0;
}

// An import of the settings window's key-binding panel; once the settings are stored, the menus
// show its shortcuts.
int ReadKeyBindings(const char* path) {
  Driver driver;
  const std::string bytes = ReadFile(path);
  QoMemoryIO stream(static_cast<const void*>(bytes.data()), bytes.size());
  KzKeyBindingManager imported(&stream, false, false);
  if (!imported.ReadBigEndian(&stream) || imported.CountContexts() < kEditorContext) return 0;
  QoMallocIO defaults;
  KzKeyBindingManager::WriteDefaults(&defaults);
  KzKeyBindingManager bindings(&defaults, true, true);
  bindings.CopyFrom(imported);
  for (auto make : {MakeTextWindowMenuBar, MakeProjectMenuBar, MakeMessageWindowMenuBar}) {
    std::unique_ptr<QoMenuBar> bar(make(QoRect(0, 0, 400, 20)));
    MenuShowAlternateKeys(bar.get());
  }
  QoMallocIO exported;
  bindings.WriteBigEndian(&exported);
  return 0;
}

// File sets as the find window takes them from a project and loads one.
int ReadFileSets(const char* path) {
  Driver driver;
  InstallSettings({});
  const std::string bytes = ReadFile(path);
  KzFileSetList fileSets;
  fileSets.SetProjectSets(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
  QoMenu menu("File Sets");
  fileSets.RebuildMenu(&menu, 0);
  for (int32_t i = 0; i < fileSets.projectSets.CountItems(); ++i) {
    KzFileSet* set = fileSets.FindSet(fileSets.projectSets.ItemAt(i)->name.data);
    for (const FileSetEntry& entry : set->Entries()) {
      const char* slash = std::strrchr(entry.path, '/');
      KzSourceFile file(entry.path, (entry.flags & 3) == 3, entry.flags & kFileSetHeader,
                        slash ? slash + 1 : entry.path, nullptr);
    }
  }
  return 0;
}

// Find Definition in one file: each of the names of the seed's text, with and without statics.
int ReadBrowseData(const char* path, const char* textPath) {
  const std::string bytes = ReadFile(path);
  for (const char* name : {"main", "twice", "counter", "limit", "Shape"}) {
    for (bool first : {true, false}) {
      DefinitionSource source;
      source.file = std::make_unique<KzSourceFile>(textPath, false, true, nullptr, nullptr);
      source.browseData.assign(bytes.begin(), bytes.end());
      QoList results;
      KzSourceFileLine::FindDefinition(source, name, first, &results);
      for (int32_t i = 0; i < results.CountItems(); ++i) {
        auto* info = static_cast<InfoStruct*>(results.ItemAt(i));
        delete info->ref;
        delete info;
      }
    }
  }
  return 0;
}

// A compile of the project's first file by a tool that sends the file's records, served by the
// job that the IDE runs for it, with a slot's area and the message window.
int ReadToolRecords(const char* path, const char* projectPath) {
  Driver driver;
  new KzMessageWindow;
  std::unique_ptr<KzProjectView> view = OpenProject(driver, projectPath);
  if (view->FileLines().CountItems() == 0) return 2;
  auto* line = static_cast<KzSourceFileLine*>(view->FileAt(0));
  // As a compile of the project starts it, so that the line takes the browse data.
  line->jobKind = ToolAction::Compile;
  const std::string tool = fs::read_symlink("/proc/self/exe").parent_path() / "vorreltool";
  QoList args;
  args.AddItem(strdup(fs::absolute(path).c_str()));
  void* address;
  const area_id area = create_area("compilearea", &address, kCompileAreaSize, AreaAccess::Read);
  auto* job =
      new KzCompilerObj(line, tool.c_str(), nullptr, &args, true, view.get(), ToolAction::Compile);
  job->SetArea(area);
  if (job->Status() != QO_OK || job->Start() != QO_OK) {
    delete job;
    return 2;
  }
  // The job deletes itself once the tool has ended.
  while (KzCompile::RunningJobs() > 0) usleep(500);
  KzMessageWindow::Instance()->AwaitPostedMessages();
  delete_area(area);
  return 0;
}

int ReadAboutVideo(const char* path) {
  const std::string bytes = ReadFile(path);
  try {
    void* data = std::malloc(bytes.size() + 1);
    std::memcpy(data, bytes.data(), bytes.size());
    MemoryReader reader(data, int32_t(bytes.size()));
    VideoCoder coder(&reader, false, 0, 0);
    // The rows of the about box's bitmap, whose width is a multiple of 4.
    const int32_t bytesPerRow = (coder.Width() + 3) / 4 * 4;
    std::vector<uint8_t> bits(size_t(bytesPerRow) * size_t(coder.Height()));
    while (coder.DecodeNextFrame(bits.data(), bytesPerRow) == QO_OK) {
    }
  } catch (const AboutFailure&) {
  } catch (const std::bad_alloc&) {
  }
  return 0;
}

int ReadAboutSound(const char* path) {
  const std::string bytes = ReadFile(path);
  AiffSound sound(bytes.data(), int32_t(bytes.size()));
  if (KzBufferPlayer* player = sound.Player()) {
    // The stream's buffers: stereo 16-bit frames.
    int16_t slots[2048];
    do {
      std::memset(slots, 0, sizeof slots);
    } while (player->MixInto(slots, sizeof slots));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view reader = argc > 2 ? argv[1] : "";
  const char* input = argc > 2 ? argv[2] : nullptr;
  const char* second = argc > 3 ? argv[3] : nullptr;
  if (reader == "project") return ReadProjectFile(input);
  if (reader == "settings") return ReadSettings(input);
  if (reader == "key-bindings") return ReadKeyBindings(input);
  if (reader == "file-sets") return ReadFileSets(input);
  if (reader == "browse-data" && second) return ReadBrowseData(input, second);
  if (reader == "tool-port" && second) return ReadToolRecords(input, second);
  if (reader == "about-video") return ReadAboutVideo(input);
  if (reader == "about-sound") return ReadAboutSound(input);
  std::fprintf(stderr, "usage: vorrelread READER FILE [TEXT or PROJECT]\n");
  return 2;
}
