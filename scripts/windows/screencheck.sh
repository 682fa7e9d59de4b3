#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the Windows program under Wine on a virtual X screen in a working folder, as a shortcut
# does, takes a screenshot of the screen and checks that it shows CARD.png: the card's red frame
# is found on screen, what lies inside it matches the card scaled to that size, and the labels
# under it are drawn in Chinese. Started in an empty folder, the same window must show its labels
# and no card, so the check cannot pass on a window that shows no card or none at all. Keeps the
# screenshots, the preview cut out of the first and the card scaled to it as OUT-*.png.
# WINEPREFIX and the rest of Wine's environment come from scripts/windows.sh.
# Usage: screencheck.sh PROGRAM.exe WORKING-FOLDER CARD.png OUT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$1 working=$2 card=$3 out=$4

# The frame's colour in the sample background; a scaled pixel may stray 12% from it.
frame='rgb(196,30,36)'

# Starts the program in folder $1 on a virtual screen and keeps the screen as $2. Wine's
# desktop process serves every program of its server's life, on the screen it started on, so the
# server must have ended before.
screenshot() {
    wineserver --wait
    xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
        cd "$1"
        # Wine tells of the X connection it loses when the screen goes.
        wine "$2" 2>/dev/null & program=$!
        # Wine names its X windows after the program; the window is the one larger than a line.
        shown="\(\"newyear-card.exe\" \"newyear-card.exe\"\) +[0-9]{3,}x[0-9]{3,}"
        for _ in $(seq 100); do
            xwininfo -root -tree 2>/dev/null | grep -qE "$shown" && break
            sleep 0.2
        done
        # The first card is composed once the window is up.
        sleep 5
        import -window root "$3"
        kill "$program"
        wait "$program" || true' \
        screenshot "$1" "$program" "$2"
    wineserver --wait
}

# The bounding box of the frame's colour on screen: WIDTHxHEIGHT+X+Y.
frame_box() {
    convert "$1" -fuzz 12% -fill black +opaque "$frame" -format %@ info: 2>/dev/null
}

# How far the screen inside BOX is from the card scaled to it: 0 the same, 1 the opposite.
distance() { # SCREEN BOX
    convert "$1" -crop "$2" +repage "$out-preview.png"
    convert "$card" -resize "${2%%+*}!" "$out-expected.png"
    # compare exits 1 for pictures that differ at all.
    { compare -metric RMSE "$out-preview.png" "$out-expected.png" null: 2>&1 || true; } |
        sed -E 's/.*\((.*)\)/\1/'
}

screenshot "$working" "$out-menu.png"
empty=$(mktemp -d)
screenshot "$empty" "$out-empty.png"
rmdir "$empty"

box=$(frame_box "$out-menu.png")
read -r width height left top < <(sed -E 's/^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$/\1 \2 \3 \4/' \
    <<<"$box")
echo "the card's frame on screen: $box"
status=0
# The preview fills its area, whatever the card's proportions; the window's is 578 by 300.
if ((width < 320 || height < 160)); then
    echo "the screen shows no card" >&2
    status=1
else
    # The sample card shows at 0.014 under Wine; the same background with another text or colour
    # at 0.09.
    away=$(distance "$out-menu.png" "$box")
    echo "the screen inside the frame is $away (RMSE) from the card scaled to it"
    awk -v d="$away" 'BEGIN { exit !(d < 0.04) }' ||
        { echo "what the frame holds is not the card" >&2; status=1; }

    # The four labels left of the fields, under the preview, in Chinese: without a CJK font
    # they are boxes, or nothing at all without any font.
    labels="100x120+$left+$((top + height + 30))"
    strokes=$(convert "$out-menu.png" -crop "$labels" +repage -colorspace gray -depth 8 pgm:- |
        python3 "$here/strokes.py" | paste -sd' ')
    echo "the labels at $labels: the most strokes a column crosses, per line: $strokes"
    [[ $strokes =~ ^[3-9]\ [3-9]\ [3-9]\ [3-9]$ ]] ||
        { echo "the labels show no Chinese" >&2; status=1; }
fi
# The same window, without the samples: its labels where they were, and no card.
empty_box=$(frame_box "$out-empty.png")
empty_strokes=$(convert "$out-empty.png" -crop "${labels:-100x120+0+0}" +repage -colorspace gray \
    -depth 8 pgm:- | python3 "$here/strokes.py" | paste -sd' ')
echo "started in an empty folder: the frame's colour covers $empty_box, the labels $empty_strokes"
if [[ ! $empty_strokes =~ ^[3-9]\ [3-9]\ [3-9]\ [3-9]$ ]]; then
    echo "started in an empty folder, the window does not show" >&2
    status=1
elif [[ ${empty_box%%x*} -ge 320 ]]; then
    echo "started in an empty folder, the window shows a card too" >&2
    status=1
fi
exit "$status"
