"""Compiles, links and runs programs with the tools of a build folder."""
import os
import shlex
import subprocess
from dataclasses import dataclass

# Every distinct optimization level of each compiler.
LEVELS = {
    "ppc": ["-O0", "-O1", "-O2", "-O4", "-O5", "-O6", "-O7", "-O7 -Os"],
    "x86": ["", "-O0", "-O1", "-O2", "-Os", "-Op"],
}

# The other options that change the code.
_PASSES = ["cse", "loopinvariants", "propagation", "deadstore", "strength", "deadcode", "lifetimes"]
VARIANTS = {
    "ppc": ["", "-g", "-O7 -inline off", "-O7 -inline auto", "-O0 -opt peep", "-O0 -opt schedule601",
            "-O7 -opt schedule603", "-O7 -opt schedule604", "-O0 -opt global"]
           + [f"-O0 -opt global,speed,{name}" for name in _PASSES],
    "x86": ["-g", "-O2 -g", "-O2 -inline off", "-O2 -inline auto", "-O0 -opt color",
            "-O0 -opt intrinsics"]
           + [f"-O0 -opt speed,{name}" for name in _PASSES],
}

TIME_LIMIT = 120


@dataclass
class Outcome:
    stage: str   # "build" or "run"
    status: int  # negative for a signal; None when the time ran out
    output: str

    @property
    def passed(self):
        return self.stage == "run" and self.status == 0

    def __str__(self):
        ending = "timed out" if self.status is None else f"ended with status {self.status}"
        return f"the {self.stage} {ending}\n{self.output}"


class Toolchain:
    def __init__(self, build, processor):
        self.processor = processor
        script = shlex.quote(os.path.join(os.path.abspath(build), f"env-{processor}.sh"))
        listing = subprocess.check_output(["bash", "-c", f". {script} && env -0"], text=True)
        self.environment = dict(line.split("=", 1) for line in listing.split("\0") if line)

    def execute(self, stage, command, folder):
        try:
            done = subprocess.run(command, cwd=folder, env=self.environment, timeout=TIME_LIMIT,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True, errors="replace")
            return Outcome(stage, done.returncode, done.stdout)
        except subprocess.TimeoutExpired:
            return Outcome(stage, None, "")

    def build_and_run(self, sources, options, folder):
        """Builds "program" in the folder from the sources, with a text of options, and runs it."""
        command = [f"kzcc{self.processor}", *shlex.split(options), "-o", "program", *sources]
        built = self.execute("build", command, folder)
        return built if built.status != 0 else self.execute("run", ["qorun", "program"], folder)
