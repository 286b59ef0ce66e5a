#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/, address and undefined-behaviour
# sanitizers), writes their seed corpora from what the build packs, and runs each target:
#     scripts/fuzz.sh [SECONDS] [TARGET...]
# SECONDS per target (default 30, or VQ_FUZZ_SECONDS); TARGETs by corpus name (bundle_file,
# templates, frames, ...), default all. Targets run side by side, VQ_JOBS at a time (default:
# all cores). Each keeps its growing corpus in build-fuzz/fuzz/corpus/<target>/, so that
# longer local runs build on earlier ones. A crash, leak, time-out or sanitizer report fails
# the run: the report and the input as hex are printed, and the input is kept in
# build-fuzz/fuzz/findings/. Reproduce one with build-fuzz/fuzz/fuzz_<target> FILE (with
# VQ_FUZZ_ECHO=1 it also shows what the input logs).
# The last line is "fuzzing: N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${VQ_FUZZ_SECONDS:-30}
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
jobs=${VQ_JOBS:-$(nproc)}
dir=build-fuzz

echo "fuzz: building the targets in $dir"
if ! cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DVQ_FUZZ=ON -DVQ_BENCH=OFF >/dev/null ||
   ! cmake --build "$dir" -j "$jobs" --target fuzz; then
  echo "fuzz: the build failed"
  echo "fuzzing: 0 passed, 1 failed"
  exit 1
fi

out=$dir/fuzz
mkdir -p "$out/findings" "$out/logs"
declare -A dict
all=()
while IFS=$'\t' read -r name d; do
  [ -n "$name" ] || continue
  all+=("$name")
  dict[$name]=$d
done <"$out/targets.txt"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
for t in "${targets[@]}"; do
  if [ -z "${dict[$t]+set}" ]; then
    echo "fuzz: no target $t; the targets are: ${all[*]}"
    exit 2
  fi
done

scratch_base=/dev/shm
[ -d "$scratch_base" ] || scratch_base=${TMPDIR:-/tmp}
symbolizer=$(command -v llvm-symbolizer || command -v llvm-symbolizer-14 || true)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:symbolize=1${symbolizer:+:external_symbolizer_path=$symbolizer}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# run_one TARGET: one bounded run; its log in logs/TARGET.log, its exit code in logs/TARGET.rc.
run_one() {
  local t=$1
  local corpus=$out/corpus/$t
  mkdir -p "$corpus"
  rm -f "$out/findings/$t"-*
  local args=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -malloc_limit_mb=1024 -print_final_stats=1
              -artifact_prefix="$out/findings/$t-")
  [ -n "${dict[$t]}" ] && args+=(-dict="${dict[$t]}")
  local scratch=$scratch_base/vqfuzz-$$-$t
  VQ_FUZZ_SCRATCH=$scratch "$out/fuzz_$t" "${args[@]}" "$corpus" "$out/seeds/$t" >"$out/logs/$t.log" 2>&1
  echo $? >"$out/logs/$t.rc"
  rm -rf "$scratch"
}

echo "fuzz: ${#targets[@]} targets, $seconds s each, $jobs at a time"
passed=0
failed=0
report() {
  local t=$1 rc=$2
  local log=$out/logs/$t.log
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$rc" -eq 0 ]; then
    echo "fuzz: $t passed: ${runs:-0} inputs in $seconds s"
    passed=$((passed + 1))
    return
  fi
  failed=$((failed + 1))
  echo "fuzz: $t FAILED (exit $rc); the report (all of it in $log):"
  grep -v -E '^#[0-9]+|^INFO: |^stat::' "$log" | tail -n 80 | sed 's/^/   | /'
  local input
  input=$(ls -t "$out/findings/$t"-* 2>/dev/null | head -n 1)
  if [ -n "$input" ]; then
    echo "   the input, $(stat -c %s "$input") bytes, kept as $input:"
    head -c 65536 "$input" | od -An -tx1 -v | sed 's/^/   /'
    echo "   reproduce: VQ_FUZZ_ECHO=1 $out/fuzz_$t $input"
  fi
}
for t in "${targets[@]}"; do
  rm -f "$out/logs/$t.rc"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  run_one "$t" &
done
wait
for t in "${targets[@]}"; do report "$t" "$(cat "$out/logs/$t.rc" 2>/dev/null || echo 1)"; done
echo "fuzzing: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
