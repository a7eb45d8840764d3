#!/usr/bin/env bash
# Installs what is missing, builds the dev preset (sanitizers on, warnings as errors) and runs
# every test. The exit status is ctest's.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
# intercept_tls_get_addr=0: the leak check's own tracking of dynamic thread-local blocks goes
# stale once the GL driver's libraries outgrow glibc's first thread-local table, and its final
# scan then crashes a passing test.
export ASAN_OPTIONS=detect_stack_use_after_return=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1
cd build/dev
exec ctest --output-on-failure -j "$(nproc)"
