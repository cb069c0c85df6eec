/*
 * Opens a Unicorn engine, maps the stack, heap and stub area, and moves register values between
 * host and emulator. The engine is opened before the guest memory is built on it, so derived
 * constructors can use both. The destructor closes the engine.
 */
#include "platform/target/loader/Processor.h"

#include <unicorn/unicorn.h>

namespace {

uc_engine* OpenEngine(int architecture, int mode) {
  uc_engine* engine;
  uc_err error = uc_open(static_cast<uc_arch>(architecture), static_cast<uc_mode>(mode), &engine);
  if (error != UC_ERR_OK) Fail("can't start the emulator: %s", uc_strerror(error));
  return engine;
}

}  // namespace

Processor::Processor(int architecture, int mode, Order order, int programCounter)
    : engine_(OpenEngine(architecture, mode)),
      memory_(engine_, order),
      programCounter_(programCounter) {
  memory_.Map(kStackTop - kStackSize, kStackSize, kDataProtection);
  memory_.Map(kHeapBase, kHeapSize, kDataProtection);
  memory_.Map(kStubBase, kStubAreaSize, kCodeProtection);
}

Processor::~Processor() { uc_close(engine_); }

// The emulator moves as many bytes as a register has, and the host's low bytes come first.
uint64_t Processor::Register(int id) const {
  // Starting from zero keeps the upper bytes clear when the register is narrower than 64 bits.
  uint64_t value = 0;
  uc_reg_read(engine_, id, &value);
  return value;
}

void Processor::SetRegister(int id, uint64_t value) { uc_reg_write(engine_, id, &value); }
