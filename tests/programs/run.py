#!/usr/bin/env python3
"""Builds and runs the self-checking programs below this folder, with every set of options.

A program is one source file, or a folder of sources. It passes when it exits with 0. Its comments
may hold these lines:
  TARGETS: ppc       it is for these processors only
  OPTIONS: -bool on  these options are added to every build
  PRECOMPILE: x.h    it is built once more with x.h precompiled, under its own name and with
                     the same options, in place of its text
"""
import argparse
import os
import re
import shlex
import shutil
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


def build_precompiled(toolchain, program, options, folder):
    """Copies the program, and puts the precompiled header in place of its text."""
    header = program.setting("PRECOMPILE")
    sources = [shutil.copy(source, folder) for source in program.sources]
    shutil.copy(program.path / header, folder)
    command = [f"kzcc{toolchain.processor}", *shlex.split(options), "-precompile", "header.pre",
               header]
    built = toolchain.execute("build", command, folder)
    if built.status != 0:
        return built
    os.replace(os.path.join(folder, "header.pre"), os.path.join(folder, header))
    return toolchain.build_and_run(sources, options, folder)


def run_one(toolchain, program, options, precompiled):
    options = f"{options} {program.setting('OPTIONS')} -i '{HERE}'"
    with tempfile.TemporaryDirectory() as folder:
        if precompiled:
            outcome = build_precompiled(toolchain, program, options, folder)
        else:
            outcome = toolchain.build_and_run(program.sources, options, folder)
    if not outcome.passed:
        form = " (precompiled)" if precompiled else ""
        print(f"FAILED: kzcc{toolchain.processor} {options} {os.path.relpath(program.path)}{form}: "
              f"{outcome}", flush=True)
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
            forms = [False, True] if program.setting("PRECOMPILE") else [False]
            runs += [(toolchain, program, options, form) for options in sets for form in forms]

    with ThreadPoolExecutor(arguments.jobs) as pool:
        results = list(pool.map(lambda run: run_one(*run), runs))
    print(f"{results.count(True)} passed, {results.count(False)} failed")
    return 0 if results and all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
