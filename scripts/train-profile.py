#!/usr/bin/env python3
"""Runs the compilers of a profiling build on typical work, and hands the counts that they leave to
the build that they serve.  usage: train-profile.py PROFILE_BUILD --into BUILD [--jobs N]

The work is what users compile most: the bench's generated C and C++, and the programs of
tests/programs, at no and at full optimization, for both processors. Only compiling counts, so
nothing is linked or run. A source that fails to compile still trains the paths that it took, and
is reported without failing the build.
"""
import argparse
import re
import shlex
import shutil
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.dont_write_bytecode = True
sys.path.insert(0, str(ROOT / "tests"))
sys.path.insert(0, str(ROOT / "bench"))
import ordinary
from toolchain import Toolchain

# Another seed than the bench's, so that the code is not laid out for its very inputs.
SEED = 7
LEVELS = {"ppc": ["-O0", "-O7"], "x86": ["-O0", "-O2"]}
GENERATED = {
    "program.c": lambda: ordinary.c_program(SEED, 20000),
    "function.c": lambda: ordinary.c_function(SEED, 2000),
    "classes.cpp": lambda: ordinary.cpp_program(SEED, 6000),
    "header.cpp": lambda: ordinary.header(SEED, 3000) + "\nint main(void){return 0;}\n",
}
# Plain C without optimization is the most common work of all, so it counts twice.
REPEATS = {("program.c", "-O0"): 2}


def generated_sources(folder):
    sources = []
    for name, make in GENERATED.items():
        path = folder / name
        path.write_text(make())
        sources.append((path, []))
    return sources


def setting(name, text):
    return " ".join(re.findall(rf"\b{name}: (.*?)(?:\s*\*/)?$", text, re.MULTILINE))


def test_programs():
    """Each source of each program, which is a file or a folder of files, with its settings."""
    sources = []
    for program in sorted((ROOT / "tests/programs").glob("*/*")):
        files = sorted(program.iterdir()) if program.is_dir() else [program]
        own = [path for path in files if path.suffix in (".c", ".cpp", ".m")]
        text = "".join(path.read_text(errors="replace") for path in own)
        options = [f"-I{path}" for path in (program, program.parent) if path.is_dir()]
        options += [f"-I{ROOT}/tests/programs", *shlex.split(setting("OPTIONS", text))]
        sources += [(path, options, setting("TARGETS", text).split()) for path in own]
    return sources


def compilations(profile, scratch):
    jobs = []
    generated = generated_sources(scratch)
    programs = test_programs()
    for processor, levels in LEVELS.items():
        toolchain = Toolchain(profile, processor)
        for level in levels:
            for path, options in generated:
                jobs += [(toolchain, level, path, options)] * REPEATS.get((path.name, level), 1)
            for path, options, targets in programs:
                if not targets or processor in targets:
                    jobs.append((toolchain, level, path, options))
    return jobs


def precompiled_uses(profile, scratch):
    """Precompiles a generated header for each processor, and returns compilations that read it."""
    header = scratch / "interface.h"
    header.write_text(ordinary.header(SEED, 3000))
    jobs = []
    for processor in LEVELS:
        toolchain = Toolchain(profile, processor)
        image = f"interface.{processor}"
        command = [f"kzcc{processor}", "-dialect", "cplus", "-precompile", image, header.name]
        if toolchain.execute("build", command, scratch).status != 0:
            sys.exit(f"train-profile: kzcc{processor} could not precompile {header.name}")
        use = scratch / f"{image}.cpp"
        use.write_text(f'#include "{scratch / image}"\n'
                       "int Use(Service0& service) { return service.Count() + kLast0; }\n")
        jobs += [(toolchain, "-O0", use, [])] * 4
    return jobs


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("profile")
    parser.add_argument("--into", required=True)
    parser.add_argument("--jobs", type=int, default=4)
    arguments = parser.parse_args()
    profile = Path(arguments.profile).resolve()
    for counts in profile.rglob("*.gcda"):
        counts.unlink()
    # Fixed names, for paths that the compilers hash.
    scratch = profile / "training"
    shutil.rmtree(scratch, ignore_errors=True)
    scratch.mkdir()
    jobs = compilations(profile, scratch) + precompiled_uses(profile, scratch)

    def compile_one(numbered):
        number, (toolchain, level, path, options) = numbered
        folder = scratch / str(number)
        folder.mkdir()
        command = [f"kzcc{toolchain.processor}", *level.split(), *options, "-c", "-o", "out.o",
                   str(path)]
        return toolchain.execute("build", command, folder).status == 0

    with ThreadPoolExecutor(arguments.jobs) as pool:
        compiled = list(pool.map(compile_one, enumerate(jobs)))
    for (toolchain, level, path, _), done in zip(jobs, compiled):
        if not done:
            print(f"train-profile: kzcc{toolchain.processor} {level} {path.name} did not compile")
    print(f"train-profile: {len(jobs)} compilations, {compiled.count(False)} failed")

    # Each object's counts lie beside it, under the same path in both builds.
    into = Path(arguments.into).resolve()
    for counts in profile.rglob("*.gcda"):
        target = into / counts.relative_to(profile)
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(counts, target)


if __name__ == "__main__":
    main()
