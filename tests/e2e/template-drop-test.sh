#!/usr/bin/env bash
# A template dropped where its format has none left, in the real window: with the last MPC
# template deleted from the template list, the SETTINGS page's single-template label stops
# reading "NO TEMPLATE" when a template is dropped, the dropped template is the single one in
# "Settings.xml", and START! makes MPC programs from it.
#
# Usage: template-drop-test.sh <Beatloom executable> <resources folder> <folder for failure artifacts>
# XDND_DROP may name the drag source; by default it is the one built beside the program.

if [ $# -ne 3 ]; then
    echo "usage: $0 <Beatloom executable> <resources folder> <artifact folder>" >&2
    exit 2
fi

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

resources="$2"

e2e_setup template-drop-test "$1" "$3"

xdnd_drop="${XDND_DROP:-$(dirname "$app")/../tools/xdnd-drop}"
[ -x "$xdnd_drop" ] || die "no drag source at $xdnd_drop (built with the project when libx11-dev is installed)"

readonly c_panelBackground="485360" c_buttonOn="FFFBFB"

# Client coordinates (pages at (10, 94), the template manager at (20, 20) inside its page):
# PROCESS, the template manager, the MPC single-template label, START! and the first row of
# the template list (the status line is the shared one).
readonly process_button="632 74"
readonly template_manager="320 404" single_label="310 598 260 18" start_button="770 654" first_row="220 259"

samples="$HOME/samples"
out="$HOME/out"
kits="$out/E2E"

mkdir -p "$samples/Kicks" "$out"
for i in 1 2 3 4; do
    make_wav "$samples/Kicks/kick$i.wav" $((200 + i))
done
cp "$resources/Templates/MPC/000 Default Template.xpm" "$work/My Kit.xpm" || die "could not copy the MPC template"

# Slot 1 holds the samples and feeds pad 1; only MPC programs are made.
folder_xml ()
{
    local slot pad path val
    for slot in $(seq 1 16); do
        path=""
        [ "$slot" -eq 1 ] && path="$samples/Kicks"
        echo "      <FOLDER name=\"$(basename "$path")\" path=\"$path\">"
        for pad in $(seq 0 15); do
            val=0
            [ "$slot" -eq 1 ] && [ "$pad" -eq 0 ] && val=1
            echo "        <pad val=\"$val\"/>"
        done
        echo "      </FOLDER>"
    done
}

mkdir -p "$data"
cat >"$settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<APPDATA currentPanel="5">
  <PRESET>
    <OPTIONS mpcOutputPath="$out" mpcEnable="1" liveEnable="0" speedrumEnable="0" talDrumEnable="0"
             sitalaEnable="0" exportTotal="3" liveCollectionName="E2E" proccessingPanelId="1"/>
    <FOLDERS>
$(folder_xml)
    </FOLDERS>
  </PRESET>
</APPDATA>
XML

neutral () { xdotool mousemove --sync $((origin_x + 1000)) $((origin_y + 30)); }
log_file="$data/log.txt"
closed () { grep -q " PRESETS CREATED!" "$log_file" 2>/dev/null; }
count_kits () { find "$kits" -maxdepth 1 -name '*.xpm' 2>/dev/null | wc -l; }

start_app
wait_until "$paint_timeout" window_placed || die "the window did not settle at (50, 50) in ${window_width}x${window_height}"
read_geometry
neutral

expect_screen settings "$paint_timeout" "625 394 $c_panelBackground page-background" "60 272 $c_buttonOn mpc-target-on" \
    || die "the SETTINGS page with the MPC templates is not shown"
default_template="$data/Templates/MPC/000 Default Template.xpm"
[ -f "$default_template" ] || die "the first start installed no MPC template"
take_shot settings
named="$(region_digest $single_label)"

# The last MPC template is deleted from the list's menu (the "FILE OPTIONS" heading, then its
# Delete item below a line) and the question is answered Yes with Return. The menu is looked
# for below the row, which the right click selects.
question () { xdotool search --onlyvisible --name '^Beatloom$' 2>/dev/null | grep -qv "^$window\$"; }
pick_from_menu file-menu "$first_row 3" "340 313" "232 284 60 8" question || die "no question before the delete"
xdotool key Return || fail "xdotool could not answer the question"
deleted () { [ ! -e "$default_template" ]; }
wait_until "$paint_timeout" deleted || die "the last MPC template was not deleted"
neutral

# shellcheck disable=SC2086
expect_change no-template "$paint_timeout" "$named" $single_label || die "the single-template label did not change"
no_template="$(region_digest $single_label)" before_status="$(region_digest $status_line)"

stored () { cmp -s "$work/My Kit.xpm" "$data/Templates/MPC/My Kit.xpm"; }
# shellcheck disable=SC2086
"$xdnd_drop" "$window" $template_manager "$work/My Kit.xpm" || fail "the drop of My Kit.xpm was not finished"
wait_until "$paint_timeout" stored || fail "the dropped template did not reach Templates/MPC"

# shellcheck disable=SC2086
expect_change single-template "$paint_timeout" "$no_template" $single_label \
    || fail "the single-template label still reads as before the drop"
# shellcheck disable=SC2086
expect_change status "$paint_timeout" "$before_status" $status_line || fail "the status line did not change after the drop"

# The format can be produced again.
# shellcheck disable=SC2086
click_expecting process $process_button "25 144 $c_buttonOn create-mode-lit" || die "PROCESS is not shown"
# shellcheck disable=SC2086
start_run $start_button
wait_until 60 closed || fail "the run did not close within 60 s: $(tail -n 3 "$log_file" 2>/dev/null)"
grep -q "No Templates Found" "$log_file" 2>/dev/null && fail "the run found no MPC template"
[ "$(count_kits)" -eq 3 ] || fail "expected 3 MPC programs in $kits, found $(count_kits)"
take_shot after-run

quit_app INT
[ "$app_status" = 0 ] || fail "Beatloom did not exit cleanly after SIGINT"
grep -q '<mpc name="My Kit.xpm"' "$settings" \
    || fail "the dropped template is not the single MPC template: $(grep -o '<mpc [^>]*>' "$settings")"

mkdir -p "$artifacts" && cp -f "$work"/*.png "$artifacts"/ 2>/dev/null

[ "$failures" -eq 0 ] || exit 1
log "passed"
exit 0
