#!/usr/bin/env bash
# The PROCESS page's runs and log view under real use, in the real window: a double-click on
# "START!" makes one run, which "STOP!" ends, with as many kits on disk as the closing count
# and one run in "log.txt"; during a run of thousands of lines, its page shown again, the
# view scrolled to its start stays there and "End" follows the end again; once "STOP!" has
# ended that run the view shows its closing line and "Home" its opening lines; "Copy All" of
# a log larger than the clipboard takes puts its last lines on the clipboard and says so in
# the status line.
#
# Usage: process-log-test.sh <Beatloom executable> <resources folder> <folder for failure artifacts>

if [ $# -ne 3 ]; then
    echo "usage: $0 <Beatloom executable> <resources folder> <artifact folder>" >&2
    exit 2
fi

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

e2e_setup process-log-test "$1" "$3"
command -v xclip >/dev/null || die "'xclip' is missing (scripts/setup installs it)"

# Client coordinates: the page sits at (10, 94), the options form at (150, 20) inside it.
readonly process_button="632 74" start_button="770 654" stop_button="860 654" amount_button="380 289"
# The log view's text (left of its scroll bar) and a column through the scroll bar's thumb
# near either end of its track.
readonly log_text="736 137 440 474" bar_x=1193 bar_top=145 bar_bottom=603
readonly c_buttonOn="FFFBFB" c_buttonOff="323232" c_viewText="FFFFFF" c_viewBackground="2F2B2B"

samples="$HOME/samples/mixed"
out="$HOME/out"
log_file="$data/log.txt"

# --- A library with damaged files among the good ones --------------------------------------

# Pad 1 draws from one folder: 100 short WAVs and 9,900 files that are no audio, under long
# names. Every damaged file a kit meets is passed over with a line naming it, so a run of
# about 100 kits shows some 10,000 lines, megabytes of text.
python3 - "$samples" <<'PY' || die "could not generate the sample library"
import os, struct, sys

folder = sys.argv[1]
os.makedirs(folder)
filler = "a damaged recording kept with its long descriptive name from the session notes " * 3

for i in range(100):
    data = os.urandom((200 + i) * 2)
    header = (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt "
              + struct.pack("<IHHIIHH", 16, 1, 1, 44100, 88200, 2, 16) + b"data" + struct.pack("<I", len(data)))
    with open(os.path.join(folder, "hit %03d.wav" % i), "wb") as f:
        f.write(header + data)

for i in range(9900):
    with open(os.path.join(folder, ("%04d %s" % (i, filler))[:200] + ".wav"), "wb") as f:
        f.write(b"not audio at all")
PY

folder_xml ()
{
    local slot pad path val
    for slot in $(seq 1 16); do
        path=""
        [ "$slot" -eq 1 ] && path="$samples"
        echo "      <FOLDER name=\"$(basename "$path")\" path=\"$path\">"
        for pad in $(seq 0 15); do
            val=0
            [ "$slot" -eq 1 ] && [ "$pad" -eq 0 ] && val=1
            echo "        <pad val=\"$val\"/>"
        done
        echo "      </FOLDER>"
    done
}

mkdir -p "$data" "$out"
cat >"$settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<APPDATA currentPanel="3">
  <PRESET>
    <OPTIONS mpcOutputPath="$out" speedrumOutputPath="$out" talDrumOutputPath="$out" sitalaOutputPath="$out"
             mpcEnable="1" liveEnable="0" speedrumEnable="1" talDrumEnable="1" sitalaEnable="1"
             exportTotal="20" liveCollectionName="E2E" proccessingPanelId="1"/>
    <FOLDERS>
$(folder_xml)
    </FOLDERS>
  </PRESET>
</APPDATA>
XML

# --- Helpers -------------------------------------------------------------------------------

closed () { grep -q " PRESETS CREATED!" "$log_file" 2>/dev/null; }
count_kits () { find "$out/E2E" -maxdepth 1 -name "*.$1" 2>/dev/null | wc -l; }
passed_over () { grep -c '^>> Passed over' "$log_file" 2>/dev/null; }
log_lines () { grep -c '' "$log_file" 2>/dev/null; }
log_bytes () { wc -c <"$log_file" 2>/dev/null || echo 0; }

# check_closing <kits asked>: "log.txt" closes the run once, counting at most the kits asked,
# and every format has as many kits on disk.
check_closing ()
{
    local closing made extension
    closing="$(grep ' PRESETS CREATED!' "$log_file")"
    made="${closing% PRESETS CREATED!}"
    made="${made#Manually Stopped. }"

    [ "$(grep -c ' PRESETS CREATED!' "$log_file")" -eq 1 ] || fail "log.txt holds more than one closing line: $closing"
    [[ "$made" =~ ^[0-9]+$ ]] && [ "$made" -le "$1" ] || fail "the closing line does not count at most the $1 kits asked: $closing"
    for extension in xpm speedkit taldrum sitala; do
        [ "$(count_kits "$extension")" = "$made" ] \
            || fail "$(count_kits "$extension") .$extension kits on disk, the closing line counts $made"
    done
}

# The scroll bar's thumb wears the text colour, the track the view's background.
readonly thumb_at_top=("$bar_x $bar_top $c_viewText thumb-at-top" "$bar_x $bar_bottom $c_viewBackground track-below")
readonly thumb_at_bottom=("$bar_x $bar_top $c_viewBackground track-above" "$bar_x $bar_bottom $c_viewText thumb-at-bottom")

# ink_bands: the rows of the log view's text that differ from its background, as
# "<first row> <height>" per run of such rows, top down.
ink_bands ()
{
    local x y w h
    read -r x y w h <<<"$log_text"
    "$magick" "$shot" -crop "${w}x${h}+$((origin_x + x))+$((origin_y + y))" +repage \
        -fill black -opaque "#$c_viewBackground" -fill white +opaque black -scale "1x${h}!" \
        -depth 8 txt:- 2>>"$work/import.log" \
        | awk -F'[(,)]' 'NR > 1 { ink = ($3 + 0) > 8; if (ink && ! last) start = NR - 2; if (! ink && last) print start, NR - 2 - start; last = ink }'
}

# A run opens with a row of hyphens, the time, and another row of hyphens: a thin band, a
# text band, a thin band.
opening_shown ()
{
    local -a bands
    mapfile -t bands < <(ink_bands)
    [ ${#bands[@]} -ge 3 ] && [ "${bands[0]#* }" -le 3 ] && [ "${bands[1]#* }" -ge 6 ] && [ "${bands[2]#* }" -le 3 ]
}

start_app
wait_until "$paint_timeout" window_placed || die "the window did not settle at (50, 50) in ${window_width}x${window_height}"
wait_painted

# --- A double-click on START!, then STOP! --------------------------------------------------

neutral
expect_screen process-shown "$paint_timeout" "25 144 $c_buttonOn create-mode-lit" || die "PROCESS is not shown"

# shellcheck disable=SC2086
start_run $start_button 2
wait_until 60 eval '[ "$(count_kits xpm)" -ge 3 ] || closed' || die "the double-clicked run made no 3 kits in 60 s"
take_shot running
# A STOP! with no run going does nothing.
# shellcheck disable=SC2086
click_until 60 $stop_button closed || die "the run did not close within 60 s of STOP!"

# START! is drawn free again once no run is asked for or going. A second run asked for by
# the double-click would start then, empty "log.txt" and add kits: nothing of it may show.
start_free () { take_shot start-free && check_points "745 654 $c_buttonOff start-button-free"; }
wait_until 60 start_free || fail "START! is not free again after the run closed: ${mismatches[*]} ($(basename "$shot"))"
kits_at_close="$(count_kits xpm)"
one_run () { [ "$(grep -c '^Process Kits Started' "$log_file")" -eq 1 ] && [ "$(count_kits xpm)" -eq "$kits_at_close" ]; }
holds_for 2 one_run || fail "another run followed the double-clicked one: $(count_kits xpm) kits, $(grep -c '^Process Kits Started' "$log_file") runs"

runs="$(grep -c '^Process Kits Started' "$log_file")"
log "double-click: $runs run(s) in log.txt, closing \"$(grep ' PRESETS CREATED!' "$log_file")\""
[ "$runs" -eq 1 ] || fail "log.txt holds $runs runs after one double-click on START!"
check_closing 20

# The long run's kits are counted in a folder of their own.
mv "$out/E2E" "$out/double-click" || die "could not move the double-clicked run's kits aside"

# --- A long run: scrolled to its start, back to its end, stopped ----------------------------

# The export-amount menu opens with its corner at the mouse, 22 pixels a row: "ALL", 1, 5, 10,
# 20, 50, 100, 200, 300, 400, 500, 1000. A run of 1000 kits outlasts what is watched on any
# machine: STOP! ends it. The menu is looked for just below the button, where only the open
# menu changes what shows: the pressed button's edge would pass for it, and the menu opens
# where the pointer is once the window takes the click.
readonly menu_area="385 300 40 6" amount_text="335 282 40 14"
neutral
take_shot amount-20
before_amount="$(region_digest $amount_text)"
pick_from_menu amount-1000 "$amount_button" "$(( ${amount_button% *} + 30 )) $(( ${amount_button#* } + 11 + 11 * 22 ))" "$menu_area" \
    region_differs amount-1000 "$before_amount" $amount_text || die "the menu did not close with 1000 on the button"

# The choice is saved about ten seconds later, or later still while a run floods the window:
# its "Settings Saved" must not take the status line from what Copy All says there.
amount_saved () { grep -q ' exportTotal="1000"' "$settings"; }
wait_until 60 amount_saved || fail "the kit count chosen did not reach Settings.xml within 60 s"

# shellcheck disable=SC2086
start_run $start_button
wait_until 60 eval '[ "$(passed_over)" -ge 300 ]' || die "the long run showed fewer than 300 lines in 60 s"

# Showing the page again during the run keeps what the view holds. A click in the view gives
# it the keys (the pointer then leaves, so that no tooltip covers it); Home shows the run's
# start and keeps it in view while the run goes on. Clicks and key are given again while the
# view does not show its start.
home_pressed ()
{
    if [ $# -gt 0 ]; then
        click "$1" "$2" || return 1
    fi

    click 936 300 && neutral && xdotool key Home && wait_until 3 shot_matches home "${thumb_at_top[@]}"
}
# shellcheck disable=SC2086
wait_until "$paint_timeout" home_pressed $process_button || true
expect_screen home-during-run "$paint_timeout" "${thumb_at_top[@]}" || die "Home did not scroll the view to its start"
opening_shown || fail "the view's first lines after Home are not the run's opening lines ($(basename "$shot"))"
at_home="$(region_digest $log_text)"
lines_at_home="$(log_lines)"

wait_until 60 eval '[ "$(log_lines)" -ge $((lines_at_home + 300)) ] || closed' || die "the long run stalled"
take_shot still-at-home
closed && die "the long run ended before the view could be watched: it needs more kits"
[ "$(region_digest $log_text)" = "$at_home" ] && check_points "${thumb_at_top[@]}" \
    || fail "the view scrolled to the start moved while the run went on ($(basename "$shot"))"

# End brings the end back, and the view follows it: what it shows changes as the run goes on.
xdotool key End
expect_screen end-during-run "$paint_timeout" "${thumb_at_bottom[@]}" || die "End did not scroll the view to its end"
at_end="$(region_digest $log_text)"
following () { take_shot following && check_points "${thumb_at_bottom[@]}" && [ "$(region_digest $log_text)" != "$at_end" ]; }
wait_until 60 following || fail "after End the view did not follow the run ($(basename "$shot"))"
closed && die "the long run ended before the view could be seen following it: it needs more kits"

# Copy All below needs a view holding more than the clipboard takes. The view holds only the
# lines shown, some 60% of "log.txt" here: at 1.5 MB of log it held 976 KB, all copied, and
# rightly no word of a cut.
wait_until 240 eval '[ "$(log_bytes)" -ge 3000000 ] || closed' || die "the long run wrote less than 3 MB in 240 s"
# shellcheck disable=SC2086
click_until 60 $stop_button closed || die "the long run did not close within 60 s of STOP!"
log "long run: $(passed_over) files passed over, $(grep -c '^Exported: ' "$log_file") kit files, $(log_bytes) bytes in log.txt"
check_closing 1000

# The view reaches the closing lines: its last text is drawn with the thumb at the bottom.
closing_bands () { take_shot closed && check_points "${thumb_at_bottom[@]}" && [ "$(region_digest $log_text)" != "$at_end" ]; }
wait_until "$paint_timeout" closing_bands || fail "the view did not show the run's end ($(basename "$shot"))"

# STOP! took the keys: a click gives them back to the view.
wait_until "$paint_timeout" home_pressed || true
expect_screen home-after-run "$paint_timeout" "${thumb_at_top[@]}" || fail "Home after the run did not scroll to the start"
[ "$(region_digest $log_text)" = "$at_home" ] \
    || fail "after the run Home does not show the lines it showed during the run ($(basename "$shot"))"
opening_shown || fail "after the run the view's first lines are not the run's opening lines ($(basename "$shot"))"

# --- Copy All of a log larger than the clipboard takes ---------------------------------------

log_bytes="$(grep -v '^$' "$log_file" | wc -c)"
take_shot before-copy
before_status="$(region_digest $status_line)"

clipboard="$work/clipboard.txt"
# xclip waits for the owner's answer without end; a request left unanswered for a few seconds
# is made again.
copied () { timeout 5 xclip -o -selection clipboard >"$clipboard" 2>>"$work/xclip.log" && [ -s "$clipboard" ]; }

# The view's menu opens left of the pointer with "Copy All" under it.
pick_from_menu copy-all "936 300 3" "886 309" "866 303 30 10" copied || fail "Copy All put nothing on the clipboard"
copied_bytes="$(wc -c <"$clipboard")"
log "Copy All: $copied_bytes bytes on the clipboard, $(wc -l <"$clipboard") lines"

[ "$copied_bytes" -lt 1000000 ] && [ "$copied_bytes" -gt 900000 ] \
    || fail "the clipboard holds $copied_bytes bytes, expected just under the 1,000,000 it takes"
grep -q ' PRESETS CREATED!$' "$clipboard" || fail "the clipboard lacks the closing line"
[ "$(grep -v '^$' "$clipboard" | tail -n 1)" = "$(grep -v '^$' "$log_file" | tail -n 1)" ] \
    || fail "the clipboard ends with \"$(grep -v '^$' "$clipboard" | tail -n 1)\", not the log's last line"
grep -q '^Ableton Full Instrument Base: ' "$clipboard" && fail "the clipboard holds the run's opening lines, though the view holds more than it takes"

# "Copied the last N lines; the whole log is in log.txt": a long text in the status line.
status_said () { take_shot status && [ "$(region_digest $status_line)" != "$before_status" ] && [ "$(status_width)" -gt 200 ]; }
wait_until "$paint_timeout" status_said || fail "the status line did not say what was copied ($(basename "$shot"))"

quit_app INT
[ -z "$app_status" ] || [ "$app_status" -eq 0 ] || fail "Beatloom exited with status $app_status after SIGINT"

[ "$failures" -eq 0 ] || exit 1
log "passed"
exit 0
