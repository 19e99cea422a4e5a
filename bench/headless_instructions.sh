#!/usr/bin/env bash
# Instructions executed inside the frame loop of a headless autopilot run, per level:
# `vantor --headless --level N --autopilot` under callgrind, counting only inside
# Engine::Frame (so start-up and teardown stay out). Unlike the wall time this is the same
# from run to run whatever the machine's load, so it shows small changes; with --against the
# table adds the other build's count and the ratio of the two.
#
#   bench/headless_instructions.sh [--levels "1 10"] [--cores 12] [--binary PATH] [--against PATH]
set -euo pipefail
cd "$(dirname "$0")/.."

levels="1 10"
cores=12
binary=build/vantor
against=""
while [ $# -gt 0 ]; do
    case "$1" in
        --levels) levels="$2"; shift 2 ;;
        --cores) cores="$2"; shift 2 ;;
        --binary) binary="$2"; shift 2 ;;
        --against) against="$2"; shift 2 ;;
        *) echo "usage: $0 [--levels LIST] [--cores LIST] [--binary PATH] [--against PATH]" >&2; exit 2 ;;
    esac
done
command -v valgrind >/dev/null || { echo "$0: needs valgrind" >&2; exit 1; }
[ -x "$binary" ] || { echo "$0: no $binary (build first: scripts/build.sh)" >&2; exit 1; }
[ -z "$against" ] || [ -x "$against" ] || { echo "$0: no $against" >&2; exit 1; }

data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

# Millions of instructions in the frame loop, or "-" when the run did not finish.
count() {
    rm -rf "$data/save"
    taskset -c "$cores" valgrind --tool=callgrind --callgrind-out-file=/dev/null \
        --toggle-collect='vantor::Engine::Frame(float)' "$1" --content-dir content --headless --level "$2" \
        --autopilot --data-dir "$data/save" > "$data/out" 2>&1 || true
    grep -q "finished in" "$data/out" || { echo "-"; return; }
    sed -n 's/.*I *refs: *\([0-9,]*\).*/\1/p' "$data/out" | tr -d , | awk '{printf "%.0f", $1 / 1e6}'
}

printf '| level | instructions (M) |%s\n' "${against:+ other (M) | ratio |}"
printf '|---|---|%s\n' "${against:+---|---|}"
for n in $levels; do
    a=$(count "$binary" "$n")
    line="| $n | $a |"
    if [ -n "$against" ]; then
        b=$(count "$against" "$n")
        ratio=$(awk -v a="$a" -v b="$b" 'BEGIN {if (a == "-" || b == "-" || a == 0) print "-"; else printf "%.3f", b / a}')
        line="$line $b | $ratio |"
    fi
    echo "$line"
done
