#include "linker/ppc/ReadAhead.h"

#include <stdexcept>

namespace {

// Enough to keep the link from waiting, few enough that their buffers stay in the caches. A reader
// that is that far ahead sleeps until the link has taken half of them, so that the two rarely
// wake each other.
constexpr size_t kObjectsAhead = 8;
constexpr size_t kResumeAt = kObjectsAhead / 2;

bool IsFile(const LinkInput& input) { return input.file->kind == kFileKindContainer; }

}  // namespace

ReadAhead::ReadAhead(std::span<LinkInput> inputs) : inputs_(inputs) {
  try {
    reader_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // Without a thread the reading is done at once, and what it gives waits in the queue.
    bounded_ = false;
    Run();
  }
}

ReadAhead::~ReadAhead() {
  {
    const std::lock_guard hold(lock_);
    stopping_ = true;
  }
  taken_.notify_one();
  if (reader_.joinable()) reader_.join();
}

status_t ReadAhead::TakeMapping() { return TakeStep().mapping; }

ReadAhead::Contents ReadAhead::TakeContents() { return std::move(TakeStep().contents); }

ReadAhead::Step ReadAhead::TakeStep() {
  Step step = Take();
  if (step.failure) std::rethrow_exception(step.failure);
  return step;
}

void ReadAhead::Recycle(std::unique_ptr<PowerObject> object) {
  const std::lock_guard hold(lock_);
  spares_.push_back(std::move(object));
}

void ReadAhead::Run() {
  try {
    ReadAll();
  } catch (...) {
    escaped_ = std::current_exception();
  }
  bool wake = false;
  {
    const std::lock_guard hold(lock_);
    finished_ = true;
    wake = linkWaits_;
  }
  if (wake) pushed_.notify_one();
}

// The inputs in the link's order. The first failure ends the reading, since it ends the link.
void ReadAhead::ReadAll() {
  for (LinkInput& input : inputs_) {
    if (IsFile(input) && !Map(input)) return;
    if (!Read(IsFile(input) ? input.loaded.Bytes() : input.imported.Bytes(), /*depth=*/0)) return;
  }
}

bool ReadAhead::Map(LinkInput& input) {
  Step step;
  try {
    step.mapping = LinkFile_MapFile(input.file->spec, input.loaded);
  } catch (...) {
    step.failure = std::current_exception();
  }
  const bool mapped = step.mapping == QO_OK && !step.failure;
  return Push(std::move(step)) && mapped;
}

bool ReadAhead::Read(ByteSpan data, int depth) {
  Step step;
  std::vector<ObjContainerMember> members;
  try {
    if (ObjContainer_IsContainer(data)) {
      step.contents.members = ObjConvert_ConvertContainer(data, depth);
    } else {
      step.contents.object = Spare();
      ObjConvert_ConvertObject(data, *step.contents.object);
    }
    members = step.contents.members;
  } catch (...) {
    step.failure = std::current_exception();
    Push(std::move(step));
    return false;
  }
  if (!Push(std::move(step))) return false;
  for (const ObjContainerMember& member : members) {
    if (!Read(member.data, depth + 1)) return false;
  }
  return true;
}

bool ReadAhead::Push(Step step) {
  const bool isObject = step.contents.object != nullptr;
  bool wake = false;
  {
    std::unique_lock hold(lock_);
    if (bounded_ && queuedObjects_ >= kObjectsAhead) {
      readerWaits_ = true;
      taken_.wait(hold, [&] { return stopping_ || queuedObjects_ <= kResumeAt; });
      readerWaits_ = false;
    }
    if (stopping_) return false;
    queuedObjects_ += isObject;
    steps_.push_back(std::move(step));
    wake = linkWaits_;
  }
  if (wake) pushed_.notify_one();
  return true;
}

ReadAhead::Step ReadAhead::Take() {
  Step step;
  bool wake = false;
  {
    std::unique_lock hold(lock_);
    linkWaits_ = true;
    pushed_.wait(hold, [&] { return !steps_.empty() || finished_; });
    linkWaits_ = false;
    if (steps_.empty()) {
      if (escaped_) std::rethrow_exception(escaped_);
      throw std::logic_error("an input was taken twice");
    }
    step = std::move(steps_.front());
    steps_.pop_front();
    queuedObjects_ -= step.contents.object != nullptr;
    wake = readerWaits_ && queuedObjects_ <= kResumeAt;
  }
  if (wake) taken_.notify_one();
  return step;
}

std::unique_ptr<PowerObject> ReadAhead::Spare() {
  {
    const std::lock_guard hold(lock_);
    if (!spares_.empty()) {
      std::unique_ptr<PowerObject> spare = std::move(spares_.back());
      spares_.pop_back();
      return spare;
    }
  }
  return std::make_unique<PowerObject>();
}
