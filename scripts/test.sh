#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the sources (licence lines, formatting), builds TORVEL and runs every test: the unit
# and end-to-end tests of the release build, the web page against it in headless Chromium, the benchmarks once (as a smoke run), a build with
# the software arithmetic and one where long double is double, each compared with it, an ARM64
# build run under qemu-user and compared with it, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the fuzzers. Installs missing Debian packages first.
# TORVEL_JOBS sets the parallel jobs (default: all cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${TORVEL_JOBS:-$(nproc)}"
"$root/scripts/deps.sh" --test

# The window's tests need an X server: start a virtual one when there is no display.
if [[ -z "${DISPLAY:-}" ]]; then
  for n in $(seq 90 120); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    export DISPLAY=":$n"
    for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
    break
  done
fi

cd "$root"
echo "== the sources"
"$root/scripts/check-sources.sh"
echo "== release build (warnings as errors)"
cmake --preset test >/dev/null
cmake --build --preset test -j"$jobs"
echo "== tests"
ctest --preset test -j"$jobs"
echo "== the web page in headless Chromium"
"$root/scripts/test-web.sh" "$root/build/test/torvel"
echo "== benchmarks (smoke run)"
"$root/build/test/torvel_bench" --benchmark_min_time=0.01 >/dev/null
echo "== static analysis"
"$root/scripts/tidy.sh" "$root/build/test"
echo "== install layout and Debian package"
"$root/scripts/check-package.sh" "$root/build/test"

# The software implementation of the intermediate format, forced on this machine: its own tests,
# then the curve export, pages and traces, which must be the hardware build's byte for byte.
echo "== software-arithmetic build"
cmake --preset software-ext >/dev/null
cmake --build --preset software-ext -j"$jobs"
echo "== tests of the software-arithmetic build"
ctest --preset software-ext -j"$jobs"
echo "== software against hardware arithmetic, byte for byte"
"$root/scripts/compare-builds.sh" "$root/build/test/torvel" "$root/build/software-ext/torvel"

# Where long double is plain double (MSVC, Apple silicon), imitated here with -mlong-double-64:
# the software arithmetic again, with its tests and the same bytes.
echo "== build with long double as double"
cmake --preset long-double-64 >/dev/null
cmake --build --preset long-double-64 -j"$jobs"
echo "== tests of the build with long double as double"
ctest --preset long-double-64 -j"$jobs"
echo "== long double as double against x87, byte for byte"
"$root/scripts/compare-builds.sh" "$root/build/test/torvel" "$root/build/long-double-64/torvel"

# A second architecture: ARM64, cross-built and run under qemu-user, must give the x86-64
# build's curve export, pages and traces byte for byte.
"$root/scripts/test-aarch64.sh" "$root/build/test/torvel"

echo "== sanitizer build"
cmake --preset asan-ubsan >/dev/null
cmake --build --preset asan-ubsan -j"$jobs"
echo "== tests under the sanitizers"
ctest --preset asan-ubsan -j"$jobs"
echo "== fuzzing (a few seconds per target)"
"$root/scripts/fuzz.sh" "${TORVEL_FUZZ_SECONDS:-10}"
echo "== all tests passed"
