#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the benchmark in Release and runs it. Arguments go to the benchmark (for example
# --benchmark_filter=generate). Exits non-zero when a ratio is above its limit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
(cd "$root" && cmake --preset bench >/dev/null)
cmake --build "$root/build/bench" --target card-bench

output=$(mktemp)
trap 'rm -f "$output"' EXIT
"$root/build/bench/bench/card-bench" "$@" | tee "$output"
awk '$1 == "ratio" && $3 + 0 > $4 + 0 { print "over the limit: " $2; over = 1 } END { exit over }' \
    "$output"
