/*
 * Maps and decodes the inputs on a second thread while the link consumes the results in order.
 * Each input is a unit, claimed once by whichever side reaches it first, and its results are
 * stored as steps in the order of the link's own walk. The link calls NextInput for each input and
 * then takes the steps one by one. Exceptions are stored with the steps and rethrown on the link's
 * side when it gets there.
 */
#include "linker/ppc/ReadAhead.h"

#include <stdexcept>

namespace {

// Enough to keep the link from waiting, few enough that their buffers stay in the caches. A thread
// that is that far ahead sleeps until the link has taken half of them, so that the two rarely wake
// each other.
constexpr size_t kInputsAhead = 8;
constexpr size_t kResumeAhead = kInputsAhead / 2;

bool IsFile(const LinkInput& input) { return input.file->kind == kFileKindContainer; }

}  // namespace

ReadAhead::ReadAhead(std::span<LinkInput> inputs)
    : inputs_(inputs), units_(std::make_unique<Unit[]>(inputs.size())) {
  // Without a thread the link reads every input itself.
  try {
    if (inputs.size() > 1) reader_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
  }
}

// The thread looks at `stopping_` between inputs, so the join may wait for one input to be
// finished. It must come before the units and the lock are destroyed.
ReadAhead::~ReadAhead() {
  {
    const std::lock_guard hold(lock_);
    stopping_ = true;
  }
  linkMoved_.notify_one();
  if (reader_.joinable()) reader_.join();
}

void ReadAhead::NextInput() {
  ++current_;
  bool wake = false;
  {
    const std::lock_guard hold(lock_);
    linkAt_ = current_;
    // SIZE_MAX means that the thread isn't waiting. Otherwise it is woken only when its own
    // condition would hold.
    wake = readerWaitsFor_ != SIZE_MAX && readerWaitsFor_ < linkAt_ + kResumeAhead;
  }
  if (wake) linkMoved_.notify_one();
}

status_t ReadAhead::TakeMapping() { return TakeStep().mapping; }

ReadAhead::Contents ReadAhead::TakeContents() { return std::move(TakeStep().contents); }

void ReadAhead::Recycle(std::unique_ptr<PowerObject> object) {
  const std::lock_guard hold(lock_);
  spares_.push_back(std::move(object));
}

// Reads the inputs in the link's order, up to a few ahead of it.
void ReadAhead::Run() {
  for (size_t index = 0; index < inputs_.size(); ++index) {
    {
      std::unique_lock hold(lock_);
      // With the link at input 0 the thread stops before input 8, and goes on when the link
      // reaches input 5, as 8 is then less than 5 + 4.
      if (index >= linkAt_ + kInputsAhead) {
        readerWaitsFor_ = index;
        linkMoved_.wait(hold, [&] { return stopping_ || index < linkAt_ + kResumeAhead; });
        readerWaitsFor_ = SIZE_MAX;
      }
      if (stopping_) return;
    }
    if (Claim(index)) Read(index);
  }
}

bool ReadAhead::Claim(size_t index) {
  State waiting = State::Waiting;
  // The exchange succeeds for one caller only, so no input is read twice.
  return units_[index].state.compare_exchange_strong(waiting, State::Reading);
}

void ReadAhead::Read(size_t index) {
  Unit& unit = units_[index];
  LinkInput& input = inputs_[index];
  try {
    bool mapped = true;
    if (IsFile(input)) {
      Step& step = unit.steps.emplace_back();
      try {
        step.mapping = LinkFile_MapFile(input.file->spec, input.loaded);
      } catch (...) {
        step.failure = std::current_exception();
      }
      // A failed mapping is the unit's last step, as there are no bytes to decode.
      mapped = step.mapping == QO_OK && !step.failure;
    }
    if (mapped)
      ReadContents(unit, IsFile(input) ? input.loaded.Bytes() : input.imported.Bytes(), 0);
  } catch (...) {
    // Catches what no step could record, such as running out of memory while adding one.
    unit.escaped = std::current_exception();
  }
  {
    // The state changes under the lock because Current tests it under the lock before it sleeps;
    // otherwise the notification could fall between the two and be lost.
    const std::lock_guard hold(lock_);
    unit.state = State::Read;
  }
  unitRead_.notify_all();
}

// The walk of ReadObjectOrContainer, which ends at the first failure, since that ends the link.
bool ReadAhead::ReadContents(Unit& unit, ByteSpan data, int depth) {
  Step& step = unit.steps.emplace_back();
  std::vector<ObjContainerMember> members;
  try {
    if (ObjContainer_IsContainer(data)) {
      step.contents.members = ObjConvert_ConvertContainer(data, depth);
      // The loop needs its own copy, since the recursion adds steps and may move the one that
      // `step` refers to.
      members = step.contents.members;
    } else {
      step.contents.object = Spare();
      ObjConvert_ConvertObject(data, *step.contents.object);
    }
  } catch (...) {
    step.failure = std::current_exception();
    return false;
  }
  for (const ObjContainerMember& member : members) {
    if (!ReadContents(unit, member.data, depth + 1)) return false;
  }
  return true;
}

ReadAhead::Unit& ReadAhead::Current() {
  Unit& unit = units_[current_];
  // If the thread hasn't begun this input, the link reads it at once instead of waiting. This is
  // also how all inputs are read when there is no thread.
  if (Claim(current_)) {
    Read(current_);
  } else if (unit.state != State::Read) {
    std::unique_lock hold(lock_);
    unitRead_.wait(hold, [&] { return unit.state == State::Read; });
  }
  return unit;
}

ReadAhead::Step ReadAhead::TakeStep() {
  Unit& unit = Current();
  if (unit.next == unit.steps.size()) {
    if (unit.escaped) std::rethrow_exception(unit.escaped);
    throw std::logic_error("an input was read past its end");
  }
  // A step is moved out, so it can be taken once. Its failure surfaces here, after the steps
  // before it have been used.
  Step step = std::move(unit.steps[unit.next++]);
  if (step.failure) std::rethrow_exception(step.failure);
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
