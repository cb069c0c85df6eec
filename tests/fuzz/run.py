#!/usr/bin/env python3
"""Fuzzes each reader of input with AFL++, through the real tools of the sanitizer build.

A crash, a sanitizer's report, an internal error or a hang is a fault. The smallest input for each
is named with the command that shows it. Work is kept in the build folder's "fuzz", and a later run
goes on from the inputs that earlier ones found.
"""
import argparse
import hashlib
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass
from pathlib import Path

from mutator import SEALS, TOKEN

HERE = Path(__file__).resolve().parent
TESTS = HERE.parent
INCLUDES = f"-nostdinc -i {TESTS}/programs -i {TESTS}/programs/cpp -i {TESTS}/programs/objc " \
           f"-i- -i {TESTS.parent}/platform/target/include"
LARGEST_SEED = 32768
SUSPECT_MILLISECONDS = 2000  # the fuzzer keeps an input that takes longer
HANG_SECONDS = 20            # of processor time
REDUCING_SECONDS = 120       # for each fault
SANITIZER = "abort_on_error=1:detect_leaks=0:allocator_may_return_null=1:malloc_context_size=0"

FUZZER_SWITCHES = ["AFL_NO_UI", "AFL_NO_AFFINITY", "AFL_SKIP_CPUFREQ", "AFL_FAST_CAL", "AFL_DISABLE_TRIM",
                   "AFL_NO_STARTUP_CALIBRATION", "AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES"]


@dataclass
class Reader:
    input: str           # the file that the commands read
    commands: list       # they share the reader's time
    seeds: str = "*"     # a pattern for the names of the files to start from
    magic: tuple = (b"",)  # how those begin
    group: str = None    # of seeds.sh; without one, the seeds are the tests' own texts
    form: str = "bytes"  # see mutator.py
    largest: int = LARGEST_SEED


LINK_PPC = "kzldppc -nodefaults -G -g -export all -sortcode -map map -o out"
LINK_X86 = "kzldx86 -nodefaults -G -noentry -g -map map -o out"
LIST_PPC = "kzdisppc -sym on -mix"
READERS = {
    "c": Reader("input.c", [f"kzccppc -O7 -g -w all -c {INCLUDES} input.c",
                            f"kzccx86 -O2 -g -c {INCLUDES} input.c"], "*.[ch]", form="text"),
    "c++": Reader("input.cpp", [f"kzccppc -O1 -g -som -c {INCLUDES} input.cpp",
                                f"kzccx86 -O2 -g -w all -c {INCLUDES} input.cpp"], "*.[ch]pp", form="text"),
    "precompiled": Reader("input.pre", ["kzccppc -nostdinc -c user.cpp"], "*.pre", group="precompiled",
                          form="precompiled", largest=100_000),  # the header alone has 20 KB
    "ppc-object": Reader("input", [f"{LINK_PPC} input", f"{LIST_PPC} input"], magic=(b"KZOB",), group="ppc"),
    "pef": Reader("input", [f"{LINK_PPC} user.o input", f"{LIST_PPC} input"], "*.so", group="ppc"),
    "xcoff": Reader("input", [f"{LINK_PPC} input", f"{LIST_PPC} input"], magic=(b"\x01\xDF",), group="ppc"),
    "coff": Reader("input", [f"{LINK_X86} input", "kzdisx86 input"], magic=(b"\x4C\x01",), group="x86"),
    "archive": Reader("input", [f"{LINK_X86} main.o input"], magic=(b"!<arch>",), group="x86"),
    "def": Reader("input.def", [f"{LINK_X86} a.o input.def"], "*.def", group="x86", form="def"),
    "resource-text": Reader("input.r", ["kzqores -o out input.r"], "*.r", form="text"),
    "resource-file": Reader("input.rsrc", ["kzqores -merge -o input.rsrc user.r"], "*.rsrc",
                            group="resources", form="resources"),
    # The IDE's readers, through vorrelread (tests/fuzz/IdeReaders.cpp).
    "project": Reader("input.proj", ["vorrelread project input.proj"], "project-*.proj", group="ide"),
    "settings": Reader("input.prefs", ["vorrelread settings input.prefs"], "*.prefs", group="ide"),
    "key-bindings": Reader("input.kbind", ["vorrelread key-bindings input.kbind"], "*.kbind",
                           group="ide"),
    "file-sets": Reader("input.fset", ["vorrelread file-sets input.fset"], "*.fset", group="ide"),
    "browse-data": Reader("input.brws", ["vorrelread browse-data input.brws hello.c"], "*.brws",
                          group="ide"),
    "tool-port": Reader("input.port", ["vorrelread tool-port input.port tool-port.proj"], "*.port",
                        group="ide"),
    "about-video": Reader("input.vide", ["vorrelread about-video input.vide"], "*.vide",
                          group="ide"),
    "about-sound": Reader("input.aiff", ["vorrelread about-sound input.aiff"], "*.aiff",
                          group="ide", largest=200_000),
}


