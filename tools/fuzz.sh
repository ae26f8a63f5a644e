#!/usr/bin/env bash
# tools/fuzz.sh TARGET [SECONDS]: runs fuzz/TARGET.cpp under libFuzzer with
# address and undefined-behaviour sanitizers for SECONDS (default 60), seeded
# by fuzz/corpus/TARGET/. New inputs go to a scratch folder; a failing input's
# path is printed (copy it into fuzz/regress/TARGET/ with the fix).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${1:?usage: tools/fuzz.sh TARGET [SECONDS]}"
seconds="${2:-60}"
[[ -f "$root/fuzz/$target.cpp" ]] || { echo "fuzz.sh: no fuzz/$target.cpp" >&2; exit 2; }

source "$root/tools/setup.sh"
install_packages
need=()
command -v clang++-14 >/dev/null || need+=(clang-14)
dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "install ok installed" || need+=(libclang-rt-14-dev)
if ((${#need[@]})); then
    sudo=""; [[ $(id -u) -ne 0 ]] && sudo="sudo"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}" >&2
fi

dir="$root/build-fuzz"
if [[ ! -f "$dir/build.ninja" ]]; then
    CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DORVANEL_MALLOC_ALLOCATOR=ON -DORVANEL_BUILD_TESTS=OFF -DORVANEL_BUILD_BENCH=OFF -DORVANEL_FUZZ_ENGINE=ON \
        "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" \
        "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >&2
fi
cmake --build "$dir" --target "fuzz_$target" >&2

scratch="$(mktemp -d "${TMPDIR:-/tmp}/fuzz-$target.XXXXXX")"
mkdir -p "$root/fuzz/corpus/$target"
echo "fuzz.sh: new inputs in $scratch" >&2
set +e
(cd "$scratch" && "$dir/fuzz/fuzz_$target" -timeout=10 -malloc_limit_mb=256 -max_total_time="$seconds" \
    -artifact_prefix="$scratch/" "$scratch" "$root/fuzz/corpus/$target")
status=$?
set -e
if ((status != 0)); then
    for f in "$scratch"/crash-* "$scratch"/timeout-* "$scratch"/leak-* "$scratch"/oom-*; do
        [[ -e "$f" ]] && echo "fuzz.sh: failing input: $f" >&2
    done
fi
exit $status
