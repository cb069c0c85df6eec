#!/usr/bin/env python3
"""Compares our compilers with GCC on the random programs of a range of Csmith seeds.

Even seeds use arrays and odd ones pointers. Every other pair has shallow expressions, since deep ones
run kzccppc out of registers below -O3. A program that differs is kept in the build folder.

Starting processes is most of the cost. So a seed is first tried the cheap way, with tcc as the
reference and all levels in one program; only if that disagrees is each level held against GCC.
"""
import argparse
import collections
import os
import re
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
REFERENCE_SECONDS = 60
PROGRESS_SEEDS = 50
AGREED, LIMITED, DIFFERED = "builds agreed", "builds met a limit", "builds differed"
COMPARED, SKIPPED = "programs compared", "seeds skipped"

# Gives the program 20 ms of the host's processor; a longer one would take minutes in the emulator.
HOST_MAIN = """
#undef main
int main(void) {
  long timer[4] = {0, 0, 0, 20000};
  setitimer(1 /* ITIMER_VIRTUAL */, timer, 0);
  return random_main();
}
"""

# The compilers' stated limits, by their messages.
LIMITS = ["ran out of registers", "local data >32k"]


def limit_met(outcome):
    """Returns the verdict of a build that stopped at a stated limit, or None."""
    if outcome.stage != "build":
        return None
    return next((f"{LIMITED}: {limit}" for limit in LIMITS if limit in outcome.output), None)


def generate(seed, folder):
    """Writes the seed's program to random.c."""
    flavour = ["--no-arrays" if seed % 2 else "--no-pointers"]
    if seed % 4 >= 2:
        flavour += ["--max-expr-complexity", "3"]
    subprocess.run([*GENERATOR, *flavour, "--seed", str(seed), "-o", "random.c"], cwd=folder, check=True)


def output_of(command, folder):
    """Returns what the command prints, or None if it fails or runs on."""
    try:
        return subprocess.run(command, cwd=folder, timeout=REFERENCE_SECONDS, capture_output=True, text=True,
                              check=True).stdout
    except subprocess.SubprocessError:
        return None


def quick_output(folder):
    """Runs the program on the host, where a constant without its L has the target's width."""
    text = Path(folder, "random.c").read_text()
    Path(folder, "host.c").write_text(re.sub(r"\b((?:0x[0-9A-F]+|[0-9]+)U?)L\b", r"\1", text) + HOST_MAIN)
    return output_of(["tcc", "-w", *INCLUDES, "-Dmain=random_main", "-run", "host.c"], folder)


def reference_output(folder):
    subprocess.run(["i686-linux-gnu-gcc", "-w", "-static", *INCLUDES, "-o", "reference", "random.c"],
                   cwd=folder, check=True)
    return output_of(["qemu-i386", "reference"], folder)


def try_together(toolchain, levels, expected, folder):
    """Links the builds of all levels into one program. Returns their verdicts, or None on any doubt."""
    entries, limited = [], []
    for level in levels:
        entry = f"build{len(entries)}"
        command = [f"kzcc{toolchain.processor}", *f"{level} {OPTIONS}".split(), f"-Dmain={entry}",
                   "-c", "-o", f"{entry}.o", "random.c"]
        outcome = toolchain.execute("build", command, folder)
        limit = limit_met(outcome)
        if outcome.status == 0:
            entries.append(entry)
        elif limit:
            limited.append(limit)
        else:
            return None
    calls = "".join(f"{entry}() | " for entry in entries)
    Path(folder, "all.c").write_text(f"int main(void) {{ return {calls}0; }}\n")
    outcome = toolchain.build_and_run(["all.c", *(f"{entry}.o" for entry in entries)], "-w off", folder)
    if outcome.passed and outcome.output == expected * len(entries):
        return [AGREED] * len(entries) + limited
    return None


def try_alone(toolchain, level, expected, folder, kept):
    outcome = toolchain.build_and_run(["random.c"], f"{level} {OPTIONS}", folder)
    if outcome.passed and outcome.output == expected:
        return AGREED
    limit = limit_met(outcome)
    if limit:
        return limit
    kept.parent.mkdir(exist_ok=True)
    shutil.copy(f"{folder}/random.c", kept)
    report = "\n".join(str(outcome).splitlines()[:8])
    print(f"DIFFERS: kzcc{toolchain.processor} {level} {OPTIONS} {kept}\n"
          f"expected {expected.strip()}, but {report}", flush=True)
    return DIFFERED


def try_seed(seed, builds, keep):
    """Returns how many builds gave each verdict."""
    verdicts = collections.Counter([COMPARED])
    with tempfile.TemporaryDirectory() as folder:
        generate(seed, folder)
        quick = quick_output(folder)
        if quick is None:
            return collections.Counter([SKIPPED])
        for toolchain, levels in builds:
            found = try_together(toolchain, levels, quick, folder)
            if found is None:
                expected = reference_output(folder)
                if expected is None:
                    return collections.Counter([SKIPPED])
                found = [try_alone(toolchain, level, expected, folder, keep / f"seed{seed}.c")
                         for level in levels]
            verdicts.update(found)
    return verdicts


def print_table(totals):
    """Prints the totals, with the builds that met a limit counted by its message."""
    rows = [(COMPARED, totals[COMPARED]), (SKIPPED, totals[SKIPPED]), (AGREED, totals[AGREED]),
            (LIMITED, sum(totals[f"{LIMITED}: {limit}"] for limit in LIMITS))]
    rows += [(f"  {limit}", totals[f"{LIMITED}: {limit}"]) for limit in LIMITS]
    rows.append((DIFFERED, totals[DIFFERED]))
    width = len(str(max(count for _, count in rows)))
    for name, count in rows:
        print(f"{count:>{width}} {name}")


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
        builds.append((toolchain, levels))

    keep = Path(arguments.build).resolve() / "differential"
    with ThreadPoolExecutor(arguments.jobs) as pool:
        seeds = range(arguments.first, arguments.last + 1)
        totals = collections.Counter()
        for done, verdicts in enumerate(pool.map(lambda seed: try_seed(seed, builds, keep), seeds), 1):
            totals += verdicts
            if done % PROGRESS_SEEDS == 0 or done == len(seeds):
                print(f"{done} of {len(seeds)} seeds, {totals[DIFFERED]} builds differed", file=sys.stderr,
                      flush=True)
    print_table(totals)
    return 0 if totals[AGREED] and not totals[DIFFERED] else 1


if __name__ == "__main__":
    sys.exit(main())
