"""Damages a precompiled header in many ways, and checks that a compile rejects each result.

usage: damage.py HEADER COMMAND...
"""
import random
import struct
import subprocess
import sys
from pathlib import Path

from image import HEADER_SIZE, sealed

BAD_DATA = "illegal data in precompiled header"
path, command = Path(sys.argv[1]), sys.argv[2:]
good = path.read_bytes()


def word(at):
    return struct.unpack_from("=I", good, at)[0]


def replaced(at, new):
    return good[:at] + new + good[at + len(new):]


def expect(what, data, message):
    path.write_bytes(data)
    run = subprocess.run(command, capture_output=True, text=True, errors="replace")
    if run.returncode != (1 if message else 0) or message not in run.stderr:
        sys.exit(f"{what}: status {run.returncode}\n{run.stderr}")


assert (word(0), word(4), good[8], word(48)) == (0xBEEFFACE, 1024, 2, HEADER_SIZE)
expect("sealed again", sealed(good), "")
expect("the language", replaced(10, b"\0"), "")
expect("the version", replaced(4, b"\1"), "illegal precompiled header version")
expect("another build", sealed(replaced(28, bytes(byte ^ 1 for byte in good[28:36]))),
       "illegal precompiled header version")

generator = random.Random(1)
for length in [8, 100, HEADER_SIZE, len(good) - 1] + generator.sample(range(HEADER_SIZE, len(good)), 10):
    expect(f"cut at {length}", good[:length], BAD_DATA)
for at in list(range(12, 148, 8)) + generator.sample(range(HEADER_SIZE, len(good)), 40):
    expect(f"changed at {at}", replaced(at, bytes([good[at] ^ 1 << at % 8])), BAD_DATA)

relocations, fixed, tokens = word(60), word(68), word(76)
sizes_and_offsets = [20, 24] + list(range(40, 80, 4))
roots = [84, 88, 96, 120, 144, 232, 8424, 16616]
for at in sizes_and_offsets + roots + [relocations, fixed, fixed + 4, fixed + 8, tokens, tokens + 4]:
    expect(f"forged at {at}", sealed(replaced(at, b"\x70\xFF\xFF\x70")), BAD_DATA)
for at in [40, 44, 52, 56]:
    expect(f"one more at {at}", sealed(replaced(at, struct.pack("=I", word(at) + 1))), BAD_DATA)
