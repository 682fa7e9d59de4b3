#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages from debian/ into build/package/ (newyear-card, newyear-card-data and
# the debug symbols), runs the tests on the way and checks the result with lintian.
# Install them with: sudo apt-get install ./build/package/*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh" build-essential debhelper devscripts lintian
# What debian/control asks for and no more, so that a missing build dependency shows here.
if ! (cd "$root" && dpkg-checkbuilddeps 2>/dev/null); then
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get build-dep -y -qq --no-install-recommends "$root"
fi

# dpkg-buildpackage writes beside the source folder, so it builds a copy of the tree kept in
# build/package/, without the other builds.
out="$root/build/package"
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
rm -rf "$out"
mkdir -p "$out/newyear-card-$version"
tar -C "$root" --exclude=./build --exclude=./.git -cf - . | tar -C "$out/newyear-card-$version" -xf -
(cd "$out/newyear-card-$version" && dpkg-buildpackage -us -uc -b -Jauto)
rm -rf "${out:?}/newyear-card-$version"

# Errors and warnings fail the script; the pedantic and informational notes are shown.
lintian --fail-on error,warning --info --display-info --pedantic "$out"/*.changes
ls -l "$out"/*.deb
