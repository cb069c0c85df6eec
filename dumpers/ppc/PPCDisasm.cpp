// An instruction is looked up in one table, perhaps exchanged for its extended form, and then
// printed by the letters of its operand pattern.
#include "dumpers/ppc/PPCDisasm.h"

#include <algorithm>

#include "common/support/Text.h"
#include "dumpers/common/Dumper.h"
#include "dumpers/ppc/PPCInstructions.h"

namespace {

constexpr unsigned kConditionalBranch = 16, kUnconditionalBranch = 18;
constexpr unsigned kBranchIfFalse = 4, kBranchIfTrue = 12, kBranchOnCount = 16, kBranchAlways = 20;

// The extended forms that stand for an instruction with certain bits.
struct ExtendedForm {
  std::string_view of;
  uint32_t mask;
  uint32_t value;
  std::string_view mnemonic;
  std::string_view operands;
  bool always = false;  // also with extended mnemonics off
};

constexpr uint32_t kFieldA = 0x1F << 16, kFieldsDA = 0x3FF << 16, kSprField = 0x3FF << 11;
constexpr uint32_t kCompareTarget = 0x1D << 21;
constexpr uint32_t kXer = 1 << 16, kLr = 8 << 16, kCtr = 9 << 16, kTimeBase = 0x188 << 11;

constexpr ExtendedForm kExtendedForms[] = {
    {"addi", kFieldA, 0, "li", "DS"},
    {"addis", kFieldA, 0, "lis", "DS"},
    {"ori", 0x03FFFFFF, 0, "nop", ""},
    {"bclr", kFieldsDA, kBranchAlways << 21, "blr", ""},
    {"bcctr", kFieldsDA, kBranchAlways << 21, "bctr", ""},
    {"mfspr", kSprField, kXer, "mfxer", "D"},
    {"mfspr", kSprField, kLr, "mflr", "D"},
    {"mfspr", kSprField, kCtr, "mfctr", "D"},
    {"mtspr", kSprField, kXer, "mtxer", "D"},
    {"mtspr", kSprField, kLr, "mtlr", "D"},
    {"mtspr", kSprField, kCtr, "mtctr", "D"},
    {"mtbru", kSprField, kTimeBase, "mtbr", "D", true},
    {"cmpi", kCompareTarget, 0, "cmpwi", "AS", true},
    {"cmpli", kCompareTarget, 0, "cmplwi", "AU", true},
    {"cmp", kCompareTarget, 0, "cmpw", "AB", true},
    {"cmpl", kCompareTarget, 0, "cmplw", "AB", true},
};

class Decoder {
 public:
  Decoder(uint32_t word, uint32_t address, const PPCDisasmOptions& options)
      : word_(word), address_(address), options_(options), immediate_(int16_t(word)) {}

  PPCInstructionText Decode() {
    const unsigned primary = Bits(26, 6);
    if (primary == kUnconditionalBranch) {
      Branch("b", int32_t(word_ << 6) >> 6);
    } else if (primary == kConditionalBranch) {
      Branch(ConditionalMnemonic(), immediate_);
    } else if (const InstructionRow* row = FindRow(primary)) {
      Instruction(*row);
    } else {
      Invalid();
    }
    return std::move(text_);
  }

 private:
  unsigned Bits(int shift, int width = 5) const { return word_ >> shift & ((1u << width) - 1); }

  const InstructionRow* FindRow(unsigned primary) const {
    const auto* row = std::ranges::find_if(kInstructions, [&](const InstructionRow& each) {
      return each.primary == primary && Bits(each.form.shift, each.form.width) == each.extended;
    });
    if (row == std::end(kInstructions) || !(row->models & options_.models)) return nullptr;
    return (row->flags & k64BitOnly) && !options_.allow64Bit ? nullptr : row;
  }

  void Invalid() {
    text_.mnemonic = "dc.l";
    text_.operands = Text_Format("0x%08x", word_);
    text_.comment = "; Invalid opcode '";
    for (int shift = 24; shift >= 0; shift -= 8) text_.comment += Dumper_Printable(Bits(shift, 8));
    text_.comment += '\'';
  }

  const char* ConditionalMnemonic() {
    constexpr const char* kIfTrue[] = {"blt", "bgt", "beq"};
    constexpr const char* kIfFalse[] = {"bge", "ble", "bne"};
    const unsigned kind = Bits(21), bit = Bits(16);
    if (kind == kBranchIfTrue && bit < std::size(kIfTrue)) return kIfTrue[bit];
    if (kind == kBranchIfFalse && bit < std::size(kIfFalse)) return kIfFalse[bit];
    if (kind == kBranchOnCount && bit == 0) return "bdnz";
    Add(Text_Format("%u,%u", kind, bit));
    return "bc";
  }

