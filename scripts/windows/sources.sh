#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Downloads Debian's source packages named after the folder into that folder, through an apt
# configuration of its own: the system's deb sources with deb-src added, and lists, state and cache
# kept beside the downloads, so that the system's apt is left as it was.
# Prints the .dsc file of each, which names its version. Files already there are not fetched again.
# Usage: sources.sh FOLDER PACKAGE...
set -euo pipefail
folder=$1
shift

apt_dir="$folder/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial"
# The deb822 sources of Debian 12; any other system sources file is left to the one-line format.
for sources in /etc/apt/sources.list.d/*.sources; do
    [[ -e "$sources" ]] || continue
    sed -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb deb-src/' "$sources" \
        >"$apt_dir/sources.list.d/$(basename "$sources")"
done
if [[ -s /etc/apt/sources.list ]]; then
    sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' /etc/apt/sources.list \
        >"$apt_dir/sources.list.d/from-sources-list.list"
fi

apt_options=(
    -o Dir::Etc::SourceList=/dev/null
    -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
    -o Dir::State="$apt_dir/state"
    -o Dir::State::status=/var/lib/dpkg/status
    -o Dir::Cache="$apt_dir/cache"
    # The downloads go to a folder of this user's, which apt's sandbox user may not write.
    -o APT::Sandbox::User="$(id -un)"
)
apt-get "${apt_options[@]}" update -qq
# One at a time, so that a file the archive lacks leaves the others fetched; what the build then
# lacks, it says.
for package in "$@"; do
    (cd "$folder" && apt-get "${apt_options[@]}" source -qq --download-only "$package" >&2) ||
        echo "$package: not every file of its source package could be downloaded" >&2
done
apt-get "${apt_options[@]}" source -qq --print-uris "$@" | awk '$2 ~ /\.dsc$/ { print $2 }'
