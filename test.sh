#!/usr/bin/env bash
# Builds the optimised tree and the sanitizer tree and runs every test in both.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/tools/setup.sh"
install_packages
jobs=$(nproc)
build_dir build -DCMAKE_BUILD_TYPE=Release
build_dir build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANEL_SANITIZE=ON -DORVANEL_MALLOC_ALLOCATOR=ON
status=0
echo "== tests: optimised build" >&2
(cd "$here/build" && ctest --output-on-failure -j "$jobs") || status=1
echo "== tests: sanitizer build" >&2
(cd "$here/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs") || status=1
exit $status
