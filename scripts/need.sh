# SPDX-License-Identifier: MIT
# Sourced by the scripts: `need WHO PROGRAM...` ends the script with one line naming the first
# program that is not on PATH and how to get it, instead of letting a later command fail
# without a word. WHO is the script's name as the message shows it; need_from, when set, names
# the command that installs the programs (scripts/deps.sh --test by default).
need() {
  local who="$1" program
  shift
  for program in "$@"; do
    if ! command -v "$program" >/dev/null 2>&1; then
      echo "$who: $program is missing: run ${need_from:-scripts/deps.sh --test}" >&2
      exit 1
    fi
  done
}
