// KzccTools: one builder for each compiler (kzccx86, kzccppc), which also precompiles,
// preprocesses, checks syntax and disassembles through kzdisx86 or kzdisppc, and one linker
// (kzldx86, kzldppc). Objects go into a folder beside the project, "(Objects.x86)" or
// "(Objects.ppc)", whose parentheses keep it out of the searches for headers. The options of each
// tool are one text of the project's settings, and a setting runs the tools through the shell,
// whose "###" messages the builder then reads, and after whose compiles it lists the headers
// that each source includes by the compiler's "-make" run.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "ide/addons/KzPlugInLinker.h"
#include "ide/addons/KzProject.h"
#include "ide/addons/ToolMessage.h"
#include "platform/app/List.h"
#include "platform/app/Message.h"
#include "platform/kernel/FourCC.h"
#include "platform/storage/Directory.h"
#include "platform/storage/Entry.h"
#include "platform/storage/FindDirectory.h"
#include "platform/storage/Path.h"
#include "plugins/tools/KzccSettings.h"
#include "plugins/tools/MakeRules.h"
#include "plugins/tools/ToolMessages.h"

namespace {

struct Processor {
  const char* compiler;
  const char* linker;
  const char* disassembler;
  const char* objects;  // the project's folder of objects
  const char* targetName;
};

constexpr Processor kProcessors[] = {
    {"kzccx86", "kzldx86", "kzdisx86", "(Objects.x86)", "x86 Program (kzldx86)"},
    {"kzccppc", "kzldppc", "kzdisppc", "(Objects.ppc)", "PowerPC Program (kzldppc)"},
};

char* Copy(const std::string& text) { return strdup(text.c_str()); }

// A tool of the suite where the IDE finds it: in the "tools" folder of the IDE's folder, which
// holds this image in "plugins/Prefs_add_ons", else in the system's programs folder, else in the
// IDE's fixed tools folder. Empty when none has it.
std::string ToolPath(const char* name) {
  std::vector<std::string> folders;
  Dl_info image = {};
  if (dladdr(reinterpret_cast<void*>(&ToolPath), &image) && image.dli_fname) {
    std::filesystem::path ide = std::filesystem::path(image.dli_fname).parent_path();
    ide = ide.parent_path().parent_path();
    folders.push_back(ide / "tools");
  }
  QoPath programs;
  if (find_directory(QO_BIN_DIRECTORY, &programs, true) == QO_OK)
    folders.push_back(programs.Path());
  folders.push_back("/boot/apps/Orvane/tools");
  for (const std::string& folder : folders) {
    std::string path = folder + "/" + name;
    QoEntry tool(path.c_str(), true);
    if (tool.InitCheck() == QO_OK && tool.IsFile()) return tool.HostPath();
  }
  return {};
}

// The text of one setting of the project; empty when it has none.
std::string ReadSetting(KzProject* project, const std::string& name) {
  if (!project) return {};
  QoMessage settings;
  project->GetPrefs(kKzccSettingsType, &settings);
  const void* data;
  ssize_t size;
  if (settings.FindData(name.c_str(), kKzccSettingsType, 0, &data, &size) != QO_OK) return {};
  std::string text(static_cast<const char*>(data), size_t(size));
  return text.substr(0, text.find('\0'));
}

void AppendWords(QoList* args, const std::string& text) {
  std::istringstream words(text);
  std::string word;
  while (words >> word) args->AddItem(Copy(word));
}

std::string LeafName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The project's folder and its name without the extension, worked out from the project file's
// reference. An add-on asks it for every file of a make, so the answer is kept until the project
// tells of an event (each command that builds is one) or its file is found under another reference.
class ProjectPlace {
 public:
  // False without a project file.
  bool Find(KzProject* project, std::string* folder, std::string* stem) {
    entry_ref ref;
    if (!project || project->GetProjectRef(&ref) != QO_OK) return false;
    std::lock_guard hold(mutex);
    if (!known || ref != knownRef) {
      if (!Work(ref)) return false;
      knownRef = std::move(ref);
      known = true;
    }
    *folder = knownFolder;
    *stem = knownStem;
    return true;
  }

  void Forget() {
    std::lock_guard hold(mutex);
    known = false;
  }

 private:
  bool Work(const entry_ref& ref) {
    QoEntry entry(&ref);
    QoPath path;
    if (entry.GetPath(&path) != QO_OK) return false;
    std::string full = path.Path();
    size_t slash = full.rfind('/');
    knownFolder = full.substr(0, slash);
    std::string name = full.substr(slash + 1);
    knownStem = name.substr(0, name.rfind('.'));
    if (knownStem.empty()) knownStem = name;
    return true;
  }

