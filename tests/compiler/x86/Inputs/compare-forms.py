"""Assembles every form of a table with kzccx86 and with the GNU assembler, and compares what objdump
makes of the two. Also checks that the table leaves no mnemonic of the compiler out.

usage: compare-forms.py FORMS OPCODES
"""
import re
import subprocess
import sys

NOT_INSTRUCTIONS = {"es", "cs", "ss", "ds", "fs", "gs", "esc", "noop"}


def expand(text):
    choice = re.search(r"\{(.*?)\}", text)
    if not choice:
        return [text.strip()]
    return [line for word in choice[1].split(",")
            for line in expand(text[:choice.start()] + word + text[choice.end():])]


def read_forms(path):
    for line in open(path):
        if line.strip() and not line.startswith("#"):
            line, _, gnu = line.partition("=>")
            mnemonics, _, lists = line.partition(":")
            for mnemonic in mnemonics.split():
                for operands in (one for each in lists.split("|") for one in expand(each)):
                    yield f"{mnemonic} {operands}", f"{gnu.strip() or mnemonic} {operands}"


def disassemble(path):
    """The text of each function, by its number."""
    dump = subprocess.check_output(["objdump", "-dz", "-Mintel", "--no-show-raw-insn", path], text=True)
    texts = {}
    for number, body in re.findall(r"<_?f(\d+)>:\n((?:.+\n)*)", dump):
        # A segment register moves to and from memory with a size prefix that has no effect.
        text = re.sub(r"^\s*\w+:\t(data16 (?=mov))?", "", body, flags=re.MULTILINE)
        texts[int(number)] = " ".join(re.sub(r"\w+ <_?f\d+>", "here", text).split())
    return texts


def main(forms_path, opcodes_path):
    forms = list(read_forms(forms_path))
    with open("ours.c", "w") as ours, open("gnu.s", "w") as gnu:
        print(".intel_syntax noprefix", file=gnu)
        for number, (our_line, gnu_line) in enumerate(forms):
            print(f"asm void f{number}(void) {{\nhere: {our_line}\n}}", file=ours)
            print(f"f{number}: {gnu_line.replace('here', f'f{number}')}", file=gnu)
    subprocess.check_call(["kzccx86", "-nostdinc", "-cpp_exceptions", "off", "-c", "ours.c"])
    subprocess.check_call(["as", "--32", "-o", "gnu.o", "gnu.s"])

    ours, gnu = disassemble("ours.o"), disassemble("gnu.o")
    faults = [f"{line}: {ours[number]}, not {gnu[number]}"
              for number, (line, _) in enumerate(forms) if ours[number] != gnu[number]]
    known = {name.lower() for name in re.findall(r'"([A-Z]\w*)"', open(opcodes_path).read())}
    used = {word for line, _ in forms for word in line.split()}
    faults += [f"{name} is not tested" for name in sorted(known - used - NOT_INSTRUCTIONS)]
    sys.exit("\n".join(faults) or 0)


main(*sys.argv[1:])
