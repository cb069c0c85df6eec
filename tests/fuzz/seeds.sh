#!/usr/bin/env bash
# Makes valid inputs for the binary readers in the working folder, with the tools on PATH.
# usage: seeds.sh GROUP, after the fixtures of the tests have been unpacked into ../fixtures
set -euo pipefail
tests=$(cd "$(dirname "$0")/.." && pwd)
fixtures=../fixtures
includes=(-nostdinc -i "$tests/programs" -i "$tests/programs/cpp" -i- -i "$tests/../platform/target/include")

# compile COMPILER OPTION...: some small programs, with debugging information
compile() {
  for source in c/linkage.c cpp/statics.cpp cpp/half-built.cpp c/bitfields.c; do
    "$@" -g -c "${includes[@]}" "$tests/programs/$source"
  done
}

# Runs a test's script for objects that our compilers don't write.
hand_made() {
  PYTHONPATH=$tests/linker/$1/Inputs python3 -B "$tests/linker/$1/Inputs/$2" \
    "$fixtures/linker/$1/$3/objects.py"
}

case $1 in
  ppc)
    compile kzccppc
    for test in damaged xcoff symbolics; do hand_made ppc objects.py $test; done
    rm nested.o
    kzldppc -nodefaults -xml -o library.a object.o statics.o
    kzldppc -nodefaults -G -export all -o packed.so object.o
    kzldppc -nodefaults -G -export all -b -cv 2 -o plain.so module.o
    echo 'int exported(void); int (*user)(void) = exported; void f(void); void g(void) { f(); }' > user.c
    kzccppc -nostdinc -c user.c
    ;;
  x86)
    compile kzccx86 -O1
    for test in damaged exports; do hand_made x86 coff.py $test; done
    kzldx86 -nodefaults -xml -o library.a f.o statics.o
    kzldx86 -nodefaults -G -noentry -o imports.so f.o
    echo 'int f(void) { static struct S { int a : 3; enum { e } b[2]; } s; return s.a; }' > small.c
    kzccx86 -nostdinc -g -c small.c
    ;;
  precompiled)
    headers=$fixtures/compiler/frontend/precompiled/programs
    for header in plain.h classes.hpp objects.h; do
      kzccppc -i "$headers" "${includes[@]}" -precompile "$header.pre" "$headers/$header"
    done
    echo '#include "input.pre"' > user.cpp
    ;;
  ide)
    vorrelseeds "$(command -v kzccx86)"
    cp ../../ide/settings/about/stampsound.aiff .
    # The animation's head and its first frames, and its end.
    python3 -c '
import struct, sys
data, out, at = open(sys.argv[1], "rb").read(), b"", 0
while at + 8 <= len(data):
    size = 8 + struct.unpack_from(">I", data, at + 4)[0]
    if out and len(out) + size > 30000:
        break
    out, at = out + data[at:at + size], at + size
open("about.vide", "wb").write(out + b"end \0\0\0\0")' ../../ide/settings/about/about.vide
    ;;
  resources)
    echo "resource('ICON', 1, \"one\") { 1, \"text\" } resource('DATA', 2, \"\") { 2 }" > two.r
    kzqores -o two.rsrc two.r
    { echo program && cat two.rsrc; } > program.rsrc
    echo "resource('COPY', 1, \"\") { import(\"input.rsrc\", 'ICON', \"one\") }" > user.r
    ;;
esac
