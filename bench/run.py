#!/usr/bin/env python3
"""Measures the tools of a build folder beside their peers, and prints the tables of docs/speed.md.

Time is processor time, user and system, which other work on the machine disturbs least. The two
sides of a comparison run in turn, and the median of their ratios counts. The generated inputs stay
in BUILD/bench, for a profiler.
"""
import argparse
import os
import shlex
import statistics
import subprocess
import sys
import time
from dataclasses import dataclass
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.dont_write_bytecode = True
sys.path.insert(0, str(HERE.parent / "tests"))
import emulation
import growth
import ide
import ordinary
from preprocessed import preprocess, zlib_files, zlib_one_file
from toolchain import LEVELS, Toolchain

GCC = {"ppc": "powerpc-linux-gnu-gcc", "x86": "i686-linux-gnu-gcc"}
FULLY_OPTIMIZED = {"ppc": "-O7", "x86": "-O2"}
FUNCTIONS_PER_OBJECT = 50
GROWTH_LIMIT = 13
TCC_GOAL = {"ppc": 1.3, "x86": 2}  # of tcc's processor time at -O0, at most
TCC_MEMORY_GOAL = 1.5  # of tcc's peak memory at -O0, at most
EMULATION_GOAL = 1 / 2  # of qemu-user's instructions a second, at least
SHORTEST_SAMPLE = 0.1  # seconds; a quicker command is repeated


@dataclass
class Comparison:
    ours: float
    theirs: float
    ratio: float


