# Sourced by the harvest benchmarks: a work folder of their own, removed at exit together with
# the simulators they started (pids) and the PostgreSQL cluster in $pgdir.
work=$(mktemp -d)
chmod 755 "$work"
pids=()
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
pgdir=$work/pg
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    "$root/tests/support/pg-cluster" stop "$pgdir" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
