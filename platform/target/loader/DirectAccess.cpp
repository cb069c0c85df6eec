// Unicorn 2.0 makes each load and store of the translated code look its page up in the engine's
// table, a dozen host instructions, where qemu-user adds a constant. All of the program's memory
// lies in one reservation, so the host address of a mapped byte is always the same distance from
// the program's address. Once the engine has translated a block, qorun rewrites each look-up into
// the addition of the base of the program's direct view (GuestMemory::DirectView), whose pages
// carry the program's rights. An access that the view refuses faults: an unmapped page, a store to
// a page that is read-only or holds code, an access that runs past the end. The fault handler
// then resumes it on the engine's own path, which the rewrite keeps: it reports a wild access and
// discards the code that a store changes, as before, and the look-up that faulted goes that way
// from then on. An access that must be aligned keeps its look-up, since the view can't check it.
//
// The look-up that the engine writes, with the program's address in the register A:
//   mov A, %rdi; shr $7, %rdi; and mask(%rbp), %rdi; add table(%rbp), %rdi
//   mov A, %rsi  or  lea size-1(A), %rsi;  and $page, %rsi;  cmp tag(%rdi), %rsi
//   mov A, %rsi; jne slow;  add addend(%rdi), %rsi
// and what takes its place, ending where it ended, right before the access, which is not changed:
//   nop...; mov A32, %esi; nopl (slow - end)(%rax); movabs $view, %rdi; add %rdi, %rsi
// The engine's slow path expects the program's address in %rsi and sets up the rest itself.
//
// The engine calls the function that translates a block through the dynamic linker, so ours
// takes its place and passes the call on.
#include "platform/target/loader/DirectAccess.h"

#include <dlfcn.h>
#include <ucontext.h>
#include <unicorn/unicorn.h>

#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/target/loader/GuestMemory.h"

