#!/usr/bin/env bash
# Plays a level with the bot over many seeds in parallel and compares the outcomes.
#   tools/balance.sh LEVEL [LEVEL2] [SEEDS]
# LEVEL is a level file or "default" (the built-in level); SEEDS is how many seeds, 1..SEEDS
# (default 20). With two levels both are played over the same seeds and shown side by side.
# Prints the table and writes build/balance/balance.html with every run's own page beside it.
# JOBS (default 4) runs that many at once; SECONDS_PER_RUN (default 80) is each run's game time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
levels=()
seeds=20
for a in "$@"; do
  if [[ "$a" =~ ^[0-9]+$ ]]; then seeds="$a"; else levels+=("$a"); fi
done
if [[ ${#levels[@]} -lt 1 || ${#levels[@]} -gt 2 || "$seeds" -lt 1 ]]; then
  echo "usage: tools/balance.sh LEVEL [LEVEL2] [SEEDS]" >&2
  exit 2
fi
for level in "${levels[@]}"; do
  if [[ "$level" != default && ! -f "$level" ]]; then
    echo "balance: $level: no such level file" >&2
    exit 2
  fi
done

bin="$root/build/release/src/app"
if [[ ! -x "$bin/runner" || ! -x "$bin/balance" ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j4 --target runner balance >/dev/null
fi

out="$root/build/balance"
rm -rf "$out"
mkdir -p "$out"
args=()
: >"$out/runs"
for i in "${!levels[@]}"; do
  level="${levels[$i]}"
  dir="$out/level$((i + 1))"
  mkdir -p "$dir"
  [[ "$level" == default ]] || level="$(realpath "$level")"
  # Three fields a run, NUL-separated: the report's name, the seed, the level. They reach the
  # runner as arguments, never through a shell line, so a file name is only ever a file name.
  for seed in $(seq 1 "$seeds"); do printf '%s\0%s\0%s\0' "$dir/seed$seed" "$seed" "$level" >>"$out/runs"; done
  name="${levels[$i]}"
  [[ "$name" == default ]] && name="default level"
  args+=(--level "$name")
  for seed in $(seq 1 "$seeds"); do args+=("$dir/seed$seed.json"); done
done

xargs -0 -n 3 -P "${JOBS:-4}" sh -c '
  report="$1"; seed="$2"; level="$3"
  set -- --headless --bot --seconds "${SECONDS_PER_RUN:-80}" --seed "$seed" --report "$report"
  [ "$level" = default ] || set -- "$@" --level "$level"
  "$0" "$@" >"$report.log" 2>&1 || { echo "balance: run failed, see $report.log" >&2; cat "$report.log" >&2; exit 255; }
' "$bin/runner" <"$out/runs"

"$bin/balance" --html "$out/balance.html" "${args[@]}"
echo "page: $out/balance.html"
