// Threads, semaphores, ports, areas, images and attributes. tests/common/host/IdeModeTest.cpp uses
// ports and areas between two programs as well.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/kernel/Area.h"
#include "platform/kernel/Attribute.h"
#include "platform/kernel/BootVolume.h"
#include "platform/kernel/Image.h"
#include "platform/kernel/Port.h"

namespace {

using Work = std::function<int32_t()>;

// Long enough for another thread to block, most of the time; no test depends on it.
constexpr bigtime_t kMoment = 20'000;

// The thread gets the address of work, so work must live until the thread has ended. The thread
// starts suspended and runs after resume_thread, or once Join waits for it.
thread_id Spawn(Work& work, const char* name = "worker") {
  return spawn_thread([](void* data) { return (*static_cast<Work*>(data))(); }, name,
                      QO_NORMAL_PRIORITY, &work);
}

status_t Join(thread_id thread) {
  status_t exitValue = QO_ERROR;
  EXPECT_EQ(wait_for_thread(thread, &exitValue), QO_OK);
  return exitValue;
}

// What `blocked` returns on a thread of its own, when `wake` is done to that thread.
status_t Wake(Work blocked, const std::function<void(thread_id)>& wake) {
  // blocked is this function's own copy and lives until Join returns, as Spawn needs. The snooze
  // only makes it likely that the thread already waits; the result must be the same if it doesn't
  // yet.
  thread_id thread = Spawn(blocked);
  resume_thread(thread);
  snooze(kMoment);
  wake(thread);
  return Join(thread);
}

// Takes one message and drops its bytes. Errors are negative and share the result with the code,
// so codes read this way must not be negative.
int32_t ReadCode(port_id port) {
  int32_t code;
  int32_t size = read_port(port, &code, nullptr, 0);
  return size < 0 ? size : code;
}

// The shell stays suspended until it is resumed or joined. The count of 3 ends the arguments,
// whereas a null ends the environment. CODE is for scripts to read: exit $CODE gives 42.
thread_id LoadShell(const char* command) {
  const char* arguments[] = {"/bin/sh", "-c", command};
  const char* environment[] = {"CODE=42", "PATH=/bin:/usr/bin", nullptr};
  return load_image(3, arguments, environment);
}

// The process group of the process whose command line is `command`, words split by blanks; 0 when
// there is none.
pid_t FindGroupOf(const std::string& command) {
  // /proc puts a zero byte after each word of a command line, the last one too, so "sleep 6007" is
  // looked for as sleep, zero, 6007, zero.
  std::string wanted = command;
  std::replace(wanted.begin(), wanted.end(), ' ', '\0');
  for (const auto& process : std::filesystem::directory_iterator("/proc")) {
    std::ifstream cmdline(process.path() / "cmdline");
    std::string line((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    if (line != wanted + '\0') continue;
    std::ifstream stat(process.path() / "stat");
    // The name may itself hold blanks and brackets, so the fields are read from after the last
    // bracket: 812 (sleep) S 811 811 gives group 811.
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // pid (name) state ppid pgrp ...
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    char state;
    pid_t parent, group;
    if (fields >> state >> parent >> group) return group;
  }
  return 0;
}

TEST(Threads, StartSuspendedAndAreFoundWhileTheyLive) {
  int32_t runs = 0;
  Work work = [&] { return atomic_add(&runs, 1), find_thread(nullptr); };
  thread_id thread = Spawn(work, "builder");
  snooze(kMoment);
  EXPECT_EQ(atomic_add(&runs, 0), 0);
  EXPECT_EQ(find_thread("builder"), thread);
  // Join starts the thread, which nothing has resumed, and gets the thread's own id as its exit
  // value. After that the thread is found neither by name nor by id.
  EXPECT_EQ(Join(thread), thread);
  EXPECT_EQ(find_thread("builder"), QO_NAME_NOT_FOUND);
  EXPECT_EQ(resume_thread(thread), QO_BAD_THREAD_ID);

  // Killed before it ever ran, so runs stays at 1.
  thread = Spawn(work);
  kill_thread(thread);
  EXPECT_EQ(Join(thread), QO_CANCELED);
  EXPECT_EQ(runs, 1);
}

TEST(Threads, AreKilledWhereverTheyWait) {
  port_id port = create_port(1, "empty");
  sem_id sem = create_sem(0, "none");
  thread_id child = LoadShell("exec sleep 600");
  // Each blocks in a different call. The third also starts the child, since waiting for a
  // suspended thread does, so the kill below finds it running: QO_INTERRUPTED, not QO_CANCELED.
  for (const Work& wait : std::initializer_list<Work>{
           [&] { return ReadCode(port); }, [&] { return acquire_sem(sem); },
           [&] { return wait_for_thread(child, nullptr); }, [] { return snooze(600'000'000); }}) {
    EXPECT_EQ(Wake(wait, kill_thread), QO_CANCELED);
  }
  kill_thread(child);
  EXPECT_EQ(Join(child), QO_INTERRUPTED);
  delete_port(port);
}

TEST(Semaphores, CountAndFailWhenDeleted) {
  sem_id sem = create_sem(1, "one");
  Work acquire = [&] { return acquire_sem(sem); };
  // Takes the only count, so the next acquire blocks until release_sem. That one leaves the count
  // at 0 again, and the last blocks until the deletion.
  EXPECT_EQ(acquire(), QO_OK);
  EXPECT_EQ(Wake(acquire, [&](thread_id) { release_sem(sem); }), QO_OK);
  EXPECT_EQ(Wake(acquire, [&](thread_id) { delete_sem(sem); }), QO_BAD_SEM_ID);
  EXPECT_EQ(release_sem(sem), QO_BAD_SEM_ID);
}

TEST(Ports, KeepMessagesWholeAndInOrder) {
  port_id port = create_port(4, "queue");
  ASSERT_GT(port, 0);
  Work writer = [&] {
    // Sizes run from 0 to 6. The port holds only 4 messages, so the writer has to wait for the
    // reader.
    for (int32_t code = 0; code < 500; ++code) write_port(port, code, "abcdef", size_t(code % 7));
    return QO_OK;
  };
  thread_id thread = Spawn(writer);
  resume_thread(thread);
  for (int32_t expected = 0, code; expected < 500; ++expected) {
    // Shorter than the longest message. Code 6 sends abcdef, of which abcd is read; the rest is
    // dropped and must not turn up in the next read.
    char bytes[4];
    ASSERT_LE(port_count(port), 4);
    int32_t size = read_port(port, &code, bytes, sizeof bytes);
    ASSERT_EQ(code, expected);
    ASSERT_EQ(std::string(bytes, size_t(size)), std::string("abcd").substr(0, size_t(code % 7)));
  }
  Join(thread);
  EXPECT_EQ(Wake([&] { return ReadCode(port); }, [&](thread_id) { delete_port(port); }),
            QO_BAD_PORT_ID);
  EXPECT_EQ(write_port(port, 1, nullptr, 0), QO_BAD_PORT_ID);
  EXPECT_EQ(write_port(-1, 1, nullptr, 0), QO_BAD_PORT_ID);
}

TEST(Ports, DieWithTheirCreator) {
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  port_id port;
  pid_t creator = fork();
  if (creator == 0) {
    port = create_port(1, "doomed");
    write_port(port, 7, nullptr, 0);
    // Sends the id only when the message is in the port, then stays alive, since the port goes
    // with its process. _exit keeps this child from going on with the tests.
    if (write(channel[1], &port, sizeof port) > 0) pause();
    _exit(1);
  }
  ASSERT_EQ(read(channel[0], &port, sizeof port), ssize_t(sizeof port));
  EXPECT_EQ(clone_area("no area", nullptr, AreaAccess::Read, port), QO_BAD_VALUE);
  EXPECT_EQ(ReadCode(port), 7);
  // SIGKILL gives the creator no chance to delete the port itself, yet the blocked reader must
  // still wake.
  EXPECT_EQ(Wake([&] { return ReadCode(port); }, [&](thread_id) { kill(creator, SIGKILL); }),
            QO_BAD_PORT_ID);
  waitpid(creator, nullptr, 0);
}

TEST(Areas, GrowThroughAWritableClone) {
  void *original, *copy;
  EXPECT_EQ(create_area("odd", &original, 100, AreaAccess::Read), QO_BAD_VALUE);
  area_id area = create_area("area", &original, QO_PAGE_SIZE, AreaAccess::Read);
  area_id clone = clone_area("clone", &copy, AreaAccess::ReadWrite, area);
  // The clone may write though the original was made for reading, and an area grows but doesn't
  // shrink. The byte written is the first of the third page, beyond the original's first size.
  ASSERT_EQ(resize_area(clone, 3 * QO_PAGE_SIZE), QO_OK);
  EXPECT_EQ(resize_area(clone, QO_PAGE_SIZE), QO_BAD_VALUE);
  static_cast<char*>(copy)[2 * QO_PAGE_SIZE] = 'x';
  EXPECT_EQ(delete_area(clone), QO_OK);

  area_info info;
  ASSERT_EQ(get_area_info(area, &info), QO_OK);
  EXPECT_EQ(info.size, 3 * QO_PAGE_SIZE);
  // Still the address from create_area: the original has grown where it was.
  EXPECT_EQ(static_cast<char*>(original)[2 * QO_PAGE_SIZE], 'x');
  delete_area(area);
  EXPECT_EQ(clone_area("late", &copy, AreaAccess::Read, area), QO_BAD_VALUE);
}

// The counts of what this process holds, by which a test finds ports or areas left behind.
TEST(PortsAndAreas, AreCountedWhileTheyLive) {
  // The tests before may have left some, so only differences count. A clone is an area of its own,
  // hence the 2 below.
  int32_t ports = count_ports(), areas = count_areas();
  port_id port = create_port(2, "counted");
  void* address;
  area_id area = create_area("counted", &address, QO_PAGE_SIZE, AreaAccess::Read);
  area_id clone = clone_area("clone", &address, AreaAccess::Read, area);
  ASSERT_GT(port, 0);
  ASSERT_GE(clone, 0);
  EXPECT_EQ(count_ports(), ports + 1);
  EXPECT_EQ(count_areas(), areas + 2);
  EXPECT_EQ(create_port(0, "refused"), QO_BAD_VALUE);
  EXPECT_EQ(count_ports(), ports + 1);
  delete_area(clone);
  delete_area(area);
  delete_port(port);
  EXPECT_EQ(count_ports(), ports);
  EXPECT_EQ(count_areas(), areas);
}

TEST(PortsAndAreas, AreHiddenFromOtherUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can become another user";
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  // The other user's process must not know the two from before a fork.
  pid_t stranger = fork();
  if (stranger == 0) {
    constexpr uid_t kNobody = 65534;
    int32_t ids[2];
    // The read waits until the parent has made both and sent their ids. The group changes first,
    // because after setuid the process no longer may. The first step that fails ends the chain and
    // gives exit code 1.
    bool refused = read(channel[0], ids, sizeof ids) == ssize_t(sizeof ids) &&
                   setgid(kNobody) == 0 && setuid(kNobody) == 0 &&
                   write_port(ids[0], 1, nullptr, 0) == QO_BAD_PORT_ID &&
                   clone_area("stolen", nullptr, AreaAccess::Read, ids[1]) == QO_BAD_VALUE;
    _exit(refused ? 0 : 1);
  }
  int32_t ids[] = {create_port(1, "private"),
                   create_area("private", nullptr, QO_PAGE_SIZE, AreaAccess::ReadWrite)};
  ASSERT_EQ(write(channel[1], ids, sizeof ids), ssize_t(sizeof ids));
  int status = -1;
  waitpid(stranger, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(port_count(ids[0]), 0);
  delete_port(ids[0]);
  delete_area(ids[1]);
}

TEST(Images, RunOnlyWhenResumed) {
  thread_id program = LoadShell("exit $CODE");
  thread_id unwanted = LoadShell("exit 0");
  // Comes before the shell has started and still counts: Join gives QO_INTERRUPTED, not the 0 of
  // the script.
  EXPECT_EQ(send_signal(unwanted, SIGINT), QO_OK);
  EXPECT_EQ(Join(program), 42);
  EXPECT_EQ(Join(unwanted), QO_INTERRUPTED);
  EXPECT_EQ(send_signal(program, SIGINT), QO_BAD_THREAD_ID);

  // The first doesn't exist; the second does, but is a folder. Each has its own error.
  const char* paths[] = {"/no/such/program", "/"};
  EXPECT_EQ(load_image(1, &paths[0], nullptr), QO_ENTRY_NOT_FOUND);
  EXPECT_EQ(load_image(1, &paths[1], nullptr), QO_NOT_AN_EXECUTABLE);
}

// A signal reaches what the program started too: the shell's own child ends with the shell, and
// no process of the group is left. A child that outlives its program hears it all the same.
TEST(Images, SignalsReachTheProgramsGroup) {
  struct Case {
    const char* script;
    const char* child;
    bool endsFirst;  // the program ends by itself before the signal
  };
  // The & makes sleep a child of the shell. With wait, the shell stays until the signal; with exit
  // 0, it leaves the child behind. The numbers differ so that FindGroupOf can't take one case's
  // child for the other's.
  for (const Case& test : {Case{"sleep 6007 & wait", "sleep 6007", false},
                           Case{"sleep 6008 & exit 0", "sleep 6008", true}}) {
    SCOPED_TRACE(test.script);
    thread_id shell = LoadShell(test.script);
    ASSERT_GE(shell, 0);
    ASSERT_EQ(resume_thread(shell), QO_OK);
    pid_t group = 0;
    for (int32_t tries = 0; tries < 200 && group == 0; tries++) {
      snooze(kMoment);
      group = FindGroupOf(test.child);
    }
    // Must hold before the calls of kill below: with 0 they would reach the test's own process
    // group.
    ASSERT_GT(group, 0);
    if (test.endsFirst) {
      // The shell is joined and gone, but its id still takes a signal while the child keeps the
      // group alive.
      EXPECT_EQ(Join(shell), 0);
      EXPECT_EQ(send_signal(shell, SIGTERM), QO_OK);
    } else {
      EXPECT_EQ(send_signal(shell, SIGTERM), QO_OK);
      EXPECT_EQ(Join(shell), QO_INTERRUPTED);
    }
    // Signal 0 sends nothing and only asks whether the group still has a process.
    for (int32_t tries = 0; tries < 200 && kill(-group, 0) == 0; tries++) snooze(kMoment);
    EXPECT_NE(kill(-group, 0), 0);
    kill(-group, SIGKILL);
    EXPECT_EQ(send_signal(shell, SIGTERM), QO_BAD_THREAD_ID) << "the group has gone";
  }
}

// A program's process is made while the other threads go on. A signal or a kill that comes at any
// moment of that still reaches the program, and so does one that comes before it or after.
TEST(Images, WhatComesWhileAProgramStartsReachesIt) {
  // The program starts when waiter joins it, so the delays spread the signal over the time before,
  // during and after the start. With 0 it may well come first.
  for (bigtime_t delay : {0, 50, 200, 1000, 5000}) {
    for (bool killed : {false, true}) {
      SCOPED_TRACE(testing::Message() << delay << (killed ? " kill" : " signal"));
      thread_id program = LoadShell("exec sleep 6009");
      ASSERT_GE(program, 0);
      std::atomic<status_t> exitValue = QO_ERROR;
      std::thread waiter([&] { exitValue = Join(program); });
      if (delay) snooze(delay);
      EXPECT_EQ(killed ? kill_thread(program) : send_signal(program, SIGTERM), QO_OK);
      waiter.join();
      // A program killed before its start never ran.
      EXPECT_TRUE(exitValue == QO_INTERRUPTED || (killed && exitValue == QO_CANCELED)) << exitValue;
    }
  }
}

TEST(Images, AddOnsGiveTheirSymbols) {
  image_id addOn = load_add_on(ADD_ON_PATH);
  void* symbol;
  ASSERT_EQ(get_image_symbol(addOn, "Twice", &symbol), QO_OK);
  // Must come before unload_add_on, after which the code may be gone.
  EXPECT_EQ(reinterpret_cast<int (*)(int)>(symbol)(21), 42);
  EXPECT_EQ(get_image_symbol(addOn, "Thrice", &symbol), QO_MISSING_SYMBOL);
  EXPECT_EQ(unload_add_on(addOn), QO_OK);
  EXPECT_EQ(unload_add_on(addOn), QO_BAD_IMAGE_ID);
  EXPECT_EQ(load_add_on("/etc/passwd"), QO_NOT_AN_EXECUTABLE);
}

TEST(Attributes, HoldMoreThanTheFileSystemDoesAndFollowARename) {
  std::string folder = testing::TempDir() + "attributes-XXXXXX";
  // mkdtemp writes the real name into folder itself, and the paths below rely on that. With the
  // data home moved there, the test leaves the user's own store alone.
  setenv("XDG_DATA_HOME", mkdtemp(folder.data()), 1);
  int file = open((folder + "/old").c_str(), O_CREAT | O_RDWR, 0600);
  // Also finds out whether attributes work here. The empty value must later read as present,
  // unlike a missing one.
  status_t status = write_attribute(file, "small", FourCC("TEXT"), "");
  if (status == QO_NOT_SUPPORTED) GTEST_SKIP() << "this file system has no attributes";
  // Three values of 3000 bytes, 9000 together, written in the order c, b, a; the list below comes
  // back sorted.
  for (char name : {'c', 'b', 'a'}) {
    EXPECT_EQ(write_attribute(file, {&name, 1}, FourCC("KZPr"), std::string(3000, name)), QO_OK);
  }
  close(file);
  std::filesystem::rename(folder + "/old", folder + "/new");

  file = open((folder + "/new").c_str(), O_RDONLY);
  QoAttribute attribute;
  EXPECT_EQ(read_attribute(file, "b", attribute), QO_OK);
  EXPECT_EQ(attribute.type, FourCC("KZPr"));
  EXPECT_EQ(attribute.bytes, std::string(3000, 'b'));
  EXPECT_EQ(read_attribute(file, "small", attribute), QO_OK);
  EXPECT_EQ(attribute.bytes, "");
  EXPECT_EQ(remove_attribute(file, "b"), QO_OK);
  EXPECT_EQ(read_attribute(file, "b", attribute), QO_ENTRY_NOT_FOUND);

  std::vector<std::string> names;
  EXPECT_EQ(list_attributes(file, names), QO_OK);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "small"}));
  close(file);
  std::filesystem::remove_all(folder);
}

// The values of the store in its folder, without the lists of who holds them.
size_t StoredValues(const std::string& store) {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(store)) {
    std::string name = entry.path().filename();
    count += name.find_first_not_of("0123456789") == std::string::npos;
  }
  return count;
}

