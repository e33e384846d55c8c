#!/usr/bin/env bash
# The PRESETS/THEMES page in the real window: it renders its lists and controls, a theme
# loaded by double-click recolours the window and is kept in "Settings.xml", and DEFAULT
# brings back the default preset's values, which the exit save writes.
#
# Usage: presets-page-test.sh <Beatloom executable> <resources folder> <folder for failure artifacts>

if [ $# -ne 3 ]; then
    echo "usage: $0 <Beatloom executable> <resources folder> <artifact folder>" >&2
    exit 2
fi

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

e2e_setup presets-page-test "$1" "$3"

# Default theme, then "Blue.blt".
readonly default_main="42464B" default_panel="485360" default_table="393C41" default_button="323232"
readonly blue_main="5B6988" blue_panel="67819F" blue_table="5A6F87"

# Client coordinates: the PRESETS/THEMES button, the "Blue" row of the theme list (third
# row: page at (10, 94), list at (460, 20), table inset 8, header 28, rows 22 high) and DEFAULT.
readonly presets_button=(512 74) blue_row=(528 205) default_button_at=(1067 74)

# Window background, the gap between the theme list and the editor, the empty part of the
# preset list, and the left end of SAVE PRESET.
page_points ()
{
    echo "5 400 $1 window-background"
    echo "895 394 $2 page-background"
    echo "210 494 $3 preset-list-background"
    echo "610 544 $3 theme-list-background"
    echo "45 674 $4 save-preset-button"
}

# start_sized <window background>
start_sized ()
{
    start_app
    wait_until "$paint_timeout" window_placed || die "the window did not settle at (50, 50) in ${window_width}x${window_height}"
    wait_painted "$1"
}

# Moves the pointer onto a neutral spot so that nothing is drawn hovered.
neutral ()
{
    xdotool mousemove --sync $((origin_x + 1000)) $((origin_y + 700)) || fail "xdotool could not move the pointer"
}

# --- First start: the page and a theme load ----------------------------------------------

start_sized "$default_main"
mapfile -t shown < <(page_points "$default_main" "$default_panel" "$default_table" "$default_button")
click_expecting presets-page "${presets_button[@]}" "${shown[@]}"

# A theme loaded again is the same.
mapfile -t blue < <(page_points "$blue_main" "$blue_panel" "$blue_table" "")
double_click_until "$paint_timeout" "${blue_row[@]}" shot_matches blue-theme "${blue[@]:0:4}"
expect_screen blue-theme "$paint_timeout" "${blue[@]:0:4}"

quit_app INT
[ -n "$app_status" ] && [ "$app_status" -eq 0 ] || fail "Beatloom did not exit cleanly after SIGINT"

grep -q 'c_mainBackground="ff5b6988"' "$settings" || fail "Settings.xml does not hold the loaded theme"
grep -q 'liveCollectionName="Beatloom"' "$settings" || fail "the first start did not load Default.blp"

# --- Later start: DEFAULT restores the default preset -----------------------------------

sed -i -e 's/liveCollectionName="Beatloom"/liveCollectionName="Changed"/' \
       -e 's/<PAN0 min="0.427" max="0.5660000000000001"/<PAN0 min="0.1" max="0.2"/' "$settings"
grep -q 'liveCollectionName="Changed"' "$settings" && grep -q '<PAN0 min="0.1" max="0.2"' "$settings" \
    || die "could not prepare Settings.xml: $(grep -o '<PAN0[^>]*>' "$settings")"

start_sized "$blue_main"

# The deferred save shows that DEFAULT was taken before the program is asked to quit. DEFAULT
# clicked again restores the same.
defaults_saved () { grep -q 'liveCollectionName="Beatloom"' "$settings"; }
click_until 60 "${default_button_at[@]}" defaults_saved \
    || fail "DEFAULT did not reach Settings.xml within 60 s: $(grep -o 'liveCollectionName="[^"]*"' "$settings")"

quit_app INT
[ -n "$app_status" ] && [ "$app_status" -eq 0 ] || fail "Beatloom did not exit cleanly after SIGINT"

grep -q 'liveCollectionName="Beatloom"' "$settings" \
    || fail "DEFAULT did not restore the collection name: $(grep -o 'liveCollectionName="[^"]*"' "$settings")"
grep -q '<PAN0 min="0.427" max="0.5660000000000001"' "$settings" \
    || fail "DEFAULT did not restore the pan range of pad 1: $(grep -o '<PAN0[^>]*>' "$settings")"
grep -q 'c_mainBackground="ff5b6988"' "$settings" || fail "DEFAULT changed the theme"

[ "$failures" -eq 0 ] || exit 1
log "passed"
exit 0
