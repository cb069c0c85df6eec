"""check-options.py PROBE TABLE: checks what command lines do, in the working directory.

Each row of the table is "OPTIONS => EXPECTATIONS". The expectations are all that differs from a run
without options, separated by " ; ":

  name=value ...    settings; $NAME stands for the words of an earlier line "NAME := ..."
  #text             a line of the prefix text
  link ARGUMENTS    the arguments that the linker gets ahead of the object
  warning TEXT      a usage warning that holds the text
  error TEXT        a usage error that holds the text, and status 1
"""
import os
import re
import shlex
import string
import subprocess
import sys

probe, table = sys.argv[1:]


def run(options):
    result = subprocess.run([probe, "-nostdinc", "x.c", *shlex.split(options)], text=True,
                            capture_output=True, env={**os.environ, "QOTOOLS": os.getcwd()})
    return result.returncode, set(result.stdout.splitlines()), result.stderr


def check(options, expectations):
    wanted, messages, status = set(), [], 0
    for item in filter(None, expectations.split(" ; ")):
        kind, _, text = item.partition(" ")
        if kind in ("warning", "error"):
            messages.append(f"Usage {kind.title()}:\n[^\0]*{re.escape(text)}")
            status |= kind == "error"
        else:
            wanted |= {item} if kind == "link" or kind[0] == "#" else set(item.split())
    code, lines, errors = run(options)
    if (code == status and lines - defaults == wanted and errors.count("###") == len(messages)
            and all(re.search(message, errors) for message in messages)):
        return True
    print(f"{options}: status {code}, {sorted(lines - defaults)}\n{errors}wanted {expectations}\n")
    return False


with open("x.c", "w") as source:
    source.write("settings\n")
for linker in ("kzldppc", "kzldx86"):
    with open(linker, "w") as script:
        script.write('#!/bin/bash\necho link "${@:1:$#-3}"\n')
    os.chmod(linker, 0o755)

defaults = run("")[1]
names, results = {}, []
for line in open(table).read().splitlines():
    if match := re.fullmatch(r"(\w+) := (.*)", line):
        names[match[1]] = string.Template(match[2]).substitute(names)
    elif match := re.fullmatch(r"(.*?) *=> ?(.*)", line):
        results.append(check(match[1], string.Template(match[2]).substitute(names)))
sys.exit(0 if results and all(results) else 1)
