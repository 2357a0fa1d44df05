#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS,
# starting from the committed seeds. New inputs go to a scratch folder in the
# build, never into the committed corpus; a crashing input is kept in
# $FUZZ_BUILD/fuzz-artifacts/ and fails the run.
set -eu
cd "$(dirname "$0")/.."
build="${FUZZ_BUILD:-build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
jobs="${JOBS:-2}"

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTILVANE_FUZZ=ON -DTILVANE_SANITIZE=ON -DBUILD_TESTING=OFF
cmake --build "$build" -j "$jobs" --target fuzz_picture_file fuzz_setting_text

mkdir -p "$build/fuzz-artifacts"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for target in picture_file setting_text; do
  scratch="$build/fuzz-corpus/$target"
  mkdir -p "$scratch"
  log="$build/fuzz-$target.log"
  echo "fuzz_$target: $seconds s"
  # A header may claim up to the game's pixel limit, so one input can need
  # a few hundred megabytes and some seconds to decode.
  if "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=60 \
      -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$target-" \
      "$scratch" "fuzz/corpus/$target" >"$log" 2>&1; then
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" | sed 's/^/  /'
  else
    echo "fuzz_$target FAILED; the end of $log:" >&2
    tail -n 60 "$log" >&2
    status=1
  fi
done
exit $status
