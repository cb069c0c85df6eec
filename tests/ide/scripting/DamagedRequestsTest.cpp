// Scripting requests from another program to Vorrel as it is installed, damaged in every way a
// client can damage them: unknown verbs, specifiers that are missing, of the wrong size or type,
// unended, out of range or deeper than the object, "data" of the wrong type, and pointers, which
// mean nothing outside their own process. Each is answered with its status, within a bound, and
// Vorrel still answers a good request afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "ide/app/scripting/ScriptHandler.h"
#include "ide/app/support/IdeStatus.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
#include "platform/storage/EntryRef.h"
#include "tests/ide/scriptrequests/Specifiers.h"
#include "tests/platform/driver/Driver.h"

// Starts the program as a child process on a throwaway project and sends it scripting messages
// through a QoMessenger, as another program would. SetUp builds the project, spawns the child and
// polls until a good request is answered; TearDown kills the child before it removes the folder.
// The test lists its requests as Case entries, and CheckAnswers puts each through Ask, which
// bounds the wait, then compares the reply and checks that the child still runs. The same checks
// run against the application's messenger and then against the project window's, which is itself
// fetched by a scripting request.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr char kIDE[] = "application/x-kz-Vorrel";
// Longer than any answer takes: a request that waits this long has hung its sender.
constexpr auto kAnswerBound = std::chrono::seconds(20);

