#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Compares two builds of TORVEL byte for byte: `torvel curve` CSV for a table of parameter
# sets, and the PNG pages and traces of headless runs for a table of key scripts.
#   scripts/compare-builds.sh [--ignore-column NAME]... TORVEL_A TORVEL_B [RUNNER_B...]
# RUNNER_B, when given, is put in front of TORVEL_B (an emulator such as qemu-aarch64).
# --ignore-column leaves a CSV column out of the comparison wherever it is (to compare with a
# build from before the column was added). Exits non-zero, naming every case that differs, when
# any output differs.
set -euo pipefail
ignored=()
while [[ $# -gt 0 && $1 == --ignore-column ]]; do
  [[ $# -ge 2 ]] || { echo "torvel: --ignore-column needs a column name" >&2; exit 2; }
  ignored+=("$2")
  shift 2
done
if [[ $# -lt 2 ]]; then
  echo "usage: scripts/compare-builds.sh [--ignore-column NAME]... TORVEL_A TORVEL_B [RUNNER_B...]" >&2
  exit 2
fi
a="$1"
b="$2"
shift 2
runner_b=("$@")
work="$(mktemp -d "${TMPDIR:-/tmp}/torvel-compare.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Parameter sets for the curve export, one per line (arguments of `torvel curve`): the
# defaults, the edges of the geometry (grazing and central eclipses, a star inside the
# other), eccentric orbits over several passes, an exchange of the stars and sets that stop.
curves=(
  ""
  "--set inclination=90"
  "--set inclination=89.9 --set radius1=.25 --set radius2=.25"
  "--set eccentricity=.5 --set periapsis=30 --passes 3"
  "--set eccentricity=.9 --set mass-ratio=1 --set radius1=.1 --set radius2=.05 --passes 2"
  "--set radius1=.2"
  "--set inclination=85 --set eccentricity=.3 --set luminosity1=.7 --set radius2=.35"
  "--set radius1=.45 --set radius2=.05 --set inclination=88"
  "--set inclination=60 --set periapsis=270 --set eccentricity=.65 --set mass-ratio=4"
  "--set eccentricity=1.5"
  "--set eccentricity=1"
  "--set mass-ratio=0"
)
# The commands on real stars (a build from before they existed skips them): the light at any
# phase of circular, eccentric, grazing and annular systems, synthetic observations with noise,
# and the fit of a real star.
data="$(cd "$(dirname "$0")/.." && pwd)/data"
observing=(
  "simulate --set inclination=87 --set eccentricity=.2 --period 2 --t0 0 --span 6 --cadence 15 --noise .001 --seed 5 --exposure 600"
  "fit $data/hd23642-k2.txt --columns time,mag,error,flag --period 2.4611357 --exposure 1766 --json"
  "model --samples 400"
  "model --set eccentricity=.4 --set periapsis=70 --set inclination=87 --samples 2000"
  "model --set inclination=80 --set radius1=.2 --set radius2=.18 --set luminosity1=.6 --samples 1000"
  "model --set inclination=90 --set radius1=.3 --set radius2=.05 --set eccentricity=.1 --samples 1000"
)
# Key scripts for headless runs: the plot after some steps, parameters typed on the way,
# a restart and a run that stops with an error.
scripts=(
  "{enter}{wait 100}"
  "{enter}{wait 50}5.2{enter}{wait 50}"
  "{enter}{wait 30}190{enter}{wait 150}"
  "{enter}{wait 10}3.6{enter}{wait 300}"
  "{enter}{wait 10}2135{enter}3.4{enter}{wait 200}"
  "{enter}{wait 5}31.5{enter}{wait 20}"
  "{enter}{wait 400}"
)

# Removes the ignored columns, found by name in the header, from a CSV file in place.
drop_ignored() {  # FILE
  [[ ${#ignored[@]} -gt 0 && -s $1 ]] || return 0
  awk -F, -v OFS=, -v names="${ignored[*]}" '
    NR == 1 { split(names, n, " "); for (i = 1; i <= NF; i++) for (k in n) if ($i == n[k]) skip[i] = 1 }
    { line = ""; sep = ""; for (i = 1; i <= NF; i++) if (!(i in skip)) { line = line sep $i; sep = OFS }
      print line }' "$1" >"$1.kept"
  mv "$1.kept" "$1"
}

failed=0
compare() {  # NAME FILE_A FILE_B
  case "$2" in *.csv) drop_ignored "$2"; drop_ignored "$3" ;; esac
  if ! cmp -s "$2" "$3"; then
    echo "differs: $1"
    failed=1
  fi
}

for i in "${!curves[@]}"; do
  read -r -a args <<<"${curves[$i]}"
  status_a=0
  status_b=0
  "$a" curve "${args[@]}" >"$work/curve-a-$i.csv" 2>"$work/curve-a-$i.err" || status_a=$?
  "${runner_b[@]}" "$b" curve "${args[@]}" >"$work/curve-b-$i.csv" 2>"$work/curve-b-$i.err" ||
    status_b=$?
  echo "$status_a" >>"$work/curve-a-$i.err"
  echo "$status_b" >>"$work/curve-b-$i.err"
  compare "curve ${curves[$i]}" "$work/curve-a-$i.csv" "$work/curve-b-$i.csv"
  compare "curve ${curves[$i]} (messages and status)" "$work/curve-a-$i.err" "$work/curve-b-$i.err"
done

compared_observing=0
if "$a" model --samples 1 >/dev/null 2>&1; then
  for i in "${!observing[@]}"; do
    read -r -a args <<<"${observing[$i]}"
    "$a" "${args[@]}" >"$work/observing-a-$i.csv" 2>&1 || echo "status $?" >>"$work/observing-a-$i.csv"
    "${runner_b[@]}" "$b" "${args[@]}" >"$work/observing-b-$i.csv" 2>&1 ||
      echo "status $?" >>"$work/observing-b-$i.csv"
    compare "${observing[$i]}" "$work/observing-a-$i.csv" "$work/observing-b-$i.csv"
  done
  compared_observing=${#observing[@]}
fi

for i in "${!scripts[@]}"; do
  for page in 0 1; do
    run="$work/run-$i-$page"
    "$a" --headless --keys "${scripts[$i]}" --capture-page "$page" --capture "$run-a.png" \
      --trace "$run-a.csv" >/dev/null 2>&1 || true
    "${runner_b[@]}" "$b" --headless --keys "${scripts[$i]}" --capture-page "$page" \
      --capture "$run-b.png" --trace "$run-b.csv" >/dev/null 2>&1 || true
    compare "page $page after ${scripts[$i]}" "$run-a.png" "$run-b.png"
    compare "trace of ${scripts[$i]}" "$run-a.csv" "$run-b.csv"
  done
done

if [[ $failed -eq 0 ]]; then
  echo "same bytes: ${#curves[@]} curves, ${#scripts[@]} key scripts (both pages and the trace)," \
    "$compared_observing commands on real stars"
fi
exit "$failed"
