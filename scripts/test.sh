#!/usr/bin/env bash
# Sets up the machine, then builds and tests each flavour in turn: plain (the whole suite and the
# example app for 100 frames), the address and undefined-behaviour sanitizers (the whole suite),
# the thread sanitizer (the network tests) and fuzzing (scripts/fuzz.sh: each libFuzzer target
# for a bounded time).
# The console gets one line a step and a summary line a flavour; the full output goes to the
# log file the summary names, and a failure's own output is repeated on the console.
# VQ_QUICK=1 runs the plain flavour only; VQ_JOBS sets the parallel jobs (default: all cores);
# VQ_FUZZ_SECONDS the time of each fuzz target (default 30).
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1

jobs=${VQ_JOBS:-$(nproc)}
export VQ_JOBS=$jobs
mkdir -p build-logs
log=$PWD/build-logs/test.log
: >"$log"
step_out=$(mktemp)
trap 'rm -f "$step_out"' EXIT
summary=()
total_passed=0
total_failed=0

# step NAME COMMAND...: runs it with its output in the log; false when it fails.
step() {
  local name=$1
  shift
  echo "-- $name"
  { echo; echo "==== $name: $*"; } >>"$log"
  local start=$SECONDS
  "$@" >"$step_out" 2>&1
  local rc=$?
  cat "$step_out" >>"$log"
  echo "==== $name: exit $rc after $((SECONDS - start)) s" >>"$log"
  return $rc
}

# Prints what failed from the last step's output, without the lines of tests that passed and
# the build's progress lines.
show_failure() {
  echo "   failed; its output (all of it in $log):"
  grep -v -E '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed|^\[[0-9]+/[0-9]+\] ' "$step_out" |
    tail -n 400 | sed 's/^/   | /'
}

# flavour NAME PASSED FAILED SECONDS [NOTE]
flavour() {
  local note="$4 s"
  [ -n "${5:-}" ] && note+="; $5"
  summary+=("$1: $2 passed, $3 failed ($note)")
  total_passed=$((total_passed + $2))
  total_failed=$((total_failed + $3))
}

# Reads passed and failed counts from ctest's closing line in the last step's output.
ctest_counts() {
  local l
  l=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$step_out" | tail -n 1)
  if [ -z "$l" ]; then echo "0 0"; return; fi
  local failed total
  failed=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$l")
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$l")
  echo "$((total - failed)) $failed"
}

# run_suite FLAVOUR BUILD_DIR BUILD_STEP_ARGS... -- CTEST_ARGS...
run_suite() {
  local name=$1 dir=$2
  shift 2
  local build_args=()
  while [ "$1" != "--" ]; do build_args+=("$1"); shift; done
  shift
  local start=$SECONDS passed=0 failed=0 note=""
  if ! step "$name: build" bash scripts/build.sh "$dir" "${build_args[@]}"; then
    show_failure
    flavour "$name" 0 1 $((SECONDS - start)) "the build failed"
    return
  fi
  step "$name: tests" ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" || show_failure
  read -r passed failed < <(ctest_counts)
  if [ "$passed" -eq 0 ] && [ "$failed" -eq 0 ]; then failed=1; note="no test ran"; fi
  if [ "$name" = plain ]; then
    if step "plain: example app, 100 frames" \
        build/src/app/vqhost --app build/example-app --data build/ci-data --frames 100; then
      passed=$((passed + 1))
    else
      show_failure
      failed=$((failed + 1))
    fi
  fi
  flavour "$name" "$passed" "$failed" $((SECONDS - start)) "$note"
}

run_suite plain build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQ_BENCH=ON --

if [ "${VQ_QUICK:-0}" != "1" ]; then
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite sanitizers build-asan -DCMAKE_BUILD_TYPE=Debug -DVQ_SANITIZE=ON -DVQ_BENCH=OFF --

  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    run_suite tsan build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQ_TSAN=ON -DVQ_BENCH=OFF \
      --target netengine_tests -- -L netengine_tests

  # Each fuzz target for a bounded time; scripts/fuzz.sh ends with its own counts line.
  start=$SECONDS
  step "fuzzing: build and run each target for ${VQ_FUZZ_SECONDS:-30} s" bash scripts/fuzz.sh || show_failure
  counts=$(sed -n -E 's/^fuzzing: ([0-9]+) passed, ([0-9]+) failed$/\1 \2/p' "$step_out" | tail -n 1)
  read -r passed failed <<<"${counts:-0 1}"
  flavour fuzzing "$passed" "$failed" $((SECONDS - start))
fi

echo "== summary (the full output is in $log)"
printf '%s\n' "${summary[@]}"
echo "total: $total_passed passed, $total_failed failed"
[ "$total_failed" -eq 0 ]
