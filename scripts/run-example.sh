#!/usr/bin/env bash
# Sets up the machine, builds the host and the example app (nothing else: the tests are built
# by scripts/test.sh) and runs it. Extra arguments go to the host, e.g. --frames 100.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo --target vqhost
exec build/src/app/vqhost --app build/example-app --data build/example-data "$@"
