#!/bin/bash
# Peak memory of the programs of bench/memory/, ours against python3: each
# is written twice (.ovs, .py) and must print the same text. Prints the peak
# resident size of each (getrusage through /usr/bin/time), and the ratio
# ours/python3 of the peaks and of the peaks less each interpreter's own
# peak on an empty program (bench/memory/empty).
#
#   bench/memory_compare.sh [PROGRAM...]     e.g. bench/memory_compare.sh textmap
#   ORVANEL=path/to/orvanel bench/memory_compare.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
ours=${ORVANEL:-$here/../build/orvanel}
[ -x "$ours" ] || { echo "no interpreter at $ours (build first, or set ORVANEL)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (package time)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "needs python3" >&2; exit 1; }

if [ $# -gt 0 ]; then programs=("$@"); else
    programs=(); for f in "$here"/memory/*.ovs; do p=$(basename "$f" .ovs); [ "$p" = empty ] || programs+=("$p"); done
fi
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT

# Peak resident KB of one run; its output goes to the named file.
peak() {  # output command...
    local out=$1; shift
    (cd "$work" && /usr/bin/time -f %M -o "$work/peak" "$@" >"$out" 2>&1) || { echo failed; return; }
    cat "$work/peak"
}
base_ours=$(peak "$work/e.ours" "$ours" "$here/memory/empty.ovs")
base_py=$(peak "$work/e.py" python3 "$here/memory/empty.py")
printf '%-12s%10s%12s%10s%12s\n' program "ours MB" "python3 MB" ratio "less empty"
for p in "${programs[@]}"; do
    o=$(peak "$work/$p.ours" "$ours" "$here/memory/$p.ovs")
    y=$(peak "$work/$p.py" python3 "$here/memory/$p.py")
    if [ "$o" = failed ] || [ "$y" = failed ]; then echo "$p: a run failed"; continue; fi
    cmp -s "$work/$p.ours" "$work/$p.py" || { echo "$p: outputs differ"; continue; }
    awk -v p="$p" -v o="$o" -v y="$y" -v bo="$base_ours" -v by="$base_py" \
        'BEGIN { printf "%-12s%10.1f%12.1f%10.2f%12.2f\n", p, o / 1024, y / 1024, o / y, (o - bo) / (y - by) }'
done
