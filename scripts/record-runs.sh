#!/usr/bin/env bash
# Records the kept run of every track again (tests/data/runs/track_N.jsonl): the autopilot
# drives each track by keys. Run it when the car's handling or a track changes on purpose.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
mkdir -p tests/data/runs
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
for level in content/levels/[0-9][0-9].json; do
    n=$((10#$(basename "$level" .json)))
    ./build/vantor --headless --level "$n" --autopilot --record "tests/data/runs/track_$n.jsonl" --data-dir "$data"
done
