// Unicorn 2.0 follows every load and store of the translated code with a test of the request to
// stop, so that a hook on memory that stops the run ends it at once. Each test is a branch, before
// which the engine writes the processor's registers back to memory, and it costs a tenth of the
// time of code that accesses memory often. qorun hooks no valid access: a wild one ends the run
// through the engine's exception, and a stub's work is seen at the start of the next block, which
// tests the request anyway. So the test is left out where the engine writes an access, and kept
// where it follows a hook on code, since the hooks that carry out or refuse an instruction must
// stop it before it runs.
//
// The engine ends a block once it holds some thousands of operations, and its translation of some
// x87 instructions keeps a temporary for the rest of the block, of which it has room for a fixed
// number: a block of such instructions that runs longer overruns that room and breaks the engine.
// So the test's three operations give way to three that produce no code, and blocks end where
// they did.
//
// The engine calls these functions through the dynamic linker, so ours take their place and pass
// the call on; a version of the library that has no such functions is not affected.
#include <dlfcn.h>

#include <cstdint>

namespace {

struct TcgContext;
struct TcgValue;
struct TcgTemporary;

// The engine's operation that ends a temporary's life, and the number of operations of a test.
constexpr int kDiscard = 0;
constexpr int kTestOperations = 3;
constexpr int kInt32 = 0;

// Set while the engine writes a load or a store.
bool writingAccess = false;

template <typename Function>
Function* Original(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

using CheckExit = void(TcgContext*);
using WriteAccess = void(TcgContext*, TcgValue* value, TcgValue* address, uintptr_t mmuIndex,
                         int memoryOperation);
using NewTemporary = TcgTemporary*(TcgContext*, int type, bool local);
using FreeTemporary = void(TcgContext*, TcgTemporary*);
using WriteOperation = void(TcgContext*, int opcode, uintptr_t argument);

struct Engine {
  CheckExit* checkExit;
  NewTemporary* newTemporary;
  FreeTemporary* freeTemporary;
  WriteOperation* writeOperation;
};

void CheckUnlessAccess(const Engine& engine, TcgContext* context) {
  bool canHoldPlace = engine.newTemporary && engine.freeTemporary && engine.writeOperation;
  if (!writingAccess || !canHoldPlace) return engine.checkExit(context);
  TcgTemporary* temporary = engine.newTemporary(context, kInt32, false);
  for (int i = 0; i < kTestOperations; ++i) {
    engine.writeOperation(context, kDiscard, reinterpret_cast<uintptr_t>(temporary));
  }
  engine.freeTemporary(context, temporary);
}

void WriteWithoutCheck(WriteAccess* original, TcgContext* context, TcgValue* value,
                       TcgValue* address, uintptr_t mmuIndex, int memoryOperation) {
  writingAccess = true;
  original(context, value, address, mmuIndex, memoryOperation);
  writingAccess = false;
}

}  // namespace

// The engine's builds for each processor carry their own copies.
#define TARNWICK_EXIT_CHECK(processor)                                 \
  void check_exit_request_##processor(TcgContext* context) {           \
    static const Engine engine{                                        \
        Original<CheckExit>("check_exit_request_" #processor),         \
        Original<NewTemporary>("tcg_temp_new_internal_" #processor),   \
        Original<FreeTemporary>("tcg_temp_free_internal_" #processor), \
        Original<WriteOperation>("tcg_gen_op1_" #processor),           \
    };                                                                 \
    CheckUnlessAccess(engine, context);                                \
  }
#define TARNWICK_ACCESS(name, processor)                                             \
  void name##_##processor(TcgContext* context, TcgValue* value, TcgValue* address,   \
                          uintptr_t mmuIndex, int memoryOperation) {                 \
    static const auto original = Original<WriteAccess>(#name "_" #processor);        \
    WriteWithoutCheck(original, context, value, address, mmuIndex, memoryOperation); \
  }
#define TARNWICK_ACCESSES(processor)              \
  TARNWICK_EXIT_CHECK(processor)                  \
  TARNWICK_ACCESS(tcg_gen_qemu_ld_i32, processor) \
  TARNWICK_ACCESS(tcg_gen_qemu_st_i32, processor) \
  TARNWICK_ACCESS(tcg_gen_qemu_ld_i64, processor) \
  TARNWICK_ACCESS(tcg_gen_qemu_st_i64, processor)

extern "C" {
TARNWICK_ACCESSES(x86_64)
TARNWICK_ACCESSES(ppc)
}
