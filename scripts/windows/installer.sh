#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lays out what the Windows installer installs and makes it: the window's and the console's
# programs, the DLLs they and their Qt plugins load (found by following their imports, so only
# those), the plugins, Qt's Chinese translation, the sample card, and the licences of all of it;
# then the lists of those files for the installer and its uninstaller, and the installer itself
# with makensis.
# Usage: installer.sh BUILD-FOLDER PREFIX SOURCES-FOLDER STAGE-FOLDER SETUP.EXE
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1 prefix=$2 sources=$3 stage=$4 setup=$5
triplet=x86_64-w64-mingw32

# The Qt plugins the program needs on Windows: the platform, the picture formats Qt decodes for
# it, printing, and the native widget style.
plugins=(platforms/qwindows.dll imageformats/qgif.dll imageformats/qico.dll imageformats/qjpeg.dll
    printsupport/windowsprintersupport.dll styles/qwindowsvistastyle.dll)

# Where the DLLs come from: the prefix, then the compiler's runtime.
search=("$prefix/bin")
for dll in libstdc++-6.dll libwinpthread-1.dll; do
    search+=("$(dirname "$(realpath "$("$triplet-g++-posix" -print-file-name="$dll")")")")
done

# The licence of each DLL: the Debian package's copyright file, by its name. The runtime's come
# from the compiler's own packages.
licence_of() { # DLL → SOURCE-PACKAGE or an absolute file
    case ${1,,} in
    qt5*.dll | q*.dll | windowsprintersupport.dll) echo qtbase-opensource-src ;;
    libfreetype*) echo freetype ;;
    libharfbuzz*) echo harfbuzz ;;
    libfribidi*) echo fribidi ;;
    libraqm*) echo raqm ;;
    libjpeg*) echo libjpeg-turbo ;;
    libpng16*) echo libpng1.6 ;;
    libzlib*) echo zlib ;;
    libdeflate*) echo libdeflate ;;
    libtiff*) echo tiff ;;
    libuchardet*) echo uchardet ;;
    libcairo*) echo cairo ;;
    libpixman*) echo pixman ;;
    libstdc++* | libgcc_s* | libssp*) echo /usr/share/doc/gcc-mingw-w64-base/copyright ;;
    libwinpthread*) echo /usr/share/doc/mingw-w64-common/copyright ;;
    *) return 1 ;;
    esac
}

rm -rf "$stage"
files="$stage/files"
mkdir -p "$files/licenses"

# Follows the imports of the programs and plugins; an import found nowhere in the search is
# Windows' own.
declare -A placed=()
imports() { "$triplet-objdump" -p "$1" | sed -nE 's/^\s*DLL Name: (.+)$/\1/p'; }
place_dll() { # NAME
    local name=$1 key=${1,,} folder found=""
    [[ -z ${placed[$key]:-} ]] || return 0
    for folder in "${search[@]}"; do
        found=$(find "$folder" -maxdepth 1 -iname "$name" -print -quit)
        [[ -z $found ]] || break
    done
    [[ -n $found ]] || return 0
    placed[$key]=$found
    cp "$found" "$files/"
    follow "$found"
}
follow() { # EXECUTABLE
    local name
    for name in $(imports "$1"); do place_dll "$name"; done
}

cp "$build/newyear-card.exe" "$build/newyear-card.com" "$files/"
follow "$files/newyear-card.exe"
follow "$files/newyear-card.com"
for plugin in "${plugins[@]}"; do
    mkdir -p "$files/plugins/$(dirname "$plugin")"
    cp "$prefix/plugins/$plugin" "$files/plugins/$plugin"
    follow "$prefix/plugins/$plugin"
done
# Qt looks for its plugins and translations beside the program, not in the folder it was built
# for. Its own dialogs' Chinese comes from Debian's translations, which serve every system.
printf '[Paths]\r\nPrefix = .\r\n' >"$files/qt.conf"
mkdir -p "$files/translations"
cp /usr/share/qt5/translations/qtbase_zh_CN.qm "$files/translations/"

# The sample card, laid out as the program looks for it in its working folder.
samples="$files/samples"
for sample in contents/1.card bgimages/1.png fonts/font.TTF fonts/LICENSE-font.txt icon/icon.png; do
    mkdir -p "$samples/$(dirname "$sample")"
    cp "$root/data/$sample" "$samples/$sample"
done

# Licences: the program's, the translations', then one per source package or runtime the DLLs
# come from.
cp "$root/LICENSE" "$files/licenses/newyear-card.txt"
cp /usr/share/doc/qttranslations5-l10n/copyright "$files/licenses/qttranslations5-l10n.txt"
declare -A licences=()
for key in "${!placed[@]}"; do
    licence=$(licence_of "$key") || { echo "no licence known for $key" >&2; exit 1; }
    licences[$licence]=1
done
for licence in "${!licences[@]}"; do
    if [[ $licence == /* ]]; then
        cp "$licence" "$files/licenses/$(basename "$(dirname "$licence")").txt"
    elif debian=$(compgen -G "$sources/${licence}_*.debian.tar.xz"); then
        tar -xOJf "$debian" debian/copyright >"$files/licenses/$licence.txt"
    else
        # A source built from its upstream tarball alone carries its own licence.
        orig=$(compgen -G "$sources/${licence}_*.orig.tar.*" | head -n 1)
        tar -xOf "$orig" --wildcards '*/COPYING' >"$files/licenses/$licence.txt"
    fi
done

# The compiler's runtime DLLs come with their debugging symbols (libstdc++ is 24 MB so), which
# strip removes; it writes its SOURCE_DATE_EPOCH into them, here the runtime's own date.
for key in "${!placed[@]}"; do
    case ${placed[$key]} in
    "$prefix"/*) ;;
    *) SOURCE_DATE_EPOCH=$(stat -c %Y "${placed[$key]}") "$triplet-strip" --strip-unneeded \
        "$files/$(basename "${placed[$key]}")" ;;
    esac
done
# The installer keeps each file's time: SOURCE_DATE_EPOCH's, or the last commit's (which an
# archive of the commit gives its files), so the same sources make the same installer.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null ||
    stat -c %Y "$root/CMakeLists.txt")}
find "$files" -exec touch -h -d "@$epoch" {} +

# The installer's lists: each folder, then its files; the uninstaller removes the files, then
# the folders from the deepest, which are removed only when empty.
(
    cd "$files"
    find . -type d | sort | while read -r folder; do
        folder=${folder#.}
        echo "SetOutPath \"\$INSTDIR${folder//\//\\}\""
        find ".$folder" -maxdepth 1 -type f | sort | while read -r file; do
            echo "File \"$files/${file#./}\""
        done
    done >"$stage/install.nsh"
    {
        find . -type f | sort | while read -r file; do
            file=${file#.}
            echo "Delete \"\$INSTDIR${file//\//\\}\""
        done
        find . -mindepth 1 -type d | sort -r | while read -r folder; do
            folder=${folder#.}
            echo "RMDir \"\$INSTDIR${folder//\//\\}\""
        done
    } >"$stage/remove.nsh"
)
cp "$build/newyear-card.ico" "$stage/"

version=$(sed -nE 's/^CMAKE_PROJECT_VERSION:[A-Z]+=(.+)$/\1/p' "$build/CMakeCache.txt")
makensis -V2 -INPUTCHARSET UTF8 "-DSTAGE=$stage" "-DVERSION=$version" "-DOUTFILE=$setup" \
    "$root/scripts/windows/installer.nsi"
echo "$setup: $(find "$files" -type f | wc -l) files, $(du -sm "$files" | cut -f1) MB installed"
