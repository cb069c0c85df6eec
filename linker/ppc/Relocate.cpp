// The symbols' own bytes stay as the objects have them; only their copies in the images are
// patched. All faulty references are reported before the link is abandoned.
#include "linker/ppc/Relocate.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "linker/ppc/Instructions.h"
#include "linker/ppc/objects/LinkMessages.h"
#include "linker/ppc/pef/PEFWriter.h"

namespace {

constexpr int kDisplacementBits = 16;
constexpr int kBranchBits = 26;

bool FitsSigned(int64_t value, int bits) {
  return value >= -(int64_t{1} << (bits - 1)) && value < (int64_t{1} << (bits - 1));
}

int64_t SignExtend(uint32_t value, int bits) {
  return static_cast<int32_t>(value << (32 - bits)) >> (32 - bits);
}

// The variable whose address is all that a TOC entry holds; null if the entry is anything else.
const LinkObject* VariableBehind(const LinkObject& entry) {
  if (entry.mappingClass != MappingClass::TC || entry.references.empty()) return nullptr;
  const ObjectLink& pointer = entry.references[0];
  if (pointer.offset != 0 || pointer.kind != HunkKind::Xref32Bit) return nullptr;
  if (!entry.contents.empty() && LoadWord(entry.contents.data()) != 0) return nullptr;
  const LinkObject& target = *pointer.target;
  const bool isVariable =
      target.section == Section::InitializedData || target.section == Section::UninitializedData;
  return isVariable && !target.imported ? &target : nullptr;
}

// One reference and the word that it patches.
class Site {
 public:
  Site(const LinkState& link, const LinkObject& symbol, const ObjectLink& reference, uint8_t* bytes)
      : symbol_(symbol),
        reference_(reference),
        target_(*reference.target),
        anchor_(link.layout.tocAnchor),
        place_(bytes + reference.offset),
        word_(LoadWord(place_)) {}

  using Fault = std::optional<LinkMessage>;

  Fault Apply() {
    if (reference_.kind == HunkKind::Xref32Bit) return ApplyPointer();
    if (target_.imported) return LinkMessage::OutOfRange;
    switch (reference_.kind) {
      case HunkKind::Xref16BitIL: return LoadAddressDirectly() ? Fault{} : ApplyTOCRelative();
      case HunkKind::Xref16Bit: return ApplyTOCRelative();
      case HunkKind::Xref24Bit: return ApplyBranch();
      case HunkKind::Xref16BitRel: return ApplyShortBranch();
      default: return Store(word_ + target_.Address());
    }
  }

 private:
  Fault Store(uint32_t word) {
    StoreWord(place_, word);
    return {};
  }

  // Adds to the signed field under the mask.
  Fault Adjust(uint32_t mask, int bits, int64_t distance) {
    const int64_t value = SignExtend(word_ & mask, bits) + distance;
    if (!FitsSigned(value, bits)) return LinkMessage::OutOfRange;
    return Store((word_ & ~mask) | (value & mask));
  }

  int64_t FromAnchor(const LinkObject& symbol) const { return int64_t{symbol.Address()} - anchor_; }

  int64_t FromHere() const {
    return int64_t{target_.Address()} - symbol_.offset - reference_.offset;
  }

  // The loader adds the address of the section or import, but only in the data section.
  Fault ApplyPointer() {
    if (symbol_.InCodeSection()) LinkMsg_Fatal(LinkMessage::InvalidObject, kLinkFailed);
    return target_.imported ? Fault{} : Store(word_ + target_.Address());
  }

  Fault ApplyTOCRelative() {
    if (!target_.InDataSection()) return LinkMessage::OutOfRange;
    return Adjust(kDisplacementMask, kDisplacementBits, FromAnchor(target_));
  }

  // A variable within reach of the anchor needs no load: lwz becomes addi.
  bool LoadAddressDirectly() {
    const LinkObject* variable = VariableBehind(target_);
    if (!variable) return false;
    const int64_t distance = SignExtend(word_, kDisplacementBits) + FromAnchor(*variable);
    if (!FitsSigned(distance, kDisplacementBits)) return false;
    Store(kAddImmediate | (word_ & kRegisterFieldsMask) | (distance & kDisplacementMask));
    return true;
  }

  Fault ApplyShortBranch() {
    if (!target_.IsInstructions()) return LinkMessage::NonCodeTarget;
    return Adjust(kDisplacementMask, kDisplacementBits, FromHere());
  }

  Fault ApplyBranch() {
    if (!target_.InCodeSection()) return LinkMessage::NonCodeTarget;
    if (const Fault fault = Adjust(kBranchDisplacementMask, kBranchBits, FromHere())) return fault;
    return FillReloadSlot();
  }

  // The word after a call restores r2 exactly if the call goes through glue.
  Fault FillReloadSlot() {
    uint8_t* const slot = place_ + kWordSize;
    const bool hasSlot = symbol_.size - reference_.offset >= 2 * kWordSize;
    const uint32_t next = hasSlot ? LoadWord(slot) : 0;
    if ((word_ & kBranchLinkBit) && target_.section == Section::Glue) {
      if (next != kNop && next != kCrNop && next != kReloadTOC) return LinkMessage::NoReloadSlot;
      StoreWord(slot, kReloadTOC);
    } else if (next == kReloadTOC) {
      StoreWord(slot, kNop);
    }
    return {};
  }

