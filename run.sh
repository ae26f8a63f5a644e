#!/usr/bin/env bash
# Builds the interpreter (installing what is missing) and runs SCRIPT with ARGS
# in the caller's directory; returns the script's exit code.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/tools/setup.sh"
install_packages
build_release build
exec "$here/build/orvanel" "$@"
