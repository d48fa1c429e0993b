#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks what TORVEL installs: `cmake --install` into a temporary prefix lays out exactly the
# files of packaging/files.txt, the manual page renders without warnings, the completion
# script loads, and the Debian package built by CPack holds the same files and passes lintian
# without errors; the Python module loads in Debian's python3 from both. Usage: scripts/check-package.sh BUILD_DIR (a configured and built tree).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=need.sh
. "$root/scripts/need.sh"
need check-package.sh cmake cpack man lintian dpkg-deb zcat diff python3
build="${1:?usage: scripts/check-package.sh BUILD_DIR}"
work="$(mktemp -d "${TMPDIR:-/tmp}/torvel-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT

expected="$root/packaging/files.txt"
compare() {  # compare NAME LIST
  if ! diff -u "$expected" "$2"; then
    echo "torvel: $1 differs from packaging/files.txt (above)" >&2
    exit 1
  fi
}

echo "== cmake --install into a temporary prefix"
cmake --install "$build" --prefix "$work/prefix/usr" >/dev/null
(cd "$work/prefix" && find . -type f -o -type l | sed 's|^\.||' | LC_ALL=C sort) >"$work/installed"
compare "the installed tree" "$work/installed"
"$work/prefix/usr/bin/torvel" --version >/dev/null
# The Python module loads in Debian's python3 from where it is installed, and computes.
python_works() {  # python_works ROOT
  PYTHONPATH="$1/usr/lib/python3/dist-packages" /usr/bin/python3 -B -c \
    'import torvel; assert torvel.model([0.5], inclination=90)[0] < 1' ||
    { echo "torvel: the Python module does not load from $1" >&2; exit 1; }
}
python_works "$work/prefix"

echo "== the manual page"
man_warnings="$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$work/prefix/usr/share/man/man1/torvel.1.gz" 2>&1 >/dev/null)"
if [[ -n "$man_warnings" ]]; then
  echo "$man_warnings" >&2
  echo "torvel: the manual page renders with warnings" >&2
  exit 1
fi
# Every option the program lists is documented. (The page is unpacked once: grep -q ends at the
# first match, and a zcat still writing into the pipe would then fail the check.)
zcat "$work/prefix/usr/share/man/man1/torvel.1.gz" | sed 's/\\-/-/g' >"$work/torvel.1.txt"
for option in $("$work/prefix/usr/bin/torvel" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u); do
  if ! grep -q -- "$option" "$work/torvel.1.txt"; then
    echo "torvel: the manual page does not describe $option" >&2
    exit 1
  fi
done
bash -n "$work/prefix/usr/share/bash-completion/completions/torvel"

echo "== the Debian package"
(cd "$build" && rm -f torvel_*.deb && cpack -G DEB >/dev/null)
deb="$(ls "$build"/torvel_*.deb)"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\.||' | LC_ALL=C sort >"$work/packaged"
compare "the package" "$work/packaged"
dpkg-deb -x "$deb" "$work/root"
python_works "$work/root"
dpkg-deb -f "$deb" Depends | grep -q libsdl2 || { echo "torvel: the package does not depend on SDL2" >&2; exit 1; }
lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error --tag-display-limit 0 "$deb" >/dev/null 2>&1 || {
  echo "torvel: lintian found errors in $deb" >&2
  exit 1
}
echo "== package and install layout are as expected: $(basename "$deb")"
