// The opcode table, in the order of the Opcode enumeration.

#include "compiler/ppc/pcode/Opcodes.h"

#include "compiler/ppc/pcode/Encoding.h"

namespace {

using enum InstructionField;
// Element i of a form says where argument i goes. Elements left out of the braces are zero, which
// is None, and None has a mask of 0, so an argument that lands there adds nothing to the word.
// This form is all None: its opcodes are complete in the table, as blr is with 19 << 26 | 16 << 1
// | 20 << 21 = 0x4E800020.
constexpr InstructionForm kPlain = {};
// The mask of LongTarget keeps the low two bits of a distance out of the word, where the link and
// absolute bits lie. A target field also has a use outside encoding: the allocation plans look for
// Immediate and the fields after it to decide whether an instruction gets a target word.
constexpr InstructionForm kJump = {LongTarget};
// For branches that test only the counter, so no condition bit is named. A distance of -8 is cut
// to 0xFFF8, which makes bdnz 0x4200FFF8.
constexpr InstructionForm kTarget = {ShortTarget};
// The two arguments of one condition bit fill a single five-bit field: bit 2 of field 1 gives 1 <<
// 18 | 2 << 16, which is 6 << 16. The second number must stay below 4, or it runs into the bits of
// the first.
constexpr InstructionForm kBit = {CrFieldA, A};
constexpr InstructionForm kBitTarget = {CrFieldA, A, ShortTarget};
// Here BO is the first argument. The opcodes with kBit or kBitTarget have it fixed in their
// encoding through Options instead, so bclr and btlr differ only in who supplies it.
constexpr InstructionForm kOptionsBit = {D, CrFieldA, A};
constexpr InstructionForm kOptionsBitTarget = {D, CrFieldA, A, ShortTarget};
// The special-purpose register of the moves to and from one is part of the encoding, not an
// argument: mtctr is 0x7C0003A6 with Spr(9) = 9 << 16 added, 0x7C0903A6.
constexpr InstructionForm kD = {D};
constexpr InstructionForm kDA = {D, A};
// Floating operations with one source take it in B, and A stays 0.
constexpr InstructionForm kDB = {D, B};
constexpr InstructionForm kDAB = {D, A, B};
// The second factor of a floating multiply goes in C, not B: fmul of 1, 2, 3 is 0xFC2200F2, with
// the 3 shifted up by 6.
constexpr InstructionForm kDAC = {D, A, C};
// Arguments follow the assembler's operand order, factor, factor, addend, so C comes before B
// although B lies higher in the word.
constexpr InstructionForm kDACB = {D, A, C, B};
// A stays 0, which addi and addis read as the value zero rather than as register 0. That is what
// lets li and lis share their encodings.
constexpr InstructionForm kDImm = {D, Immediate};
// In a load or store the displacement comes last, after the base, unlike in assembler text: lwz
// r3,8(r1) has the arguments 3, 1, 8 and becomes 0x80610008. For a store, D is the register that
// is read. InField cuts the immediate to 16 bits without complaint, so its range must be settled
// before.
constexpr InstructionForm kDAImm = {D, A, Immediate};
constexpr InstructionForm kAB = {A, B};
// Logical operations and shifts write A and read D, the reverse of arithmetic. Listing A first
// keeps the destination as argument 0: extsb of 3, 4 is 0x7C830774.
constexpr InstructionForm kAS = {A, D};
// One source argument fills both source fields, so mr of 3, 4 is the word of or with 3, 4, 4:
// 0x7C832378. The passes then see a single use of the register.
constexpr InstructionForm kASS = {A, DAndB};
// The last argument is a register, except for srawi, where the same bits hold the shift amount.
constexpr InstructionForm kASB = {A, D, B};
constexpr InstructionForm kASImm = {A, D, Immediate};
// Rotation, mask begin and mask end follow the registers: rlwinm of 3, 4, 2, 0, 29 is 0x5483103A.
// For rlwnm the third argument is a register that holds the rotation.
constexpr InstructionForm kRotate = {A, D, B, C, MaskEnd};
// The result field takes the upper three bits of D, and the lower two stay 0: comparing 3 with 4
// into field 1 is 0x7C832000.
constexpr InstructionForm kCompare = {CrFieldD, A, B};
constexpr InstructionForm kCompareImm = {CrFieldD, A, Immediate};
// Three condition bits, destination first, each as a field and a bit number. These six arguments
// fill InstructionForm completely.
constexpr InstructionForm kCrLogical = {CrFieldD, D, CrFieldA, A, CrFieldB, B};
constexpr InstructionForm kCrMove = {CrFieldD, CrFieldA};
// The mask precedes the source register: mtcrf of 0xFF, 3 is 0x7C6FF120.
constexpr InstructionForm kCrMask = {CrMask, D};
constexpr InstructionForm kFpscrMask = {FpscrMask, B};

// The record form flag reserves room for two more arguments, XER and CR0, when the function allows
// record forms. PCode_SetRecordForm adds arguments without checking for room, so an opcode passed
// to it needs this flag. That includes addi, which gains both on becoming addic.
constexpr PCodeFlags kRecordable = kPCodeInteger | kPCodeHasRecordForm;
// Reading and writing the carry share one XER argument, marked as used and defined, so one spare
// place is enough.
constexpr PCodeFlags kExtending = kPCodeInteger | kPCodeCarry | kPCodeReadsCarry;

}  // namespace