  const LinkObject& symbol_;
  const ObjectLink& reference_;
  const LinkObject& target_;
  const uint32_t anchor_;
  uint8_t* const place_;
  const uint32_t word_;
};

// A reference that can't be patched, to be reported in the order of the symbols.
struct FaultySite {
  const LinkObject* symbol;
  const ObjectLink* reference;
  LinkMessage message;
};

void LinkPPC_RelocateSymbol(const LinkState& link, const LinkObject& symbol, uint8_t* bytes,
                            std::vector<FaultySite>& faults) {
  if (!symbol.contents.empty()) std::memcpy(bytes, symbol.contents.data(), symbol.contents.size());
  for (const ObjectLink& reference : symbol.references) {
    if (const Site::Fault fault = Site(link, symbol, reference, bytes).Apply()) {
      faults.push_back({&symbol, &reference, *fault});
    }
  }
}

// Fresh pages are zero already, so that the padding between symbols costs nothing.
OwnedHandle NewImage(size_t size) {
  OwnedHandle image(CLHandle_NewCleared(size));
  if (!image) LinkMsg_Fatal(LinkMessage::LinkFailed, QO_NO_MEMORY);
  return image;
}

// A symbol and where its copy goes.
struct Placement {
  const LinkObject* symbol;
  uint8_t* bytes;
};

// The symbols of both images in the order of their addresses, each image after the other.
std::vector<Placement> ListPlacements(const LinkState& link) {
  std::vector<Placement> placements;
  const auto add = [&](std::span<const Section> sections, MemBlock& image) {
    for (const Section section : sections) {
      for (const LinkObject* symbol : link.In(section)) {
        placements.push_back({symbol, image.data + symbol->offset});
      }
    }
  };
  MemBlock code = *link.codeImage;
  code.data += link.codeRoom;
  add(kCodeImageSections, code);
  add(kDataImageSections, *link.dataImage);
  return placements;
}

// What relocating a stretch of the symbols found: the faults in order, and the failure that
// abandoned the link, after them, if one did.
struct StretchOutcome {
  std::vector<FaultySite> faults;
  std::exception_ptr failure;
};

void RelocateStretch(const LinkState& link, std::span<const Placement> stretch,
                     StretchOutcome& outcome) {
  try {
    for (const Placement& each : stretch) {
      LinkPPC_RelocateSymbol(link, *each.symbol, each.bytes, outcome.faults);
    }
  } catch (...) {
    outcome.failure = std::current_exception();
  }
}

// Each stretch of symbols is copied and patched on a thread of its own: the copies never overlap.
// Most of the time goes to the fresh pages of the images, so stretches of fewer bytes than this
// are not worth a thread.
constexpr size_t kBytesPerThread = 0x40000;
constexpr size_t kMostThreads = 4;

size_t CountStretches(size_t bytes) {
  const size_t wanted = bytes / kBytesPerThread;
  return std::clamp<size_t>(
      wanted, 1, std::min<size_t>(kMostThreads, std::max(1u, std::thread::hardware_concurrency())));
}

// Splits the placements into stretches of about equal bytes, each on a thread but the first.
std::vector<StretchOutcome> RelocateAll(const LinkState& link, std::span<const Placement> all) {
  size_t bytes = 0;
  for (const Placement& each : all) bytes += each.symbol->size;
  const size_t count = CountStretches(bytes);
  std::vector<StretchOutcome> outcomes(count);
  std::vector<std::span<const Placement>> stretches;
  size_t begin = 0;
  size_t filled = 0;
  for (size_t i = 0; i < all.size() && stretches.size() + 1 < count; ++i) {
    filled += all[i].symbol->size;
    if (filled * count >= bytes * (stretches.size() + 1)) {
      stretches.push_back(all.subspan(begin, i + 1 - begin));
      begin = i + 1;
    }
  }
  stretches.push_back(all.subspan(begin));

  std::vector<std::thread> threads;
  for (size_t i = 1; i < stretches.size(); ++i) {
    try {
      threads.emplace_back(RelocateStretch, std::cref(link), stretches[i], std::ref(outcomes[i]));
    } catch (const std::system_error&) {
      RelocateStretch(link, stretches[i], outcomes[i]);
    }
  }
  RelocateStretch(link, stretches[0], outcomes[0]);
  for (std::thread& thread : threads) thread.join();
  outcomes.resize(stretches.size());
  return outcomes;
}

}  // namespace

// Every faulty reference is reported before the link is abandoned, in the order of the symbols, and
// a failure that abandons it at once comes after those before its symbol.
void LinkPPC_Relocate(LinkState& link) {
  const size_t room = LinkPPC_FileRoom(link);
  link.codeRoom = room ? kFileHeadRoom : 0;
  link.codeImage = NewImage(link.layout.codeSize + room);
  link.dataImage = NewImage(link.layout.initializedSize);
  const std::vector<Placement> placements = ListPlacements(link);
  int errors = 0;
  for (const StretchOutcome& outcome : RelocateAll(link, placements)) {
    for (const FaultySite& fault : outcome.faults) {
      LinkMsg_Error(fault.message, fault.symbol->Name(), fault.reference->target->Name());
      ++errors;
    }
    if (outcome.failure) std::rethrow_exception(outcome.failure);
  }
  if (errors > 0) LinkMsg_Abort();
}
