#!/usr/bin/env bash
# Sixteen folders laid out instrument by pack (their audio files one level below), dropped
# together with a folder already loaded and a file on the FOLDERS page of the real window:
# none loads, and the status line says why in a line it shows whole, from "Not loaded" to the
# last of the three reasons, with no ellipsis at its end.
# Pointing at the status line then shows the tooltip with every folder's name. The text is
# read from "Settings.xml" as the program leaves it at exit; a FOLDERS drop that loads
# nothing asks for no save, so no "Settings Saved" replaces it meanwhile.
#
# Usage: refused-folders-test.sh <Beatloom executable> <resources folder> <folder for failure artifacts>
# XDND_DROP may name the drag source; by default it is the one built beside the program.

if [ $# -ne 3 ]; then
    echo "usage: $0 <Beatloom executable> <resources folder> <artifact folder>" >&2
    exit 2
fi

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

e2e_setup refused-folders-test "$1" "$3"

xdnd_drop="${XDND_DROP:-$(dirname "$app")/../tools/xdnd-drop}"
[ -x "$xdnd_drop" ] || die "no drag source at $xdnd_drop (built with the project when libx11-dev is installed)"

readonly c_buttonOn="FFFBFB"
# Even with no folder named, the three reasons in their whole wording are too long for the line.
readonly refusal="Not loaded: 16 folders: audio only in sub folders; 1 item is not a folder; 1 folder is already loaded"

# Client coordinates (pages at (10, 94)): the FOLDERS page's heading, where a drop fills the
# empty slots in order; the status line within its border, where its text may reach from end
# to end, and a point on it; the area left of and below that point, where its tooltip lies.
readonly folders_heading=(740 123) status_inside="104 17 896 20" status_point=(900 26) tip_area="500 40 380 60"

library="$work/Drum Library"
instruments=("Acoustic Kicks" "Electronic Snares" "Open Hats" "Closed Hats" "Pedal Hats" "Hand Claps"
             "Ride Cymbals" "Crash Cymbals" "Floor Toms" "Rack Toms" "Rim Shots" "Cowbells"
             "Hand Drums" "Shakers" "Tambourines" "Percussion Loops")
dropped=()

for i in "${!instruments[@]}"; do
    folder="$library/$(printf '%02d' $((i + 1))) ${instruments[$i]}"
    mkdir -p "$folder/Vintage Pack" "$folder/Modern Pack"
    make_wav "$folder/Vintage Pack/hit 1.wav" 64
    make_wav "$folder/Modern Pack/hit 1.wav" 64
    dropped+=("$folder")
done

loaded="$work/Kicks"
mkdir -p "$loaded"
make_wav "$loaded/kick 1.wav" 64
make_wav "$library/kick 2.wav" 64
dropped+=("$loaded" "$library/kick 2.wav")

# The FOLDERS page shown at start, with the first slot holding Kicks.
mkdir -p "$data"
{
    printf '<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n'
    printf '<APPDATA currentPanel="0" message="">\r\n  <PRESET>\r\n    <FOLDERS>\r\n'
    for slot in $(seq 0 15); do
        name="" path=""
        [ "$slot" -eq 0 ] && name="Kicks" path="$loaded"
        printf '      <FOLDER name="%s" path="%s" total="" totalBytes="" bytesDisplay="">\r\n' "$name" "$path"
        for _ in $(seq 0 15); do
            printf '        <pad val="0"/>\r\n'
        done
        printf '      </FOLDER>\r\n'
    done
    printf '    </FOLDERS>\r\n  </PRESET>\r\n</APPDATA>\r\n'
} >"$settings"

# ink_box <x> <y> <w> <h>: "width height left top" of the text in that client area of the
# current shot, the left and top counted from the area's corner.
ink_box ()
{
    "$magick" "$shot" -crop "$3x$4+$((origin_x + $1))+$((origin_y + $2))" +repage \
        -fuzz 20% -trim -format '%w %h %X %Y' info: 2>>"$work/import.log" | tr -d '+'
}

# ends_whole: the status line's text in the current shot ends in a tall glyph (the d of
# "loaded"), not in the three low dots of an ellipsis.
ends_whole ()
{
    local x y w h ink_w left end_h
    read -r x y w h <<<"$status_inside"
    read -r ink_w _ left _ <<<"$(ink_box "$x" "$y" "$w" "$h")"
    [ -n "$left" ] && [ "$ink_w" -gt 200 ] || return 1
    read -r _ end_h _ _ <<<"$(ink_box $((x + left + ink_w - 4)) "$y" 4 "$h")"
    log "the status text spans x $((x + left)) to $((x + left + ink_w)); its last columns hold ink ${end_h:-0} px tall"
    [ "${end_h:-0}" -ge 8 ]
}

# shellcheck disable=SC2086
refused () { take_shot refused && [ "$(region_digest $status_line)" != "$before_status" ] && [ "$(status_width)" -gt 200 ]; }

start_app
wait_until "$window_timeout" window_placed || die "the window did not settle at (50, 50) in ${window_width}x${window_height}"
read_geometry
expect_screen folders "$paint_timeout" "228 74 $c_buttonOn FOLDERS-button" || die "the FOLDERS page is not shown"

# The start-up's own save comes first, writing the welcome text shown at start: nothing asks
# for a save afterwards.
wait_until 60 grep -q 'message="Welcome to Beatloom!"' "$settings" || die "the start-up save did not come within 60 s"

take_shot before
# shellcheck disable=SC2086
before_status="$(region_digest $status_line)"
"$xdnd_drop" "$window" "${folders_heading[@]}" "${dropped[@]}" || fail "the drop of eighteen items was not finished"
wait_until "$paint_timeout" refused || die "the status line did not change after the drop ($(basename "$shot"))"
ends_whole || fail "the status line's text is cut at its end ($(basename "$shot"))"

# The tooltip: a window of its own that lies over the page below the status line.
# shellcheck disable=SC2086
before_tip="$(region_digest $tip_area)"
xdotool mousemove --sync $((origin_x + status_point[0])) $((origin_y + status_point[1])) \
    || fail "xdotool could not point at the status line"
# shellcheck disable=SC2086
expect_change tooltip "$paint_timeout" "$before_tip" $tip_area || fail "no tooltip came over the status line"

quit_app TERM

# attribute <element> <name>: that attribute of the first such element in "Settings.xml".
attribute ()
{
    tr -d '\r\n' <"$settings" | grep -o "<$1 [^>]*>" | head -n 1 | grep -o " $2=\"[^\"]*\"" | sed 's/^[^"]*"//; s/"$//'
}

message="$(attribute APPDATA message)"
log "status line: $message"

[ "$message" = "$refusal" ] || fail "the status line reads '$message', not '$refusal'"

grep -q "path=\"$library" "$settings" && fail "a refused folder was loaded into a slot"

mkdir -p "$artifacts" && cp -f "$work"/*.png "$artifacts"/ 2>/dev/null

[ "$failures" -eq 0 ] || exit 1
log "passed"
exit 0
