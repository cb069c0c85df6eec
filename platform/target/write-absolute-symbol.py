#!/usr/bin/env python3
"""write-absolute-symbol.py NAME VALUE FILE: writes an x86 object that defines the external symbol
NAME as the number VALUE, which lies in no section. The compilers can't make such a symbol."""
import struct
import sys

MACHINE_I386 = 0x14C
SECTION_ABSOLUTE = 0xFFFF
CLASS_EXTERNAL = 2
HEADER_SIZE = 20

name, value, path = sys.argv[1].encode(), int(sys.argv[2], 0), sys.argv[3]
strings = name + b"\0"
# A name of more than eight bytes lies in the string table, after its four-byte size.
field = name.ljust(8, b"\0") if len(name) <= 8 else struct.pack("<II", 0, 4)
header = struct.pack("<HHIIIHH", MACHINE_I386, 0, 0, HEADER_SIZE, 1, 0, 0)
symbol = field + struct.pack("<IHHBB", value, SECTION_ABSOLUTE, 0, CLASS_EXTERNAL, 0)
with open(path, "wb") as output:
    output.write(header + symbol + struct.pack("<I", 4 + len(strings)) + strings)
