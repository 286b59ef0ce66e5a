#!/usr/bin/env bash
# Sets up the machine, builds the host and runs it on the example app.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQ_BENCH=OFF
exec build/src/app/vqhost --app build/example-app --data build/example-data "$@"
