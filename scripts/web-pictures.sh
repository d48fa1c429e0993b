#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's pictures of the web page (docs/web-screenshot.png, web-tablet.png,
# web-phone.png), taken in headless Chromium by tests/web/pictures.mjs. Run
# scripts/test-web.sh once first: it installs the pinned npm packages into build/web-test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/web.sh" "$root/build/web" >/dev/null
if [[ ! -d "$root/build/web-test/node_modules/puppeteer-core" ]]; then
  echo "torvel: run scripts/test-web.sh once first (it installs puppeteer-core)" >&2
  exit 1
fi
cp "$root/tests/web/pictures.mjs" "$root/tests/web/support.mjs" "$root/build/web-test/"
cd "$root/build/web-test" && node pictures.mjs --site "$root/build/web" --out "$root/docs"
