#!/bin/sh
# The README's run command without its set-up and build (no package installs inside a test):
# scripts/serve-example.sh on the built host, local server and example app, twice on one fresh
# data folder, answered through standard input as a person would type. The first run takes
# consent and downloads the game; the second finds everything cached. Each run must reach Lua's
# main and the game's next scene, quit with exit code 0 and leave no server behind.
#   real_start.sh SOURCE_DIR BUILD_DIR
set -u
src=$1 build=$2
work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    exec 3>&- 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*"
    echo "--- output:"
    cat "$out"
    exit 1
}
# Waits up to 60 s for a line matching $1.
wait_for() {
    i=0
    while ! grep -q -- "$1" "$out"; do
        i=$((i + 1))
        [ $i -gt 1200 ] && fail "no \"$1\" in the output"
        kill -0 "$pid" 2>/dev/null || { grep -q -- "$1" "$out" && return; fail "the run ended before \"$1\""; }
        sleep 0.05
    done
}

run() {
    out=$work/out$1
    rm -f "$work/in"
    mkfifo "$work/in"
    VQ_DATA=$work/data bash "$src/scripts/serve-example.sh" "$build" <"$work/in" >"$out" 2>&1 &
    pid=$!
    exec 3>"$work/in"
}
finish() {
    wait_for "game: main running"
    wait_for "game: scene Home loaded"
    echo "click Quit" >&3
    wait "$pid"
    rc=$?
    pid=
    exec 3>&-
    [ $rc -eq 0 ] || fail "exit code $rc"
    port=$(sed -n 's|.*listen on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$out")
    [ -n "$port" ] || fail "no server address printed"
    if curl -s -o /dev/null --max-time 2 "http://127.0.0.1:$port/"; then fail "the server still answers"; fi
}

run 1
wait_for '\[2\] Agree'
echo "click 2" >&3
finish
grep -q "Downloading the game... 100% of" "$out" || fail "no download line"

run 2
finish
grep -q "privacy and terms" "$out" && fail "consent asked again"
grep -q "Downloading" "$out" && fail "downloaded again"
grep -q "Loading the game... 100%" "$out" || fail "no cached load line"
echo "real start: fresh and cached runs passed"
