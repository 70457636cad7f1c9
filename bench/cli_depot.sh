#!/usr/bin/env bash
# Depot figures of the harvest: paced simulated printers behind raw TCP lines (tcp://, as serial
# device servers), each holding 3000 daily reports and 3000 tickets the database does not hold:
#   - one printer, then PRINTERS printers at once (default 64): wall time and the ratio of the two;
#   - the harvest process's CPU time (user + system, every thread) as a share of one core;
#   - its peak resident memory, in all and per printer;
#   - wake-ups (voluntary context switches) and system calls per paced exchange (strace -c -f,
#     one printer);
#   - every printer stored: its 3000 reports and 3000 tickets in the database;
#   - the peer: the same read chains by as many plain C programs (bench/plain_chain) at once,
#     against one.
# The simulator hands reply bytes to the line CHUNK at a time (default 6: a piece a millisecond at
# 57600 baud, as a UART and a device server deliver them).
# Usage: bench/cli_depot.sh [BUILD_DIR]   (default: build)
#   PRINTERS=N      printers of the depot run (default 64)
#   DB=sqlite|postgres   the database (default sqlite; postgres: a cluster of the bench's own,
#                   tests/support/pg-cluster, fsync on)
#   RECORDS=N       reports and tickets of each printer (default 3000)
#   PEER=0          leave out the plain C programs;  STRACE=0  leave out the system-call count
set -euo pipefail
build=${1:-build}
sim=$build/sim/tarvik-device-sim
cli=$build/cli/tarvik-ticket-cli
state=$build/bench/harvest_state
plain=$build/bench/plain_chain
[ -x "$state" ] && [ -x "$plain" ] || { echo "build the benchmarks first" >&2; exit 2; }
printers=${PRINTERS:-64}
chunk=${CHUNK:-6}
records=${RECORDS:-3000}
db=${DB:-sqlite}
. "$(dirname "$0")/bench_work.sh"
# Each simulator and each line is a file of its own; 256 printers need more than 1024.
ulimit -n 65536 2>/dev/null || true

for ((i = 0; i < printers; i++)); do
    "$state" "$work/state$i" "$records" "$records" "$((i + 1))"
done

start_sims() {  # start_sims N [sim options...]: fresh histories; sets ports=(--port tcp://...)
    local n=$1; shift
    ports=()
    lines=()
    for ((i = 0; i < n; i++)); do
        cp "$work/state$i" "$work/run$i.state"
        "$sim" --tcp 0 --paced --chunk "$chunk" --state "$work/run$i.state" "$@" \
            > "$work/port$i" & pids+=($!)
    done
    for ((i = 0; i < n; i++)); do
        while [ ! -s "$work/port$i" ]; do sleep 0.02; done
        lines+=("$(head -1 "$work/port$i")")
        ports+=(--port "${lines[i]}")
    done
}
stop_sims() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    pids=()
    rm -f "$work"/port*
}

fresh_db() {  # fresh_db NAME: sets url
    if [ "$db" = postgres ]; then
        "$root/tests/support/pg-cluster" start "$pgdir" >/dev/null
        url=$(cat "$pgdir/url")
    else
        url="sqlite:$work/$1.sqlite"
    fi
}
drop_db() { [ "$db" = postgres ] && "$root/tests/support/pg-cluster" stop "$pgdir" >/dev/null; true; }

# Printers whose whole history is in the database.
stored_printers() {
    local query="SELECT count(*) FROM (SELECT printer_id FROM daily_reports GROUP BY printer_id
                 HAVING count(*) = $records) r JOIN (SELECT printer_id FROM tickets GROUP BY printer_id
                 HAVING count(*) = $records) t ON r.printer_id = t.printer_id"
    if [ "$db" = postgres ]; then
        local as=()
        [ "$(id -u)" -eq 0 ] && as=(runuser -u postgres --)
        "${as[@]}" psql -qtA "$url" -c "$query"
    else
        sqlite3 "${url#sqlite:}" "$query"
    fi
}

# Runs the harvest of the ports; prints "wall cpu_seconds max_rss_kib voluntary_switches
# database_seconds", the database's time being what the run waited on it (its summary's "cekanje
# na bazu": the look-ups of what is held, and the stores that ended after the last line's work).
harvest() {
    /usr/bin/time -f "%e %U %S %M %w" -o "$work/time" \
        "$cli" --json "$@" harvest --db "$url" > "$work/runs.json" 2> "$work/runs.err" || true
    local db
    db=$(awk '/cekanje na bazu/ { sub(/.*cekanje na bazu /, ""); print $1 / 1000 }' "$work/runs.err")
    awk -v d="${db:-0}" '{ printf "%.2f %.3f %d %d %.3f\n", $1, $2 + $3, $4, $5, d }' "$work/time"
}