def unpack_fixtures(folder):
    """Writes out the files that the lit tests hold inline."""
    for test in TESTS.rglob("*.test"):
        parts = re.split(rb"^(?://|#)--- (\S+)\n", test.read_bytes(), flags=re.MULTILINE)
        for name, text in zip(parts[1::2], parts[2::2]):
            path = folder / test.relative_to(TESTS).with_suffix("") / name.decode()
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(text)


def find_seeds(reader, work):
    for place in [TESTS / "programs", work / "fixtures", *([work / reader.group] if reader.group else [])]:
        for path in sorted(place.rglob(reader.seeds)):
            data = path.read_bytes() if path.is_file() else b""
            if 0 < len(data) <= reader.largest and data.startswith(reader.magic):
                yield data


def limit_time():
    resource.setrlimit(resource.RLIMIT_CPU, (HANG_SECONDS, HANG_SECONDS + 1))


def describe_fault(command, folder, strict=False):
    """Runs the command once. Returns a text that tells its fault from others, or None. Strictly,
    any status but 0 is a fault."""
    try:
        done = subprocess.run(command.split(), cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              env={**os.environ, "ASAN_OPTIONS": SANITIZER}, preexec_fn=limit_time,
                              text=True, errors="replace", timeout=HANG_SECONDS)
    except subprocess.TimeoutExpired:
        return "a hang"  # also one that waits for something that never comes
    if done.returncode == -signal.SIGXCPU:
        return "a hang"
    report = re.search(r"internal compiler error.*|\S+: runtime error|SUMMARY: .*", done.stderr)
    failed = done.returncode < 0 or strict and done.returncode != 0
    return report[0] if report else f"status {done.returncode}" if failed else None


def reduce(data, shows_fault, form):
    """Takes runs of pieces out of the input, longest first, while it still shows the fault. The
    pieces of a text are its lines and then its tokens; of anything else, its bytes."""
    seal = SEALS.get(form, bytearray)
    cuts = [lambda text: text.splitlines(True), TOKEN.findall] if form in ("text", "def") else \
           [lambda data: [data[at:at + 1] for at in range(len(data))]]
    deadline = time.monotonic() + REDUCING_SECONDS
    for cut in cuts:
        pieces = cut(data)
        length = len(pieces) // 2
        while length and time.monotonic() < deadline:
            at = 0
            while at < len(pieces) and time.monotonic() < deadline:
                trial = pieces[:at] + pieces[at + length:]
                candidate = bytes(seal(bytearray(b"".join(trial))))
                if trial and shows_fault(candidate):
                    pieces, data = trial, candidate
                else:
                    at += length
            length //= 2
    return data


