#!/usr/bin/env bash
# Starts the built application on a private X server with a window manager, in a HOME of
# its own, and checks what a user sees and what is left on disk: the installed application
# data, "Version.txt" and "Settings.xml", the window, its colours, a page switch by mouse
# click, a resize asked for from outside that leaves the window as it is, and the save when
# the program is interrupted.
#
# Usage: app-window-test.sh <Beatloom executable> <resources folder> <folder for failure artifacts>

if [ $# -ne 3 ]; then
    echo "usage: $0 <Beatloom executable> <resources folder> <artifact folder>" >&2
    exit 2
fi

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

resources="$2"

# 0.992 as major x 65536 + minor x 256 + build.
readonly expected_version="253952"
readonly xml_declaration='<?xml version="1.0" encoding="UTF-8"?>'
readonly c_mainBackground="42464B" c_panelBackground="485360" c_buttonOff="323232" c_buttonOn="FFFBFB"

neutral () { xdotool mousemove --sync $((origin_x + 600)) $((origin_y + 400)); }

e2e_setup app-window-test "$1" "$3"
start_app

# 50, 50 is the position a first start stores.
window_placed ()
{
    read_geometry && [ "$width" = "$window_width" ] && [ "$height" = "$window_height" ] \
        && [ "$origin_x" = 50 ] && [ "$origin_y" = 50 ]
}

# The window is mapped at the framework's minimum size and moved and resized just after.
# When the window manager is starved of CPU the framework can settle on a stale
# geometry (the minimum 128x128, the stored 1250x765, or the frame's offset as position).
sized=yes

if ! wait_until "$paint_timeout" window_placed; then
    read_geometry || die "could not read the geometry of window $window"

    if [ "$width" != "$window_width" ] || [ "$height" != "$window_height" ]; then
        take_shot geometry
        fail "window is ${width}x${height} after $paint_timeout s, expected ${window_width}x${window_height}; screen checks skipped (geometry.png)"
        sized=""
    fi

    if [ "$origin_x" != 50 ] || [ "$origin_y" != 50 ]; then
        fail "window's client area is at ($origin_x, $origin_y) after $paint_timeout s, expected (50, 50)"
    fi
fi

log "window $window: client area ${width}x${height} at ($origin_x, $origin_y)"

# --- Installed application data ----------------------------------------------------------

shipped=(
    "Templates/MPC/000 Default Template.xpm"
    "Templates/Ableton Live/000 Default Template.adg"
    "Templates/Speedrum/000 Default Template.speedkit"
    "Templates/Tal-Drum/000 Default Template.taldrum"
    "Templates/Sitala/000 Default Template.sitala"
    "Presets/Default Backup.blp"
    "Default.blp"
    "Themes/Blue.blt" "Themes/Oats.blt" "Themes/Black.blt" "Themes/Black and White.blt"
    "Themes/Green.blt" "Themes/Default Theme.blt" "Themes/Grey.blt" "Themes/Light Grey.blt"
    "Themes/Goldy.blt" "Themes/Bluey Grey.blt"
    "Pad Labels/Basic.bll"
    "Resources/Logo.svg"
    "wordList.txt"
    "Manual/Beatloom Manual.pdf"
)

for name in "${shipped[@]}"; do
    if [ ! -f "$data/$name" ]; then
        fail "not installed: $name"
    elif ! cmp -s "$data/$name" "$resources/$name"; then
        fail "installed $name differs from $resources/$name"
    fi
done

if [ -e "$data/__MACOSX" ]; then
    fail "__MACOSX was left in the application data"
fi

if [ ! -f "$data/Version.txt" ]; then
    fail "Version.txt is missing"
elif ! cmp -s "$data/Version.txt" <(printf '%s' "$expected_version"); then
    fail "Version.txt is not exactly \"$expected_version\" without line end; bytes:"
    od -c "$data/Version.txt" | head -n 5 >&2
fi

# check_settings_format <file>: XML declaration, blank line, CR LF line ends only.
check_settings_format ()
{
    local file="$1" text lines

    [ -s "$file" ] || { fail "$file is missing or empty"; return; }

    text="$(LC_ALL=C; cat "$file"; printf x)"
    text="${text%x}"

    [[ "$text" == "$xml_declaration"$'\r\n\r\n<'* ]] \
        || fail "$(basename "$file") does not start with the XML declaration and a blank line: $(head -c 60 "$file" | od -c | head -n 4)"

    lines="${text//$'\r\n'/}"
    if [[ "$lines" == *$'\r'* || "$lines" == *$'\n'* ]]; then
        fail "$(basename "$file") has line ends other than CR LF"
    fi
}

check_settings_format "$settings"

# Points in client coordinates, with the colour each must show and what it is.
readonly background_points=(
    "5 400 $c_mainBackground window-background-left-margin"
    "620 719 $c_mainBackground window-background-below-page"
    "455 708 $c_panelBackground page-background-below-the-widgets"
    "1200 650 $c_panelBackground page-background-lower-right"
)

# Left and right of each button, clear of its centred text.
pads_points ()    { echo "108 74 $1 PADS-button-left"; echo "196 74 $1 PADS-button-right"; }
folders_points () { echo "228 74 $1 FOLDERS-button-left"; echo "316 74 $1 FOLDERS-button-right"; }

clicked=""

if [ -n "$sized" ]; then
    mapfile -t start_points < <(printf '%s\n' "${background_points[@]}"; pads_points "$c_buttonOn"; folders_points "$c_buttonOff")
    expect_screen start "$paint_timeout" "${start_points[@]}"

    # Click FOLDERS; the pointer then rests on the page so that no button is drawn hovered.
    mapfile -t folders_shown < <(printf '%s\n' "${background_points[@]}"; pads_points "$c_buttonOff"; folders_points "$c_buttonOn")
    click_expecting folders 272 74 "${folders_shown[@]}"
    clicked=yes
fi

# --- A resize from outside -------------------------------------------------------------------

# The window tells the window manager its one size as minimum and maximum, so that a resize
# asked for by another program (a tiling window manager, say) leaves it whole.
size_hints=""
size_fixed ()
{
    size_hints="$(xprop -id "$window" WM_NORMAL_HINTS 2>/dev/null)" || return 1
    grep -q "minimum size: $window_width by $window_height\$" <<<"$size_hints" \
        && grep -q "maximum size: $window_width by $window_height\$" <<<"$size_hints"
}

if [ -n "$sized" ]; then
    wait_until "$paint_timeout" size_fixed \
        || fail "WM_NORMAL_HINTS do not hold ${window_width}x${window_height} as minimum and maximum size: $(tr -s '\n\t' '  ' <<<"$size_hints")"

    # The window manager takes requests in order: once the move after the resize shows, it has
    # answered the resize too.
    read_geometry
    before_x="$origin_x" before_y="$origin_y"
    xdotool windowsize "$window" 800 500 || fail "xdotool could not ask for a resize"
    xdotool windowmove "$window" $((before_x + 40)) $((before_y + 30)) || fail "xdotool could not ask for a move"
    moved () { read_geometry && { [ "$origin_x" != "$before_x" ] || [ "$origin_y" != "$before_y" ]; }; }
    wait_until "$paint_timeout" moved || fail "the window manager did not move the window within $paint_timeout s"

    if window_sized && holds_for 1 window_sized; then
        log "outside resize refused: client area ${width}x${height} at ($origin_x, $origin_y)"
        expect_screen resize-refused "$paint_timeout" "${folders_shown[@]}"
    else
        take_shot resized
        fail "an outside resize made the window ${width}x${height}, expected ${window_width}x${window_height} (resized.png)"
    fi

    size_fixed || fail "WM_NORMAL_HINTS lost the fixed size after the resize: $(tr -s '\n\t' '  ' <<<"$size_hints")"
fi

# --- Interrupt and exit save ---------------------------------------------------------------

# Settings are written to a new file that replaces the old one, so a save shows as a new inode.
inode_before="$(stat -c %i "$settings" 2>/dev/null)"

quit_app INT
[ -z "$app_status" ] || [ "$app_status" -eq 0 ] || fail "Beatloom exited with status $app_status after SIGINT"

if [ -n "$app_status" ]; then
    inode_after="$(stat -c %i "$settings" 2>/dev/null)"
    if [ -z "$inode_after" ] || [ "$inode_after" = "$inode_before" ]; then
        fail "Settings.xml was not written at exit"
    fi

    check_settings_format "$settings"

    if [ -n "$clicked" ] && ! grep -q ' currentPanel="0"' "$settings"; then
        fail "Settings.xml does not hold the page chosen by the click: $(grep -o 'currentPanel="[^"]*"' "$settings")"
    fi

    # A first start names no folder of another system: every export row shows the folder
    # the run will use, under this HOME.
    grep -q '"/Users/' "$settings" && fail "Settings.xml names a macOS folder: $(grep -o '[a-zA-Z]*="/Users/[^"]*"' "$settings")"
    for row in "mpcOutputPath MPC Programs" "speedrumOutputPath Speedrum Kits" \
               "talDrumOutputPath Tal-Drum Kits" "sitalaOutputPath Sitala Kits"; do
        shown="$(grep -o " ${row%% *}=\"[^\"]*\"" "$settings" | sed 's/.*="\(.*\)"/\1/')"
        [ "$shown" = "$HOME/Documents/Beatloom Output/${row#* }" ] \
            || fail "${row%% *} is \"$shown\" after a first start, expected $HOME/Documents/Beatloom Output/${row#* }"
    done

    if grep -q "Leaked objects detected" "$work/app.log"; then
        fail "Beatloom reported leaked objects"
    fi
fi

[ "$failures" -eq 0 ] || exit 1
log "passed"
exit 0
