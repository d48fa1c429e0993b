#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures the window: the time from start to the title on the screen, the CPU time it takes
# at the default 60 steps a second, at the title and while typing, and the step rate without
# pacing. Uses the display in DISPLAY, or starts Xvfb.
#
#   scripts/measure-window.sh            # builds build/release/torvel first
#   TORVEL=path/to/torvel PROBE=path/to/torvel_window_probe scripts/measure-window.sh
#
# Needs Xlib's headers for the probe (tools/window_probe.cpp) and xdotool (scripts/deps.sh
# --test installs them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [[ -z "${TORVEL:-}" ]]; then
  "$root/scripts/deps.sh" --test
  cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DTORVEL_BUILD_TESTS=OFF \
    -DTORVEL_BUILD_BENCH=OFF >/dev/null
  cmake --build "$root/build/release" --target torvel torvel_window_probe -j"$(nproc)" >/dev/null
  TORVEL="$root/build/release/torvel"
  PROBE="${PROBE:-$root/build/release/torvel_window_probe}"
fi
if [[ -z "${PROBE:-}" ]]; then
  echo "measure-window: set PROBE to a torvel_window_probe as well (cmake --build DIR --target torvel_window_probe)" >&2
  exit 2
fi
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

if [[ -z "${DISPLAY:-}" ]]; then
  for n in $(seq 90 120); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    pids+=($!)
    export DISPLAY=":$n"
    for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
    break
  done
  echo "display: Xvfb $DISPLAY (1280 x 1024)"
else
  echo "display: $DISPLAY"
fi

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Start to the window on the screen, and to the title shown whole (every pixel as the window
# draws the headless picture of the title at its size), five times each at both sizes; the
# probe reads the window's pixels every millisecond (a large window takes a few to read).
"$TORVEL" --headless --keys "" --capture "$work/title.png"
for size in "--scale 1 --aspect 1:1" "--scale 2"; do
  : >"$work/mapped"
  : >"$work/shown"
  for _ in 1 2 3 4 5; do
    # shellcheck disable=SC2086
    "$PROBE" "$work/title.png" "$TORVEL" $size --mute >"$work/probe"
    awk '$1 == "window" { print $2 }' "$work/probe" >>"$work/mapped"
    awk '$1 == "shown" { print $2 }' "$work/probe" >>"$work/shown"
  done
  printf 'start to window on the screen, %-24s %.3f s (median of 5)\n' "$size:" "$(median <"$work/mapped")"
  printf 'start to title shown,          %-24s %.3f s (median of 5)\n' "$size:" "$(median <"$work/shown")"
done

# CPU time (user + system) over wall time for ten seconds of animation at 60 steps a second,
# start and end included.
TIMEFORMAT='%R %U %S'
cpu() {
  local times
  times=$({ time "$TORVEL" --mute "$@" >/dev/null 2>&1; } 2>&1)
  awk '{ printf "%5.1f %% of one core (%.2f s CPU in %.2f s)\n", 100 * ($2 + $3) / $1, $2 + $3, $1 }' \
    <<<"$times"
}
for size in "--scale 1 --aspect 1:1" "--scale 1" "--scale 2"; do
  # shellcheck disable=SC2086
  printf 'animation, %-24s %s\n' "$size:" "$(cpu $size --keys "{enter}{wait 600}")"
done

# The CPU time of a running program over five seconds, from its clock ticks in /proc, once its
# start is over: while waiting at the title, while a person types there (about ten keys a
# second: a few characters, then Backspace over them), with the animation paused, and at the
# title from a Ctrl+F5 on, while the notice of the saved picture shows and fades.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
waiting() {
  local typing=$1
  shift
  "$TORVEL" --mute "$@" &
  local p=$!
  local window=""
  until window=$(xdotool search --onlyvisible --all --pid "$p" --name '^TORVEL' 2>/dev/null); do
    sleep 0.01
  done
  if [[ $typing == paused ]]; then
    sleep 0.5
    xdotool key --window "$window" Return
    sleep 1
    xdotool key --window "$window" Pause
  fi
  sleep 1
  local before
  before=$(ticks "$p")
  local t0
  t0=$(date +%s.%N)
  if [[ $typing == notice ]]; then
    xdotool key --window "$window" ctrl+F5
  fi
  if [[ $typing == typing ]]; then
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      xdotool key --window "$window" --delay 100 a b c
      xdotool key --window "$window" --delay 100 BackSpace BackSpace BackSpace
    done
    sleep 0.1
  else
    sleep 5
  fi
  local after
  after=$(ticks "$p")
  local t1
  t1=$(date +%s.%N)
  kill "$p"
  wait "$p" 2>/dev/null || true
  awk -v a="$before" -v b="$after" -v t0="$t0" -v t1="$t1" -v hz="$(getconf CLK_TCK)" 'BEGIN {
    printf "%5.1f %% of one core (%.2f s CPU in %.2f s)\n", 100 * (b - a) / hz / (t1 - t0),
      (b - a) / hz, t1 - t0 }'
}
for size in "--scale 1 --aspect 1:1" "--scale 2"; do
  # shellcheck disable=SC2086
  printf 'title,     %-24s %s\n' "$size:" "$(waiting idle $size)"
done
for size in "--scale 1 --aspect 1:1" "--scale 2"; do
  # shellcheck disable=SC2086
  printf 'typing,    %-24s %s\n' "$size:" "$(waiting typing $size)"
done
printf 'paused,    %-24s %s\n' "--scale 2:" "$(waiting paused --scale 2)"
for size in "--scale 1 --aspect 1:1" "--scale 2"; do
  # shellcheck disable=SC2086
  printf 'notice,    %-24s %s\n' "$size:" "$(waiting notice $size --picture-dir "$work")"
done

# Steps a second without pacing; the difference of two runs leaves out the start and the end.
for size in "--scale 1 --aspect 1:1" "--scale 2"; do
  declare -A wall=()
  for n in 5000 50000; do
    # shellcheck disable=SC2086
    wall[$n]=$({ time "$TORVEL" --mute $size --speed 0 --keys "{enter}{wait $n}" >/dev/null 2>&1; } 2>&1 |
      awk '{ print $1 }')
  done
  awk -v a="${wall[5000]}" -v b="${wall[50000]}" -v size="$size" 'BEGIN {
    printf "unpaced, %-24s 5000 steps in %.2f s, 50000 in %.2f s: %.0f steps a second\n",
      size ":", a, b, 45000 / (b - a) }'
done
