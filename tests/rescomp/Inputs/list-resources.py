"""Lists the resources of a file, by the format's description alone: type, id, name and bytes."""
import struct
import sys
import zlib

contents = open(sys.argv[1], "rb").read()
size, checksum, closing = struct.unpack(">II8s", contents[-16:])
table = contents[-16 - size:-16]
assert closing == b"\n1crsRoQ" and contents[:-16 - size].endswith(b"QoRsrc1\n")
assert zlib.crc32(table) == checksum


def take(count):
    global table
    taken, table = table[:count], table[count:]
    return taken


def word():
    return struct.unpack(">i", take(4))[0]


for _ in range(word()):
    kind, number, name, data = take(4), word(), take(word()), take(word())
    print(f"{kind.decode().replace(chr(0), '.')} {number} [{name.decode()}] {data.hex()}".strip())
assert not table
