// fabmake's run against an IDE of the test's own, which answers its scripting requests from a
// model of a project, or answers them badly: the makefile it writes, what make makes of it, and
// the old makefile left as it was whenever the run fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "apps/fabmake/Fabmake.h"
#include "apps/fabmake/Makefile.h"
#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
#include "platform/kernel/BootVolume.h"
#include "platform/kernel/FourCC.h"
#include "platform/storage/EntryRef.h"
#include "tests/platform/driver/Driver.h"

namespace {

namespace fs = std::filesystem;

struct Specifier {
  char property[64];
  int32_t form;
  char data[64];
};

// How the IDE answers one kind of request.
enum class Answer { Right, Error, Nothing, OtherType };

// The IDE's answers, from a project of files and each file's dependencies.
struct Model {
  std::string name = "Hello.proj";
  std::vector<std::string> files;                           // paths
  std::map<std::string, std::vector<std::string>> depends;  // by file name
  Answer names = Answer::Right;
  Answer lists = Answer::Right;
  std::map<std::string, Answer> dependencies;  // by file name; Right when absent
  std::vector<std::string> asked;              // the files whose dependencies were asked, and how
};

class FakeIDE : public QoApplication {
 public:
  FakeIDE() : QoApplication("application/x-kz-Vorrel") {}

  void MessageReceived(QoMessage* message) override {
    if (message->what != FourCC("get?")) return QoApplication::MessageReceived(message);
    std::vector<Specifier> path;
    const void* data;
    ssize_t size;
    for (int32_t i = 0; message->FindData("target", FourCC("prop"), i, &data, &size) == QO_OK; ++i)
      path.push_back(*static_cast<const Specifier*>(data));
    QoMessage reply(FourCC("done"));
    std::lock_guard hold(lock);
    Respond(path, &reply);
    message->SendReply(&reply);
  }

  static inline std::mutex lock;
  static inline Model model;

 private:
  static void AddRefs(QoMessage* reply, const std::vector<std::string>& paths, Answer answer) {
    switch (answer) {
      case Answer::Error: reply->AddInt32("error", -2147454963); return;
      case Answer::Nothing: return;
      case Answer::OtherType: reply->AddString("data", "not a reference"); return;
      case Answer::Right: break;
    }
    for (const std::string& path : paths) {
      entry_ref ref;
      ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), QO_OK) << path;
      reply->AddRef("data", &ref);
    }
  }

  void Respond(const std::vector<Specifier>& path, QoMessage* reply) {
    auto is = [&](size_t i, const char* property) {
      return i < path.size() && std::strcmp(path[i].property, property) == 0 && path[i].form == 0;
    };
    ASSERT_TRUE(is(path.size() - 1, "project"));
    if (path.size() == 2 && is(0, "name")) {
      if (model.names == Answer::Error) reply->AddInt32("error", -1);
      if (model.names == Answer::Right)
        reply->AddData("data", QO_TEXT_TYPE, model.name.data(), model.name.size());
      return;
    }
    if (path.size() == 2 && is(0, "files")) return AddRefs(reply, model.files, model.lists);
    ASSERT_EQ(path.size(), 3u);
    ASSERT_TRUE(is(0, "dependencies"));
    ASSERT_STREQ(path[1].property, "file");
    std::string name;
    if (path[1].form == 7) {
      name = path[1].data;
      model.asked.push_back("name " + name);
    } else {
      ASSERT_EQ(path[1].form, 3);
      int32_t index;
      std::memcpy(&index, path[1].data, sizeof index);
      ASSERT_GE(index, 1);
      ASSERT_LE(size_t(index), model.files.size());
      name = fs::path(model.files[size_t(index - 1)]).filename();
      model.asked.push_back("index " + std::to_string(index));
    }
    auto answer = model.dependencies.find(name);
    AddRefs(reply, model.depends[name],
            answer == model.dependencies.end() ? Answer::Right : answer->second);
  }
};

