// Saves of the IDE under faults: a project, a text, a copy of a text and the settings, each saved
// by a child process that strace ends with SIGKILL at the first, a middle and the last of the
// save's writes, or whose writes it fails with a full disk or an I/O error from one of them on.
// A kill leaves the old file or the new one under the name, never a cut one; a failed write leaves
// the old one and the user is told. The settings file's records are proven as one set.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Test programs that run at the same time must not find each other's applications.
const int kOwnSession = setenv("QOOS_SESSION", std::to_string(getpid()).c_str(), true);

// The file's bytes; a file that isn't there is told from an empty one.
std::string Read(const fs::path& path) {
  if (!fs::exists(path)) return "(no file)";
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Outcome {
  bool killed = false;
  int exitCode = -1;
  std::string output;  // what the child printed
  std::vector<std::string> alerts;
  int calls = 0;  // the traced calls that strace saw
  std::string trace;
};

// How strace is to treat the child: the call that it counts and, with `inject`, what it does to
// one of them. strace counts each kind of call apart.
struct Fault {
  std::string call;    // e.g. "pwrite64"
  std::string inject;  // e.g. "signal=KILL:when=3", or empty for none
};

// A document saved by the child, as the test sees it.
struct Document {
  std::vector<std::string> child;  // the child's arguments
  fs::path file;                   // the file under the name
  std::vector<fs::path> traced;    // the paths whose writes are the save's
  std::string alert;               // how the failure's alert begins
  std::function<void()> restore;   // lays out the old state again
};

class SavesUnderFaultsTest : public testing::Test {
 protected:
  SavesUnderFaultsTest() {
    std::string pattern = (fs::temp_directory_path() / "saves-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("HOME", root_.c_str(), 1);
  }
  ~SavesUnderFaultsTest() override { fs::remove_all(root_); }

  // Runs the child under strace, tracing only what touches the paths.
  Outcome Run(const std::vector<std::string>& child, const Fault& fault,
              const std::vector<fs::path>& paths) {
    const fs::path trace = root_ / "trace";
    const fs::path output = root_ / "output";
    // Descriptors are shown with their paths.
    std::vector<std::string> command = {
        "strace",      "-f", "-qq",          "-y", "-e",
        "signal=none", "-o", trace.string(), "-e", "trace=" + fault.call};
    if (!fault.inject.empty()) {
      command.insert(command.end(), {"-e", "inject=" + fault.call + ":" + fault.inject});
    }
    for (const fs::path& path : paths) command.insert(command.end(), {"-P", path.string()});
    command.push_back(SAVE_CHILD_PATH);
    command.insert(command.end(), child.begin(), child.end());

    const pid_t pid = fork();
    if (pid == 0) {
      const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 1);
      dup2(out, 2);
      std::vector<char*> argv;
      for (std::string& word : command) argv.push_back(word.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome outcome;
    outcome.output = Read(output);
    // strace ends as its child did: a signal's end is 128 and the signal.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.killed = outcome.exitCode == 128 + SIGKILL || WIFSIGNALED(status);
    std::istringstream lines(outcome.output);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("alert: ")) outcome.alerts.push_back(line.substr(7));
    }
    const std::regex call("\\b" + fault.call + "\\(");
    outcome.trace = Read(trace);
    std::istringstream traced(outcome.trace);
    for (std::string line; std::getline(traced, line);) {
      if (std::regex_search(line, call)) ++outcome.calls;
    }
    return outcome;
  }

  // The calls at which a fault is tried: the first, a middle and the last.
  static std::set<int> FirstMiddleLast(int calls) { return {1, (calls + 1) / 2, calls}; }

  // Kills the save at its first, middle and last write, then fails them with a full disk and with
  // an I/O error.
  void ProveSaves(const Document& document) {
    document.restore();
    const std::string old = Read(document.file);
    const Fault count{"pwrite64", ""};
    const Outcome clean = Run(document.child, count, document.traced);
    ASSERT_EQ(clean.exitCode, 0) << clean.output;
    EXPECT_TRUE(clean.alerts.empty()) << clean.output;
    ASSERT_GT(clean.calls, 0) << "the save wrote nothing where the test looks";
    const std::string written = Read(document.file);
    ASSERT_NE(written, old);

    for (const int call : FirstMiddleLast(clean.calls)) {
      document.restore();
      const Outcome killed =
          Run(document.child, {count.call, "signal=KILL:when=" + std::to_string(call)},
              document.traced);
      EXPECT_TRUE(killed.killed) << "write " << call << ": " << killed.output;
      const std::string left = Read(document.file);
      EXPECT_TRUE(left == old || left == written)
          << "killed at write " << call << " of " << clean.calls << ", the file holds "
          << left.size() << " bytes, the old one " << old.size() << ", the new one "
          << written.size();
    }
    // A full disk from the first, a middle or the last write on, and an I/O error in the middle.
    std::vector<std::pair<std::string, int>> failures;
    for (const int call : FirstMiddleLast(clean.calls)) failures.emplace_back("ENOSPC", call);
    failures.emplace_back("EIO", (clean.calls + 1) / 2);
    for (const auto& [error, call] : failures) {
      document.restore();
      const Outcome failed = Run(
          document.child, {count.call, "error=" + error + ":when=" + std::to_string(call) + "+"},
          document.traced);
      EXPECT_EQ(failed.exitCode, 0) << failed.output;
      EXPECT_EQ(Read(document.file), old) << error << " from write " << call;
      ASSERT_EQ(failed.alerts.size(), 1u)
          << error << " from write " << call << ": " << failed.output;
      EXPECT_EQ(failed.alerts[0].rfind(document.alert, 0), 0u) << failed.alerts[0];
    }
  }

  fs::path root_;
};

TEST_F(SavesUnderFaultsTest, AProjectIsTheOldOrTheNewOneAndAFailedWriteIsReported) {
  const fs::path folder = root_ / "project";
  // A project of 20 files that grows by 200, past several windows of the block file.
  for (int i = 0; i < 20; ++i) Write(folder / "src" / ("f" + std::to_string(i) + ".c"), "int x;\n");
  const Outcome made = Run({"new-project", folder.string()}, {"write", ""}, {});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  const std::string oldProject = Read(folder / "Demo.proj");
  ASSERT_FALSE(oldProject.empty());
  Document document;
  document.child = {"project", folder.string()};
  document.file = folder / "Demo.proj";
  document.traced = {folder / ".Demo.proj.saving", folder / "Demo.proj"};
  document.alert = "An error occurred while saving the project file.\\n";
  document.restore = [&] {
    fs::remove_all(folder / "more");
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().string().starts_with(".")) fs::remove(entry.path());
    }
    for (int i = 0; i < 200; ++i) Write(folder / "more" / ("g" + std::to_string(i) + ".c"), "");
    Write(document.file, oldProject);
  };
  ProveSaves(document);
}