namespace {

struct CpuState;

// Host registers, by number.
constexpr int kRsp = 4;
constexpr int kRbp = 5;  // the processor's state, for the engine
constexpr int kRsi = 6;
constexpr int kRdi = 7;

enum Opcode : uint8_t {
  kAddToRegister = 0x03,
  kAndToRegister = 0x23,
  kCompareWithRegister = 0x3B,
  kArithmeticImmediate = 0x81,
  kMoveFromRegister = 0x89,
  kMoveToRegister = 0x8B,
  kLoadAddress = 0x8D,
  kShiftImmediate = 0xC1,
};
enum OpcodeExtension : int { kAnd = 4, kShiftRight = 5 };
constexpr uint8_t kTwoByteOpcode = 0x0F;
constexpr uint8_t kJumpIfNotEqual = 0x85;  // after kTwoByteOpcode, with a 32-bit displacement
constexpr uint8_t kJump = 0xE9;

// What the engine's look-up holds for this version: 4 KB pages and entries of 32 bytes, which
// begin with the tags for reading, writing and running, each a guest word, and then the distance
// to the host's bytes.
constexpr uint32_t kPageMask = 0xFFFFF000;
constexpr uint8_t kEntryShift = 7;
struct EntryLayout {
  bool wideTags;
  int32_t writeTag;
  int32_t addend;
};
template <typename GuestWord>
constexpr EntryLayout kEntryLayout{sizeof(GuestWord) == 8, sizeof(GuestWord),
                                   RoundUp(3 * sizeof(GuestWord), 8)};

// The tail of a rewritten look-up; the start of the marker's displacement and of the view.
constexpr uint8_t kMarker[] = {0x0F, 0x1F, 0x80};   // nopl disp32(%rax)
constexpr uint8_t kLoadView[] = {0x48, 0xBF};       // movabs $imm64, %rdi
constexpr uint8_t kAddView[] = {0x48, 0x01, 0xFE};  // add %rdi, %rsi
constexpr size_t kTailSize = sizeof kMarker + 4 + sizeof kLoadView + 8 + sizeof kAddView;
constexpr size_t kLongestMove = 3;
// A store may swap its value's bytes before it writes them.
constexpr size_t kLongestLead = 16;

// The engine's record of a translated block begins with its guest address and code segment base,
// in the guest's word, four fields of 16 bytes in all, and then the host code's place and size.
template <typename GuestWord>
struct TranslatedBlock {
  GuestWord pc;
  GuestWord codeSegmentBase;
  uint8_t fields[16];
  uint8_t* code;
  size_t codeSize;
};

int32_t LoadWord(const uint8_t* at) {
  int32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

struct Instruction {
  uint8_t rex;  // or 0
  uint8_t opcode;
  int mod;
  int reg;  // or the opcode's extension
  int rm;   // a register, or the base of a memory operand
  int32_t displacement;
  const uint8_t* next;
};

// Decodes the forms that a look-up uses: an optional REX prefix, a one-byte opcode, a ModRM byte,
// a SIB byte that names a base alone, and an 8- or 32-bit displacement.
std::optional<Instruction> Decode(const uint8_t* at, const uint8_t* end) {
  constexpr uint8_t kRexIndex = 2;
  uint8_t rex = 0;
  if (at < end && (*at & 0xF0) == 0x40) rex = *at++;
  if (rex & kRexIndex || end - at < 2) return std::nullopt;
  Instruction instruction{.rex = rex, .opcode = at[0]};
  uint8_t modrm = at[1];
  at += 2;
  instruction.mod = modrm >> 6;
  instruction.reg = (modrm >> 3 & 7) | (rex & 4) << 1;
  instruction.rm = (modrm & 7) | (rex & 1) << 3;
  bool memory = instruction.mod != 3;
  if (memory && (modrm & 7) == kRsp) {
    constexpr uint8_t kBaseAlone = 0x24;
    if (at == end || *at++ != kBaseAlone) return std::nullopt;
  }
  if (instruction.mod == 0 && (modrm & 7) == kRbp) return std::nullopt;  // relative to the code
  int size = instruction.mod == 1 ? 1 : instruction.mod == 2 ? 4 : 0;
  if (end - at < size) return std::nullopt;
  if (size == 1) instruction.displacement = static_cast<int8_t>(*at);
  if (size == 4) instruction.displacement = LoadWord(at);
  instruction.next = at + size;
  return instruction;
}

bool IsRegister(const Instruction& instruction, int reg, int rm) {
  return instruction.mod == 3 && instruction.reg == reg && instruction.rm == rm;
}

bool IsMemory(const Instruction& instruction, int reg, int base) {
  return instruction.mod != 3 && instruction.reg == reg && instruction.rm == base;
}

struct LookUp {
  uint8_t* start;
  uint8_t* end;
  int address;  // the register that holds the program's address
  const uint8_t* slowPath;
};

class Reader {
 public:
  Reader(uint8_t* at, const uint8_t* end) : at_(at), end_(end) {}
  uint8_t* At() const { return at_; }

  std::optional<Instruction> Next(uint8_t opcode) {
    std::optional<Instruction> instruction = Decode(at_, end_);
    if (!instruction || instruction->opcode != opcode) return std::nullopt;
    at_ += instruction->next - at_;
    return instruction;
  }
  std::optional<Instruction> Next() {
    std::optional<Instruction> instruction = Decode(at_, end_);
    if (instruction) at_ += instruction->next - at_;
    return instruction;
  }
  bool Immediate8(uint8_t value) { return end_ - at_ >= 1 && *at_++ == value; }
  bool Immediate32(uint32_t value) {
    if (end_ - at_ < 4 || static_cast<uint32_t>(LoadWord(at_)) != value) return false;
    at_ += 4;
    return true;
  }
  // The target of a long jne.
  const uint8_t* JumpIfNotEqual() {
    if (end_ - at_ < 6 || at_[0] != kTwoByteOpcode || at_[1] != kJumpIfNotEqual) return nullptr;
    at_ += 6;
    return at_ + LoadWord(at_ - 4);
  }

 private:
  uint8_t* at_;
  const uint8_t* end_;
};

std::optional<LookUp> MatchLookUp(uint8_t* start, uint8_t* code, const uint8_t* end,
                                  const EntryLayout& entry) {
  Reader reader(start, end);
  auto copy = reader.Next(kMoveToRegister);
  if (!copy || copy->mod != 3 || copy->reg != kRdi) return std::nullopt;
  int address = copy->rm;
  if (address == kRdi || address == kRsi || address == kRsp) return std::nullopt;
  // The engine writes the shortest prefix. A longer one is the last byte of the instruction
  // before, which the rewrite must leave alone.
  constexpr uint8_t kRexWide = 0x48, kRexBase = 0x41;
  uint8_t rex = (entry.wideTags ? kRexWide : 0) | (address >= 8 ? kRexBase : 0);
  if (copy->rex != rex) return std::nullopt;

  auto shift = reader.Next(kShiftImmediate);
  if (!shift || !IsRegister(*shift, kShiftRight, kRdi) || !reader.Immediate8(kEntryShift)) {
    return std::nullopt;
  }
  auto mask = reader.Next(kAndToRegister);
  auto table = reader.Next(kAddToRegister);
  if (!mask || !IsMemory(*mask, kRdi, kRbp) || !table || !IsMemory(*table, kRdi, kRbp)) {
    return std::nullopt;
  }
  // The last byte of the access, which must lie in the same page.
  auto last = reader.Next();
  bool isLast = last && ((last->opcode == kMoveToRegister && IsRegister(*last, kRsi, address)) ||
                         (last->opcode == kLoadAddress && IsMemory(*last, kRsi, address) &&
                          last->displacement > 0 && last->displacement < 8));
  if (!isLast) return std::nullopt;
  // A mask with low bits would check the alignment too.
  auto page = reader.Next(kArithmeticImmediate);
  if (!page || !IsRegister(*page, kAnd, kRsi) || !reader.Immediate32(kPageMask)) {
    return std::nullopt;
  }
  auto compare = reader.Next(kCompareWithRegister);
  if (!compare || !IsMemory(*compare, kRsi, kRdi) ||
      (compare->displacement != 0 && compare->displacement != entry.writeTag)) {
    return std::nullopt;
  }
  auto argument = reader.Next(kMoveToRegister);
  if (!argument || !IsRegister(*argument, kRsi, address)) return std::nullopt;
  const uint8_t* slowPath = reader.JumpIfNotEqual();
  if (!slowPath || slowPath < code || slowPath >= end) return std::nullopt;
  auto addend = reader.Next(kAddToRegister);
  if (!addend || !IsMemory(*addend, kRsi, kRdi) || addend->displacement != entry.addend) {
    return std::nullopt;
  }
  return LookUp{start, reader.At(), address, slowPath};
}

// Fills a range with the fewest of the processor's recommended no-operations.
void FillWithNops(uint8_t* at, size_t size) {
  static constexpr uint8_t kNops[][9] = {
      {0x90},
      {0x66, 0x90},
      {0x0F, 0x1F, 0x00},
      {0x0F, 0x1F, 0x40, 0x00},
      {0x0F, 0x1F, 0x44, 0x00, 0x00},
      {0x66, 0x0F, 0x1F, 0x44, 0x00, 0x00},
      {0x0F, 0x1F, 0x80, 0x00, 0x00, 0x00, 0x00},
      {0x0F, 0x1F, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00},
      {0x66, 0x0F, 0x1F, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00},
  };
  while (size != 0) {
    size_t part = std::min(size, std::size(kNops));
    std::memcpy(at, kNops[part - 1], part);
    at += part;
    size -= part;
  }
}

template <size_t size>
uint8_t* Put(uint8_t* at, const uint8_t (&bytes)[size]) {
  std::memcpy(at, bytes, size);
  return at + size;
}

void Rewrite(const LookUp& lookUp, uint64_t view) {
  uint8_t move[kLongestMove];
  size_t moveSize = 0;
  constexpr uint8_t kRexRegister = 0x44;
  if (lookUp.address >= 8) move[moveSize++] = kRexRegister;
  move[moveSize++] = kMoveFromRegister;
  move[moveSize++] = 0xC0 | (lookUp.address & 7) << 3 | kRsi;

  size_t size = lookUp.end - lookUp.start;
  uint8_t* at = lookUp.start;
  FillWithNops(at, size - kTailSize - moveSize);
  at += size - kTailSize - moveSize;
  std::memcpy(at, move, moveSize);
  at = Put(at + moveSize, kMarker);
  int32_t toSlowPath = static_cast<int32_t>(lookUp.slowPath - lookUp.end);
  std::memcpy(at, &toSlowPath, 4);
  at = Put(at + 4, kLoadView);
  std::memcpy(at, &view, 8);
  Put(at + 8, kAddView);
}

void RewriteLookUps(uint8_t* code, size_t size, uint64_t view, const EntryLayout& entry) {
  uint8_t* end = code + size;
  for (uint8_t* at = code; at < end;) {
    std::optional<LookUp> lookUp = MatchLookUp(at, code, end, entry);
    if (lookUp && static_cast<size_t>(lookUp->end - lookUp->start) >= kTailSize + kLongestMove) {
      Rewrite(*lookUp, view);
      at = lookUp->end;
    } else {
      ++at;
    }
  }
}

// The layout of the engine's records and code is known for this version only.
bool KnowsEngine() {
  static const bool knows = [] {
    unsigned major, minor;
    uc_version(&major, &minor);
    return major == 2 && minor == 0;
  }();
  return knows;
}

// The end of a rewritten look-up, which ends at `end`, or null.
uint8_t* RewrittenEnd(uint8_t* end, uint64_t view) {
  uint8_t* tail = end - kTailSize;
  uint64_t base;
  std::memcpy(&base, tail + sizeof kMarker + 4 + sizeof kLoadView, sizeof base);
  bool matches = std::memcmp(tail, kMarker, sizeof kMarker) == 0 &&
                 std::memcmp(tail + sizeof kMarker + 4, kLoadView, sizeof kLoadView) == 0 &&
                 base == view && std::memcmp(end - sizeof kAddView, kAddView, sizeof kAddView) == 0;
  return matches ? tail : nullptr;
}

template <typename GuestWord>
using TranslateBlock = TranslatedBlock<GuestWord>* (*)(CpuState*, GuestWord pc,
                                                       GuestWord codeSegmentBase, uint32_t flags,
                                                       int codeFlags);

template <typename GuestWord>
TranslatedBlock<GuestWord>* Translate(const char* name, CpuState* cpu, GuestWord pc,
                                      GuestWord codeSegmentBase, uint32_t flags, int codeFlags) {
  static const auto original = reinterpret_cast<TranslateBlock<GuestWord>>(dlsym(RTLD_NEXT, name));
  TranslatedBlock<GuestWord>* block = original(cpu, pc, codeSegmentBase, flags, codeFlags);
  const GuestMemory* memory = GuestMemory::Sole();
  if (block && memory && KnowsEngine()) {
    RewriteLookUps(block->code, block->codeSize, reinterpret_cast<uint64_t>(memory->DirectView()),
                   kEntryLayout<GuestWord>);
  }
  return block;
}

}  // namespace

bool DirectAccess_ResumeFault(const siginfo_t* info, void* context) {
  const GuestMemory* memory = GuestMemory::Sole();
  if (!memory || !KnowsEngine()) return false;
  auto view = reinterpret_cast<uint64_t>(memory->DirectView());
  auto address = reinterpret_cast<uint64_t>(info->si_addr);
  if (address < view || address - view >= kDirectViewSize) return false;

  greg_t* registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  auto* pc = reinterpret_cast<uint8_t*>(registers[REG_RIP]);
  for (size_t back = 0; back <= kLongestLead; ++back) {
    uint8_t* tail = RewrittenEnd(pc - back, view);
    if (!tail) continue;
    uint8_t* slowPath = pc - back + LoadWord(tail + sizeof kMarker);
    // The marker becomes a jump there, for the next time.
    tail[0] = kJump;
    int32_t toSlowPath = static_cast<int32_t>(slowPath - (tail + 5));
    std::memcpy(tail + 1, &toSlowPath, 4);
    registers[REG_RSI] -= view;
    registers[REG_RIP] = reinterpret_cast<greg_t>(slowPath);
    return true;
  }
  return false;
}

extern "C" {
TranslatedBlock<uint64_t>* tb_gen_code_x86_64(CpuState* cpu, uint64_t pc, uint64_t codeSegmentBase,
                                              uint32_t flags, int codeFlags) {
  return Translate<uint64_t>("tb_gen_code_x86_64", cpu, pc, codeSegmentBase, flags, codeFlags);
}

TranslatedBlock<uint32_t>* tb_gen_code_ppc(CpuState* cpu, uint32_t pc, uint32_t codeSegmentBase,
                                           uint32_t flags, int codeFlags) {
  return Translate<uint32_t>("tb_gen_code_ppc", cpu, pc, codeSegmentBase, flags, codeFlags);
}
}
