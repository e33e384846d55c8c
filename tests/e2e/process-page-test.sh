#!/usr/bin/env bash
# The PROCESS page in the real window: on a small generated library prepared in
# "Settings.xml" before the start, a click on "START!" makes the kits on disk while the log
# view fills; "STOP!" ends an "ALL" run within a kit; an edit run rewrites the kits just made
# as prefixed copies.
#
# Usage: process-page-test.sh <Beatloom executable> <resources folder> <folder for failure artifacts>

if [ $# -ne 3 ]; then
    echo "usage: $0 <Beatloom executable> <resources folder> <artifact folder>" >&2
    exit 2
fi

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

e2e_setup process-page-test "$1" "$3"

# Client coordinates: the page sits at (10, 94), the options form at (150, 20) inside it.
readonly process_button="632 74" params_button="348 74" create_button="80 144" edit_button="80 174"
readonly start_button="770 654" stop_button="860 654" amount_button="380 289"
readonly log_left=736 log_top=137 log_width=440 log_height=474
readonly c_buttonOn="FFFBFB" c_buttonOff="323232"

samples="$HOME/samples"
out="$HOME/out"
kits="$out/E2E"

# --- A generated library -------------------------------------------------------------------

# Slot 1 is long enough for an "ALL" run of about 80 kits (four pads draw from it); the
# other three hold a few samples each.
mkdir -p "$samples/long" "$out"
for i in 1 2 3 4 5 6 7 8; do
    make_wav "$samples/long/base$i.wav" $((200 + i * 10))
done
for i in $(seq 1 320); do
    cp "$samples/long/base$(( i % 8 + 1 )).wav" "$samples/long/hit$i.wav"
done
rm -f "$samples"/long/base*.wav

for slot in 2 3 4; do
    mkdir -p "$samples/slot$slot"
    for i in 1 2 3 4 5 6; do
        make_wav "$samples/slot$slot/s$slot-$i.wav" $((150 + i))
    done
done

folder_xml ()
{
    local slot pad path val
    for slot in $(seq 1 16); do
        path=""
        [ "$slot" -eq 1 ] && path="$samples/long"
        [ "$slot" -ge 2 ] && [ "$slot" -le 4 ] && path="$samples/slot$slot"
        echo "      <FOLDER name=\"$(basename "$path")\" path=\"$path\">"
        for pad in $(seq 0 15); do
            val=0
            [ -n "$path" ] && [ $(( pad / 4 + 1 )) -eq "$slot" ] && val=1
            echo "        <pad val=\"$val\"/>"
        done
        echo "      </FOLDER>"
    done
}

mkdir -p "$data"
cat >"$settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<APPDATA currentPanel="4">
  <PRESET>
    <OPTIONS mpcOutputPath="$out" mpcEnable="1" liveEnable="0" exportTotal="3"
             liveCollectionName="E2E" sourceDirectory="$kits" proccessingPanelId="1"/>
    <FOLDERS>
$(folder_xml)
    </FOLDERS>
  </PRESET>
</APPDATA>
XML

# --- Helpers -------------------------------------------------------------------------------

log_file="$data/log.txt"

closed () { grep -q "$1" "$log_file" 2>/dev/null; }
count_kits () { find "$kits" -maxdepth 1 -name '*.xpm' ! -name '_bl *' 2>/dev/null | wc -l; }

# ink_lines <shot>: the number of text lines in the log view, read as runs of pixel rows
# that differ from the view's background.
ink_lines ()
{
    local background
    background="$("$magick" "$1" -format "%[hex:p{$((origin_x + log_left - 3)),$((origin_y + log_top + 200))}]" info:)"

    "$magick" "$1" -crop "${log_width}x${log_height}+$((origin_x + log_left))+$((origin_y + log_top))" +repage \
        -fill black -opaque "#${background:0:6}" -fill white +opaque black -scale "1x${log_height}!" \
        -depth 8 txt:- 2>>"$work/import.log" \
        | awk -F'[(,)]' 'NR > 1 { ink = ($3 + 0) > 8; if (ink && ! last) lines++; last = ink } END { print lines + 0 }'
}

click_at () { click $1; }

# START! takes a click once it is drawn free again: a run that has written its closing line
# may still be ending.
start_free () { expect_screen "$1" "$paint_timeout" "745 654 $c_buttonOff start-button-free" || die "START! is not free"; }

# shows_lines <name> <at least> [at most]: a fresh screenshot's log view holds that many lines.
shown_lines=""
shows_lines ()
{
    take_shot "$1" || return 1
    shown_lines="$(ink_lines "$shot")"
    [ "$shown_lines" -ge "$2" ] && [ "$shown_lines" -le "${3:-$shown_lines}" ]
}

# --- A create run started by a click -------------------------------------------------------

start_app
wait_until "$paint_timeout" window_placed || die "the window did not settle at (50, 50) in ${window_width}x${window_height}"
wait_painted

# shellcheck disable=SC2086
click_expecting process-shown $process_button "25 144 $c_buttonOn create-mode-lit" || die "PROCESS is not shown"
wait_until "$paint_timeout" shows_lines ready 1 1 \
    || fail "the log view should show one line (\"Ready.\") on showing PROCESS, found $shown_lines ($(basename "$shot"))"

# shellcheck disable=SC2086
start_run $start_button
wait_until 60 closed " PRESETS CREATED!" || die "the run started by START! did not close within 60 s"

[ "$(count_kits)" -eq 3 ] || fail "expected 3 MPC programs in $kits, found $(count_kits)"
grep -q "^3 PRESETS CREATED!" "$log_file" || fail "log.txt does not close with 3 PRESETS CREATED!"

# The run's opening lines, its folders, the scan count, one line per kit and the closing count;
# the view is redrawn a moment after the last line arrives.
exported="$(grep -c '^Exported: ' "$log_file")"
wait_until "$paint_timeout" shows_lines created $((exported + 8)) \
    || fail "the log view shows $shown_lines lines of text, too few for a run with $exported kits ($(basename "$shot"))"
log "create run: $(count_kits) programs, $shown_lines lines in the log view"

# --- STOP! during an "ALL" run -------------------------------------------------------------

# The export-amount menu opens with its corner at the mouse; its first item is "ALL", which
# the button then shows. The menu is looked for just below the button, where only the open
# menu changes what shows: the pressed button's edge would pass for it, and the menu opens
# where the pointer is once the window takes the click.
readonly menu_area="385 300 40 6" amount_text="335 282 40 14"
take_shot amount-3
before_amount="$(region_digest $amount_text)"
pick_from_menu amount-all "$amount_button" "$(( ${amount_button% *} + 30 )) $(( ${amount_button#* } + 11 ))" "$menu_area" \
    region_differs amount-all "$before_amount" $amount_text || die "the menu did not close with ALL on the button"

# The kits on disk are counted once the window has taken the click on STOP!: it handles
# input in order, so the PARAMS page shown by a click after it proves it was handled. A run
# that goes on after that has not had the click: it is given again.
before_all="$(count_kits)"
start_free start-free-for-all
# shellcheck disable=SC2086
start_run $start_button
wait_until 60 eval '[ "$(count_kits)" -ge $((before_all + 5)) ]' || die "the ALL run made fewer than 5 kits in 60 s"
stop_deadline=$(( $(date +%s) + 60 ))
until [ "$(date +%s)" -ge "$stop_deadline" ]; do
    # shellcheck disable=SC2086
    click_expecting process-for-stop $process_button "25 144 $c_buttonOn create-mode-lit" || die "PROCESS is not shown"
    click_at "$stop_button"
    # shellcheck disable=SC2086
    click_expecting stop-taken $params_button "${params_button% *} ${params_button#* } $c_buttonOn params-lit" \
        || die "the window did not take the clicks on STOP! and PARAMS"
    at_stop="$(count_kits)"
    wait_until 20 closed " PRESETS CREATED!" && break
    log "the ALL run goes on 20 s after STOP!; once more"
done
wait_until 60 closed " PRESETS CREATED!" || die "the ALL run did not close within 60 s of STOP!"
after_stop="$(count_kits)"
log "ALL run: $((at_stop - before_all)) kits at the STOP! click, $((after_stop - before_all)) in the end"

[ "$after_stop" -le $((at_stop + 1)) ] || fail "STOP! let $((after_stop - at_stop)) more kits be made (at most one expected)"
grep -q "^Manually Stopped\. $((after_stop - before_all)) PRESETS CREATED!" "$log_file" \
    || fail "the ALL run did not close as stopped with its $((after_stop - before_all)) kits: $(grep ' PRESETS CREATED!' "$log_file")"
take_shot stopped

# --- An edit run over the kits just made ---------------------------------------------------

# Showing the page counts the presets in the source folder; the mode switch shows the count.
# shellcheck disable=SC2086
click_expecting process-again $process_button "590 74 $c_buttonOn process-lit"
# shellcheck disable=SC2086
click_expecting edit-mode $edit_button "25 174 $c_buttonOn edit-mode-lit" "25 144 $c_buttonOff create-mode-off" \
    || die "the edit mode is not shown"

originals="$(count_kits)"
start_free start-free-for-edit
# shellcheck disable=SC2086
start_run $start_button
wait_until 60 closed " PRESETS EDITED!" || die "the edit run did not close within 60 s"
edited="$(find "$kits" -maxdepth 1 -name '_bl *.xpm' | wc -l)"
[ "$edited" -eq "$originals" ] || fail "the edit run wrote $edited prefixed copies of $originals programs"
take_shot edited
click_at "$create_button"

quit_app INT
[ -z "$app_status" ] || [ "$app_status" -eq 0 ] || fail "Beatloom exited with status $app_status after SIGINT"

[ "$failures" -eq 0 ] || exit 1
log "passed"
exit 0
