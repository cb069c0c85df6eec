#!/usr/bin/env python3
"""Compares our compilers with GCC on the random programs of a range of Csmith seeds.

Even seeds use arrays and odd ones pointers. Every other pair has shallow expressions, since deep ones
run kzccppc out of registers below -O3. A program that differs is kept in the build folder.
"""
import argparse
import collections
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.dont_write_bytecode = True
sys.path.insert(0, str(HERE.parent))
from toolchain import LEVELS, Toolchain

GENERATOR = ["csmith", "--concise", "--no-argc", "--no-packed-struct", "--no-unions"]
INCLUDES = [f"-I{HERE}/Inputs", "-I/usr/include/csmith"]
OPTIONS = "-w off -relax_pointers " + " ".join(INCLUDES)
REFERENCE_SECONDS = 1

# The compilers' stated limits, by their messages.
LIMITS = ["ran out of registers", "local data >32k"]


def meets_limit(outcome):
    return outcome.stage == "build" and any(limit in outcome.output for limit in LIMITS)


def reference_output(seed, folder):
    """Writes the seed's program to random.c; returns what it prints, or None if it runs on."""
    flavour = ["--no-arrays" if seed % 2 else "--no-pointers"]
    if seed % 4 >= 2:
        flavour += ["--max-expr-complexity", "3"]
    subprocess.run([*GENERATOR, *flavour, "--seed", str(seed), "-o", "random.c"], cwd=folder, check=True)
    subprocess.run(["i686-linux-gnu-gcc", "-w", "-static", *INCLUDES, "-o", "reference", "random.c"],
                   cwd=folder, check=True)
    try:
        return subprocess.run(["qemu-i386", "reference"], cwd=folder, timeout=REFERENCE_SECONDS,
                              capture_output=True, text=True, check=True).stdout
    except subprocess.TimeoutExpired:
        return None


def try_seed(seed, builds, keep):
    """Returns how many builds gave each verdict."""
    verdicts = collections.Counter()
    with tempfile.TemporaryDirectory() as folder:
        expected = reference_output(seed, folder)
        if expected is None:
            return collections.Counter({"seeds skipped": 1})
        for toolchain, level in builds:
            outcome = toolchain.build_and_run(["random.c"], f"{level} {OPTIONS}", folder)
            if outcome.passed and outcome.output == expected:
                verdicts["builds agreed"] += 1
            elif meets_limit(outcome):
                verdicts["builds met a limit"] += 1
            else:
                verdicts["builds differed"] += 1
                keep.mkdir(exist_ok=True)
                kept = shutil.copy(f"{folder}/random.c", keep / f"seed{seed}.c")
                report = "\n".join(str(outcome).splitlines()[:8])
                print(f"DIFFERS: kzcc{toolchain.processor} {level} {OPTIONS} {kept}\n"
                      f"expected {expected.strip()}, but {report}", flush=True)
    return verdicts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="the build folder")
    parser.add_argument("first", type=int, help="the first seed")
    parser.add_argument("last", type=int, help="the last seed")
    parser.add_argument("--target", choices=LEVELS, help="one processor only")
    parser.add_argument("--options", help="one level only, as in --options=-O2")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    arguments = parser.parse_args()

    builds = []
    for processor in [arguments.target] if arguments.target else LEVELS:
        toolchain = Toolchain(arguments.build, processor)
        levels = LEVELS[processor] if arguments.options is None else [arguments.options]
        builds += [(toolchain, level) for level in levels]

    keep = Path(arguments.build).resolve() / "differential"
    with ThreadPoolExecutor(arguments.jobs) as pool:
        seeds = range(arguments.first, arguments.last + 1)
        totals = sum(pool.map(lambda seed: try_seed(seed, builds, keep), seeds), collections.Counter())
    for verdict, count in sorted(totals.items()):
        print(count, verdict)
    return 0 if totals["builds agreed"] and not totals["builds differed"] else 1


if __name__ == "__main__":
    sys.exit(main())
