"""How fast qorun runs a program beside qemu-user, as guest instructions a second.

Each program is built by our compiler for qorun and by GCC's cross compiler, statically, for
qemu-user. The two builds execute different instructions, so each side's count comes from a run
that counts them (`qorun -count`, and a plugin of qemu's that adds up its blocks), and is divided by
the processor time of runs that don't.
"""
import importlib.util
import re
import shlex
import statistics
from dataclasses import dataclass
from pathlib import Path
from typing import Callable

HERE = Path(__file__).resolve().parent
PROGRAMS = HERE / "emulated"
QEMU = {"ppc": "qemu-ppc", "x86": "qemu-i386"}

# zlib without the C library's files: what it compresses is made in memory.
ZLIB_LIBRARY = ["adler32", "crc32", "deflate", "inffast", "inflate", "inftrees", "trees", "zutil"]


def zlib_test():
    """The programs' test of zlib, which knows where its sources come from and what they are."""
    path = HERE.parent / "tests" / "programs" / "zlib.py"
    spec = importlib.util.spec_from_file_location("zlib_test", path)
    test = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(test)
    return test


def zlib_folder(bench):
    """Unpacks zlib's sources beside the bench's inputs, as the programs' test of zlib does."""
    folder = bench.folder / "zlib"
    zlib_test().unpack(folder)
    return folder


def zlib_program(bench):
    folder = zlib_folder(bench)
    sources = [PROGRAMS / "roundtrip.c"] + [folder / f"{name}.c" for name in ZLIB_LIBRARY]
    return sources, ["-DZ_SOLO", f"-I{folder}"]


def calls_program(bench):
    return [PROGRAMS / "calls.c"], []


@dataclass
class Workload:
    name: str
    work: str
    program: Callable  # of the bench: the sources, and the options for both compilers


WORKLOADS = [Workload("zlib", "zlib, compressing and expanding 2 MB", zlib_program),
             Workload("calls", "fibonacci(30) and a sort of 200,000 numbers", calls_program)]


@dataclass
class Rate:
    ours: float  # instructions a second
    theirs: float
    our_count: int
    their_count: int
    ratio: float  # of the rates


def count_plugin(bench):
    plugin = bench.folder / "count-plugin.so"
    bench.run(f"cc -O2 -shared -fPIC -o {plugin} {PROGRAMS / 'count.c'}")
    return plugin


def measure(bench, workload, program, level, gcc, plugin):
    """Builds a program both ways, checks that they agree, and compares their rates."""
    sources, options = program
    text = " ".join(shlex.quote(str(source)) for source in sources + options)
    ours, theirs = (f"{workload.name}-{bench.processor}.{side}" for side in ("ours", "gcc"))
    bench.run(f"{bench.compiler} {level} -o {ours} {text}")
    bench.run(f"{gcc} -O2 -static -w -o {theirs} {text}")
    our_run, their_run = f"qorun {ours}", f"{QEMU[bench.processor]} {theirs}"

    outputs = {bench.run(our_run), bench.run(their_run)}
    if len(outputs) != 1:
        raise SystemExit(f"{workload.name}: the builds print different results:\n"
                         + "\n".join(outputs))
    counted = bench.run(f"qorun -count {ours}")
    our_count = int(re.search(r"^(\d+) instructions$", counted, re.MULTILINE).group(1))
    tally = bench.folder / f"{theirs}.count"
    bench.run(f"{QEMU[bench.processor]} -plugin {plugin},out={tally} {theirs}")
    their_count = int(tally.read_text())

    pairs = [(bench.seconds(our_run), bench.seconds(their_run)) for _ in range(bench.runs)]
    our_time, their_time = map(statistics.median, zip(*pairs))
    return Rate(our_count / our_time, their_count / their_time, our_count,
                their_count, statistics.median(b * our_count / (a * their_count)
                                               for a, b in pairs))
