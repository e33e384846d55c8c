#!/usr/bin/env bash
# The load message's "(all folders: ...)" total in the real window: three folders dropped on a
# slot cell of the PADS page, the first too large to count at once, so the last one's message
# is written while the first is still counted in the background. Once the counts end, the
# status line's total is the FOLDERS heading's. The status line and the heading are read from
# "Settings.xml" as the program leaves them at exit (a cell drop asks for no save, so no
# "Settings Saved" replaces the message meanwhile).
#
# Usage: folder-total-test.sh <Beatloom executable> <resources folder> <folder for failure artifacts>
# XDND_DROP may name the drag source; by default it is the one built beside the program.

if [ $# -ne 3 ]; then
    echo "usage: $0 <Beatloom executable> <resources folder> <artifact folder>" >&2
    exit 2
fi

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

e2e_setup folder-total-test "$1" "$3"

xdnd_drop="${XDND_DROP:-$(dirname "$app")/../tools/xdnd-drop}"
[ -x "$xdnd_drop" ] || die "no drag source at $xdnd_drop (built with the project when libx11-dev is installed)"

readonly c_buttonOn="FFFBFB"

# Client coordinates (pages at (10, 94)): slot 1's name cell on the PADS page, where its
# name shows, and its file count, empty while it is counted.
readonly slot_1_cell="615 170" slot_1_count="706 163 68 15"

# Big: 20,000 empty ".wav" files in sub folders and one of a single byte, far more than the
# window counts at once; Small1 and Small2: four bytes each. All folders: 9 bytes.
library="$work/library"
mkdir -p "$library/Big/sub" "$library/Small1" "$library/Small2"
printf 'R' >"$library/Big/one.wav"
(cd "$library/Big/sub" && seq -f 'f%05g.wav' 1 20000 | xargs touch) || die "could not make the large folder"
printf 'RIFF' >"$library/Small1/a.wav"
printf 'RIFF' >"$library/Small2/a.wav"

# The PADS page shown at start, with no folders.
mkdir -p "$data"
cat >"$settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<APPDATA currentPanel="4" message="">
  <PRESET/>
</APPDATA>
XML

# ink_width <x> <y> <w> <h>: how wide the text in that client area of the current shot is.
ink_width ()
{
    "$magick" "$shot" -crop "$3x$4+$((origin_x + $1))+$((origin_y + $2))" +repage \
        -fuzz 20% -trim -format '%w' info: 2>>"$work/import.log"
}

counted () { take_shot counted && [ "$(ink_width $slot_1_count)" -gt 8 ]; }

start_app
wait_until "$window_timeout" window_placed || die "the window did not settle at (50, 50) in ${window_width}x${window_height}"
read_geometry
expect_screen pads "$paint_timeout" "108 74 $c_buttonOn PADS-button" || die "the PADS page is not shown"

# The start-up's own save comes first, writing the welcome text shown at start: nothing asks
# for a save afterwards.
wait_until 60 grep -q 'message="Welcome to Beatloom!"' "$settings" || die "the start-up save did not come within 60 s"

# shellcheck disable=SC2086
"$xdnd_drop" "$window" $slot_1_cell "$library/Big" "$library/Small1" "$library/Small2" \
    || fail "the drop of three folders on slot 1 was not finished"
wait_until 60 counted || fail "slot 1 shows no file count 60 s after the drop ($(basename "$shot"))"

quit_app INT
[ "$app_status" = 0 ] || fail "Beatloom did not exit cleanly after SIGINT"

# attribute <element> <name>: that attribute of the first such element in "Settings.xml".
attribute ()
{
    tr -d '\r\n' <"$settings" | grep -o "<$1 [^>]*>" | head -n 1 | grep -o " $2=\"[^\"]*\"" | sed 's/^[^"]*"//; s/"$//'
}

message="$(attribute APPDATA message)"
heading="$(attribute FOLDERS bytesDisplay)"
log "status line: $message; heading: $heading"

[ "$heading" = "9 bytes" ] || fail "the FOLDERS heading reads '$heading', expected 9 bytes"
[ "$message" = "Folder loaded, total Sample size = 4 bytes (all folders: $heading)" ] \
    || fail "the status line reads '$message' once the counts ended; the heading reads '$heading'"

mkdir -p "$artifacts" && cp -f "$work"/*.png "$artifacts"/ 2>/dev/null

[ "$failures" -eq 0 ] || exit 1
log "passed"
exit 0
