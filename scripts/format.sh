#!/usr/bin/env bash
# Formats the suite's own C++; with --check, only fails if that would change anything.
# Code that our compilers compile is in their dialect and keeps its hand layout.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(-i)
[ "${1:-}" = --check ] && mode=(--dry-run --Werror)
git ls-files '*.cpp' '*.h' |
  grep -vE '^(examples/|tests/programs/|platform/target/(include|runtime)/)|/Inputs/' |
  xargs -r -n 16 -P "$(nproc)" clang-format "${mode[@]}"
