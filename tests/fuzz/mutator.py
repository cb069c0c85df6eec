"""Mutations that know something of an input's form; afl-fuzz loads this module and calls it.

Changing bytes suits the binary formats, but nearly always stops a text at its scanner. Texts are
changed by tokens and by lines instead. FUZZ_FORM names the form of the inputs.
"""
import os
import random
import re
import struct
import zlib

FORM = os.environ.get("FUZZ_FORM")

TOKEN = re.compile(rb"""\s*(?:\w+|"[^"\n]*"|'[^'\n]*'|->\*?|::|\.\.\.|\#\#|&&|\|\||\+\+|--|
                        (?:<<|>>|[-+*/%&|^!=<>])=?|\S)""", re.VERBOSE)
NUMBERS = b"""0 1 -1 3 31 32 33 64 255 256 32767 32768 65536 0x7fffffff 0x80000000 0xffffffff
              0x100000000LL 0x8000000000000000LL 0.0 1.5f 1e308 'ab' "" L"w" """.split()
# Words that may stand for each other with a fair chance that the text still compiles.
FAMILIES = [family.split() for family in [
    b"void bool char short int long unsigned float double wchar_t",
    b"const volatile static extern register auto inline virtual friend typedef mutable explicit",
    b"struct class union enum namespace typename",
    b"public protected private",
    b"break continue return throw goto",
    b"if while switch",
    b"static_cast const_cast dynamic_cast reinterpret_cast",
    b"+ - * / % & | ^ << >> < > <= >= == != && || ,",
    b"= += -= *= /= %= &= |= ^= <<= >>=",
    b"! ~ ++ -- sizeof typeid new delete",
    b". -> .* ->* ::",
]]
FAMILY_OF = {word: family for family in FAMILIES for word in family}
WORDS = [*FAMILY_OF, *NUMBERS, *b"( ) [ ] { } ; : ? ... # ## () [] {} this operator template".split()]


def init(seed):
    random.seed(seed)


def deinit():
    pass


def kin_of(word, tokens):
    """Another word of the same sort."""
    if word in FAMILY_OF:
        return random.choice(FAMILY_OF[word])
    if word[:1].isdigit():
        return random.choice(NUMBERS)
    names = [name for name in map(bytes.strip, tokens) if name[:1].isalpha() and name not in FAMILY_OF]
    return random.choice(names or WORDS)


def some_run(items):
    start = random.randrange(len(items))
    return items[start:start + random.choice([1, 1, 2, 3, 5, 9])]


def edit(items, donor):
    """Removes a run of items, puts in one of the donor's, or does both."""
    at = random.randrange(len(items))
    items[at:at + random.choice([0, 0, 1, 1, 2, 4])] = random.choice([[], some_run(donor), some_run(items)])


def mutate_text(text, other):
    if random.random() < 0.2:
        lines = text.splitlines(True) or [b"\n"]
        edit(lines, other.splitlines(True) or lines)
        return b"".join(lines)
    tokens = TOKEN.findall(text) or [b";"]
    at = random.randrange(len(tokens))
    word = tokens[at].lstrip()
    choice = random.random()
    if choice < 0.5:
        tokens[at] = tokens[at][:-len(word)] + b" " + kin_of(word, tokens[max(at - 60, 0):at + 60]) + b" "
    elif choice < 0.7:
        tokens.insert(at, b" " + random.choice(WORDS) + b" ")
    else:
        edit(tokens, TOKEN.findall(other) or tokens)
    return b"".join(tokens) + b"\n"


def mutate_texts(data, other, max_size):
    text = bytes(data)
    for _ in range(random.choice([1, 1, 2, 4, 8, 16])):
        text = mutate_text(text, bytes(other))
    return bytearray(text[:max_size] or b"\n")


def seal_resources(data):
    """Gives the table its checksum, which would otherwise turn every change away."""
    if len(data) >= 16:
        size, = struct.unpack_from(">I", data, len(data) - 16)
        struct.pack_into(">I", data, len(data) - 12, zlib.crc32(data[-16 - size:-16]))
    return data


def precompiled_checksum(rest):
    """As the compiler reckons it, over the file from the end of the field on."""
    mask, multiplier = (1 << 64) - 1, 0x9E3779B97F4A7C15
    whole = len(rest) // 8
    total = len(rest)
    for word in [*struct.unpack_from(f"<{whole}Q", rest), *rest[whole * 8:]]:
        total = ((total ^ word) * multiplier) & mask
        total = ((total << 29) | (total >> 35)) & mask
    return total


def seal_precompiled(data):
    """Gives a precompiled header its checksum, so that the records themselves are read."""
    if len(data) >= 20:
        struct.pack_into("<Q", data, 12, precompiled_checksum(bytes(data[20:])))
    return data


def keep_in_folder(data):
    """A .DEF file names the linker's output."""
    return data.replace(b"/", b"_")


# What each input goes through after it is changed, by its form.
SEALS = {"def": keep_in_folder, "resources": seal_resources, "precompiled": seal_precompiled}

if FORM in ("text", "def"):
    fuzz = mutate_texts
if FORM in SEALS:
    post_process = SEALS[FORM]
