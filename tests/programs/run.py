#!/usr/bin/env python3
"""Builds and runs the self-checking programs below this folder, with every set of options.

A program is one source file, or a folder of sources. It passes when it exits with 0. Its comments
may hold these lines:
  TARGETS: ppc       it is for these processors only
  OPTIONS: -bool on  these options are added to every build
"""
import argparse
import os
import re
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.dont_write_bytecode = True
sys.path.insert(0, str(HERE.parent))
from toolchain import LEVELS, VARIANTS, Toolchain

SUFFIXES = {".c", ".cpp", ".m"}


class Program:
    def __init__(self, path):
        self.path = path.resolve()
        files = sorted(self.path.iterdir()) if path.is_dir() else [self.path]
        self.sources = [file for file in files if file.suffix in SUFFIXES]
        self.text = "".join(source.read_text(errors="replace") for source in self.sources)

    def setting(self, name):
        return " ".join(re.findall(rf"\b{name}: (.*?)(?:\s*\*/)?$", self.text, re.MULTILINE))

    def option_sets(self, processor):
        targets = self.setting("TARGETS").split()
        if targets and processor not in targets:
            return []
        sets = LEVELS[processor] + VARIANTS[processor]
        if not re.search(r"\b(try|throw)\b", self.text):
            sets += ["-cpp_exceptions off", "-O2 -cpp_exceptions off"]
        return sets


def run_one(toolchain, program, options):
    options = f"{options} {program.setting('OPTIONS')}"
    with tempfile.TemporaryDirectory() as folder:
        outcome = toolchain.build_and_run(program.sources, f"{options} -i '{HERE}'", folder)
    if not outcome.passed:
        print(f"FAILED: kzcc{toolchain.processor} {options} {os.path.relpath(program.path)}: {outcome}",
              flush=True)
    return outcome.passed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="the build folder")
    parser.add_argument("programs", nargs="*", type=Path, help="the programs; all by default")
    parser.add_argument("--target", choices=LEVELS, help="one processor only")
    parser.add_argument("--options", help="one set of options only, as in --options=-O2")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    arguments = parser.parse_intermixed_args()

    paths = arguments.programs or sorted(
        path for path in HERE.glob("*/*") if path.is_dir() or path.suffix in SUFFIXES)
    runs = []
    for processor in [arguments.target] if arguments.target else LEVELS:
        toolchain = Toolchain(arguments.build, processor)
        for program in map(Program, paths):
            sets = program.option_sets(processor)
            if sets and arguments.options is not None:
                sets = [arguments.options]
            runs += [(toolchain, program, options) for options in sets]

    with ThreadPoolExecutor(arguments.jobs) as pool:
        results = list(pool.map(lambda run: run_one(*run), runs))
    print(f"{results.count(True)} passed, {results.count(False)} failed")
    return 0 if results and all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