// Gives the whole file as text for failure messages. A file that can't be opened gives an empty
// string, because the iterator is then at its end from the start.
std::string Read(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// One damaged request and what it must be answered with.
struct Case {
  const char* what;
  // Builds the request only when its turn comes. The lambdas may capture locals by reference, so a
  // list of cases must not outlive the test body that made it.
  std::function<QoMessage()> make;
  // Compared only when the reply's code is kScriptReply; a case that expects another code puts
  // QO_OK here as a filler.
  status_t status;                // the reply's "error"
  uint32_t reply = kScriptReply;  // the reply's code
};

class DamagedRequestsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The variables are set before the driver's application starts and before the spawn, so this
    // process and the child, which gets environ, see the same values. The process id in the name
    // keeps test runs that overlap apart.
    setenv("QOOS_SESSION", ("scripting-" + std::to_string(getpid())).c_str(), true);
    setenv("QT_QPA_PLATFORM", "offscreen", true);
    // Both folders lie under root, so whatever is written below them goes when TearDown removes
    // root.
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), true);
    setenv("HOME", root.c_str(), true);
    fs::create_directories(project);
    driver.Launch([] { return std::make_unique<QoApplication>("application/x-vnd.test-script"); });
    // The single quotes keep a path with spaces as one word for the shell.
    const std::string stationery =
        std::string(MAKE_STATIONERY) + " '" + (project / "Demo.proj").string() + "' main.c x86";
    ASSERT_EQ(std::system(stationery.c_str()), 0);
    std::ofstream(project / "main.c") << "int main(void) { return 0; }\n";
    // This file exists on disk but isn't given to the stationery command, which names main.c
    // alone. The case that removes a file the project lacks depends on that.
    std::ofstream(project / "other.c") << "int other;\n";
    // The exec makes the program take over the shell's process, so the id that posix_spawn stores
    // is the program's own. Without it, SIGKILL would hit the shell and could leave the program
    // running. The cd lets Demo.proj be given as a relative name, and the log is what failure
    // messages quote.
    const std::string command = "cd '" + project.string() + "' && exec '" VORREL "' Demo.proj > '" +
                                (root / "vorrel.log").string() + "' 2>&1";
    const char* arguments[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    ASSERT_EQ(
        posix_spawn(&vorrel, "/bin/sh", nullptr, nullptr, const_cast<char**>(arguments), environ),
        0);
    // The program needs time to start and open its project. Each try makes a new messenger, and an
    // answer counts only if it carries text data, so an error reply sent before the project is
    // open keeps the wait going.
    driver.WaitFor("the project in Vorrel", [&] {
      ide = QoMessenger(kIDE);
      QoMessage reply;
      const QoMessage request = Request(kVerbGet, {Specifier("name"), Specifier("project")});
      return ide.IsValid() && ide.SendMessage(&request, &reply) == QO_OK &&
             reply.HasData(kScriptDataField, QO_TEXT_TYPE);
    });
  }
  void TearDown() override {
    // An id of 0 must not reach kill, which would then signal the test's own process group. It is
    // 0 if nothing was spawned or if Ask has already ended the child.
    if (vorrel > 0) {
      kill(vorrel, SIGKILL);
      // Waits until the child is really gone, so that it can't write into the folder while it is
      // being removed.
      waitpid(vorrel, nullptr, 0);
    }
    fs::remove_all(root);
  }

  // Sends the request and waits for the answer, at most kAnswerBound; false when none came.
  bool Ask(const QoMessenger& to, const QoMessage& request, QoMessage* reply) {
    // The blocking send runs on its own thread so that the wait can have a limit. The messenger
    // and the request are captured by value, and the reply travels back through the future, so the
    // thread touches nothing of the caller's.
    auto answer = std::async(std::launch::async, [to, request] {
      QoMessage got;
      const status_t sent = to.SendMessage(&request, &got);
      return std::make_pair(sent, got);
    });
    if (answer.wait_for(kAnswerBound) != std::future_status::ready) {
      // The sender's thread is let go with Vorrel, which the test then ends.
      kill(vorrel, SIGKILL);
      waitpid(vorrel, nullptr, 0);
      // Marks the child as gone: Alive then says false, and TearDown doesn't signal an id that the
      // system may have given to another process.
      vorrel = 0;
      // A future from std::async waits for its task when it is destroyed, so returning early would
      // not get round a stuck send. It is the kill above that must free it.
      answer.wait();
      return false;
    }
    const auto [sent, got] = answer.get();
    *reply = got;
    // A send that fails also counts as no answer, though the reply has been filled in by then.
    // After a timeout the reply is left as it was.
    return sent == QO_OK;
  }

  // With WNOHANG, waitpid returns 0 while the child runs. Once it has ended the call returns its
  // id, or -1 if it was already collected, and both read as not alive.
  bool Alive() { return vorrel > 0 && waitpid(vorrel, nullptr, WNOHANG) == 0; }

  // A missing answer or a dead child ends the loop, since later cases would tell nothing; a wrong
  // code or status is only noted and the next case still runs.
  void CheckAnswers(const QoMessenger& to, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      QoMessage reply;
      ASSERT_TRUE(Ask(to, c.make(), &reply)) << "no answer; " << Read(root / "vorrel.log");
      EXPECT_EQ(reply.what, c.reply);
      if (c.reply == kScriptReply) {
        // A reply with no error field reads as QO_OK, so leaving the field out counts as success.
        EXPECT_EQ(reply.GetInt32(kScriptErrorField, QO_OK), c.status)
            << std::hex << reply.GetInt32(kScriptErrorField, QO_OK);
      }
      // Checked after each case, because the program could answer and then die; the failure is
      // thus reported under the case that caused it.
      ASSERT_TRUE(Alive()) << Read(root / "vorrel.log");
    }
    // A good request is still answered.
    QoMessage reply;
    // This goes to the application even when the cases went to the window.
    ASSERT_TRUE(Ask(ide, Request(kVerbGet, {Specifier("name"), Specifier("project")}), &reply));
    const char* name = nullptr;
    ssize_t size = 0;
    ASSERT_EQ(reply.FindData(kScriptDataField, QO_TEXT_TYPE, (const void**)&name, &size), QO_OK);
    // The string is built from the reported size, so the data must be exactly the 9 characters of
    // the name; a counted terminating zero would make the comparison fail.
    EXPECT_EQ(std::string(name, size_t(size)), "Demo.proj");
  }

  // Must stay declared before project, which is built from it: members are initialized in the
  // order of their declaration.
  const fs::path root = fs::path(testing::TempDir()) / ("scripting-" + std::to_string(getpid()));
  const fs::path project = root / "Demo";
  Driver driver;
  QoMessenger ide;
  pid_t vorrel = 0;
};

// "data" as a file reference, of a file of the project's folder.
QoMessage WithRef(QoMessage request, const fs::path& file) {
  // The request is the function's own copy, so a temporary from Request can be passed in and comes
  // back with the field added.
  entry_ref ref;
  get_ref_for_path(file.c_str(), &ref);
  request.AddRef(kScriptDataField, &ref);
  return request;
}

