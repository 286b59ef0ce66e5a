#!/usr/bin/env bash
# Configures and builds one flavour of the tree: build.sh DIR [cmake options...] [--target T...]
# Without --target it builds everything. VQ_JOBS sets the parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift
options=()
targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--target" ]; then
    targets+=(--target "$2")
    shift 2
  else
    options+=("$1")
    shift
  fi
done
cmake -S . -B "$dir" -G Ninja "${options[@]}" >/dev/null
cmake --build "$dir" -j "${VQ_JOBS:-$(nproc)}" "${targets[@]}"
