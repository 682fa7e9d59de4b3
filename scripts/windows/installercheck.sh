#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Uses the Windows installer under Wine as a user would and checks each step: a silent install
# puts every file, registry key and the Start-menu shortcut in place; the command line answers
# from cmd.exe with its exit status and writes the cards the Linux build writes, byte for byte;
# the program started as the shortcut starts it shows the sample card on screen, under Xvfb; the
# silent uninstall leaves the user's files and registry as they were before.
# WINEPREFIX and the rest of Wine's environment come from scripts/windows.sh.
# Usage: installercheck.sh SETUP.EXE STAGE-FOLDER LINUX-PROGRAM WORK-FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
setup=$1 stage=$2 linux=$3 work=$4
mkdir -p "$work"

failures=0
pass() { echo "ok: $*"; }
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
check() { # DESCRIPTION COMMAND...
    local description=$1
    shift
    if "$@"; then pass "$description"; else fail "$description"; fi
}

# What cmd.exe prints ends its lines with CR.
windows() { { wine cmd /c "$*" 2>/dev/null || true; } | tr -d '\r'; }
folder_of() { windows echo "%$1%"; }
# A Windows path's Linux path, and the other way.
unix_path() { winepath -u "$1" 2>/dev/null; }
windows_path() { winepath -w "$1" 2>/dev/null; }
same_path() { [[ ${1,,} == "${2,,}" ]]; }
has_value() { wine reg query "$1" /v "$2" >/dev/null 2>&1; } # KEY VALUE-NAME

# The user's profile and registry before anything is installed; the uninstaller must bring them
# back. An entry of the user's own in PATH shows the installer keeps what was there.
profile=$(unix_path "$(folder_of USERPROFILE)")
had_path=$(has_value 'HKCU\Environment' Path && echo yes || echo no)
[[ $had_path == yes ]] || wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ \
    /d 'C:\users\Public\tools' /f >/dev/null 2>&1
user_path=$(wine reg query 'HKCU\Environment' /v Path 2>/dev/null | tr -d '\r' |
    sed -nE 's/^ +Path +REG_[A-Z_]+ +//p')
snapshot() { # NAME
    wineserver --wait
    wine reg export HKCU "$(windows_path "$work")\\$1.reg" /y >/dev/null 2>&1
    (cd "$profile" && find . -path ./Temp -prune -o -print | sort) >"$work/$1.files"
}
snapshot before

echo "== Silent install"
wine "$setup" /S
wineserver --wait
installed_windows="$(folder_of LOCALAPPDATA)\\Programs\\newyear-card"
installed=$(unix_path "$installed_windows")
missing=0
while read -r file; do
    cmp -s "$stage/files/$file" "$installed/$file" ||
        { echo "  not installed: $file" >&2; missing=1; }
done < <(cd "$stage/files" && find . -type f | sed 's|^\./||')
check "every staged file is installed, the same bytes" test "$missing" -eq 0
check "the uninstaller is installed" test -f "$installed/uninstall.exe"

registry_value() { # KEY VALUE-NAME (empty: the default value)
    local option=(/v "$2")
    [[ -n $2 ]] || option=(/ve)
    wine reg query "$1" "${option[@]}" 2>/dev/null | tr -d '\r' |
        sed -nE 's/^ +[^ ]+( [^ ]+)* +REG_[A-Z_]+ *//p' | head -n 1
}
classes='HKCU\Software\Classes'
opens="\"$installed_windows\\newyear-card.exe\" \"%1\""
check "Open with: the program's command" same_path \
    "$(registry_value "$classes\\Applications\\newyear-card.exe\\shell\\open\\command" '')" "$opens"
for type in .png .jpg .gif .tiff .ttf .otf .ttc .card; do
    check "Open with: $type is a supported type" \
        has_value "$classes\\Applications\\newyear-card.exe\\SupportedTypes" "$type"
    check "Open with: $type lists the program" \
        has_value "$classes\\$type\\OpenWithProgids" org.ostrelle.NewyearCard
done
check "Open with: the program's file type opens it" same_path \
    "$(registry_value "$classes\\org.ostrelle.NewyearCard\\shell\\open\\command" '')" "$opens"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\org.ostrelle.NewyearCard'
check "the uninstall entry names the uninstaller" same_path \
    "$(registry_value "$uninstall_key" UninstallString)" "\"$installed_windows\\uninstall.exe\""
check "PATH keeps the user's entries and adds the program's folder" same_path \
    "$(registry_value 'HKCU\Environment' Path)" "$user_path;$installed_windows"

menu="$(unix_path "$(folder_of APPDATA)")/Microsoft/Windows/Start Menu/Programs"
shortcut="$menu/新年贺卡生成器.lnk"
check "the Start menu has the shortcut" test -f "$shortcut"
{ read -r target; read -r working; } < <(python3 "$here/shortcut.py" "$shortcut")
check "the shortcut starts the window's program ($target)" \
    same_path "$target" "$installed_windows\\newyear-card.exe"
check "the shortcut starts it in the samples ($working)" \
    same_path "$working" "$installed_windows\\samples"

echo "== The command line from cmd.exe"
# A new console reads PATH from the registry, as one opened after the install does.
wineserver --wait
version=$(windows newyear-card --version)
check "newyear-card --version prints the version ($version)" test "$version" = "newyear-card $(
    "$linux" --version | cut -d' ' -f2)"
