#!/usr/bin/env bash
# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/.
set -euo pipefail
cd "$(dirname "$0")/.."
VANTOR_BUILD_DIR=build-asan VANTOR_BUILD_TYPE=Debug bash scripts/build.sh -DVANTOR_SANITIZE=ON -DVANTOR_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir build-asan --output-on-failure -j "$jobs" "$@"
