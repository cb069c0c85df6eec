// Every file that the IDE returns is a path; one inside the working folder is written relative to
// it. A run that can't list the files or write the makefile leaves the old one as it was.
#include "apps/fabmake/Fabmake.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "apps/fabmake/Makefile.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
#include "platform/kernel/BootVolume.h"
#include "platform/kernel/FourCC.h"
#include "platform/storage/Entry.h"
#include "platform/storage/EntryRef.h"
#include "platform/storage/Path.h"
#include "platform/storage/PendingFile.h"

namespace {

// One property specifier of a scripting request, as the IDE reads it: a field item of type
// 'prop', in host order.
struct PropertySpecifier {
  char property[64];
  int32_t form;
  char data[64];
};
static_assert(sizeof(PropertySpecifier) == 132);
static_assert(offsetof(PropertySpecifier, data) == 68);

constexpr type_code kSpecifierType = FourCC("prop");
constexpr uint32_t kGetVerb = FourCC("get?");
constexpr int32_t kFormDirect = 0;
constexpr int32_t kFormIndex = 3;
constexpr int32_t kFormName = 7;

constexpr char kCantWrite[] = "Can't create 'makefile'";
constexpr std::string_view kSourceExtensions[] = {"c", "cp", "cpp", "c++", "cc", "C", "cxx", "m"};

struct Specifier {
  const char* property;
  int32_t form = kFormDirect;
  std::string_view data = {};
};

// A request for the object that the specifiers name, innermost first, which is the order in
// which a request holds them.
QoMessage Request(std::initializer_list<Specifier> path) {
  QoMessage request(kGetVerb);
  for (const Specifier& each : path) {
    PropertySpecifier record = {};
    std::strncpy(record.property, each.property, sizeof record.property - 1);
    record.form = each.form;
    each.data.copy(record.data, std::min(each.data.size(), sizeof record.data - 1));
    request.AddData("target", kSpecifierType, &record, sizeof record);
  }
  return request;
}

// The error of a run that writes no makefile; its text is shown last.
struct Failure {
  std::string text;
};

void Note(const std::string& text) { std::fprintf(stderr, "%s", text.c_str()); }

// What an answer of references holds.
enum class Refs { List, Missing, OtherType };

Refs ReadRefs(const QoMessage& reply, std::vector<entry_ref>* refs) {
  type_code type;
  int32_t count = 0;
  if (reply.GetInfo("data", &type, &count) != QO_OK)
    // An empty list has no field; a failed request says why.
    return reply.HasInt32("error") ? Refs::Missing : Refs::List;
  if (type != QO_REF_TYPE) return Refs::OtherType;
  for (int32_t i = 0; i < count; ++i) {
    entry_ref ref;
    if (reply.FindRef("data", i, &ref) == QO_OK) refs->push_back(ref);
  }
  return Refs::List;
}

struct Run {
  const QoMessenger& ide;
  const std::string& folder;  // the working folder, ending with '/'
  const ShowProgress& show;
  std::vector<std::string> systemLibraries;  // of QOLIBFILES
  MakeProject project;
  std::optional<std::set<std::string>> systemFiles;  // what "/boot/develop" holds, once asked

  // The path of a reference; nothing, after the message, when the reference leads nowhere.
  std::optional<std::string> PathOf(const entry_ref& ref, const char* notFound,
                                    const char* noPath) {
    QoEntry entry(&ref);
    if (entry.InitCheck() != QO_OK || !entry.Exists()) {
      show(notFound);
      return std::nullopt;
    }
    QoPath path;
    if (entry.GetPath(&path) != QO_OK) {
      show(noPath);
      return std::nullopt;
    }
    return std::string(path.Path());
  }

  // A path as the makefile names it: relative inside the working folder, and never taken for an
  // option or a home folder.
  std::string Relative(const std::string& path) const {
    std::string relative = path.starts_with(folder) ? path.substr(folder.size()) : path;
    return relative.starts_with('-') || relative.starts_with('~') ? "./" + relative : relative;
  }

  static std::string Quoted(const std::string& path) {
    std::optional<std::string> quoted = Makefile_Quote(path);
    if (!quoted) {
      Note("no makefile can name: " + path + "\n");
      throw Failure{kCantWrite};
    }
    return *quoted;
  }

