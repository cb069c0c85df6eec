"""Compiles a file and compares the messages with those that its comments expect.

    check-diagnostics.py COMPILER [OPTION...] FILE

A line that must get a message ends in "// error: TEXT" or "// warning: TEXT", where TEXT is a part
of the message. Any other message, a missing one or a wrong exit status fails the test.
"""
import re
import subprocess
import sys

EXPECTATION = re.compile(r"/[/*] (error|warning): (.*?)\s*(?=// |\*/|$)")
MESSAGE = re.compile(
    r'^### \S+ Compiler (Error|Warning):\n((?:.*\n)+?)File ".*?"; Line (\d+)', re.MULTILINE)


def expected_messages(path):
    with open(path, encoding="latin-1") as source:
        return [(number, kind, text) for number, line in enumerate(source, 1)
                for kind, text in EXPECTATION.findall(line)]


def reported_messages(output):
    # The quoted source line and its carets start with a tab.
    return [(int(number), kind.lower(),
             " ".join(line.removeprefix("# ") for line in body.splitlines()
                      if not line.startswith(("#\t", "#-"))))
            for kind, body, number in MESSAGE.findall(output)]


def main(compiler, *arguments):
    path = arguments[-1]
    run = subprocess.run([compiler, "-nocodegen", "-nostdinc", "-x", *arguments],
                         capture_output=True, encoding="latin-1")
    expected = expected_messages(path)
    reported = reported_messages(run.stderr)
    problems = []
    for number, kind, text in expected:
        match = next((m for m in reported if m[:2] == (number, kind) and text in m[2]), None)
        if match:
            reported.remove(match)
        else:
            problems.append(f"{path}:{number}: missing {kind}: {text}")
    problems += [f"{path}:{number}: unexpected {kind}: {text}" for number, kind, text in reported]
    if run.returncode != int(any(kind == "error" for _, kind, _ in expected)):
        problems.append(f"{path}: exit status {run.returncode}\n{run.stderr[-2000:]}")
    sys.exit("\n".join(problems) or None)


main(*sys.argv[1:])
