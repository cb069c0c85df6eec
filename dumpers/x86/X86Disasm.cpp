// An instruction is its prefixes, an entry of the opcode maps, and the operands that the entry asks
// for, read in order.
#include "dumpers/x86/X86Disasm.h"

#include <algorithm>
#include <utility>

#include "common/support/Text.h"
#include "dumpers/x86/X86Opcodes.h"

namespace {

constexpr size_t kShownBytes = 8, kTextColumn = 24, kMnemonicWidth = 10, kLineWidth = 80;

enum Byte : uint8_t {
  kTwoByteEscape = 0x0F,
  kOperandSize = 0x66,
  kAddressSize = 0x67,
  kWait = 0x9B,
  kFirstX87 = 0xD8,
  kLock = 0xF0,
  kRepne = 0xF2,
  kRep = 0xF3,
};
constexpr uint8_t kSegmentPrefixes[] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65};
constexpr const char* kSegments[] = {"es", "cs", "ss", "ds", "fs", "gs"};
constexpr const char* kByteRegisters[] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
constexpr const char* kRegisters[] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
constexpr const char* kWordAddresses[] = {"[bx][si]", "[bx][di]", "[bp][si]", "[bp][di]",
                                          "[si]",     "[di]",     "[bp]",     "[bx]"};
constexpr unsigned kEsp = 4, kEbp = 5, kWordDisplacementOnly = 6, kRegisterMode = 3;

struct InvalidInstruction {};

void Require(bool condition) {
  if (!condition) throw InvalidInstruction();
}

// Splits a text at its first separator.
std::pair<std::string_view, std::string_view> Split(std::string_view text, char separator) {
  const size_t at = text.find(separator);
  return {text.substr(0, at), at == text.npos ? "" : text.substr(at + 1)};
}

std::string_view Lookup(std::span<const OpcodeRow> rows, unsigned first, unsigned index) {
  const auto row = std::ranges::find(rows, first, &OpcodeRow::first);
  return row == rows.end() ? "" : row->entries[index];
}

std::string_view X87Entry(uint8_t opcode, uint8_t modRm) {
  if (modRm >> 6 != kRegisterMode) return Lookup(kX87MemoryForms, opcode, modRm >> 3 & 7);
  const std::string_view entry = Lookup(kX87RegisterForms, opcode, modRm >> 3 & 7);
  return entry.empty() ? Lookup(kX87FixedForms, opcode << 8 | (modRm & ~7), modRm & 7) : entry;
}

const char* SizeWord(char size) {
  switch (size) {
    case 'b': return "byte ptr ";
    case 'w': return "word ptr ";
    case 'd': return "dword ptr ";
    case 'q': return "qword ptr ";
    case 't': return "tbyte ptr ";
    default: return "";
  }
}

class Decoder {
 public:
  explicit Decoder(X86DisasmState& state) : state_(state), start_(state.offset) {}

  std::string Line() {
    try {
      ReadPrefixes();
      Print(FindEntry());
    } catch (const InvalidInstruction&) {
      text_ += "??";
    }
    std::string line;
    for (uint8_t byte :
         state_.code.subspan(start_, std::min<size_t>(state_.offset - start_, kShownBytes))) {
      line += Text_Format("%02X ", byte);
    }
    line.resize(kTextColumn, ' ');
    line = (line + text_).substr(0, kLineWidth);
    return line.erase(line.find_last_not_of(' ') + 1);
  }

 private:
  uint32_t Read(unsigned size = 1) {
    uint32_t value = 0;
    for (unsigned i = 0; i < size; ++i) {
      Require(state_.offset < state_.code.size());
      value |= uint32_t{state_.code[state_.offset++]} << 8 * i;
    }
    return value;
  }

  uint8_t ModRm() { return modRm_ ? *modRm_ : *(modRm_ = Read()); }
  unsigned Mode() { return ModRm() >> 6; }
  unsigned Reg() { return ModRm() >> 3 & 7; }
  unsigned Rm() { return ModRm() & 7; }

