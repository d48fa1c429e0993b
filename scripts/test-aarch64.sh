#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The ARM64 proof: cross-builds TORVEL for 64-bit ARM Linux (no window, no benchmarks), runs its
# unit and end-to-end tests under qemu-user, and compares the curve export, the pages and the
# traces of the ARM64 program with those of an x86-64 build byte for byte.
#   scripts/test-aarch64.sh X86_TORVEL
# Long double is binary128 on ARM64, so this build uses the software implementation of the
# intermediate format; the comparison shows that it gives the x86 hardware's bits.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=need.sh
. "$root/scripts/need.sh"
need test-aarch64.sh cmake ctest aarch64-linux-gnu-g++ qemu-aarch64
if [[ $# -ne 1 || ! -x "$1" ]]; then
  echo "usage: scripts/test-aarch64.sh X86_TORVEL (the x86-64 program to compare with)" >&2
  exit 2
fi
reference="$1"
jobs="${TORVEL_JOBS:-$(nproc)}"
build="$root/build/aarch64"
emulator=(qemu-aarch64 -L /usr/aarch64-linux-gnu)

echo "== ARM64 cross build (warnings as errors)"
(cd "$root" && cmake --preset aarch64 >/dev/null)
cmake --build "$build" -j"$jobs"
# The ELF machine field (bytes 18 and 19) of an ARM64 program is 0xb7.
[[ "$(od -An -tx1 -j18 -N2 "$build/torvel" | tr -d ' ')" == "b700" ]] || {
  echo "torvel: $build/torvel is not an ARM64 program" >&2
  exit 1
}
echo "== ARM64 tests under qemu-user"
# Debian 12's qemu-user never starts a second thread of a program (it spins where the thread
# should begin), and a forked copy of a test spins the same way, so the aarch64 test preset
# leaves out the two tests that read and write FIFOs from a thread of their own and the one
# that forks a child to write; the x86-64 and sanitizer builds run them.
(cd "$root" && ctest --preset aarch64 -j"$jobs")
echo "== ARM64 against x86-64, byte for byte"
"$root/scripts/compare-builds.sh" "$reference" "$build/torvel" "${emulator[@]}"
