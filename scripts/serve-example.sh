#!/usr/bin/env bash
# Runs the built example app against the local version service and content server:
#   serve-example.sh BUILD_DIR [host arguments...]
# The server serves the example content the build packed (BUILD_DIR/examples/app/bundles) on a
# free loopback port; the assembled app's build settings (in BUILD_DIR, never in examples/) are
# pointed at it; the host runs with the kept data folder BUILD_DIR/example-data (VQ_DATA sets
# another). The server ends with this script, which exits with the host's exit code.
set -uo pipefail
build=${1:?usage: serve-example.sh BUILD_DIR [host arguments...]}
shift
app=$build/example-app
data=${VQ_DATA:-$build/example-data}
for f in "$build/src/app/vqhost" "$build/tools/localserver" "$app/app.json" "$build/examples/app/bundles/Bundles"; do
  [ -e "$f" ] || { echo "serve-example: $f is missing; build first (scripts/run-example.sh)" >&2; exit 2; }
done
work=$(mktemp -d)
server=
stop() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$work"
}
trap stop EXIT

# The server also ends by itself once this script is gone (--parent-pid), even after a kill -9.
"$build/tools/localserver" --root "$build/examples/app/bundles" --port 0 --port-file "$work/port" \
  --parent-pid $$ >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 200); do
  [ -s "$work/port" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$work/port" ]; then
  echo "serve-example: the local server did not start:" >&2
  cat "$work/server.log" >&2
  exit 2
fi
port=$(cat "$work/port")
url="http://127.0.0.1:$port/"
mkdir -p "$app/Resources/Build"
cat >"$app/Resources/Build/settings.prefab" <<JSON
{"name": "settings", "components": [
  {"type": "GameBuildSettings", "fields": {"_mode": "dev", "_serverURLDev": "$url", "_serverURLAlpha": "$url",
   "_serverURLDis": "$url", "_loginURL": "", "_fallbackAddresses": ["127.0.0.1", "127.0.0.1"], "_fallbackPort": $port}}
]}
JSON
echo "serve-example: the version service and content server listen on $url" >&2
# Ctrl-C reaches the host itself (it quits cleanly); a signal to this script alone is passed on.
# Standard input is given explicitly: a background command would otherwise read /dev/null.
"$build/src/app/vqhost" --app "$app" --data "$data" "$@" <&0 &
host=$!
trap 'kill -INT "$host" 2>/dev/null' INT
trap 'kill -TERM "$host" 2>/dev/null' TERM
while :; do
  wait "$host"
  rc=$?
  kill -0 "$host" 2>/dev/null || break  # woken by a signal: the host still runs
done
exit $rc
