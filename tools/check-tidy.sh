#!/usr/bin/env bash
# Runs clang-tidy (the committed .clang-tidy: checks that find real faults) over every tracked
# source under src/, using the dev build's compile commands. Fails, naming each finding, when
# any check fires. Needs clang-tidy (tools/install-check-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-tidy >/dev/null || { echo "check-tidy: clang-tidy is not installed" >&2; exit 1; }
[ -f build/dev/compile_commands.json ] || cmake --preset dev >/dev/null
jobs=$(( $(nproc) > 2 ? $(nproc) / 2 : 1 ))
# GCC sizes its deallocations by default; clang needs to be told.
out=$(git ls-files 'src/*.cpp' | xargs -P "$jobs" -n 4 clang-tidy -p build/dev --quiet \
        --extra-arg=-fsized-deallocation 2>/dev/null || true)
findings=$(grep -E '(warning|error):' <<<"$out" || true)
if [ -n "$findings" ]; then
  echo "$out" >&2
  echo "check-tidy: $(grep -c . <<<"$findings") finding(s)" >&2
  exit 1
fi
echo "check-tidy: clean"