TEST_F(SavesUnderFaultsTest, AddingFilesToAProjectLooksUpEachFileOnce) {
  const fs::path folder = root_ / "growing";
  for (int i = 0; i < 20; ++i) Write(folder / "src" / ("f" + std::to_string(i) + ".c"), "int x;\n");
  ASSERT_EQ(Run({"new-project", folder.string()}, {"write", ""}, {}).exitCode, 0);
  const std::string project = Read(folder / "Demo.proj");
  // The links that the host resolves in adding the files: a file looked up against every line
  // makes five times the files cost twenty-five times the calls.
  const auto callsToAdd = [&](int files) {
    fs::remove_all(folder / "more");
    for (int i = 0; i < files; ++i) Write(folder / "more" / ("g" + std::to_string(i) + ".c"), "");
    Write(folder / "Demo.proj", project);
    const Outcome added = Run({"project", folder.string()}, {"readlink", ""}, {});
    EXPECT_EQ(added.exitCode, 0) << added.output;
    return added.calls;
  };
  const int few = callsToAdd(50);
  const int many = callsToAdd(250);
  ASSERT_GT(few, 0);
  EXPECT_LT(many, 8 * few) << "50 files: " << few << " calls, 250 files: " << many;
}

TEST_F(SavesUnderFaultsTest, ATextSavedAsItselfUnderANewNameOrAsACopyIsTheOldOrTheNewOne) {
  const fs::path folder = root_ / "text";
  std::string source;
  for (int i = 0; i < 5000; ++i) source += "int line" + std::to_string(i) + ";\n";
  struct Way {
    const char* kind;
    const char* saved;  // the file that the save writes
    bool there;         // whether it is there before
  };
  for (const Way way : {Way{"text", "source.c", true}, Way{"save-as", "chosen.c", false},
                        Way{"save-as", "chosen.c", true}, Way{"copy", "chosen.c", true},
                        Way{"copy", "chosen.c", false}}) {
    SCOPED_TRACE(std::string(way.kind) + (way.there ? " over a file" : " to a new name"));
    Document document;
    document.child = {way.kind, folder.string()};
    document.file = folder / way.saved;
    for (int i = 0; i < 4; ++i) {
      document.traced.push_back(folder / "tmp" / ("kztmp" + std::to_string(i)));
    }
    document.alert =
        std::string("An error ocurred while saving the file \u201C") + way.saved + "\u201D";
    document.restore = [&] {
      fs::remove_all(folder);
      fs::create_directories(folder / "tmp");
      Write(folder / "source.c", source);
      if (way.there && document.file != folder / "source.c") {
        Write(document.file, "the chosen file's own text\n");
      }
    };
    ProveSaves(document);
  }
}

