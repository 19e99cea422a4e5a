#!/usr/bin/env bash
# Builds and runs the benchmark program; arguments go to it (e.g. --benchmark_filter=FrameLoop).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec ./build/bench/vantor-bench "$@"
