#!/usr/bin/env python3
"""Writes cmake/CompilerText.ld, which lays out together the code of the compilers that a compile
without optimization runs.  usage: order-text.py BUILD [--jobs N]
       order-text.py BUILD --check

A compile at -O0 runs some 900 of a compiler's functions, 600 to 700 KB of its 3 MB of code. In the
order of the link they are spread over nearly all of it, and the kernel maps the 64 KB around
each page that is first run, so the process holds most of the code resident. Kept together they
cost their own size.

The work is C at -O0 for both processors: an empty source, generated C, and the C programs of
tests/programs with their headers. The compilers of BUILD (a release build) run it under callgrind,
and each function that they run is listed by its sections, those that most of the compiles run
first. Code that only optimization, C++, Objective-C, precompiled headers or rarer diagnostics run
keeps its place behind. A listed name
that the code no longer has matches nothing and costs nothing but its place; --check fails when too
many have gone, and then this script renews the list.
"""
import argparse
import importlib.util
import os
import re
import subprocess
import sys
import tempfile
from collections import Counter
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LAYOUT = ROOT / "cmake/CompilerText.ld"
PROCESSORS = ("ppc", "x86")
# The share of listed names that the compilers must still have.
LEAST_PRESENT = 0.9

sys.dont_write_bytecode = True
_spec = importlib.util.spec_from_file_location("train_profile", ROOT / "scripts/train-profile.py")
training = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(training)

HEADER = """\
/* The code of the compilers that a compile without optimization runs, laid out together.
 *
 * Written by scripts/order-text.py, which also says how it is chosen; renew it with that script
 * when `order-text.py BUILD --check` fails. Each line names the sections of one function, as GCC
 * names them with -ffunction-sections, and of its clones whatever their number; the functions that
 * most compiles run come first. */
SECTIONS
{
  .text.compiler :
  {
"""
FOOTER = """\
  }
}
INSERT BEFORE .text;
"""
CLONE = re.compile(r"\.(constprop|isra|part|lto_priv)\.\d+")


def work(scratch):
    """The sources of each processor, with their options."""
    empty = scratch / "empty.c"
    empty.write_text("")
    generated = scratch / "program.c"
    generated.write_text(training.ordinary.c_program(training.SEED, 5000))
    programs = [(path, options, targets) for path, options, targets in training.test_programs()
                if path.suffix == ".c"]
    jobs = []
    for processor in PROCESSORS:
        jobs += [(processor, empty, []), (processor, generated, [])]
        jobs += [(processor, path, options) for path, options, targets in programs
                 if not targets or processor in targets]
    return jobs


def executed(profile):
    """The names of the functions that a callgrind profile saw run."""
    names, run = {}, set()
    for line in profile.read_text(errors="replace").splitlines():
        found = re.match(r"(c?fn)=\((\d+)\)(?: (.*))?", line)
        if found:
            if found.group(3):
                # A recursive function is also seen as NAME'2, NAME'3 and so on.
                names[found.group(2)] = re.sub(r"'\d+$", "", found.group(3).strip())
            if found.group(1) == "fn":
                run.add(found.group(2))
    return {names[number] for number in run}


def functions(binary):
    """The function symbols of a program, each with the others at its address: GCC folds
    functions of the same code into one, which keeps the section of only one of their names."""
    listing = subprocess.run(["nm", "--defined-only", binary], capture_output=True, text=True,
                             check=True).stdout
    at = {}
    for fields in map(str.split, listing.splitlines()):
        if len(fields) == 3 and fields[1] in "tTW":
            at.setdefault(fields[0], set()).add(fields[2])
    return {name: names for names in at.values() for name in names}


