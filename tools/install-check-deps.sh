#!/usr/bin/env bash
# Optional: the code checks, tools/check-format.sh (clang-format), tools/check-tidy.sh
# (clang-tidy) and tools/fuzz.sh (clang with its libFuzzer runtime).
set -euo pipefail
exec "$(dirname "$0")/install-packages.sh" clang-format clang-tidy clang libclang-rt-14-dev