  std::mutex mutex;
  bool known = false;
  entry_ref knownRef;
  std::string knownFolder, knownStem;
};

// Answers the add-on's part of the interface alike for builders and linkers: the project it was
// last told of, its settings and its messages.
template <class Base>
class KzccPlugIn : public Base {
 public:
  explicit KzccPlugIn(const Processor& processor) : processor(processor) {}

  const char* GetLinkerName() override { return processor.linker; }
  int32_t GetActions2() override { return 0; }
  uint32_t IsIDEAware() override {
    return ReadSetting(project, kKzccShellSetting).empty() ? KzIdeAware::SpeaksPort : 0;
  }
  uint32_t GetPrefsType() override { return kKzccSettingsType; }
  bool ValidatePrefs(QoMessage* settings) override {
    bool changed = false;
    for (const std::string& name : {KzccSettingName(OwnTool()), std::string(kKzccShellSetting)}) {
      if (settings->HasData(name.c_str(), kKzccSettingsType)) continue;
      settings->AddData(name.c_str(), kKzccSettingsType, "", 1, false);
      changed = true;
    }
    return changed;
  }
  status_t BuildPrecompileArgs(QoList*, const ProjectFileRecord*) override { return QO_ERROR; }
  status_t BuildCompileArgs(QoList*, int32_t, const ProjectFileRecord*) override {
    return QO_ERROR;
  }
  status_t BuildPostLinkArgs(QoList*, const ProjectFileRecord*) override { return QO_ERROR; }
  bool NeedsBuild(const ProjectFileRecord*, int32_t, int32_t, time_t) override { return false; }
  status_t ParseMessages(const char* text, QoList* messages) override {
    for (ToolMessage* record : ToolMessages_Parse(text ? text : "")) messages->AddItem(record);
    return QO_OK;
  }
  status_t GetCodeDataSizes(const char*, int32_t* code, int32_t* data) override {
    *code = -1;
    *data = -1;
    return QO_OK;
  }
  status_t GetDependencies(const char*, QoList*) override { return QO_ERROR; }
  void GetObjectFileRef(const ProjectFileRecord*, QoList*) override {}
  void ProjectChanged(int32_t kind, KzProject* changed) override {
    place.Forget();
    if (kind == KzProjectEvent::Closing && changed == project)
      project = nullptr;
    else if (changed && kind != KzProjectEvent::Closing)
      project = changed;
  }

 protected:
  virtual const char* OwnTool() = 0;

  // The object of a source file; empty when the project has no file yet.
  std::string ObjectPath(const ProjectFileRecord* file) {
    std::string folder, stem;
    if (!file || !*file->path || !place.Find(project, &folder, &stem)) return {};
    return folder + "/" + processor.objects + "/" + LeafName(file->path) + ".o";
  }

  const Processor& processor;
  KzProject* project = nullptr;
  ProjectPlace place;
};

class KzccBuilder : public KzccPlugIn<KzPlugInBuilder> {
 public:
  using KzccPlugIn::KzccPlugIn;

  status_t GetToolName(char* buffer, int32_t size, int32_t, int32_t action) override {
    const char* tool =
        action == ToolAction::Disassemble ? processor.disassembler : processor.compiler;
    if (size < 1 || std::strlen(tool) >= size_t(size)) return QO_ERROR;
    std::strcpy(buffer, tool);
    return QO_OK;
  }
  int32_t GetActions() override {
    return ToolAction::Precompile | ToolAction::Compile | ToolAction::Preprocess |
           ToolAction::CheckSyntax | ToolAction::Disassemble;
  }

  status_t BuildPrecompileArgs(QoList* args, const ProjectFileRecord* file) override {
    std::string object = ObjectPath(file);
    if (object.empty() || !MakeObjectFolder(object)) return QO_ERROR;
    AppendWords(args, ReadSetting(project, KzccSettingName(processor.compiler)));
    args->AddItem(Copy("-precompile"));
    args->AddItem(Copy(object.substr(0, object.size() - 2) + ".pch"));
    args->AddItem(Copy(file->path));
    return QO_OK;
  }

  status_t BuildCompileArgs(QoList* args, int32_t action, const ProjectFileRecord* file) override {
    if (action == ToolAction::Precompile) return BuildPrecompileArgs(args, file);
    std::string object = ObjectPath(file);
    if (object.empty()) return QO_ERROR;
    if (action == ToolAction::Disassemble) {
      args->AddItem(Copy(object));
      return QO_OK;
    }
    AppendWords(args, ReadSetting(project, KzccSettingName(processor.compiler)));
    switch (action) {
      case ToolAction::Compile:
        if (!MakeObjectFolder(object)) return QO_ERROR;
        args->AddItem(Copy("-c"));
        args->AddItem(Copy("-o"));
        args->AddItem(Copy(object));
        break;
      case ToolAction::Preprocess: args->AddItem(Copy("-E")); break;
      case ToolAction::CheckSyntax: args->AddItem(Copy("-nocodegen")); break;
      default: return QO_ERROR;
    }
    args->AddItem(Copy(file->path));
    return QO_OK;
  }

