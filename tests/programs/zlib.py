#!/usr/bin/env python3
"""Builds zlib's example and minigzip with both compilers, and round-trips files with the host's gzip.

zlib is a program that nobody here wrote, and it needs the descriptors and the status of files as well
as C89. Its sources are unpacked from Debian's gcc-12-source into the build folder. Each compiler
builds it at its lowest and its highest level; minigzip compresses what the host's gzip restores, and
restores what gzip compressed, through files and through pipes, byte for byte.
"""
import argparse
import glob
import random
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.dont_write_bytecode = True
sys.path.insert(0, str(HERE.parent))
from toolchain import TIME_LIMIT, Toolchain

ARCHIVES = "/usr/src/gcc-12/gcc-12*.tar.xz"
LIBRARY = ["adler32", "compress", "crc32", "deflate", "gzclose", "gzlib", "gzread", "gzwrite",
           "infback", "inffast", "inflate", "inftrees", "trees", "uncompr", "zutil"]
# For each compiler: no optimization, and the highest level that differs from the others.
BUILDS = [("ppc", "-O0"), ("ppc", "-O7"), ("x86", "-O0"), ("x86", "-O2")]
# minigzip's levels and strategies: fastest, default, best, Huffman codes only, runs only.
MODES = [["-1"], [], ["-9"], ["-h"], ["-r"]]


def unpack(folder):
    if all((folder / f"{name}.c").exists() for name in LIBRARY + ["example", "minigzip"]):
        return
    archives = glob.glob(ARCHIVES)
    if not archives:
        sys.exit("zlib comes from Debian's package gcc-12-source, which is not installed.")
    print(f"Unpacking zlib from {archives[0]}", flush=True)
    folder.mkdir(parents=True, exist_ok=True)
    subprocess.run(["tar", "-xf", archives[0], "-C", folder, "--strip-components=2",
                    "--no-same-owner", "--wildcards", "--no-wildcards-match-slash",
                    "gcc-*/zlib/*.[ch]"], check=True)


def samples():
    """Texts, noise, zeros and runs, which take every kind of block; and an empty file."""
    noise = random.Random(29)
    text = b"".join((HERE / "c" / name).read_bytes()
                    for name in ["library.c", "files.c", "statements.c"])
    mixed = (text * 20 + bytes(noise.randrange(256) for _ in range(150_000)) + bytes(200_000)
             + b"abc" * 50_000 + bytes(noise.choice(b"ab") for _ in range(40_000)))
    return {"mixed": mixed, "empty": b""}


class Build:
    def __init__(self, toolchain, level, sources, folder):
        self.toolchain, self.level, self.sources, self.folder = toolchain, level, sources, folder
        self.name = f"kzcc{toolchain.processor} {level}"

    def run(self, command, data=None):
        """Runs a command in the build's folder; returns its status and its output."""
        try:
            done = subprocess.run(command, cwd=self.folder, env=self.toolchain.environment,
                                  input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  timeout=TIME_LIMIT)
            return done.returncode, done.stdout, done.stderr.decode(errors="replace")
        except subprocess.TimeoutExpired:
            return None, b"", "timed out"

    def make(self):
        """Compiles the library once and links both programs; returns what failed."""
        compiler = [f"kzcc{self.toolchain.processor}", *shlex.split(self.level), "-DHAVE_UNISTD_H"]
        objects = [f"{name}.o" for name in LIBRARY]
        steps = [compiler + ["-c"] + [f"{self.sources}/{name}.c" for name in LIBRARY + ["example",
                                                                                      "minigzip"]],
                 compiler + ["-o", "example", "example.o"] + objects,
                 compiler + ["-o", "minigzip", "minigzip.o"] + objects]
        for step in steps:
            status, _, errors = self.run(step)
            if status != 0:
                return [f"{self.name}: the build ended with status {status}\n{errors}"]
        return []


def check_example(build):
    status, output, errors = build.run(["qorun", "example"])
    text = output.decode(errors="replace")
    if status != 0 or "error" in text or "bad " in text or "large_inflate(): OK" not in text:
        return [f"{build.name}: example ended with status {status}\n{text}{errors}"]
    return []


def check_round_trips(build, name, data, mode):
    """minigzip and gzip each restore what the other compressed, by file and by pipe."""
    what = f"{build.name}: minigzip {' '.join(mode)} on {name}"
    path = build.folder / name
    failures = []

    def expect(condition, complaint, errors=""):
        if not condition:
            failures.append(f"{what}: {complaint}\n{errors}")

    path.write_bytes(data)
    status, _, errors = build.run(["qorun", "minigzip", *mode, name])
    packed = path.with_name(name + ".gz")
    expect(status == 0 and not path.exists() and packed.exists(), f"status {status}", errors)
    if packed.exists():
        restored = subprocess.run(["gzip", "-dc", packed], capture_output=True)
        expect(restored.returncode == 0 and restored.stdout == data, "gzip -d differs",
               restored.stderr.decode(errors="replace"))

    packed.write_bytes(subprocess.run(["gzip", "-c", "-9"], input=data, capture_output=True,
                                      check=True).stdout)
    status, _, errors = build.run(["qorun", "minigzip", "-d", packed.name])
    expect(status == 0 and not packed.exists() and path.exists() and path.read_bytes() == data,
           f"minigzip -d ended with status {status} or differs", errors)

    status, output, errors = build.run(["qorun", "minigzip", *mode], data)
    restored = subprocess.run(["gzip", "-dc"], input=output, capture_output=True)
    expect(status == 0 and restored.returncode == 0 and restored.stdout == data,
           "the pipe into gzip -d differs", errors)
    status, output, errors = build.run(["qorun", "minigzip", "-d"],
                                       subprocess.run(["gzip", "-c"], input=data,
                                                      capture_output=True, check=True).stdout)
    expect(status == 0 and output == data, "the pipe from gzip differs", errors)
    return failures


def check(build, files):
    failures = build.make()
    if failures:
        return failures
    failures += check_example(build)
    for name, data in files.items():
        for mode in MODES:
            failures += check_round_trips(build, name, data, mode)
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="the build folder")
    arguments = parser.parse_args()

    sources = Path(arguments.build).resolve() / "zlib"
    unpack(sources)
    files = samples()
    with tempfile.TemporaryDirectory() as scratch:
        builds = []
        for number, (processor, level) in enumerate(BUILDS):
            folder = Path(scratch) / str(number)
            folder.mkdir()
            builds.append(Build(Toolchain(arguments.build, processor), level, sources, folder))
        with ThreadPoolExecutor(len(builds)) as pool:
            results = list(pool.map(lambda build: check(build, files), builds))
    for failures in results:
        for failure in failures:
            print(f"FAILED: {failure}", flush=True)
    failed = sum(1 for failures in results if failures)
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
