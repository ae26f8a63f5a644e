#!/bin/bash
# Times the programs of bench/compare/ side by side: each is written three
# times (.ovs, .lua, .py), or twice (.ovs, .py) where the program leans on a
# library that only python3 brings (documents). Every version must print the
# same text before it is timed; the runs are interleaved (one run of each
# program and language per round) so that a busy machine slows all alike, and
# the median of the rounds is kept. Prints a table and, last, the geometric
# mean of ours/lua5.4, with ours/python3 standing in for a program without a
# lua version.
#
#   bench/compare.sh [PROGRAM...]     e.g. bench/compare.sh fib trees
#   ORVANEL=path/to/orvanel ROUNDS=5 LIMIT=120 bench/compare.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
ours=${ORVANEL:-$here/../build/orvanel}
rounds=${ROUNDS:-3}
limit=${LIMIT:-60}

for tool in lua5.4:lua5.4 hyperfine:hyperfine python3:python3; do
    command -v "${tool%%:*}" >/dev/null || apt-get install -y "${tool##*:}" >/dev/null || exit 1
done
[ -x "$ours" ] || { echo "no interpreter at $ours (build first, or set ORVANEL)" >&2; exit 1; }

if [ $# -gt 0 ]; then programs=("$@"); else
    programs=(); for f in "$here"/compare/*.ovs; do programs+=("$(basename "$f" .ovs)"); done
fi
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
command_for() {  # language program
    case $1 in
        ours) echo "$ours $here/compare/$2.ovs" ;;
        lua5.4) echo "lua5.4 $here/compare/$2.lua" ;;
        # -I keeps the programs' own folder off the module path: collections.py
        # there would stand in for the standard module of that name.
        python3) echo "python3 -I $here/compare/$2.py" ;;
    esac
}
# The languages a program is written in: lua5.4 only where its file is there.
languages_of() {
    if [ -f "$here/compare/$1.lua" ]; then echo ours lua5.4 python3; else echo ours python3; fi
}

# A program that fails, differs or passes the limit in any language is left
# out of the timing and shown with the reason.
timed=()
for p in "${programs[@]}"; do
    status=ok
    for l in $(languages_of "$p"); do
        (cd "$work" && timeout "$limit" $(command_for "$l" "$p") >"$work/$p.$l.out" 2>&1)
        rc=$?
        if [ $rc -eq 124 ]; then echo "$p $l timeout" >>"$work/failed"; status=bad
        elif [ $rc -ne 0 ]; then echo "$p $l failed" >>"$work/failed"; status=bad; fi
    done
    if [ $status = ok ]; then
        for l in $(languages_of "$p"); do
            [ "$l" = ours ] && continue
            cmp -s "$work/$p.ours.out" "$work/$p.$l.out" || { echo "$p $l differs" >>"$work/failed"; status=bad; }
        done
    fi
    [ $status = ok ] && timed+=("$p")
done

for ((r = 1; r <= rounds; r++)); do
    for p in "${timed[@]}"; do
        for l in $(languages_of "$p"); do
            (cd "$work" && hyperfine -N --runs 1 --style none --export-json "$work/run.json" \
                "$(command_for "$l" "$p")" >/dev/null 2>&1)
            python3 -c 'import json,sys; print(sys.argv[1], sys.argv[2], json.load(open(sys.argv[3]))["results"][0]["mean"])' \
                "$p" "$l" "$work/run.json" >>"$work/times"
        done
    done
done
touch "$work/times" "$work/failed"

python3 - "$work/times" "$work/failed" "${programs[@]}" <<'PY'
import math, statistics, sys
times, failed = {}, {}
for line in open(sys.argv[1]):
    p, l, t = line.split()
    times.setdefault((p, l), []).append(float(t))
for line in open(sys.argv[2]):
    p, l, why = line.split()
    failed.setdefault(p, []).append(f"{l} {why}")
print(f"{'program':<14}{'ours s':>9}{'lua5.4 s':>10}{'python3 s':>11}{'ours/lua':>10}{'ours/py':>9}")
ratios = []
for p in sys.argv[3:]:
    if p in failed:
        print(f"{p:<14}  not timed: {', '.join(failed[p])}")
        continue
    o, y = (statistics.median(times[(p, k)]) for k in ("ours", "python3"))
    if (p, "lua5.4") in times:
        l = statistics.median(times[(p, "lua5.4")])
        ratios.append(o / l)
        print(f"{p:<14}{o:9.3f}{l:10.3f}{y:11.3f}{o / l:10.2f}{o / y:9.2f}")
    else:
        ratios.append(o / y)
        print(f"{p:<14}{o:9.3f}{'-':>10}{y:11.3f}{'-':>10}{o / y:9.2f}")
if ratios:
    print(f"geomean ours/lua5.4 (ours/python3 without lua): {math.exp(sum(map(math.log, ratios)) / len(ratios)):.2f}")
else:
    print("geomean ours/lua5.4: none timed")
PY
