#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the sources themselves: every source file names its licence at its head, every C++
# file is formatted as .clang-format says, and the arithmetic stays inside src/numeric.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=need.sh
. scripts/need.sh
need check-sources.sh git clang-format
status=0

while IFS= read -r f; do
  case "$f" in
    fuzz/corpus/* | tests/data/*) continue ;;
    *.cpp | *.h | *.inc | *.mjs | *.js | *.cmake | *.sh | *.py | *.html | *.css | *.1 | *.desktop | \
      *.bash-completion | CMakeLists.txt | */CMakeLists.txt | .clang-format | .clang-tidy | .ci/run) ;;
    *) continue ;;
  esac
  if ! head -n 3 "$f" | grep -q 'SPDX-License-Identifier: MIT'; then
    echo "check-sources: $f has no SPDX-License-Identifier line at its head" >&2
    status=1
  fi
done < <(git ls-files)

mapfile -t cpp < <(git ls-files -- '*.cpp' '*.h')
format_log="$(mktemp "${TMPDIR:-/tmp}/torvel-format.XXXXXX")"
trap 'rm -f "$format_log"' EXIT
if ! clang-format --dry-run --Werror "${cpp[@]}" >"$format_log" 2>&1; then
  # The files it would change, one line each; anything else it said (a bad .clang-format, a
  # file it cannot read), as it said it.
  if grep -qE '^[^ ]+:[0-9]+:[0-9]+: (warning|error)' "$format_log"; then
    grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error)' "$format_log" | cut -d: -f1 | sort -u |
      sed 's/^/check-sources: not formatted: /' >&2
  else
    sed 's/^/check-sources: clang-format: /' "$format_log" >&2
  fi
  status=1
fi

# Outside src/numeric the program computes only through Ext and its functions.
if git grep -n -E '\blong double\b|#include <cmath>|\bstrtold\b' -- src ':!src/numeric' >&2; then
  echo "check-sources: the arithmetic above belongs in src/numeric" >&2
  status=1
fi
[[ $status -eq 0 ]] && echo "== sources: licence lines, formatting and the arithmetic's place are in order"
exit $status
