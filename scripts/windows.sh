#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds for 64-bit Windows on Debian 12 and tests the result under Wine. Installs mingw-w64,
# Wine and the rest when missing; builds Qt's base module and the C libraries the program links
# from Debian's own source packages, once, into a cache outside the clone keyed by their versions
# (NEWYEAR_WINDOWS_CACHE, /var/cache/newyear-card-windows by default, or ~/.cache when that cannot
# be written); proves the chain with a small Qt Widgets and Qt Test program run under Wine; then
# builds the program and its tests into build/windows/ and runs the Qt Test suite under Wine; then
# makes the installer, build/windows/newyear-card-setup.exe, and uses it under Wine and Xvfb:
# installed silently, its command line beside the Linux build's cards, its window on screen,
# uninstalled without a trace. JOBS sets the parallel build jobs (the number of cores by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
here="$root/scripts/windows"
jobs=${JOBS:-$(nproc)}
triplet=x86_64-w64-mingw32

# The host's own g++ builds Qt's tools and FriBidi's table generators.
"$root/scripts/install-deps.sh" mingw-w64 gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix \
    g++ wine wine64 nsis xvfb xauth fonts-wqy-microhei dpkg-dev cmake ninja-build meson \
    pkg-config make nasm python3

cache=${NEWYEAR_WINDOWS_CACHE:-/var/cache/newyear-card-windows}
if ! mkdir -p "$cache" 2>/dev/null || [[ ! -w "$cache" ]]; then
    cache="${XDG_CACHE_HOME:-$HOME/.cache}/newyear-card-windows"
    mkdir -p "$cache"
fi

echo "== Sources"
source_packages=(zlib libpng1.6 libjpeg-turbo libdeflate tiff freetype harfbuzz fribidi raqm
    uchardet pixman cairo qtbase-opensource-src)