TEST_F(SavesUnderFaultsTest, AKeyBindingExportIsTheOldOrTheNewFileAndAFailedWriteIsReported) {
  const fs::path folder = root_ / "bindings";
  const fs::path exported = folder / "Vorrel Key Bindings";
  Document document;
  document.child = {"export", folder.string()};
  document.file = exported;
  document.traced = {folder / ".Vorrel Key Bindings.saving"};
  document.alert = "Couldn't export the key bindings to \u201CVorrel Key Bindings\u201D.\\n";
  document.restore = [&] {
    fs::remove_all(folder);
    Write(exported, "an older export\n");
  };
  ProveSaves(document);
}

// The files that took a name in a trace and were not on the disk before, or whose name was not on
// the disk after: "sync" counts for every file, a sync of the descriptor for its file or folder.
std::vector<std::string> NamedBeforeOrAfterTheDisk(const std::string& trace) {
  const std::regex syncAll(R"(\bsync\(\))");
  const std::regex syncOne(R"(\bf(?:data)?sync\(\d+<([^>]*)>)");
  const std::regex renamed(
      R"re(\brename(?:at2?)?\((?:AT_FDCWD, )?"([^"]*)", (?:AT_FDCWD, )?"([^"]*)"(?:, \w+)?\) = 0)re");
  struct Rename {
    std::string from, to;
    size_t at;
  };
  std::vector<std::string> synced;  // in order; empty for a sync of everything
  std::vector<Rename> renames;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, syncAll)) {
      synced.emplace_back();
    } else if (std::regex_search(line, match, syncOne)) {
      synced.push_back(match[1]);
    } else if (std::regex_search(line, match, renamed)) {
      renames.push_back({match[1], match[2], synced.size()});
    }
  }
  const auto syncs = [&](size_t from, size_t to, const std::string& path) {
    for (size_t i = from; i < to; ++i) {
      if (synced[i].empty() || synced[i] == path) return true;
    }
    return false;
  };
  std::vector<std::string> faults;
  for (const Rename& rename : renames) {
    if (!syncs(0, rename.at, rename.from)) faults.push_back(rename.to + " before its file");
    const std::string folder = fs::path(rename.to).parent_path().string();
    if (!syncs(rename.at, synced.size(), folder)) faults.push_back(rename.to + " after its name");
  }
  return faults;
}

