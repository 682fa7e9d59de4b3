#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the Containerfile's build steps on this machine, as a container build would run them on
# Debian 12, where no image registry can be reached: makes the package, puts it where the COPY
# line puts it, then runs every RUN line as written. Needs root; meant for a brand-new Debian 12
# system, such as a new chroot made with debootstrap.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[[ $(id -u) -eq 0 ]] || { echo "containerfile-check.sh needs root" >&2; exit 1; }

"$root/scripts/package.sh" >/dev/null
# COPY SOURCE... DESTINATION/, with the packages' folder as the build context.
read -r -a copy < <(awk '$1 == "COPY" { $1 = ""; print }' "$root/Containerfile")
destination=${copy[-1]}
mkdir -p "$destination"
for source in "${copy[@]:0:${#copy[@]}-1}"; do cp "$root/build/package/$source" "$destination"; done
# Each RUN line with its continuations, as one shell command.
step=
while IFS= read -r line; do
    if [[ -z "$step" && "$line" == "RUN "* ]]; then
        step=${line#RUN }
    elif [[ -n "$step" ]]; then
        step+=$'\n'$line
    else
        continue
    fi
    [[ "$step" == *\\ ]] && continue
    echo "RUN $step"
    sh -c "$step" </dev/null
    step=
done <"$root/Containerfile"
echo "containerfile-check: every build step ran"
