#!/usr/bin/env bash
# A refused collection name gives way in the status line as soon as a valid one is committed
# with Return, in the real window: the refusal shows, then the next name taken replaces it at
# once, not only with "Settings Saved" some ten seconds later; the name taken is stored.
#
# Usage: name-refusal-test.sh <Beatloom executable> <resources folder> <folder for failure artifacts>

if [ $# -ne 3 ]; then
    echo "usage: $0 <Beatloom executable> <resources folder> <artifact folder>" >&2
    exit 2
fi

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

e2e_setup name-refusal-test "$1" "$3"

readonly c_buttonOn="FFFBFB"

# Client coordinates: the page sits at (10, 94), the options form at (150, 20) inside it; the
# collection field and the status line above the pages.
readonly collection_field="425 264" status_line="110 18 880 18"

# The PROCESS page is the one shown at start, in create mode.
mkdir -p "$data"
cat >"$settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<APPDATA currentPanel="3" message="">
  <PRESET>
    <OPTIONS proccessingPanelId="1" liveCollectionName="Beatloom"/>
  </PRESET>
</APPDATA>
XML

neutral () { xdotool mousemove --sync $((origin_x + 1000)) $((origin_y + 30)); }

# status_width: how wide the status line's text is in the current shot, in pixels. The refusal
# is wider than 230, the name taken between 150 and 230, "Settings Saved" far narrower.
status_width ()
{
    local x y w h
    read -r x y w h <<<"$status_line"
    "$magick" "$shot" -crop "${w}x${h}+$((origin_x + x))+$((origin_y + y))" +repage \
        -fuzz 20% -trim -format '%w' info: 2>>"$work/import.log"
}

refused () { take_shot refused && [ "$(status_width)" -gt 230 ]; }
taken ()
{
    take_shot taken || return 1
    local width
    width="$(status_width)"
    # shellcheck disable=SC2086
    [ "$(region_digest $status_line)" != "$refusal" ] && [ "$width" -gt 150 ] && [ "$width" -le 230 ]
}

# name_committed <text> <command...>: types the text into the collection field, presses
# Return and waits a little for the command to succeed. Made again while it does not, the
# click that gives the field the keys can have been lost; the text typed replaces the field's.
name_committed ()
{
    # shellcheck disable=SC2086
    click $collection_field && xdotool key --delay 50 ctrl+a && xdotool type --delay 50 "$1" && xdotool key Return \
        && neutral && wait_until 3 "${@:2}"
}

start_app
wait_until "$paint_timeout" window_placed || die "the window did not settle at (50, 50) in ${window_width}x${window_height}"
read_geometry
neutral
expect_screen process "$paint_timeout" "25 144 $c_buttonOn create-mode-lit" || die "PROCESS is not shown"

# The start-up's own save comes first, writing the welcome text shown at start: no save is
# pending afterwards, so no "Settings Saved" can come between the steps below.
wait_until 60 grep -q 'message="Welcome to Beatloom!"' "$settings" || die "the start-up save did not come within 60 s"

wait_until "$paint_timeout" name_committed "a/b" refused || die "the status line did not show the refusal ($(basename "$shot"))"
# shellcheck disable=SC2086
refusal="$(region_digest $status_line)"

wait_until "$paint_timeout" name_committed "Night Kits" taken \
    || fail "the refusal stayed on the status line after a valid name was committed ($(basename "$shot"))"

quit_app INT
[ "$app_status" = 0 ] || fail "Beatloom did not exit cleanly after SIGINT"
grep -q 'liveCollectionName="Night Kits"' "$settings" \
    || fail "the valid name was not stored: $(grep -o 'liveCollectionName="[^"]*"' "$settings")"

mkdir -p "$artifacts" && cp -f "$work"/*.png "$artifacts"/ 2>/dev/null

[ "$failures" -eq 0 ] || exit 1
log "passed"
exit 0
