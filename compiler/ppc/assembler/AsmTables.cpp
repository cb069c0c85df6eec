// The assembler's instruction set. The instructions that the code generator also emits take their
// encodings from its opcode table, and so do the simplified mnemonics that are built on them. The
// record and overflow forms and the regular families of branches and traps are spelled out when the
// first asm function is met.

#include "compiler/ppc/assembler/AsmTables.h"

#include <algorithm>
#include <map>
#include <ranges>
#include <string>

#include "compiler/ppc/pcode/Encoding.h"

namespace {

using Format = OperandFormat;
using enum OperandFormat;

// The suffixes that a mnemonic also comes with.
enum Suffixes : uint8_t { kPlain, kDot, kDotAndO };

constexpr ProcessorSet k603And604 = kPpc603 | kPpc604;
// The instruction still gets into the map, so its mnemonic is found, but its set of processors is
// empty.
constexpr ProcessorSet kNoProcessor = 0;

// Instructions of the opcode table that are written alike.
struct SharedRow {
  // One or more mnemonics with a single space between them, each spelled as in kOpcodeTable.
  std::string_view mnemonics;
  // Operands stand in the order of the source text. Unused places have to read as End, where the
  // operand reader stops.
  OperandFormats operands;
  Suffixes suffixes = kPlain;
  ProcessorSet processors = kEveryProcessor;
};

// The logical and shift instructions write their result to the A field and read their source from
// the D field, hence GprA before GprD. Indexed loads and stores without update use GprAOrZero,
// because a zero base field means the value zero there. Names such as addic. and andi. include the
// dot since they are opcodes of their own and not made with the record bit.
constexpr SharedRow kSharedRows[] = {
    {"b bl", {LongTarget}},
    {"bc bcl", {Conditions, BitA, ShortTarget}},
    {"bclr bcctr", {Conditions, BitA}},
    {"blr blrl bctr bctrl eieio isync sync nop", {}},
    {"lbz lbzu lha lhau lhz lhzu lmw lwz lwzu stb stbu sth sthu stmw stw stwu", {GprD, Memory}},
    {"lbzx lbzux lhaux lhzux lwzux stbux sthbrx sthux stwux", {GprD, GprA, GprB}},
    {"lhax lhbrx lhzx lwbrx lwzx stbx sthx stwbrx stwx", {GprD, GprAOrZero, GprB}},
    {"dcbf dcbst dcbt dcbtst dcbz", {GprAOrZero, GprB}},
    {"add addc adde divw divwu mullw subf subfc subfe", {GprD, GprA, GprB}, kDotAndO},
    {"mulhw mulhwu", {GprD, GprA, GprB}, kDot},
    {"addme addze neg subfme subfze", {GprD, GprA}, kDotAndO},
    {"addi addis", {GprD, GprAOrZero, Signed}},
    {"addic addic. mulli subfic", {GprD, GprA, Signed}},
    {"li lis", {GprD, Signed}},
    {"cmp cmpl", {FieldD, LongFlag, GprA, GprB}},
    {"cmpi", {FieldD, LongFlag, GprA, Signed}},
    {"cmpli", {FieldD, LongFlag, GprA, Unsigned}},
    {"andi. andis. ori oris xori xoris", {GprA, GprD, Unsigned}},
    {"and andc eqv nand nor or orc slw sraw srw xor", {GprA, GprD, GprB}, kDot},
    {"cntlzw extsb extsh", {GprA, GprD}, kDot},
    {"mr not", {GprA, GprDAndB}, kDot},
    {"rlwinm rlwimi", {GprA, GprD, Shift, MaskBegin, MaskEnd}, kDot},
    {"rlwnm", {GprA, GprD, GprB, MaskBegin, MaskEnd}, kDot},
    {"srawi", {GprA, GprD, Shift}, kDot},
    {"crand crandc creqv crnand crnor cror crorc crxor", {BitD, BitA, BitB}},
    {"mcrf", {FieldD, FieldS}},
    {"mfcr mfxer mflr mfctr mtxer mtlr mtctr", {GprD}},
    {"mtcrf", {CrMask, GprD}},
    {"mffs", {FprD}, kDot},
    {"mtfsf", {FpscrMask, FprB}, kDot},
    {"lfs", {FprD, MemoryOrSingle}},
    {"lfd", {FprD, MemoryOrDouble}},
    {"lfsu lfdu stfs stfsu stfd stfdu", {FprD, Memory}},
    {"lfsx lfdx stfsx stfdx", {FprD, GprAOrZero, GprB}},
    {"lfsux lfdux stfsux stfdux", {FprD, GprA, GprB}},
    {"fabs fctiw fctiwz fmr fnabs fneg frsp", {FprD, FprB}, kDot},
    {"fres frsqrte", {FprD, FprB}, kDot, k603And604},
    {"fadd fadds fdiv fdivs fsub fsubs", {FprD, FprA, FprB}, kDot},
    {"fmul fmuls", {FprD, FprA, FprC}, kDot},
    {"fmadd fmadds fmsub fmsubs fnmadd fnmadds fnmsub fnmsubs", {FprD, FprA, FprC, FprB}, kDot},
    {"fsel", {FprD, FprA, FprC, FprB}, kDot, k603And604},
    {"fcmpo fcmpu", {OptionalFieldD, FprA, FprB}},
};

// Another way to write an instruction of the opcode table, with some of its fields filled in.
struct AliasRow {
  std::string_view mnemonic;
  Opcode base;
  // ORed onto the encoding of the base, so these can only fill fields that are zero there.
  uint32_t bits;
  // Replaces the operands of the base instruction, and may put the same fields in another order.
  OperandFormats operands;
  Suffixes suffixes = kPlain;
};

// The end of the mask for aliases whose operands don't supply one.
constexpr uint32_t kToLastBit = InField(InstructionField::MaskEnd, 31);
constexpr uint32_t kAllFields = 0xFF;

// An alias differs from its base in operand order, in preset bits or in a format that computes the
// fields. `sub r3, r4, r5` puts r4 in B and r5 in A, since subf subtracts A from B. `clrlwi r3,
// r4, 16` sets only the start of the mask, and kToLastBit supplies 31 as its end. crset and crclr
// name one bit three times, because a bit is equal to itself and its exclusive or with itself is
// 0.
constexpr AliasRow kAliasRows[] = {
    {"ba", Opcode::B, kAbsoluteBit, {AbsoluteTarget}},
    {"bla", Opcode::Bl, kAbsoluteBit, {AbsoluteTarget}},
    {"bclrl", Opcode::Bclr, kLinkBit, {Conditions, BitA}},
    {"bcctrl", Opcode::Bcctr, kLinkBit, {Conditions, BitA}},
    {"la", Opcode::Addi, 0, {GprD, Memory}},
    {"las", Opcode::Addis, 0, {GprD, Memory}},
    {"sub", Opcode::Subf, 0, {GprD, GprB, GprA}, kDotAndO},
    {"subc", Opcode::Subfc, 0, {GprD, GprB, GprA}, kDotAndO},
    {"subi", Opcode::Addi, 0, {GprD, GprA, Negated}},
    {"subis", Opcode::Addis, 0, {GprD, GprA, Negated}},
    {"subic", Opcode::Addic, 0, {GprD, GprA, Negated}},
    {"subic.", Opcode::AddicRecord, 0, {GprD, GprA, Negated}},
    {"cmpw", Opcode::Cmp, 0, {OptionalFieldD, GprA, GprB}},
    {"cmplw", Opcode::Cmpl, 0, {OptionalFieldD, GprA, GprB}},
    {"cmpwi", Opcode::Cmpi, 0, {OptionalFieldD, GprA, Signed}},
    {"cmplwi", Opcode::Cmpli, 0, {OptionalFieldD, GprA, Unsigned}},
    {"rotlw", Opcode::Rlwnm, kToLastBit, {GprA, GprD, GprB}, kDot},
    {"rotlwi", Opcode::Rlwinm, kToLastBit, {GprA, GprD, Shift}, kDot},
    {"rotrwi", Opcode::Rlwinm, 0, {GprA, GprD, RotateRight}, kDot},
    {"slwi", Opcode::Rlwinm, 0, {GprA, GprD, ShiftLeft}, kDot},
    {"srwi", Opcode::Rlwinm, 0, {GprA, GprD, ShiftRight}, kDot},
    {"clrlwi", Opcode::Rlwinm, kToLastBit, {GprA, GprD, MaskBegin}, kDot},
    {"clrrwi", Opcode::Rlwinm, 0, {GprA, GprD, ClearRight}, kDot},
    {"clrlslwi", Opcode::Rlwinm, 0, {GprA, GprD, ClearLeftAndShift}, kDot},
    {"extlwi", Opcode::Rlwinm, 0, {GprA, GprD, ExtractLeft}, kDot},
    {"extrwi", Opcode::Rlwinm, 0, {GprA, GprD, ExtractRight}, kDot},
    {"inslwi", Opcode::Rlwimi, 0, {GprA, GprD, InsertLeft}, kDot},
    {"insrwi", Opcode::Rlwimi, 0, {GprA, GprD, InsertRight}, kDot},
    {"crset", Opcode::Creqv, 0, {BitEverywhere}},
    {"crclr", Opcode::Crxor, 0, {BitEverywhere}},
    {"crnot", Opcode::Crnor, 0, {BitD, BitAAndB}},
    {"crmove", Opcode::Cror, 0, {BitD, BitAAndB}},
    {"mtcr", Opcode::Mtcrf, InField(InstructionField::CrMask, kAllFields), {GprD}},
    {"mtfs", Opcode::Mtfsf, InField(InstructionField::FpscrMask, kAllFields), {FprB}, kDot},
};

// An instruction that the code generator never emits.
struct OwnRow {
  std::string_view mnemonic;
  // The whole word with its operand fields at zero, apart from those that the mnemonic itself
  // fixes.
  uint32_t encoding;
  OperandFormats operands;
  Suffixes suffixes = kPlain;
  ProcessorSet processors = kEveryProcessor;
};

// The register number is still zero here. A row adds it with Spr, or the Special operand does for
// mfspr and mtspr.
constexpr uint32_t kMoveFromSpr = Extended(31, 339);
constexpr uint32_t kMoveToSpr = Extended(31, 467);
constexpr uint32_t kTrap = Extended(31, 4);
constexpr uint32_t kTrapImmediate = Primary(3);

// The simplified forms fill in what the general ones read: trap is tw with all five conditions on,
// so it always traps, and mfpvr is mfspr with the number set. stwcx. has the record bit in its
// encoding and no suffix, so there is no stwcx without the dot. mftb starts from register 268,
// which its optional second operand can raise to 269.
constexpr OwnRow kOwnRows[] = {
    {"dcbi", Extended(31, 470), {GprAOrZero, GprB}},
    {"icbi", Extended(31, 982), {GprAOrZero, GprB}},
    {"eciwx", Extended(31, 310), {GprD, GprAOrZero, GprB}},
    {"ecowx", Extended(31, 438), {GprD, GprAOrZero, GprB}},
    {"lswi", Extended(31, 597), {GprD, GprAOrZero, ByteCount}},
    {"lswx", Extended(31, 533), {GprD, GprAOrZero, GprB}},
    {"stswi", Extended(31, 725), {GprD, GprAOrZero, ByteCount}},
    {"stswx", Extended(31, 661), {GprD, GprAOrZero, GprB}},
    {"lwarx", Extended(31, 20), {GprD, GprAOrZero, GprB}},
    {"stwcx.", Extended(31, 150) | kRecordBit, {GprD, GprAOrZero, GprB}},
    {"stfiwx", Extended(31, 983), {FprD, GprAOrZero, GprB}, kPlain, k603And604},
    {"fsqrt", Extended(63, 22), {FprD, FprB}, kDot, kNoProcessor},
    {"fsqrts", Extended(59, 22), {FprD, FprB}, kDot, kNoProcessor},
    {"mcrfs", Extended(63, 64), {FieldD, FieldS}},
    {"mcrxr", Extended(31, 512), {FieldD}},
    {"mtfsb0", Extended(63, 70), {BitD}, kDot},
    {"mtfsb1", Extended(63, 38), {BitD}, kDot},
    {"mtfsfi", Extended(63, 134), {FieldD, FpscrValue}, kDot},
    {"mfmsr", Extended(31, 83), {GprD}},
    {"mtmsr", Extended(31, 146), {GprD}},
    {"mfspr", kMoveFromSpr, {GprD, Special}},
    {"mtspr", kMoveToSpr, {Special, GprD}},
    {"mfsr", Extended(31, 595), {GprD, Segment}},
    {"mtsr", Extended(31, 210), {Segment, GprD}},
    {"mfsrin", Extended(31, 659), {GprD, GprB}},
    {"mtsrin", Extended(31, 242), {GprD, GprB}},
    {"mftb", Extended(31, 371) | Spr(268), {TimeBaseGpr}, kPlain, k603And604},
    {"mftbu", Extended(31, 371) | Spr(269), {GprD}, kPlain, k603And604},
    {"mfpvr", kMoveFromSpr | Spr(287), {GprD}},
    {"rfi", Extended(19, 50), {}},
    {"sc", Extended(17, 1), {}},
    {"tw", kTrap, {Conditions, GprA, GprB}},
    {"twi", kTrapImmediate, {Conditions, GprA, Signed}},
    {"trap", kTrap | Options(31), {}},
    {"tlbia", Extended(31, 370), {GprB}, kPlain, kNoProcessor},
    {"tlbie", Extended(31, 306), {GprB}, kPlain, kPpc601 | kPpc603},
    {"tlbld", Extended(31, 978), {GprB}, kPlain, kPpc603},
    {"tlbli", Extended(31, 1010), {GprB}, kPlain, kPpc603},
    {"tlbsync", Extended(31, 566), {}, kPlain, k603And604},
    // What the 601 keeps of the POWER architecture.
    {"abs", Extended(31, 360), {GprD, GprA}, kDotAndO, kPpc601},
    {"nabs", Extended(31, 488), {GprD, GprA}, kDotAndO, kPpc601},
    {"clcs", Extended(31, 531), {GprD, GprA}, kPlain, kPpc601},
    {"div", Extended(31, 331), {GprD, GprA, GprB}, kDotAndO, kPpc601},
    {"divs", Extended(31, 363), {GprD, GprA, GprB}, kDotAndO, kPpc601},
    {"doz", Extended(31, 264), {GprD, GprA, GprB}, kDotAndO, kPpc601},
    {"dozi", Primary(9), {GprD, GprA, Signed}, kPlain, kPpc601},
    {"mul", Extended(31, 107), {GprD, GprA, GprB}, kDotAndO, kPpc601},
    {"lscbx", Extended(31, 277), {GprD, GprA, GprB}, kDot, kPpc601},
    {"maskg", Extended(31, 29), {GprA, GprD, GprB}, kDot, kPpc601},
    {"maskir", Extended(31, 541), {GprA, GprD, GprB}, kDot, kPpc601},
    {"rlmi", Primary(22), {GprA, GprD, GprB, MaskBegin, MaskEnd}, kDot, kPpc601},
    {"rrib", Extended(31, 537), {GprA, GprD, GprB}, kDot, kPpc601},
    {"sle", Extended(31, 153), {GprA, GprD, GprB}, kDot, kPpc601},
    {"sleq", Extended(31, 217), {GprA, GprD, GprB}, kDot, kPpc601},
    {"sllq", Extended(31, 216), {GprA, GprD, GprB}, kDot, kPpc601},
    {"slq", Extended(31, 152), {GprA, GprD, GprB}, kDot, kPpc601},
    {"sraq", Extended(31, 920), {GprA, GprD, GprB}, kDot, kPpc601},
    {"sre", Extended(31, 665), {GprA, GprD, GprB}, kDot, kPpc601},
    {"srea", Extended(31, 921), {GprA, GprD, GprB}, kDot, kPpc601},
    {"sreq", Extended(31, 729), {GprA, GprD, GprB}, kDot, kPpc601},
    {"srlq", Extended(31, 728), {GprA, GprD, GprB}, kDot, kPpc601},
    {"srq", Extended(31, 664), {GprA, GprD, GprB}, kDot, kPpc601},
    {"sliq", Extended(31, 184), {GprA, GprD, Shift}, kDot, kPpc601},
    {"slliq", Extended(31, 248), {GprA, GprD, Shift}, kDot, kPpc601},
    {"sraiq", Extended(31, 952), {GprA, GprD, Shift}, kDot, kPpc601},
    {"sriq", Extended(31, 696), {GprA, GprD, Shift}, kDot, kPpc601},
    {"srliq", Extended(31, 760), {GprA, GprD, Shift}, kDot, kPpc601},
    {"mfrtcu", kMoveFromSpr | Spr(4), {GprD}, kPlain, kPpc601},
    {"mfrtcl", kMoveFromSpr | Spr(5), {GprD}, kPlain, kPpc601},
};

// Registers with a mnemonic for each direction: "mf" or "mt" and the name.
struct SpecialRegisterRow {
  std::string_view name;
  uint32_t number;
  // A second operand that picks one register of a group. End means that the mnemonic names a
  // single register.
  Format selector = End;
  ProcessorSet processors = kEveryProcessor;
};

// A row with a selector holds the first number of its group. sprg starts at 272, so selector 2
// gives 274; dbatl starts at 537, so selector 3 adds 6 and gives 543.
constexpr SpecialRegisterRow kSpecialRegisterRows[] = {
    {"mq", 0, End, kPpc601},
    {"dsisr", 18},
    {"dar", 19},
    {"dec", 22},
    {"sdr1", 25},
    {"srr0", 26},
    {"srr1", 27},
    {"sprg", 272, SprgNumber},
    {"asr", 280},
    {"ear", 282},
    {"ibatu", 528, BatNumber},
    {"ibatl", 529, BatNumber},
    {"dbatu", 536, BatNumber},
    {"dbatl", 537, BatNumber},
};

// The middle of a branch mnemonic: what it tests.
struct BranchRow {
  std::string_view test;
  // Supplies only the bits by which the test differs from a plain bc, which AddBranches isolates.
  Opcode base;
  // BitA reads a complete bit number from 0 to 31. OptionalFieldS reads a condition register
  // field, with the bit inside it fixed by the row. End means that only the counter is tested.
  Format condition;
  // The position in a condition register field, from 0 to 3. A field takes four bit numbers, so
  // testing eq in cr1 comes to 4 + 2 = 6.
  uint32_t bit = 0;
};

// Opposite tests share a bit and differ in Bt or Bf: ge is lt being false. Pairs such as ge and
// nl, or so and un, are two names for one encoding.
constexpr BranchRow kBranchRows[] = {
    {"t", Opcode::Bt, BitA},
    {"f", Opcode::Bf, BitA},
    {"dnz", Opcode::Bdnz, End},
    {"dz", Opcode::Bdz, End},
    {"dnzt", Opcode::Bdnzt, BitA},
    {"dnzf", Opcode::Bdnzf, BitA},
    {"dzt", Opcode::Bdzt, BitA},
    {"dzf", Opcode::Bdzf, BitA},
    {"lt", Opcode::Bt, OptionalFieldS, 0},
    {"ge", Opcode::Bf, OptionalFieldS, 0},
    {"nl", Opcode::Bf, OptionalFieldS, 0},
    {"gt", Opcode::Bt, OptionalFieldS, 1},
    {"le", Opcode::Bf, OptionalFieldS, 1},
    {"ng", Opcode::Bf, OptionalFieldS, 1},
    {"eq", Opcode::Bt, OptionalFieldS, 2},
    {"ne", Opcode::Bf, OptionalFieldS, 2},
    {"so", Opcode::Bt, OptionalFieldS, 3},
    {"un", Opcode::Bt, OptionalFieldS, 3},
    {"ns", Opcode::Bf, OptionalFieldS, 3},
    {"nu", Opcode::Bf, OptionalFieldS, 3},
};

struct NamedNumber {
  std::string_view name;
  int32_t number;
};

// Each number is a sum of condition bits: 16 less, 8 greater, 4 equal, 2 logically less, 1
// logically greater. So ge is 8 + 4 = 12 and ne is 16 + 8 = 24.
constexpr NamedNumber kTrapConditions[] = {
    {"lgt", 1}, {"llt", 2}, {"eq", 4},  {"lge", 5}, {"lnl", 5}, {"lle", 6}, {"lng", 6},
    {"gt", 8},  {"ge", 12}, {"nl", 12}, {"lt", 16}, {"le", 20}, {"ng", 20}, {"ne", 24},
};

// The transparent comparison lets a string_view be looked up without making a std::string first.
template <typename Value>
using NameMap = std::map<std::string, Value, std::less<>>;

// Expands the tables above into one map from the full mnemonic, suffixes included, to its
// encoding, operands and processors. Each kind of row has its own way to make names, and all of
// them end in Add.
class OpcodeMapBuilder {
 public:
  NameMap<AsmOpcode> Build() {
    for (const SharedRow& row : kSharedRows) AddShared(row);
    // An alias row has no processors of its own, so it counts as present on all of them.
    for (const AliasRow& row : kAliasRows)
      Add(row.mnemonic, InfoOf(row.base).encoding | row.bits, row.operands, row.suffixes);
    for (const OwnRow& row : kOwnRows)
      Add(row.mnemonic, row.encoding, row.operands, row.suffixes, row.processors);
    for (const SpecialRegisterRow& row : kSpecialRegisterRows) AddMoves(row);
    for (const BranchRow& row : kBranchRows) AddBranches(row);
    for (const NamedNumber& row : kTrapConditions) AddTraps(row);
    // Moves the map out, so a builder serves for one Build.
    return std::move(opcodes_);
  }

