#!/usr/bin/env bash
# lit.sh BUILD-FOLDER TEST...: runs tool tests against the tools of a build folder.
set -euo pipefail
llvm=${LLVM_ROOT:-/usr/lib/llvm-14}
build=$(realpath "$1")
shift
exec /usr/bin/python3 -B "$llvm/build/utils/lit/lit.py" --succinct --verbose --no-progress-bar \
  --param build="$build" --param llvm="$llvm/bin" "$@"