class Bench:
    """Runs commands in the folder of the inputs, with the environment of one processor."""

    def __init__(self, arguments, processor):
        self.processor = processor
        self.compiler = f"kzcc{processor}"
        self.seed = arguments.seed
        self.runs = arguments.runs
        self.toolchain = Toolchain(arguments.build, processor)
        self.folder = Path(arguments.build, "bench").resolve()
        self.folder.mkdir(exist_ok=True)

    def write(self, name, text):
        (self.folder / name).write_text(text)
        return name

    def run(self, command):
        """Runs a command, which must succeed, and returns what it printed."""
        outcome = self.toolchain.execute("run", shlex.split(command), self.folder)
        if not outcome.passed:
            sys.exit(f"{command[:200]}: {outcome}")
        return outcome.output

    def once(self, command, wall):
        start = time.perf_counter()
        child = subprocess.Popen(shlex.split(command), cwd=self.folder,
                                 env=self.toolchain.environment, stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        if status != 0:
            sys.exit(f"{command[:200]}: failed")
        return time.perf_counter() - start if wall else usage.ru_utime + usage.ru_stime

    def seconds(self, commands, wall=False):
        """The median time of a command, or of a list of commands run one after another."""
        commands = [commands] if isinstance(commands, str) else commands
        samples = []
        while sum(samples) < SHORTEST_SAMPLE:
            samples.append(sum(self.once(command, wall) for command in commands))
        return statistics.median(samples)

    def compare(self, measure, ours, theirs, runs=None):
        """Measures each side in turn, once a run, and takes the medians of the runs."""
        pairs = [(measure(ours), measure(theirs)) for _ in range(runs or self.runs)]
        return Comparison(*map(statistics.median, zip(*pairs)),
                          statistics.median(a / b for a, b in pairs))

    def compare_time(self, ours, theirs, wall=False):
        return self.compare(lambda commands: self.seconds(commands, wall), ours, theirs)

    def kilobytes(self, command):
        """The peak resident memory of a command and its children."""
        # A child of this process would count our own pages too, so time(1) starts the command.
        return int(self.run(f"time -f %M {command}").split()[-1])

    def compare_memory(self, ours, theirs, runs=None):
        return self.compare(self.kilobytes, ours, theirs, runs)


def print_heading(*titles):
    print()
    print_row(*titles)
    print("|" + "---|" * len(titles))


def print_row(*cells):
    print("| " + " | ".join(map(str, cells)) + " |", flush=True)


def print_comparison(bench, work, peer, result, goal, unit=lambda seconds: f"{seconds * 1e3:.1f} ms"):
    print_row(work, bench.processor, unit(result.ours), peer, unit(result.theirs),
              f"{result.ratio:.3f}", f"{goal:.3g}" + ("" if result.ratio <= goal else ", missed"))


def against_gcc(bench, work, source, optimized, goal, memory=True):
    level, peer_level = (FULLY_OPTIMIZED[bench.processor], "-O2") if optimized else ("-O0", "-O0")
    peer = ("g++ -m32" if source.endswith(".cpp") else GCC[bench.processor]) + " " + peer_level
    ours = f"{bench.compiler} {level} -c -o ours.o {source}"
    # Without -nostdinc GCC would read its own stdc-predef.h before the text.
    theirs = f"{peer} -nostdinc -w -c -o theirs.o {source}"
    name = ("g++ " if source.endswith(".cpp") else "gcc ") + peer_level
    print_comparison(bench, f"{work}, {level}", name, bench.compare_time(ours, theirs), goal)
    if memory:
        # GCC takes seconds and a tenfold peak, which a few hundred kilobytes don't move.
        print_comparison(bench, "its peak memory", name, bench.compare_memory(ours, theirs, 1),
                         1 / 2, lambda kilobytes: f"{kilobytes / 1024:.1f} MB")


def against_tcc(bench, work, sources, goal=None, memory=False):
    """Compiles the sources one by one at -O0, each side in turn."""
    goal = TCC_GOAL[bench.processor] if goal is None else goal
    ours = [f"{bench.compiler} -O0 -c -o ours.o {source}" for source in sources]
    theirs = [f"tcc -c -o theirs.o {source}" for source in sources]
    print_comparison(bench, work, "tcc", bench.compare_time(ours, theirs), goal)
    if memory:
        print_comparison(bench, "its peak memory", "tcc", bench.compare_memory(ours[0], theirs[0]),
                         TCC_MEMORY_GOAL, lambda kilobytes: f"{kilobytes / 1024:.1f} MB")


def program_c(bench):
    return preprocess(bench, bench.write("program.c", ordinary.c_program(bench.seed, 50000)))


def measure_c(bench):
    source = program_c(bench)
    against_tcc(bench, "50,000 lines of C, -O0", [source], memory=True)
    against_gcc(bench, "50,000 lines of C", source, False, 1 / 8)
    against_gcc(bench, "50,000 lines of C", source, True, 1 / 10)


def measure_zlib(bench):
    against_tcc(bench, "zlib, 15 files, -O0", zlib_files(bench))
    against_tcc(bench, "zlib as one file, -O0", [zlib_one_file(bench)], memory=True)


def measure_tcc(bench):
    """Every row beside tcc, and none of GCC's, which take minutes."""
    against_tcc(bench, "50,000 lines of C, -O0", [program_c(bench)], memory=True)
    measure_zlib(bench)


def measure_cpp(bench):
    source = preprocess(bench, bench.write("program.cpp", ordinary.cpp_program(bench.seed, 20000)))
    against_gcc(bench, "20,000 lines of C++", source, False, 1 / 8)


def measure_empty(bench):
    against_tcc(bench, "an empty source", [bench.write("empty.c", "")], 1)


def measure_function(bench):
    source = preprocess(bench, bench.write("function.c", ordinary.c_function(bench.seed, 5000)))
    against_gcc(bench, "a function of 5,000 statements", source, True, 1, memory=False)


def measure_header(bench):
    header = bench.write("interface.h", ordinary.header(bench.seed, 20000))
    snapshot = f"interface.{bench.processor}"
    bench.run(f"{bench.compiler} -dialect cplus -precompile {snapshot} {header}")
    commands = []
    for included in snapshot, header:
        source = bench.write(f"{included}.cpp", f'#include "{included}"\n'
                             "int Use(Service0& service) { return service.Count() + kLast0; }\n")
        commands.append(f"{bench.compiler} -c -o ours.o {source}")
    print_comparison(bench, "a precompiled header of 20,000 lines", "its text",
                     bench.compare_time(*commands), 1 / 3)


def module_sources(bench, count):
    """The preprocessed sources of a program of so many objects."""
    folder = Path(f"modules{count}")
    (bench.folder / folder).mkdir(exist_ok=True)
    return [preprocess(bench, bench.write(f"{folder}/m{n}.c", text)) for n, text in
            enumerate(ordinary.c_modules(bench.seed, count, FUNCTIONS_PER_OBJECT))]


def compile_modules(bench, count, compiler=None):
    """Compiles a program of so many objects with our compiler, or another, and returns their
    names. Each object is made from the text that our compiler preprocessed."""
    sources = module_sources(bench, count)
    folder = Path(f"modules{count}", compiler.split()[0] if compiler else bench.processor)
    (bench.folder / folder).mkdir(exist_ok=True)
    if compiler:
        texts = [f"../{Path(source).name}" for source in sources]
        outcome = bench.toolchain.execute("run", [*shlex.split(compiler), "-c", *texts],
                                          bench.folder / folder)
        if not outcome.passed:
            sys.exit(f"{compiler}: {outcome}")
    else:
        bench.run(f"{bench.compiler} -O0 -c -o {folder}/ {' '.join(sources)}")
    return " ".join(str(folder / f"{Path(source).stem}.o") for source in sources)


def link_command(bench, count):
    return f"kzld{bench.processor} -o ours {compile_modules(bench, count)}"


def measure_link(bench):
    theirs = ("lld-link /entry:main /subsystem:console /safeseh:no /out:theirs.exe "
              + compile_modules(bench, 400, "clang --target=i686-windows -O0 -w"))
    print_comparison(bench, "linking 20,000 functions in 400 objects, wall time",
                     "lld-link, clang's objects",
                     bench.compare_time(link_command(bench, 400), theirs, wall=True), 1)


def report_growth(benches):
    def cell(bench, larger, smaller):
        ratio = bench.compare_time(larger, smaller).ratio
        return f"{ratio:.1f}" + ("" if ratio <= GROWTH_LIMIT else ", missed")

    print_heading("ten times the", "from", *(bench.processor for bench in benches))
    for dimension in growth.DIMENSIONS:
        sources = [benches[0].write(f"{dimension.write.__name__}{count}{dimension.suffix}",
                                    dimension.write(count))
                   for count in (10 * dimension.count, dimension.count)]
        print_row(dimension.name, dimension.count, *(
            cell(bench, *(f"{bench.compiler} -O0 -c -o ours.o {source}" for source in sources))
            for bench in benches))
    print_row("objects to link", 40, *(
        cell(bench, link_command(bench, 400), link_command(bench, 40)) for bench in benches))


def report_kernels(benches):
    def thousands_executed(bench, kernel, level):
        bench.run(f"{bench.compiler} {level} -o kernel {shlex.quote(str(kernel))}")
        count = next(word for word in bench.run("qorun -count kernel").split() if word.isdigit())
        return round(int(count) / 1000)

    for bench in benches:
        levels = LEVELS[bench.processor]
        print_heading(f"thousands of instructions, {bench.processor}",
                      *(level or "default" for level in levels))
        for kernel in sorted(HERE.glob("kernels/*")):
            print_row(kernel.name, *(thousands_executed(bench, kernel, level) for level in levels))


def report_emulation(benches):
    def millions(value):
        return f"{value / 1e6:.0f} million"

    plugin = emulation.count_plugin(benches[0])
    programs = {workload.name: workload.program(benches[0]) for workload in emulation.WORKLOADS}
    print_heading("guest instructions a second", "for", "qorun", "executed", "qemu-user",
                  "executed", "ratio", "goal")
    for workload in emulation.WORKLOADS:
        for bench in benches:
            processor = bench.processor
            rate = emulation.measure(bench, workload, programs[workload.name],
                                     FULLY_OPTIMIZED[processor], GCC[processor], plugin)
            missed = "" if rate.ratio >= EMULATION_GOAL else ", missed"
            print_row(workload.work, processor, millions(rate.ours), millions(rate.our_count),
                      millions(rate.theirs), millions(rate.their_count), f"{rate.ratio:.3f}",
                      f"at least {EMULATION_GOAL:.3g}{missed}")


# "tcc" picks out the rows of "c" and "zlib" that stand beside tcc, so the default leaves it out.
COMPARISONS = {"c": measure_c, "zlib": measure_zlib, "tcc": measure_tcc, "cpp": measure_cpp,
               "empty": measure_empty, "header": measure_header, "link": measure_link,
               "function": measure_function}
REPORTS = {"growth": report_growth, "kernels": report_kernels, "qorun": report_emulation,
           "ide": ide.report}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="the build folder")
    parser.add_argument("--only", nargs="+", choices=[*COMPARISONS, *REPORTS],
                        default=[name for name in [*COMPARISONS, *REPORTS] if name != "tcc"],
                        help="what to measure; all by default")
    parser.add_argument("--target", choices=LEVELS, help="one processor only")
    parser.add_argument("--runs", type=int, default=3, help="the runs of each comparison")
    parser.add_argument("--seed", type=int, default=1)
    arguments = parser.parse_args()

    benches = [Bench(arguments, processor) for processor in LEVELS
               if arguments.target in (None, processor)]
    comparisons = [COMPARISONS[name] for name in arguments.only if name in COMPARISONS]
    if comparisons:
        print_heading("work", "for", "ours", "peer", "theirs", "ratio", "goal")
    for measure in comparisons:
        for bench in benches:
            measure(bench)
    for name in arguments.only:
        if name in REPORTS:
            REPORTS[name](benches)


if __name__ == "__main__":
    main()
