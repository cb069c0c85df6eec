"""mutate.py COUNT COMMAND FILE...: cuts or corrupts each file COUNT times, as the file "mutant".

The command must then either write "out", or fail with a message and status 1 and leave none.
"""
import os
import random
import subprocess
import sys

random.seed(1)
for path in sys.argv[3:]:
    original = open(path, "rb").read()
    for attempt in range(int(sys.argv[1])):
        data = bytearray(original)
        if attempt % 5 == 0:
            del data[random.randrange(8, len(data)):]
        for _ in range(attempt % 5):
            data[random.randrange(4, len(data))] = random.choice([0, 1, 4, 0x45, 0x80, 0xFF])
        open("mutant", "wb").write(data)
        done = subprocess.run(sys.argv[2].split(), capture_output=True)
        assert done.returncode in (0, 1), (path, attempt, done)
        assert os.path.exists("out") == (done.returncode == 0), (path, attempt, done)
        if done.returncode == 0:
            os.remove("out")
        else:
            assert b"Linker Error" in done.stderr and b"Sanitizer" not in done.stderr, (path, done)
