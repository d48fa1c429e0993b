#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the sources themselves: every source file names its licence at its head, every C++
# file is formatted as .clang-format says, and the arithmetic stays inside src/numeric.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

while IFS= read -r f; do
  case "$f" in
    fuzz/corpus/* | tests/data/*) continue ;;
    *.cpp | *.h | *.inc | *.mjs | *.js | *.cmake | *.sh | *.html | *.css | *.1 | *.desktop | \
      *.bash-completion | CMakeLists.txt | */CMakeLists.txt | .clang-format | .clang-tidy | .ci/run) ;;
    *) continue ;;
  esac
  if ! head -n 3 "$f" | grep -q 'SPDX-License-Identifier: MIT'; then
    echo "check-sources: $f has no SPDX-License-Identifier line at its head" >&2
    status=1
  fi
done < <(git ls-files)

mapfile -t cpp < <(git ls-files -- '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${cpp[@]}" >/dev/null 2>&1; then
  clang-format --dry-run "${cpp[@]}" 2>&1 | grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error)' |
    cut -d: -f1 | sort -u | sed 's/^/check-sources: not formatted: /' >&2
  status=1
fi

# Outside src/numeric the program computes only through Ext and its functions.
if git grep -n -E '\blong double\b|#include <cmath>|\bstrtold\b' -- src ':!src/numeric' >&2; then
  echo "check-sources: the arithmetic above belongs in src/numeric" >&2
  status=1
fi
[[ $status -eq 0 ]] && echo "== sources: licence lines, formatting and the arithmetic's place are in order"
exit $status
