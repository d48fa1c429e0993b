#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The web page's tests: builds the page (scripts/web.sh), installs the pinned npm packages of
# the browser tests (puppeteer-core drives Debian's Chromium; no browser is downloaded) and
# runs them in headless Chromium against the native program given: scripts/test-web.sh
# [TORVEL]. Without one it takes the test build's program (build/test/torvel, as
# `scripts/test.sh web` makes it), else the release build's (build/release/torvel).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [[ $# -gt 1 ]]; then
  echo "usage: scripts/test-web.sh [TORVEL]" >&2
  exit 2
fi
if [[ $# -eq 1 ]]; then
  native="$1"
  [[ -x "$native" ]] || {
    echo "test-web.sh: $native is no program to run" >&2
    exit 1
  }
else
  native=
  for candidate in "$root/build/test/torvel" "$root/build/release/torvel"; do
    [[ -x "$candidate" ]] && native="$candidate" && break
  done
  [[ -n "$native" ]] || {
    echo "test-web.sh: no native program built: run scripts/test.sh web (it builds build/test/torvel" \
      "first) or cmake --preset release && cmake --build --preset release" >&2
    exit 1
  }
fi
native="$(realpath "$native")"
"$root/scripts/deps.sh" --test
# shellcheck source=need.sh
. "$root/scripts/need.sh"
need test-web.sh npm node chromium
"$root/scripts/web.sh" "$root/build/web"

work="$root/build/web-test"
mkdir -p "$work"
cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" \
  "$root"/tests/web/*.mjs "$root/src/platform/web/one-file-page.mjs" "$work/"
if [[ ! -d "$work/node_modules/puppeteer-core" ]] ||
  ! cmp -s "$root/tests/web/package-lock.json" "$work/node_modules/.package-lock.json.torvel"; then
  (cd "$work" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  cp "$root/tests/web/package-lock.json" "$work/node_modules/.package-lock.json.torvel"
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
(cd "$work" && node browser_test.mjs --site "$root/build/web" --torvel "$native" --work "$tmp")
