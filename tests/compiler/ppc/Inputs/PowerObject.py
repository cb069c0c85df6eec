#!/usr/bin/env python3
"""Lists the records of a PowerPC object file, with code disassembled by LLVM.

It shares nothing with the tools' own readers, so that it can check the writer.
"""
import struct
import subprocess
import sys

FIRST_TAG = 0x4567
KINDS = ("START END SEGMENT LOCAL_CODE GLOBAL_CODE LOCAL_UDATA GLOBAL_UDATA LOCAL_IDATA GLOBAL_IDATA "
         "GLOBAL_ENTRY LOCAL_ENTRY IMPORT XREF_16BIT XREF_16BIT_IL XREF_24BIT XREF_32BIT "
         "XREF_32BIT_RL DEINIT LIBRARY_BREAK CONTAINER SOURCE_BREAK XREF_16BIT_REL").split()
CLASSES = "PR RO DB TC UA RW GL XO SV BS DS UC TI TB ??? TC0 TD".split()


def read(path):
    """Returns the header's words and a (kind, description, bytes) triple for each record."""
    data = open(path, "rb").read()
    data = data[data.index(b"POWR"):]
    header = struct.unpack_from(">27I", data)
    names, at = [""], header[3]
    while len(names) < header[4]:
        end = data.index(0, at + 2)
        names.append(data[at + 2:end].decode())
        at = end + 1

    records, at, kind = [], 108, None
    while kind != "END":
        tag, mapping, flags, name, value = struct.unpack_from(">HBBII", data + bytes(8), at)
        kind, text, contents, length = KINDS[tag - FIRST_TAG], "", b"", 4
        if kind.endswith(("CODE", "DATA")):
            text = f"{CLASSES[mapping]} {names[name]} size={value} flags={flags:#04x}"
            contents = b"" if kind.endswith("UDATA") else data[at + 20:at + 20 + value]
            length = 20 + (len(contents) + 3) // 4 * 4
        elif kind.startswith("XREF"):
            text, length = f"{CLASSES[mapping]} {names[name]} at={value}", 12
        elif kind.endswith("ENTRY"):
            text, length = f"{names[name]} at={value}", 20
        elif kind in ("SEGMENT", "SOURCE_BREAK"):
            text, length = names[name], 8 if kind == "SEGMENT" else 12
        records.append((kind, text, contents))
        at += length
    assert at == 108 + header[2], "the header's record size is wrong"
    return header, records


def disassemble(code):
    listing = subprocess.run(
        ["llvm-mc", "--disassemble", "-triple=powerpc", "-ppc-asm-full-reg-names"],
        input=" ".join(map(hex, code)), text=True, capture_output=True, check=True).stdout
    return [line.strip() for line in listing.splitlines()[1:]]


def main():
    header, records = read(sys.argv[1])
    print("code={} udata={} idata={} toc={}".format(*header[7:11]), f"symbolics={header[6]}")
    for kind, text, contents in records:
        print(kind, text)
        # A word of zeros starts the traceback table.
        words = [contents[i:i + 4] for i in range(0, len(contents), 4)] + [bytes(4)]
        code_size = 4 * words.index(bytes(4)) if kind.endswith("CODE") else 0
        for line in disassemble(contents[:code_size]) if code_size else []:
            print(" ", line)
        if contents[code_size:]:
            print(" ", contents[code_size:].hex(" ", -2))


if __name__ == "__main__":
    main()
