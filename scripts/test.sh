#!/usr/bin/env bash
# Sets up the machine, builds and runs the whole suite, then again under the address and
# undefined-behaviour sanitizers, and the network tests under the thread sanitizer.
# VQ_QUICK=1 runs the plain build only.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
run_ctest() {
  local dir=$1
  shift
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
}

echo "== plain build"
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQ_BENCH=ON
run_ctest build
build/src/app/vqhost --app build/example-app --data build/ci-data --frames 100

if [ "${VQ_QUICK:-0}" = "1" ]; then exit 0; fi

echo "== address and undefined-behaviour sanitizers"
bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DVQ_SANITIZE=ON -DVQ_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build-asan

echo "== thread sanitizer (network engine)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQ_TSAN=ON -DVQ_BENCH=OFF >/dev/null
if cmake --build build-tsan --target help | grep -q '^netengine_tests'; then
  cmake --build build-tsan -j "$jobs" --target netengine_tests
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_ctest build-tsan -L netengine_tests
fi
