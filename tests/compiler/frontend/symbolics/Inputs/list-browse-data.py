#!/usr/bin/env python3
"""list-browse-data.py DATA SOURCE...: lists each record with the source text that it spans."""
import io
import struct
import sys

data = io.BytesIO(open(sys.argv[1], "rb").read())
sources = [None] + [open(path).read() for path in sys.argv[2:]]


def take(layout):
    return struct.unpack("=" + layout, data.read(struct.calcsize("=" + layout)))


def name():
    length, = take("H")
    return data.read(length + 1)[:-1].decode() if length else "-"


def span(file, start, end):
    return f"<{' '.join(sources[file][start:end].split())}>" if file else f"at {start},{end}"


def list_class(file):
    for _ in range(take("IB")[1]):
        print("  base access={} virtual={}".format(*take("BB")), name())
    while (category := take("B")[0]) != 255:
        print("  {} access={} flags={:#x}".format(["function", "data"][category], *take("BI")), end=" ")
        if category == 0:
            print(f"id={take('I')[0]}", span(file, *take("ii")))
        else:
            print(span(file, *take("ii")), name())


magic, version, language, by_id, two, rest = take("IIHHI60s")
assert (magic, version, by_id, two, rest) == (0xBEABBAEB, 2, 0, 2, bytes(60))
print("language", language)
while (kind := take("B")[0]) != 255:
    _, file, start, end, _ = take("HHiiI")
    word = "function variable class macro enum typedef constant template".split()[kind]
    names = name(), name()
    tail = take({0: "II", 1: "I", 7: "B"}.get(kind, ""))
    print(word, *names, *map(hex, tail), span(file, start, end))
    if word == "class":
        list_class(file)
assert data.read() == b""
