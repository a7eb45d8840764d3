#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang with libFuzzer, AddressSanitizer and UBSan, in
# build/fuzz, apart from the dev build) and runs each for SECONDS, starting from the committed
# seeds in tests/fuzz/seeds/<target> and a working corpus kept in build/fuzz/corpus/<target>.
#   tools/fuzz.sh SECONDS [TARGET...]   targets: level fields input_script font image wav (default: all)
# Exits non-zero when a target finds a crash, a hang (10 s per input) or a leak; the input that
# did it is left in build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:?usage: tools/fuzz.sh SECONDS [TARGET...]}"
shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(level fields input_script font image wav)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}"

mkdir -p build/fuzz/findings
status=0
for t in "${targets[@]}"; do
  corpus="build/fuzz/corpus/$t"
  mkdir -p "$corpus"
  seeds=("tests/fuzz/seeds/$t")
  options=()
  # The default level seeds the level target in parts (each top-level object with what it needs),
  # which mutate at a fraction of the whole's cost; fonts are kept small (whole faces take seconds a run).
  if [ "$t" = level ]; then
    options+=(--parts=build/fuzz/parts)
    seeds+=(build/fuzz/parts)
  fi
  [ "$t" = font ] && options+=(-max_len=65536)
  log="build/fuzz/$t.log"
  echo "fuzz_$t: ${seconds} s"
  # A small quarantine still catches a use after free within an input; the default 256 MB made
  # every input's allocations land on fresh pages (a fifth of a level check's time). Five frames of
  # each allocation's stack, not thirty, still name where a block came from; recording them was
  # another eighth of an input. A finding replays with the full stacks.
  if ! ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0:quarantine_size_mb=16:malloc_context_size=5 UBSAN_OPTIONS=print_stacktrace=1 \
      "build/fuzz/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
      -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$t-" "${options[@]}" \
      "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    status=1
    echo "fuzz_$t found a problem; see $log and build/fuzz/findings/" >&2
    tail -40 "$log" >&2
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" | sed "s/^/  /" || true
done
exit $status