TEST(Attributes, KeepValuesOfAnySizeAndOnlyThoseInUse) {
  std::string folder = testing::TempDir() + "attributes-XXXXXX";
  setenv("XDG_DATA_HOME", mkdtemp(folder.data()), 1);
  const std::string store = folder + "/qoos/attributes";
  int first = open((folder + "/first").c_str(), O_CREAT | O_RDWR, 0600);
  int second = open((folder + "/second").c_str(), O_CREAT | O_RDWR, 0600);
  if (write_attribute(first, "probe", FourCC("TEXT"), "") == QO_NOT_SUPPORTED) {
    GTEST_SKIP() << "this file system has no attributes";
  }

  // Larger than the host lets one attribute be.
  const std::string huge(200000, 'h');
  ASSERT_EQ(write_attribute(first, "huge", FourCC("RAWT"), huge), QO_OK);
  QoAttribute attribute;
  ASSERT_EQ(read_attribute(first, "huge", attribute), QO_OK);
  EXPECT_EQ(attribute.bytes, huge);

  // Rewritten a thousand times, another value each time, then shrunk into the attribute itself.
  for (int round = 0; round < 1000; ++round) {
    ASSERT_EQ(write_attribute(first, "settings", FourCC("KZPr"),
                              std::string(700, 's') + std::to_string(round)),
              QO_OK);
  }
  // These are huge and the latest settings. Had the rewrites not dropped the value before them,
  // there would be 1001.
  EXPECT_EQ(StoredValues(store), 2u);
  ASSERT_EQ(read_attribute(first, "settings", attribute), QO_OK);
  EXPECT_EQ(attribute.bytes, std::string(700, 's') + "999");
  ASSERT_EQ(write_attribute(first, "settings", FourCC("KZPr"), "short"), QO_OK);
  // "short" fits into the attribute, so only huge is left in the store.
  EXPECT_EQ(StoredValues(store), 1u);

  // Two files that hold one value: it lasts until both let go of it.
  ASSERT_EQ(write_attribute(second, "copy", FourCC("RAWT"), huge), QO_OK);
  // Equal bytes are stored once, though the file and the attribute's name differ.
  EXPECT_EQ(StoredValues(store), 1u);
  ASSERT_EQ(remove_attribute(first, "huge"), QO_OK);
  ASSERT_EQ(read_attribute(second, "copy", attribute), QO_OK);
  EXPECT_EQ(attribute.bytes, huge);
  // Lets go of the shared value, whose last holder this was. The removal then drops the new value
  // too, which empties the store.
  ASSERT_EQ(write_attribute(second, "copy", FourCC("RAWT"), huge + "!"), QO_OK);
  ASSERT_EQ(remove_attribute(second, "copy"), QO_OK);
  EXPECT_EQ(StoredValues(store), 0u);

  close(first);
  close(second);
  std::filesystem::remove_all(folder);
}

TEST(BootVolume, TakesOnlyItsOwnPaths) {
  // /boot is replaced only as a whole part of the path, not as the start of a longer name.
  EXPECT_EQ(native_path("/boot/apps"), boot_volume_root() + "/apps");
  EXPECT_EQ(native_path("/bootleg"), "/bootleg");
}

}  // namespace
