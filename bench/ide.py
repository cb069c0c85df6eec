"""How fast Vorrel works beside what the same work takes elsewhere, as ratios measured in one run.

Vorrel's side runs in `idebench`, which drives the IDE's own classes in one process on the
offscreen display and reports the processor time of each request; a peer runs as a command. The
two sides take turns, and the median of the ratios counts.
"""
import functools
import os
import queue
import shlex
import shutil
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

import emulation
import ordinary

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "platform" / "driver"))
from desktop import PATIENCE, Desktop  # noqa: E402

SOURCES = 1000
HEADERS = 50
HEADERS_EACH = 3
SMALL_FILE = 500  # lines
LARGE_FILE = 50000
OPENED_FILE = 5000  # and ten times as many
PROJECT_FILES = 500  # and ten times as many
ZLIB_COMPILES = 4
STARTS = 7  # of each program, in turn
FOUND_FILES = 1000
FOUND_FILE = 200  # lines
FOUND_PLAIN = "checksum of update_2."
FOUND_REGEX = r"value 9[0-9]+: %d"


class Idebench:
    """A running idebench, which answers each request line with the seconds it took."""

    def __init__(self, bench, *arguments):
        data = bench.folder / "ide-data"
        environment = dict(bench.toolchain.environment, XDG_CONFIG_HOME=str(data / "config"),
                           XDG_DATA_HOME=str(data / "data"))
        program = bench.folder.parent / "bench-bin" / "idebench"
        self.process = subprocess.Popen([program, *map(str, arguments)], cwd=bench.folder,
                                        env=environment, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)

    def seconds(self, request):
        self.process.stdin.write(request + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline()
        if not answer:
            raise SystemExit(f"idebench failed on {request!r}")
        return float(answer)

    def close(self):
        self.process.stdin.close()
        if self.process.wait() != 0:
            raise SystemExit("idebench failed at its end")


def paired(runs, ours, theirs):
    """The medians of both sides and of their ratios, over runs in turn."""
    pairs = [(ours(), theirs()) for _ in range(runs)]
    return (*map(statistics.median, zip(*pairs)), statistics.median(a / b for a, b in pairs))


def write_project(folder):
    """C files that include a few of the headers each, and a build file of the same for ninja."""
    folder.mkdir(parents=True, exist_ok=True)
    for header in range(HEADERS):
        (folder / f"h{header}.h").write_text(f"int Header{header}(int value);\n")
    rules = ["rule cc\n  command = touch $out\n", "rule link\n  command = touch $out\n"]
    objects = []
    for source in range(SOURCES):
        headers = sorted({(source * step + step) % HEADERS for step in range(1, HEADERS_EACH + 1)})
        body = "int main(void) { return 0; }" if source == 0 else \
            f"int Function{source}(int value) {{ return value + {source}; }}"
        (folder / f"m{source:04}.c").write_text(
            "".join(f'#include "h{header}.h"\n' for header in headers) + body + "\n")
        objects.append(f"ninja/m{source:04}.o")
        rules.append(f"build {objects[-1]}: cc m{source:04}.c | "
                     + " ".join(f"h{header}.h" for header in headers) + "\n")
    rules.append("build ninja/Bench: link " + " ".join(objects) + "\n")
    (folder / "build.ninja").write_text("".join(rules))


def print_ratio(work, ours, peer, theirs, ratio, goal):
    print("| " + " | ".join([work, f"{ours * 1e3:.2f} ms", peer, f"{theirs * 1e3:.2f} ms",
                             f"{ratio:.3f}", f"{goal:.3g}" + ("" if ratio <= goal else ", missed")])
          + " |", flush=True)


def measure_make(bench):
    folder = bench.folder / "ide-project"
    write_project(folder)
    subprocess.run(["ninja", "-C", folder, "-j3"], check=True, stdout=subprocess.DEVNULL)
    idebench = Idebench(bench, "project", bench.folder / "ide-folder", folder)
    idebench.seconds("make")  # the first make compiles everything
    result = paired(bench.runs, lambda: idebench.seconds("make"),
                    lambda: bench.seconds(f"ninja -C {folder}"))
    idebench.close()
    print_ratio(f"a make with nothing to do, {SOURCES:,} C files", *result[:1], "ninja",
                *result[1:], 1)


def measure_editor(bench):
    files = {lines: bench.write(f"edited{lines}.c", ordinary.c_program(bench.seed, lines))
             for lines in (SMALL_FILE, LARGE_FILE, OPENED_FILE, 10 * OPENED_FILE)}
    idebench = Idebench(bench, "editor")
    for place in "start", "middle", "end":
        result = paired(bench.runs, lambda: idebench.seconds(f"key {files[LARGE_FILE]} {place}"),
                        lambda: idebench.seconds(f"key {files[SMALL_FILE]} {place}"))
        print_ratio(f"a key at the {place} of {LARGE_FILE:,} lines of C", result[0],
                    f"{SMALL_FILE:,} lines", *result[1:], 1.2)
    result = paired(bench.runs, lambda: idebench.seconds(f"open {files[10 * OPENED_FILE]}"),
                    lambda: idebench.seconds(f"open {files[OPENED_FILE]}"))
    print_ratio(f"opening and styling {10 * OPENED_FILE:,} lines of C", result[0],
                f"{OPENED_FILE:,} lines", *result[1:], 11)
    idebench.close()


def measure_find(bench):
    folder = bench.folder / "ide-find"
    folder.mkdir(exist_ok=True)
    for number in range(FOUND_FILES):
        path = folder / f"f{number:04}.c"
        if not path.exists():
            path.write_text(ordinary.c_program(bench.seed + number, FOUND_FILE))
    idebench = Idebench(bench, "find", folder)
    for verb, option, pattern in ("plain", "-F", FOUND_PLAIN), ("regex", "-E", FOUND_REGEX):
        grep = f"grep -r {option} -e '{pattern}' {folder}"
        if not subprocess.run(shlex.split(grep), stdout=subprocess.DEVNULL).returncode == 0:
            raise SystemExit(f"{grep}: nothing found")
        result = paired(bench.runs, lambda: idebench.seconds(f"{verb} {pattern}"),
                        lambda: bench.seconds(grep))
        print_ratio(f"find in {FOUND_FILES:,} files, {verb}", result[0], f"grep -r {option}",
                    *result[1:], 2)
    idebench.close()


def measure_projects(bench):
    folders = {}
    for count in PROJECT_FILES, 10 * PROJECT_FILES:
        folders[count] = bench.folder / f"ide-project{count}"
        folders[count].mkdir(exist_ok=True)
        for number in range(count):
            path = folders[count] / f"p{number:04}.c"
            if not path.exists():
                path.write_text(f"int Function{number}(int value) {{ return value + {number}; }}\n")
    idebench = Idebench(bench, "projects")
    result = paired(bench.runs, lambda: idebench.seconds(f"open {folders[10 * PROJECT_FILES]}"),
                    lambda: idebench.seconds(f"open {folders[PROJECT_FILES]}"))
    print_ratio(f"opening a project of {10 * PROJECT_FILES:,} files", result[0],
                f"{PROJECT_FILES:,} files", *result[1:], 11)
    idebench.close()


class MapWatcher:
    """The moments at which top-level windows of a display are mapped, as xev reports them."""

    def __init__(self, environment):
        self.process = subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"],
                                        env=environment, stdout=subprocess.PIPE, text=True)
        self.maps = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        time.sleep(1)  # until it listens

    def _read(self):
        for line in self.process.stdout:
            if line.startswith("MapNotify"):
                self.maps.put(time.perf_counter())

    def first_map_after(self, start):
        while True:
            moment = self.maps.get(timeout=PATIENCE)
            if moment >= start:
                return moment

    def close(self):
        self.process.terminate()
        self.process.wait()


