#!/usr/bin/env bash
# Installs what is missing, builds the release preset and plays the default level:
# in a window where a display exists, otherwise headless for 10 seconds of game time.
# ./run.sh -- ARGS passes ARGS to the runner.
# ./run.sh --web [--port N] [--host ADDR] builds the browser page instead and serves it
# (on 127.0.0.1 unless --host says otherwise).
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--web" ]; then
  shift
  ./tools/install-web-deps.sh
  cmake --preset web >/dev/null
  cmake --build --preset web -j "${RUNNER_JOBS:-4}"
  exec ./tools/serve-web.py build/web/www "$@"
fi
./tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
args=()
if [ "${1:-}" = "--" ]; then shift; args=("$@"); fi
exec ./build/release/src/app/runner "${args[@]}"
