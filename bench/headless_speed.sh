#!/usr/bin/env bash
# How much faster than real time a headless autopilot run simulates, for every level in one
# run: `vantor --headless --level N --autopilot` (one car, no renderer, no sound), pinned to
# the given cores. Each level runs RUNS times (default 5); the table gives the median
# real-time factor and the spread, the simulated seconds and the loop's wall time.
# With --against OTHER_BINARY both binaries run in turn, run by run, and the table adds the
# other's median and the ratio of the two (the figure to trust on a busy machine).
#
#   bench/headless_speed.sh [--runs N] [--cores 0,1] [--binary PATH] [--against PATH]
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
cores=0,1
binary=build/vantor
against=""
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --cores) cores="$2"; shift 2 ;;
        --binary) binary="$2"; shift 2 ;;
        --against) against="$2"; shift 2 ;;
        *) echo "usage: $0 [--runs N] [--cores LIST] [--binary PATH] [--against PATH]" >&2; exit 2 ;;
    esac
done
[ -x "$binary" ] || { echo "$0: no $binary (build first: scripts/build.sh)" >&2; exit 1; }
[ -z "$against" ] || [ -x "$against" ] || { echo "$0: no $against" >&2; exit 1; }

data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

# One run: "<simulated s> <wall s>", or nothing when the run did not finish.
run() {
    LP_NUM_THREADS=2 taskset -c "$cores" "$1" --content-dir content --headless --level "$2" --autopilot \
        --data-dir "$data/save_$3" 2>/dev/null | sed -n 's/^Simulated \([0-9.]*\) s in \([0-9.]*\) s:.*/\1 \2/p'
}
median() { sort -g | awk '{v[NR]=$1} END {if (NR) print v[int((NR+1)/2)]; else print "-"}'; }

printf '| level | simulated s | loop s (median) | real time (median) | min-max |%s\n' "${against:+ other | ratio |}"
printf '|---|---|---|---|---|%s\n' "${against:+---|---|}"
for file in content/levels/[0-9][0-9].json; do
    n=$((10#$(basename "$file" .json)))
    : > "$data/walls_a"
    : > "$data/walls_b"
    sim="-"
    for _ in $(seq 1 "$runs"); do
        r=$(run "$binary" "$n" a)
        if [ -n "$r" ]; then
            sim=${r% *}
            echo "${r#* }" >> "$data/walls_a"
        fi
        if [ -n "$against" ]; then
            r=$(run "$against" "$n" b)
            [ -z "$r" ] || echo "${r#* }" >> "$data/walls_b"
        fi
    done
    wall=$(median < "$data/walls_a")
    if [ "$wall" = "-" ]; then
        echo "| $n | did not finish | | | |"
        continue
    fi
    factor=$(awk -v s="$sim" -v w="$wall" 'BEGIN {printf "%.0f", s / w}')
    spread=$(sort -g "$data/walls_a" | awk -v s="$sim" 'NR==1 {hi=s/$1} {lo=s/$1} END {printf "%.0f-%.0f", lo, hi}')
    line="| $n | $sim | $wall | ${factor}x | $spread |"
    if [ -n "$against" ]; then
        other=$(median < "$data/walls_b")
        ratio=$(awk -v a="$wall" -v b="$other" 'BEGIN {if (b == "-" || a == 0) print "-"; else printf "%.2f", b / a}')
        ofactor=$(awk -v s="$sim" -v w="$other" 'BEGIN {if (w == "-") print "-"; else printf "%.0fx", s / w}')
        line="$line $ofactor | ${ratio} |"
    fi
    echo "$line"
done