TEST_F(SavesUnderFaultsTest, EverySaveIsOnTheDiskBeforeItTakesItsNameAndTheNameAfter) {
  const Fault calls{"fsync,fdatasync,sync,rename,renameat,renameat2", ""};
  const fs::path project = root_ / "project", text = root_ / "text";
  for (int i = 0; i < 3; ++i) Write(project / "src" / ("f" + std::to_string(i) + ".c"), "int x;\n");
  Write(project / "more" / "g.c", "");
  Write(root_ / "bindings" / "Vorrel Key Bindings", "an older export\n");
  const std::vector<std::vector<std::string>> saves = {{"new-project", project.string()},
                                                       {"project", project.string()},
                                                       {"text", text.string()},
                                                       {"save-as", text.string()},
                                                       {"copy", text.string()},
                                                       {"export", (root_ / "bindings").string()},
                                                       {"settings", "3000"}};
  for (const std::vector<std::string>& save : saves) {
    SCOPED_TRACE(save[0]);
    fs::create_directories(text / "tmp");
    Write(text / "source.c", "int x;\n");
    Write(text / "chosen.c", "int y;\n");
    const Outcome saved = Run(save, calls, {});
    ASSERT_EQ(saved.exitCode, 0) << saved.output;
    ASSERT_NE(saved.trace.find("rename"), std::string::npos) << saved.trace;
    EXPECT_EQ(NamedBeforeOrAfterTheDisk(saved.trace), std::vector<std::string>{}) << saved.trace;
  }
}

// Which sync of a file or folder, counted among the syncs of its thread as strace counts them, is
// the last one in a trace; 0 for none.
int LastSyncOf(const std::string& trace, const fs::path& synced) {
  const std::regex sync(R"(^(\d+) +fsync\(\d+<([^>]*)>)");
  std::map<std::string, int> counts;  // by thread
  int last = 0;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, sync)) continue;
    const int count = ++counts[match[1]];
    if (fs::path(match[2].str()) == synced) last = count;
  }
  return last;
}

// A project whose bytes the disk refuses as they are synced is not saved: the user is told, and the
// old file stays.
TEST_F(SavesUnderFaultsTest, AProjectThatCantBePutOnTheDiskIsReportedAndTheOldOneKept) {
  const fs::path folder = root_ / "project";
  const auto restore = [&] {
    fs::remove_all(folder);
    fs::remove_all(root_ / "data");
    Write(folder / "src" / "f.c", "int x;\n");
    Write(folder / "more" / "g.c", "");
    ASSERT_EQ(Run({"new-project", folder.string()}, {"write", ""}, {}).exitCode, 0);
  };
  restore();
  const Outcome clean = Run({"project", folder.string()}, {"fsync", ""}, {});
  ASSERT_EQ(clean.exitCode, 0) << clean.output;
  const int fileSync = LastSyncOf(clean.trace, folder / ".Demo.proj.saving");
  ASSERT_GT(fileSync, 0) << clean.trace;

  restore();
  const std::string old = Read(folder / "Demo.proj");
  const Outcome failed = Run({"project", folder.string()},
                             {"fsync", "error=EIO:when=" + std::to_string(fileSync)}, {});
  EXPECT_EQ(failed.exitCode, 0) << failed.output;
  ASSERT_EQ(failed.alerts.size(), 1u) << failed.output;
  EXPECT_EQ(failed.alerts[0].rfind("An error occurred while saving the project file.", 0), 0u)
      << failed.alerts[0];
  EXPECT_EQ(Read(folder / "Demo.proj"), old);
}