  // A compile is owed too when its object has gone. A make keeps what this look found for its
  // test of the objects against the link's output.
  bool NeedsBuild(const ProjectFileRecord* file, int32_t, int32_t action, time_t) override {
    if (action != ToolAction::Compile || file->fileKind != ProjectFileKind::Source) return false;
    std::string object = ObjectPath(file);
    struct stat status;
    return !object.empty() && QoEntry(object.c_str()).GetKeptStat(&status) != QO_OK;
  }

  // What the source includes, as the compiler's "-make" run with the compile's options lists it.
  // The IDE asks this after a compile through the shell, which tells it nothing of the headers.
  status_t GetDependencies(const char* path, QoList* refs) override {
    std::string tool = ToolPath(processor.compiler);
    if (!path || !*path || tool.empty()) return QO_ERROR;
    std::vector<std::string> arguments;
    std::istringstream words(ReadSetting(project, KzccSettingName(processor.compiler)));
    for (std::string word; words >> word;) arguments.push_back(word);
    arguments.insert(arguments.end(), {"-make", path});
    std::string rule;
    std::vector<std::string> headers;
    if (!MakeRules_Run(tool, arguments, &rule) || !MakeRules_Prerequisites(rule, &headers))
      return QO_ERROR;
    for (const std::string& header : headers) {
      auto* ref = new entry_ref;
      if (get_ref_for_path(header.c_str(), ref) == QO_OK)
        refs->AddItem(ref);
      else
        delete ref;
    }
    return QO_OK;
  }

  void GetObjectFileRef(const ProjectFileRecord* file, QoList* paths) override {
    if (file->fileKind != ProjectFileKind::Source) return;
    std::string object = ObjectPath(file);
    if (!object.empty()) paths->AddItem(Copy(object));
  }

 protected:
  const char* OwnTool() override { return processor.compiler; }

 private:
  static bool MakeObjectFolder(const std::string& object) {
    std::string folder = object.substr(0, object.rfind('/'));
    return create_directory(folder.c_str()) == QO_OK;
  }
};

class KzccLinker : public KzccPlugIn<KzPlugInLinker> {
 public:
  using KzccPlugIn::KzccPlugIn;

  status_t GetToolName(char* buffer, int32_t size, int32_t, int32_t) override {
    if (size < 1 || std::strlen(processor.linker) >= size_t(size)) return QO_ERROR;
    std::strcpy(buffer, processor.linker);
    return QO_OK;
  }
  int32_t GetActions() override { return ToolAction::Link; }
  const char* GetTargetName() override { return processor.targetName; }

  // The options, every file's objects and every library in project order, then the output.
  void BuildArgv(QoList* args) override {
    AppendWords(args, ReadSetting(project, KzccSettingName(processor.linker)));
    int32_t count = project ? project->CountFiles() : 0;
    for (int32_t i = 0; i < count; i++) {
      ProjectFileRecord file = {};
      QoList objects;
      if (!project->GetFileAndObjects(&file, &objects, i)) continue;
      for (int32_t j = 0; j < objects.CountItems(); j++) args->AddItem(objects.ItemAt(j));
      if (file.fileKind == ProjectFileKind::Library && *file.path) args->AddItem(Copy(file.path));
    }
    args->AddItem(Copy("-o"));
    args->AddItem(Copy(OutputPath()));
  }

  void GetOutputRef(entry_ref* out) override {
    std::string path = OutputPath();
    *out = entry_ref();
    if (!path.empty()) get_ref_for_path(path.c_str(), out);
  }

  void Request(int32_t, int32_t) override {}
  bool CanRun() override { return true; }

  void Launch(bool) override {
    entry_ref output;
    GetOutputRef(&output);
    if (project) project->Launch(&output);
  }

 protected:
  const char* OwnTool() override { return processor.linker; }

 private:
  std::string OutputPath() {
    std::string folder, stem;
    if (!place.Find(project, &folder, &stem)) return {};
    return folder + "/" + stem;
  }
};

}  // namespace

// An image offers one linker at most, so the same source makes two images: KzccTools with both
// builders and the linker of KZCC_LINKER, and KzccToolsppc with PowerPC's linker alone.
extern "C" {

#ifdef KZCC_BUILDERS
__attribute__((visibility("default"))) status_t MakePlugInBuilder(int32_t index,
                                                                  KzPlugInBuilder** out) {
  if (index < 0 || index >= int32_t(std::size(kProcessors))) return QO_ERROR;
  *out = new KzccBuilder(kProcessors[index]);
  return QO_OK;
}
#endif

__attribute__((visibility("default"))) status_t MakePlugInLinker(KzPlugInLinker** out) {
  *out = new KzccLinker(kProcessors[KZCC_LINKER]);
  return QO_OK;
}

}  // extern "C"
