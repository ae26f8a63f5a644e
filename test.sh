#!/usr/bin/env bash
# Builds the optimised tree and the sanitizer tree and runs every test in both.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/tools/setup.sh"
install_packages
jobs=$(nproc)
build_release build
build_dir build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANEL_SANITIZE=ON -DORVANEL_MALLOC_ALLOCATOR=ON
# Tests write only into temporary folders: a run that leaves the checkout
# changed fails, whatever the tests said.
checkout_state() {
    git -C "$here" status --porcelain --untracked-files=all 2>/dev/null || return 0
    git -C "$here" diff --no-ext-diff 2>/dev/null | md5sum
    (cd "$here" && git ls-files -o --exclude-standard -z 2>/dev/null | xargs -0r md5sum)
}
before="$(checkout_state)"
status=0
echo "== tests: optimised build" >&2
(cd "$here/build" && ctest --output-on-failure -j "$jobs") || status=1
echo "== tests: sanitizer build" >&2
(cd "$here/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs") || status=1
after="$(checkout_state)"
if [[ "$before" != "$after" ]]; then
    echo "== the tests changed the checkout (they must write only into temporary folders):" >&2
    diff <(echo "$before") <(echo "$after") >&2 || true
    status=1
fi
exit $status
