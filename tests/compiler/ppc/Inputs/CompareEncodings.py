#!/usr/bin/env python3
"""Assembles every mnemonic with the inline assembler and with the GNU assembler, in one folder."""
import os
import subprocess
import sys

import PowerObject

CONDITIONS = "lt le eq ge gt nl ne ng so ns un nu".split()
TRAPS = "eq ge gt le lge lgt lle llt lng lnl lt ne ng nl".split()


def joined(prefix, middles, suffixes):
    return " ".join(prefix + middle + suffix for middle in middles for suffix in suffixes)


# Mnemonics and their operands. A trailing ! stands for the record form too, !! also for overflow.
FORMS = {
    "all": {
        "add!! addc!! adde!! divw!! divwu!! mullw!! subf!! subfc!! subfe!! sub!! subc!! mulhw! mulhwu! "
        "and! andc! eqv! nand! nor! or! orc! slw! sraw! srw! xor! rotlw! lbzx lbzux lhax lhaux lhbrx "
        "lhzx lhzux lwzx lwzux lwbrx lwarx lswx eciwx ecowx stbx stbux sthx sthux sthbrx stwx stwux "
        "stwbrx stswx stwcx.": ["r3, r20, r29"],
        "lwzx stwx lswx": ["r3, 0, r29"],
        "addme!! addze!! neg!! subfme!! subfze!! cntlzw! extsb! extsh! mr! not! mfsrin mtsrin dcbf dcbi "
        "dcbst dcbt dcbtst dcbz icbi cmpw cmplw " + joined("tw", TRAPS, [""]): ["r3, r20"],
        "addi addis addic addic. mulli subfic subi subis subic subic.": ["r3, r20, -1234"],
        "andi. andis. ori oris xori xoris": ["r3, r20, 65000"],
        "li lis cmpwi cmplwi " + joined("tw", TRAPS, ["i"]): ["r3, 1234"],
        "lbz lbzu lha lhau lhz lhzu lmw lwz lwzu la stb stbu sth sthu stmw stw stwu": ["r20, -8(r3)"],
        "lfs lfsu lfd lfdu stfs stfsu stfd stfdu": ["f20, -8(r3)"],
        "lfsx lfsux lfdx lfdux stfsx stfsux stfdx stfdux": ["f3, r20, r29"],
        "lswi stswi": ["r20, r3, 5", "r20, 0, 32"],
        "cmp cmpl": ["cr5, 0, r3, r20"],
        "cmpi cmpli": ["cr5, 0, r3, 1234"],
        "cmpw cmplw": ["cr5, r3, r20"],
        "cmpwi cmplwi": ["cr5, r3, 1234"],
        "rlwinm! rlwimi!": ["r3, r20, 5, 9, 30"],
        "rlwnm!": ["r3, r20, r5, 9, 30"],
        "srawi! rotlwi! rotrwi! slwi! srwi! clrlwi! clrrwi!": ["r3, r20, 5", "r3, r20, 0"],
        "extlwi! extrwi! inslwi! insrwi! clrlslwi!": ["r3, r20, 9, 5", "r3, r20, 9, 0", "r3, r20, 16, 16"],
        "crand crandc creqv crnand crnor cror crorc crxor": ["4*cr1+un, 9, 4*cr7+gt"],
        "crnot crmove": ["6, 29"],
        "crset crclr mtfsb0! mtfsb1!": ["29"],
        "mcrf mcrfs": ["cr1, cr6"],
        "mcrxr": ["cr6"],
        "mtfsfi!": ["cr6, 9"],
        "mfcr mtcr mfpvr " + joined("m", "ft", "msr xer lr ctr dec asr dar dsisr ear sdr1 srr0 srr1".split()):
            ["r20"],
        "mfspr": ["r20, 1008"],
        "mtspr": ["1008, r20"],
        "mfsr mfsprg mfibatu mfibatl mfdbatu mfdbatl": ["r20, 3"],
        "mtsr mtcrf": ["13, r20"],
        "mffs!": ["f20"],
        "mtfsf!": ["200, f20"],
        "fabs! fctiw! fctiwz! fmr! fnabs! fneg! frsp!": ["f3, f20"],
        "fadd! fadds! fsub! fsubs! fmul! fmuls! fdiv! fdivs!": ["f3, f20, f29"],
        joined("f", ["madd", "msub", "nmadd", "nmsub"], ["!", "s!"]): ["f3, f20, f29, f9"],
        "fcmpo fcmpu": ["cr5, f3, f20"],
        "tw": ["9, r3, r20"],
        "twi": ["9, r3, -5"],
        "eieio isync rfi sc sync nop trap blr blrl bctr bctrl bdnzlr bdnzlrl bdzlr bdzlrl": [""],
        "b bl bdnz bdnzl bdz bdzl " + joined("b", CONDITIONS, ["", "l"]): ["*+64", "*-64"],
        "ba bla": ["4096"],
        "bc bcl": ["12, 6, *-64"],
        "bclr bclrl bcctr bcctrl": ["12, 6"],
        joined("b", "t f dnzt dnzf dzt dzf".split(), ["", "l"]): ["6, *+64"],
        joined("b", "t f dnzt dnzf dzt dzf".split(), ["lr", "lrl"]) + " btctr btctrl bfctr bfctrl": ["6"],
        joined("b", CONDITIONS, ["", "l"]): ["cr5, *+64"],
        joined("b", CONDITIONS, ["lr", "lrl", "ctr", "ctrl"]): ["", "cr5"],
    },
    "601": {
        "abs!! nabs!! clcs": ["r3, r20"],
        "div!! divs!! doz!! mul!! lscbx! maskg! maskir! rrib! sle! sleq! sllq! slq! sraq! sre! srea! "
        "sreq! srlq! srq!": ["r3, r20, r29"],
        "dozi sliq! slliq! sraiq! sriq! srliq!": ["r3, r20, 5"],
        "rlmi!": ["r3, r20, r5, 9, 30"],
        "mfmq mtmq mfrtcl mfrtcu": ["r20"],
    },
    "603": {
        "fres! frsqrte!": ["f3, f20"],
        "fsel!": ["f3, f20, f29, f9"],
        "stfiwx": ["f3, r20, r29"],
        "tlbie tlbld tlbli": ["r20"],
        "tlbsync": [""],
    },
}

