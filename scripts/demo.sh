#!/usr/bin/env bash
# demo.sh BUILD-FOLDER: builds and runs the examples for both processors, showing each command.
set -euo pipefail
build=$(realpath "$1")
examples=$(realpath "$(dirname "$0")/../examples")

show() {
  echo "\$ $*"
  "$@"
}

mkdir -p "$build/demo"
cd "$build/demo"
cp "$examples/hello.c" "$examples/shapes.cpp" .
for processor in ppc x86; do
  echo
  show . "../env-$processor.sh"
  for source in hello.c shapes.cpp; do
    show "kzcc$processor" -O2 -o "${source%.*}" "$source"
    show qorun "${source%.*}"
  done
done