// Rows are found by opcode number, and OpcodeAfter steps to neighbours, so a row must move
// together with its enumerator. One row too many does not compile, but a missing one shifts those
// after it and leaves an empty row at the end. Being constexpr, the table is ready before any
// dynamic initialisation, such as that of the allocation plans, can read it. Encodings are not
// unique: li shares that of addi, so a word alone does not tell its opcode.
constexpr std::array<OpcodeInfo, kOpcodeCount> kOpcodeTable = {{
    {"b", Primary(18), kJump, 0, kPCodeBranch},
    {"bl", Primary(18) | kLinkBit, kJump, 0, kPCodeCall},
    {"bc", Primary(16), kOptionsBitTarget, 0, kPCodeBranch},
    {"bcl", Primary(16) | kLinkBit, kOptionsBitTarget, 0, kPCodeCall},
    {"bclr", Extended(19, 16), kOptionsBit, 0, kPCodeBranch},
    {"bcctr", Extended(19, 528), kOptionsBit, 0, kPCodeBranch},
    {"bt", Primary(16) | Options(12), kBitTarget, 0, kPCodeBranch},
    {"bf", Primary(16) | Options(4), kBitTarget, 0, kPCodeBranch},
    {"bdnz", Primary(16) | Options(16), kTarget, 0, kPCodeBranch},
    {"bdnzt", Primary(16) | Options(8), kBitTarget, 0, kPCodeBranch},
    {"bdnzf", Primary(16) | Options(0), kBitTarget, 0, kPCodeBranch},
    {"bdz", Primary(16) | Options(18), kTarget, 0, kPCodeBranch},
    {"bdzt", Primary(16) | Options(10), kBitTarget, 0, kPCodeBranch},
    {"bdzf", Primary(16) | Options(2), kBitTarget, 0, kPCodeBranch},
    {"blr", Extended(19, 16) | Options(20), kPlain, 0, kPCodeBranch},
    {"bctr", Extended(19, 528) | Options(20), kPlain, 0, kPCodeBranch},
    {"bctrl", Extended(19, 528) | Options(20) | kLinkBit, kPlain, 0, kPCodeCall},
    {"btlr", Extended(19, 16) | Options(12), kBit, 0, kPCodeBranch},
    {"bflr", Extended(19, 16) | Options(4), kBit, 0, kPCodeBranch},
    {"blrl", Extended(19, 16) | Options(20) | kLinkBit, kPlain, 0, kPCodeCall},
    {"lbz", Primary(34), kDAImm, 3, kPCodeLoad},
    {"lbzu", Primary(35), kDAImm, 3, kPCodeLoad | kPCodeUpdate},
    {"lbzx", Extended(31, 87), kDAB, 3, kPCodeLoad},
    {"lbzux", Extended(31, 119), kDAB, 3, kPCodeLoad | kPCodeUpdate},
    {"lhz", Primary(40), kDAImm, 3, kPCodeLoad},
    {"lhzu", Primary(41), kDAImm, 3, kPCodeLoad | kPCodeUpdate},
    {"lhzx", Extended(31, 279), kDAB, 3, kPCodeLoad},
    {"lhzux", Extended(31, 311), kDAB, 3, kPCodeLoad | kPCodeUpdate},
    {"lha", Primary(42), kDAImm, 3, kPCodeLoad},
    {"lhau", Primary(43), kDAImm, 3, kPCodeLoad | kPCodeUpdate},
    {"lhax", Extended(31, 343), kDAB, 3, kPCodeLoad},
    {"lhaux", Extended(31, 375), kDAB, 3, kPCodeLoad | kPCodeUpdate},
    {"lhbrx", Extended(31, 790), kDAB, 3, kPCodeLoad},
    {"lwz", Primary(32), kDAImm, 3, kPCodeLoad},
    {"lwzu", Primary(33), kDAImm, 3, kPCodeLoad | kPCodeUpdate},
    {"lwzx", Extended(31, 23), kDAB, 3, kPCodeLoad},
    {"lwzux", Extended(31, 55), kDAB, 3, kPCodeLoad | kPCodeUpdate},
    {"lwbrx", Extended(31, 534), kDAB, 3, kPCodeLoad},
    {"lmw", Primary(46), kDAImm, 3, kPCodeLoad},
    {"stb", Primary(38), kDAImm, 1, kPCodeStore},
    {"stbu", Primary(39), kDAImm, 2, kPCodeStore | kPCodeUpdate},
    {"stbx", Extended(31, 215), kDAB, 1, kPCodeStore},
    {"stbux", Extended(31, 247), kDAB, 2, kPCodeStore | kPCodeUpdate},
    {"sth", Primary(44), kDAImm, 1, kPCodeStore},
    {"sthu", Primary(45), kDAImm, 2, kPCodeStore | kPCodeUpdate},
    {"sthx", Extended(31, 407), kDAB, 1, kPCodeStore},
    {"sthux", Extended(31, 439), kDAB, 2, kPCodeStore | kPCodeUpdate},
    {"sthbrx", Extended(31, 918), kDAB, 1, kPCodeStore},
    {"stw", Primary(36), kDAImm, 1, kPCodeStore},
    {"stwu", Primary(37), kDAImm, 2, kPCodeStore | kPCodeUpdate},
    {"stwx", Extended(31, 151), kDAB, 1, kPCodeStore},
    {"stwux", Extended(31, 183), kDAB, 2, kPCodeStore | kPCodeUpdate},
    {"stwbrx", Extended(31, 662), kDAB, 1, kPCodeStore},
    {"stmw", Primary(47), kDAImm, 1, kPCodeStore},
    {"dcbf", Extended(31, 86), kAB, 1, kPCodeInteger | kPCodeSideEffects},
    {"dcbst", Extended(31, 54), kAB, 1, kPCodeInteger | kPCodeSideEffects},
    {"dcbt", Extended(31, 278), kAB, 1, kPCodeInteger | kPCodeSideEffects},
    {"dcbtst", Extended(31, 246), kAB, 1, kPCodeInteger | kPCodeSideEffects},
    {"dcbz", Extended(31, 1014), kAB, 1, kPCodeInteger | kPCodeSideEffects},
    {"add", Extended(31, 266), kDAB, 2, kRecordable},
    {"addc", Extended(31, 10), kDAB, 2, kPCodeInteger | kPCodeCarry},
    {"adde", Extended(31, 138), kDAB, 2, kExtending},
    {"addi", Primary(14), kDAImm, 2, kRecordable},
    {"addic", Primary(12), kDAImm, 2, kRecordable | kPCodeCarry},
    {"addic.", Primary(13), kDAImm, 2, kRecordable | kPCodeCarry},
    {"addis", Primary(15), kDAImm, 2, kPCodeInteger},
    {"addme", Extended(31, 234), kDA, 2, kExtending},
    {"addze", Extended(31, 202), kDA, 2, kExtending},
    {"divw", Extended(31, 491), kDAB, 2, kRecordable},
    {"divwu", Extended(31, 459), kDAB, 2, kRecordable},
    {"mulhw", Extended(31, 75), kDAB, 2, kRecordable},
    {"mulhwu", Extended(31, 11), kDAB, 2, kRecordable},
    {"mulli", Primary(7), kDAImm, 2, kPCodeInteger},
    {"mullw", Extended(31, 235), kDAB, 2, kRecordable},
    {"neg", Extended(31, 104), kDA, 2, kRecordable},
    {"subf", Extended(31, 40), kDAB, 2, kRecordable},
    {"subfc", Extended(31, 8), kDAB, 2, kPCodeInteger | kPCodeCarry},
    {"subfe", Extended(31, 136), kDAB, 2, kExtending},
    {"subfic", Primary(8), kDAImm, 2, kPCodeInteger | kPCodeCarry},
    {"subfme", Extended(31, 232), kDA, 2, kExtending},
    {"subfze", Extended(31, 200), kDA, 2, kExtending},
    {"cmpi", Primary(11), kCompareImm, 1, kPCodeInteger},
    {"cmp", Extended(31, 0), kCompare, 1, kPCodeInteger},
    {"cmpli", Primary(10), kCompareImm, 1, kPCodeInteger},
    {"cmpl", Extended(31, 32), kCompare, 1, kPCodeInteger},
    {"andi.", Primary(28), kASImm, 2, kRecordable},
    {"andis.", Primary(29), kASImm, 2, kRecordable},
    {"ori", Primary(24), kASImm, 2, kPCodeInteger},
    {"oris", Primary(25), kASImm, 2, kPCodeInteger},
    {"xori", Primary(26), kASImm, 2, kPCodeInteger},
    {"xoris", Primary(27), kASImm, 2, kPCodeInteger},
    {"and", Extended(31, 28), kASB, 2, kRecordable},
    {"or", Extended(31, 444), kASB, 2, kRecordable},
    {"xor", Extended(31, 316), kASB, 2, kRecordable},
    {"nand", Extended(31, 476), kASB, 2, kRecordable},
    {"nor", Extended(31, 124), kASB, 2, kRecordable},
    {"eqv", Extended(31, 284), kASB, 2, kRecordable},
    {"andc", Extended(31, 60), kASB, 2, kRecordable},
    {"orc", Extended(31, 412), kASB, 2, kRecordable},
    {"extsb", Extended(31, 954), kAS, 2, kRecordable},
    {"extsh", Extended(31, 922), kAS, 2, kRecordable},
    {"cntlzw", Extended(31, 26), kAS, 2, kRecordable},
    {"rlwinm", Primary(21), kRotate, 2, kRecordable},
    {"rlwnm", Primary(23), kRotate, 2, kRecordable},
    {"rlwimi", Primary(20), kRotate, 2, kRecordable},
    {"slw", Extended(31, 24), kASB, 2, kRecordable},
    {"srw", Extended(31, 536), kASB, 2, kRecordable},
    {"srawi", Extended(31, 824), kASB, 2, kRecordable | kPCodeCarry},
    {"sraw", Extended(31, 792), kASB, 2, kRecordable | kPCodeCarry},
    {"crand", Extended(19, 257), kCrLogical, 2, kPCodeInteger},
    {"crandc", Extended(19, 129), kCrLogical, 2, kPCodeInteger},
    {"creqv", Extended(19, 289), kCrLogical, 2, kPCodeInteger},
    {"crnand", Extended(19, 225), kCrLogical, 2, kPCodeInteger},
    {"crnor", Extended(19, 33), kCrLogical, 2, kPCodeInteger},
    {"cror", Extended(19, 449), kCrLogical, 2, kPCodeInteger},
    {"crorc", Extended(19, 417), kCrLogical, 2, kPCodeInteger},
    {"crxor", Extended(19, 193), kCrLogical, 2, kPCodeInteger},
    {"mcrf", Extended(19, 0), kCrMove, 1, kPCodeInteger},
    {"mtxer", Extended(31, 467) | Spr(1), kD, 1, kPCodeInteger | kPCodeCarry},
    {"mtctr", Extended(31, 467) | Spr(9), kD, 1, kPCodeInteger},
    {"mtlr", Extended(31, 467) | Spr(8), kD, 1, kPCodeInteger},
    {"mtcrf", Extended(31, 144), kCrMask, 1, kPCodeInteger},
    {"mfxer", Extended(31, 339) | Spr(1), kD, 4, kPCodeInteger},
    {"mfctr", Extended(31, 339) | Spr(9), kD, 4, kPCodeInteger},
    {"mflr", Extended(31, 339) | Spr(8), kD, 4, kPCodeInteger},
    {"mfcr", Extended(31, 19), kD, 4, kPCodeInteger},
    {"mffs", Extended(63, 583), kD, 4, kPCodeInteger},
    {"mtfsf", Extended(63, 711), kFpscrMask, 1, kPCodeInteger | kPCodeSideEffects},
    {"eieio", Extended(31, 854), kPlain, 0, kPCodeInteger | kPCodeSideEffects},
    {"isync", Extended(19, 150), kPlain, 0, kPCodeInteger | kPCodeSideEffects},
    {"sync", Extended(31, 598), kPlain, 0, kPCodeInteger | kPCodeSideEffects},
    {"li", Primary(14), kDImm, 4, kPCodeInteger},
    {"lis", Primary(15), kDImm, 4, kPCodeInteger},
    {"mr", Extended(31, 444), kASS, 0, kRecordable},
    {"nop", Primary(24), kPlain, 0, kPCodeInteger | kPCodeSideEffects},
    {"not", Extended(31, 124), kASS, 2, kRecordable},
    {"lfs", Primary(48), kDAImm, 3, kPCodeLoad},
    {"lfsu", Primary(49), kDAImm, 3, kPCodeLoad | kPCodeUpdate},
    {"lfsx", Extended(31, 535), kDAB, 3, kPCodeLoad},
    {"lfsux", Extended(31, 567), kDAB, 3, kPCodeLoad | kPCodeUpdate},
    {"lfd", Primary(50), kDAImm, 3, kPCodeLoad},
    {"lfdu", Primary(51), kDAImm, 3, kPCodeLoad | kPCodeUpdate},
    {"lfdx", Extended(31, 599), kDAB, 3, kPCodeLoad},
    {"lfdux", Extended(31, 631), kDAB, 3, kPCodeLoad | kPCodeUpdate},
    {"stfs", Primary(52), kDAImm, 1, kPCodeStore},
    {"stfsu", Primary(53), kDAImm, 2, kPCodeStore | kPCodeUpdate},
    {"stfsx", Extended(31, 663), kDAB, 1, kPCodeStore},
    {"stfsux", Extended(31, 695), kDAB, 2, kPCodeStore | kPCodeUpdate},
    {"stfd", Primary(54), kDAImm, 1, kPCodeStore},
    {"stfdu", Primary(55), kDAImm, 2, kPCodeStore | kPCodeUpdate},
    {"stfdx", Extended(31, 727), kDAB, 1, kPCodeStore},
    {"stfdux", Extended(31, 759), kDAB, 2, kPCodeStore | kPCodeUpdate},
    {"fmr", Extended(63, 72), kDB, 0, kPCodeFloat},
    {"fabs", Extended(63, 264), kDB, 2, kPCodeFloat},
    {"fneg", Extended(63, 40), kDB, 2, kPCodeFloat},
    {"fnabs", Extended(63, 136), kDB, 2, kPCodeFloat},
    {"fadd", Extended(63, 21), kDAB, 2, kPCodeFloat},
    {"fadds", Extended(59, 21), kDAB, 2, kPCodeFloat},
    {"fsub", Extended(63, 20), kDAB, 2, kPCodeFloat},
    {"fsubs", Extended(59, 20), kDAB, 2, kPCodeFloat},
    {"fmul", Extended(63, 25), kDAC, 2, kPCodeFloat},
    {"fmuls", Extended(59, 25), kDAC, 2, kPCodeFloat},
    {"fdiv", Extended(63, 18), kDAB, 2, kPCodeFloat},
    {"fdivs", Extended(59, 18), kDAB, 2, kPCodeFloat},
    {"fmadd", Extended(63, 29), kDACB, 2, kPCodeFloat},
    {"fmadds", Extended(59, 29), kDACB, 2, kPCodeFloat},
    {"fmsub", Extended(63, 28), kDACB, 2, kPCodeFloat},
    {"fmsubs", Extended(59, 28), kDACB, 2, kPCodeFloat},
    {"fnmadd", Extended(63, 31), kDACB, 2, kPCodeFloat},
    {"fnmadds", Extended(59, 31), kDACB, 2, kPCodeFloat},
    {"fnmsub", Extended(63, 30), kDACB, 2, kPCodeFloat},
    {"fnmsubs", Extended(59, 30), kDACB, 2, kPCodeFloat},
    {"fres", Extended(59, 24), kDB, 2, kPCodeFloat},
    {"frsqrte", Extended(63, 26), kDB, 2, kPCodeFloat},
    {"fsel", Extended(63, 23), kDACB, 2, kPCodeFloat},
    {"frsp", Extended(63, 12), kDB, 2, kPCodeFloat},
    {"fctiw", Extended(63, 14), kDB, 2, kPCodeFloat},
    {"fctiwz", Extended(63, 15), kDB, 2, kPCodeFloat},
    {"fcmpu", Extended(63, 0), kCompare, 1, kPCodeFloat},
    {"fcmpo", Extended(63, 32), kCompare, 1, kPCodeFloat},
}};
