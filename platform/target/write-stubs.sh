#!/usr/bin/env bash
# write-stubs.sh QORUN FILE: writes a C source that exports an empty function for each of qorun's.
set -euo pipefail
{
  echo '#pragma export on'
  "$1" -exports | sed 's/.*/void &(void) {}/'
} >"$2"
