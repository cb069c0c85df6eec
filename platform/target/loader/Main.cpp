// qorun stands in for the system's program loader and C library: it runs a PEF or PE program on an
// emulated processor.
#include <unistd.h>

#include <charconv>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/target/loader/DirectAccess.h"
#include "platform/target/loader/Process.h"
#include "platform/target/loader/library/Service.h"

namespace {

constexpr int kUsageStatus = 2;
constexpr int kLoadFailureStatus = 126;
constexpr int kRunFailureStatus = 134;

int Usage() {
  std::fputs(
      "usage: qorun [-count] [-limit N] PROGRAM [ARG...]\n"
      "       qorun -exports\n"
      "  -count     print the number of executed instructions on standard error\n"
      "  -limit N   end the program after N instructions\n"
      "  -exports   list the functions that qorun supplies as libqocore.so\n",
      stderr);
  return kUsageStatus;
}

// A name from a damaged file may hold any byte, and the message must stay one line.
std::string Printable(std::string_view text) {
  std::string printable;
  for (unsigned char c : text) {
    char escaped[5];
    bool isControl = c < ' ' || c == 0x7F;
    if (isControl) std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
    printable += isControl ? escaped : std::string(1, c);
  }
  return printable;
}

// The emulator breaks down on some malformed instructions. The run then ends as after any fault of
// the program, though output that is still buffered is lost.
void EndBrokenRun(int) {
  constexpr char kText[] = "qorun: the emulator broke down on the program's code\n";
  [[maybe_unused]] ssize_t written = write(STDERR_FILENO, kText, sizeof kText - 1);
  _exit(kRunFailureStatus);
}

// The translated code's access of the program's memory faults where the program may not go.
void OnFault(int signal, siginfo_t* info, void* context) {
  if (signal == SIGSEGV && DirectAccess_ResumeFault(info, context)) return;
  EndBrokenRun(signal);
}

void CatchEmulatorFaults() {
  struct sigaction action = {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO;
  for (int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(fault, &action, nullptr);
}

bool ParseLimit(std::string_view text, uint64_t& limit) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
  return error == std::errc() && end == text.data() + text.size() && limit != 0;
}

int RunProgram(std::span<char* const> arguments, RunOptions options) {
  int failureStatus = kLoadFailureStatus;
  try {
    Process process(arguments[0], options);
    failureStatus = kRunFailureStatus;
    CatchEmulatorFaults();
    int status = process.Run(arguments);
    std::fflush(nullptr);
    if (options.count)
      std::fprintf(stderr, "%" PRIu64 " instructions\n", process.InstructionCount());
    return status;
  } catch (const Failure& failure) {
    std::fflush(nullptr);
    std::fprintf(stderr, "qorun: %s\n", Printable(failure.text).c_str());
    return failureStatus;
  }
}

}  // namespace

int main(int argc, char** argv) {
  RunOptions options;
  int next = 1;
  for (; next < argc && argv[next][0] == '-'; ++next) {
    std::string_view option = argv[next];
    if (option == "-exports") {
      for (const Service* service : AllServices()) std::puts(service->name);
      if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
      std::fputs("qorun: write error on standard output\n", stderr);
      return EXIT_FAILURE;
    }
    if (option == "-count") {
      options.count = true;
    } else if (option != "-limit" || ++next == argc || !ParseLimit(argv[next], options.limit)) {
      return Usage();
    }
  }
  if (next == argc) return Usage();
  return RunProgram({argv + next, argv + argc}, options);
}