  // The system's headers lie in the "develop" folder of the boot volume, "/boot/develop", which
  // on this host may hold links to them, and the IDE names the files that they lead to.
  bool IsSystemHeader(const std::string& path) {
    const std::string& boot = boot_volume_root();
    std::string name = path.starts_with(boot + "/") ? "/boot" + path.substr(boot.size()) : path;
    size_t second = name.find('/', 1);
    if (second != name.npos && name.compare(second, 9, "/develop/") == 0) return true;
    if (!systemFiles) {
      systemFiles.emplace();
      std::error_code error;
      using Walk = std::filesystem::recursive_directory_iterator;
      for (Walk each(boot + "/develop",
                     std::filesystem::directory_options::follow_directory_symlink, error);
           !error && each != Walk(); each.increment(error)) {
        std::filesystem::path file = std::filesystem::canonical(each->path(), error);
        if (!error) systemFiles->insert(file.string());
        error.clear();
      }
    }
    std::error_code error;
    std::filesystem::path file = std::filesystem::canonical(path, error);
    return !error && systemFiles->contains(file.string());
  }

  void AskProjectName() {
    QoMessage reply;
    std::string name = "Application";
    type_code type = 0;
    const void* data = nullptr;
    ssize_t size = 0;
    QoMessage request = Request({{"name"}, {"project"}});
    if (ide.SendMessage(&request, &reply) != QO_OK) {
      Note("get_project_name::SendMessage\n");
    } else if (reply.GetInfo("data", &type) != QO_OK) {
      Note("get_project_name::GetInfo\n");
    } else if (reply.FindData("data", type, &data, &size) != QO_OK) {
      Note(std::string("get_project_name::FindString, ") + FourCC_Spell(type).text + "\n");
    } else {
      std::string_view bytes(static_cast<const char*>(data), size_t(size));
      name = std::string(bytes.substr(0, bytes.find('\0')));
      name = name.substr(0, name.rfind('.'));
      if (name.empty()) name = "Application";
    }
    project.target = Quoted(Relative(name));
  }

  // Throws when the IDE couldn't list them.
  void AskFiles() {
    QoMessage reply;
    std::vector<entry_ref> refs;
    QoMessage request = Request({{"files"}, {"project"}});
    if (ide.SendMessage(&request, &reply) != QO_OK) throw Failure{"Cannot list files!"};
    switch (ReadRefs(reply, &refs)) {
      case Refs::Missing: throw Failure{"Cannot list files!"};
      case Refs::OtherType: throw Failure{"Files not returned as entry_ref!"};
      case Refs::List: break;
    }
    for (size_t i = 0; i < refs.size(); ++i) {
      std::optional<std::string> path =
          PathOf(refs[i], "Returned file not found?", "Returned file has no path?");
      if (path) AddFile(*path, int32_t(i));
    }
    if (project.records.empty()) show("There are no files!");
  }

  void AddFile(const std::string& path, int32_t position) {
    std::string name = path.substr(path.rfind('/') + 1);
    size_t dot = name.rfind('.');
    if (dot == name.npos) return Note("ignoring: " + path + "\n");
    std::string extension = name.substr(dot);
    MakeRecord record;
    if (extension == ".lib" || extension == ".o") {
      Note("user lib: " + path + "\n");
      record.source = record.linker = Quoted(Relative(path));
    } else if (extension == ".so" || extension == ".a" || extension == ".LIB") {
      if (!name.starts_with("lib")) {
        Note("user lib: " + path + "\n");
        record.linker = Quoted(Relative(path));
      } else if (std::ranges::find(systemLibraries, name) != systemLibraries.end()) {
        return Note("ignoring system lib: " + path + "\n");
      } else {
        Note("user lib: " + path + "\n");
        record.linker = Quoted("-l" + name.substr(3, dot - 3));
      }
      record.source = Quoted(Relative(path));
    } else if (extension.starts_with(".pch")) {
      Note("ignoring: " + path + "\n");
    } else if (extension.starts_with(".rsrc")) {
      Note("resource file: " + path + "\n");
      record.resource = Quoted(Relative(path));
    } else {
      Note("source file:" + path + "\n");
      record.object = Quoted(name.substr(0, dot) + ".o");
      record.source = Quoted(Relative(path));
      if (!AskDependencies(name, extension.substr(1), position, &record)) return;
    }
    project.records.insert(project.records.begin(), std::move(record));
  }

