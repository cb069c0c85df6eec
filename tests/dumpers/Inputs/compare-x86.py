#!/usr/bin/env python3
"""Compares kzdisx86 with objdump on every opcode, followed by random bytes."""
import random
import re
import subprocess

SLOT = 32
rng = random.Random(1)
starts = [bytes([opcode]) for opcode in range(256)] + [bytes([0x0F, opcode]) for opcode in range(256)]
starts = [prefix + start for start in starts for prefix in [b""] * 16 + [b"\x66", b"\x67", b"\x64"] * 3]
starts += [bytes([opcode, second]) for opcode in range(0xD8, 0xE0) for second in range(256)]
slots = [(start + rng.randbytes(10)).ljust(SLOT, b"\x90") for start in starts]
open("random.bin", "wb").write(b"".join(slots))
subprocess.run("llvm-mc -triple=i386-windows -filetype=obj -o random.obj".split(),
               input=b'.incbin "random.bin"', check=True)


def listing(command, pattern):
    """Maps the start of each slot to its first instruction's length and text."""
    lines = re.findall(pattern, subprocess.check_output(command.split(), text=True))
    return {int(at, 16): (int(after, 16) - int(at, 16), text)
            for (at, text), (after, _) in zip(lines, lines[1:]) if int(at, 16) % SLOT == 0}


ours = listing("kzdisx86 random.obj", r"(?m)^(\w{8}): .{24}(.*)")
theirs = listing("objdump -D -z -b binary -m i386 -M intel --no-show-raw-insn random.bin",
                 r"(?m)^ *(\w+):\t(.*)")

SPELLINGS = dict(cbwde="cwde", sal="shl", jpe="jp", jpo="jnp", setpe="setp", setpo="setnp", jecxz="jcxz",
                 retf="ret", fwait="wait", int3="int", fnsetpm="fsetpm")
IMPLICIT = r"(movs|cmps|lods|stos|scas|ins|outs|xlat|pusha|popa|pushf|popf|iret)[bwd]?"


def meaning(text, width):
    """The mnemonic, and the registers and the numbers of `width` bits in the operands."""
    text = re.sub(r"\$\S* ; --> |^(addr16 |data16 |[c-gs]s )+|\(287 only\)", "", text.lower())
    text = re.sub(r"(\d+):(\w+) far", r"\1:0x\2", text).replace("1h", "1").replace("st(0)", "st")
    mnemonic, _, operands = text.partition(" ")
    mnemonic = re.sub(r"^(push|pop|call|jmp|retf?|enter|leave|[ls][gi]dt|fn?(?:ldenv|stenv|save|rstor))[wd]$",
                      r"\1", mnemonic)
    if found := re.fullmatch(IMPLICIT, mnemonic):
        return found[1], []
    operands = re.sub(r"\w+ ptr|near|far|[ds]s:(?=[-\d])|\*1|\+?eiz(\*\d)?", "", operands)
    tokens = re.findall(r"[a-z]\w*|-?(?:0x\w+|\d+)", operands)
    tokens = [token if token[0].isalpha() else int(token, 0) % (1 << width) for token in tokens]
    if mnemonic == "xchg":
        tokens.sort(key=str)
    return SPELLINGS.get(mnemonic, mnemonic), [token for token in tokens if token != 0]


# These differ by design: a fixed operand, the width of a selector's register, a wait or a prefix
# that objdump reads otherwise, and what later processors made of nop.
DIFFERENT = r"int +3|aam|aad|wait|nop|rep|lock|lar|lsl|s(ldt|tr|msw) +[a-ds]|mov +(\w\w,[c-gs]s|[c-gs]s,\w\w)$"

compared, wrong = set(), []
for at, (length, text) in ours.items():
    if text.endswith("??") or "bad" in theirs[at][1] or re.match(DIFFERENT, text):
        continue
    # A 16-bit operand size cuts a jump's target to 16 bits, which objdump does only for some.
    width = 16 if slots[at // SLOT].startswith(b"\x66") else 32
    if (length, meaning(text, width)) != (theirs[at][0], meaning(theirs[at][1], width)):
        wrong.append(f"{slots[at // SLOT][:length].hex()}: {text} is not {theirs[at][1]}")
    compared.add(text.split()[0])
print(*wrong[:30], sep="\n")
assert not wrong and len(compared) > 220, (len(wrong), len(compared))
