#!/usr/bin/env bash
# Sets up the machine, builds the host, the local server and the example app (nothing else: the
# tests are built by scripts/test.sh) and runs the example app as it ships: its loading page asks
# for consent, checks the version with the local version service and downloads the game's
# content and Lua from the local content server. Extra arguments go to the host, e.g.
# --frames 100 or --scene DevBoot (the development boot, without the server's content).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo --target vqhost --target localserver
exec bash scripts/serve-example.sh build "$@"