class FabmakeTest : public testing::Test {
 protected:
  void SetUp() override {
    unsetenv("QOLIBFILES");
    {
      std::lock_guard hold(FakeIDE::lock);
      FakeIDE::model = Model();
    }
    driver.Launch<FakeIDE>();
    fs::create_directories(folder);
  }
  void TearDown() override {
    fs::remove_all(folder);
    for (const fs::path& other : others) fs::remove_all(other);
    // The folder "develop" goes when no other run still uses it.
    std::error_code ignored;
    fs::remove(folder.parent_path(), ignored);
  }

  // A file outside the working folder, and a link to it.
  std::string Linked(const fs::path& link, const fs::path& path) {
    Outside(path);
    fs::create_symlink(path, link);
    others.push_back(link);
    return path.string();
  }

  // A file outside the working folder, removed afterwards with the folder made for it.
  std::string Outside(const fs::path& path) {
    if (!fs::exists(path.parent_path())) {
      fs::create_directories(path.parent_path());
      others.push_back(path.parent_path());
    }
    std::ofstream(path) << "";
    others.push_back(path);
    return path.string();
  }

  // A file of the working folder, made with its folders.
  std::string File(const std::string& name, const std::string& text = "") {
    fs::path path = folder / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
    return path.string();
  }

  Model& model() { return FakeIDE::model; }

  // Runs fabmake in the working folder; the texts it showed.
  bool Run() {
    shown.clear();
    std::string working = folder.string() + "/";
    return Fabmake_Run(QoMessenger("application/x-kz-Vorrel"), working,
                       [&](const std::string& text) { shown.push_back(text); });
  }

  std::string Makefile() {
    std::ifstream in(folder / "makefile");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // What `make -n` prints for a goal, with a prefix header that exists and is older than its
  // source, by more than the host's clock may lose between two files; "(failed)" and the errors
  // when make refuses the makefile.
  std::string DryRun(const std::string& goal = "") {
    File("QoHeaders");
    File("QoHeaders.pch++");
    fs::last_write_time(folder / "QoHeaders",
                        fs::last_write_time(folder / "QoHeaders.pch++") - std::chrono::hours(1));
    std::string command =
        "cd '" + folder.string() + "' && make -n PREFIX=QoHeaders " + goal + " > dry-run.txt 2>&1";
    int status = std::system(command.c_str());
    std::ifstream in(folder / "dry-run.txt");
    std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return status == 0 ? out : "(failed)\n" + out;
  }

  Driver driver;
  // Inside a folder "develop" one below the root, as the system's headers are, whose rule spares
  // the working folder.
  const std::string name = "fabmake" + std::to_string(getpid());
  const fs::path folder = fs::path("/tmp/develop") / name;
  std::vector<std::string> shown;
  std::vector<fs::path> others;
};

TEST(MakefileQuoteTest, QuotesWhatAPathCanHoldAndRefusesTheRest) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain/main.c", "plain/main.c"},
      {"My File.cpp", "My\\ File.cpp"},
      {"a*b?c[d]e~f!{g}.c", "a\\*b\\?c\\[d]e~f!{g}.c"},
      {"über+,.c", "über+,.c"},
  };
  for (auto [path, quoted] : cases) EXPECT_EQ(Makefile_Quote(path), quoted) << path;
  for (const char* unsafe : {"a$b", "a;b", "a&b", "a|b", "a<b", "a>b", "a(b", "a)b", "a#b", "a:b",
                             "a=b", "a%b", "a`b", "a\tb", "a\nb", "a\x7f", "a'b", "a\"b", "a\\b"})
    EXPECT_EQ(Makefile_Quote(unsafe), std::nullopt) << unsafe;
}

