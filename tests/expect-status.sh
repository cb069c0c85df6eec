#!/usr/bin/env bash
# expect-status.sh N COMMAND...: runs the command and succeeds only if it exits with N.
expected=$1
shift
"$@"
actual=$?
[ "$actual" -eq "$expected" ] && exit 0
echo "$1 exited with $actual, not $expected" >&2
exit 1
