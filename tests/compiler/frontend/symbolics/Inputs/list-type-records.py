#!/usr/bin/env python3
"""Lists the type index of each global of a PowerPC object, and the object's type records."""
import io
import struct
import sys

data = open(sys.argv[1], "rb").read()
data = data[data.index(b"POWR"):]
_, _, _, names_at, name_count, block_at, block_size = struct.unpack_from(">7I", data)
names = {-1: "-"}
for number in range(1, name_count):
    end = data.index(0, names_at + 2)
    names[number] = data[names_at + 2:end].decode()
    names_at = end + 1

GLOBAL_UDATA = 0x456D
for at in range(108, block_at, 4):
    if struct.unpack_from(">H", data, at)[0] == GLOBAL_UDATA:
        name, _, index = struct.unpack_from(">IIi", data, at + 4)
        print(f"{names[name]}: {index}")

magic, types_at, type_count = struct.unpack_from(">4sII", data, block_at)
assert magic == b"SYMH"
stream = io.BytesIO(data[block_at + types_at:block_at + block_size])


def take(layout):
    return struct.unpack(">" + layout, stream.read(struct.calcsize(">" + layout)))


def member(name, index, offset):
    if offset >= 0:
        return f"{names[name]}:{index}@{offset}"
    return f"{names[name]}:{index >> 16}@{~offset}[{index >> 8 & 255}..{index & 255}]"


for _ in range(type_count):
    kind, index = take("Hi")
    if kind == 0:
        print(index, "pointer depth={} to {}".format(*take("Hi")))
    elif kind == 1:
        print(index, "array size={} step={} of {}".format(*take("IIi")))
    elif kind == 2:
        name, size, count = take("iIH")
        print(index, "struct", names[name], f"size={size}", *(member(*take("iii")) for _ in range(count)))
    else:
        assert kind == 3, f"record kind {kind}"
        name, base, count = take("iHH")
        constants = [take("ii") for _ in range(count)]
        print(index, "enum", names[name], f"of {base}", *(f"{names[n]}={v}" for n, v in constants))
assert len(stream.read()) < 4