// The whole text for a project of one source, as the IDE returns it.
TEST_F(FabmakeTest, WritesTheWholeMakefile) {
  std::string main = File("main.c", "#include \"util.h\"\n");
  std::string header = File("util.h");
  model().files = {main};
  model().depends["main.c"] = {header};
  ASSERT_TRUE(Run());
  EXPECT_EQ(shown.back(), "I'm all done!");
  EXPECT_EQ(Makefile(),
            "#\tMakefile automatically created from project file\n"
            "#\tDon't forget to update if you change your header dependencies\n"
            "\n#\tChange this to set what compiler options you need\n"
            "PREFIX = /boot/develop/headers/qo/QoHeaders\n"
            "CC = kzcc \n"
            "DEBUG = # -sym full\n"
            "DEFINES = \n"
            "COPTS = $(DEFINES) -c -O5 -prefix $(PREFIX) $(DEBUG)\n"
            "PCOPTS = $(DEFINES)\n"
            "LOPTS = -map $(TARGET).xMAP $(DEBUG)\n"
            "RESCOPY = kzrescp\n"
            "\n#\tThis is the file to generate\n"
            "TARGET = Hello\n"
            "\n#\tThis is the objects folder\n"
            "OBJFOLDER = obj\n"
            "\n#\tmain target\n"
            "all:\t$(OBJFOLDER) $(TARGET)\n\n"
            "OBJ = \\\n\t$(OBJFOLDER)/main.o \n\n"
            "#\tInclude paths used\n"
            "INC = -i- \\\n\t-I./ \n\n"
            "$(TARGET):\t$(OBJ)\n"
            "\t$(CC) $(LOPTS) -o $(TARGET) $(OBJ)\n\n"
            "$(OBJFOLDER)/main.o:\tmain.c \\\n\tutil.h \\\n\t$(PREFIX)\n"
            "\t$(CC) $(COPTS) -o $(OBJFOLDER)/main.o $(INC) main.c\n\n"
            "\n#\tPrefix rule\n"
            "$(PREFIX):\t$(PREFIX).pch++\n"
            "\t$(CC) $(PCOPTS) -precompile $(PREFIX) $(PREFIX).pch++\n"
            "\n#\tCreate the folder\n"
            "$(OBJFOLDER):\n\tmkdir $(OBJFOLDER)\n"
            "\nclean:\n\t-rm -rf $(OBJFOLDER) $(TARGET) $(TARGET).xMAP $(TARGET).xSYM\n");
  EXPECT_NE(DryRun().find("kzcc   -c -O5 -prefix QoHeaders  -o obj/main.o -i- -I./  main.c"),
            std::string::npos)
      << DryRun();
}

// Names that make and the shell would split or expand reach the tools whole, each as one
// argument; the clean rule removes what it names and nothing else.
TEST_F(FabmakeTest, NamesWithBlanksAndOtherCharactersReachTheToolsWhole) {
  std::string source = File("my src/a [b] *?.c");
  std::string header = File("my src/h{x}!~.h");
  model().name = "-My src.proj";
  model().files = {source, File("-n.c"), File("~t.c")};
  model().depends["a [b] *?.c"] = {header};
  ASSERT_TRUE(Run());
  std::string text = Makefile();
  EXPECT_NE(text.find("TARGET = ./-My\\ src\n"), std::string::npos) << text;
  EXPECT_NE(text.find("$(OBJFOLDER)/a\\ \\[b]\\ \\*\\?.o:\tmy\\ src/a\\ \\[b]\\ \\*\\?.c "
                      "\\\n\tmy\\ src/h{x}!~.h "),
            std::string::npos)
      << text;
  EXPECT_EQ(DryRun().find("(failed)"), std::string::npos) << DryRun();

  // A compiler that writes down its arguments, one call a line.
  File("record",
       "#!/bin/sh\nfor word in \"$@\"; do printf '%s|' \"$word\"; done >> calls\necho >> calls\n");
  fs::permissions(folder / "record", fs::perms::owner_all);
  std::string command = "cd '" + folder.string() + "' && make -s CC=./record PREFIX=QoHeaders";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(folder / "calls");
  std::vector<std::string> calls;
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  EXPECT_EQ(calls,
            (std::vector<std::string>{
                "-precompile|QoHeaders|QoHeaders.pch++|",
                "-c|-O5|-prefix|QoHeaders|-o|obj/~t.o|-i-|-Imy src/|./~t.c|",
                "-c|-O5|-prefix|QoHeaders|-o|obj/-n.o|-i-|-Imy src/|./-n.c|",
                "-c|-O5|-prefix|QoHeaders|-o|obj/a [b] *?.o|-i-|-Imy src/|my src/a [b] *?.c|",
                "-map|./-My src.xMAP|-o|./-My src|obj/~t.o|obj/-n.o|obj/a [b] *?.o|",
            }));

  File("-My src");
  File("My");
  File("src");
  command = "cd '" + folder.string() + "' && make -s clean";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_FALSE(fs::exists(folder / "-My src"));
  EXPECT_FALSE(fs::exists(folder / "obj"));
  EXPECT_TRUE(fs::exists(folder / "My"));
  EXPECT_TRUE(fs::exists(folder / "src"));
}

