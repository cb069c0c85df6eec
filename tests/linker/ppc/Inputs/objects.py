"""Builds PowerPC object files, also such as no compiler writes.

As a program, runs a script in which the names of this module are defined.
"""
import struct
import sys

PR, RO, TC, RW, GL, DS, TI, TB, TC0, TD = 0, 1, 3, 5, 6, 10, 12, 13, 15, 16
(START, END, SEGMENT, CODE, _, UDATA, _, IDATA, _, GLOBAL_ENTRY, LOCAL_ENTRY, IMPORT, TOC16,
 TOC_LOAD, BRANCH, POINTER, OFFSET, DEINIT, LIBRARY_BREAK, CONTAINER, SOURCE_BREAK, SHORT_BRANCH,
 METHOD_REF, CLASS_DEF, FORCE_ACTIVE) = range(25)
MULTIDEF, OVERLOAD, EXPORTED = 0x80, 0x40, 0x20
NONE = 0x80000000

B, BL, NOP, BLR, RELOAD = 0x48000000, 0x48000001, 0x60000000, 0x4E800020, 0x80410014
LWZ_R3_TOC, LWZ_R3_R3, ADDI_R3, LI_R3 = 0x80620000, 0x80630000, 0x38630000, 0x38600000
PROLOGUE = [0x7C0802A6, 0x90010008, 0x9421FFC0]
EPILOGUE = [0x38210040, 0x80010008, 0x7C0803A6, BLR]


def pack(layout, *values):
    """Packs big-endian fields, which may be negative."""
    masks = {"B": 0xFF, "H": 0xFFFF, "I": 0xFFFFFFFF}
    return struct.pack(">" + layout, *[value & masks[kind] for kind, value in zip(layout, values)])


def words(*values):
    return pack("I" * len(values), *values)


def name_hash(name):
    length, value = len(name) % 256, 0
    for byte in name.encode()[:length]:
        value = ((value << 5 | value >> 3) + byte) & 0xFF
    return (length << 8 | value) & 0x7FF


class Object:
    """`with Object("a") as o:` writes a.o, whose source is a.c. A reference is a tuple of its
    kind, the class and the name of its target, and its offset."""

    def __init__(self, stem, flags=0):
        self.stem, self.flags = stem, flags
        self.names, self.records = {}, bytearray()
        self.routines, self.types, self.anonymous = b"", [], 0
        self.record(START, "H", 0)

    def id(self, name):
        return self.names.setdefault(name, len(self.names) + 1) if isinstance(name, str) else name

    def record(self, kind, layout="H", *values):
        self.records += pack("H" + layout, 0x4567 + kind, *map(self.id, values or [0]))

    def define(self, kind, name, cls, size, contents, refs=(), local=False, flags=0, align=4,
               entries=(), symbolics=NONE, at=0):
        self.record(kind + (not local), "BBIIII", cls, flags | align, name, size, symbolics, at)
        self.records += contents
        for entry, offset in entries:
            self.record(GLOBAL_ENTRY, "HIIII", 0, entry, offset, NONE, 0)
        for ref, target_class, target, offset in refs:
            self.record(ref, "BBII", target_class, 0, target, offset)

    def code(self, name, instructions=(BLR,), refs=(), cls=PR, **options):
        self.define(CODE, name, cls, 4 * len(instructions), words(*instructions), refs, **options)

    def data(self, name, contents=bytes(4), refs=(), cls=RW, **options):
        padded = contents + bytes(-len(contents) % 4)
        self.define(IDATA, name, cls, len(contents), padded, refs, **options)

    def zeros(self, name, size, cls=RW, **options):
        self.define(UDATA, name, cls, size, b"", **options)

    def pointers(self, name, *targets, **options):
        refs = [(POINTER, RW, target, 4 * i) for i, target in enumerate(targets) if target]
        self.data(name, bytes(4 * len(targets)), refs, **options)

    def descriptor(self, name, code=None, **options):
        refs = [(POINTER, PR, code or "." + name, 0), (POINTER, TC0, "TOC", 4)]
        self.data(name, bytes(8), refs, cls=DS, **options)

    def toc(self, name, addend=0):
        self.data(name, words(addend), [(POINTER, RW, name, 0)], cls=TC)

    def function(self, name, calls=(), uses=(), methods=(), flags=0, local=False, **options):
        """A function that loads the addresses of `uses` and makes `calls`, and its descriptor."""
        body, refs = list(PROLOGUE), []
        for variable in uses:
            refs.append((TOC_LOAD, TC, variable, 4 * len(body)))
            body.append(LWZ_R3_TOC)
        for callee in calls:
            refs.append((BRANCH, PR, "." + callee, 4 * len(body)))
            body += [BL, NOP]
        self.code("." + name, body + EPILOGUE, refs, flags=flags & ~EXPORTED, local=local, **options)
        for cls, numbers in methods:
            self.record(METHOD_REF, "II" + "H" * len(numbers), cls, len(numbers), *numbers)
        self.descriptor(name, flags=flags, local=local)
        for variable in uses:
            self.toc(variable)

    def exception_index(self, function, table=None):
        refs = [(OFFSET, PR, "." + function, 0)] + ([(OFFSET, TB, table, 8)] if table else [])
        self.data("@index_" + function, bytes(12), refs, cls=TI, local=True)

    def class_def(self, name, method_count, *bases):
        fields = [field for base, offset in bases for field in (base, offset, 0)]
        self.record(CLASS_DEF, "IHH" + "IHH" * len(bases), name, method_count, len(bases), *fields)

    def routine(self, lines=(), end=0, variables=(), returns=True):
        """Adds a routine's symbolics record, and returns its offset."""
        offset = 32 + len(self.routines)
        self.routines += pack("H", returns) + b"".join(words(*line) for line in lines)
        self.routines += pack("IIH", -1, end, len(variables))
        self.routines += b"".join(pack("IIBBI", *map(self.id, each)) for each in variables)
        return offset

    def type(self, kind, layout, *fields, index=None):
        """Adds a type record, and returns its index."""
        index = index or -1 - len(self.types)
        self.types.append(pack("HI" + layout, kind, index, *map(self.id, fields)))
        return index

    def struct(self, name, size, *members, index=None):
        self.anonymous += name == -1
        fields = [field for member in members for field in member]
        return self.type(2, "IIH" + "I" * len(fields), name, size, len(members), *fields, index=index)

    def __bytes__(self):
        records = bytes(self.records) + pack("HH", 0x4567 + END, 0)
        block = b""
        if self.routines or self.types:
            block = b"SYMH" + words(32 + len(self.routines), len(self.types), self.anonymous)
            block += bytes(16) + self.routines + b"".join(self.types)
        names = b"".join(pack("H", name_hash(name)) + name.encode() + b"\0" for name in self.names)
        end = 108 + len(records)
        header = b"POWR" + pack("HHIIIII", 0, self.flags, len(records), end + len(block),
                                len(self.names) + 1, end if block else 0, len(block))
        return header.ljust(108, b"\0") + records + block + names

    def __enter__(self):
        return self

    def __exit__(self, *failure):
        data, name = bytes(self), f"{self.stem}.c\0".encode()
        name += bytes(-len(name) % 4)
        with open(f"{self.stem}.o", "wb") as file:
            file.write(b"KZOBPPC " + words(0, 1, 100, 10, 1, 1234, 48, 48, 48 + len(name), len(data)))
            file.write(name + data)


if __name__ == "__main__":
    with open(sys.argv[1], encoding="utf-8") as script:
        exec(compile(script.read(), sys.argv[1], "exec"))