// A save whose new name can't be put on the disk is told to the user, and the new file stays under
// the name: it is the whole new one, and the old one is gone already.
TEST_F(SavesUnderFaultsTest, ANameThatCantBePutOnTheDiskIsReportedAndTheFileKept) {
  const fs::path project = root_ / "project", text = root_ / "text", bindings = root_ / "bindings";
  const fs::path settings = root_ / "config" / "qoos" / "Orvane";
  struct Save {
    std::vector<std::string> child;
    fs::path file;
    std::function<void()> restore;
  };
  const auto restoreText = [&] {
    fs::remove_all(text);
    fs::create_directories(text / "tmp");
    Write(text / "source.c", "int x;\n");
    Write(text / "chosen.c", "int y;\n");
  };
  const std::vector<Save> saves = {
      {{"project", project.string()},
       project / "Demo.proj",
       [&] {
         fs::remove_all(project);
         Write(project / "src" / "f.c", "int x;\n");
         Write(project / "more" / "g.c", "");
         ASSERT_EQ(Run({"new-project", project.string()}, {"write", ""}, {}).exitCode, 0);
       }},
      {{"copy", text.string()}, text / "chosen.c", restoreText},
      {{"export", bindings.string()},
       bindings / "Vorrel Key Bindings",
       [&] {
         fs::remove_all(bindings);
         Write(bindings / "Vorrel Key Bindings", "an older export\n");
       }},
      {{"settings", "3000"}, settings / "Vorrel_Prefs", [&] { fs::remove_all(root_ / "config"); }},
  };
  // The attribute store starts empty for each run, so that both make the same syncs.
  const auto restore = [&](const Save& save) {
    save.restore();
    fs::remove_all(root_ / "data");
  };
  for (const Save& save : saves) {
    SCOPED_TRACE(save.child[0]);
    restore(save);
    const std::string old = Read(save.file);
    const Outcome clean = Run(save.child, {"fsync", ""}, {});
    ASSERT_EQ(clean.exitCode, 0) << clean.output;
    ASSERT_TRUE(clean.alerts.empty()) << clean.output;
    const int folderSync = LastSyncOf(clean.trace, save.file.parent_path());
    ASSERT_GT(folderSync, 0) << clean.trace;

    restore(save);
    const Outcome failed =
        Run(save.child, {"fsync", "error=EIO:when=" + std::to_string(folderSync)}, {});
    EXPECT_EQ(failed.exitCode, 0) << failed.output;
    EXPECT_EQ(failed.alerts.size(), 1u) << failed.output;
    const std::string left = Read(save.file);
    EXPECT_NE(left, "(no file)");
    EXPECT_NE(left, old);
  }
}

// The settings file's records, each by its name: the attribute's type and value, a long value
// read from the store that holds it.
std::map<std::string, std::string> SettingsRecords(const fs::path& root) {
  const fs::path file = root / "config/qoos/Orvane/Vorrel_Prefs";
  std::map<std::string, std::string> records;
  std::string names(65536, '\0');
  const ssize_t size = listxattr(file.c_str(), names.data(), names.size());
  for (size_t at = 0; size > 0 && at < size_t(size); at += std::strlen(names.c_str() + at) + 1) {
    const std::string name = names.c_str() + at;
    std::string value(65536, '\0');
    const ssize_t length = getxattr(file.c_str(), name.c_str(), value.data(), value.size());
    if (length < 0) continue;
    value.resize(size_t(length));
    if (value.size() > 4 && value[4] == '@') {
      value = value.substr(0, 4) + Read(root / "data/qoos/attributes" / value.substr(5));
    }
    records[name] = value;
  }
  return records;
}

// Copies folders with their attributes.
void CopyAll(const std::vector<fs::path>& from, const fs::path& to) {
  fs::create_directories(to);
  std::string command = "cp -a";
  for (const fs::path& folder : from) command += " '" + folder.string() + "'";
  ASSERT_EQ(std::system((command + " '" + to.string() + "'").c_str()), 0) << command;
}

using Records = std::map<std::string, std::string>;