 private:
  void Add(std::string_view mnemonic, uint32_t encoding, const OperandFormats& operands,
           Suffixes suffixes = kPlain, ProcessorSet processors = kEveryProcessor) {
    const std::string name(mnemonic);
    // Assignment replaces an entry of the same name, so of two rows with one mnemonic the later
    // would win.
    opcodes_[name] = {encoding, operands, processors};
    if (suffixes != kPlain) opcodes_[name + "."] = {encoding | kRecordBit, operands, processors};
    // The overflow form goes through Add again with kDot, which ends the recursion after one step.
    // From add come add, add., addo and addo., and the encoding is passed on without the record
    // bit so that addo doesn't have it.
    if (suffixes == kDotAndO) Add(name + "o", encoding | kOverflowBit, operands, kDot, processors);
  }

  void AddShared(const SharedRow& row) {
    for (const auto word : std::views::split(row.mnemonics, ' ')) {
      const std::string_view mnemonic(word.begin(), word.end());
      // The result of the search is used without a test, so each word in kSharedRows must have an
      // entry in kOpcodeTable.
      const uint32_t encoding =
          std::ranges::find(kOpcodeTable, mnemonic, &OpcodeInfo::mnemonic)->encoding;
      Add(mnemonic, encoding, row.operands, row.suffixes, row.processors);
    }
  }

