/*
 * Runs a tool as a child process, collects its standard output through a pipe, and splits a make
 * rule into plain paths. The two functions share no state and hand back their data through a
 * pointer, which must not be null. The result tells whether that data can be used.
 */
#include "plugins/tools/MakeRules.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

extern char** environ;

bool MakeRules_Prerequisites(std::string_view text, std::vector<std::string>* prerequisites) {
  // The words of the rule up to its end: a line end that no backslash continues.
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    char next = i + 1 < text.size() ? text[i + 1] : '\0';
    // A continued line separates words but doesn't end the rule, so the pair counts as one space.
    if (c == '\\' && next == '\n') {
      i++;
      c = ' ';
    } else if (c == '\\' && (next == ' ' || next == '#')) {
      word += next;
      inWord = true;
      i++;
      continue;
    } else if (c == '$' && next == '$') {
      word += '$';
      inWord = true;
      i++;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      if (c == '\n') break;
      continue;
    }
    word += c;
    inWord = true;
  }
  if (inWord) words.push_back(std::move(word));

  // "target: source header...": the target's word ends with its colon.
  if (words.size() < 2 || words[0].empty() || words[0].back() != ':') return false;
  // From "a.o: a.c a.h b.h" this keeps a.h and b.h; a source without headers gives an empty list
  // and true.
  prerequisites->assign(words.begin() + 2, words.end());
  return true;
}

namespace {

// Closes the descriptor when it goes out of scope.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

bool MakeRules_Run(const std::string& tool, const std::vector<std::string>& arguments,
                   std::string* output) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  Descriptor reading{ends[0]}, writing{ends[1]};

  std::vector<std::string> words = {tool};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers reach into words, which must stay unchanged until posix_spawn returns.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The copy made by dup2 stays open in the tool, while both original ends close on exec.
  posix_spawn_file_actions_adddup2(&actions, writing.fd, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t process = 0;
  int error = posix_spawn(&process, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return false;

  // While this end is open, read would never see the end of the output. The -1 keeps the
  // destructor from closing it twice.
  close(std::exchange(writing.fd, -1));
  output->clear();
  char buffer[4096];
  while (true) {
    ssize_t got = read(reading.fd, buffer, sizeof buffer);
    if (got > 0) {
      output->append(buffer, size_t(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  // Waiting comes after reading, since a tool that fills the pipe would otherwise block forever.
  int status = 0;
  while (waitpid(process, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
