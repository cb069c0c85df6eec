// The opcode maps. An entry is a mnemonic and its operands; an empty one is invalid, and "#name"
// lets the reg field of the ModR/M byte choose from that group. An operand in lower case is printed
// as it stands. In the others the first letter tells where the operand comes from:
//
//   E  register or memory     M  memory only      R  the register of the r/m field
//   G  the reg field          Z  the opcode       S C D T  segment, control, debug, test register
//   I  an immediate           J  a relative target    O  a memory offset    A  a far pointer
//
// and the second its size: b, w, d, q, t, v for the operand size, s for a byte extended to that.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

using Entries = std::array<std::string_view, 8>;

struct OpcodeRow {
  uint16_t first;
  Entries entries;
};

inline constexpr OpcodeRow kOneByteMap[] = {
    {0x00,
     {"add Eb,Gb", "add Ev,Gv", "add Gb,Eb", "add Gv,Ev", "add al,Ib", "add eAX,Iv", "push es",
      "pop es"}},
    {0x08, {"or Eb,Gb", "or Ev,Gv", "or Gb,Eb", "or Gv,Ev", "or al,Ib", "or eAX,Iv", "push cs"}},
    {0x10,
     {"adc Eb,Gb", "adc Ev,Gv", "adc Gb,Eb", "adc Gv,Ev", "adc al,Ib", "adc eAX,Iv", "push ss",
      "pop ss"}},
    {0x18,
     {"sbb Eb,Gb", "sbb Ev,Gv", "sbb Gb,Eb", "sbb Gv,Ev", "sbb al,Ib", "sbb eAX,Iv", "push ds",
      "pop ds"}},
    {0x20,
     {"and Eb,Gb", "and Ev,Gv", "and Gb,Eb", "and Gv,Ev", "and al,Ib", "and eAX,Iv", "", "daa"}},
    {0x28,
     {"sub Eb,Gb", "sub Ev,Gv", "sub Gb,Eb", "sub Gv,Ev", "sub al,Ib", "sub eAX,Iv", "", "das"}},
    {0x30,
     {"xor Eb,Gb", "xor Ev,Gv", "xor Gb,Eb", "xor Gv,Ev", "xor al,Ib", "xor eAX,Iv", "", "aaa"}},
    {0x38,
     {"cmp Eb,Gb", "cmp Ev,Gv", "cmp Gb,Eb", "cmp Gv,Ev", "cmp al,Ib", "cmp eAX,Iv", "", "aas"}},
    {0x40, {"inc Zv", "inc Zv", "inc Zv", "inc Zv", "inc Zv", "inc Zv", "inc Zv", "inc Zv"}},
    {0x48, {"dec Zv", "dec Zv", "dec Zv", "dec Zv", "dec Zv", "dec Zv", "dec Zv", "dec Zv"}},
    {0x50,
     {"push Zv", "push Zv", "push Zv", "push Zv", "push Zv", "push Zv", "push Zv", "push Zv"}},
    {0x58, {"pop Zv", "pop Zv", "pop Zv", "pop Zv", "pop Zv", "pop Zv", "pop Zv", "pop Zv"}},
    {0x60, {"pushad", "popad", "bound Gv,M", "arpl Ew,Gw"}},
    {0x68,
     {"push Iv", "imul Gv,Ev,Iv", "push Is", "imul Gv,Ev,Is", "insb", "insd", "outsb", "outsd"}},
    {0x70, {"jo Jb", "jno Jb", "jb Jb", "jae Jb", "je Jb", "jne Jb", "jbe Jb", "ja Jb"}},
    {0x78, {"js Jb", "jns Jb", "jpe Jb", "jpo Jb", "jl Jb", "jge Jb", "jle Jb", "jg Jb"}},
    {0x80,
     {"#arithmetic Eb,Ib", "#arithmetic Ev,Iv", "#additive Eb,Ib", "#arithmetic Ev,Is",
      "test Eb,Gb", "test Ev,Gv", "xchg Eb,Gb", "xchg Ev,Gv"}},
    {0x88,
     {"mov Eb,Gb", "mov Ev,Gv", "mov Gb,Eb", "mov Gv,Ev", "mov Ew,Sw", "lea Gv,M", "mov Sw,Ew",
      "#pop Ev"}},
    {0x90,
     {"nop", "xchg eAX,Zv", "xchg eAX,Zv", "xchg eAX,Zv", "xchg eAX,Zv", "xchg eAX,Zv",
      "xchg eAX,Zv", "xchg eAX,Zv"}},
    {0x98, {"cbwde", "cdq", "call Ap", "wait", "pushfd", "popfd", "sahf", "lahf"}},
    {0xA0,
     {"mov al,Ob", "mov eAX,Ov", "mov Ob,al", "mov Ov,eAX", "movsb", "movsd", "cmpsb", "cmpsd"}},
    {0xA8, {"test al,Ib", "test eAX,Iv", "stosb", "stosd", "lodsb", "lodsd", "scasb", "scasd"}},
    {0xB0,
     {"mov Zb,Ib", "mov Zb,Ib", "mov Zb,Ib", "mov Zb,Ib", "mov Zb,Ib", "mov Zb,Ib", "mov Zb,Ib",
      "mov Zb,Ib"}},
    {0xB8,
     {"mov Zv,Iv", "mov Zv,Iv", "mov Zv,Iv", "mov Zv,Iv", "mov Zv,Iv", "mov Zv,Iv", "mov Zv,Iv",
      "mov Zv,Iv"}},
    {0xC0,
     {"#shift Eb,Ib", "#shift Ev,Ib", "ret Iw near", "ret near", "les Gv,M", "lds Gv,M",
      "#mov Eb,Ib", "#mov Ev,Iv"}},
    {0xC8, {"enter Iw,Ib", "leave", "ret Iw far", "ret far", "int 3", "int Ib", "into", "iretd"}},
    {0xD0,
     {"#shift Eb,1h", "#shift Ev,1h", "#shift Eb,cl", "#shift Ev,cl", "aam", "aad", "", "xlatb"}},
    {0xE0,
     {"loopne Jb", "loope Jb", "loop Jb", "jcxz Jb", "in al,Ib", "in eAX,Ib", "out Ib,al",
      "out Ib,eAX"}},
    {0xE8,
     {"call Jv", "jmp Jv", "jmp Ap", "jmp Jb", "in al,dx", "in eAX,dx", "out dx,al", "out dx,eAX"}},
    {0xF0, {"", "", "", "", "hlt", "cmc", "#unaryByte", "#unary"}},
    {0xF8, {"clc", "stc", "cli", "sti", "cld", "std", "#step Eb", "#indirect"}},
};

