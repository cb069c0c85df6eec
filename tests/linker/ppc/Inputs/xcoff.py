"""Builds XCOFF files with what no compiler at hand writes: stabs, line numbers, shared objects."""
from objects import pack, words

EXT, FCN, FILE, HIDEXT, BINCL, EINCL = 2, 101, 103, 107, 108, 109
GSYM, LSYM, PSYM, RSYM, RPSYM, STSYM, DECL, FUN, BSTAT, ESTAT = *range(128, 134), 140, 142, 143, 144
TEXT, DATA = 1, 2
LINES = 20 + 3 * 40  # the line numbers follow the headers


def section_header(name, address, size, data, flags, relocations=(0, 0), lines=(0, 0)):
    return name.ljust(8, b"\0") + pack("IIIIIIHHI", address, address, size, data, relocations[0],
                                       lines[0], relocations[1], lines[1], flags)


class Module:
    """The sections are text at address 0, data at 0x1000, and the stab strings."""

    def __init__(self):
        self.symbols, self.strings, self.stabs = [], b"", b""
        self.text, self.data, self.lines, self.relocations = b"", b"", [], []

    def symbol(self, name, storage, value=0, section=0, *aux):
        """Returns the symbol's index."""
        field = name.encode().ljust(8, b"\0")
        if storage >= GSYM:
            field = words(0, len(self.stabs) + 2)
            self.stabs += pack("H", len(name) + 1) + name.encode() + b"\0"
        elif len(name) > 8:
            field = words(0, len(self.strings) + 4)
            self.strings += name.encode() + b"\0"
        self.symbols.append(field + pack("IHHBB", value, section, 0, storage, len(aux)))
        self.symbols += [each.ljust(18, b"\0") for each in aux]
        return len(self.symbols) - 1 - len(aux)

    def csect_entry(self, length, kind, cls):
        return pack("IIHBB", length, 0, 0, 2 << 3 | kind, cls)

    def external(self, name):
        return self.symbol(name, EXT, 0, 0, self.csect_entry(0, 0, 0))

    def variable(self, name, contents, storage=EXT, cls=5):
        address = 0x1000 + len(self.data)
        self.data += contents
        return self.symbol(name, storage, address, DATA, self.csect_entry(len(contents), 1, cls))

    def label(self, name, csect, address, section, cls):
        return self.symbol(name, EXT, address, section, self.csect_entry(csect, 2, cls))

    def function(self, name, code, first_line=1, lines=()):
        """`lines` are pairs of a code offset and a line counted from the first."""
        address, where = len(self.text), self.next_line_offset()
        self.text += code
        index = self.symbol(name, EXT, address, TEXT, words(0, len(code), where),
                            self.csect_entry(len(code), 1, 0))
        self.lines += [pack("IH", index, 0)] + [pack("IH", address + at, n) for at, n in lines]
        self.symbol(".bf", FCN, address, TEXT, pack("IH", 0, first_line))
        return index

    def next_line_offset(self):
        return LINES + 6 * len(self.lines)

    def relocate(self, address, symbol, bits, kind):
        self.relocations.append(pack("IIBB", address, symbol, bits - 1, kind))

    def write(self, path):
        relocations = self.next_line_offset()
        text = relocations + 10 * len(self.relocations)
        data = text + len(self.text)
        stabs = data + len(self.data)
        with open(path, "wb") as file:
            file.write(pack("HHIIIHH", 0x1DF, 3, 0, stabs + len(self.stabs), len(self.symbols), 0, 0))
            file.write(section_header(b".text", 0, len(self.text), text, 0x20,
                                      (relocations, len(self.relocations)), (LINES, len(self.lines))))
            file.write(section_header(b".data", 0x1000, len(self.data), data, 0x40))
            file.write(section_header(b".debug", 0, len(self.stabs), stabs, 0x2000))
            file.writelines([*self.lines, *self.relocations, self.text, self.data, self.stabs,
                             *self.symbols, words(4 + len(self.strings)), self.strings])


def write_shared_object(path, *symbols):
    """Each symbol is a name, a class and whether it is exported."""
    table, strings = b"", b""
    for name, cls, exported in symbols:
        table += words(0, len(strings) + 2) + pack("IHBBII", 0, 0, 0x10 * exported, cls, 0, 0)
        strings += pack("H", len(name) + 1) + name.encode() + b"\0"
    loader = words(1, len(symbols), 0, 0, 0, 0, len(strings), 32 + len(table)) + table + strings
    with open(path, "wb") as file:
        file.write(pack("HHIIIHH", 0x1DF, 1, 0, 0, 0, 72, 0x2000))
        file.write((bytes(40) + pack("H", 1)).ljust(72, b"\0"))
        file.write(section_header(b".loader", 0, len(loader), 132, 0x1000) + loader)
