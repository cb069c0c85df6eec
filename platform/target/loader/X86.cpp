// The x86: arguments on the stack, results in EAX and EDX or on the floating-point stack. All
// segments are flat but FS, which selects the thread's block: thread data is reached through
// FS:[__tls_array].
#include <unicorn/unicorn.h>

#include <bit>

#include "platform/target/loader/Processor.h"

namespace {

constexpr uint8_t kRet = 0xC3;
constexpr uint8_t kFldAbsolute[] = {0xDD, 0x05};
constexpr uint16_t kControlWord = 0x37F;  // full precision, round to nearest, no traps
constexpr uint16_t kAllRegistersEmpty = 0xFFFF;

// Above the first frame: where a stub finds the floating result that it loads.
constexpr Address kDoubleResult = kStackTop - 16;

// The register that holds FS's base. Loading FS from a descriptor would make the emulator
// recompute its view of the other segments, and then it breaks on long runs of code.
constexpr uint32_t kFsBaseRegister = 0xC0000100;

class X86 final : public Processor {
 public:
  X86() : Processor(UC_ARCH_X86, UC_MODE_32, Order::Little, UC_X86_REG_EIP) {
    SetRegister(UC_X86_REG_FPCW, kControlWord);
    SetRegister(UC_X86_REG_FPTAG, kAllRegistersEmpty);
    SelectThreadBlock();
  }

  Address WriteStub(Address stub, bool returnsDouble) override {
    uint8_t* code = memory_.Backing(stub, kStubSize).data();
    if (returnsDouble) {
      for (uint8_t byte : kFldAbsolute) *code++ = byte;
      StoreNumber(code, 4, Order::Little, kDoubleResult);
      code += 4;
    }
    *code = kRet;
    return stub;
  }

  Address PrepareCall(Address function, std::span<const uint32_t> arguments) override {
    Address stack = kDoubleResult;
    for (size_t i = arguments.size(); i-- > 0;) memory_.Store(stack -= 4, arguments[i]);
    memory_.Store(stack -= 4, kReturnToHost);
    SetRegister(UC_X86_REG_ESP, stack);
    SetRegister(UC_X86_REG_EBP, 0);  // the end of the frame chain
    return function;
  }

  uint32_t Result() const override { return Register(UC_X86_REG_EAX); }

  const char* DescribeException(uint32_t number) const override {
    constexpr uint32_t kDivideError = 0;
    return number == kDivideError ? "division by zero or overflow" : "illegal instruction";
  }

  uint32_t ArgumentWord(unsigned index) const override { return memory_.Load(Argument(index)); }

  double DoubleArgument(unsigned, unsigned index) const override {
    return std::bit_cast<double>(memory_.Load(Argument(index), 8));
  }

  void Return(uint32_t value) override { SetRegister(UC_X86_REG_EAX, value); }

  void ReturnWide(uint64_t value) override {
    SetRegister(UC_X86_REG_EAX, static_cast<uint32_t>(value));
    SetRegister(UC_X86_REG_EDX, value >> 32);
  }

  void ReturnDouble(double value) override {
    memory_.Store(kDoubleResult, std::bit_cast<uint64_t>(value), 8);
  }

 private:
  void SelectThreadBlock() {
    memory_.Map(kThreadBlock, kPageSize, kDataProtection);
    memory_.Store(kThreadBlock + kDataBlocksOffset, kThreadBlock + kDataBlockArrayOffset);
    uc_x86_msr base{.rid = kFsBaseRegister, .value = kThreadBlock};
    if (uc_reg_write(engine_, UC_X86_REG_MSR, &base) != UC_ERR_OK) {
      Fail("can't set up the thread's block");
    }
  }

  Address Argument(unsigned index) const { return Register(UC_X86_REG_ESP) + 4 + 4 * index; }
};

}  // namespace

std::unique_ptr<Processor> MakeX86() { return std::make_unique<X86>(); }
