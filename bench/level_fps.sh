#!/usr/bin/env bash
# Frame rate of every level on a phone-class budget: Mesa's software renderer with two
# threads, pinned with the whole process to two cores, 1280x720, the autopilot driving.
# Each level runs RUNS times (default 3); the table gives the median and the spread.
#
#   bench/level_fps.sh [--runs N] [--frames N] [--cores 0,1] [--quality Q] [--binary PATH]
#
# On a shared machine other work on the same cores spoils a figure: before each run the
# script waits (up to two minutes) until no other process is pinned to those cores.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=3
frames=600
cores=0,1
quality=default
binary=build/vantor
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --frames) frames="$2"; shift 2 ;;
        --cores) cores="$2"; shift 2 ;;
        --quality) quality="$2"; shift 2 ;;
        --binary) binary="$2"; shift 2 ;;
        *) echo "usage: $0 [--runs N] [--frames N] [--cores LIST] [--quality Q] [--binary PATH]" >&2; exit 2 ;;
    esac
done
[ -x "$binary" ] || { echo "$0: no $binary (build first: scripts/build.sh)" >&2; exit 1; }

# The kernel writes an affinity of "0,1" as "0-1".
want=$(taskset -c "$cores" sh -c 'grep Cpus_allowed_list /proc/self/status' | awk '{print $2}')
wait_for_quiet_cores() {
    for _ in $(seq 1 240); do
        local busy=0
        for s in /proc/[0-9]*/status; do
            local line
            line=$(grep -s "^Cpus_allowed_list:" "$s" 2>/dev/null) || continue
            [ "${line##*[[:space:]]}" = "$want" ] || continue
            grep -qs "^State:[[:space:]]*[RSD]" "$s" && { busy=1; break; }
        done
        [ "$busy" = 0 ] && return 0
        sleep 0.5
    done
    echo "  (cores $cores stayed busy; measuring anyway)" >&2
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} LP_NUM_THREADS=2
levels=$(ls content/levels/*.json | sort)
count=$(echo "$levels" | wc -l)
echo "Every level at 1280x720, LP_NUM_THREADS=2 taskset -c $cores, quality $quality, $frames frames, median of $runs runs"
printf "%-6s %-22s %8s %13s %9s %8s %10s\n" level name fps "fps min-max" "main ms" draws triangles
for n in $(seq 1 "$count"); do
    name=""
    : > "$data/$n"
    for r in $(seq 1 "$runs"); do
        wait_for_quiet_cores
        out=$(taskset -c "$cores" "$binary" --level "$n" --autopilot --bench-frames "$frames" --quality "$quality" \
              --data-dir "$data/save" 2>/dev/null || true)
        line=$(echo "$out" | grep '^LevelFrame:' || true)
        [ -n "$line" ] || continue
        [ -n "$name" ] || name=$(echo "$out" | sed -n 's/^Track [0-9]* "\(.*\)".*/\1/p' | head -1)
        # "... 61.2 fps, 16.3 ms wall, 3.9 ms main-thread CPU, ... 24.0 draw calls, 17000 triangles"
        echo "$line" | sed -E 's/.*: ([0-9.]+) fps, [0-9.]+ ms wall, ([0-9.]+) ms main-thread CPU.* ([0-9.]+) draw calls, ([0-9]+) triangles.*/\1 \2 \3 \4/' >> "$data/$n"
    done
    if [ ! -s "$data/$n" ]; then
        printf "%-6s %-22s %8s\n" "$n" "?" "failed"
        continue
    fi
    fps=$(cut -d' ' -f1 "$data/$n" | median)
    lo=$(cut -d' ' -f1 "$data/$n" | sort -g | head -1)
    hi=$(cut -d' ' -f1 "$data/$n" | sort -g | tail -1)
    main=$(cut -d' ' -f2 "$data/$n" | median)
    draws=$(cut -d' ' -f3 "$data/$n" | median)
    tris=$(cut -d' ' -f4 "$data/$n" | median)
    printf "%-6s %-22s %8.1f %13s %9.2f %8.1f %10.0f\n" "$n" "${name:0:22}" "$fps" "$lo-$hi" "$main" "$draws" "$tris"
done
