"""CodeView records and line numbers for the objects of coff.py, laid out as kzccx86 has them."""
from coff import *

INT = 0x74


def name(text):
    return bytes([len(text)]) + text.encode()


def record(kind, fields=b""):
    return pack("HH", len(fields) + 2, kind) + fields


def padded(fields, before=2):
    return fields + b"\xF3\xF2\xF1"[3 - -(len(fields) + before) % 4:]


def leaf(kind, fields):
    return record(kind, padded(fields, 4))


def member(kind, fields):
    return pack("H", kind) + padded(fields)


def unit(o, types, data=(), more=b""):
    """`data` are (symbol, kind of record, type)."""
    symbols, fixups = pack("I", 2) + record(1, pack("BBH", 3, 0, 0x800) + name("test")), []
    for symbol, kind, type_index in data:
        fixups += [(len(symbols) + 8, symbol, SECREL), (len(symbols) + 12, symbol, SECTION)]
        symbols += record(kind, pack("I6x", type_index) + name(symbol))
    o.section(".debug$S", DEBUG, symbols + more, fixups)
    o.section(".debug$T", DEBUG, pack("I", 2) + b"".join(types))


def function(o, symbol, file, first_line, type_index, calls=(), body=b"", kind=EXTERNAL):
    """A line for each call, and one for the return."""
    size, lines = 5 * len(calls) + 1, [(0, 0)] + [(5 * i, i + 1) for i in range(len(calls) + 1)]
    o.symbol(".file", 0xFFFE, 0, FILE, file.encode() + b"\0")
    code = o.code(symbol, calls, UNIQUE, kind, lines=lines)
    o.symbol(".bf", code, 0, FUNCTION, pack("4xH", first_line - 1))
    o.symbol(".lf", code, len(lines), FUNCTION)
    o.symbol(".ef", code, size, FUNCTION, pack("4xH", first_line + len(calls)))
    procedure = record(0x100B if kind == EXTERNAL else 0x100A,
                       pack("12xIIII7x", size, 0, size, type_index) + name(symbol))
    o.section(".debug$S", DEBUG, procedure + body + record(6),
              [(32, symbol, SECREL), (36, symbol, SECTION)], ASSOCIATIVE, code)
