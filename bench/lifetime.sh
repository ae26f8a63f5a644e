#!/bin/bash
# Peak memory of a loop in main that makes and drops user-class objects of
# each kind (bench/lifetime/kinds.ovs): member arrays, a script destructor,
# a native member, objects holding such objects, small trees walked by a
# recursive foreach over their child arrays, and plain objects. Each
# kind runs for 1e5 and for 1e6 rounds; the peaks must stay alike (the
# objects are freed as the loop goes), so the last column stays near 1.
#
#   bench/lifetime.sh [KIND...]
#   ORVANEL=path/to/orvanel bench/lifetime.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
ours=${ORVANEL:-$here/../build/orvanel}
[ -x "$ours" ] || { echo "no interpreter at $ours (build first, or set ORVANEL)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (package time)" >&2; exit 1; }
if [ $# -gt 0 ]; then kinds=("$@"); else kinds=(plain arrays destructor native holder tree); fi
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT

peak() {  # rounds kind
    (cd "$work" && /usr/bin/time -f "%M %U" -o "$work/peak" "$ours" "$here/lifetime/kinds.ovs" "$2" "$1" >/dev/null) ||
        { echo failed; return; }
    cat "$work/peak"
}
printf '%-12s%12s%12s%10s%10s\n' kind "1e5 MB" "1e6 MB" ratio "1e6 CPU s"
for k in "${kinds[@]}"; do
    read -r small _ <<<"$(peak 100000 "$k")"
    read -r large cpu <<<"$(peak 1000000 "$k")"
    if [ "$small" = failed ] || [ "$large" = failed ]; then echo "$k: a run failed"; continue; fi
    awk -v k="$k" -v s="$small" -v l="$large" -v c="$cpu" \
        'BEGIN { printf "%-12s%12.1f%12.1f%10.2f%10.2f\n", k, s / 1024, l / 1024, l / s, c }'
done
