#!/bin/bash
# Where the machine's instructions go: runs one script under callgrind with a
# count per processor instruction, keeps the counts inside Machine::run and
# prints its hot instructions with their disassembly, each count divided by
# ROUNDS (the rounds of the loop under study) so that the listing reads as
# instructions per round. Instruction counts do not depend on the load of a
# shared machine, timings do; compare builds by the total it prints last.
#
#   bench/machine_profile.sh SCRIPT.ovs [ROUNDS] [SHARE]
#   ORVANEL=path/to/orvanel bench/machine_profile.sh bench/compare/branches.ovs 20000000
#
# SHARE (default 0.3) hides instructions run fewer than SHARE * ROUNDS times.
# The Release build keeps its symbol table, which gives the bounds of the
# function; a smaller copy of a bench/compare program keeps the run short.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
ours=${ORVANEL:-$here/../build/orvanel}
script=${1:?usage: machine_profile.sh SCRIPT.ovs [ROUNDS] [SHARE]}
rounds=${2:-1}
share=${3:-0.3}
for tool in valgrind objdump nm python3; do
    command -v $tool >/dev/null || { echo "machine_profile.sh needs $tool" >&2; exit 1; }
done
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT

valgrind --tool=callgrind --dump-instr=yes --callgrind-out-file="$work/out" "$ours" "$script" \
    >"$work/stdout" 2>"$work/stderr" || { cat "$work/stderr" >&2; exit 1; }
# The function's bounds from the symbol table: start and size.
read -r start size < <(nm -S -C "$ours" | awk '/ T Orvanel::Machine::run\(int/ {print $1, $2; exit}')
[ -n "${start:-}" ] || { echo "no Machine::run in $ours" >&2; exit 1; }
stop=$(printf '0x%x' $((0x$start + 0x$size)))
objdump -d --no-show-raw-insn -C --start-address=0x$start --stop-address=$stop "$ours" >"$work/asm"

python3 - "$work/out" "$work/asm" "$rounds" "$share" <<'PY'
import re, sys, collections
out, asm, rounds, share = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
# Callgrind names a function once, then refers to it by number; positions
# are absolute (0x...) or relative (+n, -n) to the line before; the line
# after calls= is the inclusive cost of that call, not the instruction's own.
counts, names = collections.Counter(), {}
inside, skip, address, total = False, False, 0, 0
for line in open(out):
    named = re.match(r'(c?fn)=\((\d+)\)\s*(.*)', line)
    if named:
        if named.group(3): names[named.group(2)] = named.group(3)
        if named.group(1) == 'fn': inside = 'Machine::run(int' in names.get(named.group(2), '')
        continue
    if line.startswith('calls='): skip = True; continue
    cost = re.match(r'^(0x[0-9a-f]+|[+-]\d+|\*)\s+\S+\s+(\d+)', line)
    if not cost: continue
    where = cost.group(1)
    if where.startswith('0x'): address = int(where, 16)
    elif where != '*': address += int(where)
    if skip: skip = False; continue
    if inside: counts[address] += int(cost.group(2)); total += int(cost.group(2))
shown, previous = 0, None
for line in open(asm):
    text = line.strip()
    try: at = int(text.split(':')[0], 16)
    except ValueError: continue
    if counts.get(at, 0) < share * rounds: continue
    if previous is not None and at - previous > 16: print('----')
    print('%9.2f  %s' % (counts[at] / rounds, text))
    shown += counts[at]; previous = at
print('per round: %.1f shown, %.1f in Machine::run' % (shown / rounds, total / rounds))
PY