mapfile -t dscs < <("$here/sources.sh" "$cache/sources" "${source_packages[@]}")
[[ ${#dscs[@]} -eq ${#source_packages[@]} ]] || { echo "missing source packages" >&2; exit 1; }
printf '%s\n' "${dscs[@]}"

# The key: the source versions, the compiler's and the recipe's own text.
key=$({
    printf '%s\n' "${dscs[@]}"
    dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
    cat "$here/libraries.sh" "$here/mingw.cmake"
} | sha256sum | cut -c1-16)
prefix="$cache/$key"
if [[ -e "$prefix/.complete" ]]; then
    echo "== Qt and the libraries: cached in $prefix"
else
    echo "== Qt and the libraries, into $prefix"
    start=$SECONDS
    "$here/libraries.sh" "$prefix" "$cache/work-$key" "$jobs" "${dscs[@]/#/$cache/sources/}"
    rm -rf "$cache/work-$key"
    printf '%s\n' "${dscs[@]}" >"$prefix/.complete"
    echo "Qt and the libraries: $((SECONDS - start)) s"
fi

# DLLs are found beside the program or on WINEPATH: the compiler's runtime, then the prefix's.
runtime_dlls=()
for dll in libstdc++-6.dll libwinpthread-1.dll; do
    runtime_dlls+=("$(dirname "$(realpath "$("$triplet-g++-posix" -print-file-name="$dll")")")")
done
wine_path() {
    local paths=("${runtime_dlls[@]}" "$prefix/bin") windows=()
    for path in "${paths[@]}"; do windows+=("Z:${path//\//\\}"); done
    (IFS=';' && echo "${windows[*]}")
}
export WINEPATH
WINEPATH=$(wine_path)
export WINEPREFIX="$cache/wine" WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko: nothing here needs .NET or HTML, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [[ ! -e "$WINEPREFIX/system.reg" ]]; then
    echo "== Wine prefix"
    wineboot --init
    wineserver --wait
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The offscreen platform's fonts under Wine: Chinese text needs a CJK font, which a new Wine
# prefix lacks.
mkdir -p "$scratch/fonts" "$scratch/temp"
cp /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$scratch/fonts/"

# Runs a Qt Test executable under Wine, offscreen, with those fonts. Wine drops the QT_* variables
# it is given, so a batch file beside the test sets them; without QT_FORCE_STDERR_LOGGING, Qt Test
# would write to Windows' debug channel. Temporary files go to the Z: drive, where the tests'
# Unix paths of the sources and the build (the sample data, the program) lead too.
run_qt_test() { # EXECUTABLE ARGUMENT...
    local test=$1 batch
    shift
    batch="run-$(basename "$test" .exe).bat"
    printf '%s\r\n' '@set QT_QPA_PLATFORM=offscreen' \
        "@set QT_QPA_FONTDIR=$(winepath -w "$scratch/fonts")" '@set QT_FORCE_STDERR_LOGGING=1' \
        "@set TEMP=$(winepath -w "$scratch/temp")" "@set TMP=$(winepath -w "$scratch/temp")" \
        "@\"%~dp0$(basename "$test")\" %*" '@exit /b %errorlevel%' >"$(dirname "$test")/$batch"
    # As long as CTest gives a test on Linux.
    (cd "$(dirname "$test")" && timeout 900 wine cmd /c "$batch" "$@" 2>&1)
}

echo "== The tool chain: a Qt Widgets program and its Qt Test under Wine"
probe="$scratch/probe"
"$here/probe.sh" "$probe/source"
cmake -S "$probe/source" -B "$probe/build" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw.cmake" -DNEWYEAR_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$probe/build" -j "$jobs"
run_qt_test "$probe/build/tst_probe.exe"

echo "== An NSIS installer of it, installed and uninstalled silently under Wine"
cp "$probe/source/probe.nsi" "$probe/build/"
makensis -V2 "$probe/build/probe.nsi"
installed="$WINEPREFIX/drive_c/newyear-card-probe"
rm -rf "$installed"
wine "$probe/build/probe-setup.exe" /S '/D=C:\newyear-card-probe'
[[ -f "$installed/tst_probe.exe" ]] || { echo "the installer installed nothing" >&2; exit 1; }
# The uninstaller runs again from a copy of itself, and returns before that copy is done.
wine "$installed/uninstall.exe" /S
wineserver --wait
[[ ! -e "$installed" ]] || { echo "the uninstaller left $installed" >&2; exit 1; }
echo "installed and uninstalled"

echo "== The program and its tests, built for Windows"
build="$root/build/windows"
cmake --fresh -S "$root" -B "$build" -G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$here/mingw.cmake" \
    -DNEWYEAR_WINDOWS_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DNEWYEAR_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" -j "$jobs"

echo "== The Qt Test suite under Wine"
# The Qt Test executables; the other checks are of the Linux packages.
mapfile -t tests < <(ctest --test-dir "$build" -N | sed -nE 's/^ *Test +#[0-9]+: (tst_.+)$/\1/p')
status=0
failed=()
for test in "${tests[@]}"; do
    echo "-- $test"
    if ! run_qt_test "$build/tests/$test.exe"; then
        status=1
        failed+=("$test")
    fi
done
summary="Qt Test suite under Wine: $((${#tests[@]} - ${#failed[@]})) of ${#tests[@]} passed"
[[ ${#failed[@]} -eq 0 ]] || summary+="; failed: ${failed[*]}"
echo "$summary"

echo "== The installer: the window's and the console's programs, and what they load"
# The default packages: Qt's translations for the installer, and what the Linux build below needs;
# ImageMagick reads the screen for the window's check.
"$root/scripts/install-deps.sh"
"$root/scripts/install-deps.sh" imagemagick
"$here/installer.sh" "$build" "$prefix" "$cache/sources" "$build/installer" \
    "$build/newyear-card-setup.exe"

echo "== The installer used under Wine, beside the Linux build"
# The Linux build writes the cards the Windows build must write.
(cd "$root" && cmake --preset release >/dev/null)
cmake --build "$root/build/release" -j "$jobs" --target newyear-card
# The window's Chinese labels need a CJK font, which a new Wine prefix lacks.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
if [[ ! -e "$fonts/wqy-microhei.ttc" ]]; then
    cp /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$fonts/"
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' \
        /v 'WenQuanYi Micro Hei (TrueType)' /d wqy-microhei.ttc /f >/dev/null 2>&1
    wineserver --wait
fi
# The installed program must find its DLLs in its own folder, and Wine must not make Linux menu
# entries or file types of what it installs.
(unset WINEPATH && export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d" &&
    "$here/installercheck.sh" "$build/newyear-card-setup.exe" "$build/installer" \
        "$root/build/release/newyear-card" "$build/installer-check") || status=1
exit "$status"
