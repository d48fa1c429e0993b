#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages TORVEL needs to build, run and test, when any is missing: every
# program the scripts call beyond what a minimal Debian 12 has (git included, for the checks of
# the sources). Runs apt-get as root, through sudo otherwise; says clearly what to do when
# neither works.
#   --web   also what the web page needs: emscripten and Node (scripts/web.sh)
#   --test  also what the tests need, the browser tests' Chromium and npm included
set -euo pipefail
if [[ $# -gt 1 || ( $# -eq 1 && "$1" != --web && "$1" != --test ) ]]; then
  echo "usage: scripts/deps.sh [--web | --test]" >&2
  exit 2
fi

packages=(g++ cmake make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  libpng-dev libgif-dev libsdl2-dev libmpfr-dev libeigen3-dev
  pybind11-dev python3-dev python3-numpy)
foreign=()
# Node and npm come from Debian only when the machine has none: a Node installed otherwise
# (another packaging of nodejs, or one in /usr/local) serves as well, and Debian's npm package
# cannot be installed beside a nodejs that brings its own npm.
if [[ "${1:-}" == "--web" || "${1:-}" == "--test" ]]; then
  # ca-certificates: npm fetches the browser tests' packages over HTTPS.
  packages+=(emscripten ca-certificates)
  command -v node >/dev/null 2>&1 || packages+=(nodejs)
fi
if [[ "${1:-}" == "--test" ]]; then
  # xfonts-base: the error stop's box in the window tests is drawn with the X server's fonts.
  # python3-matplotlib: the Python example's picture, drawn by its test.
  # openbox: the window tests' desktop, for where the window starts.
  packages+=(git clang-format xvfb xfonts-base openbox xdotool x11-utils imagemagick libx11-dev
    clang python3-pytest python3-matplotlib
    libclang-rt-14-dev clang-tidy lintian dpkg-dev file man-db chromium)
  command -v npm >/dev/null 2>&1 || packages+=(npm)
  # The ARM64 cross build, run under qemu-user: the cross compiler and the arm64 libraries
  # through multiarch (CLI11 is headers only and serves both).
  packages+=(g++-aarch64-linux-gnu qemu-user libgtest-dev:arm64 libgmock-dev:arm64
    libpng-dev:arm64 libgif-dev:arm64 libmpfr-dev:arm64)
  foreign+=(arm64)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "torvel: installing Debian packages: ${missing[*]}" >&2
if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "torvel: these Debian packages are missing: ${missing[*]}" >&2
  echo "torvel: install them as root (apt-get install ${missing[*]}) and run this command again." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
for arch in "${foreign[@]}"; do
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    "${as_root[@]}" dpkg --add-architecture "$arch"
  fi
done
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
