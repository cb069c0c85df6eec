"""Reads an .xSYM file as a debugger would, and lists it: the modules with their statements and
variables, the source files, and the types."""
import struct
import sys

from objects import name_hash

PAGE, FILE_CHANGE, END = 4096, 0xFFFE, 0xFFFF
TABLES = "files resources modules children variables statements - - types names info sources -"
KINDS = ["routine", "program", "unit", "procedure", "function"]

with open(sys.argv[1], "rb") as file:
    raw = file.read()
assert raw[:12] == b"\x0bVersion 3.3" and struct.unpack_from(">3H", raw, 32) == (PAGE, 1, 1)
descriptors = list(struct.iter_unpack(">HHI", raw[42:146]))
tables = dict(zip(TABLES.split(), descriptors))
assert len(raw) == PAGE * (3 + sum(pages for _, pages, _ in descriptors))


def entry(table, size, index, layout):
    first, _, count = tables[table]
    assert 1 <= index <= count
    page, slot = divmod(index, PAGE // size)
    return struct.unpack_from(">" + layout, raw, (first + page) * PAGE + slot * size)


def walk(table, size, index):
    """The first 16 bits and the bytes of each entry of a list."""
    while index and (marker := entry(table, size, index, "H")[0]) != END:
        yield marker, entry(table, size, index, f"{size}s")[0]
        index += 1


def name_at(offset):
    assert offset % PAGE + raw[offset] < PAGE - 2
    return raw[offset + 1:offset + 1 + raw[offset]].decode()


def name(index):
    """Also checks that the hash page leads to the name."""
    if index == 0:
        return "-"
    start = tables["names"][0] * PAGE
    text = name_at(start + 2 * index)
    offset = start + 2 * struct.unpack_from(">I", raw, PAGE + 4 * (name_hash(text) & 0x3FF))[0]
    while offset != start + 2 * index:
        assert raw[offset:offset + 2] != b"\1\0"
        offset += raw[offset] + 2 & ~1
    return text


def file_name(index):
    return name(entry("files", 10, index, "2xI")[0]) if index else "-"


class TypeCode:
    def __init__(self, code):
        self.bytes = list(code)

    def byte(self):
        return self.bytes.pop(0)

    def number(self):
        first = self.byte()
        if first == 0xC0:
            return int.from_bytes([self.byte() for _ in range(4)], "big", signed=True)
        if first > 0xC0:
            return first - 256
        return first if first < 0x80 else (first & 0x3F) << 8 | self.byte()

    def member(self):
        offset, form, member = self.number(), self.byte(), name(self.number())
        if form == 0xCB:
            return f"{member}@{~offset}:{self.byte()}[{self.number()}..{self.number()}]"
        return f"{member}@{offset}:{self.type()}"

    def type(self):
        code, levels = self.byte(), ""
        while code == 0x82:
            code, levels = self.byte(), levels + "*"
        forms = {
            0x81: lambda: f"#{self.number()}",
            0x83: lambda: str((self.byte(), self.number())[1]),
            0x85: lambda: f"enum:{self.byte()} {self.number()}..{self.number()} "
                          + self.several(self.type),
            0x86: lambda: f"array[{self.type()}] of {self.type()}",
            0xC6: lambda: f"packed[{self.type()}] of {self.type()}",
            0x87: lambda: "record " + self.several(self.member),
            0x89: lambda: f"{self.type()}:{self.type()}..{self.type()}",
            0x8A: lambda: f"set of {self.type()}",
            0x8B: lambda: f"{name(self.number())}={self.type()}",
        }
        return levels + (str(code) if code < 100 else forms[code]())

    def several(self, read):
        count = self.number()
        return f"({count}) " + " ".join([read() for _ in range(count)])


def list_positions(table, size, index, describe):
    source = position = None
    for marker, item in walk(table, size, index):
        if marker == FILE_CHANGE:
            source, position = struct.unpack_from(">2xHI", item)
        else:
            distance, text = describe(item)
            position += distance
            print(f"  {text} at {file_name(source)}:{position}")


def variable(item):
    kind, index, distance, scope, storage, place, offset = struct.unpack_from(">HIhBxBBi", item)
    return distance, f"variable {name(index)} type={kind} scope={scope} in={storage},{place},{offset}"


def statement(item):
    _, distance, offset = struct.unpack(">HhI", item)
    return distance, f"statement {offset}"


for index in 1, 2:
    kind, first, last, size = entry("resources", 18, index, "4s6xHHI")
    print(f"resource {kind.decode()} modules={first}..{last} size={size}")

for index in range(1, tables["modules"][2] + 1):
    (offset, size, kind, scope, parent, source, start, end, text, children, variables, first,
     last) = entry("modules", 46, index, "2xIIBBHHIIIHI4xII")
    print(f"module {index} {KINDS[kind]} {name(text)} parent={parent} scope={scope}",
          f"code={offset}+{size} source={file_name(source)}:{start}..{end}")
    if children:
        print("  contains", *[child for child, _ in walk("children", 6, children)])
    assert not first or entry("statements", 8, last, "H") == (END,)
    list_positions("statements", 8, first, statement)
    list_positions("variables", 26, variables, variable)

for reference, item in walk("sources", 6, 1):
    routines = [f"{module}@{struct.unpack_from('>2xI', routine)[0]}"
                for module, routine in walk("files", 10, reference + 1)]
    print(f"file {name(struct.unpack('>2xI', item)[0])}:", *routines)

for index in range(100, tables["types"][2] + 1):
    offset, = struct.unpack_from(">I", raw, tables["types"][0] * PAGE + 4 * (index - 100))
    text, length = struct.unpack_from(">IH", raw, offset)
    start = offset + (10 if length & 0x8000 else 8)
    end = start + (length & 0x7FFF)
    assert (end - 1) // PAGE == offset // PAGE
    code = TypeCode(raw[start:end])
    print(f"type {index} {name(text)} size={int.from_bytes(raw[offset + 6:start], 'big')}",
          code.type())
    assert not code.bytes
