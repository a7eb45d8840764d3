#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang with libFuzzer, AddressSanitizer and UBSan, in
# build/fuzz, apart from the dev build) and runs each for SECONDS, starting from the committed
# seeds in tests/fuzz/seeds/<target> and a working corpus kept in build/fuzz/corpus/<target>.
#   tools/fuzz.sh SECONDS [TARGET...]   targets: level fields input_script font image wav (default: all)
# Targets run side by side, one a core (FUZZ_JOBS sets how many at once).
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
# run_target TARGET: fuzzes one target; its report goes to build/fuzz/TARGET.report.
run_target() {
  local t=$1 corpus="build/fuzz/corpus/$1" seeds=("tests/fuzz/seeds/$1") options=()
  mkdir -p "$corpus"
  # The default level seeds the level target in parts (each top-level object with what it needs),
  # which mutate at a fraction of the whole's cost; fonts are kept small (whole faces take seconds a run).
  if [ "$t" = level ]; then
    options+=(--parts=build/fuzz/parts)
    seeds+=(build/fuzz/parts)
  fi
  [ "$t" = font ] && options+=(-max_len=65536)
  # A field input touches thousands of counters, and libFuzzer looks each one up among the
  # features it holds rare (all seen fewer than 255 times by default): a quarter of an input's
  # time. Holding rare only those seen fewer than 16 times kept the coverage and ran a fifth more
  # inputs in side-by-side trials.
  [ "$t" = fields ] && options+=(-entropic_feature_frequency_threshold=16)
  local log="build/fuzz/$t.log" report="build/fuzz/$t.report" status=0
  echo "fuzz_$t: ${seconds} s" >"$report"
  # A small quarantine still catches a use after free within an input; the default 256 MB made
  # every input's allocations land on fresh pages (a fifth of a level check's time). Five frames of
  # each allocation's stack, not thirty, still name where a block came from; recording them was
  # another eighth of an input. A finding replays with the full stacks.
  if ! ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0:quarantine_size_mb=16:malloc_context_size=5 UBSAN_OPTIONS=print_stacktrace=1 \
      "build/fuzz/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
      -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$t-" "${options[@]}" \
      "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    status=1
    { echo "fuzz_$t found a problem; see $log and build/fuzz/findings/"; tail -40 "$log"; } >>"$report"
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" | sed "s/^/  /" >>"$report" || true
  return $status
}

# Each target is one process on one core, so as many run at once as there are cores (FUZZ_JOBS);
# each still gets its SECONDS. Four at most unless asked: the machine may be shared.
jobs=${FUZZ_JOBS:-$(($(nproc) < 4 ? $(nproc) : 4))}
status=0
running=()
finish_one() {  # waits for the oldest running target and prints its report
  local t=${running[0]%%:*} pid=${running[0]#*:}
  running=("${running[@]:1}")
  if wait "$pid"; then cat "build/fuzz/$t.report"; else status=1; cat "build/fuzz/$t.report" >&2; fi
}
for t in "${targets[@]}"; do
  [ ${#running[@]} -ge "$jobs" ] && finish_one
  run_target "$t" &
  running+=("$t:$!")
done
while [ ${#running[@]} -gt 0 ]; do finish_one; done
exit $status
