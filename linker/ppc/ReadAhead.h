// Reads a link's inputs ahead of it on a thread of its own: maps each object and library file and
// decodes its objects, in the order in which the link takes them. Mapping and decoding touch no
// record of the link, so the link gets the same results, and each failure at the same point, as if
// it had done the work itself; it only waits less. An input that the thread has not begun by the
// time the link reaches it is read by the link itself, so that a busy machine that leaves the
// thread no processor costs the link nothing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "linker/ppc/LinkFiles.h"
#include "linker/ppc/objects/ObjConvert.h"

class ReadAhead {
 public:
  // What one object or container of an input gives: a decoded object, or a container's members.
  struct Contents {
    std::unique_ptr<PowerObject> object;  // null for a container
    std::vector<ObjContainerMember> members;
  };

  explicit ReadAhead(std::span<LinkInput> inputs);
  // Stops the reading, wherever it is.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Moves on to the next input; the first call starts with the first.
  void NextInput();
  // The outcome of mapping the input, which is a file, into its `loaded`: the host's error.
  status_t TakeMapping();
  // The input's next object or container in the order of ReadObjectOrContainer's walk; throws
  // what reading it threw.
  Contents TakeContents();
  // Gives a decoded object back, so that its buffers serve another.
  void Recycle(std::unique_ptr<PowerObject> object);

 private:
  struct Step {
    status_t mapping = QO_OK;
    Contents contents;
    std::exception_ptr failure;
  };

  enum class State { Waiting, Reading, Read };

  // The steps of one input, which either the thread or the link reads.
  struct Unit {
    std::atomic<State> state = State::Waiting;
    std::vector<Step> steps;
    std::exception_ptr escaped;  // of the reading itself, which ended it
    size_t next = 0;             // the step that the link takes next
  };

  void Run();
  // Reads the input if no one has begun to.
  bool Claim(size_t index);
  void Read(size_t index);
  bool ReadContents(Unit& unit, ByteSpan data, int depth);
  // The link's current input, read.
  Unit& Current();
  Step TakeStep();
  std::unique_ptr<PowerObject> Spare();

  std::span<LinkInput> inputs_;
  std::unique_ptr<Unit[]> units_;
  size_t current_ = SIZE_MAX;  // the link's input
  std::mutex lock_;
  std::condition_variable linkMoved_;
  std::condition_variable unitRead_;
  std::vector<std::unique_ptr<PowerObject>> spares_;
  size_t linkAt_ = 0;                 // under the lock, for the reader's bound
  size_t readerWaitsFor_ = SIZE_MAX;  // the input that the thread would read next
  bool stopping_ = false;
  std::thread reader_;
};