// The first record, by name, that one set has and the other lacks or holds otherwise.
std::string FirstDifference(const Records& a, const Records& b) {
  std::set<std::string> names;
  for (const Records* set : {&a, &b}) {
    for (const auto& [name, value] : *set) names.insert(name);
  }
  for (const std::string& name : names) {
    const auto found = a.find(name), other = b.find(name);
    if ((found == a.end()) != (other == b.end()) ||
        (found != a.end() && found->second != other->second)) {
      return name;
    }
  }
  return "none";
}

// Whether the records are the whole old set or the whole new one.
testing::AssertionResult OldOrNew(const Records& records, const Records& old,
                                  const Records& written) {
  if (records == old || records == written) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "the records are neither the old set (" << FirstDifference(records, old)
         << " differs) nor the new one (" << FirstDifference(records, written) << " differs)";
}

TEST_F(SavesUnderFaultsTest, TheSettingsAreTheOldSetOrTheNewOneAndAFailedWriteIsReported) {
  const fs::path settings = root_ / "config/qoos/Orvane/Vorrel_Prefs";
  // The save writes a new file beside the settings file, which then replaces it.
  const std::vector<fs::path> traced = {settings,
                                        root_ / "config/qoos/Orvane/.Vorrel_Prefs.saving"};
  const fs::path backup = root_ / "backup";
  // The old settings hold a long generic record, which the new ones shorten.
  const Outcome made = Run({"settings", "3000"}, {"fsetxattr", ""}, {});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  CopyAll({root_ / "config", root_ / "data"}, backup);
  const auto restore = [&] {
    fs::remove_all(root_ / "config");
    fs::remove_all(root_ / "data");
    CopyAll({backup / "config", backup / "data"}, root_);
  };
  const auto old = SettingsRecords(root_);
  const Fault count{"fsetxattr", ""};
  const Outcome clean = Run({"settings", "500"}, count, traced);
  ASSERT_EQ(clean.exitCode, 0) << clean.output;
  EXPECT_TRUE(clean.alerts.empty()) << clean.output;
  ASSERT_GT(clean.calls, 0);
  const auto written = SettingsRecords(root_);
  ASSERT_NE(old.at("user.qoos.GenericPrefs"), written.at("user.qoos.GenericPrefs"));
  ASSERT_NE(old.at("user.qoos.FontPrefs"), written.at("user.qoos.FontPrefs"));

  // A kill at every change: each record written, each one removed, and the replacing of the file.
  for (const char* kind : {"fsetxattr", "fremovexattr", "rename"}) {
    restore();
    const int calls = Run({"settings", "500"}, {kind, ""}, traced).calls;
    if (std::string(kind) != "fremovexattr") {
      EXPECT_GT(calls, 0) << kind;
    }
    for (int call = 1; call <= calls; ++call) {
      restore();
      const Outcome killed =
          Run({"settings", "500"}, {kind, "signal=KILL:when=" + std::to_string(call)}, traced);
      EXPECT_TRUE(killed.killed) << kind << " " << call << ": " << killed.output;
      EXPECT_TRUE(OldOrNew(SettingsRecords(root_), old, written))
          << "killed at " << kind << " " << call << " of " << calls;
    }
  }
  // A full disk from the first, a middle or the last change on.
  for (const int call : FirstMiddleLast(clean.calls)) {
    restore();
    const Outcome failed =
        Run({"settings", "500"}, {count.call, "error=ENOSPC:when=" + std::to_string(call) + "+"},
            traced);
    EXPECT_EQ(failed.exitCode, 0) << failed.output;
    EXPECT_TRUE(OldOrNew(SettingsRecords(root_), old, old)) << "ENOSPC from call " << call;
    ASSERT_EQ(failed.alerts.size(), 1u) << "ENOSPC from call " << call << ": " << failed.output;
    EXPECT_EQ(failed.alerts[0].rfind("An error occurred while saving the settings file.\\n", 0), 0u)
        << failed.alerts[0];
  }
}

}  // namespace
