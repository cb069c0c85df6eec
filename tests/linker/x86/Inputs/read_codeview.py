"""Lists the CodeView block of a PE image. Whatever can be checked against the rest is asserted."""
import struct
import sys


def get(data, at, layout):
    return struct.unpack_from("<" + layout, data, at)


def text(data, at):
    return data[at + 1:at + 1 + data[at]].decode()


def records(data, at, end):
    while at < end:
        length, kind = get(data, at, "HH")
        assert at % 4 == 0 and length % 4 == 2
        yield at, kind, data[at:at + length + 2]
        at += length + 2
    assert at == end


def checksum(name):
    name, tail, total = name.encode(), 0, 0
    for byte in reversed(name[len(name) & ~3:]):
        tail = (tail | byte & 0xDF) << 8
    for word in get(name, 0, f"{len(name) // 4}I"):
        total ^= word & 0xDFDFDFDF
        total = (total << 4 | total >> 28) & 0xFFFFFFFF
    return total ^ tail


def find_block(image):
    header, = get(image, 60, "I")
    address, size = get(image, header + 120 + 6 * 8, "II")
    for i in range(get(image, header + 6, "H")[0]):
        length, start, _, offset = get(image, header + 248 + 40 * i + 8, "4I")
        if start <= address < start + length:
            kind, length, _, position = get(image, offset + address - start + 12, "4I")
            assert size == 28 and kind == 2 and position + length == len(image)
            return image[position:]


def placed(record):
    """The name, section and offset of a procedure, a variable or a public symbol."""
    at, name_at = (32, 39) if get(record, 2, "H")[0] in (0x100A, 0x100B) else (8, 14)
    return text(record, name_at), *reversed(get(record, at, "IH"))


def module(data, _):
    _, library, count, style = get(data, 0, "HHH2s")
    assert style == b"CV"
    pieces = ["%d:%x+%x" % get(data, 8 + 12 * i, "H2xII") for i in range(count)]
    print(" ", text(data, 8 + 12 * count), "library", library, *pieces)


def source(data, _):
    files, count = get(data, 0, "HH")
    extents = get(data, 4 + 4 * files, f"{2 * count}I")
    listed = list(zip(get(data, 4 + 4 * files + 8 * count, f"{count}H"), extents[::2], extents[1::2]))
    for file in get(data, 4, f"{files}I"):
        ranges, = get(data, file, "H")
        for i, table in enumerate(get(data, file + 4, f"{ranges}I")):
            section, pairs = get(data, table, "HH")
            extent = (section, *get(data, file + 4 + 4 * ranges + 8 * i, "II"))
            listed.remove(extent)
            lines = zip(get(data, table + 4, f"{pairs}I"), get(data, table + 4 + 4 * pairs, f"{pairs}H"))
            print(" ", text(data, file + 4 + 12 * ranges), "%d:%x-%x" % extent, *("%x=%d" % p for p in lines))
    assert not listed


def symbols(data, number):
    module_symbols[number] = data
    assert data[:4] in (b"", b"\2\0\0\0")
    for at, kind, record in records(data, min(4, len(data)), len(data)):
        words = []
        if kind in (0x1007, 0x1008, 0x100A, 0x100B):
            words.append("%s %d:%x" % placed(record))
        type_at = {0x1001: 4, 0x1006: 8, 0x1007: 4, 0x1008: 4, 0x100A: 28, 0x100B: 28}.get(kind)
        if type_at:
            words.append("type %x" % get(record, type_at, "I"))
        if kind in (0x207, 0x100A, 0x100B):
            words.append("parent %d end %d next %d" % get(record, 4, "III"))
        print(f"  {at}: {kind:x}", *words)


def buckets(data):
    count, = get(data, 0, "H")
    tables, first = get(data, 4, f"{2 * count}I"), 4 + 8 * count
    assert len(data) == first + 8 * sum(tables[count:])
    return [[get(data, first + start + 8 * i, "II") for i in range(size)]
            for start, size in zip(tables, tables[count:])]


def hashed(data, _):
    *kinds, size, names_size, addresses_size = get(data, 0, "HHIII")
    assert kinds == [10, 12] and len(data) == 16 + size + names_size + addresses_size
    entries = {}
    for at, kind, record in records(data[16:], 0, size):
        if kind != 0x1009:
            stored, offset, number = get(record, 4, "IIH")
            record = module_symbols[number][offset:]
            assert stored == checksum(placed(record)[0])
        entries[at] = placed(record)
        print("  %x %s %d:%x" % (kind, *entries[at]))
    by_name = buckets(data[16 + size:16 + size + names_size])
    by_address = buckets(data[16 + size + names_size:])
    for at, (name, section, offset) in entries.items():
        assert (at, checksum(name)) in by_name[checksum(name) % len(by_name)]
        assert (at, offset) in by_address[section - 1]
    assert all(each == sorted(each, key=lambda entry: entry[1]) for each in by_address)
    print("  buckets", len(by_name))


def libraries(data, _):
    while data:
        print(f"  '{text(data, 0)}'")
        data = data[1 + data[0]:]


def types(data, _):
    signature, count = get(data, 0, "II")
    found = list(records(data[8 + 4 * count:], 0, len(data) - 8 - 4 * count))
    assert signature == 2 and tuple(at for at, _, _ in found) == get(data, 8, f"{count}I")
    for index, (_, kind, record) in enumerate(found, 0x1000):
        print(f"  {index:x}: {kind:x}", *("%x" % w for w in get(record, 4, f"{len(record) // 4 - 1}I")))


def segments(data, _):
    count, logical = get(data, 0, "HH")
    assert count == logical and len(data) == 4 + 20 * count
    for i in range(count):
        print("  flags %x frame %d size %x" % get(data, 4 + 20 * i, "H4xH8xI"))


def file_index(data, _):
    modules, count = get(data, 0, "HH")
    tables, names = get(data, 4, f"{2 * modules}H"), 4 + 4 * modules + 4 * count
    offsets = get(data, 4 + 4 * modules, f"{count}I")
    for start, size in zip(tables, tables[modules:]):
        print("  files:", *(f"{at}={text(data, names + at)}" for at in offsets[start:start + size]))


READERS = {0x120: ("module", module), 0x125: ("symbols", symbols), 0x127: ("source", source),
           0x128: ("libraries", libraries), 0x129: ("globals", hashed), 0x12A: ("publics", hashed),
           0x12B: ("types", types), 0x12D: ("segments", segments), 0x133: ("index", file_index),
           0x134: ("statics", hashed)}
module_symbols = {}

block = find_block(open(sys.argv[1], "rb").read())
signature, directory = get(block, 0, "4sI")
assert signature == b"NB11" and get(block, len(block) - 8, "4sI") == (b"NB11", len(block))
assert get(block, directory, "HH") == (16, 12)
for i in range(get(block, directory + 4, "I")[0]):
    kind, number, offset, size = get(block, directory + 16 + 12 * i, "HHII")
    assert offset % 4 == 0
    title, reader = READERS[kind]
    print(title, *[number][:number != 0xFFFF])
    reader(block[offset:offset + size], number)
