#!/usr/bin/env bash
# The side-by-side run: each speed goal of the window and the command line as a ratio to its
# peer, the peers run in turn with the program (interleaved), medians over the rounds, and
# instruction counts from callgrind, which a busy machine does not change.
#   1. the window's system calls and CPU per exchange against the command line's (unpaced);
#   2. the window's start-up to its first paint against a bare Qt window with a 3000-row table;
#   3. the command line's start-up (`info`) against a bare QtCore + QtSerialPort program;
#   4. the command line's instructions per exchange, paced, in its article read;
#   5. the article file's save and load against a plain writer and reader;
#   and the paced reads (articles, reports, tickets) of the window and the command line against
#   the C peer (bench/plain_chain.cpp), which must stay at parity.
# Usage: bench/side_by_side.sh [BUILD_DIR]   (default: build)
#   ROUNDS=N  interleaved rounds of each timed comparison (default 3; start-ups take 3 x N)
#   QUICK=1   leaves out the paced article reads (37 s each), keeps the rest
# Needs valgrind and strace; the start-up runs under Xvfb too when xvfb-run is there.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
rounds=${ROUNDS:-3}
sim=$build/sim/tarvik-device-sim
cli=$build/cli/tarvik-ticket-cli
b=$build/bench
for tool in valgrind strace; do
    command -v "$tool" > /dev/null || { echo "side_by_side: $tool is needed" >&2; exit 2; }
