// Scheduling for the two pipes of the Pentium. Where an instruction can't issue together with the
// next one, a later instruction of the same straight line that can is moved up between them.
#include <array>
#include <cstddef>
#include <vector>

#include "compiler/x86/instructions/OpcodeRows.h"
#include "compiler/x86/passes/Effects.h"
#include "compiler/x86/passes/Passes.h"

namespace {

using enum X86OperandKind;
using Op = X86Opcode;

// Hardly anything is independent of so many instructions, and the search must not be quadratic.
constexpr int kMaxLookAhead = 32;

// What the scheduler asks of each opcode, worked out from the table's rows when this is compiled,
// so that no instruction looks up its row for it. A register operand of BYTE size names a byte
// register; some forms fix the size of an operand whatever the instruction's. The opcodes whose
// implicit effects or first operand's access depend on the instruction are marked, and ask the
// functions of the effects instead.
struct OpcodeTraits {
  PairClass pairing;
  bool endsWindow;     // besides a kept instruction
  uint8_t byteAlways;  // bit n: a register as operand n is always a byte register
  uint8_t byteBySize;  // bit n: it is one when the instruction's size is BYTE
  ImplicitEffects implicit;
  bool readsFirst;   // the first operand, as an input
  bool swaps;        // writes the second operand as well
  bool writesFirst;  // the first operand, as an output
  bool variesByInstruction;
};

constexpr bool EndsWindow(X86Opcode opcode) {
  return opcode == Op::Label || Opcode_IsJump(opcode) ||
         Opcode_InRange(opcode, Op::Call, Op::Int) || opcode == Op::Iret;
}

constexpr OpcodeTraits MakeTraits(X86Opcode opcode, OpcodeForm form, PairClass pairing,
                                  OperandAccess access, ResourceMask reads, ResourceMask writes) {
  OpcodeTraits traits = {
      .pairing = pairing,
      .endsWindow = EndsWindow(opcode),
      .byteAlways = 0,
      .byteBySize = 0,
      .implicit = {reads, writes},
      .readsFirst = access != OperandAccess::Write,
      .swaps = access == OperandAccess::Swap,
      .writesFirst = opcode != Op::Push && opcode != Op::Cmp,
      .variesByInstruction = opcode == Op::Imul || form == OpcodeForm::DoubleShift ||
                             form == OpcodeForm::Unary || form == OpcodeForm::Multiply};
  for (int n = 0; n < kX86OperandCount; ++n) {
    // A size that the form fixes is the same whatever the instruction's.
    const bool isByteAlways =
        Effects_FormOperandSize(form, X86SizeCode::Dword, n) == X86SizeCode::Byte;
    const bool isByteBySize =
        Effects_FormOperandSize(form, X86SizeCode::Byte, n) == X86SizeCode::Byte;
    traits.byteAlways |= uint8_t(isByteAlways << n);
    traits.byteBySize |= uint8_t((isByteBySize && !isByteAlways) << n);
  }
  return traits;
}

using namespace opcode_rows;

constexpr OpcodeTraits kOpcodeTraits[] = {
#define X86_OPCODE(name, mnemonic, form, code, digit, pairing, access, reads, writes) \
  MakeTraits(Op::name, OpcodeForm::form, PairClass::pairing, OperandAccess::access,   \
             ResourceMask(reads), ResourceMask(writes)),
#include "compiler/x86/instructions/Opcodes.def"
#undef X86_OPCODE
};

const OpcodeTraits& TraitsOf(X86Opcode opcode) { return kOpcodeTraits[static_cast<int>(opcode)]; }

// The operands that name byte registers, as bits.
uint8_t ByteOperands(const X86Instr& instr, const OpcodeTraits& traits) {
  return traits.byteAlways | (instr.size == X86SizeCode::Byte ? traits.byteBySize : 0);
}

// By operand kind: all bits for those that name a register by `reg`, else none.
constexpr auto kNamedBy = [] {
  std::array<ResourceMask, static_cast<int>(LabelRef) + 1> named{};
  named[static_cast<int>(Register)] = named[static_cast<int>(RegisterMemory)] = ResourceMask(~0);
  return named;
}();

// The registers that an operand names: EAX for AH. Whether an operand is a register is as good as
// random, so the mask is worked out without a branch: a byte register keeps the low two bits of its
// number, and an operand that names none masks all out; so does a missing index, whose bit, 31,
// lies beyond the mask.
inline ResourceMask RegistersOf(const X86Instr& instr, uint8_t byteOperands, int index) {
  static_assert(kNoRegister == -1 && sizeof(ResourceMask) < 4);
  const X86Operand& operand = instr.operands[index];
  const bool isByte = operand.Is(Register) & bool(byteOperands >> index & 1);
  const int32_t reg = operand.reg & (isByte ? kByteRegisterCount - 1 : 31);
  const ResourceMask named = MaskOf(reg) & kNamedBy[static_cast<int>(operand.kind)];
  return ResourceMask(named | uint32_t{1} << (operand.index & 31));
}

// The classes that the operands decide, Test to Stack, are one range.
constexpr bool IsDecidedByOperands(PairClass pairing) {
  return pairing >= PairClass::Test && pairing <= PairClass::Stack;
}
static_assert(int(PairClass::Stack) - int(PairClass::Test) == 2);

inline PairClass Schedule_PairClass(const X86Instr& instr, PairClass pairing) {
  if (!IsDecidedByOperands(pairing)) [[likely]]
    return pairing;
  const auto anyIf = [](bool pairs) { return pairs ? PairClass::Any : PairClass::Never; };
  switch (pairing) {
    case PairClass::Test: return anyIf(!instr.operands[1].IsConstant());
    case PairClass::Shift: return anyIf(!instr.operands[1].Is(Register));
    default: return anyIf(instr.operands[0].Is(Register));
  }
}

// For each class, the classes that can issue after it in the same clock, as bits.
constexpr uint16_t PairBit(PairClass pairing) { return uint16_t(1 << static_cast<int>(pairing)); }
constexpr uint16_t kPartners[] = {
    /* Pseudo */ 0,
    /* Never */ 0,
    /* Carry */ PairBit(PairClass::Branch) | PairBit(PairClass::Any),
    /* Branch */ PairBit(PairClass::Carry) | PairBit(PairClass::Any),
    /* Any */ PairBit(PairClass::Carry) | PairBit(PairClass::Branch) | PairBit(PairClass::Any),
    /* Test */ 0,
    /* Shift */ 0,
    /* Stack */ 0,
    /* Fpu */ PairBit(PairClass::FpuExchange),
    /* FpuExchange */ PairBit(PairClass::Fpu),
};

inline bool Schedule_CanPair(PairClass a, PairClass b) {
  return kPartners[static_cast<int>(a)] >> static_cast<int>(b) & 1;
}

// What the masks below ask of one instruction.
struct Decoded {
  const X86Instr& instr;
  ImplicitEffects implicit;
  bool readsFirst, swaps, writesFirst;      // as in OpcodeTraits
  ResourceMask operands[kX86OperandCount];  // the registers that each names
};

// Whatever is no register or number counts as memory, even a missing operand. That keeps the x87
// instructions, and all with effects that the masks don't tell, in their order. Of the first two
// operands, only the first may be written without being read.
ResourceMask Schedule_ReadMask(const Decoded& decoded) {
  const X86Instr& instr = decoded.instr;
  ResourceMask mask = decoded.implicit.reads | decoded.operands[2];
  for (int i = 0; i < 2; ++i) {
    const X86Operand& operand = instr.operands[i];
    if (!operand.Is(Register) && !operand.Is(Immediate)) mask |= kMaskMemory;
    if (!operand.Is(Register) || i > 0 || decoded.readsFirst) mask |= decoded.operands[i];
  }
  return mask;
}

ResourceMask Schedule_WriteMask(const Decoded& decoded) {
  const X86Instr& instr = decoded.instr;
  const auto written = [&](int i) {
    return instr.operands[i].Is(Register) ? decoded.operands[i] : kMaskMemory;
  };
  ResourceMask mask = decoded.implicit.writes;
  if (decoded.writesFirst) mask |= written(0);
  if (decoded.swaps) mask |= written(1);
  // Moving ESP makes and frees the frame.
  return mask & kMaskEsp ? mask | kMaskMemory : mask;
}

bool Schedule_FlagsUsedAfter(const X86Instr* instr) {
  for (int i = 0; i < kMaxLookAhead; ++i) {
    if (!(instr = instr->next)) return false;
    const OpcodeInfo& info = Opcode_Info(instr->opcode);
    if ((info.reads & kMaskFlags) || info.form == OpcodeForm::Data || Opcode_IsJump(instr->opcode))
      return true;
    if (info.writes & kMaskFlags) return false;
  }
  return true;
}

// What the search needs of an instruction. It meets each one up to the length of its window, so
// each is worked out once, by the instruction's number. Only the search for a partner asks for the
// read and write masks, so they are worked out when it first does.
// A power of two in size, so that an entry is found by a shift.
struct alignas(16) Resources {
  ResourceMask first, second;  // the registers that the first two operands name
  ResourceMask destination;    // the first's, if it is a register
  ResourceMask reads, writes;
  // A kept instruction's is Never: it ends every window, so it is never moved, and what pairs with
  // it doesn't count.
  PairClass pairing;
  bool endsWindow;
  bool hasMasks;
};
static_assert(sizeof(Resources) == 16);
using ResourceTable = Resources*;  // by number

Resources ResourcesOf(const X86Instr& instr) {
  const OpcodeTraits& traits = TraitsOf(instr.opcode);
  const uint8_t byteOperands = ByteOperands(instr, traits);
  const ResourceMask first = RegistersOf(instr, byteOperands, 0);
  return {.first = first,
          .second = RegistersOf(instr, byteOperands, 1),
          .destination = instr.operands[0].Is(Register) ? first : ResourceMask(0),
          .reads = 0,
          .writes = 0,
          .pairing = instr.keep ? PairClass::Never : Schedule_PairClass(instr, traits.pairing),
          .endsWindow = instr.keep || traits.endsWindow,
          .hasMasks = false};
}

[[gnu::noinline]] void WorkOutMasks(const X86Instr& instr, Resources& entry) {
  const OpcodeTraits& traits = TraitsOf(instr.opcode);
  Decoded decoded = {
      instr,
      traits.implicit,
      traits.readsFirst,
      traits.swaps,
      traits.writesFirst,
      {entry.first, entry.second, RegistersOf(instr, ByteOperands(instr, traits), 2)}};
  if (traits.variesByInstruction) [[unlikely]] {
    const OpcodeInfo& info = Opcode_Info(instr.opcode);
    decoded.implicit = Effects_Implicit(instr, info);
    decoded.readsFirst = Effects_Access(instr, info, 0) != OperandAccess::Write;
  }
  entry.reads = Schedule_ReadMask(decoded);
  entry.writes = Schedule_WriteMask(decoded);
  entry.hasMasks = true;
}

const Resources& MasksOf(const X86Instr& instr, ResourceTable resources) {
  Resources& entry = resources[instr.position];
  if (!entry.hasMasks) WorkOutMasks(instr, entry);
  return entry;
}

// Whether the second instruction names the register that the first writes.
bool Schedule_DependsOn(const Resources& first, const Resources& second) {
  return first.destination & (second.first | second.second);
}

std::vector<Resources> functionResources;  // kept for its room

// Returns the link that points at the partner for `first`, or null.
X86Instr** Schedule_FindPartner(const X86Instr& first, X86Instr* second, ResourceTable resources) {
  const auto endsWindow = [&](const X86Instr& instr) {
    return resources[instr.position].endsWindow;
  };
  if (endsWindow(*second) || !second->next || endsWindow(*second->next)) return nullptr;
  const Resources& firstResources = resources[first.position];
  const PairClass pairing = firstResources.pairing;
  const Resources& secondResources = MasksOf(*second, resources);
  ResourceMask reads = secondResources.reads;
  ResourceMask writes = secondResources.writes;
  X86Instr* before = second;
  for (int i = 0; i < kMaxLookAhead && before->next; ++i, before = before->next) {
    const X86Instr& candidate = *before->next;
    Resources& its = resources[candidate.position];
    if (its.endsWindow) break;
    if (its.pairing == PairClass::Pseudo) continue;
    if (!its.hasMasks) WorkOutMasks(candidate, its);
    if (!(its.reads & writes) && !(its.writes & (reads | writes)) &&
        !Opcode_IsPrefix(before->opcode) && Schedule_CanPair(pairing, its.pairing) &&
        !Schedule_DependsOn(firstResources, its) &&
        !((writes & kMaskFlags) && Schedule_FlagsUsedAfter(&candidate)))
      return &before->next;
    reads |= its.reads;
    writes |= its.writes;
  }
  return nullptr;
}

void FillSecondPipe(X86Instr& first, ResourceTable resources) {
  const Resources& firstResources = resources[first.position];
  const PairClass pairing = firstResources.pairing;
  static_assert(PairClass::Pseudo < PairClass::Never && int(PairClass::Never) == 1);
  if (pairing <= PairClass::Never) return;
  X86Instr** place = &first.next;
  while (*place && ((*place)->opcode == Op::Line || (*place)->opcode == Op::Even))
    place = &(*place)->next;
  X86Instr* second = *place;
  if (!second) return;
  const Resources& secondResources = resources[second->position];
  if (secondResources.pairing == PairClass::Pseudo) return;
  if (Schedule_CanPair(pairing, secondResources.pairing) &&
      !Schedule_DependsOn(firstResources, secondResources))
    return;

  X86Instr** link = Schedule_FindPartner(first, second, resources);
  if (!link) return;
  X86Instr* partner = *link;
  *link = partner->next;
  partner->next = second;
  *place = partner;
}

}  // namespace

void Schedule_Function() {
  // The table only grows, and each entry is written before it is read.
  std::vector<Resources>& resources = functionResources;
  std::size_t room = resources.size();
  int32_t count = 1;
  for (X86Instr* instr = gInstrList.head; instr; instr = instr->next) {
    if (std::size_t(count) >= room) resources.resize(room = 2 * std::size_t(count));
    instr->position = count;
    resources[count++] = ResourcesOf(*instr);
  }
  X86Instr* last = nullptr;
  for (X86Instr* instr = gInstrList.head; instr; instr = instr->next) {
    FillSecondPipe(*instr, resources.data());
    last = instr;
  }
  gInstrList.tail = last;
}
