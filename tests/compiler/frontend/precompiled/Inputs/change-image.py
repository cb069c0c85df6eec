"""Changes one byte of a precompiled header's image, found from a marker word, and seals the file.

usage: change-image.py HEADER OUTPUT MARKER DISTANCE OLD NEW
The byte lies DISTANCE bytes after the marker and must hold OLD, as a byte that the file holds as it
is; a change of layout that moves it fails here rather than changing another byte.
"""
import struct
import sys
from pathlib import Path

from image import image, sealed

header, output = Path(sys.argv[1]), Path(sys.argv[2])
marker, distance, old, new = (int(text, 0) for text in sys.argv[3:])
data = bytearray(header.read_bytes())
unpacked, positions = image(data)
found = unpacked.find(struct.pack("=I", marker))
target = found + distance
if found < 0 or unpacked.find(struct.pack("=I", marker), found + 1) >= 0:
    sys.exit("the marker must occur once")
if target not in positions or unpacked[target] != old:
    sys.exit(f"the byte {distance} after the marker is not {old}")
data[positions[target]] = new
output.write_bytes(sealed(bytes(data)))