// After 0F.
inline constexpr OpcodeRow kTwoByteMap[] = {
    {0x00, {"#selector Ew", "#table", "lar Gv,Ew", "lsl Gv,Ew", "", "", "clts"}},
    {0x08, {"invd", "wbinvd"}},
    {0x20, {"mov Rd,Cd", "mov Rd,Dd", "mov Cd,Rd", "mov Dd,Rd", "mov Rd,Td", "", "mov Td,Rd"}},
    {0x30, {"wrmsr", "rdtsc", "rdmsr"}},
    {0x80, {"jo Jv", "jno Jv", "jb Jv", "jae Jv", "je Jv", "jne Jv", "jbe Jv", "ja Jv"}},
    {0x88, {"js Jv", "jns Jv", "jpe Jv", "jpo Jv", "jl Jv", "jge Jv", "jle Jv", "jg Jv"}},
    {0x90,
     {"seto Eb", "setno Eb", "setb Eb", "setae Eb", "sete Eb", "setne Eb", "setbe Eb", "seta Eb"}},
    {0x98,
     {"sets Eb", "setns Eb", "setpe Eb", "setpo Eb", "setl Eb", "setge Eb", "setle Eb", "setg Eb"}},
    {0xA0, {"push fs", "pop fs", "cpuid", "bt Ev,Gv", "shld Ev,Gv,Ib", "shld Ev,Gv,cl"}},
    {0xA8,
     {"push gs", "pop gs", "rsm", "bts Ev,Gv", "shrd Ev,Gv,Ib", "shrd Ev,Gv,cl", "", "imul Gv,Ev"}},
    {0xB0,
     {"cmpxchg Eb,Gb", "cmpxchg Ev,Gv", "lss Gv,M", "btr Ev,Gv", "lfs Gv,M", "lgs Gv,M",
      "movzx Gv,Eb", "movzx Gv,Ew"}},
    {0xB8,
     {"", "", "#bit Ev,Ib", "btc Ev,Gv", "bsf Gv,Ev", "bsr Gv,Ev", "movsx Gv,Eb", "movsx Gv,Ew"}},
    {0xC0, {"xadd Eb,Gb", "xadd Ev,Gv", "", "", "", "", "", "#exchange"}},
    {0xC8,
     {"bswap Zv", "bswap Zv", "bswap Zv", "bswap Zv", "bswap Zv", "bswap Zv", "bswap Zv",
      "bswap Zv"}},
};

// An entry without operands takes those that follow the group's name.
struct OpcodeGroup {
  std::string_view name;
  Entries entries;
};

