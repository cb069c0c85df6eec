// Scheduling for the two pipes of the Pentium. Where an instruction can't issue together with the
// next one, a later instruction of the same straight line that can is moved up between them.
#include <vector>

#include "compiler/x86/passes/Effects.h"
#include "compiler/x86/passes/Passes.h"

namespace {

using enum X86OperandKind;
using Op = X86Opcode;

// Hardly anything is independent of so many instructions, and the search must not be quadratic.
constexpr int kMaxLookAhead = 32;

inline PairClass Schedule_PairClass(const X86Instr& instr, const OpcodeInfo& info) {
  const auto anyIf = [](bool pairs) { return pairs ? PairClass::Any : PairClass::Never; };
  switch (const PairClass pairing = info.pairing) {
    case PairClass::Test: return anyIf(!instr.operands[1].IsConstant());
    case PairClass::Shift: return anyIf(!instr.operands[1].Is(Register));
    case PairClass::Stack: return anyIf(instr.operands[0].Is(Register));
    default: return pairing;
  }
}

inline bool Schedule_CanPair(PairClass a, PairClass b) {
  using enum PairClass;
  switch (a) {
    case Carry: return b == Branch || b == Any;
    case Branch: return b == Carry || b == Any;
    case Any: return b == Carry || b == Branch || b == Any;
    case Fpu: return b == FpuExchange;
    case FpuExchange: return b == Fpu;
    default: return false;
  }
}

// What the masks below need of an instruction, worked out once.
struct Decoded {
  const X86Instr& instr;
  const OpcodeInfo& info;
  ImplicitEffects implicit;
  ResourceMask operands[kX86OperandCount];  // the registers that each names
};

// The registers that an operand names.
inline ResourceMask RegistersOf(const X86Instr& instr, const OpcodeInfo& info, int index) {
  const X86Operand& operand = instr.operands[index];
  ResourceMask mask = operand.HasIndex() ? MaskOf(operand.index) : 0;
  if (operand.Is(Register)) mask |= MaskOf(Effects_WholeRegister(instr, info, index));
  if (operand.Is(RegisterMemory)) mask |= MaskOf(operand.reg);
  return mask;
}

Decoded Decode(const X86Instr& instr) {
  const OpcodeInfo& info = Opcode_Info(instr.opcode);
  return {instr,
          info,
          Effects_Implicit(instr, info),
          {RegistersOf(instr, info, 0), RegistersOf(instr, info, 1), RegistersOf(instr, info, 2)}};
}

// Whatever is no register or number counts as memory, even a missing operand. That keeps the x87
// instructions, and all with effects that the masks don't tell, in their order.
ResourceMask Schedule_ReadMask(const Decoded& decoded) {
  const X86Instr& instr = decoded.instr;
  ResourceMask mask = decoded.implicit.reads | decoded.operands[2];
  for (int i = 0; i < 2; ++i) {
    const X86Operand& operand = instr.operands[i];
    if (!operand.Is(Register) && !operand.Is(Immediate)) mask |= kMaskMemory;
    if (!operand.Is(Register) || Effects_Access(instr, decoded.info, i) != OperandAccess::Write)
      mask |= decoded.operands[i];
  }
  return mask;
}

ResourceMask Schedule_WriteMask(const Decoded& decoded) {
  const X86Instr& instr = decoded.instr;
  const auto written = [&](int i) {
    return instr.operands[i].Is(Register) ? decoded.operands[i] : kMaskMemory;
  };
  ResourceMask mask = decoded.implicit.writes;
  if (instr.opcode != Op::Push && instr.opcode != Op::Cmp) mask |= written(0);
  if (decoded.info.access == OperandAccess::Swap) mask |= written(1);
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

bool EndsWindow(const X86Instr& instr) {
  return instr.keep || instr.opcode == Op::Label || Opcode_IsJump(instr.opcode) ||
         Opcode_InRange(instr.opcode, Op::Call, Op::Int) || instr.opcode == Op::Iret;
}

// What the search needs of an instruction. It meets each one up to the length of its window, so
// each is worked out once, by the instruction's number. Only the search for a partner asks for the
// read and write masks, so they are worked out when it first does.
struct Resources {
  ResourceMask destination, named;  // for Schedule_DependsOn
  PairClass pairing;
  bool endsWindow;
  bool hasMasks;
  ResourceMask reads, writes;
};
using ResourceTable = std::vector<Resources>;

Resources ResourcesOf(const X86Instr& instr) {
  const OpcodeInfo& info = Opcode_Info(instr.opcode);
  const ResourceMask first = RegistersOf(instr, info, 0);
  return {.destination = instr.operands[0].Is(Register) ? first : ResourceMask(0),
          .named = ResourceMask(first | RegistersOf(instr, info, 1)),
          .pairing = Schedule_PairClass(instr, info),
          .endsWindow = EndsWindow(instr),
          .hasMasks = false,
          .reads = 0,
          .writes = 0};
}

const Resources& MasksOf(const X86Instr& instr, ResourceTable& resources) {
  Resources& entry = resources[instr.position];
  if (!entry.hasMasks) {
    const Decoded decoded = Decode(instr);
    entry.reads = Schedule_ReadMask(decoded);
    entry.writes = Schedule_WriteMask(decoded);
    entry.hasMasks = true;
  }
  return entry;
}

// Whether the second instruction names the register that the first writes.
bool Schedule_DependsOn(const Resources& first, const Resources& second) {
  return first.destination & second.named;
}

ResourceTable functionResources;  // kept for its room

// Returns the link that points at the partner for `first`, or null.
X86Instr** Schedule_FindPartner(const X86Instr& first, X86Instr* second, ResourceTable& resources) {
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
    if (resources[candidate.position].endsWindow) break;
    if (resources[candidate.position].pairing == PairClass::Pseudo) continue;
    const Resources& its = MasksOf(candidate, resources);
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

void FillSecondPipe(X86Instr& first, ResourceTable& resources) {
  const Resources& firstResources = resources[first.position];
  const PairClass pairing = firstResources.pairing;
  if (first.keep || pairing == PairClass::Pseudo || pairing == PairClass::Never) return;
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
  ResourceTable& resources = functionResources;
  resources.assign(1, {});
  for (X86Instr* instr = gInstrList.head; instr; instr = instr->next) {
    instr->position = int32_t(resources.size());
    resources.push_back(ResourcesOf(*instr));
  }
  for (X86Instr* instr = gInstrList.head; instr; instr = instr->next) {
    FillSecondPipe(*instr, resources);
    gInstrList.tail = instr;
  }
}
