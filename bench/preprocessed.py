"""The texts that both sides of a comparison compile: our preprocessor's output of a source.

Every compiler then reads the same declarations, those of our own headers, and none reads its own
headers or expands its own macros. tcc, GCC and clang take the text as it stands.
"""
import subprocess
import sys
from pathlib import Path

import emulation

# zlib as one file: its sources in an order where no file's macros change a later file's names
# (gzguts.h defines COPY, which inflate.h names), and what two files define apart taken away
# between them.
ONE_FILE = [
    ("adler32", ""), ("compress", ""), ("crc32", "#undef DO1\n#undef DO8\n"), ("deflate", ""),
    ("trees", ""), ("uncompr", ""), ("inffast", ""), ("inflate", ""), ("inftrees", ""),
    ("infback", "#undef PULLBYTE\n#define fixedtables infback_fixedtables\n"),
    ("zutil", "#undef GZIP\n"), ("gzclose", ""), ("gzlib", ""), ("gzread", ""), ("gzwrite", ""),
]
# The headers that a unit can read only once, which one file needs guarded.
UNGUARDED = ["gzguts", "inffast", "inflate", "inftrees"]
ZLIB_OPTIONS = ["-DHAVE_UNISTD_H"]


def preprocess(bench, source, options=(), folder=None):
    """Writes the compiler's preprocessed text of a source beside it; returns the text's name.

    The name keeps the source's suffix, which tells C from C++, and names the processor, whose
    compiler defines its own macros.
    """
    source = Path(source)
    target = source.with_name(f"{source.stem}.{bench.processor}{source.suffix}")
    folder = bench.folder if folder is None else folder
    with open(folder / target, "w") as output:
        done = subprocess.run([bench.compiler, "-E", *options, source.name],
                              cwd=folder / source.parent, env=bench.toolchain.environment,
                              stdout=output, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit(f"{bench.compiler} -E {source}: failed\n{done.stderr}")
    return str(target)


def zlib_files(bench):
    """The preprocessed text of each of zlib's library files, relative to the bench's folder."""
    emulation.zlib_folder(bench)
    return [preprocess(bench, f"zlib/{name}.c", ZLIB_OPTIONS) for name, _ in ONE_FILE]


def zlib_one_file(bench):
    """The preprocessed text of zlib's library as one file."""
    folder = emulation.zlib_folder(bench) / "one"
    folder.mkdir(exist_ok=True)
    for name in UNGUARDED:
        (folder / f"{name}.h").write_text(
            f"#ifndef ONE_{name}\n#define ONE_{name}\n#include \"../{name}.h\"\n#endif\n")
    for name, _ in ONE_FILE:
        (folder / f"{name}.c").write_bytes((folder.parent / f"{name}.c").read_bytes())
    (folder / "zlib.c").write_text("".join(f"{before}#include \"{name}.c\"\n"
                                           for name, before in ONE_FILE))
    return preprocess(bench, "zlib/one/zlib.c", [*ZLIB_OPTIONS, "-I.."])
