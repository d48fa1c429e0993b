#!/usr/bin/env bash
# Builds TORVEL (installing missing Debian packages first) and runs it with the given options.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DTORVEL_BUILD_TESTS=OFF \
  -DTORVEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build/release" --target torvel -j"$(nproc)" >/dev/null
exec "$root/build/release/torvel" "$@"
