#!/usr/bin/env bash
# Measures the window: the time from start to the title on the screen, the CPU time it takes
# at the default 60 steps a second, and the step rate without pacing. Uses the display in
# DISPLAY, or starts Xvfb (then drawing is done in software, by Mesa's llvmpipe).
#
#   scripts/measure-window.sh            # builds build/release/torvel first
#   TORVEL=path/to/torvel scripts/measure-window.sh
#
# Needs xdotool and ImageMagick's import and compare (scripts/deps.sh --test installs them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [[ -z "${TORVEL:-}" ]]; then
  "$root/scripts/deps.sh" --test
  cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DTORVEL_BUILD_TESTS=OFF \
    -DTORVEL_BUILD_BENCH=OFF >/dev/null
  cmake --build "$root/build/release" --target torvel -j"$(nproc)" >/dev/null
  TORVEL="$root/build/release/torvel"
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
  echo "display: Xvfb $DISPLAY (1280 x 1024, software rendering)"
else
  echo "display: $DISPLAY"
fi

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Start to the window on the screen, and to the title shown whole (pixel for pixel equal to
# the headless picture of the title), five times each.
"$TORVEL" --headless --keys "" --capture "$work/title.png"
: >"$work/mapped"
: >"$work/shown"
for _ in 1 2 3 4 5; do
  start=$(now)
  "$TORVEL" --scale 1 --aspect 1:1 --mute &
  pid=$!
  pids+=("$pid")
  until window=$(xdotool search --onlyvisible --all --pid "$pid" --name '^TORVEL$' 2>/dev/null); do
    sleep 0.005
  done
  awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }' >>"$work/mapped"
  until import -window "$window" "png:$work/shot.png" 2>/dev/null &&
    compare -metric AE "$work/shot.png" "$work/title.png" null: 2>/dev/null; do
    sleep 0.005
  done
  awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }' >>"$work/shown"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done
printf 'start to window on the screen: %.3f s (median of 5)\n' "$(median <"$work/mapped")"
printf 'start to title shown:          %.3f s (median of 5)\n' "$(median <"$work/shown")"

# CPU time (user + system) over wall time for ten seconds of animation at 60 steps a second,
# and for five seconds at the title, where the program waits for a key.
TIMEFORMAT='%R %U %S'
cpu() {
  local times
  times=$({ time "$TORVEL" --mute "$@" >/dev/null 2>&1; } 2>&1)
  awk '{ printf "%5.1f %% of one core (%.2f s CPU in %.2f s)\n", 100 * ($2 + $3) / $1, $2 + $3, $1 }' \
    <<<"$times"
}
idle() {
  local times
  times=$({ time (
    "$TORVEL" --mute "$@" &
    p=$!
    sleep 5
    kill "$p"
    wait "$p" 2>/dev/null || true
  ); } 2>&1)
  awk '{ printf "%5.1f %% of one core (%.2f s CPU in %.2f s)\n", 100 * ($2 + $3) / $1, $2 + $3, $1 }' \
    <<<"$times"
}
for size in "--scale 1 --aspect 1:1" "--scale 1" "--scale 2"; do
  # shellcheck disable=SC2086
  printf 'animation, %-24s %s\n' "$size:" "$(cpu $size --keys "{enter}{wait 600}")"
done
for size in "--scale 1 --aspect 1:1" "--scale 2"; do
  # shellcheck disable=SC2086
  printf 'title,     %-24s %s\n' "$size:" "$(idle $size)"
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
