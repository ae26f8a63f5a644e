#!/usr/bin/env python3
"""Writes the interpreter's link order (cmake/orvanel.order).

The kernel maps an executable's pages in 64 KB runs around each one a
process touches, so code and tables scattered over the binary cost a run per
touched spot. This lists, for the linker, first every function and datum an
empty script touches from start to exit, in the order it first touches them,
then the functions the given programs run besides, those most programs run
first. Everything else keeps the linker's order after them.

Needs valgrind and an interpreter built with -ffunction-sections and
-fdata-sections (the Release tree):

    tools/link_order.py build/orvanel bench/compare/*.ovs > cmake/orvanel.order

The profile of the tree that `tools/setup.sh` builds changes what is
inlined, so a build without one runs functions of other names. One list
serves both: write it from one tree, then from the other with the first list
kept after it,

    tools/link_order.py --keep cmake/orvanel.order build/orvanel bench/compare/*.ovs > new.order

which puts this binary's start-up first, then the functions the programs run
that the kept list lacks, then the kept list (each name once). Run it again when the start-up changes much; names no longer in the binary
are ignored by the linker, so a stale list only costs memory, never
correctness.
"""
import bisect
import collections
import os
import subprocess
import sys
import tempfile

EMPTY_SCRIPT = "int main() { return 0; }\n"


def symbols(binary):
    """Sorted (address, size, name) of the binary's sized symbols."""
    out = subprocess.run(["nm", "-S", "--defined-only", binary], capture_output=True, text=True, check=True).stdout
    table = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 4 and int(parts[1], 16) > 0:
            table.append((int(parts[0], 16), int(parts[1], 16), parts[3]))
    table.sort()
    return table


def touched_in_order(binary, table, script, work):
    """Names of the symbols the run of one script touches, first touch first."""
    log = os.path.join(work, "trace")
    subprocess.run(["valgrind", "--tool=lackey", "--trace-mem=yes", "--log-file=" + log, binary, script],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    starts = [entry[0] for entry in table]
    seen, order = set(), []
    with open(log) as trace:
        for line in trace:
            if line.startswith("="):
                continue
            try:
                address = int(line[3:].split(",")[0], 16)
            except ValueError:
                continue
            i = bisect.bisect_right(starts, address) - 1
            if i < 0 or i in seen:
                continue
            start, size, name = table[i]
            if address < start + size:
                seen.add(i)
                order.append(name)
    return order


def executed_functions(binary, script, work):
    """{mangled name: instructions} of the functions one run executes."""
    out = os.path.join(work, "calls")
    subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", "--compress-strings=no", "--compress-pos=no",
                    "--callgrind-out-file=" + out, binary, script],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    costs = collections.Counter()
    current, call_cost_next = None, False
    with open(out) as profile:
        for line in profile:
            if line.startswith("fn="):
                current = line[3:].strip()
            elif line.startswith("calls="):
                # The cost line after a call is the callee's, not this function's.
                call_cost_next = True
            elif line[:1].isdigit() or line[:1] in "+-*":
                if call_cost_next:
                    call_cost_next = False
                elif current:
                    parts = line.split()
                    costs[current] += int(parts[1]) if len(parts) > 1 else 0
    return costs


def main():
    args = sys.argv[1:]
    kept = []
    if args[:1] == ["--keep"] and len(args) >= 2:
        with open(args[1]) as f:
            kept = [line.strip() for line in f if line.strip()]
        args = args[2:]
    if not args:
        sys.exit(__doc__)
    binary, programs = args[0], args[1:]
    table = symbols(binary)
    known = {name for _, _, name in table}
    with tempfile.TemporaryDirectory() as work:
        empty = os.path.join(work, "empty.ovs")
        with open(empty, "w") as f:
            f.write(EMPTY_SCRIPT)
        order = touched_in_order(binary, table, empty, work)
        listed = set(order)
        users = collections.Counter()
        weight = collections.Counter()
        for program in programs:
            for name, cost in executed_functions(binary, program, work).items():
                users[name] += 1
                weight[name] += cost
    listed.update(kept)
    rest = [name for name in users if name in known and name not in listed]
    rest.sort(key=lambda name: (-users[name], -weight[name], name))
    printed = set()
    for name in order + rest + kept:
        if name not in printed:
            printed.add(name)
            print(name)


if __name__ == "__main__":
    main()
