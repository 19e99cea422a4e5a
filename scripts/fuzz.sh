#!/usr/bin/env bash
# Builds the whole project with clang, libFuzzer coverage, ASan and UBSan into build-fuzz/,
# then runs every fuzz target for SECONDS (default 60) each:
#   level_fuzz             level reader, builder and a car on the built track
#   car_fuzz               car reader and a short drive
#   vehicle_settings_fuzz  vehicle settings and ground materials
#   save_fuzz              save document: load -> save -> load changes nothing
#   date_fuzz              the save's date parser: what it reads reads back the same
#   record_fuzz            input records (--replay FILE)
# Seeds come from content/ and fuzz/seeds/; fuzz/corpus/<target>/ holds inputs that once
# broke a target (put a crash file there after fixing it), so every run tries them again.
# Exits 1 when any target finds a fault; the input is kept in build-fuzz/artifacts/.
# VANTOR_FUZZ_JOBS=N runs N targets at a time (default 1: one after the other).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
dir="${VANTOR_FUZZ_BUILD_DIR:-build-fuzz}"

start=$(date +%s)
CC="${CC:-clang}" CXX="${CXX:-clang++}" VANTOR_BUILD_DIR="$dir" VANTOR_BUILD_TYPE=RelWithDebInfo \
  bash scripts/build.sh -DVANTOR_FUZZ=ON
echo "fuzz build: $(( $(date +%s) - start )) s"

seed() {  # target, files...
  local work="$dir/corpus/$1"
  shift
  mkdir -p "$work"
  for f in "$@"; do [ -f "$f" ] && cp -n "$f" "$work/" 2>/dev/null || true; done
}
seed level_fuzz content/levels/*.json
seed car_fuzz content/cars/car_*.json
seed vehicle_settings_fuzz content/cars/vehicle_settings.json
seed save_fuzz fuzz/seeds/save/*
seed date_fuzz fuzz/seeds/date/*
seed record_fuzz fuzz/seeds/record/* tests/data/runs/track_1.jsonl

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
mkdir -p "$dir/artifacts"
run_target() {  # target: runs it, writes its one-paragraph summary to $dir/artifacts/<target>.summary
  local target=$1 regressions="fuzz/corpus/$1" log="$dir/artifacts/$1.log" out="$dir/artifacts/$1.summary"
  mkdir -p "$regressions"
  if "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
       -dict=fuzz/json.dict -print_final_stats=1 -artifact_prefix="$dir/artifacts/$target-" \
       "$dir/corpus/$target" "$regressions" >"$log" 2>&1; then
    local runs cov
    runs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
    echo "== $target: $seconds s: ok, ${runs:-?} inputs, ${cov:-cov: ?}, corpus $(ls "$dir/corpus/$target" | wc -l)" >"$out"
  else
    { echo "== $target: $seconds s: FAULT (log: $log)"
      grep -E 'ERROR|fuzz check failed|SUMMARY|Test unit written' "$log" | head -5 | sed 's/^/   /'; } >"$out"
    return 1
  fi
}

targets=(level_fuzz car_fuzz vehicle_settings_fuzz save_fuzz date_fuzz record_fuzz)
jobs="${VANTOR_FUZZ_JOBS:-1}"
failed=()
pids=()
for target in "${targets[@]}"; do
  echo "running $target for $seconds s"
  run_target "$target" &
  pids+=($!)
  # Never more than $jobs at a time.
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
done
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || true
  cat "$dir/artifacts/${targets[$i]}.summary"
  grep -q ': FAULT' "$dir/artifacts/${targets[$i]}.summary" && failed+=("${targets[$i]}")
done
echo "fuzzing: $(( $(date +%s) - start )) s in all"
if [ ${#failed[@]} -gt 0 ]; then
  echo "faults found by: ${failed[*]}"
  exit 1
fi