  void AddMoves(const SpecialRegisterRow& row) {
    const std::string name(row.name);
    // A selector of End closes the operand list after the register, so mfdar takes one operand and
    // mfsprg takes two.
    Add("mf" + name, kMoveFromSpr | Spr(row.number), {GprD, row.selector}, kPlain, row.processors);
    Add("mt" + name, kMoveToSpr | Spr(row.number), {GprD, row.selector}, kPlain, row.processors);
  }

  void AddBranches(const BranchRow& row) {
    // Taking away the bits of plain bc leaves only those that say what is tested. They can then be
    // ORed onto bc, bclr or bcctr alike, and row.bit goes to the low end of the A field, below the
    // place of a condition register field.
    const uint32_t test = (InfoOf(row.base).encoding & ~InfoOf(Opcode::Bc).encoding) |
                          InField(InstructionField::A, row.bit);
    // Adds each branch with and without the link bit: for lt and the destination lr these are
    // bltlr and bltlrl.
    auto add = [&](const char* destination, Opcode opcode, const OperandFormats& operands) {
      const std::string name = "b" + std::string(row.test) + destination;
      Add(name, InfoOf(opcode).encoding | test, operands);
      Add(name + "l", InfoOf(opcode).encoding | test | kLinkBit, operands);
    };
    // The target must come first when there is no condition. With End in front, the operand reader
    // would stop before it and leave the branch without a target.
    add("", Opcode::Bc,
        row.condition == End ? OperandFormats{ShortTarget}
                             : OperandFormats{row.condition, ShortTarget});
    // For bdnz and bdz the list starts with End, so bdnzlr takes no operands.
    add("lr", Opcode::Bclr, {row.condition});
    // The count register can't both count and be the target.
    if (row.base == Opcode::Bt || row.base == Opcode::Bf)
      add("ctr", Opcode::Bcctr, {row.condition});
  }