def patterns(name, split):
    """The sections that may hold a function. GCC moves the code of a function that it expects to
    be rare into NAME.cold, in .text.unlikely.NAME, or there the whole function when it expects
    all of it to be rare and has not split it; its other code is normal, hot or of the start-up.
    A clone has a numbered suffix, whose number may change from one build to the next."""
    if name.endswith(".cold"):
        return f".text.unlikely.{name.removesuffix('.cold')}"
    base = CLONE.sub("", name)
    startup = "_sub_I_" in base or "_sub_D_" in base
    kinds = ("", ".hot", ".startup") if startup else ("", ".hot")
    # A complete object's constructor or destructor is often the base object's, under its name.
    bases = sorted({base, re.sub(r"([CD])1E", r"\g<1>2E", base)})
    sections = [f".text{kind}.{each}{clone}" for each in bases for kind in kinds
                for clone in ("", ".*")]
    if name not in split:
        sections.append(f".text.unlikely.{name}")
    return " ".join(sections)


def renew(build, jobs_at_once):
    tools = {processor: training.Toolchain(build, processor) for processor in PROCESSORS}
    with tempfile.TemporaryDirectory() as folder:
        scratch = Path(folder)
        jobs = work(scratch)

        def profile(numbered):
            number, (processor, path, options) = numbered
            out = scratch / f"{number}.callgrind"
            # Most compiles replace an object of an earlier build.
            (scratch / f"{number}.o").touch()
            # Paths as users give them, relative to the folder of the source.
            command = ["valgrind", "--tool=callgrind", "--demangle=no",
                       f"--callgrind-out-file={out}", f"kzcc{processor}", "-O0", *options, "-c",
                       "-o", os.path.relpath(scratch / f"{number}.o", path.parent), path.name]
            tools[processor].execute("build", command, path.parent)
            return executed(out) if out.exists() else set()

        with ThreadPoolExecutor(jobs_at_once) as pool:
            profiles = list(pool.map(profile, enumerate(jobs)))
    # The functions that most compiles run come first, so that a compile that runs none of the
    # rarer ones leaves the end of the list unmapped.
    shares = {}
    for processor in PROCESSORS:
        ours = functions(Path(build, "bin", f"kzcc{processor}"))
        split = {name.removesuffix(".cold") for name in ours if name.endswith(".cold")}
        runs = [seen for (of, *_), seen in zip(jobs, profiles) if of == processor]
        counts = Counter(line for seen in runs for line in {
            patterns(alias, split) for name in seen & ours.keys() for alias in ours[name]})
        for line, count in counts.items():
            shares[line] = max(shares.get(line, 0), count / len(runs))
    lines = sorted(shares, key=lambda line: (-shares[line], line))
    LAYOUT.write_text(HEADER + "".join(f"    *({line})\n" for line in lines) + FOOTER)
    print(f"order-text: {len(lines)} functions of {len(jobs)} compilations in {LAYOUT.name}")


def check(build):
    """Fails when the compilers lack the layout, or too many of the listed functions are gone."""
    ours = set()
    for processor in PROCESSORS:
        binary = Path(build, "bin", f"kzcc{processor}")
        sections = subprocess.run(["readelf", "-SW", binary], capture_output=True, text=True,
                                  check=True).stdout
        if " .text.compiler " not in sections:
            sys.exit(f"order-text: {binary} was linked without {LAYOUT.name}")
        ours |= {CLONE.sub("", name) for name in functions(binary)}
    listed = re.findall(r"^\s*\*\((.*)\)$", LAYOUT.read_text(), re.MULTILINE)
    present = [line for line in listed if any(
        CLONE.sub("", re.sub(r"^\.text(\.hot|\.startup|\.unlikely)?\.|\.\*$", "", pattern)) in ours
        for pattern in line.split())]
    print(f"order-text: {len(present)} of {len(listed)} listed functions are in the compilers")
    if len(present) < LEAST_PRESENT * len(listed):
        sys.exit(f"order-text: fewer than {LEAST_PRESENT:.0%} remain; renew {LAYOUT.name} with "
                 "scripts/order-text.py")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--check", action="store_true")
    arguments = parser.parse_args()
    build = Path(arguments.build).resolve()
    if arguments.check:
        check(build)
    else:
        renew(build, arguments.jobs)


main()
