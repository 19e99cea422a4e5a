#!/usr/bin/env bash
# Start-up, over several runs pinned to two cores with Mesa's software renderer:
#  - the first frame of a level: `vantor --level 1 --frames 1 --startup-time` (milliseconds
#    after launch, as the game prints it);
#  - the cold start to the first interactive home frame, the designed loading hold skipped:
#    `vantor --startup-hold 0 --until-home` with a new data directory each run (the game's
#    own figure, and the whole process's wall time from /usr/bin/time).
# Prints the median, the minimum and the maximum of each.
#
#   bench/startup.sh [--runs N] [--cores 0,1] [--binary PATH]
set -euo pipefail
cd "$(dirname "$0")/.."

runs=7
cores=0,1
binary=build/vantor
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --cores) cores="$2"; shift 2 ;;
        --binary) binary="$2"; shift 2 ;;
        *) echo "usage: $0 [--runs N] [--cores LIST] [--binary PATH]" >&2; exit 2 ;;
    esac
done
[ -x "$binary" ] || { echo "$0: no $binary (build first: scripts/build.sh)" >&2; exit 1; }

data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" LP_NUM_THREADS=2

for _ in $(seq 1 "$runs"); do
    taskset -c "$cores" "$binary" --content-dir content --level 1 --frames 1 --startup-time --data-dir "$data/level" \
        2>/dev/null | sed -n 's/^First frame drawn \([0-9]*\) ms.*/\1/p' >> "$data/first"
    rm -rf "$data/home"
    /usr/bin/time -f "%e" -o "$data/t" taskset -c "$cores" "$binary" --content-dir content --startup-hold 0 --until-home \
        --data-dir "$data/home" 2>/dev/null | sed -n 's/^home menu interactive after \([0-9]*\) ms.*/\1/p' >> "$data/home_ms"
    awk '{printf "%.0f\n", $1 * 1000}' "$data/t" >> "$data/home_wall"
done

stats() { sort -n "$1" | awk '{v[NR]=$1} END {if (NR) printf "%d ms (min %d, max %d, %d runs)", v[int((NR+1)/2)], v[1], v[NR], NR; else printf "no figure"}'; }
echo "first frame of level 1 after launch: $(stats "$data/first")"
echo "home menu interactive after launch:  $(stats "$data/home_ms")"
echo "cold start, whole process:           $(stats "$data/home_wall")"
