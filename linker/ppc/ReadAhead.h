// Reads a link's inputs ahead of it on a thread of its own: maps each object and library file and
// decodes its objects, in the order in which the link takes them. Mapping and decoding touch no
// record of the link, so the link gets the same results, and each failure at the same point, as if
// it had done the work itself; it only waits less.
#pragma once

#include <condition_variable>
#include <deque>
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

  // The outcome of mapping the next input that is a file into its `loaded`: the host's error.
  status_t TakeMapping();
  // The next object or container in the order of ReadObjectOrContainer's walk; throws what reading
  // it threw.
  Contents TakeContents();
  // Gives a decoded object back, so that its buffers serve another.
  void Recycle(std::unique_ptr<PowerObject> object);

 private:
  struct Step {
    status_t mapping = QO_OK;
    Contents contents;
    std::exception_ptr failure;
  };

  void Run();
  void ReadAll();
  bool Read(ByteSpan data, int depth);
  bool Map(LinkInput& input);
  // Hands a step to the link, waiting while enough decoded objects are queued; false once the link
  // wants no more.
  bool Push(Step step);
  Step Take();
  // The same, which throws what the step threw.
  Step TakeStep();
  std::unique_ptr<PowerObject> Spare();

  std::span<LinkInput> inputs_;
  std::mutex lock_;
  std::condition_variable taken_;
  std::condition_variable pushed_;
  std::deque<Step> steps_;
  std::vector<std::unique_ptr<PowerObject>> spares_;
  size_t queuedObjects_ = 0;
  bool bounded_ = true;  // false when the reading runs to the end before the link starts
  bool readerWaits_ = false;
  bool linkWaits_ = false;
  bool stopping_ = false;
  bool finished_ = false;
  std::exception_ptr escaped_;  // of the reading itself, which ends it
  std::thread reader_;
};
