#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the benchmark in Release and runs it. Arguments go to the benchmark (for example
# --benchmark_filter=generate). Exits non-zero when a ratio is above its limit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
(cd "$root" && cmake --preset bench >/dev/null)
cmake --build "$root/build/bench" --target card-bench newyear-card bare-window decode-once

# The start-up figures map windows on an X display of their own, with no window manager, so
# that the first MapNotify is the program's window.
xvfb=""
for number in $(seq 90 130); do
    [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]] && continue
    Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do
        [[ -e /tmp/.X11-unix/X$number ]] && break
        sleep 0.1
    done
    export NEWYEAR_BENCH_DISPLAY=":$number"
    break
done

output=$(mktemp)
trap 'rm -f "$output"; [[ -z "$xvfb" ]] || kill "$xvfb"' EXIT
"$root/build/bench/bench/card-bench" "$@" | tee "$output"
awk '$1 == "ratio" && $3 + 0 > $4 + 0 { print "over the limit: " $2; over = 1 } END { exit over }' \
    "$output"
