#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs clang-tidy with the repository's .clang-tidy over the program's sources and tools, from
# the compilation database of a configured build: scripts/tidy.sh [BUILD_DIR] (default
# build/test). Any finding fails the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=need.sh
. "$root/scripts/need.sh"
need tidy.sh run-clang-tidy clang-tidy
build="${1:-$root/build/test}"
if [[ ! -f "$build/compile_commands.json" ]]; then
  echo "torvel: $build has no compile_commands.json; configure it first (cmake --preset test)" >&2
  exit 1
fi
log="$(mktemp "${TMPDIR:-/tmp}/torvel-tidy.XXXXXX")"
trap 'rm -f "$log"' EXIT
if ! run-clang-tidy -p "$build" -quiet -j "${TORVEL_JOBS:-$(nproc)}" "^$root/(src|tools)/" >"$log" 2>&1; then
  grep -E 'warning:|error:' "$log" | sort -u >&2 || cat "$log" >&2
  echo "torvel: clang-tidy found problems (above)" >&2
  exit 1
fi
echo "== clang-tidy: no findings"
