#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds TORVEL (installing missing Debian packages first) and runs it with the given options.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" >/dev/null
exec "$root/build/release/torvel" "$@"
