#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages, installs them on this system and uses them as a desktop does: the
# menu entry started as a launcher starts it (its Exec= in its Path=) shows the sample card, a
# `*.card` file is the program's own type, and opening one through the entry shows that text's
# card. Needs root; meant for a brand-new system (../shared/fresh-machine-check.sh . -- THIS).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/package.sh"
"$root/scripts/install-deps.sh" xvfb xauth openbox x11-utils imagemagick xdg-utils \
    libfile-mimeinfo-perl libglib2.0-bin shared-mime-info
apt-get install -y -qq --no-install-recommends "$root"/build/package/newyear-card_*.deb \
    "$root"/build/package/newyear-card-data_*.deb >/dev/null

entry=/usr/share/applications/org.ostrelle.NewyearCard.desktop
samples=$(sed -n 's/^Path=//p' "$entry")
command=$(sed -n 's/^Exec=//p' "$entry" | sed 's/ %F$//')
[[ -d "$samples" ]] || { echo "install-check: the entry's Path= ($samples) is no folder" >&2; exit 1; }

type=$(xdg-mime query filetype "$root/data/contents/1.card")
[[ "$type" == application/x-newyear-card ]] ||
    { echo "install-check: a .card file is $type" >&2; exit 1; }
echo "install-check: a .card file is $type"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'X\nY' >"$work/other.card"

# Starts the program as $2 says in folder $1 and keeps the window's preview area as $3.png.
preview() {
    xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
        cd "$1"
        openbox --sm-disable & manager=$!
        sleep 1
        eval "$2" & program=$!
        for _ in $(seq 50); do
            xwininfo -root -tree | grep -q "新年贺卡生成器" && break
            sleep 0.2
        done
        sleep 1
        window=$(xwininfo -root -tree | grep "新年贺卡生成器" | head -n 1 | awk "{print \$1}")
        import -window "$window" "$3.window.png"
        kill "$program" "$manager"
        # The preview fills the top of the window, above the fields.
        convert "$3.window.png" -crop 560x280+20+10 +repage "$3.png"' \
        check "$1" "$2" "$3"
}
colours() { convert "$1.png" -format %k info:; }

mkdir "$work/empty"
preview "$samples" "$command" "$work/menu"
preview "$work/empty" "$command" "$work/empty"
# A file manager's Open With starts the entry with the file, in the entry's Path=.
preview "$work/empty" "gio launch $entry $work/other.card" "$work/opened"
differing=$(compare -metric AE "$work/menu.png" "$work/opened.png" null: 2>&1 || true)
echo "install-check: colours in the preview: menu launch $(colours "$work/menu"), empty folder" \
    "$(colours "$work/empty"), other.card $(colours "$work/opened") ($differing pixels differ)"
(($(colours "$work/menu") > 1000)) ||
    { echo "install-check: the menu launch shows no sample card" >&2; exit 1; }
(($(colours "$work/empty") < 50)) ||
    { echo "install-check: started in an empty folder, the window shows a card" >&2; exit 1; }
(($(colours "$work/opened") > 1000 && ${differing%%.*} > 100)) ||
    { echo "install-check: opening other.card does not show its card" >&2; exit 1; }
echo "install-check: 4 passed, 0 failed"
