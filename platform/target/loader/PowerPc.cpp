// The PowerPC: arguments in r3 to r10 and f1 to f13 with homes in the caller's frame, and function
// pointers that point to a descriptor of code address and table of contents.
#include <unicorn/unicorn.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/target/loader/Processor.h"

namespace {

constexpr uint32_t kBlr = 0x4E800020;
constexpr uint32_t kMsrFloatingPoint = 0x2000;
constexpr uint32_t kLinkageAreaSize = 24;
constexpr uint32_t kFirstFrameSize = 128;
constexpr unsigned kArgumentRegisters = 8;

// The emulator has no timers, and breaks down on an instruction that reads or sets the time base
// or the decrementer.
constexpr uint32_t kExtendedOpcodes = 31;
enum ExtendedOpcode : uint32_t { kMfspr = 339, kMftb = 371, kMtspr = 467 };
constexpr uint32_t kTimerRegisters[] = {22, 268, 269, 284, 285};  // DEC; TBL, TBU; their writes

bool UsesTimer(uint32_t instruction) {
  if (instruction >> 26 != kExtendedOpcodes) return false;
  uint32_t opcode = instruction >> 1 & 0x3FF;
  if (opcode == kMftb) return true;
  if (opcode != kMfspr && opcode != kMtspr) return false;
  uint32_t field = instruction >> 11 & 0x3FF;  // the register number, its halves swapped
  return std::ranges::count(kTimerRegisters, (field & 0x1F) << 5 | field >> 5) != 0;
}

// The emulator converts a positive value too large for an int32 by fctiw or fctiwz to 0x80000000,
// the result of a negative one or a NaN. The processor gives 0x7FFFFFFF, and raises the same
// invalid-conversion exception, so the host carries out that case.
constexpr uint32_t kFloatingOpcodes = 63;
enum FloatingOpcode : uint32_t { kFctiw = 14, kFctiwz = 15 };

bool ConvertsToInt(uint32_t instruction) {
  uint32_t opcode = instruction >> 1 & 0x3FF;
  return instruction >> 26 == kFloatingOpcodes && (opcode == kFctiw || opcode == kFctiwz);
}

enum Fpscr : uint32_t {
  kFx = 0x80000000,  // some exception bit has been set
  kVx = 0x20000000,
  kFr = 0x40000,
  kFi = 0x20000,
  kFprf = 0x1F000,
  kFprfQuietNaN = 0x11000,  // the class that the emulator gives an invalid conversion
  kVxcvi = 0x100,
  kVe = 0x80,
  kRoundingMode = 3,
};
enum RoundingMode : uint32_t { kToNearest, kTowardZero, kUpward, kDownward };
constexpr int kFloatingSummaryShift = 28;  // FX, FEX, VX and OX go to CR1 under Rc
constexpr uint32_t kCr1 = 0x0F000000;

double Round(double value, uint32_t mode) {
  switch (mode) {
    case kToNearest: return std::nearbyint(value);  // the host rounds to nearest, ties to even
    case kTowardZero: return std::trunc(value);
    case kUpward: return std::ceil(value);
    default: return std::floor(value);
  }
}

class PowerPc final : public Processor {
 public:
  PowerPc()
      : Processor(UC_ARCH_PPC, UC_MODE_PPC32 | UC_MODE_BIG_ENDIAN, Order::Big, UC_PPC_REG_PC) {
    SetRegister(UC_PPC_REG_MSR, Register(UC_PPC_REG_MSR) | kMsrFloatingPoint);
  }

  Address WriteStub(Address stub, bool) override {
    uint8_t* bytes = memory_.Backing(stub, kStubSize).data();
    constexpr uint32_t kDescriptorOffset = 8;
    StoreNumber(bytes, 4, Order::Big, kBlr);
    StoreNumber(bytes + kDescriptorOffset, 4, Order::Big, stub);
    return stub + kDescriptorOffset;
  }

