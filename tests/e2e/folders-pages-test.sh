#!/usr/bin/env bash
# The PADS and FOLDERS pages in the real window, with two sample folders already in the
# settings: the PADS page opens with pad 1 chosen and only the slots and pads that serve it
# at full strength; hovering a slot marks its pads; on the FOLDERS page a click on a pad
# toggle lights that pad on the pad display and reaches "Settings.xml" with the deferred save.
#
# Usage: folders-pages-test.sh <Beatloom executable> <resources folder> <folder for failure artifacts>

if [ $# -ne 3 ]; then
    echo "usage: $0 <Beatloom executable> <resources folder> <artifact folder>" >&2
    exit 2
fi

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

readonly c_panelBackground="485360" c_buttonOff="323232" c_buttonOn="FFFBFB" red="FF0000"

e2e_setup folders-pages-test "$1" "$3"

samples="$work/samples"
mkdir -p "$samples/Kicks" "$samples/Snares"
printf 'RIFF' >"$samples/Kicks/kick 1.wav"
printf 'RIFF' >"$samples/Kicks/KICK 2.WAV"
printf 'FORM' >"$samples/Snares/snare.aif"

# folder_node <slot> <name> <total> <first pad flag>: one FOLDER with its sixteen pads.
folder_node ()
{
    local path="" pad
    [ -n "$2" ] && path="$samples/$2"
    printf '      <FOLDER name="%s" path="%s" total="%s" totalBytes="" bytesDisplay="">\r\n' "$2" "$path" "$3"
    printf '        <pad val="%s"/>\r\n' "$4"
    for pad in $(seq 1 15); do
        printf '        <pad val="0"/>\r\n'
    done
    printf '      </FOLDER>\r\n'
}

# The PADS page stored as the page shown; slot 1 (Kicks) serves pad 1, slot 2 (Snares) no pad.
mkdir -p "$data"
{
    printf '<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n'
    printf '<APPDATA currentPanel="4">\r\n  <PRESET>\r\n    <FOLDERS>\r\n'
    folder_node 0 Kicks 2 1
    folder_node 1 Snares 1 0
    for slot in $(seq 2 15); do
        folder_node "$slot" "" "" 0
    done
    printf '    </FOLDERS>\r\n  </PRESET>\r\n</APPDATA>\r\n'
} >"$settings"

start_app
wait_until "$paint_timeout" window_placed || die "the window did not settle at (50, 50) in ${window_width}x${window_height}"

# Client coordinates: pages lie at (10, 94), the pad display at (10, 6).
neutral () { xdotool mousemove --sync $((origin_x + 5)) $((origin_y + 400)); }
readonly pad_display_pad1="23 70" pad_display_pad5="23 53"

neutral

# Pad 1 (bottom left) is chosen and served; pad 16 (top right) is served by no slot, so its
# button (c_buttonOff) is drawn at alpha 0.2 over the page.
expect_screen pads "$paint_timeout" \
    "455 708 $c_panelBackground page-background-below-the-widgets" \
    "108 74 $c_buttonOn PADS-button" \
    "36 640 $c_buttonOn pad-1-chosen" \
    "396 214 424B56 pad-16-dimmed-over-the-page" \
    "70 648 $c_panelBackground pad-1-marker-hidden" \
    "$pad_display_pad1 $c_buttonOff pad-display-dark"


# Hovering slot 1's name cell marks pad 1 in red.
xdotool mousemove --sync $((origin_x + 620)) $((origin_y + 170)) || fail "xdotool could not move the pointer"
expect_screen hover "$paint_timeout" "70 648 $red pad-1-marker-shown" "190 648 $c_panelBackground pad-2-marker-hidden"
neutral
expect_screen unhover "$paint_timeout" "70 648 $c_panelBackground pad-1-marker-hidden-again"

# FOLDERS page: slot 1's toggle for pad 5 (page x 25 + 26 x 4, row y 50 + 5).
click_expecting folders 272 74 "228 74 $c_buttonOn FOLDERS-button"
click_expecting toggled-on 151 160 "151 152 $c_buttonOn pad-5-toggle-on"

# Over the toggle the pad display lights the pads slot 1 serves; away from it, none.
xdotool mousemove --sync $((origin_x + 151)) $((origin_y + 160)) || fail "xdotool could not move onto the toggle"
expect_screen toggled "$paint_timeout" \
    "$pad_display_pad1 $c_buttonOn pad-display-pad-1-lit" \
    "$pad_display_pad5 $c_buttonOn pad-display-pad-5-lit"

neutral
expect_screen left "$paint_timeout" \
    "151 152 $c_buttonOn pad-5-toggle-on" \
    "$pad_display_pad5 $c_buttonOff pad-display-dark-after-leaving"

# flag_in_file <slot> <pad>: the val of that pad of that FOLDER in "Settings.xml".
flag_in_file ()
{
    awk -v slot="$1" -v pad="$2" '
        /<FOLDER[ >]/ { folder++; p = 0 }
        /<pad / && folder == slot + 1 { if (p++ == pad) { match ($0, /val="[^"]*"/); print substr ($0, RSTART + 5, RLENGTH - 6) } }
    ' "$settings"
}

saved_flag () { [ "$(flag_in_file 0 4)" = "1" ]; }

# The deferred save comes about ten seconds after the request.
wait_until 60 saved_flag || fail "slot 1's flag for pad 5 did not reach Settings.xml: val=\"$(flag_in_file 0 4)\""

quit_app INT
[ -z "$app_status" ] || [ "$app_status" -eq 0 ] || fail "Beatloom exited with status $app_status after SIGINT"
[ "$(flag_in_file 0 0)" = "1" ] || fail "slot 1's flag for pad 1 was lost"

# Kept for a look: the screenshots of a passing run go to the artifact folder too.
mkdir -p "$artifacts" && cp -f "$work"/*.png "$artifacts"/ 2>/dev/null

[ "$failures" -eq 0 ] || exit 1
log "passed"
exit 0
