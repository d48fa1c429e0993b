#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang and runs each for a while on a copy of its seed
# corpus: scripts/fuzz.sh [SECONDS_PER_TARGET] (default 10; scripts/fuzz.sh 3600 for a long
# run). Fails when any target finds an input that breaks one of its properties, crashes or
# hangs; such an input is kept in build/fuzz/findings/<target>/. The committed corpus under
# fuzz/corpus is never changed. Then it sends the program signals at random moments of short
# runs on a filesystem without unnamed files, 20 runs for each second given (the test build's
# EndingSignals.SignalsAtRandomMomentsLeaveNoTemporaryFile, whose seed it prints when a run
# fails). Needs clang and libclang-rt-14-dev (scripts/deps.sh --test).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-10}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS_PER_TARGET]" >&2
  exit 2
fi
# shellcheck source=need.sh
. "$root/scripts/need.sh"
need fuzz.sh cmake clang clang++

targets=(number_reader number_format decimal text_console key_script program ext reader)
build="$root/build/fuzz"
jobs="${TORVEL_JOBS:-$(nproc)}"

echo "== fuzz build (clang, $build)"
(cd "$root" && cmake --preset fuzz >/dev/null)
cmake --build "$build" -j"$jobs" --target "${targets[@]/#/fuzz_}" >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/torvel-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# A single input takes well under a second; ten seconds is a hang.
timeout_seconds=10
failed=0
echo "== fuzzing, $seconds s per target"
for target in "${targets[@]}"; do
  corpus="$work/$target/corpus"
  artifacts="$work/$target/artifacts"
  log="$work/$target/log"
  mkdir -p "$corpus" "$artifacts"
  cp "$root/fuzz/corpus/$target/"* "$corpus/"
  seeds="$(ls "$corpus" | wc -l)"
  status=0
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout="$timeout_seconds" \
    -max_len=512 -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" \
    >"$log" 2>&1 || status=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
  if [[ $status -eq 0 ]] && [[ -z "$(ls "$artifacts")" ]]; then
    echo "fuzz $target: ok, ${runs:-0} inputs, corpus $seeds -> $(ls "$corpus" | wc -l)"
    continue
  fi
  failed=1
  kept="$build/findings/$target"
  mkdir -p "$kept"
  cp "$artifacts/"* "$kept/" 2>/dev/null || true
  finding="$(grep -m1 -E 'property failed|ERROR: |runtime error|SUMMARY' "$log" || true)"
  echo "fuzz $target: FAILED (exit $status): ${finding:-see the log below}; input kept in $kept"
  tail -n 40 "$log" | sed 's/^/    /'
done

runs=$((seconds * 20))
echo "== signals at random moments, $runs runs"
(cd "$root" && cmake --preset test >/dev/null)
cmake --build --preset test -j"$jobs" --target torvel torvel_app_tests torvel_no_unnamed_files \
  >/dev/null
log="$work/signals.log"
if TORVEL_SIGNAL_RUNS="$runs" "$root/build/test/torvel_app_tests" \
  --gtest_filter=EndingSignals.SignalsAtRandomMomentsLeaveNoTemporaryFile >"$log" 2>&1; then
  echo "signals: ok, $runs runs"
else
  failed=1
  echo "signals: FAILED"
  grep -E 'TORVEL_SIGNAL_SEED|Failure|run [0-9]+:|was left' "$log" | head -n 40 | sed 's/^/    /'
fi
exit "$failed"