  // False when the source is to be left out.
  bool AskDependencies(const std::string& name, const std::string& extension, int32_t position,
                       MakeRecord* record) {
    // By name, which the IDE finds whatever the files that it couldn't list; a name too long
    // for the request goes by its place in the list.
    int32_t index = position + 1;
    Specifier file =
        name.size() < sizeof PropertySpecifier::data
            ? Specifier{"file", kFormName, name}
            : Specifier{"file", kFormIndex,
                        std::string_view(reinterpret_cast<const char*>(&index), sizeof index)};
    QoMessage reply;
    QoMessage request = Request({{"dependencies"}, file, {"project"}});
    if (ide.SendMessage(&request, &reply) != QO_OK) {
      show("Could not get dependencies!");
      return true;
    }
    std::vector<entry_ref> refs;
    switch (ReadRefs(reply, &refs)) {
      case Refs::Missing: show("Dependencies not returned!"); return false;
      case Refs::OtherType: show("Dependencies are not entry_ref!"); return false;
      case Refs::List:
        // A source that includes nothing, or wasn't compiled yet, has no dependencies; any
        // other file that has none isn't one that a compiler takes.
        if (refs.empty() &&
            std::ranges::find(kSourceExtensions, extension) == std::end(kSourceExtensions)) {
          show("Dependencies not returned!");
          return false;
        }
        break;
    }
    for (const entry_ref& ref : refs) {
      std::optional<std::string> path =
          PathOf(ref, "Could not find dependency", "Could not get dependency path");
      if (!path || (!path->starts_with(folder) && IsSystemHeader(*path))) continue;
      std::string relative = Relative(*path);
      record->dependencies.insert(record->dependencies.begin(), Quoted(relative));
      std::string include = relative.substr(0, relative.rfind('/') + 1);
      if (include.empty()) include = "./";
      include = Quoted(include);
      if (std::ranges::find(project.includeFolders, include) == project.includeFolders.end())
        project.includeFolders.insert(project.includeFolders.begin(), include);
    }
    return true;
  }
};

std::vector<std::string> SystemLibraries() {
  std::vector<std::string> names;
  const char* list = std::getenv("QOLIBFILES");
  std::string_view rest = list ? list : "";
  while (!rest.empty()) {
    size_t end = std::min(rest.find(';'), rest.size());
    if (end > 0) names.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return names;
}

// Writes the text beside the makefile and gives it the name once it is whole and on the disk,
// with the old file's permissions; a makefile that is a link is replaced where it leads.
bool WriteMakefile(const std::string& folder, const std::string& text) {
  std::error_code error;
  std::filesystem::path target = folder + "makefile";
  if (std::filesystem::is_symlink(target, error)) {
    target = std::filesystem::canonical(target, error);
    if (error) return false;
  }
  PendingFile file;
  if (file.Open(target.string(), 0666) != QO_OK) return false;
  struct stat old;
  bool written =
      stat(target.c_str(), &old) != 0 || fchmod(file.Descriptor(), old.st_mode & 07777) == 0;
  written = written && file.Write(text) == QO_OK;
  return written && file.Commit(PendingFile::Durability::OnDisk) == QO_OK;
}

}  // namespace

bool Fabmake_Run(const QoMessenger& ide, const std::string& folder, const ShowProgress& show) {
  if (!ide.IsValid()) {
    show("Can't create messenger");
    return false;
  }
  Run run{ide, folder, show, SystemLibraries(), {}};
  try {
    run.AskProjectName();
    run.AskFiles();
  } catch (const Failure& failure) {
    show(failure.text);
    return false;
  }
  if (!WriteMakefile(folder, Makefile_Text(run.project))) {
    show(kCantWrite);
    return false;
  }
  show("I'm all done!");
  return true;
}
