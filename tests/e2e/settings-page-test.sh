#!/usr/bin/env bash
# The SETTINGS page in the real window: it renders the template manager and the factor
# fields, a factor typed and committed with Return is kept in "Settings.xml" while text that
# is no factor is not, a template in a sub-folder chosen by double-click is stored by its
# path below the format's folder, and a mode chosen from the mode menu is stored.
#
# Usage: settings-page-test.sh <Beatloom executable> <resources folder> <folder for failure artifacts>

if [ $# -ne 3 ]; then
    echo "usage: $0 <Beatloom executable> <resources folder> <artifact folder>" >&2
    exit 2
fi

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

resources="$2"

e2e_setup settings-page-test "$1" "$3"

# Default theme: window, panel, list, button on, button off and text field backgrounds.
readonly main="42464B" panel="485360" table="393C41" button_on="FFFBFB" button_off="323232" field="2F2B2B"

# Client coordinates (page at (10, 94), template manager at (20, 20) and factors at (625, 20)
# inside it): the SETTINGS button, the Speedrum volume and MPC release fields, and the second
# row of the template list (list at (135, 98), table inset 8, header 28, rows 22 high) and the
# MPC mode button.
readonly settings_button=(752 74) speedrum_volume=(875 306) mpc_release=(955 226) second_row=(220 281)
readonly mode_button=(375 647)
# The single template's name, and the text of the mode button.
readonly single_label=(310 600 260 14) mode_text=(310 640 130 14)

neutral () { xdotool mousemove --sync $((origin_x + 1000)) $((origin_y + 700)); }

# A template in a sub-folder of the MPC folder, there before the first start.
mkdir -p "$data/Templates/MPC/Sub" || die "could not prepare the template folder"
cp "$resources/Templates/MPC/000 Default Template.xpm" "$data/Templates/MPC/Sub/Kit.xpm" \
    || die "could not copy the MPC template"

start_app
wait_until "$paint_timeout" window_placed || die "the window did not settle at (50, 50) in ${window_width}x${window_height}"
wait_painted

click_expecting settings-page "${settings_button[@]}" \
    "5 400 $main window-background" \
    "625 394 $panel page-background" \
    "330 514 $table template-list" \
    "60 272 $button_on mpc-target-on" \
    "60 352 $button_off speedrum-target-off" \
    "915 312 $field speedrum-volume-field"

# type_factor <x> <y> <text>: replaces a field's text by typing and presses Return. The window
# takes input in order: what the later steps show proves these keys were handled.
type_factor ()
{
    click "$1" "$2" && xdotool key --delay 50 ctrl+a && xdotool type --delay 50 "$3" && xdotool key Return \
        || fail "xdotool could not type $3 into the field at ($1, $2)"
}

# The factor is typed again while the saved settings do not hold it (the deferred save comes
# about ten seconds after the change): the click that gives the field the keys can be lost.
factor_saved () { grep -q '<outputSpeedrum scaleVol="1.75"' "$settings"; }
factor_typed () { type_factor "${speedrum_volume[@]}" "1.75" && wait_until 15 factor_saved; }
wait_until 60 factor_typed || fail "the typed factor did not reach Settings.xml within 60 s"

# Text that is no factor changes nothing, taken or not.
type_factor "${mpc_release[@]}" "abc"

# A double click on the sub-folder's template makes it the single template.
take_shot before-template
before_template="$(region_digest "${single_label[@]}")"
double_click_until "$paint_timeout" "${second_row[@]}" region_differs template-chosen "$before_template" "${single_label[@]}" \
    || fail "the double click on the template list did not change the single template ($(basename "$shot"))"

# The mode button opens its menu above the pointer; the second item is "Cycle Mode". The menu
# is looked for right of the button and below the single template's name.
take_shot before-menu
before_mode="$(region_digest "${mode_text[@]}")"
pick_from_menu cycle-mode "${mode_button[*]}" "420 614" "460 626 70 14" region_differs cycle-mode "$before_mode" "${mode_text[@]}" \
    || die "the mode menu did not show Cycle Mode chosen"

# The deferred save shows every change taken before the program is asked to quit.
changes_saved ()
{
    grep -q '<outputSpeedrum scaleVol="1.75"' "$settings" && grep -q '<mpc name="Sub/Kit.xpm" mode="2"' "$settings"
}
wait_until 60 changes_saved || fail "the changes did not reach Settings.xml within 60 s"

quit_app INT
[ -n "$app_status" ] && [ "$app_status" -eq 0 ] || fail "Beatloom did not exit cleanly after SIGINT"

grep -q '<outputSpeedrum scaleVol="1.75"' "$settings" \
    || fail "the typed factor is not in Settings.xml: $(grep -o '<outputSpeedrum[^>]*>' "$settings")"
grep -q '<outputMpc scaleVol="1.0" scalePan="1.0" scaleRel="1.0"' "$settings" \
    || fail "text that is no factor reached Settings.xml: $(grep -o '<outputMpc[^>]*>' "$settings")"
grep -q '<mpc name="Sub/Kit.xpm" mode="2"' "$settings" \
    || fail "the sub-folder template in cycle mode is not the MPC choice: $(grep -o '<mpc [^>]*>' "$settings")"

[ "$failures" -eq 0 ] || exit 1
log "passed"
exit 0
