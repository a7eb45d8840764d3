#!/usr/bin/env bash
# Installs what is missing, builds the release preset and plays the default level:
# in a window where a display exists, otherwise headless for 10 seconds of game time.
# ./run.sh -- ARGS passes ARGS to the runner.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
args=()
if [ "${1:-}" = "--" ]; then shift; args=("$@"); fi
exec ./build/release/src/app/runner "${args[@]}"
