#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The web page's tests: builds the page (scripts/web.sh), installs the pinned npm packages of
# the browser tests (puppeteer-core drives Debian's Chromium; no browser is downloaded) and
# runs them in headless Chromium against the native program given (default build/rel/torvel).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
native="$(realpath "${1:-$root/build/rel/torvel}")"
if [[ ! -x "$native" ]]; then
  echo "torvel: no native program at $native; build it first (see the README)" >&2
  exit 1
fi
"$root/scripts/deps.sh" --test
"$root/scripts/web.sh" "$root/build/web"

work="$root/build/web-test"
mkdir -p "$work"
cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" \
  "$root/tests/web/browser_test.mjs" "$work/"
if [[ ! -d "$work/node_modules/puppeteer-core" ]] ||
  ! cmp -s "$root/tests/web/package-lock.json" "$work/node_modules/.package-lock.json.torvel"; then
  (cd "$work" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  cp "$root/tests/web/package-lock.json" "$work/node_modules/.package-lock.json.torvel"
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
(cd "$work" && node browser_test.mjs --site "$root/build/web" --torvel "$native" --work "$tmp")
