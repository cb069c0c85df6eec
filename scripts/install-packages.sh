#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, if any is missing.
set -euo pipefail

packages=(
  # The build
  cmake ninja-build g++ pkg-config ccache clang-format clang-tidy
  # qorun
  libunicorn-dev
  # Windows
  qt6-base-dev qt6-qpa-plugins qt6-wayland fonts-dejavu-core
  # Tests
  libgtest-dev python3 llvm-14 llvm-14-tools attr strace xvfb xauth xdotool xclip x11-utils gdb afl++
  libclang-rt-14-dev
  # Measuring the speed
  valgrind linux-perf
  # Oracles and peers
  clang lld tcc binutils qemu-user csmith libcsmith-dev gcc-12-source xz-utils time
  gcc-powerpc-linux-gnu libc6-dev-powerpc-cross gcc-i686-linux-gnu libc6-dev-i386-cross
)

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  echo "This is not a Debian system. The build needs the equivalents of these packages:"
  echo "  ${packages[*]}"
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  state=$(dpkg-query --show --showformat='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$state" = installed ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing ${missing[*]}"
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install --yes --no-install-recommends "${missing[@]}"
