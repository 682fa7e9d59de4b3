#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the C libraries the program links and Qt's base module for 64-bit Windows, as DLLs,
# from Debian's source packages unpacked with their patches, and installs them into PREFIX. A
# library already built (its stamp in PREFIX) is skipped, so an interrupted run goes on from there.
# Usage: libraries.sh PREFIX WORK JOBS DSC...
#   WORK  a scratch folder for the unpacked sources and the build trees
#   DSC   the source packages' .dsc files, with their tarballs beside them (sources.sh)
set -euo pipefail
prefix=$1
work=$2
jobs=$3
shift 3
declare -A dsc_of
for dsc in "$@"; do
    name=$(basename "$dsc")
    dsc_of[${name%%_*}]=$(realpath "$dsc")
done
here=$(cd "$(dirname "$0")" && pwd)
triplet=x86_64-w64-mingw32

mkdir -p "$prefix/lib/pkgconfig" "$prefix/.built" "$work/bin"
# The plain compiler names, which autotools, Meson and Qt's mkspec call, mean the POSIX-thread
# compilers here, as the CMake toolchain file names them; the system's own choice is left alone.
for tool in gcc g++ c++ cpp; do
    real=/usr/bin/$triplet-$tool-posix
    [[ "$tool" != c++ ]] || real=/usr/bin/$triplet-g++-posix
    [[ "$tool" != cpp ]] || real=/usr/bin/$triplet-cpp-posix
    [[ -x "$real" ]] || real=/usr/bin/$triplet-$tool
    ln -sf "$real" "$work/bin/$triplet-$tool"
done
export PATH="$work/bin:$PATH"
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH=""
export CFLAGS="-O2" CXXFLAGS="-O2"

cmake_build() { # SOURCE-FOLDER CMAKE-OPTION...
    local source=$1
    shift
    cmake -S "$source" -B "$source/build-windows" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$here/mingw.cmake" -DNEWYEAR_WINDOWS_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=ON "$@"
    cmake --build "$source/build-windows" -j "$jobs"
    cmake --install "$source/build-windows"
}

meson_build() { # SOURCE-FOLDER MESON-OPTION...
    local source=$1
    shift
    cat >"$work/meson-cross.ini" <<EOF
[binaries]
c = '$triplet-gcc'
cpp = '$triplet-g++'
ar = '$triplet-ar'
strip = '$triplet-strip'
windres = '$triplet-windres'
pkgconfig = 'pkg-config'

[properties]
pkg_config_libdir = '$prefix/lib/pkgconfig'

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF
    # Meson would fetch a missing dependency's source from the network; everything is in PREFIX.
    meson setup "$source/build-windows" "$source" --cross-file "$work/meson-cross.ini" \
        --prefix "$prefix" --libdir lib --buildtype release --default-library shared \
        --wrap-mode nodownload "$@"
    meson compile -C "$source/build-windows" -j "$jobs"
    meson install -C "$source/build-windows" --no-rebuild
}

