#!/usr/bin/env python3
"""damage.py FILE COMMAND...: the command lists cut and changed copies of the file, or says why not."""
import random
import subprocess
import sys

whole = open(sys.argv[1], "rb").read()
rng = random.Random(1)
copies = [whole[:rng.randrange(8, len(whole))] for _ in range(40)]
for _ in range(200):
    copies.append(bytearray(whole))
    copies[-1][rng.randrange(8, len(whole))] = rng.choice([0, 1, 0x7F, 0x80, 0xFF])

refused = 0
for copy in copies:
    open("damaged", "wb").write(copy)
    done = subprocess.run(sys.argv[2:] + ["damaged"], capture_output=True, timeout=60)
    assert done.returncode == 0 or (done.returncode == 1 and b"Disassembler Error" in done.stderr), done
    refused += done.returncode
assert refused >= 20
