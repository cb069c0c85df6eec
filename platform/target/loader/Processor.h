// An emulated processor, with the calling convention by which the host and the program call each
// other. A call of the C library reaches a stub: the host does the work as the stub is entered,
// and the stub's own instructions return.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/target/loader/GuestMemory.h"

// The room for each stub. The first holds no stub: it is where the program returns to the host.
constexpr uint32_t kStubSize = 32;
constexpr Address kReturnToHost = kStubBase;

class Processor {
 public:
  virtual ~Processor();

  uc_struct* Engine() const { return engine_; }
  GuestMemory& Memory() { return memory_; }
  Address ProgramCounter() const { return Register(programCounter_); }

  // Writes a stub and returns the value of a function pointer to it.
  virtual Address WriteStub(Address stub, bool returnsDouble) = 0;
  // Sets up a call of a function pointer on an empty stack; returns where to start.
  virtual Address PrepareCall(Address function, std::span<const uint32_t> arguments) = 0;
  // The integer result of that call.
  virtual uint32_t Result() const = 0;
  // What an exception of the processor means.
  virtual const char* DescribeException(uint32_t number) const = 0;
  // The instructions of the loaded code that the emulator can't run, and what they do.
  virtual std::vector<Address> FindUnsupported() const { return {}; }
  virtual const char* DescribeUnsupported() const { return ""; }
  // The instructions of the loaded code that the emulator gets wrong for some operands, and the
  // host's run of one of them as it is about to run: it does nothing for the operands that the
  // emulator gets right.
  virtual std::vector<Address> FindMiscomputed() const { return {}; }
  virtual void CarryOut(Address) {}

  // Inside a stub, the arguments are a row of words.
  virtual uint32_t ArgumentWord(unsigned index) const = 0;
  // The declared floating argument that is the `ordinal`th of its kind and begins at word `index`.
  virtual double DoubleArgument(unsigned ordinal, unsigned index) const = 0;
  virtual void Return(uint32_t value) = 0;
  virtual void ReturnWide(uint64_t value) = 0;
  virtual void ReturnDouble(double value) = 0;

 protected:
  Processor(int architecture, int mode, Order order, int programCounter);

  uint64_t Register(int id) const;
  void SetRegister(int id, uint64_t value);

  uc_struct* engine_;
  GuestMemory memory_;
  int programCounter_;
};

std::unique_ptr<Processor> MakePowerPc();
std::unique_ptr<Processor> MakeX86();
