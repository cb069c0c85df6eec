"""Builds COFF objects for tests. As a program, it runs a script that has these names at hand.

    with Object("a") as o:      # writes a.o
        o.code("_f", calls=["_g"])
"""
import struct
import sys

CODE, DATA, RDATA, BSS, DEBUG = 0x60100020, 0xC0300040, 0x40300040, 0xC0300080, 0x42100048
UNIQUE, ANY, SAME_SIZE, EXACT, ASSOCIATIVE, LARGEST = range(1, 7)
EXTERNAL, STATIC, LABEL, FUNCTION, FILE, WEAK = 2, 3, 6, 101, 103, 105
NO_FIXUP, DIR32, RVA, SECTION, SECREL, REL32 = 0, 6, 7, 10, 11, 20
ABSOLUTE = 0xFFFF


def pack(layout, *values):
    return struct.pack("<" + layout, *values)


class Object:
    def __init__(self, name, machine=0x14C):
        self.name, self.machine = name, machine
        self.sections, self.symbols, self.indexes, self.strings = [], bytearray(), {}, bytearray()

    def string(self, text):
        self.strings += text.encode() + b"\0"
        return 4 + len(self.strings) - len(text) - 1

    def symbol(self, name, section=0, value=0, kind=EXTERNAL, aux=b""):
        """Without a section, a reference, or a common of the size `value`."""
        self.indexes[name] = len(self.symbols) // 18
        field = name.encode() if len(name) <= 8 else pack("II", 0, self.string(name))
        aux += bytes(-len(aux) % 18)
        self.symbols += pack("8sIHHBB", field, value, section, 0, kind, len(aux) // 18) + aux

    def index(self, name):
        if isinstance(name, int):
            return name
        if name not in self.indexes:
            self.symbol(name)
        return self.indexes[name]

    def weak(self, name, default):
        self.symbol(name, kind=WEAK, aux=pack("I", self.index(default)))

    def section(self, name, flags, data, fixups=(), selection=0, leader=0, lines=()):
        """`fixups` are (offset, symbol, type), and `lines` (offset, line). Returns its number."""
        self.sections.append((name, flags | (0x1000 if selection else 0), data, fixups, lines))
        self.symbol(name, len(self.sections), 0, STATIC, pack("12xHB", leader, selection))
        return len(self.sections)

    def code(self, name, calls=(), selection=0, kind=EXTERNAL, section=".text", lines=()):
        fixups = [(5 * i + 1, callee, REL32) for i, callee in enumerate(calls)]
        data = b"\xE8\0\0\0\0" * len(calls) + b"\xC3"
        number = self.section(section, CODE, data, fixups, selection, lines=lines)
        self.symbol(name, number, 0, kind)
        return number

    def pointers(self, name, *targets, section=".data", selection=0, leader=0):
        fixups = [(4 * i, target, DIR32) for i, target in enumerate(targets)]
        number = self.section(section, DATA, bytes(4 * len(targets) or 4), fixups, selection, leader)
        self.symbol(name, number)
        return number

    def directives(self, text):
        self.section(".drectve", 0x100A00, text.encode())

    def __enter__(self):
        return self

    def __exit__(self, *_):
        headers, body, start = bytearray(), bytearray(), 20 + 40 * len(self.sections)
        for name, flags, data, fixups, lines in self.sections:
            field = name if len(name) <= 8 else f"/{self.string(name)}"
            if len(fixups) >= 0xFFFF:
                flags, fixups = flags | 0x1000000, [(len(fixups) + 1, 0, 0), *fixups]
            data_at = start + len(body)
            body += b"" if flags & 0x80 else data
            lines_at = start + len(body)
            body += b"".join(pack("IH", *line) for line in lines)
            headers += pack("8s8xIIIIHHI", field.encode(), len(data), data_at, start + len(body),
                            lines_at, min(len(fixups), 0xFFFF), len(lines), flags)
            body += b"".join(pack("IIH", at, self.index(to), kind) for at, to, kind in fixups)
        header = pack("HH4xII4x", self.machine, len(self.sections), start + len(body),
                      len(self.symbols) // 18)
        with open(self.name + ".o", "wb") as file:
            file.write(header + headers + body + self.symbols)
            file.write(pack("I", 4 + len(self.strings)) + self.strings)


if __name__ == "__main__":
    exec(open(sys.argv[1]).read())