# One printer, with its frames logged for the wire time and the exchanges.
fresh_db one
start_sims 1 --log "$work/frames.log"
read -r one_wall one_cpu one_rss one_wakes one_db < <(harvest "${ports[@]}")
stop_sims
one_stored=$(stored_printers)
drop_db
bytes=$(awk '$3 == "RX" || $3 == "TX" { n += NF - 3 } END { print n }' "$work/frames.log")
exchanges=$(awk '$3 == "RX" { n++ } END { print n }' "$work/frames.log")
wire=$(awk -v b="$bytes" 'BEGIN { printf "%.2f", b * 10 / 57600 }')
awk -v w="$one_wall" -v wire="$wire" -v c="$one_cpu" -v m="$one_rss" -v x="$exchanges" \
    -v k="$one_wakes" -v s="$one_stored" 'BEGIN {
    printf "one paced printer over tcp:// (%d exchanges, %.1f s of wire time): %.1f s, ratio %.3f to its wire time; CPU %.1f %% of a core, %.1f us per exchange; peak memory %.1f MiB; %.2f wake-ups per exchange; stored %d of 1\n",
           x, wire, w, w / wire, 100 * c / w, c * 1e6 / x, m / 1024, k / x, s }'

fresh_db depot
start_sims "$printers"
read -r wall cpu rss wakes dbwait < <(harvest "${ports[@]}")
stop_sims
stored=$(stored_printers)
drop_db
awk -v n="$printers" -v w="$wall" -v one="$one_wall" -v wire="$wire" -v c="$cpu" -v m="$rss" \
    -v m1="$one_rss" -v x="$exchanges" -v k="$wakes" -v s="$stored" -v d="$db" \
    -v b="$dbwait" 'BEGIN {
    printf "%d paced printers at once over tcp:// into %s: %.1f s, ratio %.3f to one printer (%.3f to its wire time); waited on the database %.2f s, %.1f %% of the wall time; CPU %.1f %% of a core, %.1f us per exchange; peak memory %.0f MiB, %.2f MiB per printer (%.2f MiB above one printer'\''s run, per further printer); %.2f wake-ups per exchange; stored %d of %d\n",
           n, d, w, w / one, w / wire, b, 100 * b / w, 100 * c / w, c * 1e6 / (n * x), m / 1024,
           m / 1024 / n, (m - m1) / 1024 / (n - 1 > 0 ? n - 1 : 1), k / (n * x), s, n }'
# Printers that did not end well (status other than 0, or 4: stored, needs attention).
python3 -c '
import collections, json, sys
runs = [json.loads(line) for line in open(sys.argv[1]) if line.strip()]
bad = collections.Counter(r["message"] for r in runs if r["status"] not in (0, 4))
for message, n in bad.most_common(5):
    print("  %d printer(s) failed: %s" % (n, message))
' "$work/runs.json" || true

if [ "${STRACE:-1}" = 1 ]; then
    fresh_db strace
    start_sims 1
    strace -f -c -o "$work/strace" "$cli" --quiet "${ports[@]}" harvest --db "$url" \
        > /dev/null 2>&1 || true
    stop_sims
    drop_db
    # strace -c: "% time seconds usecs/call calls errors syscall"; the total line last.
    awk -v x="$exchanges" '
        $NF == "total" { total = $4; next }
        $1 ~ /^[0-9.]+$/ && NF >= 5 { calls[$NF] = $4 }
        END {
            printf "system calls per paced exchange, one printer: %.2f in all", total / x
            n = 0
            for (c in calls) if (calls[c] / x >= 0.05) printf "%s %s %.2f", (n++ ? "," : ";"), c, calls[c] / x
            printf "\n"
        }' "$work/strace"
fi

if [ "${PEER:-1}" = 1 ]; then
    # The peer reads the same chains: the reports, then the tickets, each behind an enter request.
    peer() {  # peer N: prints the wall seconds of N plain programs at once
        start_sims "$1"
        local start end
        start=$(date +%s.%N)
        local chains=()
        for line in "${lines[@]}"; do
            { "$plain" "$line" reports 1 "$records" && "$plain" "$line" tickets 1 "$records"; } \
                > /dev/null & chains+=($!)
        done
        wait "${chains[@]}" || true
        end=$(date +%s.%N)
        stop_sims
        awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f\n", e - s }'
    }
    peer_one=$(peer 1)
    peer_all=$(peer "$printers")
    awk -v n="$printers" -v one="$peer_one" -v all="$peer_all" 'BEGIN {
        printf "plain C peer over tcp://: one %.1f s, %d at once %.1f s, ratio %.3f\n", one, n, all, all / one }'
fi