class Campaign:
    """The fuzzing of one command."""

    def __init__(self, name, command, work):
        self.name, self.reader, self.command, self.work = name, READERS[name], command, work
        self.home = work / f"{name}-{command.split()[0]}"
        self.corpus = self.home / "corpus"

    def run(self, seconds):
        """Returns a report, and whether it is free of faults."""
        self.corpus.mkdir(parents=True, exist_ok=True)
        for data in find_seeds(self.reader, self.work):
            self.keep(self.corpus, data)
        with tempfile.TemporaryDirectory(dir="/dev/shm") as scratch:
            folder, findings = Path(scratch, "run"), Path(scratch, "findings")
            folder.mkdir()
            if self.reader.group:
                shutil.copytree(self.work / self.reader.group, folder, dirs_exist_ok=True)
            spent = self.fuzz(seconds, folder, findings)
            for path in findings.glob("*/queue/id*"):
                self.keep(self.corpus, path.read_bytes())
            for path in [*findings.glob("*/crashes/id*"), *findings.glob("*/hangs/id*")]:
                self.keep(self.home / "suspects", path.read_bytes())
            faults = self.confirm(folder)
            runs = re.search(r"execs_done *: (\d+)", (findings / "default/fuzzer_stats").read_text())[1]
        lines = [f"{self.home.name}: {runs} runs in {spent:.0f} s of processor time, {len(faults)} faults"]
        lines += [f"  {fault}\n    {path}" for fault, path in faults.items()]
        return "\n".join(lines + ([f"  read by: {self.command}"] if faults else [])), not faults

    def keep(self, folder, data):
        folder.mkdir(exist_ok=True)
        (folder / (hashlib.sha1(data).hexdigest()[:12] + Path(self.reader.input).suffix)).write_bytes(data)

    def fuzz(self, seconds, folder, findings):
        """Returns the processor time that was spent."""
        environment = {**os.environ, "ASAN_OPTIONS": SANITIZER + ":symbolize=0",
                       "UBSAN_OPTIONS": "abort_on_error=1", "FUZZ_FORM": self.reader.form,
                       "PYTHONPATH": str(HERE), "PYTHONDONTWRITEBYTECODE": "1",
                       "AFL_PYTHON_MODULE": "mutator", **dict.fromkeys(FUZZER_SWITCHES, "1")}
        command = ["afl-fuzz", "-V", str(seconds), "-t", f"{SUSPECT_MILLISECONDS}", "-i", self.corpus,
                   "-o", findings, "-f", folder / self.reader.input, "--", *self.command.split()]
        with open(self.home / "log", "w") as log:
            fuzzer = subprocess.Popen(command, cwd=folder, env=environment, stdout=log, stderr=log)
            _, status, usage = os.wait4(fuzzer.pid, 0)
        if status != 0:
            sys.exit(f"afl-fuzz failed; see {log.name}")
        return usage.ru_utime + usage.ru_stime

    def confirm(self, folder):
        """Tries each suspect by itself, and forgets those that do no harm. Returns the reduced input
        of each fault."""
        faults = {}
        for path in sorted(self.home.glob("suspects/*"), key=lambda path: path.stat().st_size):
            shutil.copy(path, folder / self.reader.input)
            if fault := describe_fault(self.command, folder):
                faults.setdefault(fault, path)
            else:
                path.unlink()
        for fault, path in faults.items():
            def shows_fault(data):
                (folder / self.reader.input).write_bytes(data)
                return describe_fault(self.command, folder) == fault
            reduced = self.home / "reduced" / path.name
            reduced.parent.mkdir(exist_ok=True)
            reduced.write_bytes(reduce(path.read_bytes(), shows_fault, self.reader.form))
            faults[fault] = reduced
        return faults


def read_seeds_once(name, work):
    """Has each command of the reader read each of its first inputs, as a test that they all can
    and end well. Returns whether none showed a fault."""
    reader, clean = READERS[name], True
    with tempfile.TemporaryDirectory() as folder:
        if reader.group:
            shutil.copytree(work / reader.group, folder, dirs_exist_ok=True)
        seeds = list(find_seeds(reader, work))
        for data in seeds:
            Path(folder, reader.input).write_bytes(data)
            for command in reader.commands:
                if fault := describe_fault(command, folder, strict=True):
                    print(f"{name}: {fault}\n  read by: {command}", flush=True)
                    clean = False
    print(f"{name}: {len(seeds)} inputs read", flush=True)
    return clean and bool(seeds)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="the folder of the sanitizer build, or any with --once")
    parser.add_argument("readers", nargs="*", help=f"some of: {', '.join(READERS)}")
    parser.add_argument("--seconds", type=int, default=600, help="for each reader")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--once", action="store_true", help="only read each first input once")
    arguments = parser.parse_args()
    names = arguments.readers or list(READERS)
    if unknown := set(names) - set(READERS):
        parser.error(f"no such reader: {', '.join(unknown)}")

    build = Path(arguments.build).resolve()
    os.environ["PATH"] = os.pathsep.join([f"{build}/bin", f"{build}/test-bin", os.environ["PATH"]])
    work = build / "fuzz"
    unpack_fixtures(work / "fixtures")
    for group in {READERS[name].group for name in names} - {None}:
        (work / group).mkdir(exist_ok=True)
        subprocess.run([HERE / "seeds.sh", group], cwd=work / group, check=True)

    if arguments.once:
        return 0 if all([read_seeds_once(name, work) for name in names]) else 1

    def run(campaign):
        report, clean = campaign.run(max(arguments.seconds // len(campaign.reader.commands), 1))
        print(report, flush=True)
        return clean

    campaigns = [Campaign(name, command, work) for name in names for command in READERS[name].commands]
    with ThreadPoolExecutor(arguments.jobs) as pool:
        return 0 if all(list(pool.map(run, campaigns))) else 1


if __name__ == "__main__":
    sys.exit(main())
