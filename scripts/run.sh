#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the program and starts it in data/, where it finds its sample content, background,
# font and icon. Extra arguments go to Qt (for example -platform offscreen).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DNEWYEAR_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$root/build/release" --target newyear-card

cd "$root/data"
exec "$root/build/release/newyear-card" "$@"
