#!/bin/sh
# The example game logs its pause callbacks. Ctrl-Z (SIGTSTP) must run them with "paused" and
# then really stop the process; SIGCONT must resume it and run them with "resumed". Typed
# "pause" and "resume" do the same without stopping the process (the terminal comes from
# script(1)). Every wait is bounded. The development boot starts the game without a server.
#   pause_resume.sh VQHOST APP DATA signals|typed
set -u
vqhost=$1 app=$2 data=$3 mode=$4
work=$(mktemp -d)
out=$work/out
pid=
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*"
    echo "--- output:"
    cat "$out"
    exit 1
}
# Waits up to 30 s for a line matching $1 to appear $2 times (default once).
wait_for() {
    i=0
    while [ "$(grep -c -- "$1" "$out")" -lt "${2:-1}" ]; do
        i=$((i + 1))
        [ $i -gt 600 ] && fail "no \"$1\" in the output"
        sleep 0.05
    done
}
state() { ps -o stat= -p "$1" 2>/dev/null | cut -c1; }

if [ "$mode" = signals ]; then
    "$vqhost" --app "$app" --data "$data" --scene DevBoot >"$out" 2>&1 &
    pid=$!
    wait_for "game: main running"
    kill -TSTP "$pid"
    wait_for "game: paused"
    i=0
    while [ "$(state "$pid")" != T ]; do
        i=$((i + 1))
        [ $i -gt 600 ] && fail "the process did not stop after SIGTSTP"
        sleep 0.05
    done
    grep -q "game: resumed" "$out" && fail "resumed while stopped"
    sleep 0.5  # stopped for a while: game time must not jump by it
    kill -CONT "$pid"
    wait_for "game: resumed"
    wait_for "vqhost: resumed (SIGCONT)"
    # A second round: the handler is still in place.
    kill -TSTP "$pid"
    wait_for "game: paused" 2
    kill -CONT "$pid"
    wait_for "game: resumed" 2
else
    mkfifo "$work/in"
    script -qfec "\"$vqhost\" --app \"$app\" --data \"$data\" --scene DevBoot" /dev/null <"$work/in" >"$out" 2>&1 &
    pid=$!
    exec 3>"$work/in"
    wait_for "game: main running"
    echo pause >&3
    wait_for "game: paused"
    wait_for "vqhost: paused (typed)"
    [ "$(state "$pid")" = T ] && fail "a typed pause stopped the process"
    echo resume >&3
    wait_for "game: resumed"
    wait_for "vqhost: resumed (typed)"
fi
# The game quits by itself after three seconds of game time.
wait_for "vqhost: quit after"
wait "$pid"
rc=$?
pid=
[ $rc -eq 0 ] || fail "exit code $rc"
echo "pause and resume ran ($mode)"
