#!/usr/bin/env bash
# Real drops through the window system (XDND, delivered by the project's xdnd-drop tool):
# folders on the FOLDERS page and on a slot cell of the PADS page, a template on the SETTINGS
# page, and the wrong drop of "/", which the window refuses in its status line and answers
# clicks after. What the drops did is read from "Settings.xml" and the template folder.
#
# Usage: drops-test.sh <Beatloom executable> <resources folder> <folder for failure artifacts>
# XDND_DROP may name the drag source; by default it is the one built beside the program.

if [ $# -ne 3 ]; then
    echo "usage: $0 <Beatloom executable> <resources folder> <artifact folder>" >&2
    exit 2
fi

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

e2e_setup drops-test "$1" "$3"

xdnd_drop="${XDND_DROP:-$(dirname "$app")/../tools/xdnd-drop}"
[ -x "$xdnd_drop" ] || die "no drag source at $xdnd_drop (built with the project when libx11-dev is installed)"

readonly button_off="323232"

# Client coordinates (pages at (10, 94)): page buttons, the FOLDERS page's heading (a drop
# there fills the empty slots in order), slot 4's name cell on the PADS page and the
# template manager on the SETTINGS page.
readonly pads_button=(112 74) folders_button=(232 74) settings_button=(712 74)
readonly folders_heading=(740 123) pad_slot_4=(615 260) template_manager=(320 404)

samples="$work/Drum Library"
mkdir -p "$samples/Kicks/Layers" "$samples/Snares" "$samples/Toms" "$samples/Nested/deeper"
printf 'RIFF' >"$samples/Kicks/kick 1.wav"
printf 'RIFF' >"$samples/Kicks/kick 2.wav"
printf 'RIFF' >"$samples/Kicks/Layers/sub.wav"
printf 'FORM' >"$samples/Snares/snare.aif"
printf 'RIFF' >"$samples/Toms/tom.wav"
printf 'RIFF' >"$samples/Nested/deeper/hidden.wav"
printf '<MPCVObject/>' >"$work/My Kit.xpm"

# drop <x> <y> <path...>: a drop at client coordinates of the main window.
drop ()
{
    "$xdnd_drop" "$window" "$1" "$2" "${@:3}" || fail "the drop of ${*:3} was not finished"
}

# lit <x> <y>: a fresh screenshot shows the page button there no longer off (lit, or lit
# and hovered).
lit () { take_shot answer && ! check_points "$1 $2 $button_off probe"; }

# Below the pages, on the window's background.
neutral () { xdotool mousemove --sync $((origin_x + 620)) $((origin_y + 719)); }

# answer_ms <button x> <button y>: clicks a page button (again, while it is not drawn lit) and
# gives the milliseconds until the button is drawn lit.
answer_ms ()
{
    local start end
    start=$(date +%s%N)
    click_until "$paint_timeout" "$1" "$2" lit "$1" "$2" || fail "the click at ($1, $2) got no answer"
    end=$(date +%s%N)
    echo $(( (end - start) / 1000000 ))
}

start_app
wait_until "$paint_timeout" window_placed || die "window is not placed at (50, 50) after $paint_timeout s"
wait_painted

idle_pads=$(answer_ms "${pads_button[@]}")
idle_folders=$(answer_ms "${folders_button[@]}")
idle=$(( idle_pads > idle_folders ? idle_pads : idle_folders ))
log "idle: a page button answers in ${idle} ms"

# The wrong drop: refused after the folder's own listing and a glance below it, bounded in
# time (what the folder tests prove); the refusal, a long text, shows in the status line. The
# times are only logged: on a loaded machine they are mostly the screenshots' own.
take_shot before-root
before_status="$(region_digest $status_line)"
drop "${folders_heading[@]}" /
root_refused () { take_shot root-refused && [ "$(region_digest $status_line)" != "$before_status" ] && [ "$(status_width)" -gt 200 ]; }
wait_until "$paint_timeout" root_refused || fail "the status line did not say why / was not loaded ($(basename "$shot"))"
after=$(answer_ms "${pads_button[@]}")
log "after dropping /: a page button answers in ${after} ms"

# Two good folders and one without audio directly inside, on the FOLDERS page.
answer_ms "${folders_button[@]}" >/dev/null
drop "${folders_heading[@]}" "$samples/Kicks" "$samples/Nested" "$samples/Snares"

# One on slot 4's cell of the PADS page.
answer_ms "${pads_button[@]}" >/dev/null
drop "${pad_slot_4[@]}" "$samples/Toms"

# A template on the SETTINGS page is stored in its format's folder.
answer_ms "${settings_button[@]}" >/dev/null
drop "${template_manager[@]}" "$work/My Kit.xpm"
stored_template () { cmp -s "$work/My Kit.xpm" "$data/Templates/MPC/My Kit.xpm"; }
wait_until "$paint_timeout" stored_template || fail "the dropped template did not reach Templates/MPC"

# The window writes "Settings.xml" as it quits.
quit_app TERM

# slot_attribute <slot> <attribute>: that attribute of that FOLDER in "Settings.xml".
slot_attribute ()
{
    # One record per element: the writer wraps long attribute lists.
    awk -v slot="$1" -v name="$2" 'BEGIN { RS = "<" }
        /^FOLDER[ \r\n]/ { if (folder++ == slot) { gsub (/[\r\n]+ */, " "); match ($0, " " name "=\"[^\"]*\""); print substr ($0, RSTART + length (name) + 3, RLENGTH - length (name) - 4) } }
    ' "$settings"
}

expect_slot ()
{
    local slot="$1" path="$2" total="$3"
    [ "$(slot_attribute "$slot" path)" = "$path" ] \
        || fail "slot $((slot + 1)) holds '$(slot_attribute "$slot" path)', expected '$path'"
    [ "$(slot_attribute "$slot" total)" = "$total" ] \
        || fail "slot $((slot + 1)) counts '$(slot_attribute "$slot" total)' files, expected '$total'"
}

# Kicks counts its sub folder's file too, as a run would draw it; "/" and Nested are refused.
expect_slot 0 "$samples/Kicks" 3
expect_slot 1 "$samples/Snares" 1
expect_slot 2 "" ""
expect_slot 3 "$samples/Toms" 1
grep -q 'path="/"' "$settings" && fail "/ was loaded into a slot"

if [ "$failures" -ne 0 ]; then
    exit 1
fi

mkdir -p "$artifacts" && cp -f "$work"/*.png "$artifacts"/ 2>/dev/null
log "passed"
exit 0
