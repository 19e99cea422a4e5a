#!/usr/bin/env bash
# Start-up, over several runs pinned to two cores with Mesa's software renderer:
#  - the first frame of a level: `vantor --level 1 --frames 1 --startup-time` (milliseconds
#    after launch, as the game prints it);
#  - the cold start to the first interactive home frame, the designed loading hold skipped:
#    `vantor --startup-hold 0 --until-home` with a new data directory each run (the game's
#    own figure, and the whole process's wall time from /usr/bin/time).
# Prints the median, the minimum and the maximum of each. With --against, another build is
# run in turn with this one, run for run, and its figures are printed after these (on a
# shared machine only such a paired figure says whether a change helped).
#
#   bench/startup.sh [--runs N] [--cores 0,1] [--binary PATH] [--against OTHER]
set -euo pipefail
cd "$(dirname "$0")/.."

runs=7
cores=0,1
binary=build/vantor
against=""
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --cores) cores="$2"; shift 2 ;;
        --binary) binary="$2"; shift 2 ;;
        --against) against="$2"; shift 2 ;;
        *) echo "usage: $0 [--runs N] [--cores LIST] [--binary PATH] [--against OTHER]" >&2; exit 2 ;;
    esac
done
[ -x "$binary" ] || { echo "$0: no $binary (build first: scripts/build.sh)" >&2; exit 1; }
[ -z "$against" ] || [ -x "$against" ] || { echo "$0: no $against" >&2; exit 1; }

data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" LP_NUM_THREADS=2

binaries=("$binary")
[ -z "$against" ] || binaries+=("$against")
for _ in $(seq 1 "$runs"); do
    for i in "${!binaries[@]}"; do
        b="${binaries[$i]}" d="$data/$i"
        mkdir -p "$d"
        taskset -c "$cores" "$b" --content-dir content --level 1 --frames 1 --startup-time --data-dir "$d/level" \
            2>/dev/null | sed -n 's/^First frame drawn \([0-9]*\) ms.*/\1/p' >> "$d/first"
        rm -rf "$d/home"
        /usr/bin/time -f "%e" -o "$d/t" taskset -c "$cores" "$b" --content-dir content --startup-hold 0 --until-home \
            --data-dir "$d/home" 2>/dev/null | sed -n 's/^home menu interactive after \([0-9]*\) ms.*/\1/p' >> "$d/home_ms"
        awk '{printf "%.0f\n", $1 * 1000}' "$d/t" >> "$d/home_wall"
    done
done

stats() { sort -n "$1" | awk '{v[NR]=$1} END {if (NR) printf "%d ms (min %d, max %d, %d runs)", v[int((NR+1)/2)], v[1], v[NR], NR; else printf "no figure"}'; }
for i in "${!binaries[@]}"; do
    d="$data/$i"
    [ "${#binaries[@]}" -eq 1 ] || echo "${binaries[$i]}:"
    echo "first frame of level 1 after launch: $(stats "$d/first")"
    echo "home menu interactive after launch:  $(stats "$d/home_ms")"
    echo "cold start, whole process:           $(stats "$d/home_wall")"
done
