#!/bin/bash
# Runs the threaded script tests many times on the release build and counts
# the runs that fail: a race shows in some runs only, so one passing run of
# the test suite says little. Each run goes through the script driver, which
# checks every expectation of the script (both runs, with and without the
# optimiser). Not part of the tests: it takes minutes.
#
#   bench/async_repeat.sh [SCRIPT...]      default: tests/scripts/async/*.ovs
#   RUNS=50 BUILD=build-tsan bench/async_repeat.sh tests/scripts/async/own_objects.ovs
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$here/..
build=${BUILD:-$root/build}
runs=${RUNS:-200}
driver=$build/tests/scripts/orvanel_script_driver
ours=$build/orvanel
for tool in "$driver" "$ours"; do
    [ -x "$tool" ] || { echo "missing $tool (build the release tree with the tests first)" >&2; exit 1; }
done
if [ $# -gt 0 ]; then scripts=("$@"); else scripts=("$root"/tests/scripts/async/*.ovs); fi

failed_scripts=0
for script in "${scripts[@]}"; do
    failures=0
    for ((i = 0; i < runs; i++)); do
        if ! "$driver" --timeout 120 --also-run-with "#pragma no_optimize" "$ours" "$script" >/tmp/async_repeat.$$ 2>&1; then
            failures=$((failures + 1))
            [ $failures -eq 1 ] && sed 's/^/    /' /tmp/async_repeat.$$ | head -20
        fi
    done
    printf '%-40s %d of %d runs failed\n' "$(basename "$script")" "$failures" "$runs"
    [ $failures -gt 0 ] && failed_scripts=$((failed_scripts + 1))
done
rm -f /tmp/async_repeat.$$
exit $((failed_scripts > 0))
