"""The lit configuration: every *.test file is a bash script of RUN lines.

The suite's tools, the test programs, FileCheck, split-file, not and LLVM's object tools are on PATH.
  %build   the build folder; ". %build/env-ppc.sh" selects a target's headers and libraries
  %python  the Python that runs lit
  %status N COMMAND...   runs the command and fails unless it exits with N
  %diagnose COMPILER OPTION... FILE   checks the messages against the file's "// error: TEXT" comments
A test that limits the tools' address space is UNSUPPORTED on a sanitized build, whose runtime
reserves terabytes of it.
"""
import os
import re
import sys

import lit.formats

build = lit_config.params["build"]
here = os.path.dirname(os.path.abspath(__file__))

config.name = "Tarnwick"
config.test_format = lit.formats.ShTest(execute_external=True)
config.suffixes = [".test"]
config.excludes = ["Inputs"]
config.test_source_root = here
config.test_exec_root = os.path.join(build, "test-output")

config.environment["PATH"] = os.pathsep.join(
    [f"{build}/bin", f"{build}/test-bin", lit_config.params["llvm"], os.environ["PATH"]])
config.environment["LC_ALL"] = "C"
config.environment["PYTHONDONTWRITEBYTECODE"] = "1"
config.substitutions += [
    ("%diagnose", f"{sys.executable} {os.path.join(here, 'compiler', 'check-diagnostics.py')}"),
    ("%build", build),
    ("%python", sys.executable),
    ("%status", os.path.join(here, "expect-status.sh")),
]

with open(os.path.join(build, "CMakeCache.txt")) as cache:
    if re.search(r"^TARNWICK_SANITIZE:STRING=.", cache.read(), re.M):
        config.available_features.add("sanitized")