done
[ -x "$b/window_transfer" ] || { echo "side_by_side: build the benchmarks first" >&2; exit 2; }
work=$(mktemp -d)
sims=()
cleanup() { for p in "${sims[@]}"; do kill "$p" 2> /dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Figures are written with a point, whatever locale the caller has.
export LC_NUMERIC=C

start_sim() {  # start_sim [sim options...]: sets port
    rm -f "$work/port"
    "$sim" "$@" > "$work/port" &
    sims+=($!)
    while [ ! -s "$work/port" ]; do sleep 0.05; done
    port=$(head -1 "$work/port")
}
stop_sims() { for p in "${sims[@]}"; do kill "$p" 2> /dev/null || true; done; sims=(); }

# median FILE COMMAND FIELD: the median of a field of run_interleaved's lines of one command.
median() {
    awk -v c="$2" -v f="$3" '$1 == c { print $f }' "$1" | sort -n |
        awk '{ v[NR] = $1 } END { print NR ? v[int((NR + 1) / 2)] : 0 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
verdict() {  # verdict RATIO LIMIT: met when RATIO <= LIMIT
    awk -v r="$1" -v l="$2" 'BEGIN { print (r <= l ? "met" : "NOT met") }'
}

# Instructions of a program from one function's call (zero) to another's (dump), callgrind.
instructions_between() {  # instructions_between ZERO DUMP COMMAND...
    local zero=$1 dump=$2
    shift 2
    rm -f "$work"/cg.*
    valgrind --tool=callgrind --callgrind-out-file="$work/cg.%p" --zero-before="$zero" \
        --dump-before="$dump" "$@" > /dev/null 2> "$work/cg.log"
    # The stretch is the first dump in which the zeroing function ran: the dumps before it
    # were taken before the zero, the ones after it end later steps.
    local part
    for part in $(ls "$work"/cg.*.* | awk -F. '{ print $NF, $0 }' | sort -n | cut -d' ' -f2); do
        if grep -qF "${zero%%(*}" "$part"; then
            cp "$part" "$work/stretch"
            grep -h '^summary:' "$part" | awk '{ print $2 }'
            return
        fi
    done
    echo 0
}
# Instructions spent in a function and what it calls, in the last stretch measured.
inclusive() {  # inclusive FUNCTION...: the sum over the functions named (exactly)
    callgrind_annotate --inclusive=yes --threshold=100 "$work/stretch" 2> /dev/null |
        awk -v names="$(printf '%s\n' "$@")" '
            BEGIN { n = split(names, want, "\n") }
            { for (i = 1; i <= n; i++) if (want[i] != "" && index($0, ":" want[i] " [") && !seen[i]++) {
                  gsub(",", "", $1); s += $1 } }
            END { print s + 0 }'
}
# Instructions of a whole program run.
instructions_of() {
    rm -f "$work"/cg.*
    valgrind --tool=callgrind --callgrind-out-file="$work/cg.%p" "$@" > /dev/null 2> "$work/cg.log"
    grep -h '^summary:' "$work"/cg.* | awk '{ s += $2 } END { print s }'
}

# System calls of every thread between the first and the last request of a chain (strace -f),
# per exchange: each exchange is one request and everything until the next.
syscalls_per_exchange() {  # syscalls_per_exchange REQUEST_CODES_REGEX COMMAND...
    local codes=$1
    shift
    strace -f -qq -xx -o "$work/strace" "$@" > /dev/null
    awk -v codes="$codes" '
        /resumed>/ || /^[0-9]+ +(---|\+\+\+)/ { next }
        { line[++n] = $0 }
        $0 ~ ("write\\([0-9]+, \"\\\\x5f\\\\x(" codes ")\\\\x02") { if (!first) first = n; last = n; requests++ }
        END { printf "%.2f\n", (requests > 1 ? (last - first) / (requests - 1) : 0) }' "$work/strace"
}

echo "side-by-side run, $(date -u +%F), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

# --- 1. The window's system calls and CPU per exchange against the command line's, unpaced.
start_sim
sc_plain=$(syscalls_per_exchange '8[01]' "$b/plain_chain" "$port" articles)
sc_cli=$(syscalls_per_exchange '8[01]' "$cli" --quiet --port "$port" articles-read "$work/a.csv")
sc_window=$(syscalls_per_exchange '8[01]' "$b/window_transfer" "$port" articles)
"$b/run_interleaved" "$rounds" -- "$b/plain_chain" "$port" articles \
    -- "$cli" --quiet --port "$port" articles-read "$work/a.csv" \
    -- "$cli" --quiet --port "$port" info \
    -- "$b/window_transfer" "$port" articles > "$work/unpaced"
cpu_plain=$(median "$work/unpaced" 1 8)
cpu_cli=$(awk -v a="$(median "$work/unpaced" 2 4)" -v i="$(median "$work/unpaced" 3 4)" \
    'BEGIN { printf "%.1f", (a - i) / 6000 }')
cpu_window=$(awk '$1 == 4 { print $7 / $5 }' "$work/unpaced" | sort -n |
    awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] }')
ir_cli=$(instructions_between 'tarvik::ArticlesTransfer::btnAReadClick()' \
    'tarvik::cli::PrinterJob::endStep()' "$cli" --quiet --port "$port" articles-read "$work/a.csv")
ir_window=$(instructions_between 'tarvik::ArticlesTransfer::btnAReadClick()' \
    'tarvik_bench_read_ended' "$b/window_transfer" "$port" articles)
# What the window paints in that time: the progress bar's steps, the lamps, the rows in view.
ir_paint=$(inclusive 'QWidgetRepaintManager::sync()' 'QWidget::repaint()')
stop_sims
echo
echo "1. article read, unpaced, per exchange:"
echo "   system calls: C peer $sc_plain, command line $sc_cli, window $sc_window;" \
    "window / command line $(ratio "$sc_window" "$sc_cli") (goal 1.00:" \
    "$(verdict "$(ratio "$sc_window" "$sc_cli")" 1.00))"
echo "   CPU: C peer $cpu_plain us, command line $cpu_cli us (its run less an info run)," \
    "window $cpu_window us; window / command line $(ratio "$cpu_window" "$cpu_cli")"
echo "   instructions: command line $((ir_cli / 6000)), window $((ir_window / 6000));" \
    "window / command line $(ratio "$ir_window" "$ir_cli") (goal 1.30:" \
    "$(verdict "$(ratio "$ir_window" "$ir_cli")" 1.30))"
echo "   of the window's, painting $((ir_paint / 6000)); without it" \
    "$(((ir_window - ir_paint) / 6000)), $(ratio $((ir_window - ir_paint)) "$ir_cli") x the command line"

# --- 2. The window's start-up to its first paint against a bare window with one table.
startup() {  # startup LABEL: runs both interleaved, 3 x rounds
    "$b/run_interleaved" $((3 * rounds)) -- "$b/bare_table" -- "$b/window_first_paint" \
        > "$work/startup"
    local bare window
    bare=$(median "$work/startup" 1 3)
    window=$(median "$work/startup" 2 3)
    echo "   $1: window $((window / 1000)) ms, bare table $((bare / 1000)) ms;" \
        "ratio $(ratio "$window" "$bare") (goal 1.20: $(verdict "$(ratio "$window" "$bare")" 1.20))"
}
echo
echo "2. start-up to the first paint (medians of $((3 * rounds)) runs each):"
startup "$QT_QPA_PLATFORM"
if command -v xvfb-run > /dev/null; then
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" bash -c \
        "$(declare -f startup median ratio verdict); b='$b' work='$work' rounds=$rounds startup Xvfb"
fi
ir_bare=$(instructions_of "$b/bare_table")
ir_first=$(instructions_of "$b/window_first_paint")
echo "   instructions ($QT_QPA_PLATFORM): window $((ir_first / 1000000)) M, bare table" \
    "$((ir_bare / 1000000)) M; ratio $(ratio "$ir_first" "$ir_bare")"

# --- 3. The command line's start-up against a bare QtCore + QtSerialPort program.
start_sim
"$b/run_interleaved" $((3 * rounds)) -- "$b/bare_serial_info" "$port" \
    -- "$cli" --quiet --port "$port" info > "$work/cli_startup"
bare=$(median "$work/cli_startup" 1 3)
mine=$(median "$work/cli_startup" 2 3)
ir_bare=$(instructions_of "$b/bare_serial_info" "$port")
ir_info=$(instructions_of "$cli" --quiet --port "$port" info)
stop_sims
echo
echo "3. command line start-up, an info run (medians of $((3 * rounds)) runs each):"
echo "   command line $((mine / 1000)) ms, bare QtCore + QtSerialPort $((bare / 1000)) ms;" \
    "ratio $(ratio "$mine" "$bare") (goal 1.30: $(verdict "$(ratio "$mine" "$bare")" 1.30))"
echo "   instructions: command line $((ir_info / 1000000)) M, bare $((ir_bare / 1000000)) M;" \
    "ratio $(ratio "$ir_info" "$ir_bare")"
echo "   libraries: command line $(ldd "$cli" | wc -l), bare $(ldd "$b/bare_serial_info" | wc -l);" \
    "GUI libraries in the command line: $(ldd "$cli" | grep -c -E 'Qt6(Gui|Widgets|DBus)|libX|libGL' || true)"

# --- 4. Instructions per exchange of the command line's article read, paced.
start_sim --paced
ir_paced=$(instructions_between 'tarvik::ArticlesTransfer::btnAReadClick()' \
    'tarvik::cli::PrinterJob::endStep()' "$cli" --quiet --port "$port" articles-read "$work/a.csv")
ir_own=$(inclusive 'tarvik::TransactionEngine::ComPortRxChar(int)')
ir_loop=$(inclusive 'QEventDispatcherUNIX::processEvents(QFlags<QEventLoop::ProcessEventsFlag>)')
ir_notify=$(inclusive 'QEventDispatcherUNIXPrivate::activateSocketNotifiers()')
wakes=$(callgrind_annotate --tree=calling --inclusive=yes --threshold=100 "$work/stretch" 2> /dev/null |
    awk '/>   \?\?\?:qt_safe_poll/ && !n++ { sub(/.*\(/, ""); sub(/x\).*/, ""); gsub(",", ""); print }')
stop_sims
echo
echo "4. command line article read, paced: $((ir_paced / 6000)) instructions per exchange" \
    "(goal 5000: $(verdict $((ir_paced / 6000)) 5000))"
echo "   $(awk -v w="$wakes" 'BEGIN { printf "%.2f", w / 6000 }') wake-ups per exchange;" \
    "the event loop's own $(((ir_loop - ir_notify) / 6000)), the socket notifier and the" \
    "serial-port class to the program's receive call $(((ir_notify - ir_own) / 6000))," \
    "the program (receive, reply handlers, next request) $((ir_own / 6000))"

# --- 5. The article file against a plain writer and reader.
echo
echo "5. article file, 3000 rows (medians of $rounds rounds of ten):"
"$b/csv_side_by_side" "$rounds" | while read -r what line; do
    r=$(echo "$line" | sed 's/.*ratio //')
    echo "   $what $line (goal 1.50: $(verdict "$r" 1.50))"
done

# --- The paced reads against the C peer.
paced() {  # paced LABEL EXCHANGES PLAIN_ARGS... -- CLI_ARGS... -- WINDOW_ARGS...
    local label=$1 exchanges=$2
    shift 2
    local plain_args=() cli_args=() window_args=()
    while [ "$1" != -- ]; do plain_args+=("$1"); shift; done
    shift
    while [ "$1" != -- ]; do cli_args+=("$1"); shift; done
    shift
    window_args=("$@")
    "$b/run_interleaved" "$rounds" -- "$b/plain_chain" "$port" "${plain_args[@]}" \
        -- "$cli" --quiet --port "$port" "${cli_args[@]}" \
        -- "$cli" --quiet --port "$port" info \
        -- "$b/window_transfer" "$port" "${window_args[@]}" > "$work/paced"
    local c w p
    p=$(median "$work/paced" 1 12)
    c=$(($(median "$work/paced" 2 3) - $(median "$work/paced" 3 3)))
    w=$(median "$work/paced" 4 10)
    echo "   $label ($exchanges exchanges): C peer $((p / 1000)) ms, command line $((c / 1000)) ms" \
        "(its run less an info run), window $((w / 1000)) ms; ratios to the C peer:" \
        "command line $(ratio "$c" "$p"), window $(ratio "$w" "$p")"
}
start_sim --paced
echo
echo "paced reads against the C peer (medians of $rounds rounds):"
paced "daily reports" 250 reports 1 250 -- reports 1 250 "$work/r.csv" -- reports 1 250
paced "tickets" 2510 tickets 1 2510 -- tickets 1 2510 "$work/t.csv" -- tickets 1 2510
if [ -z "${QUICK:-}" ]; then
    paced "articles" 6000 articles -- articles-read "$work/a.csv" -- articles
fi
stop_sims