  // The low two bits of the displacement's field ask for linking and for an absolute target.
  void Branch(const char* mnemonic, int32_t field) {
    const bool isAbsolute = Bits(1, 1);
    const int32_t displacement = field & ~3;
    const uint32_t target = displacement + (isAbsolute ? 0 : address_);
    text_.isValid = text_.isBranch = true;
    text_.mnemonic = std::string(mnemonic) + (Bits(0, 1) ? "l" : "") + (isAbsolute ? "a" : "");
    text_.comment = Text_Format("; $%08X", target);
    auto name =
        Name(isAbsolute ? OperandKind::AbsoluteAddress : OperandKind::RelativeTarget, target);
    text_.hasNamedTarget = name.has_value();
    Add(name.value_or(isAbsolute ? Text_Format("0x%08X", target)
                                 : Text_Format("$%+d", displacement)));
  }

  void Instruction(const InstructionRow& row) {
    text_.isValid = true;
    text_.isSupervisor = row.flags & kSupervisor;
    text_.isOptional = row.flags & kOptional;
    text_.isBranch = row.flags & kBranch;
    if (row.form.width == kDS.width && row.form.shift == kDS.shift) immediate_ &= ~3;

    const std::string_view operands = ChooseMnemonic(row);
    if (row.form.hasOverflowBit && Bits(10, 1)) text_.mnemonic += 'o';
    if (Bits(0, 1)) text_.mnemonic += row.form.lowBitSuffix;
    for (char letter : operands) Add(Operand(letter));

    const bool isArithmetic =
        !row.mnemonic.starts_with("cmp") && row.operands.find_first_of("SU") != operands.npos;
    const char high = Bits(8, 8), low = Bits(0, 8);
    if (isArithmetic && Dumper_Printable(high) == high && Dumper_Printable(low) == low) {
      text_.comment = Text_Format("; '%c%c'", high, low);
    }
  }

  // Sets the mnemonic and returns the operands that go with it.
  std::string_view ChooseMnemonic(const InstructionRow& row) {
    for (const ExtendedForm& form : kExtendedForms) {
      if (form.of == row.mnemonic && (word_ & form.mask) == form.value &&
          (form.always || options_.extendedMnemonics)) {
        text_.mnemonic = form.mnemonic;
        return form.operands;
      }
    }
    if (row.mnemonic == "or" && Bits(21) == Bits(11) && options_.extendedMnemonics) {
      text_.mnemonic = "mr";
      return "AD";
    }
    text_.mnemonic = row.mnemonic;
    if (row.mnemonic.starts_with("addi") && immediate_ < 0) {
      text_.mnemonic.replace(0, 3, "sub");
      immediate_ = -immediate_;
    }
    return row.operands;
  }

  std::string Operand(char letter) const {
    switch (letter) {
      case 'D': return Gpr(Bits(21));
      case 'A': return Gpr(Bits(16));
      case 'B': return Gpr(Bits(11));
      case 'a':
      case 'b':
      case 'c':
      case 'd':
        return Value(OperandKind::Fpr, "fp%d", Bits(letter == 'd' ? 21 : 16 - 5 * (letter - 'a')));
      case 'S': return Value(OperandKind::SignedImmediate, "%d", immediate_);
      case 'U': return Value(OperandKind::UnsignedImmediate, "$%04x", Bits(0, 16));
      case 'M':
        return Bits(16) ? Memory() : Value(OperandKind::AbsoluteAddress, "0x%08X", immediate_);
      case 'm': return Memory();
      case 'C': return Text_Format("crf%u", Bits(23, 3));
      case 'F': return Text_Format("crf%u", Bits(18, 3));
      case 'L': return Text_Format("crf%u,%u", Bits(23, 3), Bits(21, 1));
      case 'H': return std::to_string(Bits(1, 1) << 5 | Bits(11));
      case 'Q': return std::to_string(Bits(5, 1) << 5 | Bits(6));
      case 'P': return Value(OperandKind::Spr, "spr%d", Bits(11) << 5 | Bits(16));
      case 'R': return Text_Format("sr%u", Bits(16, 4));
      case 'X': return Text_Format("0x%x", Bits(12, 8));
      case 'f': return std::to_string(Bits(17, 8));
      case 'I': return Text_Format("0x%x", Bits(12, 4));
      default: return std::to_string(Bits(21 - 5 * (letter - '1')));
    }
  }

  std::optional<std::string> Name(OperandKind kind, int32_t value, int base = 0) const {
    return options_.nameOperand ? options_.nameOperand(kind, value, base) : std::nullopt;
  }

  std::string Value(OperandKind kind, const char* format, int32_t value) const {
    return Name(kind, value).value_or(Text_Format(format, value));
  }

  std::string Gpr(unsigned number) const {
    return Value(OperandKind::Gpr,
                 number == 1   ? options_.r1
                 : number == 2 ? options_.r2
                               : "r%d",
                 number);
  }

  std::string Memory() const {
    return Name(OperandKind::Displacement, immediate_, Bits(16))
        .value_or(Text_Format("%d(%s)", immediate_, Gpr(Bits(16)).c_str()));
  }

  void Add(const std::string& operand) {
    text_.operands += text_.operands.empty() ? operand : ',' + operand;
  }

  uint32_t word_;
  uint32_t address_;
  const PPCDisasmOptions& options_;
  int32_t immediate_;
  PPCInstructionText text_;
};

}  // namespace

PPCInstructionText PPCDisasm_Decode(uint32_t word, uint32_t address,
                                    const PPCDisasmOptions& options) {
  return Decoder(word, address, options).Decode();
}
