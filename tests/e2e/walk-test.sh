#!/usr/bin/env bash
# The whole program walked as a user would, in the real window: a first start, sample
# folders loaded from a preset, pads assigned, a range dragged, all five formats and a kit
# count chosen, "START!", kits on disk in every format, an edit run over the MPC kits, a
# preset saved and loaded, quit, and a second start that brings everything back.
#
# Usage: walk-test.sh <Beatloom executable> <resources folder> <folder for failure artifacts>

if [ $# -ne 3 ]; then
    echo "usage: $0 <Beatloom executable> <resources folder> <artifact folder>" >&2
    exit 2
fi

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

e2e_setup walk-test "$1" "$3"

readonly c_buttonOff="323232" c_buttonOn="FFFBFB" c_sliderBack="121111" c_sliderTrack="B9B9B9"
readonly c_dialogField="323E44" c_ticked="F8FBFF"

# Client coordinates. Pages lie at (10, 94); the page buttons sit in a row at y 74.
readonly folders_button="272 74" params_button="348 74" presets_button="512 74" process_button="632 74"
# PRESETS/THEMES: the preset list's rows (inset 8, header 28, rows 22), LOAD FOLDERS, SAVE PRESET.
readonly load_folders_toggle="261 674" save_preset_button="90 674"
preset_row_y () { echo $(( 94 + 20 + 8 + 28 + 22 * $1 + 11 )); }
# FOLDERS: one row per slot, 35 high from page y 50; a toggle per pad, 26 apart.
toggle_x () { echo $(( 47 + 26 * ($1 - 1) )); }
slot_y ()   { echo $(( 160 + 35 * $1 )); }
# PARAMS: the volume column at page x 66, 310 wide, pad 16 on top.
readonly vol_x=76 column_width=310
pad1_y=$(( 94 + 50 + 35 * 15 + 17 ))
# PROCESS: the mode buttons, and the create form at page (150, 20).
readonly create_button="80 144" edit_button="80 174" amount_button="380 289"
# The kit count menu opens with its corner at the mouse: "ALL", "1", "5", 22 apart. It is
# looked for just below the button, where only the open menu changes what shows; the count
# is drawn in the button's middle.
readonly amount_five="410 344" amount_menu="385 300 40 6" amount_text="340 283 80 12"
readonly start_button="770 654"
readonly mpc_toggle="191 390" live_toggle="191 454" speedrum_toggle="191 491"
readonly taldrum_toggle="191 555" sitala_toggle="191 619"
# Where a page button or a mode button shows lit, clear of its text.
readonly folders_lit="228 74" params_lit="348 74" presets_lit="512 67" process_lit="590 74"
readonly create_lit="25 144" edit_lit="25 174"

samples="$HOME/Samples"
out="$HOME/Kits"
music="$HOME/Music"
mpc_kits="$out/MPC/Walk"

at () { local x y; read -r x y <<<"$1"; click "$x" "$y" || fail "xdotool could not click at $1"; }

# show <name> <button> <lit point>: a click on a page or mode button, made again until the
# button shows lit.
# shellcheck disable=SC2086
show () { click_expecting "$1" $2 "$3 $c_buttonOn $1-lit"; }

# tick <name> <toggle>: a click on a tick box, made again until it shows its tick (the box's
# click point, one pixel right).
tick () { local x y; read -r x y <<<"$2"; click_expecting "$1" "$x" "$y" "$((x + 1)) $y $c_ticked $1-ticked"; }

log_file="$data/log.txt"
closed () { grep -q "$1" "$log_file" 2>/dev/null; }

# The exit save keeps the first start's place, so the second start settles there too.
start_sized ()
{
    start_app
    wait_until "$paint_timeout" window_placed \
        || die "window is ${width}x${height} at ($origin_x, $origin_y) after $paint_timeout s, expected ${window_width}x${window_height} at (50, 50)"
    wait_painted
}

# --- A small demo library and a preset that points at it --------------------------------

# Four folders of short 16-bit mono sounds at 44.1 kHz; one snare is an AIFF.
python3 - "$samples" <<'PY' || die "could not generate the sample library"
import math, os, struct, sys, wave

root = sys.argv[1]
kinds = {"Kicks": 55.0, "Snares": 190.0, "Hats": 3000.0, "Percs": 600.0}

def frames(freq, n, seed):
    out = bytearray()
    for i in range(n):
        decay = math.exp(-6.0 * i / n)
        out += struct.pack("<h", int(20000 * decay * math.sin(2 * math.pi * freq * (1 + seed / 10) * i / 44100)))
    return bytes(out)

def extended(value):  # an 80-bit IEEE extended, as AIFF stores its rate
    exponent = int(math.floor(math.log2(value)))
    mantissa = int(value / 2 ** exponent * 2 ** 63)
    return struct.pack(">HQ", 16383 + exponent, mantissa)

for name, freq in kinds.items():
    folder = os.path.join(root, name)
    os.makedirs(folder)
    for k in range(4):
        data = frames(freq, 2205 + 300 * k, k)
        if name == "Snares" and k == 3:
            big = bytes(b for pair in zip(data[1::2], data[0::2]) for b in pair)
            comm = struct.pack(">hIh", 1, len(data) // 2, 16) + extended(44100.0)
            ssnd = struct.pack(">II", 0, 0) + big
            body = b"AIFF" + b"COMM" + struct.pack(">I", len(comm)) + comm + b"SSND" + struct.pack(">I", len(ssnd)) + ssnd
            with open(os.path.join(folder, "%s %d.aif" % (name[:-1], k + 1)), "wb") as f:
                f.write(b"FORM" + struct.pack(">I", len(body)) + body)
        else:
            with wave.open(os.path.join(folder, "%s %d.wav" % (name[:-1], k + 1)), "wb") as w:
                w.setnchannels(1)
                w.setsampwidth(2)
                w.setframerate(44100)
                w.writeframes(data)
PY

readonly slot_names=(Kicks Snares Hats Percs)

# The folder choosers and the export-folder choosers are native dialogs: the folders come
# from the preset (as a user loads them with "LOAD FOLDERS" on), and so do the export
# folders and the edit run's source folder. Every format is off and no pad is assigned:
# those the walk does by mouse.
preset_folders ()
{
    local slot pad name path
    for slot in $(seq 0 15); do
        name="${slot_names[$slot]:-}" path=""
        [ -n "$name" ] && path="$samples/$name"
        echo "    <FOLDER name=\"$name\" path=\"$path\" total=\"\" totalBytes=\"\" bytesDisplay=\"\">"
        for pad in $(seq 0 15); do
            echo '      <pad val="0"/>'
        done
        echo "    </FOLDER>"
    done
}

preset_ranges ()
{
    local type k
    for type in PAN VOL REL; do
        echo "    <$type>"
        for k in $(seq 0 15); do
            echo "      <$type$k min=\"0.0\" max=\"1.0\"/>"
        done
        echo "    </$type>"
    done
}

# A user chooses export folders that exist; a run sends kits for a missing one elsewhere.
mkdir -p "$data/Presets" "$out/MPC" "$out/Speedrum" "$out/TAL-Drum" "$out/Sitala"
cat >"$data/Presets/Walk.blp" <<XML
<?xml version="1.0" encoding="UTF-8"?>

<PRESET>
  <OPTIONS liveCollectionName="Walk" exportTotal="1" mpcEnable="0" liveEnable="0"
           speedrumEnable="0" talDrumEnable="0" sitalaEnable="0" copySamples="1"
           mpcOutputPath="$out/MPC" speedrumOutputPath="$out/Speedrum"
           talDrumOutputPath="$out/TAL-Drum" sitalaOutputPath="$out/Sitala"
           sourceDirectory="$mpc_kits" proccessingPanelId="1" numericName="1" randomName="0"/>
  <PARAMS>
$(preset_ranges)
  </PARAMS>
  <FOLDERS>
$(preset_folders)
  </FOLDERS>
</PRESET>
XML

# Live keeps its racks in the user's own library.
mkdir -p "$music"

# --- Settings.xml readers ------------------------------------------------------------------

# flag_in_file <slot> <pad>: that pad's val in that FOLDER (both from 0).
flag_in_file ()
{
    awk -v slot="$1" -v pad="$2" '
        /<FOLDER[ >]/ { folder++; p = 0 }
        /<pad / && folder == slot + 1 { if (p++ == pad) { match ($0, /val="[^"]*"/); print substr ($0, RSTART + 5, RLENGTH - 6) } }
    ' "$settings"
}

option_in_file () { grep -o " $1=\"[^\"]*\"" "$settings" | head -n 1 | sed 's/.*="\(.*\)"/\1/'; }
range_of () { grep -o "<$1 [^>]*>" "$settings" | sed -n 's/.* min="\([^"]*\)" max="\([^"]*\)".*/\1 \2/p'; }

# The pads the walk assigns: slot n (from 0) serves pads 2n+1 and 2n+2.
assigned_pads () { local slot; for slot in 0 1 2 3; do echo "$slot $((2 * slot + 1))"; echo "$slot $((2 * slot + 2))"; done; }

flags_as_assigned ()
{
    local slot pad k expected
    for slot in $(seq 0 15); do
        for k in $(seq 1 16); do
            expected=0
            [ "$slot" -le 3 ] && { [ "$k" -eq $((2 * slot + 1)) ] || [ "$k" -eq $((2 * slot + 2)) ]; } && expected=1
            [ "$(flag_in_file "$slot" $((k - 1)))" = "$expected" ] || return 1
        done
    done
}

folders_as_loaded ()
{
    local slot
    for slot in 0 1 2 3; do
        grep -q "<FOLDER name=\"${slot_names[$slot]}\" path=\"$samples/${slot_names[$slot]}\"" "$settings" || return 1
    done
}

formats_as_chosen ()
{
    local option
    for option in mpcEnable liveEnable speedrumEnable talDrumEnable sitalaEnable; do
        [ "$(option_in_file "$option")" = "1" ] || return 1
    done
    [ "$(option_in_file exportTotal)" = "5" ]
}

range_as_dragged ()
{
    local min max
    read -r min max <<<"$(range_of VOL0)"
    awk -v a="$min" -v b="$max" 'BEGIN { exit !(a == 0 && b > 0.6 && b < 0.9) }'
}

# --- First start: folders from a preset -----------------------------------------------------

[ ! -e "$settings" ] || die "the HOME is not fresh"
start_sized
wait_until 20 test -f "$data/Default.blp" || fail "the first start did not install its data"

show presets "$presets_button" "$presets_lit"
tick load-folders "$load_folders_toggle"

# The list holds the shipped "Default Backup" first, then "Walk". A load made again is the same.
double_click_until 60 130 "$(preset_row_y 1)" folders_as_loaded || fail "the preset's folders did not reach Settings.xml"

# --- Pads assigned on the FOLDERS page ----------------------------------------------------

show folders "$folders_button" "$folders_lit"
while read -r slot pad; do
    click_expecting "slot-$slot-pad-$pad" "$(toggle_x "$pad")" "$(slot_y "$slot")" \
        "$(toggle_x "$pad") $(( $(slot_y "$slot") - 8 )) $c_buttonOn slot-$slot-pad-$pad-on"
done < <(assigned_pads)

mapfile -t toggles < <(assigned_pads | while read -r slot pad; do
    echo "$(toggle_x "$pad") $(( $(slot_y "$slot") - 8 )) $c_buttonOn slot-$slot-pad-$pad-on"
done)
expect_screen pads-assigned "$paint_timeout" "${toggles[@]}" \
    "$(toggle_x 9) $(( $(slot_y 0) - 8 )) $c_buttonOff slot-0-pad-9-off"

# --- A range dragged on the PARAMS page ---------------------------------------------------

show params "$params_button" "$params_lit"
xdotool mousemove --sync $((origin_x + vol_x + column_width - 4)) $((origin_y + pad1_y)) \
    || fail "xdotool could not move onto the volume slider of pad 1"
expect_screen hovering "$paint_timeout" "23 70 $c_buttonOn pad-display-pad-1-under-the-pointer"
xdotool mousedown 1 || fail "xdotool could not press on the volume slider of pad 1"
for x in 370 350 330 310 $(( vol_x + 75 * column_width / 100 )); do
    xdotool mousemove --sync $((origin_x + x)) $((origin_y + pad1_y))
done
xdotool mouseup 1
neutral

expect_screen range-dragged "$paint_timeout" \
    "$(( vol_x + 95 * column_width / 100 )) $pad1_y $c_sliderBack volume-pad-1-above-new-maximum" \
    "$(( vol_x + 50 * column_width / 100 )) $pad1_y $c_sliderTrack volume-pad-1-inside-range" \
    "$(( vol_x + 95 * column_width / 100 )) $((pad1_y - 35)) $c_sliderTrack volume-pad-2-untouched"

# --- Formats and kit count on PROCESS -----------------------------------------------------

show process "$process_button" "$process_lit"
show create "$create_button" "$create_lit"
tick mpc "$mpc_toggle"
tick live "$live_toggle"
tick speedrum "$speedrum_toggle"
tick taldrum "$taldrum_toggle"
tick sitala "$sitala_toggle"

take_shot amount-1
# shellcheck disable=SC2086
before_amount="$(region_digest $amount_text)"
# shellcheck disable=SC2086
pick_from_menu amount-5 "$amount_button" "$amount_five" "$amount_menu" region_differs amount-5 "$before_amount" $amount_text

wait_until 60 formats_as_chosen \
    || fail "formats and kit count not in Settings.xml: $(grep -o ' [a-zA-Z]*Enable="[^"]*"\| exportTotal="[^"]*"' "$settings" | tr '\n' ' ')"
take_shot formats-chosen

# --- START! --------------------------------------------------------------------------------

# shellcheck disable=SC2086
start_run $start_button
wait_until 90 closed " PRESETS CREATED!" || die "the run started by START! did not close within 90 s"
grep -q "^5 PRESETS CREATED!" "$log_file" || fail "log.txt does not close with 5 PRESETS CREATED!: $(grep 'PRESETS CREATED!' "$log_file")"
take_shot created

# check_kits <extension> <folder> <check>: five kits of that kind under the folder, each one
# passing the check (python3 code on the file name f).
check_kits ()
{
    local found
    found="$(find "$2" -name "*.$1" ! -name '_bl *' 2>/dev/null | wc -l)"
    [ "$found" -eq 5 ] || { fail "expected 5 .$1 kits under $2, found $found"; return; }
    find "$2" -name "*.$1" ! -name '_bl *' -print0 | python3 -c "
import gzip, sys, zipfile, xml.etree.ElementTree as ET
for f in sys.stdin.read().split('\0')[:-1]:
    $3
" || fail "a .$1 kit does not read back"
}

check_kits xpm "$out/MPC" "ET.parse(f)"
check_kits speedkit "$out/Speedrum" "ET.parse(f)"
check_kits taldrum "$out/TAL-Drum" "ET.parse(f)"
check_kits adg "$music" "ET.fromstring(gzip.open(f).read())"
check_kits sitala "$out/Sitala" "ET.fromstring(zipfile.ZipFile(f).read('kit1.xml'))"
grep -lq 'Kick [1-4]' "$mpc_kits"/*.xpm || fail "no MPC kit names a sample of the library's first folder"

# --- An edit run over the MPC kits -------------------------------------------------------

# shellcheck disable=SC2086
click_expecting edit-mode $edit_button "$edit_lit $c_buttonOn edit-mode-lit" "$create_lit $c_buttonOff create-mode-off" \
    || die "the edit mode is not shown"
# shellcheck disable=SC2086
start_run $start_button
wait_until 60 closed " PRESETS EDITED!" || die "the edit run did not close within 60 s"
edited="$(find "$mpc_kits" -maxdepth 1 -name '_bl *.xpm' | wc -l)"
[ "$edited" -eq 5 ] || fail "the edit run wrote $edited prefixed copies of the 5 MPC kits"
at "$create_button"

# --- A preset saved, then loaded ---------------------------------------------------------

show presets "$presets_button" "$presets_lit"

dialog=""
find_dialog () { dialog="$(xdotool search --onlyvisible --name '^Save Preset$' 2>/dev/null | head -n 1)"; [ -n "$dialog" ]; }
# shellcheck disable=SC2086
click_until "$paint_timeout" $save_preset_button find_dialog || die "SAVE PRESET opened no dialog"

# The framework's own file dialog: the "file:" field runs along its bottom, above the buttons.
# Typing waits until the field is drawn where the dialog finally stands.
dialog_x="" dialog_y="" dialog_w="" dialog_h=""
field_drawn ()
{
    local geometry
    geometry="$(window_geometry "$dialog")" || return 1
    read -r dialog_x dialog_y dialog_w dialog_h <<<"$geometry"
    [ "$dialog_w" -gt 200 ] && [ "$dialog_h" -gt 200 ] || return 1
    take_shot save-dialog-open
    check_points "$((dialog_x + dialog_w / 2 - origin_x)) $((dialog_y + dialog_h - 63 - origin_y)) $c_dialogField file-field"
}
wait_until "$paint_timeout" field_drawn || die "the save dialog's file field was not drawn ($(basename "$shot"))"

# The keys reach the field once the dialog has the focus and the click has reached the field:
# the name is typed again, over what the field holds, until the field shows text (its caret
# alone is a line).
field_ink ()
{
    "$magick" "$shot" -crop "200x14+$((dialog_x + 45))+$((dialog_y + dialog_h - 70))" +repage \
        -fuzz 20% -trim -format '%w' info: 2>>"$work/import.log"
}
dialog_focused () { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$dialog" ]; }
name_shown () { take_shot save-dialog && [ "$(field_ink)" -gt 30 ]; }
type_name ()
{
    xdotool mousemove --sync --window "$dialog" $(( dialog_w / 2 )) $(( dialog_h - 63 )) click 1 \
        && wait_until 5 dialog_focused && xdotool key ctrl+a && xdotool type --delay 40 "Walked" \
        && wait_until 3 name_shown
}
wait_until "$paint_timeout" type_name || die "the save dialog's file field does not show the typed name ($(basename "$shot"))"
xdotool key Return || fail "xdotool could not press Return in the save dialog"
wait_until 20 test -f "$data/Presets/Walked.blp" || die "the save dialog did not write Walked.blp"
take_shot saved

grep -q "<FOLDER name=\"Kicks\" path=\"$samples/Kicks\"" "$data/Presets/Walked.blp" \
    || fail "the saved preset lacks slot 1's folder"

# Slot 1 loses pad 1 by a click; loading the saved preset brings it back.
show folders "$folders_button" "$folders_lit"
click_expecting slot-0-pad-1-cleared "$(toggle_x 1)" "$(slot_y 0)" "$(toggle_x 1) $(( $(slot_y 0) - 8 )) $c_buttonOff slot-0-pad-1-off"
pad1_cleared () { [ "$(flag_in_file 0 0)" = 0 ]; }
wait_until 60 pad1_cleared || fail "the cleared pad 1 flag did not reach Settings.xml"

show presets "$presets_button" "$presets_lit"
# "Default Backup", "Walk", "Walked".
double_click_until 60 130 "$(preset_row_y 2)" flags_as_assigned || fail "loading the saved preset did not bring back slot 1's pad 1"

show process-again "$process_button" "$process_lit"

# --- Quit, restart, everything restored --------------------------------------------------

quit_app INT
[ -n "$app_status" ] && [ "$app_status" -eq 0 ] || fail "Beatloom did not exit cleanly after SIGINT (status ${app_status:-none})"

folders_as_loaded || fail "the folder slots are not in Settings.xml after quitting"
flags_as_assigned || fail "the pad flags are not in Settings.xml after quitting"
range_as_dragged || fail "VOL0 holds $(range_of VOL0), expected 0 and a maximum near 0.75"
formats_as_chosen || fail "formats or kit count lost after quitting"
[ "$(option_in_file currentPanel)" = "3" ] || fail "currentPanel is $(option_in_file currentPanel), expected PROCESS (3)"

start_sized
neutral
expect_screen restored-process "$paint_timeout" "${process_button% *} ${process_button#* } $c_buttonOn PROCESS-button-lit"

# shellcheck disable=SC2086
click_expecting restored-folders $folders_button "${toggles[@]}" "$folders_lit $c_buttonOn folders-lit"
# shellcheck disable=SC2086
click_expecting restored-params $params_button "$params_lit $c_buttonOn params-lit" \
    "$(( vol_x + 95 * column_width / 100 )) $pad1_y $c_sliderBack volume-pad-1-above-dragged-maximum" \
    "$(( vol_x + 50 * column_width / 100 )) $pad1_y $c_sliderTrack volume-pad-1-inside-range"

quit_app INT
[ -n "$app_status" ] && [ "$app_status" -eq 0 ] || fail "Beatloom did not exit cleanly the second time"

# Kept for a look: the screenshots of a passing run go to the artifact folder too.
mkdir -p "$artifacts" && cp -f "$work"/*.png "$artifacts"/ 2>/dev/null

[ "$failures" -eq 0 ] || exit 1
log "passed"
exit 0