  // Leaves the first byte that is no prefix in `opcode_`.
  void ReadPrefixes() {
    for (;;) {
      opcode_ = Read();
      const auto* segment = std::ranges::find(kSegmentPrefixes, opcode_);
      if (segment != std::end(kSegmentPrefixes)) {
        Require(segment_.empty());
        segment_ = std::string(kSegments[segment - kSegmentPrefixes]) + ':';
      } else if (opcode_ == kRep || opcode_ == kRepne) {
        Require(std::exchange(repeat_, opcode_) == 0);
      } else if (opcode_ == kLock || opcode_ == kOperandSize || opcode_ == kAddressSize) {
        bool& seen = opcode_ == kLock          ? locked_
                     : opcode_ == kOperandSize ? wordOperands_
                                               : wordAddresses_;
        Require(!std::exchange(seen, true));
      } else {
        return;
      }
    }
  }

  // A wait joins the following instruction when that is one that doesn't wait by itself.
  bool JoinsWait() const {
    const ByteSpan rest = state_.code.subspan(state_.offset);
    if (rest.size() < 2) return false;
    const std::string_view next = X87Entry(rest[0], rest[1]);
    return (next.starts_with("fn") && next != "fnop") || next == "fsetpm";
  }

  std::string FindEntry() {
    if (opcode_ == kWait && JoinsWait()) {
      opcode_ = Read();
      std::string entry(X87Entry(opcode_, ModRm()));
      return entry.starts_with("fn") ? entry.erase(1, 1) : entry;
    }
    if ((opcode_ & ~7) == kFirstX87) return std::string(X87Entry(opcode_, ModRm()));

    std::span<const OpcodeRow> map = kOneByteMap;
    if (opcode_ == kTwoByteEscape) {
      map = kTwoByteMap;
      opcode_ = Read();
    }
    const std::string_view entry = Lookup(map, opcode_ & ~7, opcode_ & 7);
    if (entry == "aam" || entry == "aad") Require(Read() == 10);
    if (!entry.starts_with('#')) return std::string(entry);

    const auto [group, operands] = Split(entry, ' ');
    const std::string member(std::ranges::find(kGroups, group, &OpcodeGroup::name)->entries[Reg()]);
    return member.empty() || operands.empty() ? member : member + ' ' + std::string(operands);
  }

  // entry: mnemonic [' ' operands [' ' word]]
  void Print(std::string_view entry) {
    Require(!entry.empty());
    auto [mnemonic, rest] = Split(entry, ' ');
    auto [operands, word] = Split(rest, ' ');
    for (const auto& [wide, narrow] : kWordMnemonics) {
      if (wordOperands_ && mnemonic == wide) mnemonic = narrow;
    }

    const StringInstruction* string = rest.empty() ? FindStringInstruction(mnemonic) : nullptr;
    Require(repeat_ == 0 || string);
    Require(!locked_ || std::ranges::count(kLockable, mnemonic) != 0);
    if (repeat_ != 0) text_ += repeat_ == kRepne ? "repne " : string->compares ? "repe " : "rep ";
    if (locked_) text_ += "lock ";
    if (string && !segment_.empty() && !string->operands.empty()) {
      stringSize_ = mnemonic.back();
      mnemonic = string->stem;
      operands = string->operands;
    }

    text_ += mnemonic;
    text_.append(kMnemonicWidth - mnemonic.size(), ' ');
    while (!operands.empty()) {
      const auto [operand, others] = Split(operands, ',');
      text_ += Operand(operand) + (others.empty() ? "" : ",");
      operands = others;
    }
    if (!word.empty()) (text_ += ' ') += word;
  }

  static const StringInstruction* FindStringInstruction(std::string_view mnemonic) {
    mnemonic.remove_suffix(1);
    const auto* found = std::ranges::find(kStringInstructions, mnemonic, &StringInstruction::stem);
    return found == std::end(kStringInstructions) ? nullptr : found;
  }

