#!/bin/sh
# A data folder that exists but cannot be written ends the start with one error line and exit
# code 2. Root writes through permission bits, so as root the folder is a read-only mount in a
# mount namespace of its own; otherwise its write bits are cleared.
#   unwritable_data.sh VQHOST APP
set -u
vqhost=$1 app=$2
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/data"
if [ "$(id -u)" -eq 0 ]; then
    if ! unshare -rm true 2>/dev/null; then
        echo "no mount namespace here: skipped"
        exit 77
    fi
    unshare -rm sh -c "mount -t tmpfs -o ro tmpfs '$work/data' && \
        exec '$vqhost' --app '$app' --data '$work/data' --frames 5" >"$work/out" 2>&1
    rc=$?
else
    chmod a-w "$work/data"
    "$vqhost" --app "$app" --data "$work/data" --frames 5 >"$work/out" 2>&1
    rc=$?
fi
cat "$work/out"
[ $rc -eq 2 ] || { echo "FAILED: exit code $rc"; exit 1; }
grep -q "vqhost: error: the data folder .* is not writable" "$work/out" || { echo "FAILED: no error line"; exit 1; }
echo "refused"