autotools_configure() { # SOURCE-FOLDER CONFIGURE-OPTION...
    local source=$1
    shift
    mkdir -p "$source/build-windows"
    (cd "$source/build-windows" &&
        ../configure --host="$triplet" --prefix="$prefix" --enable-shared --disable-static \
            CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" "$@")
}

autotools_make() { # BUILD-FOLDER TARGET...
    # libtool makes a DLL only when told the library leaves nothing undefined; the compiler
    # itself refuses the flag, so configure's checks go without it.
    make -C "$1" -j "$jobs" LDFLAGS="-L$prefix/lib -no-undefined" "${@:2}"
}

build_zlib() {
    # Debian's tarball drops win32/, whose version resource zlib's CMake build compiles into the
    # DLL; a resource with the version alone stands in.
    local version
    version=$(sed -nE 's/^#define ZLIB_VERSION "([0-9.]+)[^"]*"/\1/p' zlib/zlib.h | tr . ,)
    mkdir -p zlib/win32
    printf '1 VERSIONINFO\nFILEVERSION %s,0\nPRODUCTVERSION %s,0\nBEGIN\nEND\n' \
        "$version" "$version" >zlib/win32/zlib1.rc
    cmake_build zlib -DINSTALL_PKGCONFIG_DIR="$prefix/lib/pkgconfig"
    # zlib.pc says -lz, and the CMake build names its import library libzlib.dll.a.
    cp "$prefix/lib/libzlib.dll.a" "$prefix/lib/libz.dll.a"
    rm -f "$prefix/lib/libzlibstatic.a"
}

build_libpng1.6() {
    autotools_configure libpng1.6
    autotools_make libpng1.6/build-windows all
    autotools_make libpng1.6/build-windows install
}

build_libjpeg-turbo() {
    cmake_build libjpeg-turbo -DENABLE_STATIC=OFF -DWITH_TURBOJPEG=OFF
}

build_libdeflate() {
    # libdeflate's Makefile names its Windows import library after MSVC (libdeflate.lib) and
    # installs Unix names, so the DLL alone is built and the files are put in place here.
    make -C libdeflate -j "$jobs" CC="$triplet-gcc" libdeflate.dll
    local version
    version=$(sed -nE 's/^#define LIBDEFLATE_VERSION_STRING[[:space:]]+"([^"]+)"/\1/p' \
        libdeflate/libdeflate.h)
    sed -e "s|@PREFIX@|$prefix|" -e "s|@LIBDIR@|$prefix/lib|" -e "s|@INCDIR@|$prefix/include|" \
        -e "s|@VERSION@|$version|" libdeflate/libdeflate.pc.in >"$prefix/lib/pkgconfig/libdeflate.pc"
    install -D -m 644 libdeflate/libdeflate.h "$prefix/include/libdeflate.h"
    install -D -m 755 libdeflate/libdeflate.dll "$prefix/bin/libdeflate.dll"
    install -D -m 644 libdeflate/libdeflate.lib "$prefix/lib/libdeflate.dll.a"
}

build_tiff() {
    cmake_build tiff -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF \
        -Dcxx=OFF -Dzlib=ON -Djpeg=ON -Dlibdeflate=ON -Dzstd=OFF -Dlzma=OFF -Dwebp=OFF \
        -Djbig=OFF -Dlerc=OFF
}

build_freetype() {
    # HarfBuzz is built on FreeType, so FreeType comes without it, as in Debian.
    cmake_build freetype -DFT_REQUIRE_ZLIB=ON -DFT_REQUIRE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
        -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON
}

build_harfbuzz() {
    meson_build harfbuzz -Dfreetype=enabled -Dglib=disabled -Dgobject=disabled \
        -Dcairo=disabled -Dicu=disabled -Dgraphite2=disabled -Dchafa=disabled -Dtests=disabled \
        -Ddocs=disabled -Dintrospection=disabled -Dbenchmark=disabled
}

build_fribidi() {
    meson_build fribidi -Ddocs=false
}

build_raqm() {
    autotools_configure raqm --disable-gtk-doc
    # Debian's patches change only the tests, whose makefile automake would then want to remake.
    autotools_make raqm/build-windows/src all
    autotools_make raqm/build-windows/src install
    autotools_make raqm/build-windows install-pkgconfigDATA
}

build_uchardet() {
    cmake_build uchardet -DBUILD_BINARY=OFF -DBUILD_STATIC=OFF
}

build_pixman() {
    meson_build pixman -Dtests=disabled -Dgtk=disabled -Dlibpng=disabled -Dopenmp=disabled
}

build_cairo() {
    # Debian's patches also change configure.ac and the Makefile.am files for its own packaging
    # (maintainer mode, perf tools, symbol lists); the generated files that come with the sources
    # are made newer, so that make does not ask for autoreconf.
    touch cairo/aclocal.m4 cairo/build/aclocal.*.m4 2>/dev/null || true
    touch cairo/configure
    find cairo -name Makefile.in -exec touch {} +
    touch cairo/config.h.in
    # The PDF surface and its fonts through FreeType; no windowing system, no fontconfig. cairo
    # builds with _FORTIFY_SOURCE, whose checks are in GCC's libssp-0.dll on Windows; libtool
    # makes a DLL only when it finds the library in a folder it is told.
    local ssp
    ssp=$(dirname "$("$triplet-gcc" -print-file-name=libssp.dll.a)")
    autotools_configure cairo LIBS="-L$ssp -lssp" --enable-pdf --enable-ft --disable-fc --disable-xlib --disable-xcb \
        --disable-gl --disable-quartz --disable-script --disable-interpreter --disable-trace \
        --disable-gobject --disable-full-testing --disable-gtk-doc \
        FREETYPE_CFLAGS="$(pkg-config --cflags freetype2)" FREETYPE_LIBS="$(pkg-config --libs freetype2)"
    autotools_make cairo/build-windows/src all
    autotools_make cairo/build-windows/src install
}

build_qtbase-opensource-src() {
    # Debian's +dfsg tarball leaves out SQLite and Wintab, so the SQLite driver and tablet events
    # are left out. Qt's own copies of the image and font libraries serve its plugins. The build
    # tree is beside the sources: inside them, make install looks for the .pc files elsewhere.
    mkdir -p qtbase-build
    # configure builds qmake with make, serially unless MAKEFLAGS says otherwise.
    (cd qtbase-build && MAKEFLAGS="-j$jobs" \
        ../qtbase-opensource-src/configure -prefix "$prefix" -opensource -confirm-license \
            -release -shared -platform linux-g++ -xplatform win32-g++ \
            -device-option CROSS_COMPILE="$triplet-" -nomake examples -nomake tests \
            -no-sql-sqlite -no-feature-tabletevent -no-opengl -no-dbus -no-icu -qt-zlib \
            -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre &&
        make -j "$jobs" && make install)
    rm -rf qtbase-build
}

cd "$work"
for library in zlib libpng1.6 libjpeg-turbo libdeflate tiff freetype harfbuzz fribidi raqm \
    uchardet pixman cairo qtbase-opensource-src; do
    [[ ! -e "$prefix/.built/$library" ]] || continue
    dsc=${dsc_of[$library]:?no source package given for $library}
    echo "== $library ($(basename "$dsc" .dsc))"
    rm -rf "$library"
    # DLLs carry the time they were linked; the package's own date makes them the same each build.
    if dpkg-source --no-check -q -x "$dsc" "$library" >/dev/null 2>&1; then
        SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$library/debian/changelog" -S Timestamp)
    else
        # The archive may lack a package's Debian changes (pixman's diff is not served here):
        # then its upstream tarball alone is built, dated by its newest file.
        echo "$library: without Debian's changes, which could not be unpacked"
        rm -rf "$library" && mkdir "$library"
        tar -C "$library" --strip-components=1 -xf "$(dirname "$dsc")/${library}_"*.orig.tar.*
        SOURCE_DATE_EPOCH=$(find "$library" -type f -printf '%T@\n' | sort -n | tail -n 1 | cut -d. -f1)
    fi
    export SOURCE_DATE_EPOCH
    # dpkg-source leaves copies of the tarballs beside what it unpacked.
    rm -f ./*.orig*.tar.* ./*.debian.tar.* ./*.diff.gz
    start=$SECONDS
    touch "$work/.started"
    "build_$library"
    # The symbol tables left in the DLLs name the folders they were built in (NASM's objects do,
    # in libjpeg-turbo), so this library's DLLs are stripped; strip writes SOURCE_DATE_EPOCH as
    # their time, so it runs now, with this library's date.
    find "$prefix" -name '*.dll' -newer "$work/.started" -exec "$triplet-strip" --strip-unneeded {} +
    echo "$library: $((SECONDS - start)) s"
    rm -rf "$library"
    touch "$prefix/.built/$library"
done
