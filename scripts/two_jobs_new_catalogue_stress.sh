#!/usr/bin/env bash
# Two `lmv-import job` runs started together on one catalogue path that does not exist yet, round
# after round, nothing holding either: every exit status and every line on the standard error is
# kept, and a round counts as a collision when either run fails or the catalogue was registered
# more than once. Races show only under load; run it beside other work. Not part of the tests.
#   scripts/two_jobs_new_catalogue_stress.sh <lmv-import> [rounds] [work folder]
set -u
import=${1:?usage: $0 <lmv-import> [rounds] [work folder]}
rounds=${2:-400}
work=${3:-$(mktemp -d /tmp/lmv-two-jobs.XXXXXX)}
mkdir -p "$work"
export XDG_CONFIG_HOME="$work/xdg" XDG_DATA_HOME="$work/xdg" XDG_CACHE_HOME="$work/xdg"
export QT_QPA_PLATFORM=offscreen
"$import" generate "$work/a" >/dev/null || exit 1
mkdir -p "$work/b"
cp "$work/a"/* "$work/b/"
log="$work/log"
: >"$log"
collisions=0
for ((r = 1; r <= rounds; r++)); do
    round="$work/round"
    rm -rf "$round"
    mkdir -p "$round"
    cat="$round/new/cat"
    "$import" job "$cat" "$work/a" >"$round/out.a" 2>"$round/err.a" &
    pa=$!
    "$import" job "$cat" "$work/b" >"$round/out.b" 2>"$round/err.b" &
    pb=$!
    wait "$pa"
    sa=$?
    wait "$pb"
    sb=$?
    registered=$(sqlite3 "file:$cat/home/rootdb?mode=ro" "select count(*) from DB where name = 'import'" 2>&1)
    if [ "$sa" -ne 0 ] || [ "$sb" -ne 0 ] || [ "$registered" != 1 ]; then
        collisions=$((collisions + 1))
        {
            echo "round $r: statuses $sa $sb, registered $registered"
            sed 's/^/  a: /' "$round/err.a"
            sed 's/^/  b: /' "$round/err.b"
        } >>"$log"
        cp -a "$round" "$work/failed-$r"
    fi
done
echo "$rounds rounds, $collisions collisions (log: $log)"
[ "$collisions" -eq 0 ]