# cmd.exe exits with the status of the last command it ran.
status() { wine cmd /c "$* >nul 2>nul" >/dev/null 2>&1 && echo 0 || echo $?; }
check "newyear-card --help exits 0" test "$(status newyear-card --help)" -eq 0
check "a misused option exits 2" test "$(status newyear-card render --no-such-option)" -eq 2
check "a missing content file exits 1" test "$(status newyear-card render --content nowhere.card \
    --background "$installed_windows\\samples\\bgimages\\1.png" \
    --font "$installed_windows\\samples\\fonts\\font.TTF" --output "%TEMP%\\never.png")" -eq 1
missing_content() {
    wine cmd /c 'newyear-card render --content nowhere.card --background x --font y --output z.png'
}
check "a missing content file is named on stderr" \
    grep -q nowhere.card <(missing_content 2>&1 >/dev/null)

# The same cards from both builds: one card, and a list in two shards with manifests, into
# folders and files with Chinese names, from the installed samples. Wine passes a command with
# quotes in it to cmd.exe with the quotes escaped, so the paths it names hold no spaces.
renders="$work/renders" samples="$installed/samples"
[[ "$renders$samples" != *' '* ]] || { echo "the check's folders hold a space" >&2; exit 1; }
rm -rf "$renders"
mkdir -p "$renders/linux" "$renders/windows"
cp "$root/data/contents/1.card" "$renders/贺词.card"
printf '%s\n' name 小林 Anna 王芳 'José' >"$renders/亲友.csv"
printf '{name}，新年快乐！\n' >"$renders/list.card"
card_arguments=(--background bgimages/1.png --font fonts/font.TTF)
for build in linux windows; do
    out="$renders/$build"
    if [[ $build == linux ]]; then
        (cd "$samples" && "$linux" render --content "$renders/贺词.card" "${card_arguments[@]}" \
            --output "$out/贺卡.png" && "$linux" render --content "$renders/贺词.card" \
            "${card_arguments[@]}" --output "$out/贺卡.jpg" && for shard in 0/2 1/2; do
                "$linux" render --content "$renders/list.card" "${card_arguments[@]}" \
                    --recipients "$renders/亲友.csv" --output "$out/卡片/{n}-{name}.png" \
                    --shard "$shard" --manifest "$out/清单-${shard%/*}.csv" 2>/dev/null
            done) >/dev/null
    else
        w() { windows_path "$1"; }
        in_samples="cd /d $(w "$samples") && newyear-card render"
        windows "$in_samples --content $(w "$renders/贺词.card") ${card_arguments[*]//\//\\}" \
            "--output $(w "$out")\\贺卡.png" >/dev/null
        windows "$in_samples --content $(w "$renders/贺词.card") ${card_arguments[*]//\//\\}" \
            "--output $(w "$out")\\贺卡.jpg" >/dev/null
        for shard in 0/2 1/2; do
            windows "$in_samples --content $(w "$renders/list.card")" \
                "${card_arguments[*]//\//\\} --recipients $(w "$renders/亲友.csv")" \
                "--output $(w "$out")\\卡片\\{n}-{name}.png --shard $shard" \
                "--manifest $(w "$out")\\清单-${shard%/*}.csv" >/dev/null
        done
    fi
done
(cd "$renders/linux" && find . -type f | sort) >"$work/linux.renders"
(cd "$renders/windows" && find . -type f | sort) >"$work/windows.renders"
check "both builds write the same files ($(paste -sd' ' "$work/linux.renders"))" \
    cmp -s "$work/linux.renders" "$work/windows.renders"
for file in 贺卡.png 贺卡.jpg; do
    check "the card $file has the same bytes as the Linux build's" \
        cmp "$renders/linux/$file" "$renders/windows/$file"
done
differing_cards=()
while read -r file; do
    [[ $file == ./卡片/* ]] || continue
    cmp -s "$renders/linux/$file" "$renders/windows/$file" || differing_cards+=("$file")
done <"$work/linux.renders"
check "the list's cards have the same bytes as the Linux build's (${differing_cards[*]:-all})" \
    test "${#differing_cards[@]}" -eq 0
for shard in 0 1; do
    # The manifest names each card by its path, which differs between the systems; the rest of
    # each row must not.
    check "the manifest of shard $shard/2 has the Linux build's rows" diff \
        <(sed -E 's|[^,]*卡片[/\\]|卡片/|' "$renders/linux/清单-$shard.csv" | tr -d '\r') \
        <(sed -E 's|[^,]*卡片[/\\]|卡片/|' "$renders/windows/清单-$shard.csv" | tr -d '\r')
done

echo "== The window, started as the shortcut starts it"
"$here/screencheck.sh" "$(unix_path "$target")" "$(unix_path "$working")" \
    "$renders/linux/贺卡.png" "$work/screen" || fail "the window shows the sample card"

echo "== Silent uninstall"
wine "$installed/uninstall.exe" /S
# The uninstaller runs again from a copy of itself and returns before that copy is done.
wineserver --wait
snapshot after
check "the program's folder is gone" test ! -e "$installed"
check "the shortcut is gone" test ! -e "$shortcut"
check "the user's files are as they were" diff "$work/before.files" "$work/after.files"
check "the user's registry is as it was" diff <(iconv -f UTF-16 -t UTF-8 "$work/before.reg") \
    <(iconv -f UTF-16 -t UTF-8 "$work/after.reg")
[[ $had_path == yes ]] || wine reg delete 'HKCU\Environment' /v Path /f >/dev/null 2>&1

((failures == 0)) || { echo "installer check: $failures failed" >&2; exit 1; }
echo "installer check: all passed"
