#!/usr/bin/env bash
# Shared set-up for run.sh and test.sh: installs missing Debian packages and
# configures + builds one build directory. Everything it prints goes to stderr,
# so a script's stdout stays its own.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

install_packages() {
    local missing=()
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done < "$root/tools/packages.txt"
    if ((${#missing[@]})); then
        echo "setup: installing ${missing[*]}" >&2
        local sudo=""
        [[ $(id -u) -ne 0 ]] && sudo="sudo"
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
    fi
}

# build_dir NAME [cmake options...]: configures (once) and builds $root/NAME.
build_dir() {
    local dir="$root/$1"; shift
    if [[ ! -f "$dir/build.ninja" ]]; then
        cmake -S "$root" -B "$dir" -G Ninja "$@" >&2
    fi
    cmake --build "$dir" >&2
}

# build_release NAME [cmake options...]: the optimised tree, built over a run
# profile. Its first configure builds the interpreter alone, instrumented, in
# NAME-train, runs every bench/compare program with it (each in a temporary
# folder, two at a time) and keeps the counts in NAME-train/profile. A failed
# training only costs the profile: the tree is then built without one.
build_release() {
    local name=$1; shift
    local train="$root/$name-train"
    if [[ ! -f "$root/$name/build.ninja" ]]; then
        rm -rf "$train/profile"
        if ! train_profile "$train"; then
            echo "setup: the profile run failed; building $name without a profile" >&2
            rm -rf "$train/profile"
        fi
    fi
    build_dir "$name" -DCMAKE_BUILD_TYPE=Release -DORVANEL_PROFILE=use -DORVANEL_PROFILE_DIR="$train/profile" "$@"
}

# train_profile DIR: the instrumented interpreter's runs of the bench programs.
train_profile() {
    local dir=$1 work
    if [[ ! -f "$dir/build.ninja" ]]; then
        cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANEL_BUILD_TESTS=OFF \
            -DORVANEL_BUILD_BENCH=OFF -DORVANEL_PROFILE=generate -DORVANEL_PROFILE_DIR="$dir/profile" >&2 || return 1
    fi
    cmake --build "$dir" --target orvanel >&2 || return 1
    echo "setup: training the run profile" >&2
    work=$(mktemp -d)
    # A program that fails still leaves the counts of what it ran.
    (cd "$work" && ls "$root"/bench/compare/*.ovs |
        xargs -P 2 -I{} timeout 300 "$dir/orvanel" {} >/dev/null 2>&1) || true
    rm -rf "$work"
    [[ -n "$(ls -A "$dir/profile" 2>/dev/null)" ]] || return 1
    return 0
}
