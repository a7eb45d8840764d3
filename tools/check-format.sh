#!/usr/bin/env bash
# Fails, naming each file, when a tracked C++ file differs from the committed .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed" >&2; exit 1; }
# One clang-format per batch of files, batches on every core: starting one per file cost more than
# the formatting. Only a batch that fails is looked at file by file, to name the files.
check_batch() {
  clang-format --dry-run -Werror "$@" >/dev/null 2>&1 && return 0
  for f in "$@"; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "not formatted: $f (run: clang-format -i $f)" >&2
  done
  return 1
}
export -f check_batch
git ls-files -z '*.cpp' '*.h' | xargs -0 -r -n 25 -P "$(nproc)" bash -c 'check_batch "$@"' check-format || exit 1