# What the GNU assembler writes differently, or encodes for later processors.
RESPELLED = [
    ("las r3, 8(r20)", "addis r3, r20, 8"),
    ("mtfs f20", "mtfsf 255, f20"),
    ("mtfs. f20", "mtfsf. 255, f20"),
    ("fcmpu f3, f20", "fcmpu cr0, f3, f20"),
    ("mtsprg r20, 3", "mtsprg 3, r20"),
    ("mtibatu r20, 3", "mtibatu 3, r20"),
    ("mtibatl r20, 3", "mtibatl 3, r20"),
    ("mtdbatu r20, 3", "mtdbatu 3, r20"),
    ("mtdbatl r20, 3", "mtdbatl 3, r20"),
    ("mfspr gpr20, spr8", "mflr r20"),
    ("crand cr0_eq, cr1_lt, UN", "crand 2, 4, 3"),
    ("lwz rtoc, 8", "lwz r2, 8(0)"),
    ("mftb r3", ".long 0x7C6C42E6"),
    ("mftb r3, 269", ".long 0x7C6D42E6"),
    ("mftbu r3", ".long 0x7C6D42E6"),
    ("bne+ *+8", "bc 5, 2, .+8"),
    ("bne- *+8", "bc 4, 2, .+8"),
    ("bne- *-8", "bc 5, 2, .-8"),
    ("beqlr+", "bclr 13, 2"),
]


def spellings(word):
    name = word.rstrip("!")
    return [name + suffix for suffix in ["", ".", "o", "o."][:2 ** word.count("!")]]


def main():
    os.chdir(sys.argv[1])
    body, pairs = [], []
    for machine, forms in FORMS.items():
        lines = [f"{mnemonic} {operands}" for words, samples in forms.items() for word in words.split()
                 for mnemonic in spellings(word) for operands in samples]
        body += [f"machine {machine}"] + lines
        pairs += [(line, line.replace("*+", ".+").replace("*-", ".-")) for line in lines]
    body += [ours for ours, _ in RESPELLED]
    pairs += RESPELLED

    with open("ours.c", "w") as source:
        source.write("asm void f(void) {\n" + "\n".join(body) + "\n}\n")
    with open("theirs.s", "w") as source:
        source.write("\n".join(theirs for _, theirs in pairs) + "\n")
    subprocess.check_call("kzccppc -nostdinc -c ours.c -o ours.o".split())
    subprocess.check_call("powerpc-linux-gnu-as -many -mregnames theirs.s -o theirs.o".split())
    subprocess.check_call("powerpc-linux-gnu-objcopy -O binary -j .text theirs.o theirs.bin".split())

    ours = next(code for kind, _, code in PowerObject.read("ours.o")[1] if kind == "GLOBAL_CODE")
    theirs = open("theirs.bin", "rb").read()
    for i, (line, _) in enumerate(pairs):
        word = slice(4 * i, 4 * i + 4)
        if ours[word] != theirs[word]:
            print(f"{line}: {ours[word].hex()}, not {theirs[word].hex()}")
    sys.exit(ours != theirs)


main()
