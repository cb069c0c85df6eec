// The opcodes of the x86, with the pseudo-operations first.
#pragma once

#include <cstdint>

// clang-format off
enum class X86Opcode : uint16_t {
  Label, Proc, Entry, Prolog, Epilog, Line, Even, Db, Dw, Dd, Mov, Lea, Les, Lds, Xchg, Add, Adc,
  Sub, Sbb, Or, Xor, And, Cmp, Test, Rol, Ror, Rcl, Rcr, Shl, Shr, Sal, Sar, Push, Pop, Inc, Dec,
  Not, Neg, Mul, Imul, Div, Idiv, Jb, Jnae, Jae, Jnb, Jbe, Jna, Ja, Jnbe, Je, Jz, Jne, Jnz, Jl,
  Jnge, Jge, Jnl, Jle, Jng, Jg, Jnle, Js, Jns, Jc, Jnc, Jo, Jno, Jp, Jpe, Jnp, Jpo, Loop, Loope,
  Loopz, Loopne, Loopnz, Jcxz, Jecxz, Setb, Setnae, Setae, Setnb, Setbe, Setna, Seta, Setnbe, Sete,
  Setz, Setne, Setnz, Setl, Setnge, Setge, Setnl, Setle, Setng, Setg, Setnle, Sets, Setns, Setc,
  Setnc, Seto, Setno, Setp, Setpe, Setnp, Setpo, Jmp, Call, Ret, Retn, Retf, Int, Lock, Rep, Repe,
  Repne, Es, Cs, Ss, Ds, Fs, Gs, Movsb, Movsw, Movsd, Lodsb, Lodsw, Lodsd, Stosb, Stosw, Stosd,
  Cmpsb, Cmpsw, Cmpsd, Scasb, Scasw, Scasd, Insb, Insw, Insd, Outsb, Outsw, Outsd, Clc, Cmc, Cld,
  Cli, Stc, Std, Sti, Aaa, Aad, Aam, Aas, Daa, Das, Cdq, Xlat, Xlatb, Pushf, Popf, Pusha, Popa,
  Wait, Sahf, Lahf, Iret, Nop, Hlt, Into, Leave, Clts, Cbw, Cwd, In, Out, Esc, Fadd, Fmul, Fcom,
  Fcomp, Fsub, Fsubr, Fdiv, Fdivr, Faddp, Fmulp, FcompPop, Fcompp, Fsubp, Fsubrp, Fdivp, Fdivrp,
  Fiadd, Fimul, Ficom, Ficomp, Fisub, Fisubr, Fidiv, Fidivr, Fld, Fst, Fstp, Fild, Fist, Fistp,
  Fbld, Fbstp, Fxch, Ffree, Fldenv, Fldcw, Frstor, Fstenv, Fstcw, Fsave, Fnstenv, Fnstcw, Fnsave,
  Fstsw, Fnstsw, Fnop, Fchs, Fld1, F2xm1, Fprem, Fabs, Fldl2t, Fyl2x, Fyl2xp1, Fldl2e, Fptan, Fsqrt,
  Fldpi, Fpatan, Fsincos, Ftst, Fldlg2, Fxtract, Frndint, Fxam, Fldln2, Fprem1, Fscale, Fldz,
  Fdecstp, Fsin, Fincstp, Fcos, Fsetpm, Feni, Fdisi, Fclex, Finit, Fneni, Fndisi, Fnclex, Fninit,
  Fwait, Enter, Arpl, Bound, Lar, Lsl, Movsx, Movzx, Lgdt, Lidt, Lldt, Lmsw, Ltr, Sgdt, Sidt, Sldt,
  Smsw, Str, Verr, Verw, Shld, Shrd, Cwde, Emms, Movd, Movq, Packssdw, Packsswb, Packuswb, Paddb,
  Paddd, Paddsb, Paddsw, Paddusb, Paddusw, Paddw, Pand, Pandn, Pcmpeqb, Pcmpeqd, Pcmpeqw, Pcmpgtb,
  Pcmpgtd, Pcmpgtw, Pmaddwd, Pmulhw, Pmullw, Por, Pslld, Psllq, Psllw, Psrad, Psraw, Psrld, Psrlq,
  Psrlw, Psubb, Psubd, Psubsb, Psubsw, Psubusb, Psubusw, Psubw, Punpckhbw, Punpckhdq, Punpckhwd,
  Punpcklbw, Punpckldq, Punpcklwd, Pxor, Bsf, Bsr, Bswap, Bt, Btc, Btr, Bts, Cmpxchg, Cmpxchg8b,
  Cpuid, Fprem1Again, Fucom, Fucomp, Fucompp, Invd, Invlpg, Lfs, Lgs, Rdmsr, Rsm, Wbinvd, Wrmsr,
  Xadd, Pf2id, Pf2iw, Pfacc, Pfadd, Pfcmpeq, Pfcmpge, Pfcmpgt, Pfmax, Pfmin, Pfmul, Pfrcp, Pfrcpit1,
  Pfrcpit2, Pfrsqit1, Pfrsqrt, Pfsub, Pfsubr, Pi2fd, Pi2fw, Pavgusb, Pmulhrw, Pswapw, Femms,
  Prefetch, Prefetchw, Noop, ExceptionMark,
};
// clang-format on