TEST_F(DamagedRequestsTest, TheApplicationAndTheProjectAnswerEachWithItsStatus) {
  const PropertySpecifier projectSpec = Specifier("project");
  const std::vector<Case> cases = {
      // Verbs
      {"a code that is no verb goes to the kit, which answers that nobody took it",
       [&] { return Request(FourCC("zzz?"), {Specifier("name")}); }, QO_OK, QO_NO_REPLY},
      {"a verb that the application doesn't handle", [&] { return Request(kVerbDelete, {}); },
       kStatusVerbNotHandled},
      {"a verb that the project doesn't handle", [&] { return Request(kVerbCount, {projectSpec}); },
       kStatusVerbNotHandled},
      {"a verb that a file doesn't handle",
       [&] {
         // Specifiers run from the innermost outwards: this one addresses file 1 of the project,
         // so the verb reaches a file and not the project that handles it.
         return Request(kVerbMakeProject, {ByIndex("file", 1), projectSpec});
       },
       kStatusVerbNotHandled},
      {"a value that can't be set", [&] { return Request(kVerbSet, {Specifier("name")}); },
       kStatusReadOnlyProperty},
      {"a list of files that can't be set",
       [&] {
         // Unlike the name above, which answers kStatusReadOnlyProperty, the list answers a plain
         // -1.
         return Request(kVerbSet, {Specifier("files"), projectSpec});
       },
       -1},
      // Specifiers
      {"a property that nothing has", [&] { return Request(kVerbGet, {Specifier("nothing")}); },
       kStatusNoSuchObject},
      {"a specifier of the wrong size",
       [&] {
         QoMessage request(kVerbGet);
         const std::string bytes(100, 'n');
         request.AddData(kScriptTargetField, kPropertySpecifierType, bytes.data(), bytes.size());
         return request;
       },
       kStatusNoSuchObject},
      {"a specifier one byte short",
       [&] {
         QoMessage request(kVerbGet);
         const PropertySpecifier name = Specifier("name");
         // The content is good and the type is right; only the size is off by one, so a reader has
         // to compare the size exactly.
         request.AddData(kScriptTargetField, kPropertySpecifierType, &name, sizeof name - 1);
         return request;
       },
       kStatusNoSuchObject},
      {"a target of another type",
       [&] {
         QoMessage request(kVerbGet);
         request.AddString(kScriptTargetField, "name");
         return request;
       },
       kStatusNoSuchObject},
      {"a property without its end",
       [&] {
         PropertySpecifier name = Specifier("name");
         // Specifier leaves a zero in the last byte, so the whole array is overwritten here. Code
         // that took it for a C string would read on into the fields behind it.
         std::memset(name.property, 'n', sizeof name.property);
         return Request(kVerbGet, {name});
       },
       kStatusNoSuchObject},
      {"a name without its end",
       [&] {
         PropertySpecifier file = ByName("file", "main.c");
         std::memset(file.data, 'm', sizeof file.data);
         return Request(kVerbGet, {file, projectSpec});
       },
       kStatusNoSuchObject},
      {"a good specifier behind a damaged one",
       [&] {
         QoMessage request(kVerbGet);
         const std::string bytes(7, 'x');
         const PropertySpecifier name = Specifier("name");
         // The damaged item goes in first, which makes it the innermost. The two items under this
         // one field differ in size, 7 bytes against a whole specifier, and both are added with
         // false as the last argument.
         request.AddData(kScriptTargetField, kPropertySpecifierType, bytes.data(), bytes.size(),
                         false);
         request.AddData(kScriptTargetField, kPropertySpecifierType, &name, sizeof name, false);
         return request;
       },
       kStatusNoSuchObject},
      {"a form that nothing knows",
       [&] {
         return Request(kVerbGet, {Specifier("file", 99), projectSpec});
       },
       kStatusNoSuchObject},
      {"an index past the files",
       [&] {
         return Request(kVerbGet, {ByIndex("file", 999), projectSpec});
       },
       kStatusNoSuchObject},
      {"an index of 0",
       [&] {
         // File indexes start at 1, as in the case above that addresses file 1, so 0 lies just
         // below the range.
         return Request(kVerbGet, {ByIndex("file", 0), projectSpec});
       },
       kStatusNoSuchObject},
      {"a negative index",
       [&] {
         // ByIndex copies the raw bytes of the number; read as unsigned, -7 would be 4294967289.
         return Request(kVerbGet, {ByIndex("property", -7), projectSpec});
       },
       kStatusNoSuchObject},
      {"a numbered property past the application's",
       [&] { return Request(kVerbGet, {ByIndex("property", 40)}); }, kStatusNoSuchObject},
      {"a file that the project lacks",
       [&] {
         return Request(kVerbGet, {ByName("file", "absent.c"), projectSpec});
       },
       kStatusNoSuchObject},
      {"a project by another name",
       [&] {
         // The name alone would be answerable; the path fails at its outermost step, the project.
         return Request(kVerbGet, {Specifier("name"), ByName("project", "Other.proj")});
       },
       kStatusNoSuchObject},
      {"a path deeper than its object",
       [&] {
         return Request(kVerbGet, {ByIndex("entry_ref", 1), Specifier("name"),
                                   Specifier("messenger"), projectSpec});
       },
       kStatusNoSuchObject},
      {"a path through a value",
       [&] {
         // From the outside in this reads project, name, files: the name exists, but it is a value
         // with nothing below it.
         return Request(kVerbGet, {Specifier("files"), Specifier("name"), projectSpec});
       },
       kStatusNoSuchObject},
      // Data
      {"adding without data", [&] { return Request(kVerbCreate, {projectSpec}); },
       kStatusNoScriptData},
      {"adding a number",
       [&] {
         QoMessage request = Request(kVerbCreate, {projectSpec});
         request.AddInt32(kScriptDataField, 5);
         return request;
       },
       kStatusBadScriptData},
      {"adding a reference that is one byte short",
       [&] {
         QoMessage request = Request(kVerbCreate, {projectSpec});
         const std::string bytes(7, 'r');
         request.AddData(kScriptDataField, QO_REF_TYPE, bytes.data(), bytes.size());
         return request;
       },
       kStatusBadScriptData},
      {"adding a folder", [&] { return WithRef(Request(kVerbCreate, {projectSpec}), project); },
       kStatusBadScriptData},
      {"adding a path that leads nowhere",
       [&] {
         QoMessage request = Request(kVerbCreate, {projectSpec});
         // SetUp doesn't create gone.c. Text is there, so the answer is bad data and not missing
         // data.
         request.AddString(kScriptDataField, (project / "gone.c").c_str());
         return request;
       },
       kStatusBadScriptData},
      {"adding a pointer, which is no data from another program",
       [&] {
         QoMessage request = Request(kVerbCreate, {projectSpec});
         // The address means something in this process alone. The answer is kStatusNoScriptData,
         // as if the field were absent, whereas the number above gives kStatusBadScriptData.
         request.AddPointer(kScriptDataField, &request);
         return request;
       },
       kStatusNoScriptData},
      {"removing a pointer",
       [&] {
         QoMessage request = Request(kVerbDelete, {Specifier("file"), projectSpec});
         request.AddPointer(kScriptDataField, &request);
         return request;
       },
       kStatusNoScriptData},
      {"removing a file that the project lacks",
       [&] {
         return WithRef(Request(kVerbDelete, {Specifier("file"), projectSpec}),
                        project / "other.c");
       },
       -1},
      {"the dependencies of a file named by data of the wrong type",
       [&] {
         // Here the specifier names no file; the data has to say which one, and a float can't.
         QoMessage request = Request(kVerbGet, {Specifier("file"), projectSpec});
         request.AddFloat(kScriptDataField, 1.5f);
         return request;
       },
       kStatusBadScriptData},
  };
  CheckAnswers(ide, cases);

  // A make answers once its build has ended, with how it ended, and so does one with nothing
  // left to do.
  for (int make = 0; make < 2; ++make) {
    QoMessage reply;
    ASSERT_TRUE(Ask(ide, Request(kVerbMakeProject, {projectSpec}), &reply)) << make;
    EXPECT_EQ(reply.what, kScriptReply);
    const status_t status = reply.GetInt32(kScriptErrorField, QO_OK);
    // Each of the three ways a build may end is accepted, so the test doesn't depend on whether
    // main.c compiles on this machine. The build must still end within kAnswerBound.
    EXPECT_TRUE(status == QO_OK || status == kStatusBuildErrors || status == kStatusBuildWarnings)
        << std::hex << status;
  }

  // Straight to the project window, whose own specifiers begin below the project.
  QoMessage reply;
  ASSERT_TRUE(Ask(ide, Request(kVerbGet, {Specifier("messenger"), projectSpec}), &reply));
  QoMessenger window;
  ASSERT_EQ(reply.FindMessenger(kScriptDataField, &window), QO_OK);
  // The paths below leave projectSpec out, because the window already stands for the project; an
  // empty path addresses the project itself.
  CheckAnswers(window,
               {
                   {"a code that is no verb", [&] { return Request(FourCC("zzz?"), {}); }, QO_OK,
                    QO_NO_REPLY},
                   {"a verb that the window doesn't handle", [&] { return Request(kVerbSave, {}); },
                    kStatusVerbNotHandled},
                   {"an index past the files",
                    [&] { return Request(kVerbGet, {ByIndex("file", 999)}); }, kStatusNoSuchObject},
                   {"a specifier of the wrong size",
                    [&] {
                      QoMessage request(kVerbGet);
                      // The 5 bytes are the four letters and their terminating zero: a proper C
                      // string, but not a whole specifier.
                      request.AddData(kScriptTargetField, kPropertySpecifierType, "file", 5);
                      return request;
                    },
                    kStatusNoSuchObject},
                   {"adding a pointer",
                    [&] {
                      QoMessage request = Request(kVerbCreate, {});
                      request.AddPointer(kScriptDataField, &request);
                      return request;
                    },
                    kStatusNoScriptData},
               });
}

}  // namespace
