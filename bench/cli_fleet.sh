#!/usr/bin/env bash
# Fleet figures of tarvik-ticket-cli against paced simulated printers:
#   - a full restore to 1, 4 and 8 printers at once: wall time, and its ratio to one printer;
#   - CPU time (user + system) of the program per exchange;
#   - a backup of one printer against its wire time;
#   - the article read chain by the program and by a plain program (the floor per exchange).
# Usage: bench/cli_fleet.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=${1:-build}
sim=$build/sim/tarvik-device-sim
cli=$build/cli/tarvik-ticket-cli
[ -x "$build/bench/plain_chain" ] || { echo "build the benchmarks first" >&2; exit 2; }
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

start_sims() {  # start_sims N [sim options...]: sets ports=(--port P ...)
    local n=$1; shift
    ports=()
    rm -f "$work"/port*
    for ((i = 0; i < n; i++)); do
        "$sim" "$@" > "$work/port$i" & pids+=($!)
    done
    for ((i = 0; i < n; i++)); do
        while [ ! -s "$work/port$i" ]; do sleep 0.05; done
        ports+=(--port "$(head -1 "$work/port$i")")
    done
}
stop_sims() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; pids=(); }

# Runs the CLI; prints "wall cpu" in seconds.
timed() {
    /usr/bin/time -f "%e %U %S" -o "$work/time" "$cli" --quiet "$@" > /dev/null
    awk '{ printf "%.2f %.3f\n", $1, $2 + $3 }' "$work/time"
}

start_sims 1
"$cli" --quiet "${ports[@]}" backup "$work/profile.json"
# Exchanges of one full restore, counted once from an unpaced traced run.
"$cli" --quiet "${ports[@]}" --trace "$work/trace" restore "$work/profile.json"
exchanges=$(grep -c ' -> ' "$work/trace")
stop_sims
echo "full restore: $exchanges exchanges per printer"

for n in 1 4 8; do
    start_sims "$n" --paced --blank
    read -r wall cpu < <(timed "${ports[@]}" restore "$work/profile.json")
    stop_sims
    [ "$n" = 1 ] && one=$wall
    awk -v n="$n" -v w="$wall" -v one="$one" -v c="$cpu" -v x="$exchanges" 'BEGIN {
        printf "restore to %d paced printers: %.1f s wall, ratio %.3f, CPU %.1f us per exchange\n",
               n, w, w / one, c * 1e6 / (n * x) }'
done

start_sims 1 --paced --log "$work/frames.log"
read -r wall cpu < <(timed "${ports[@]}" backup "$work/backup.json")
stop_sims
# Wire time: every byte both ways at 10 bits a byte, 57600 baud.
bytes=$(awk '$3 == "RX" || $3 == "TX" { n += NF - 3 } END { print n }' "$work/frames.log")
awk -v w="$wall" -v b="$bytes" 'BEGIN {
    wire = b * 10 / 57600
    printf "backup of one paced printer: %.1f s for %.1f s of wire time, ratio %.3f\n", w, wire, w / wire }'

# The same article read chain (6000 exchanges) by the program and by a plain program that does
# nothing but poll, read and write: the floor of the CPU time per exchange on this machine.
start_sims 1 --paced
read -r wall cpu < <(timed "${ports[@]}" articles-read "$work/a.csv")
stop_sims
awk -v c="$cpu" 'BEGIN { printf "article read, one paced printer: CPU %.1f us per exchange\n", c * 1e6 / 6000 }'
start_sims 1 --paced
printf "plain program, same chain: "
"$build/bench/plain_chain" "${ports[1]}" articles
stop_sims
