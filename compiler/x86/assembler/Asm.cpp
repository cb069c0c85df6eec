// Every instruction is encoded once, with its jumps in their near forms. Jumps are then shortened
// until no more can be, which settles the labels, and the bytes are copied out with their fields
// completed. Only the instructions that those steps change are kept apart; the bytes of the rest
// go straight into the code as it is first encoded.
#include "compiler/x86/assembler/Asm.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "compiler/frontend/diagnostics/CError.h"
#include "compiler/frontend/driver/CompilerOptions.h"
#include "compiler/x86/assembler/Encoder.h"
#include "compiler/x86/assembler/ListingX86.h"
#include "compiler/x86/object/COFF.h"
#include "compiler/x86/object/CodeView.h"
#include "compiler/x86/object/ExceptX86.h"
#include "compiler/x86/object/ObjX86.h"
#include "compiler/x86/object/SourceText.h"
#include "compiler/x86/object/SymRecords.h"

namespace {

constexpr int kShortJumpLength = 2;

// An instruction that the walks after encoding come back to: a jump that may become short, an
// .even, a line or an exception mark, or one with a field that a label or a symbol completes. With
// a listing, every instruction is one. The bytes of the others are final once encoded.
struct Site {
  // The encoding is left to be written in place.
  Site(X86Instr* instr, uint32_t start) : instr(instr), start(start), opcode(instr->opcode) {}

