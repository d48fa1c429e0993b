#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sweeps two builds of TORVEL over many inputs and counts where their results differ: the
# `torvel curve` CSV of thousands of parameter sets over several passes, and the pages and
# traces of headless runs of key scripts that type parameters in the dialogue.
#   scripts/sweep-arithmetic.sh OLD_TORVEL NEW_TORVEL [SETS] [PASSES] [SCRIPTS]
# (defaults 3000 sets of 3 passes and 300 key scripts). It prints the number of changed CSV
# rows and changed pixels, with the first change of each kind as an example, and exits 0 either
# way: a change is a finding to look at, not a failure. Needs ImageMagick to count pixels.
# A tool for comparing arithmetic, not part of the test command.
set -euo pipefail
if [[ $# -lt 2 ]]; then
  echo "usage: scripts/sweep-arithmetic.sh OLD_TORVEL NEW_TORVEL [SETS] [PASSES] [SCRIPTS]" >&2
  exit 2
fi
old="$(realpath "$1")"
new="$(realpath "$2")"
sets="${3:-3000}"
passes="${4:-3}"
scripts="${5:-300}"
for n in "$sets" "$passes" "$scripts"; do
  [[ "$n" =~ ^[0-9]+$ ]] || {
    echo "torvel: SETS, PASSES and SCRIPTS are whole numbers" >&2
    exit 2
  }
done
for tool in compare convert; do
  command -v "$tool" >/dev/null || {
    echo "torvel: ImageMagick's $tool is missing (apt-get install imagemagick)" >&2
    exit 1
  }
done
work="$(mktemp -d "${TMPDIR:-/tmp}/torvel-sweep.XXXXXX")"
trap 'rm -rf "$work"' EXIT
jobs="${TORVEL_JOBS:-$(nproc)}"

# The parameter sets, from a fixed seed so that every sweep tries the same ones: each value
# typed as a user might type it (2 to 6 significant digits), across and a little beyond the
# ranges the dialogue names, with grazing inclinations and touching stars well represented.
awk -v n="$sets" -v seed=1227 'BEGIN {
  srand(seed)
  for (i = 0; i < n; i++) {
    inc = rand() < 0.3 ? 80 + 10 * rand() : 90 * rand()
    ecc = rand() < 0.2 ? 0 : 0.95 * rand() ^ 1.5
    r1 = 0.02 + 0.48 * rand()
    r2 = rand() < 0.2 ? r1 * (0.9 + 0.2 * rand()) : 0.02 + 0.48 * rand()
    d = 2 + int(5 * rand())
    fmt = "%." d "g"
    printf "--set inclination=" fmt " --set periapsis=" fmt " --set eccentricity=" fmt \
      " --set mass-ratio=" fmt " --set radius1=" fmt " --set radius2=" fmt \
      " --set luminosity1=" fmt "\n", inc, 360 * rand(), ecc, 0.05 + 4.95 * rand() ^ 2, r1, r2,
      rand()
  }
}' >"$work/sets.txt"

# Key scripts: the title, then two or three parameters typed in the dialogue at random steps,
# then a run of up to three passes; the page on view at the end is captured.
awk -v n="$scripts" -v seed=1228 'BEGIN {
  srand(seed)
  for (i = 0; i < n; i++) {
    s = "{enter}{wait " int(1 + 50 * rand()) "}"
    changes = 2 + int(2 * rand())
    for (c = 0; c < changes; c++) {
      p = 1 + int(7 * rand())
      if (p == 1) v = sprintf("%.5g", 60 + 30 * rand())
      if (p == 2) v = sprintf("%.4g", 360 * rand())
      if (p == 3) v = sprintf("%.3g", 0.8 * rand())
      if (p == 4) v = sprintf("%.3g", 0.1 + 3 * rand())
      if (p >= 5 && p <= 6) v = sprintf("%.3g", 0.05 + 0.4 * rand())
      if (p == 7) v = sprintf("%.2g", rand())
      s = s p v "{enter}{wait " int(1 + 100 * rand()) "}"
    }
    s = s "{wait " int(1 + 597 * rand()) "}"
    print s
  }
}' >"$work/scripts.txt"

