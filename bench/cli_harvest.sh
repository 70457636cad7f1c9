#!/usr/bin/env bash
# Harvest figures of tarvik-ticket-cli against paced simulated printers, each holding 3000 daily
# reports and 3000 tickets that the database does not hold yet:
#   - one printer's wire time: every byte of its harvest both ways, at 10 bits a byte, 57600 baud;
#   - the harvest of 8 printers at once into SQLite and into PostgreSQL: wall time, and its ratio
#     to one printer's wire time;
#   - the share of that wall time spent waiting on the database (the look-ups of what is held,
#     and the stores that ended after the last printer's line work).
# PostgreSQL runs in a cluster of its own (tests/support/pg-cluster: initdb and pg_ctl, a Unix
# socket in a temporary folder; as the postgres user when run as root).
# Usage: bench/cli_harvest.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=${1:-build}
sim=$build/sim/tarvik-device-sim
cli=$build/cli/tarvik-ticket-cli
state=$build/bench/harvest_state
[ -x "$state" ] || { echo "build the benchmarks first" >&2; exit 2; }
printers=8
. "$(dirname "$0")/bench_work.sh"

for ((i = 0; i < printers; i++)); do
    "$state" "$work/state$i" 3000 3000 "$((i + 1))"
done

start_sims() {  # start_sims N [sim options...]: fresh histories; sets ports=(--port P ...)
    local n=$1; shift
    ports=()
    for ((i = 0; i < n; i++)); do
        cp "$work/state$i" "$work/run$i.state"
        "$sim" --paced --state "$work/run$i.state" --link "$work/bus$i" "$@" > "$work/port$i" & pids+=($!)
    done
    for ((i = 0; i < n; i++)); do
        while [ ! -s "$work/port$i" ]; do sleep 0.05; done
        ports+=(--port "$work/bus$i")
    done
}
stop_sims() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; pids=(); rm -f "$work"/port*; }

# Harvests the ports into the URL; prints "wall database_seconds", the database's time being
# what the run waited on it (its summary's "cekanje na bazu": the look-ups of what is held, and
# the stores, each on a thread of its own, that ended after the last printer's line work).
harvest() {
    local url=$1; shift
    local start end
    start=$(date +%s.%N)
    "$cli" --json "$@" harvest --db "$url" > "$work/runs.json" 2> "$work/runs.err"
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" '
        /cekanje na bazu/ { sub(/.*cekanje na bazu /, ""); db = $1 }
        END { printf "%.2f %.3f\n", e - s, db / 1000 }' "$work/runs.err"
}

start_sims 1 --log "$work/frames.log"
read -r one_wall one_db < <(harvest "sqlite:$work/one.sqlite" "${ports[@]}")
stop_sims
bytes=$(awk '$3 == "RX" || $3 == "TX" { n += NF - 3 } END { print n }' "$work/frames.log")
wire=$(awk -v b="$bytes" 'BEGIN { printf "%.2f", b * 10 / 57600 }')
awk -v w="$one_wall" -v wire="$wire" -v d="$one_db" 'BEGIN {
    printf "harvest of one paced printer (3000 reports, 3000 tickets): %.1f s for %.1f s of wire time, ratio %.3f; database %.3f s\n",
           w, wire, w / wire, d }'

report() {  # report NAME WALL DB
    awk -v name="$1" -v w="$2" -v d="$3" -v wire="$wire" -v n="$printers" 'BEGIN {
        printf "harvest of %d paced printers into %s: %.1f s, ratio %.3f to one printer'\''s wire time; database %.2f s, %.2f %% of the wall time\n",
               n, name, w, w / wire, d, 100 * d / w }'
}

start_sims "$printers"
read -r wall db < <(harvest "sqlite:$work/fleet.sqlite" "${ports[@]}")
stop_sims
report SQLite "$wall" "$db"

# PostgreSQL: a cluster of the benchmark's own, as the tests start theirs; fsync on, as a server
# keeps it.
TARVIK_PG_FSYNC=on "$root/tests/support/pg-cluster" start "$pgdir" >/dev/null
start_sims "$printers"
read -r wall db < <(harvest "$(cat "$pgdir/url")" "${ports[@]}")
stop_sims
report PostgreSQL "$wall" "$db"
