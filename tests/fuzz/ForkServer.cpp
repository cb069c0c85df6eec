// Lets AFL++ drive the tools of the sanitizer build as they are. The tools end through exit and
// keep global state, so each input gets a fresh fork of a process that waits here, at the start of
// main: a fork costs less than a start, and a child pays for little more than its own work.
// The compiler calls __sanitizer_cov_trace_pc in every basic block, and the edges between blocks
// are counted in memory shared with the fuzzer. Outside the fuzzer neither half does anything.
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

constexpr int kRequestPipe = 198;
constexpr int kReplyPipe = 199;

constexpr int kMapBits = 17;
// The greeting of a server that states the size of its map.
constexpr uint32_t kGreeting = 0xC0000001 | ((1 << kMapBits) - 1) << 1;

uint8_t* edgeCounts;
uint32_t previousBlock;

bool Reply(uint32_t word) { return write(kReplyPipe, &word, sizeof word) == sizeof word; }

// A compiler ends in good order after an internal error, but to the fuzzer that is to be a crash.
// It would be the last message. The file is left empty for the next run.
bool TakeInternalError(int messages) {
  char tail[1024];
  const off_t size = lseek(messages, 0, SEEK_END);
  const ssize_t length = pread(messages, tail, sizeof tail, std::max<off_t>(size - sizeof tail, 0));
  if (length <= 0 || ftruncate(messages, lseek(messages, 0, SEEK_SET)) != 0) return false;
  return std::string_view(tail, length).find("internal compiler error") != std::string_view::npos;
}

}  // namespace

// Returns in each child, which goes on to run the tool, and outside the fuzzer; true in a child.
bool ServeForks() {
  const char* mapId = std::getenv("__AFL_SHM_ID");
  if (!mapId || !Reply(kGreeting)) return false;
  edgeCounts = static_cast<uint8_t*>(shmat(std::atoi(mapId), nullptr, 0));
  dup2(memfd_create("messages", 0), STDERR_FILENO);
  for (uint32_t request; read(kRequestPipe, &request, sizeof request) == sizeof request;) {
    pid_t child = fork();
    if (child == 0) {
      close(kRequestPipe);
      close(kReplyPipe);
      return true;
    }
    int status;
    if (child < 0 || !Reply(child) || waitpid(child, &status, 0) < 0) break;
    if (!Reply(TakeInternalError(STDERR_FILENO) ? SIGABRT : status)) break;
  }
  _exit(EXIT_FAILURE);
}

extern "C" void __sanitizer_cov_trace_pc() {
  if (!edgeCounts) return;
  // A block is known by its distance from here, which is the same wherever the tool is loaded.
  uint32_t distance = uintptr_t(__builtin_return_address(0)) - uintptr_t(&ServeForks);
  constexpr uint32_t kGoldenRatio = 0x9E3779B1;
  uint32_t block = distance * kGoldenRatio >> (32 - kMapBits);
  ++edgeCounts[block ^ previousBlock];
  previousBlock = block >> 1;
}