  Address PrepareCall(Address descriptor, std::span<const uint32_t> arguments) override {
    constexpr Address kFrame = kStackTop - kFirstFrameSize;
    memory_.Store(kFrame, 0);  // the end of the back chain
    SetRegister(UC_PPC_REG_1, kFrame);
    SetRegister(UC_PPC_REG_2, memory_.Load(descriptor + 4));
    SetRegister(UC_PPC_REG_LR, kReturnToHost);
    int next = UC_PPC_REG_3;
    for (uint32_t argument : arguments) SetRegister(next++, argument);
    return memory_.Load(descriptor);
  }

  uint32_t Result() const override { return Register(UC_PPC_REG_3); }

  const char* DescribeException(uint32_t number) const override {
    constexpr uint32_t kAlignment = 5;
    return number == kAlignment ? "misaligned access" : "illegal instruction";
  }

  std::vector<Address> FindUnsupported() const override { return FindInCode(UsesTimer); }

  const char* DescribeUnsupported() const override { return "a timer, which qorun doesn't have"; }

  std::vector<Address> FindMiscomputed() const override { return FindInCode(ConvertsToInt); }

  void CarryOut(Address at) override {
    uint32_t instruction = memory_.Load(at);
    uint32_t target = instruction >> 21 & 0x1F;
    uint32_t source = instruction >> 11 & 0x1F;
    uint32_t fpscr = Register(UC_PPC_REG_FPSCR);
    uint32_t mode = (instruction >> 1 & 0x3FF) == kFctiwz ? kTowardZero : fpscr & kRoundingMode;
    double value = std::bit_cast<double>(Register(UC_PPC_REG_FPR0 + source));
    // An enabled exception is the emulator's to take, as for a negative value.
    if (!(Round(value, mode) > INT32_MAX) || (fpscr & kVe)) return;

    if (!(fpscr & kVxcvi)) fpscr |= kFx;
    fpscr = ((fpscr | kVxcvi | kVx) & ~(kFr | kFi | kFprf)) | kFprfQuietNaN;
    SetRegister(UC_PPC_REG_FPR0 + target, INT32_MAX);
    SetRegister(UC_PPC_REG_FPSCR, fpscr);
    if (instruction & 1) {
      uint32_t conditions = Register(UC_PPC_REG_CR);
      SetRegister(UC_PPC_REG_CR, (conditions & ~kCr1) | (fpscr >> kFloatingSummaryShift << 24));
    }
    SetRegister(UC_PPC_REG_PC, at + 4);
  }

  uint32_t ArgumentWord(unsigned index) const override {
    if (index < kArgumentRegisters) return Register(UC_PPC_REG_3 + index);
    return memory_.Load(Register(UC_PPC_REG_1) + kLinkageAreaSize + 4 * index);
  }

  double DoubleArgument(unsigned ordinal, unsigned) const override {
    return std::bit_cast<double>(Register(UC_PPC_REG_FPR1 + ordinal));
  }

  void Return(uint32_t value) override { SetRegister(UC_PPC_REG_3, value); }

  void ReturnWide(uint64_t value) override {
    SetRegister(UC_PPC_REG_3, value >> 32);
    SetRegister(UC_PPC_REG_4, static_cast<uint32_t>(value));
  }

  void ReturnDouble(double value) override {
    SetRegister(UC_PPC_REG_FPR1, std::bit_cast<uint64_t>(value));
  }

 private:
  // Code can't change while the program runs, so it is searched once.
  std::vector<Address> FindInCode(bool (*matches)(uint32_t instruction)) const {
    std::vector<Address> found;
    memory_.ForEachCodeRange([&](Address start, uint64_t size) {
      const uint8_t* code = memory_.Read(start, size);
      for (uint64_t at = 0; at + 4 <= size; at += 4) {
        if (matches(LoadNumber(code + at, 4, Order::Big))) found.push_back(start + at);
      }
    });
    return found;
  }
};

}  // namespace

std::unique_ptr<Processor> MakePowerPc() { return std::make_unique<PowerPc>(); }
