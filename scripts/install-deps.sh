#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building, running and testing need, when any is missing; with
# arguments, the packages they name instead.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config clang clang-format libclang-rt-14-dev
    qtbase5-dev qtbase5-private-dev qt5-image-formats-plugins libqt5svg5 libfreetype-dev libharfbuzz-dev
    libraqm-dev libfribidi-dev zlib1g-dev libbenchmark-dev libjpeg62-turbo-dev libpng-dev libtiff-dev libdeflate-dev
    libcairo2-dev poppler-utils qpdf cups printer-driver-cups-pdf libuchardet-dev
    fonts-wqy-microhei qttranslations5-l10n
    libxcb1-dev dpkg-dev file desktop-file-utils shared-mime-info xdg-utils libfile-mimeinfo-perl appstream xvfb xauth openbox x11-utils
    slurm-wlm munge parallel python3 strace
    exfatprogs exfat-fuse fuse3 mount
)

[[ $# -eq 0 ]] || packages=("$@")

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