  std::string Operand(std::string_view code) {
    const char operandSize = wordOperands_ ? 'w' : 'd';
    if (code == "eAX") return Register(operandSize, 0);
    if (code == "STi") return Text_Format("st(%u)", Rm());
    const char size = code.size() < 2 ? 0 : code[1] == 'v' ? operandSize : code[1];
    switch (code[0]) {
      case 'E': return Mode() == kRegisterMode ? Register(size, Rm()) : Memory(size);
      case 'M': Require(Mode() != kRegisterMode); return Memory(size);
      // The moves to and from the control, debug and test registers ignore the mode.
      case 'R': return Register(size, Rm());
      case 'G': return Register(size, Reg());
      case 'Z': return Register(size, opcode_ & 7);
      case 'S': Require(Reg() < std::size(kSegments)); return kSegments[Reg()];
      case 'C': return Text_Format("cr%u", Reg());
      case 'D': Require(Reg() != 4 && Reg() != 5); return Text_Format("dr%u", Reg());
      case 'T': return Text_Format("tr%u", Reg());
      case 'I': return size == 's' ? SignExtendedByte() : Number(ByteCount(size));
      case 'J': return Target(ByteCount(size));
      case 'O': return SizeWord(size) + segment_ + Number(wordAddresses_ ? 2 : 4);
      case 'A': return FarPointer(ByteCount(operandSize));
      case 'X': return SizeWord(stringSize_) + segment_ + (wordAddresses_ ? "[si]" : "[esi]");
      case 'Y': return wordAddresses_ ? "es:[di]" : "es:[edi]";
      default: return std::string(code);
    }
  }

  static unsigned ByteCount(char size) { return size == 'b' ? 1 : size == 'w' ? 2 : 4; }

  // A word register is its double word's name without the 'e'.
  static const char* Register(char size, unsigned number) {
    return size == 'b' ? kByteRegisters[number] : kRegisters[number] + (size == 'w');
  }

  // A field of the instruction: its value, and the symbol that a relocation adds to it.
  struct Field {
    uint32_t bits;
    int32_t extended;
    std::optional<std::string> symbol;
  };

  Field ReadField(unsigned size) {
    const uint32_t at = state_.offset, bits = Read(size), unused = 32 - 8 * size;
    return {bits, int32_t(bits << unused) >> unused,
            size > 1 ? state_.nameRelocation(at, bits) : std::nullopt};
  }

  std::string Number(unsigned size) {
    const Field field = ReadField(size);
    return field.symbol.value_or(std::to_string(int32_t(field.bits)));
  }

  std::string SignExtendedByte() {
    const int32_t value = ReadField(1).extended;
    return std::to_string(wordOperands_ ? uint16_t(value) : value);
  }

  std::string Target(unsigned size) {
    const Field field = ReadField(size);
    uint32_t target = state_.offset + field.extended;
    // Under a 16-bit operand size the processor clears the upper half of the instruction pointer.
    if (wordOperands_) target &= 0xFFFF;
    const std::string distance =
        target == start_ ? "" : Text_Format("%+d", int32_t(target - start_));
    return field.symbol.value_or(Text_Format("$%s ; --> 0x%04X", distance.c_str(), target));
  }

  std::string FarPointer(unsigned size) {
    const uint32_t offset = Read(size);
    return Text_Format("%u:%0*X far", Read(2), int(2 * size), offset);
  }

  std::string Displacement(unsigned size) {
    if (size == 0) return "";
    const Field field = ReadField(size);
    return field.symbol ? '+' + *field.symbol : Text_Format("%+d", field.extended);
  }

  std::string Memory(char size) {
    return SizeWord(size) + segment_ + (wordAddresses_ ? WordAddress() : Address());
  }

  std::string WordAddress() {
    if (Mode() == 0 && Rm() == kWordDisplacementOnly) return Number(2);
    return kWordAddresses[Rm()] + Displacement(Mode());
  }

  std::string Address() {
    unsigned base = Rm();
    std::string index;
    if (base == kEsp) {
      const uint8_t sib = Read();
      base = sib & 7;
      if ((sib >> 3 & 7) != kEsp) {
        index = std::string("+") + kRegisters[sib >> 3 & 7];
        if (sib >> 6 != 0) index += Text_Format("*%d", 1 << (sib >> 6));
      }
    }
    const bool hasBase = Mode() != 0 || base != kEbp;
    if (!hasBase && index.empty()) return Number(4);
    const unsigned displacementSize = !hasBase || Mode() == 2 ? 4 : Mode();
    return '[' + std::string(hasBase ? kRegisters[base] : "") + index +
           Displacement(displacementSize) + ']';
  }

  X86DisasmState& state_;
  uint32_t start_;
  std::string text_;

  uint8_t opcode_ = 0;
  std::optional<uint8_t> modRm_;
  std::string segment_;
  uint8_t repeat_ = 0;
  bool locked_ = false;
  bool wordOperands_ = false;
  bool wordAddresses_ = false;
  char stringSize_ = 0;
};

}  // namespace

std::string X86Disasm_Next(X86DisasmState& state) { return Decoder(state).Line(); }