// Each kind of project file has its place in the makefile; files newest first, as listed.
TEST_F(FabmakeTest, SortsTheFilesIntoSourcesLibrariesAndResources) {
  setenv("QOLIBFILES", "libqoruntime.a;libqocore.so", true);
  std::vector<std::string> files = {
      File("a.c"),     File("sub/b.cpp"), File("README"),  File("libfoo.so"), File("libqocore.so"),
      File("old.lib"), File("thing.a"),   File("x.pch++"), File("app.rsrc"),  File("notes.txt"),
  };
  model().files = files;
  std::string elsewhere = Outside("/tmp/" + name + "-elsewhere/z.h");
  model().depends["a.c"] = {
      File("sub/one.h"),
      File("sub/two.h"),
      Outside("/tmp/develop/" + name + "-system/y.h"),
      Outside(boot_volume_root() + "/develop/" + name + ".h"),
      Linked(boot_volume_root() + "/develop/" + name + "-link.h", "/tmp/" + name + "-linked/q.h"),
      elsewhere,
  };
  model().depends["b.cpp"] = {File("sub/one.h")};
  model().depends["notes.txt"] = {File("sub/one.h")};
  ASSERT_TRUE(Run());
  std::string text = Makefile();
  EXPECT_NE(text.find("OBJ = \\\n\t$(OBJFOLDER)/notes.o \\\n\t$(OBJFOLDER)/b.o \\\n\t"
                      "$(OBJFOLDER)/a.o \n\n"),
            std::string::npos)
      << text;
  // The folder of two headers comes once.
  EXPECT_NE(text.find("INC = -i- \\\n\t-I/tmp/" + name + "-elsewhere/ \\\n\t-Isub/ \n\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("$(TARGET):\t$(OBJ) app.rsrc\n\t$(CC) $(LOPTS) -o $(TARGET) $(OBJ) thing.a "
                      "old.lib -lfoo\n\t$(RESCOPY) app.rsrc $(TARGET)\n\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("$(OBJFOLDER)/a.o:\ta.c \\\n\t" + elsewhere +
                      " \\\n\tsub/two.h \\\n\t"
                      "sub/one.h \\\n\t$(PREFIX)\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("libqocore"), std::string::npos);
  EXPECT_EQ(text.find("README"), std::string::npos);
  EXPECT_EQ(text.find("x.pch"), std::string::npos);
  EXPECT_EQ(DryRun().find("(failed)"), std::string::npos) << DryRun();
}

// A source that includes nothing, or wasn't compiled yet, keeps its rule; a file whose
// dependencies can't be had is left out, and says why.
TEST_F(FabmakeTest, AsksEachSourcesDependenciesByName) {
  const std::string longName = std::string(70, 'l') + ".c";
  model().files = {File("fresh.c"), File(longName), File("doc.txt"), File("bad.c"), File("odd.c")};
  model().dependencies = {{"fresh.c", Answer::Nothing},
                          {longName, Answer::Nothing},
                          {"doc.txt", Answer::Nothing},
                          {"bad.c", Answer::Error},
                          {"odd.c", Answer::OtherType}};
  ASSERT_TRUE(Run());
  EXPECT_EQ(model().asked, (std::vector<std::string>{"name fresh.c", "index 2", "name doc.txt",
                                                     "name bad.c", "name odd.c"}));
  EXPECT_EQ(shown,
            (std::vector<std::string>{"Dependencies not returned!", "Dependencies not returned!",
                                      "Dependencies are not entry_ref!", "I'm all done!"}));
  std::string text = Makefile();
  EXPECT_NE(text.find("OBJ = \\\n\t$(OBJFOLDER)/" + std::string(70, 'l') +
                      ".o \\\n\t$(OBJFOLDER)/fresh.o \n\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("$(OBJFOLDER)/fresh.o:\tfresh.c \\\n\t$(PREFIX)\n"), std::string::npos);
}

TEST_F(FabmakeTest, AFailedRunLeavesTheOldMakefileAndSaysWhy) {
  struct Case {
    const char* what;
    const char* last;  // the text shown last
    std::function<void(Model& model)> prepare;
  };
  const Case cases[] = {
      {"the files can't be listed", "Cannot list files!",
       [](Model& model) { model.lists = Answer::Error; }},
      {"the files aren't references", "Files not returned as entry_ref!",
       [](Model& model) { model.lists = Answer::OtherType; }},
      {"a name no makefile can hold", "Can't create 'makefile'",
       [&](Model& model) { model.files = {File("$(rm).c")}; }},
      {"a dependency no makefile can hold", "Can't create 'makefile'",
       [&](Model& model) {
         model.files = {File("a.c")};
         model.depends["a.c"] = {File("x;y.h")};
       }},
      {"a project name no makefile can hold", "Can't create 'makefile'",
       [&](Model& model) {
         model.name = "a`b`.proj";
         model.files = {File("a.c")};
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    {
      std::lock_guard hold(FakeIDE::lock);
      model() = Model();
      test.prepare(model());
    }
    File("makefile", "old\n");
    EXPECT_FALSE(Run());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), test.last);
    EXPECT_EQ(Makefile(), "old\n");
  }

  // A makefile that can't be replaced stays, and so does nothing beside it.
  model() = Model();
  model().files = {File("a.c")};
  fs::remove(folder / "makefile");
  fs::create_directory(folder / "makefile");
  EXPECT_FALSE(Run());
  EXPECT_EQ(shown.back(), "Can't create 'makefile'");
  EXPECT_TRUE(fs::is_directory(folder / "makefile"));
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "makefile" || name.find("makefile") == name.npos) << entry.path();
  }

  // Without the IDE, nothing is asked and nothing written.
  shown.clear();
  EXPECT_FALSE(Fabmake_Run(QoMessenger("application/x-vnd.nobody"), folder.string() + "/",
                           [&](const std::string& text) { shown.push_back(text); }));
  EXPECT_EQ(shown, std::vector<std::string>{"Can't create messenger"});
}

// What the run gets by with: a name it can't have, and a project without files.
TEST_F(FabmakeTest, MakesDoWithAMissingNameAndNoFiles) {
  File("makefile", "old\n");
  chmod((folder / "makefile").c_str(), 0640);
  model().names = Answer::Error;
  model().lists = Answer::Nothing;
  ASSERT_TRUE(Run());
  EXPECT_EQ(shown, (std::vector<std::string>{"There are no files!", "I'm all done!"}));
  std::string text = Makefile();
  EXPECT_NE(text.find("TARGET = Application\n"), std::string::npos);
  EXPECT_EQ(text.find("OBJ ="), std::string::npos);
  // The new makefile keeps the old one's permissions.
  struct stat status;
  ASSERT_EQ(stat((folder / "makefile").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);

  // A project of a resource file alone links it into the program.
  model().names = Answer::Nothing;
  model().lists = Answer::Right;
  model().files = {File("only.rsrc")};
  ASSERT_TRUE(Run());
  text = Makefile();
  EXPECT_NE(text.find("TARGET = Application\n"), std::string::npos);
  EXPECT_NE(text.find("OBJ = \n\n"), std::string::npos) << text;
  EXPECT_NE(text.find("$(TARGET):\t$(OBJ) only.rsrc\n\t$(CC) $(LOPTS) -o $(TARGET) $(OBJ)\n\t"
                      "$(RESCOPY) only.rsrc $(TARGET)\n\n"),
            std::string::npos)
      << text;
}

}  // namespace
