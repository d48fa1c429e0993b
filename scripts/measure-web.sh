#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The web page's figures of docs/speed.md: builds it, then measures load to title and the step
# rate in headless Chromium (tests/web/measure.mjs). With --pictures it takes the README's
# pictures of the page instead (docs/web-screenshot.png, web-tablet.png, web-phone.png, by
# tests/web/pictures.mjs). Run scripts/test-web.sh once first: it installs the pinned npm
# packages into build/web-test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [[ $# -gt 1 || ($# -eq 1 && $1 != --pictures) ]]; then
  echo "usage: scripts/measure-web.sh [--pictures]" >&2
  exit 2
fi
"$root/scripts/web.sh" "$root/build/web" >/dev/null
if [[ ! -d "$root/build/web-test/node_modules/puppeteer-core" ]]; then
  echo "torvel: run scripts/test-web.sh once first (it installs puppeteer-core)" >&2
  exit 1
fi
cp "$root/tests/web/measure.mjs" "$root/tests/web/pictures.mjs" "$root/tests/web/support.mjs" \
  "$root/build/web-test/"
cd "$root/build/web-test"
if [[ $# -eq 1 ]]; then
  node pictures.mjs --site "$root/build/web" --out "$root/docs"
  exit
fi
node measure.mjs "$root/build/web"
for f in "$root"/build/web/*; do
  printf '%-20s %8d bytes, %8d gzip -9\n' "$(basename "$f")" "$(stat -c %s "$f")" "$(gzip -9c "$f" | wc -c)"
done