  void AddTraps(const NamedNumber& condition) {
    const std::string name = "tw" + std::string(condition.name);
    // The condition goes where tw would read its first operand, so only the two registers are left
    // to write. For eq this makes tweq, and the next line tweqi, which compares with an immediate.
    Add(name, kTrap | Options(condition.number), {GprA, GprB});
    Add(name + "i", kTrapImmediate | Options(condition.number), {GprA, Signed});
  }

  NameMap<AsmOpcode> opcodes_;
};

// Registers named by a prefix and a number.
struct NumberedRegisters {
  std::string_view prefix;
  AsmRegisterKind kind;
  int32_t first;
  // The last number belongs to the range.
  int32_t last;
};

using Kind = AsmRegisterKind;
// The spr numbers have gaps, so they take several rows with the same prefix. A number outside
// them, such as spr2, isn't a register name, though mfspr still accepts 2 written as a plain
// number.
constexpr NumberedRegisters kNumberedRegisters[] = {
    {"r", Kind::Gpr, 0, 31},        {"gpr", Kind::Gpr, 0, 31},      {"f", Kind::Fpr, 0, 31},
    {"fp", Kind::Fpr, 0, 31},       {"cr", Kind::CrField, 0, 7},    {"crf", Kind::CrField, 0, 7},
    {"spr", Kind::Spr, 0, 1},       {"spr", Kind::Spr, 4, 6},       {"spr", Kind::Spr, 8, 9},
    {"spr", Kind::Spr, 18, 19},     {"spr", Kind::Spr, 22, 22},     {"spr", Kind::Spr, 25, 27},
    {"spr", Kind::Spr, 272, 275},   {"spr", Kind::Spr, 280, 280},   {"spr", Kind::Spr, 282, 282},
    {"spr", Kind::Spr, 287, 287},   {"spr", Kind::Spr, 528, 543},   {"spr", Kind::Spr, 952, 955},
    {"spr", Kind::Spr, 959, 959},   {"spr", Kind::Spr, 976, 982},   {"spr", Kind::Spr, 1008, 1010},
    {"spr", Kind::Spr, 1013, 1013}, {"spr", Kind::Spr, 1023, 1023},
};
// Matching is exact, so lower and upper case are separate entries and a mixture such as Sp isn't
// found.
constexpr NamedNumber kNamedGprs[] = {{"sp", 1},  {"SP", 1},   {"rsp", 1},
                                      {"RSP", 1}, {"rtoc", 2}, {"RTOC", 2}};
// These are positions inside one field, 0 to 3, so by themselves they name the bits of cr0.
constexpr NamedNumber kNamedBits[] = {{"lt", 0}, {"gt", 1}, {"eq", 2}, {"so", 3}, {"un", 3},
                                      {"LT", 0}, {"GT", 1}, {"EQ", 2}, {"SO", 3}, {"UN", 3}};

// The high word is left at zero for each fixed register, so @hiword after r3 is rejected when the
// operand is read.
NameMap<AsmRegisterName> BuildRegisterMap() {
  NameMap<AsmRegisterName> registers;
  for (const NumberedRegisters& row : kNumberedRegisters) {
    for (int32_t number = row.first; number <= row.last; ++number)
      registers[std::string(row.prefix) + std::to_string(number)] = {row.kind, number};
  }
  for (const auto& [name, number] : kNamedGprs) registers[std::string(name)] = {Kind::Gpr, number};
  for (const auto& [name, number] : kNamedBits)
    registers[std::string(name)] = {Kind::CrBit, number};
  return registers;
}

template <typename Value>
const Value* Find(const NameMap<Value>& map, std::string_view name) {
  // The pointer leads into the map itself. Both maps here are static and constant once built, so
  // it stays valid.
  const auto found = map.find(name);
  return found == map.end() ? nullptr : &found->second;
}

}  // namespace

const AsmOpcode* InlineAssembler_FindOpcode(std::string_view mnemonic) {
  // Built on the first call and kept, so later lookups pay only for the search.
  static const NameMap<AsmOpcode> opcodes = OpcodeMapBuilder().Build();
  return Find(opcodes, mnemonic);
}

// Knows only the names that are the same in each function; the registers of variables are kept
// separately in AsmFrame.cpp.
const AsmRegisterName* InlineAssembler_FindFixedRegister(std::string_view name) {
  static const NameMap<AsmRegisterName> registers = BuildRegisterMap();
  return Find(registers, name);
}