export old new passes work
curve_case() {  # LINE_NUMBER ARGS...
  local i="$1"
  shift
  "$old" curve "$@" --passes "$passes" >"$work/c$i.old" 2>&1 || echo "exit $?" >>"$work/c$i.old"
  "$new" curve "$@" --passes "$passes" >"$work/c$i.new" 2>&1 || echo "exit $?" >>"$work/c$i.new"
}
script_case() {  # LINE_NUMBER (the keys are in k<LINE_NUMBER>.keys)
  local i="$1"
  "$old" --headless --keys-file "$work/k$i.keys" --capture "$work/k$i.old.png" \
    --trace "$work/k$i.old.csv" >/dev/null 2>&1 || true
  "$new" --headless --keys-file "$work/k$i.keys" --capture "$work/k$i.new.png" \
    --trace "$work/k$i.new.csv" >/dev/null 2>&1 || true
}
# Rows of two CSV files and how many of them differ (a row only one of them has counts too).
count_rows() {  # OLD NEW
  awk 'NR == FNR { a[FNR] = $0; n = FNR; next }
       { m = FNR; if (!(FNR in a) || a[FNR] != $0) d++ }
       END { if (n > m) d += n - m; print (n > m ? n : m), d + 0 }' "$1" "$2"
}
export -f curve_case script_case

echo "sweep: $sets parameter sets of $passes passes, $scripts key scripts, $jobs at a time"
awk '{ print NR " " $0 }' "$work/sets.txt" |
  xargs -P "$jobs" -L 1 bash -c 'curve_case "$@"' _
awk -v dir="$work" '{ file = dir "/k" NR ".keys"; print > file; close(file); print NR }' \
  "$work/scripts.txt" | xargs -P "$jobs" -n 1 bash -c 'script_case "$1"' _

# Curves: rows compared and rows changed (a row present in only one of them counts too).
rows=0 changed_rows=0 changed_sets=0 example=""
for i in $(seq 1 "$sets"); do
  read -r total differ < <(count_rows "$work/c$i.old" "$work/c$i.new")
  rows=$((rows + total))
  if [[ $differ -gt 0 ]]; then
    changed_rows=$((changed_rows + differ))
    changed_sets=$((changed_sets + 1))
    if [[ -z "$example" ]]; then
      example="curve $(sed -n "${i}p" "$work/sets.txt") --passes $passes"$'\n'
      example+="$(diff "$work/c$i.old" "$work/c$i.new" | head -n 6 || true)"
    fi
  fi
done
echo "curves: $changed_rows of $rows CSV rows changed, in $changed_sets of $sets parameter sets"
if [[ -n "$example" ]]; then printf 'first change:\n%s\n' "$example" | sed 's/^/  /'; fi

# Key scripts: pixels of the captured page and rows of the trace.
pixels=0 changed_pixels=0 changed_pages=0 trace_rows=0 changed_trace=0 example=""
for i in $(seq 1 "$scripts"); do
  a="$work/k$i.old.png" b="$work/k$i.new.png"
  if [[ -f "$a" && -f "$b" ]]; then
    pixels=$((pixels + 640 * 350))
    differ=$(compare -metric AE "$a" "$b" null: 2>&1 >/dev/null || true)
    differ="${differ%% *}"
    if [[ "$differ" != "0" ]]; then
      changed_pixels=$((changed_pixels + ${differ%.*}))
      changed_pages=$((changed_pages + 1))
      if [[ -z "$example" ]]; then
        example="keys $(sed -n "${i}p" "$work/scripts.txt")"$'\n'
        example+="$(diff <(convert "$a" txt:- | tail -n +2) <(convert "$b" txt:- | tail -n +2) |
          awk '/^</ && a == "" { a = $0 } /^>/ && b == "" { b = $0 }
               END { print "old " substr(a, 3); print "new " substr(b, 3) }' || true)"
      fi
    fi
  elif [[ -f "$a" || -f "$b" ]]; then
    changed_pages=$((changed_pages + 1))
  fi
  if [[ -f "$work/k$i.old.csv" && -f "$work/k$i.new.csv" ]]; then
    read -r total differ < <(count_rows "$work/k$i.old.csv" "$work/k$i.new.csv")
    trace_rows=$((trace_rows + total))
    changed_trace=$((changed_trace + differ))
  fi
done
echo "pages: $changed_pixels of $pixels pixels changed, in $changed_pages of $scripts pages;" \
  "traces: $changed_trace of $trace_rows rows changed"
if [[ -n "$example" ]]; then printf 'first changed page:\n%s\n' "$example" | sed 's/^/  /'; fi
exit 0
