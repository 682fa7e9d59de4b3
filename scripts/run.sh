#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the program and starts it in data/, where it finds its sample content, background,
# font and icon. Extra arguments go to Qt (for example -platform offscreen).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
(cd "$root" && cmake --preset release >/dev/null)
cmake --build "$root/build/release" --target newyear-card

cd "$root/data"
exec "$root/build/release/newyear-card" "$@"
