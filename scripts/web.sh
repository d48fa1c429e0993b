#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds TORVEL's web page with Debian's emscripten (installing it and Node first, when they are
# missing) into build/web/ (or the folder given):
# index.html, its script and style, torvel.js and torvel.wasm, the demonstration data, plus
# torvel-curve.js and torvel-curve.wasm for `node torvel-curve.js curve ...`. The folder is
# static: copy it to any web server, into any sub-folder. torvel.html there is the page in one
# file, for a disk or a file share.
#
# Emscripten builds its system libraries on first use. Debian's own cache is read-only, so
# they go to a cache of ours (build/emscripten-cache, or $EM_CACHE); the first build takes a
# few minutes longer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/web}"
jobs="${TORVEL_JOBS:-$(nproc)}"
[[ $jobs -gt 8 ]] && jobs=8

"$root/scripts/deps.sh" --web
# shellcheck source=need.sh
. "$root/scripts/need.sh"
need_from="scripts/deps.sh --web" need web.sh cmake emcmake emcc node

export EM_CACHE="${EM_CACHE:-$root/build/emscripten-cache}"
export EM_FROZEN_CACHE=
# Emscripten's JavaScript tools need Debian's node modules (acorn), which a Node from
# elsewhere does not look for.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
mkdir -p "$EM_CACHE"
out="$(mkdir -p "$out" && cd "$out" && pwd)"

cd "$root"
cmake --preset web -DTORVEL_WEB_OUTPUT="$out" >/dev/null
cmake --build --preset web -j"$jobs"
echo "torvel: the page is in $out"
