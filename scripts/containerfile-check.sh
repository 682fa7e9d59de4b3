#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the Containerfile's build steps on this machine, as a container build would run them on
# Debian 12, where no image registry can be reached: makes the package, puts it where the COPY
# line puts it, then runs every RUN line as written. Needs root; meant for a brand-new system:
#   /work/shared/fresh-machine-check.sh -- ./scripts/containerfile-check.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[[ $(id -u) -eq 0 ]] || { echo "containerfile-check.sh needs root" >&2; exit 1; }

"$root/scripts/package.sh" >/dev/null
# COPY SOURCE DEST, with the package's folder as the build context.
read -r source destination < <(awk '$1 == "COPY" { print $2, $3 }' "$root/Containerfile")
cp "$root/build/release/$source" "$destination"
# Each RUN line with its continuations, as one shell command.
awk '
    /^RUN / { command = substr($0, 5); running = 1 }
    running && !/^RUN / { command = command "\n" $0 }
    running && !/\\$/ { print command; printf "%c", 0; running = 0 }' "$root/Containerfile" |
    while IFS= read -r -d '' step; do
        echo "RUN $step"
        sh -c "$step"
    done
echo "containerfile-check: every build step ran"