  X86Instr* instr;
  uint32_t start;       // in the code as first encoded, with near jumps
  X86Opcode opcode;     // the instruction's, so that the walks over the code need not visit it
  uint8_t firstLength;  // of its bytes there
  Encoding encoding;
};
// Each function writes its sites afresh, past the reach of the first-level cache.
static_assert(sizeof(Site) == 40);

// A jump that may become short, an .even, or the end of the code. Labels are not on the list: each
// one lies just before an entry, as many bytes before it as when first encoded, since nothing
// between them changes. The bytes that the walks save before an entry thus place its labels too.
struct BranchEntry {
  uint32_t site;
  int32_t savedBefore;  // so far, by the entries before it
  int32_t label;        // that a jump which may still become short goes to
};

// The site of the entry that ends the branch list.
constexpr uint32_t kEndSite = UINT32_MAX;
// The label of an entry that the shortening walks have nothing more to ask of.
constexpr int32_t kSettled = -1;

// Where a label was first encoded, and the entry of the branch list that follows it.
struct LabelPlace {
  int32_t start;
  int32_t entry = kUndefinedEntry;
  static constexpr int32_t kUndefinedEntry = -1;
};

// Of the function at hand; the buffers are kept for their room. The instructions are encoded into
// `firstCode` one after the other, except the sites, which keep their own bytes; placing the code
// copies the runs between them. Its room is not cleared, so that the pages past the largest
// function's code are never touched.
struct Assembly {
  std::unique_ptr<uint8_t[]> firstCode;
  uint32_t firstRoom = 0;
  uint32_t firstSize = 0;
  std::vector<Site> sites;
  std::vector<BranchEntry> branches;
  std::vector<LabelPlace> labels;
  uint32_t codeSize = 0;
  bool isPadded = false;  // has an .even
};
Assembly assembly;

LabelPlace& LabelEntry(int32_t label) {
  CError_Assert(size_t(label) < assembly.labels.size());
  return assembly.labels[label];
}

// Where a label lies once the walks so far have shortened the code before it.
[[gnu::always_inline]] inline uint32_t LabelOffset(int32_t label) {
  const LabelPlace& place = LabelEntry(label);
  CError_Assert(place.entry != LabelPlace::kUndefinedEntry);
  return place.start - assembly.branches[place.entry].savedBefore;
}

void Encode(const X86Instr& instr, Encoding& encoding) {
  CError_Assert(Encoder_Encode(instr, encoding));
}
void EncodeInto(const X86Instr& instr, Encoding& encoding, uint8_t* bytes) {
  CError_Assert(Encoder_EncodeInto(instr, encoding, bytes));
}

// Where the bytes of an instruction at `offset` go, with room for the longest one. The sites
// before it may have taken the offset past the room.
uint8_t* FirstCodeAt(uint32_t offset) {
  const uint32_t end = offset + Encoding::kMaxLength;
  if (end > assembly.firstRoom) [[unlikely]] {
    const uint32_t room = std::max({2 * assembly.firstRoom, end, uint32_t{4096}});
    auto code = std::make_unique_for_overwrite<uint8_t[]>(room);
    std::copy_n(assembly.firstCode.get(), std::min(offset, assembly.firstRoom), code.get());
    assembly.firstCode = std::move(code);
    assembly.firstRoom = room;
  }
  return assembly.firstCode.get() + offset;
}

// What assembling does with an instruction, by its opcode. Jumps may become short, and some x87
// instructions imply their operands; these three, which are most of the code, come first. An .even
// may become padding; line numbers and exception marks make no bytes but note where they lie, and
// labels and the other pseudo-instructions make nothing.
enum class Role : uint8_t { Bytes, Jump, ImpliedOperands, Even, Label, Mark, NoBytes };

constexpr Role RoleOf(X86Opcode opcode, OpcodeForm form) {
  using enum OpcodeForm;
  if (opcode == X86Opcode::Label) return Role::Label;
  if (opcode == X86Opcode::Even) return Role::Even;
  if (Opcode_InRange(opcode, X86Opcode::Jb, X86Opcode::Jp) || opcode == X86Opcode::Jmp)
    return Role::Jump;
  if (Encoder_MayImplyOperands(opcode, form)) return Role::ImpliedOperands;
  if (form == Line || form == ExceptionMark) return Role::Mark;
  return form == Empty || form == Label ? Role::NoBytes : Role::Bytes;
}

constexpr Role kRoles[] = {
#define X86_OPCODE(name, mnemonic, form, code, digit, pairing, access, reads, writes) \
  RoleOf(X86Opcode::name, OpcodeForm::form),
#include "compiler/x86/instructions/Opcodes.def"
#undef X86_OPCODE
};

// The jumps that may become short are on the branch list. They name a label, and so are sites.
bool MayBecomeShort(Role role, const X86Instr& instr) {
  return role == Role::Jump && instr.size == X86SizeCode::Near &&
         Oper_IsPlainLabel(instr.operands[0]);
}

// The operands whose fields are completed once the code is placed.
constexpr uint32_t kPlacedKinds =
    Oper_KindBit(X86OperandKind::Label) | Oper_KindBit(X86OperandKind::SymbolAddress) |
    Oper_KindBit(X86OperandKind::SymbolMemory) | Oper_KindBit(X86OperandKind::ThreadMemory);

bool NamesPlace(const X86Instr& instr) {
  const X86Operand* operands = instr.operands;
  return (Oper_KindBit(operands[0].kind) | Oper_KindBit(operands[1].kind) |
          Oper_KindBit(operands[2].kind)) &
         kPlacedKinds;
}

// A site that is on the branch list takes its place there too. Its encoding is written in place,
// since one built aside and copied in would be read back in wide loads just after the narrow
// stores that wrote it.
Site& AddSite(X86Instr* instr, uint32_t offset, bool isBranchEntry) {
  const uint32_t site = uint32_t(assembly.sites.size());
  if (isBranchEntry) {
    const bool isJump = instr->opcode != X86Opcode::Even;
    assembly.branches.push_back({site, 0, isJump ? instr->operands[0].reg : kSettled});
  }
  return assembly.sites.emplace_back(instr, offset);
}

void EncodeAll(bool listsAll) {
  uint32_t offset = 0;
  for (X86Instr* instr = gInstrList.head; instr; instr = instr->next) {
    const Role role = kRoles[static_cast<int>(instr->opcode)];
    if (role <= Role::ImpliedOperands) {
      if (role == Role::ImpliedOperands) Encoder_CompleteOperands(*instr);
      if (listsAll || NamesPlace(*instr)) {
        Site& site = AddSite(instr, offset, MayBecomeShort(role, *instr));
        Encode(*instr, site.encoding);
        offset += site.firstLength = site.encoding.length;
      } else {
        Encoding encoding;
        EncodeInto(*instr, encoding, FirstCodeAt(offset));
        offset += encoding.length;
      }
      continue;
    }

    if (role == Role::Label)
      LabelEntry(instr->operands[0].reg) = {int32_t(offset), int32_t(assembly.branches.size())};
    if ((role == Role::Label || role == Role::NoBytes) && !listsAll) continue;
    Site& site = AddSite(instr, offset, role == Role::Even);
    Encoding& encoding = site.encoding;
    encoding.length = encoding.fieldCount = 0;
    if (role == Role::Even) {
      Encode(*instr, encoding);
      encoding.bytes[encoding.length++] = Opcode_Info(X86Opcode::Nop).code;
      assembly.isPadded = true;
    }
    offset += site.firstLength = encoding.length;
  }
  assembly.branches.push_back({kEndSite, 0, kSettled});
  assembly.firstSize = assembly.codeSize = offset;
}

// Where the walks have moved a site on the branch list to.
int32_t OffsetOf(const Site& site, const BranchEntry& branch) {
  return int32_t(site.start) - branch.savedBefore;
}

// A jump becomes short once its label lies within the reach of a byte.
int32_t ShortenJump(Site& jump, const BranchEntry& branch, int32_t savedSoFar) {
  const int32_t offset = OffsetOf(jump, branch);
  const int32_t gain = jump.encoding.length - kShortJumpLength;
  int32_t target = LabelOffset(branch.label);
  // This walk has not reached a label that lies ahead.
  if (target > offset) target -= savedSoFar + gain;
  const int32_t distance = target - offset - kShortJumpLength;
  if (distance < INT8_MIN || distance > INT8_MAX) return 0;
  jump.instr->size = X86SizeCode::Short;
  Encode(*jump.instr, jump.encoding);
  return gain;
}

// What a walk that shortens jumps leaves: the bytes that it saved, and whether a jump that may
// still become short is left.
struct ShorteningWalk {
  int32_t saved = 0;
  bool leavesLongJumps = false;
};

// One walk over the branch list that shortens what jumps it can. A label that lies behind the jump
// at hand is placed by this walk; one ahead, by the last. A jump that has become short has nothing
// more to give.
ShorteningWalk ShortenJumps() {
  ShorteningWalk walk;
  for (BranchEntry& branch : assembly.branches) {
    branch.savedBefore += walk.saved;
    if (branch.label == kSettled) continue;
    Site& jump = assembly.sites[branch.site];
    walk.saved += ShortenJump(jump, branch, walk.saved);
    if (jump.encoding.length == kShortJumpLength)
      branch.label = kSettled;
    else
      walk.leavesLongJumps = true;
  }
  return walk;
}

// An .even that falls on an even offset pads nothing.
int32_t DropNeedlessPadding() {
  int32_t saved = 0;
  for (BranchEntry& branch : assembly.branches) {
    branch.savedBefore += saved;
    if (branch.site == kEndSite) break;
    Site& site = assembly.sites[branch.site];
    if (site.opcode != X86Opcode::Even || OffsetOf(site, branch) % 2 != 0) continue;
    site.encoding.length = 0;
    saved += 1;
  }
  return saved;
}

// Shortening a jump brings others closer to their labels, so the walks go on until one saves
// nothing, or leaves no jump that could still become short: a walk after that would change no
// offset.
void Asm_ShortenBranches() {
  for (;;) {
    const ShorteningWalk walk = ShortenJumps();
    assembly.codeSize -= walk.saved;
    if (walk.saved == 0 || !walk.leavesLongJumps) break;
  }
  // Without padding that walk would leave every offset as the last one did.
  if (assembly.isPadded) assembly.codeSize -= DropNeedlessPadding();
}

// `bytes` are the instruction's, placed at `start`.
void CompleteLabelField(const Encoding& encoding, const EncodedField& field,
                        const X86Operand& label, uint32_t start, uint8_t* bytes) {
  uint32_t value = LabelOffset(label.reg) + label.disp;
  if (field.role == EncodedField::Role::Distance)
    value -= start + encoding.length;
  else
    ObjX86_AddFixup(ObjX86_CodeSection(), start + field.offset, ObjX86_CodeRef());

  if (field.width == kWordBytes)
    return ByteOrder_Store<uint32_t>(bytes + field.offset, value, Endian::Little);
  if (int32_t(value) != int8_t(value)) CError_Error(ErrorCode::NumberOutOfRange);
  bytes[field.offset] = value;
}

void CompleteFields(const Site& site, uint32_t start, uint8_t* bytes) {
  for (const EncodedField& field : site.encoding.Fields()) {
    const X86Operand& operand = site.instr->operands[field.operand];
    FixupKind kind = FixupKind::SectionOffset;
    switch (operand.kind) {
      case X86OperandKind::Label:
        CompleteLabelField(site.encoding, field, operand, start, bytes);
        break;
      case X86OperandKind::SymbolAddress:
      case X86OperandKind::SymbolMemory:
        kind =
            field.role == EncodedField::Role::Distance ? FixupKind::Relative : FixupKind::Absolute;
        [[fallthrough]];
      case X86OperandKind::ThreadMemory:
        ObjX86_AddFixup(ObjX86_CodeSection(), start + field.offset, operand.reg, kind);
        break;
      default: break;
    }
  }
}

void Asm_RecordLine(int32_t position, uint32_t offset) {
  ListingX86_EchoSource(position);
  Sym_LineEntry(position, offset);
  if (CodeView_IsOn()) CodeView_AddLine(SourceText_LineOf(position), offset);
}

// The code is written in place: the runs of final bytes between the sites as they were first
// encoded, and each site as it is now. A site's encoding is copied whole, which is quicker than a
// copy of its own length, and the room left past the end takes the bytes beyond the last. Its
// fields are completed where it is placed, after the copy: completed in the encoding, they would
// be read back by the copy's wide loads just after the narrow stores that wrote them.
void EmitAll(ByteBuffer& code) {
  uint8_t* const bytes = ByteBuffer_Extend(code, assembly.codeSize + Encoding::kMaxLength);
  const uint8_t* const firstCode = assembly.firstCode.get();
  const bool isListed = ListingX86_IsOpen();
  uint32_t from = 0;    // in the code as first encoded
  uint32_t offset = 0;  // in the code as placed
  const auto copyRunTo = [&](uint32_t end) {
    if (end == from) return;
    std::memcpy(bytes + offset, firstCode + from, end - from);
    offset += end - from;
    from = end;
  };
  for (Site& site : assembly.sites) {
    copyRunTo(site.start);
    if (site.opcode == X86Opcode::Line) {
      Asm_RecordLine(site.instr->operands[0].disp, offset);
      continue;
    }
    if (site.opcode == X86Opcode::ExceptionMark)
      ExceptX86_AddRange(offset, Oper_ActionsOf(site.instr->operands[0]));
    uint8_t* const placed = bytes + offset;
    std::memcpy(placed, site.encoding.bytes, Encoding::kMaxLength);
    CompleteFields(site, offset, placed);
    if (isListed) {
      std::memcpy(site.encoding.bytes, placed, site.encoding.length);
      ListingX86_Instruction(*site.instr, offset, site.encoding);
    }
    from += site.firstLength;
    offset += site.encoding.length;
  }
  copyRunTo(assembly.firstSize);
  CError_Assert(offset == assembly.codeSize);
  code.size = offset;
}

}  // namespace

void Asm_InitUnit() {
  if (gOptions.machineCodeListing) ListingX86_Open();
}

uint32_t Asm_AssembleFunction(int32_t labelCount, int32_t functionRef) {
  assembly.sites.clear();
  assembly.branches.clear();
  assembly.isPadded = false;
  assembly.labels.assign(labelCount, {});
  EncodeAll(ListingX86_IsOpen());
  Asm_ShortenBranches();

  ByteBuffer& code = ObjX86_CodeSection()->data;
  CError_Assert(code.size == 0);
  ListingX86_FunctionHeading(functionRef);
  EmitAll(code);
  return assembly.codeSize = code.size;
}

uint32_t Asm_CodeSize() { return assembly.codeSize; }

uint32_t Asm_LabelOffset(int32_t label) { return LabelOffset(label); }
