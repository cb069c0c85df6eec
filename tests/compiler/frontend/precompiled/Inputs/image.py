"""The parts of a precompiled header that tests change: the bytes of its image, and its checksum."""
import struct

HEADER_SIZE = 20712


def sealed(data):
    """The file with the checksum that fits it, so that only the reader's other checks are left."""
    rest, mask = data[20:], 2**64 - 1

    def mix(total, value):
        total = (total ^ value) * 0x9E3779B97F4A7C15 & mask
        return (total << 29 | total >> 35) & mask

    lanes, whole = [len(rest), 1, 2, 3], len(rest) // 8
    words = struct.unpack_from(f"={whole}Q", rest)
    blocks = whole // 4 * 4
    for at in range(blocks):
        lanes[at % 4] = mix(lanes[at % 4], words[at])
    total = lanes[0]
    for value in lanes[1:] + list(words[blocks:]) + list(rest[8 * whole:]):
        total = mix(total, value)
    return data[:12] + struct.pack("=Q", total) + rest


def image(data):
    """The unpacked image, and the file position of each byte that the file holds as it is."""
    packed, start = struct.unpack_from("=I", data, 44)[0], struct.unpack_from("=I", data, 48)[0]
    unpacked, positions, at = bytearray(), {}, start
    while at < start + packed:
        control = data[at]
        at += 1
        if control < 0xE0:
            for offset in range(control + 1):
                positions[len(unpacked) + offset] = at + offset
            unpacked += data[at:at + control + 1]
            at += control + 1
        else:
            unpacked += bytes(control - 0xDF)
    return bytes(unpacked), positions
