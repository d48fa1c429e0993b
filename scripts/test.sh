#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the sources, builds TORVEL and runs every test, in stages (scripts/test.sh --list names
# them): the sources' licence lines and formatting; the release build with its unit and
# end-to-end tests; the web page against it in headless Chromium; the benchmarks once (as a smoke
# run); clang-tidy; the install layout and the Debian package; a build with the software
# arithmetic and one where long double is double, each compared with the release build; an ARM64
# build run under qemu-user and compared with it; the tests under AddressSanitizer and
# UndefinedBehaviorSanitizer; and the fuzzers. Installs missing Debian packages first.
#   scripts/test.sh             every stage, as CI runs it
#   scripts/test.sh STAGE...    only those stages (and the build they need), in the usual order
#   scripts/test.sh --list      the stages
# TORVEL_JOBS sets the parallel jobs (default: all cores); TORVEL_FUZZ_SECONDS the time each
# fuzzer runs (default 10).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${TORVEL_JOBS:-$(nproc)}"
# shellcheck source=need.sh
. "$root/scripts/need.sh"

stages=(sources build tests web bench tidy package software-ext long-double-64 aarch64 asan-ubsan fuzz)
declare -A about=(
  [sources]="licence lines, formatting and the arithmetic's place in the sources"
  [build]="the release build with the tests and benchmarks, warnings as errors (build/test)"
  [tests]="the unit and end-to-end tests of the release build, the window's under Xvfb"
  [web]="the web page in headless Chromium against the release build"
  [bench]="the benchmarks once, as a smoke run"
  [tidy]="clang-tidy over the sources"
  [package]="the install layout, the manual page and the Debian package"
  [software-ext]="the software arithmetic: its build, its tests, its bytes against the release build"
  [long-double-64]="long double as double: its build, its tests, its bytes against the release build"
  [aarch64]="the ARM64 cross build: its tests under qemu-user, its bytes against the release build"
  [asan-ubsan]="the tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  [fuzz]="the fuzzers, a few seconds each"
)
# The stages that use the release build: asking for one of them builds it first.
declare -A uses_build=([tests]=1 [web]=1 [bench]=1 [tidy]=1 [package]=1 [software-ext]=1
  [long-double-64]=1 [aarch64]=1)

usage() {
  echo "usage: scripts/test.sh [--list | STAGE...]" >&2
  exit 2
}

# The window's tests need an X server: a virtual one for the stage when there is no display.
# It lives as long as the stage's shell.
with_display() {
  [[ -n "${DISPLAY:-}" ]] && return 0
  need test.sh Xvfb
  local n
  for n in $(seq 90 120); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    export DISPLAY=":$n"
    for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$n ]] && return 0; sleep 0.1; done
    break
  done
  echo "test.sh: no X server could be started for the window's tests" >&2
  exit 1
}

# A configured preset built: build_preset PRESET
build_preset() {
  need test.sh cmake make g++ pkg-config
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j"$jobs"
}

# The tests of a built preset: run_tests PRESET
run_tests() {
  need test.sh ctest xdotool bash
  with_display
  ctest --preset "$1" -j"$jobs"
}

stage_sources() { "$root/scripts/check-sources.sh"; }
stage_build() { build_preset test; }
stage_tests() { run_tests test; }
stage_web() { "$root/scripts/test-web.sh" "$root/build/test/torvel"; }
stage_bench() { "$root/build/test/torvel_bench" --benchmark_min_time=0.01 >/dev/null; }
stage_tidy() { "$root/scripts/tidy.sh" "$root/build/test"; }
stage_package() { "$root/scripts/check-package.sh" "$root/build/test"; }

# A build with another arithmetic: its own tests, then the curve export, pages and traces, which
# must be the release build's byte for byte. other_arithmetic PRESET
other_arithmetic() {
  build_preset "$1"
  run_tests "$1"
  echo "== $1 against the release build, byte for byte"
  "$root/scripts/compare-builds.sh" "$root/build/test/torvel" "$root/build/$1/torvel"
}
# The software implementation of the intermediate format, forced on this machine.
stage_software-ext() { other_arithmetic software-ext; }
# Where long double is plain double (MSVC, Apple silicon), imitated with -mlong-double-64.
stage_long-double-64() { other_arithmetic long-double-64; }
# A second architecture, cross-built and run under qemu-user.
stage_aarch64() { "$root/scripts/test-aarch64.sh" "$root/build/test/torvel"; }
stage_asan-ubsan() {
  build_preset asan-ubsan
  run_tests asan-ubsan
}
stage_fuzz() { "$root/scripts/fuzz.sh" "${TORVEL_FUZZ_SECONDS:-10}"; }

declare -A chosen=()
if [[ $# -eq 0 ]]; then
  for s in "${stages[@]}"; do chosen[$s]=1; done
else
  for arg in "$@"; do
    case "$arg" in
      --list)
        [[ $# -eq 1 ]] || usage
        for s in "${stages[@]}"; do printf '%-15s %s\n' "$s" "${about[$s]}"; done
        exit 0
        ;;
      -h | --help) usage ;;
    esac
    if [[ -z "${about[$arg]+set}" ]]; then
      echo "test.sh: there is no stage '$arg'; scripts/test.sh --list names them" >&2
      exit 2
    fi
    chosen[$arg]=1
    [[ -n "${uses_build[$arg]+set}" ]] && chosen[build]=1
  done
fi

cd "$root"
"$root/scripts/deps.sh" --test || {
  echo "test.sh: installing the packages the tests need failed" >&2
  exit 1
}

for s in "${stages[@]}"; do
  [[ -n "${chosen[$s]+set}" ]] || continue
  echo "== $s: ${about[$s]}"
  started=$SECONDS
  # Each stage in a shell of its own, so that its first failing command ends it and this loop
  # can say which stage it was. (Under `||` or `if` errexit would be off inside it.)
  set +e
  (
    set -e
    "stage_$s"
  )
  status=$?
  set -e
  if [[ $status -ne 0 ]]; then
    echo "test.sh: the stage '$s' failed (status $status)" >&2
    exit 1
  fi
  echo "== $s: passed in $((SECONDS - started)) s"
done
if [[ $# -eq 0 ]]; then
  echo "== all tests passed"
else
  echo "== the stages asked for passed: $*"
fi
