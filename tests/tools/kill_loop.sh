#!/usr/bin/env bash
# Kills the game with SIGKILL at random moments while it saves every frame, and checks after
# every kill that the store opens, passes SQLite's integrity check and holds a user_data
# document that is valid JSON whose counters never go back (the test option bumps the
# music variant counter every frame, so a later save always holds a larger one).
#   tests/tools/kill_loop.sh [path/to/vantor] [rounds]
set -u
bin=${1:-build/vantor}
rounds=${2:-200}
dir=$(mktemp -d "${TMPDIR:-/tmp}/vantor-kill.XXXXXX")
trap 'rm -rf "$dir"' EXIT
command -v sqlite3 >/dev/null || { echo "kill_loop: needs the sqlite3 command" >&2; exit 2; }

fail=0 saved=0 last_session=0 last_frames=0
for ((i = 1; i <= rounds; i++)); do
    "$bin" --headless --test-save-every-frame --data-dir "$dir" 2>/dev/null &
    pid=$!
    # Anywhere from start-up to well into the save loop.
    sleep "0.$(printf '%03d' $((RANDOM % 400)))"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null

    check=$(sqlite3 "$dir/store.db" "PRAGMA integrity_check;" 2>&1)
    if [[ $check != ok ]]; then
        echo "round $i: integrity check: $check"; fail=1; break
    fi
    row=$(sqlite3 "$dir/store.db" \
        "SELECT json_valid(value), json_extract(value, '\$.session'), json_extract(value, '\$.tempData.musicTrackIndex')
         FROM kv WHERE key = 'user_data';" 2>&1)
    if [[ -n $row ]]; then
        IFS='|' read -r valid session frames <<<"$row"
        if [[ $valid != 1 ]]; then echo "round $i: user_data is not valid JSON"; fail=1; break; fi
        if ((session < last_session)); then echo "round $i: session went back to $session"; fail=1; break; fi
        if ((frames < last_frames)); then echo "round $i: saved frames went back to $frames"; fail=1; break; fi
        last_session=$session last_frames=$frames saved=$((saved + 1))
    fi
    if [[ -n $(sqlite3 "$dir/store.db" "SELECT key FROM kv WHERE key LIKE 'user_data_unreadable%';") ]]; then
        echo "round $i: a save was unreadable"; fail=1; break
    fi
done
echo "kill_loop: $((i > rounds ? rounds : i)) kills, $saved with a saved document, last session $last_session, $last_frames saves in all"
exit $fail
