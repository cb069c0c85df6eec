"""Run by objects.py: compares kzdisppc with objdump on random words, and on every extended opcode."""
import random
import re
import subprocess

rng = random.Random(1)
code = [rng.getrandbits(32) for _ in range(6000)]
for primary in (19, 31, 59, 63):
    for extended in range(2048):
        for fields in (0x03FFF800, 0x03FF0000, 0x03E0F800, 0x001FF800, 0x039C0000, 0):
            code.append(primary << 26 | rng.getrandbits(32) & fields | extended)
with Object("random") as o:
    o.code(".f", code)
open("random.bin", "wb").write(words(*code))


def listing(command, pattern):
    text = subprocess.check_output(command.split(), text=True)
    return {int(at, 16): (mnemonic, operands) for at, mnemonic, operands in re.findall(pattern, text)}


ours = listing("kzdisppc -fmt nox random.o", r"(?m)^(\w{8}): \w{8}  (\S+) *([^\s;]*)")
theirs = listing("powerpc-linux-gnu-objdump -D -z -b binary -m powerpc -EB -M ppc,raw random.bin",
                 r"(?m)^ *(\w+):\t.{12}\t(\S+) *(\S*)")


def numbers(operands, at):
    for name, number in dict(SP=1, rtoc=2, lt=0, gt=1, eq=2, so=3).items():
        operands = operands.replace(name, str(number))
    operands = re.sub(r"4\*cr(\d)\+(\d)", lambda m: str(4 * int(m[1]) + int(m[2])), operands)
    operands = re.sub(r"\*([-+]\d+)", lambda m: str(at + int(m[1])), operands).replace("$", "0x")
    return [int(number, 0) & 0xFFFFFFFF for number in re.findall(r"-?(?:0x\w+|\d+)", operands)]


def usual_spelling(mnemonic, values):
    """Undoes what kzdisppc does even without extended mnemonics."""
    conditions = dict(blt=[12, 0], bgt=[12, 1], beq=[12, 2], bge=[4, 0], ble=[4, 1], bne=[4, 2], bdnz=[16, 0])
    if found := re.fullmatch(f"({'|'.join(conditions)})(l?a?)", mnemonic):
        return "bc" + found[2], conditions[found[1]] + values
    if mnemonic.startswith("subi"):
        return "add" + mnemonic[3:], values[:2] + [-values[2] & 0xFFFFFFFF]
    if re.fullmatch("cmpl?wi?", mnemonic):
        return mnemonic.replace("w", ""), [0, 0] + values
    return mnemonic.replace("fsqrte", "frsqrte"), values


# Spellings of our own, and a bit that later processors gave a meaning.
OWN_WAYS = ("mtbr", "mtbru", "sc", "lwarx.")

compared, wrong = set(), []
for at, (mnemonic, operands) in ours.items():
    if mnemonic == "dc.l" or theirs[at][0] in (".long", "mfocrf", "mtocrf") or mnemonic in OWN_WAYS:
        continue
    mnemonic, values = usual_spelling(mnemonic, numbers(operands, at))
    expected = numbers(theirs[at][1], at)
    if mnemonic.endswith("swi"):
        expected[2] %= 32
    # objdump also shows the base of an absolute address, and fields of later processors.
    if mnemonic != theirs[at][0].rstrip("+-") or values != expected[:len(values)]:
        wrong.append(f"{code[at // 4]:08x}: {ours[at]} is not {theirs[at]}")
    compared.add(mnemonic)
print(*wrong[:30], sep="\n")
assert not wrong and len(compared) > 240, len(compared)