inline constexpr OpcodeGroup kGroups[] = {
    {"#arithmetic", {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"}},
    {"#additive", {"add", "", "adc", "sbb", "", "sub", "", "cmp"}},
    {"#shift", {"rol", "ror", "rcl", "rcr", "sal", "shr", "", "sar"}},
    {"#pop", {"pop"}},
    {"#mov", {"mov"}},
    {"#step", {"inc", "dec"}},
    {"#unaryByte",
     {"test Eb,Ib", "", "not Eb", "neg Eb", "mul Eb", "imul Eb", "div Eb", "idiv Eb"}},
    {"#unary", {"test Ev,Iv", "", "not Ev", "neg Ev", "mul Ev", "imul Ev", "div Ev", "idiv Ev"}},
    {"#indirect",
     {"inc Ev", "dec Ev", "call Ev near", "call M", "jmp Ev near", "jmp M", "push Ev"}},
    {"#selector", {"sldt", "str", "lldt", "ltr", "verr", "verw"}},
    {"#table", {"sgdt M", "sidt M", "lgdt M", "lidt M", "smsw Ew", "", "lmsw Ew", "invlpg M"}},
    {"#bit", {"", "", "", "", "bt", "bts", "btr", "btc"}},
    {"#exchange", {"", "cmpxchg8b Mq"}},
};

// The x87 instructions with a memory operand, by opcode and reg field.
inline constexpr OpcodeRow kX87MemoryForms[] = {
    {0xD8,
     {"fadd Md", "fmul Md", "fcom Md", "fcomp Md", "fsub Md", "fsubr Md", "fdiv Md", "fdivr Md"}},
    {0xD9, {"fld Md", "", "fst Md", "fstp Md", "fldenv M", "fldcw Mw", "fnstenv M", "fnstcw Mw"}},
    {0xDA,
     {"fiadd Md", "fimul Md", "ficom Md", "ficomp Md", "fisub Md", "fisubr Md", "fidiv Md",
      "fidivr Md"}},
    {0xDB, {"fild Md", "", "fist Md", "fistp Md", "", "fld Mt", "", "fstp Mt"}},
    {0xDC,
     {"fadd Mq", "fmul Mq", "fcom Mq", "fcomp Mq", "fsub Mq", "fsubr Mq", "fdiv Mq", "fdivr Mq"}},
    {0xDD, {"fld Mq", "", "fst Mq", "fstp Mq", "frstor M", "", "fnsave M", "fnstsw Mw"}},
    {0xDE,
     {"fiadd Mw", "fimul Mw", "ficom Mw", "ficomp Mw", "fisub Mw", "fisubr Mw", "fidiv Mw",
      "fidivr Mw"}},
    {0xDF, {"fild Mw", "", "fist Mw", "fistp Mw", "fbld Mt", "fild Mq", "fbstp Mt", "fistp Mq"}},
};

// Those that name a register, in the same way.
inline constexpr OpcodeRow kX87RegisterForms[] = {
    {0xD8,
     {"fadd st(0),STi", "fmul st(0),STi", "fcom STi", "fcomp STi", "fsub st(0),STi",
      "fsubr st(0),STi", "fdiv st(0),STi", "fdivr st(0),STi"}},
    {0xD9, {"fld STi", "fxch STi"}},
    {0xDC,
     {"fadd STi,st(0)", "fmul STi,st(0)", "", "", "fsubr STi,st(0)", "fsub STi,st(0)",
      "fdivr STi,st(0)", "fdiv STi,st(0)"}},
    {0xDD, {"ffree STi", "", "fst STi", "fstp STi", "fucom STi", "fucomp STi"}},
    {0xDE,
     {"faddp STi,st(0)", "fmulp STi,st(0)", "", "", "fsubrp STi,st(0)", "fsubp STi,st(0)",
      "fdivrp STi,st(0)", "fdivp STi,st(0)"}},
};

// The others, by their two bytes.
inline constexpr OpcodeRow kX87FixedForms[] = {
    {0xD9D0, {"fnop"}},
    {0xD9E0, {"fchs", "fabs", "", "", "ftst", "fxam"}},
    {0xD9E8, {"fld1", "fldl2t", "fldl2e", "fldpi", "fldlg2", "fldln2", "fldz"}},
    {0xD9F0, {"f2xm1", "fyl2x", "fptan", "fpatan", "fxtract", "fprem1", "fdecstp", "fincstp"}},
    {0xD9F8, {"fprem", "fyl2xp1", "fsqrt", "fsincos", "frndint", "fscale", "fsin", "fcos"}},
    {0xDAE8, {"", "fucompp"}},
    {0xDBE0, {"", "", "fnclex", "fninit", "fsetpm"}},
    {0xDED8, {"", "fcompp"}},
    {0xDFE0, {"fnstsw ax"}},
};

// The mnemonics that change under a 16-bit operand size.
inline constexpr std::pair<std::string_view, std::string_view> kWordMnemonics[] = {
    {"cmpsd", "cmpsw"}, {"cdq", "cwd"},      {"cbwde", "cbw"},    {"insd", "insw"},
    {"lodsd", "lodsw"}, {"movsd", "movsw"},  {"outsd", "outsw"},  {"popad", "popa"},
    {"popfd", "popf"},  {"pushad", "pusha"}, {"pushfd", "pushf"}, {"scasd", "scasw"},
    {"stosd", "stosw"}, {"iretd", "iret"}};

inline constexpr std::string_view kLockable[] = {
    "add", "or",  "adc",  "sbb", "and", "sub", "xor",  "inc",     "dec",
    "neg", "not", "xchg", "bts", "btr", "btc", "xadd", "cmpxchg", "cmpxchg8b"};

// With a segment override a string instruction shows its operands: Xs is the source, Yd the
// destination.
struct StringInstruction {
  std::string_view stem;
  std::string_view operands;
  bool compares = false;
};

inline constexpr StringInstruction kStringInstructions[] = {
    {"movs", "Yd,Xs"}, {"cmps", "Xs,Yd", true}, {"lods", "Xs"}, {"outs", "dx,Xs"}, {"ins", ""},
    {"stos", ""},      {"scas", "", true}};
