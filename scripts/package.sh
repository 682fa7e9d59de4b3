#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the program in Release and makes the Debian package build/release/newyear-card_*.deb.
# Install it with: sudo apt-get install ./build/release/newyear-card_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
(cd "$root" && cmake --preset release >/dev/null)
cmake --build "$root/build/release" --target newyear-card
cd "$root/build/release"
cpack -G DEB
