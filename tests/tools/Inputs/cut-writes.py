"""cut-writes.py [--interrupt STATUS | --fail ERROR] [--hidden] COMMAND...: cuts a tool's writes short.

Runs COMMAND in the working folder once to learn what it writes there, then again, stopped by a
signal at its first, its middle and its last write to a file of the folder: once where the outputs
of an earlier run lie, and once without them. strace injects the signal.

Killed (the default), the run must leave every name in the folder holding what it held before or
the whole output of the first run (time stamps aside), and no other name. Interrupted (--interrupt), it must end with
STATUS (negative for a signal; 1 also asks for the "User Canceled" message) and leave no new output:
each name holds what it held before, or nothing. With --hidden a kill may also leave a hidden
file, which an interrupt must not.

With --fail, the command runs once more without its outputs, its first write into the folder fails
with the errno ERROR, and it must leave nothing behind; its messages and its status are passed on.
"""
import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time


def snapshot(identities=None):
    """The contents of the folder's files, and in `identities` when each was last written."""
    files = {}
    for name in os.listdir("."):
        if os.path.isfile(name) and not os.path.islink(name):
            with open(name, "rb") as file:
                files[name] = file.read()
                status = os.fstat(file.fileno())
            if identities is not None:
                identities[name] = (status.st_ino, status.st_mtime_ns)
    return files


def restore(files):
    for name in set(snapshot()) - set(files):
        os.unlink(name)
    for name, contents in files.items():
        with open(name, "wb") as file:
            file.write(contents)


def writes_into_folder(command):
    """The numbers, as strace counts a process's writes, of those into a file of this folder."""
    with tempfile.NamedTemporaryFile("r") as log:
        run = subprocess.run(["strace", "-f", "-qq", "-y", "-e", "trace=write", "-o", log.name,
                              *command], stdin=subprocess.DEVNULL, capture_output=True)
        if run.returncode != 0:
            sys.exit(f"{command[0]} failed:\n{run.stderr.decode()}")
        lines = log.read().splitlines()
    pids = {line.split()[0] for line in lines}
    if len(pids) != 1:
        sys.exit(f"{command[0]} runs as {len(pids)} processes; strace counts writes for each")
    folder = re.escape(os.getcwd() + "/")
    return [number for number, line in enumerate(lines, 1)
            if re.search(rf" write\(\d+<{folder}", line)]


def holds_unnamed_files():
    try:
        os.close(os.open(".", os.O_TMPFILE | os.O_RDWR))
        return True
    except OSError:
        return False


def cut(command, number, injection):
    return subprocess.run(["strace", "-f", "-qq", "-o", os.devnull, "-e", "trace=write",
                           "-e", f"inject=write:{injection}:when={number}", *command],
                          stdin=subprocess.DEVNULL, capture_output=True, text=True)


def fail(command, number, error, without):
    restore(without)
    run = cut(command, number, f"error={error}")
    sys.stdout.write(run.stdout)
    sys.stderr.write(run.stderr)
    if snapshot() != without:
        sys.exit(f"{command[0]} left an output after its first write failed")
    sys.exit(run.returncode)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--interrupt", type=int, metavar="STATUS")
    parser.add_argument("--fail", metavar="ERROR")
    parser.add_argument("--hidden", action="store_true")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    arguments = parser.parse_args()
    command, interrupted = arguments.command, arguments.interrupt

    written, rewritten = {}, {}
    before = snapshot(written)
    numbers = writes_into_folder(command)
    whole = snapshot(rewritten)
    outputs = {name for name in whole if rewritten[name] != written.get(name)}
    stamped = {}

    def is_whole(name, contents):
        if name not in outputs or len(contents) != len(whole[name]):
            return False
        if contents == whole[name]:
            return True
        if not stamped:
            # Another run in another second shows where the outputs hold a time stamp.
            restore(before)
            time.sleep(1 - time.time() % 1)
            writes_into_folder(command)
            stamped.update({name: [a != b for a, b in zip(whole[name], contents)]
                            for name, contents in snapshot().items() if name in outputs})
        stamps = stamped.get(name, [])
        return len(stamps) == len(contents) and all(
            a == b or stamp for a, b, stamp in zip(contents, whole[name], stamps))
    if not numbers or not outputs:
        sys.exit(f"{command[0]} wrote no file into the folder")
    earlier = dict(before, **{name: b"an earlier " + name.encode() for name in outputs})
    without = {name: contents for name, contents in before.items() if name not in outputs}
    if arguments.fail:
        fail(command, numbers[0], arguments.fail, without)

    # Where the file system can't make a file without a name, a kill may leave a hidden one.
    hidden = set() if holds_unnamed_files() and not arguments.hidden else {"."}
    if interrupted is not None:
        hidden = set()
    faults = []
    for number in sorted({numbers[0], numbers[len(numbers) // 2], numbers[-1]}):
        for start, state in ((earlier, "over earlier outputs"), (without, "without outputs")):
            restore(start)
            action = "INT" if interrupted is not None else "KILL"
            run = cut(command, number, f"signal={action}")
            after = snapshot()
            at = f"{action} at write {number} of {numbers[-1]}, {state}"
            expected = -signal.SIGKILL if interrupted is None else interrupted
            if run.returncode != expected:
                faults.append(f"{at}: status {run.returncode}\n{run.stderr}")
            if interrupted == 1 and "User Canceled" not in run.stderr:
                faults.append(f"{at}: no cancellation in\n{run.stderr}")
            for name in sorted(set(after) | set(start)):
                held, now = start.get(name), after.get(name)
                if now == held or (interrupted is not None and now is None):
                    continue
                if interrupted is None and now is not None and is_whole(name, now):
                    continue
                if held is None and name[0] in hidden:
                    continue
                size = "nothing" if now is None else f"{len(now)} bytes"
                faults.append(f"{at}: '{name}' holds {size}, of {len(whole.get(name, b''))}")
    restore(whole)
    if faults:
        sys.exit("\n".join(faults))


main()
