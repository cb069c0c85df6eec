"""Prints the CodeView records, line numbers and SYM records of an x86 object, one to a line."""
import struct
import sys


class Reader:
    def __init__(self, data, order="<"):
        self.data, self.order, self.at = data, order, 0

    def take(self, layout):
        values = struct.unpack_from(self.order + layout, self.data, self.at)
        self.at += struct.calcsize(self.order + layout)
        return values[0] if len(values) == 1 else values

    def text(self):
        return self.take(f"{self.take('B')}s").decode()

    def more(self):
        return self.at < len(self.data)

    def fields(self, layout):
        """Struct letters, with 'T' for a type index, 'N' for a numeric leaf and 'S' for a name."""
        words = []
        for letter in layout:
            if letter == "N":
                leaf = self.take("H")
                words.append(leaf if leaf < 0x8000 else f"{leaf:x}:{self.take(' hHi'[leaf & 3])}")
            else:
                words.append(f"'{self.text()}'" if letter == "S" else
                             f"t{self.take('I'):x}" if letter == "T" else self.take(letter))
        return " ".join(map(str, words))

    def padding(self):
        while self.at % 4:
            assert 0xF4 - self.at % 4 == self.take("B")

    def records(self):
        while self.more():
            start = self.at
            self.at = start + 2 + self.take("H")
            yield start, Reader(self.data[start:self.at])


SYMBOLS = {1: ("compile", "BBHS"), 6: ("end", ""), 0x1001: ("register", "THS"), 0x1006: ("frame", "iTS"),
           0x1007: ("static", "TIHS"), 0x1008: ("global", "TIHS"),
           0x100A: ("static-procedure", "IIIIIITIHBS"), 0x100B: ("procedure", "IIIIIITIHBS")}
TYPES = {0x1002: ("pointer", "TI"), 0x1003: ("array", "TTNS"), 0x1004: ("class", "HHTIINS"),
         0x1005: ("structure", "HHTIINS"), 0x1006: ("union", "HHTNS"), 0x1007: ("enum", "HHTTS"),
         0x1008: ("function", "TBBHT"), 0x1201: ("arguments", "I"), 0x1203: ("fields", "")}
ENTRIES = {0x403: ("enumerator", "HNS"), 0x1400: ("base", "HTN"), 0x1405: ("member", "HTNS")}


def described(reader, table):
    name, layout = table[reader.take("H")]
    return f"{name} {reader.fields(layout)}".strip()


def dump_symbols(reader, relocations):
    for start, record in reader.records():
        record.take("H")
        fixups = [f"+{at - start}:{kind}" for at, _, kind in relocations if start <= at < reader.at]
        print(described(record, SYMBOLS), *fixups)
        assert not record.more()


def dump_types(reader):
    for index, (_, record) in enumerate(reader.records(), 0x1000):
        record.take("H")
        words = [described(record, TYPES)]
        while record.padding() or record.more():
            words.append(f"({described(record, ENTRIES)})" if words[0] == "fields" else record.fields("T"))
        print(f"t{index:x}", *words)


def dump_sym(block, table):
    names = [name[2:].decode() for name in split_names(table)]
    name = lambda: names[block.take("I") - 1]
    magic, end, type_count, _ = block.take("4sIII16x")
    print(magic.decode(), type_count, "types" if end < len(block.data) else "no types")
    while block.at < end:
        kind = block.take("H")
        if kind == 3:
            path = block.take("I")
            print("file", names[path - 1].split("/")[-1] if path and block.take("I") else "main")
        elif kind == 2:
            head, (section, static) = f"{name()} {block.fields('iI')}", block.take("HB")
            print("data", head, section, static, block.take("I") if section else name())
        else:
            print("function", kind, name(), block.fields("II"))
            while (line := block.take("iI"))[0] != -1:
                print("line", *line)
            print("end", line[1], "size", block.take("I"))
            for _ in range(block.take("H")):
                print("variable", name(), block.fields("iBBi"))


def split_names(table):
    at = 4
    for _ in range(int.from_bytes(table[:4], "big") - 1):
        end = table.index(0, at + 2)
        yield table[at:end]
        at = end + 1
    assert at + at % 2 == len(table)


image = open(sys.argv[1], "rb").read()
contents = {}
for number in range(struct.unpack_from("<H", image, 2)[0]):
    name, size, data, fixups, lines, fixup_count, line_count, flags = struct.unpack_from(
        "<8s8xIIIIHHI", image, 20 + 40 * number)
    reader = contents[name] = Reader(image[data:data + size])
    if line_count:
        print("lines", *(f"{at}:{line}" for at, line in
                         struct.iter_unpack("<IH", image[lines + 6:lines + 6 * line_count])))
    if name.startswith(b".debug$") and not flags & 0x1000:
        assert reader.take("I") == 2
    if name == b".debug$S":
        dump_symbols(reader, list(struct.iter_unpack("<IIH", image[fixups:fixups + 10 * fixup_count])))
    elif name == b".debug$T":
        dump_types(reader)
    elif name == b".SYM$NAM":
        dump_sym(Reader(contents[b".SYM$DBG"].data, ">"), reader.data)
