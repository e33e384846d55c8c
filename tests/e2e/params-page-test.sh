#!/usr/bin/env bash
# The PARAMS page in the real window: it opens as the stored page with its headings and
# sliders where the layout puts them, the volume "A" button copies pad 16's range to every
# pad, a thumb dragged with the mouse lights its pad on the pad display and moves the
# range, and the ranges are in "Settings.xml" after the program is interrupted.
#
# Usage: params-page-test.sh <Beatloom executable> <resources folder> <folder for failure artifacts>

if [ $# -ne 3 ]; then
    echo "usage: $0 <Beatloom executable> <resources folder> <artifact folder>" >&2
    exit 2
fi

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

readonly c_panelBackground="485360" c_headerBackground="313336" c_buttonOff="323232" c_buttonOn="FFFBFB"
readonly c_sliderBack="121111" c_sliderTrack="B9B9B9"

e2e_setup params-page-test "$1" "$3"

# A settings file of our own: the PARAMS page stored as the page shown, every volume range
# 0..1 but pad 16's 0.5..1. What it lacks the program fills with its defaults. Tooltips are
# off: a slider's tip, shown while the thumb is held on a loaded machine, was once left drawn
# over pad 2's slider after the pointer had gone.
mkdir -p "$data"
{
    printf '<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n'
    printf '<APPDATA currentPanel="1" toolTipEnable="0">\r\n  <PRESET>\r\n    <PARAMS>\r\n      <VOL>\r\n'
    for k in $(seq 0 14); do
        printf '        <VOL%d min="0.0" max="1.0"/>\r\n' "$k"
    done
    printf '        <VOL15 min="0.5" max="1.0"/>\r\n'
    printf '      </VOL>\r\n    </PARAMS>\r\n  </PRESET>\r\n</APPDATA>\r\n'
} >"$settings"

start_app

# The window is mapped small and then moved and sized: clicks wait for it to settle at the
# stored position, 50, 50 (the settings file holds none, so the default).
window_placed ()
{
    window_sized && [ "$origin_x" = 50 ] && [ "$origin_y" = 50 ]
}

wait_until "$paint_timeout" window_placed \
    || die "window is ${width}x${height} at ($origin_x, $origin_y) after $paint_timeout s, expected ${window_width}x${window_height} at (50, 50)"

# Client coordinates: the page lies at (10, 94); the volume column at page x 66, 310 wide,
# one 35-pixel row per pad with pad 16 on top, the track along the middle of the row.
readonly vol_x=76 pan_x=486 column_width=310
row_y ()     { echo $(( 94 + 50 + 35 * (16 - $1) + 17 )); }
at_range ()  { echo $(( $1 + $2 * column_width / 100 )); }
neutral ()   { xdotool mousemove --sync $((origin_x + 600)) $((origin_y + 30)); }

readonly pad1_y="$(row_y 1)" pad16_y="$(row_y 16)"
readonly pad_display_pad1="23 70"

neutral

expect_screen params "$paint_timeout" \
    "440 124 $c_panelBackground page-background-between-columns" \
    "92 115 $c_headerBackground VOLUME-heading" \
    "348 74 $c_buttonOn PARAMS-button" \
    "$pad_display_pad1 $c_buttonOff pad-display-pad-1" \
    "$(at_range $vol_x 75) $pad16_y $c_sliderTrack volume-pad-16-inside-range" \
    "$(at_range $vol_x 25) $pad16_y $c_sliderBack volume-pad-16-below-range" \
    "$(at_range $vol_x 25) $pad1_y $c_sliderTrack volume-pad-1-inside-range" \
    "$(at_range $pan_x 25) $pad16_y $c_sliderTrack pan-pad-16-inside-range"

# The volume "A" button copies pad 16's 0.5..1 to every pad; a copy made again is the same.
click_expecting copied 392 123 \
    "$(at_range $vol_x 25) $pad1_y $c_sliderBack volume-pad-1-below-copied-range" \
    "$(at_range $vol_x 75) $pad1_y $c_sliderTrack volume-pad-1-inside-copied-range" \
    "$(at_range $pan_x 25) $pad1_y $c_sliderTrack pan-pad-1-untouched"

# Pad 1's maximum dragged from the right end to about three quarters. The pointer over the
# slider lights its pad: then the press lands on a slider that knows the pointer is there.
xdotool mousemove --sync $((origin_x + vol_x + column_width - 4)) $((origin_y + pad1_y)) \
    || fail "xdotool could not move onto the volume slider of pad 1"
expect_screen hovering "$paint_timeout" "$pad_display_pad1 $c_buttonOn pad-display-pad-1-under-the-pointer"
xdotool mousedown 1 || fail "xdotool could not press on the volume slider of pad 1"

for x in 370 350 330 310 $(at_range $vol_x 75); do
    xdotool mousemove --sync $((origin_x + x)) $((origin_y + pad1_y))
done

expect_screen dragging "$paint_timeout" "$pad_display_pad1 $c_buttonOn pad-display-pad-1-while-on-its-slider"
xdotool mouseup 1
neutral

expect_screen dragged "$paint_timeout" \
    "$pad_display_pad1 $c_buttonOff pad-display-dark-after-leaving" \
    "$(at_range $vol_x 95) $pad1_y $c_sliderBack volume-pad-1-above-new-maximum" \
    "$(at_range $vol_x 95) $((pad1_y - 35)) $c_sliderTrack volume-pad-2-keeps-its-maximum"

quit_app INT
[ -n "$app_status" ] && [ "$app_status" -eq 0 ] || fail "Beatloom did not exit cleanly after SIGINT (status ${app_status:-none})"

# range_of <node>: its min and max attributes from the saved file, as "min max".
range_of ()
{
    grep -o "<$1 [^>]*>" "$settings" | sed -n 's/.* min="\([^"]*\)" max="\([^"]*\)".*/\1 \2/p'
}

read -r min0 max0 <<<"$(range_of VOL0)"
read -r min1 max1 <<<"$(range_of VOL1)"
read -r pan_min0 pan_max0 <<<"$(range_of PAN0)"

awk -v a="$min0" -v b="$max0" 'BEGIN { exit !(a == 0.5 && b > 0.6 && b < 0.9) }' \
    || fail "VOL0 holds min=\"$min0\" max=\"$max0\", expected 0.5 and a maximum near 0.75"
awk -v a="$min1" -v b="$max1" 'BEGIN { exit !(a == 0.5 && b == 1) }' \
    || fail "VOL1 holds min=\"$min1\" max=\"$max1\", expected pad 16's 0.5 and 1.0"
awk -v a="$pan_min0" -v b="$pan_max0" 'BEGIN { exit !(a == 0 && b == 1) }' \
    || fail "PAN0 holds min=\"$pan_min0\" max=\"$pan_max0\", expected 0 and 1"

[ "$failures" -eq 0 ] || exit 1
log "passed"
exit 0