def measure_start(bench, project):
    """The wall time from the exec of an installed program to its first window on a display."""
    apps = bench.folder.parent / "apps"
    with Desktop() as desktop:
        watcher = MapWatcher(desktop.environment)

        def start(*command):
            program = subprocess.Popen(list(map(str, command)), env=desktop.environment,
                                       cwd=bench.folder, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            moment = time.perf_counter()  # Popen returns once the exec has happened
            try:
                return watcher.first_map_after(moment) - moment
            finally:
                program.kill()
                program.wait()
                time.sleep(0.2)  # the windows of the killed program are gone

        vorrel = functools.partial(start, apps / "Vorrel", project)
        calculator = functools.partial(start, apps / "Calculator")
        vorrel(), calculator()  # the first starts make their settings
        result = paired(max(bench.runs, STARTS), vorrel, calculator)
        watcher.close()
    print_ratio("Vorrel's start to its first window, with a project", result[0], "Calculator",
                *result[1:], 2)


def write_zlib_project(bench):
    """zlib's library and its example program, from the programs' test of zlib, in a folder of
    their own, with a makefile of the compiles and the link that the IDE runs for them."""
    sources = emulation.zlib_folder(bench)
    folder = bench.folder / "ide-zlib"
    # Made afresh, since the project takes every C file of its folder, and zlib's folder also
    # holds the texts that the compilers preprocessed for the rows beside tcc.
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir()
    names = [f"{name}.c" for name in [*emulation.zlib_test().LIBRARY, "example"]]
    for path in [*(sources / name for name in names), *sources.glob("*.h")]:
        (folder / path.name).write_bytes(path.read_bytes())
    libraries = [bench.folder.parent / "target" / "x86" / name
                 for name in ("libqoruntime.a", "libqocore.so.LIB")]
    objects = {source.name: f"make-objects/{source.name}.o"
               for source in sorted(folder.glob("*.c"))}
    rules = [f"make-objects/Bench: {' '.join(objects.values())}\n"
             f"\tkzldx86 {' '.join(objects.values())} {' '.join(map(str, libraries))} -o $@\n"]
    for source, target in objects.items():
        rules.append(f"{target}: {source}\n\t@mkdir -p make-objects\n"
                     f"\tkzccx86 -c -o $@ {folder / source}\n")
    (folder / "Makefile").write_text("".join(rules))
    return folder


def measure_zlib_make(bench):
    folder = write_zlib_project(bench)
    idebench = Idebench(bench, "project", bench.folder / "ide-folder", folder, ZLIB_COMPILES)
    idebench.seconds("make")  # the first make reads the files' dependencies
    make = f"make -s -B -j{ZLIB_COMPILES} -C {folder}"
    result = paired(bench.runs, lambda: idebench.seconds("rebuild"),
                    lambda: bench.seconds(make, wall=True))
    idebench.close()
    print_ratio(f"a make of zlib, {ZLIB_COMPILES} compiles at a time, wall time", result[0],
                f"make -j{ZLIB_COMPILES}", *result[1:], 1.1)


def report(benches):
    bench = benches[0]
    print()
    print("| IDE work | ours | against | theirs | ratio | goal |")
    print("|---|---|---|---|---|---|")
    measure_make(bench)
    measure_editor(bench)
    measure_find(bench)
    measure_projects(bench)
    measure_start(bench, bench.folder / f"ide-project{PROJECT_FILES}" / "Bench.proj")
    measure_zlib_make(bench)
