"""Reads a PEF file as a loader would, and lists it. A word that the loader relocates is shown as
what is added to it ("code", "data" or an import) and its value."""
import struct
import sys


def unpack_data(packed):
    stream, out = iter(packed), bytearray()

    def argument():
        value = 0
        for byte in stream:
            value = value << 7 | byte & 0x7F
            if byte < 0x80:
                return value
        raise ValueError("the packed data is cut")

    def take(count):
        return bytes([next(stream) for _ in range(count)])

    for byte in stream:
        opcode, count = byte >> 5, byte & 31 or argument()
        if opcode == 0:
            out += bytes(count)
        elif opcode == 1:
            out += take(count)
        else:
            assert opcode == 4
            size, repeats = argument(), argument()
            out += bytes(count) + b"".join(take(size) + bytes(count) for _ in range(repeats))
    return bytes(out)


def run_relocations(blocks, imports):
    """Returns what is added to the word at each offset."""
    added, position, next_import, stream = {}, 0, 0, iter(blocks)

    def relocate(*bases):
        nonlocal position
        for base in bases:
            assert position not in added
            if base:
                added[position] = base
            position += 4

    runs = {0: ["code"], 1: ["data"], 2: ["code", "data", None], 3: ["code", "data"]}
    for block in stream:
        if block >> 14 == 0:
            position += 4 * (block >> 6)
            relocate(*["data"] * (block & 63))
        elif block >> 12 == 8:
            position += (block & 0xFFF) + 1
        elif block >> 10 == 0b101000:
            position = (block & 0x3FF) << 16 | next(stream)
        elif block >> 13 == 2 and block >> 9 & 15 != 5:
            relocate(*runs[block >> 9 & 15] * ((block & 511) + 1))
        else:
            count = 1
            if block >> 9 == 0b0100101:
                count = (block & 511) + 1
            elif block >> 9 == 0b0110000:
                next_import = block & 511
            else:
                assert block >> 10 == 0b101001
                next_import = (block & 0x3FF) << 16 | next(stream)
            relocate(*[imports[next_import + i][0] for i in range(count)])
            next_import += count
    return added


def export_key(name):
    value = 0
    for byte in name.encode():
        value = ((value << 1) - (value >> 16)) ^ byte
        value = (value + 2 ** 31) % 2 ** 32 - 2 ** 31
    return len(name) << 16 | (value ^ value >> 16) & 0xFFFF


class Fragment:
    def __init__(self, path):
        with open(path, "rb") as file:
            raw = file.read()
        tags, version, *self.versions, count, instantiated = struct.unpack_from(">12sI4x3IHH", raw)
        assert (tags, version, count, instantiated) == (b"Joy!peffpwpc", 1, 3, 2)
        self.sections = [struct.unpack_from(">8x4I3B", raw, 40 + 28 * i) for i in range(count)]
        assert all(section[3] % 16 == 0 for section in self.sections) and len(raw) % 16 == 0
        self.code, self.packed, self.loader = (raw[s[3]:s[3] + s[2]] for s in self.sections)
        self.data = unpack_data(self.packed) if self.sections[1][4] == 2 else self.packed
        assert len(self.data) == self.sections[1][1]
        self.read_loader()

    def read_loader(self):
        def table(layout, offset, count):
            end = offset + struct.calcsize(layout) * count
            assert end <= len(self.loader)
            return list(struct.iter_unpack(layout, self.loader[offset:end]))

        def text(offset, length=None):
            rest = self.loader[strings + offset:]
            return (rest[:length] if length else rest[:rest.index(0)]).decode()

        self.entries = table(">iI", 0, 3)
        (libraries, imports, relocated, relocations, strings, hash_table, self.power,
         exports) = table(">8I", 24, 1)[0]
        self.libraries = [(text(name), *rest) for name, *rest in table(">5IB3x", 56, libraries)]
        offset = 56 + 24 * libraries
        self.imports = [(text(word & 0xFFFFFF), word >> 24) for word, in table(">I", offset, imports)]
        (section, count, first), = table(">H2xII", offset + 4 * imports, relocated)
        assert section == 1
        self.blocks = [block for block, in table(">H", relocations + first, count)]
        self.added = run_relocations(self.blocks, self.imports)

        # An export is listed only if a look-up of its name finds it.
        slots = table(">I", hash_table, 1 << self.power)
        keys = table(">I", hash_table + 4 * len(slots), exports)
        symbols = table(">IIh", hash_table + 4 * len(slots) + 4 * exports, exports)
        self.exports = {}
        for index, ((key,), (word, value, section)) in enumerate(zip(keys, symbols)):
            name = text(word & 0xFFFFFF, key >> 16)
            slot, = slots[(key ^ key >> self.power) % len(slots)]
            assert key == export_key(name) and 0 <= index - (slot & 0x3FFFF) < slot >> 18
            assert name not in self.exports
            self.exports[name] = (word >> 24, section, value)

    def list(self):
        print("versions", *self.versions)
        for name, (total, unpacked, _, _, kind, share, _) in zip(["code", "data"], self.sections):
            print(f"section {name} total={total} unpacked={unpacked} kind={kind} share={share}")
        for name, (section, offset) in zip(["main", "init", "term"], self.entries):
            print(f"{name} section={section} offset={offset:x}")
        for name, old, current, count, first, options in self.libraries:
            print(f"library {name} versions={old},{current} options={options:x}")
            for symbol, kind in self.imports[first:first + count]:
                print(f"import {symbol} class={kind:x}")
        print(f"exports {len(self.exports)} power={self.power}")
        for name, (kind, section, value) in sorted(self.exports.items()):
            print(f"export {name} class={kind} section={section} value={value:x}")
        for name, image, added in ("code", self.code, {}), ("data", self.data, self.added):
            for offset in range(0, len(image), 4):
                base = added[offset] + "+" if offset in added else ""
                print(f"{name} {offset:x}: {base}{image[offset:offset + 4].hex()}")


if __name__ == "__main__":
    Fragment(sys.argv[1]).list()
