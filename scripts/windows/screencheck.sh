#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the Windows program under Wine on a virtual X screen in a working folder, as a shortcut
# does, takes a screenshot of the screen and checks that it shows CARD.png: the card's red frame
# is found on screen, with the card's proportions, and what lies inside it matches the card
# scaled to that size. Started in an empty folder, the same program must show no such card, so
# the check cannot pass on a window that shows none. Keeps the screenshots as OUT-*.png.
# WINEPREFIX and the rest of Wine's environment come from scripts/windows.sh.
# Usage: screencheck.sh PROGRAM.exe WORKING-FOLDER CARD.png OUT
set -euo pipefail
program=$1 working=$2 card=$3 out=$4

# The frame's colour in the sample background, and how far a scaled pixel may stray from it.
frame='rgb(196,30,36)'

# Starts the program in folder $1 on a virtual screen and keeps the screen as $2.
screenshot() {
    xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
        cd "$1"
        wine "$2" & program=$!
        for _ in $(seq 100); do
            xwininfo -root -tree 2>/dev/null | grep -q "新年贺卡生成器" && break
            sleep 0.2
        done
        # The first card is composed once the window is up.
        sleep 3
        import -window root "$3"
        kill "$program"
        wait "$program" || true' \
        screenshot "$1" "$program" "$2"
    wineserver --wait
}

# The bounding box of the frame's colour on screen: WIDTHxHEIGHT+X+Y.
frame_box() {
    convert "$1" -fuzz 12% -fill black +opaque "$frame" -format %@ info:
}

# How far the screen inside BOX is from the card scaled to it: 0 the same, 1 the opposite.
distance() { # SCREEN BOX
    local size=${2%%+*}
    compare -metric RMSE <(convert "$1" -crop "$2" +repage png:-) \
        <(convert "$card" -resize "$size!" png:-) null: 2>&1 | sed -E 's/.*\((.*)\)/\1/'
}

screenshot "$working" "$out-menu.png"
empty=$(mktemp -d)
screenshot "$empty" "$out-empty.png"
rmdir "$empty"

read -r card_width card_height < <(identify -format '%w %h\n' "$card")
box=$(frame_box "$out-menu.png")
read -r width height < <(sed -E 's/^([0-9]+)x([0-9]+).*/\1 \2/' <<<"$box")
echo "the card's frame on screen: $box (the card is ${card_width}x$card_height)"
status=0
# A frame found wider than a quarter of the screen's width, in the card's proportions.
if ((width < 320 || height < 16)) ||
    ((100 * width * card_height / (height * card_width) < 97 ||
        100 * width * card_height / (height * card_width) > 103)); then
    echo "the screen shows no card in the card's proportions" >&2
    status=1
else
    away=$(distance "$out-menu.png" "$box")
    echo "the screen inside the frame is $away (RMSE) from the card scaled to it"
    awk -v d="$away" 'BEGIN { exit !(d < 0.08) }' ||
        { echo "what the frame holds is not the card" >&2; status=1; }
fi
empty_box=$(frame_box "$out-empty.png")
echo "started in an empty folder: the frame's colour covers $empty_box"
if [[ ${empty_box%%x*} -ge 320 ]]; then
    echo "started in an empty folder, the window shows a card too" >&2
    status=1
fi
exit "$status"
