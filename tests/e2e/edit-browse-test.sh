#!/usr/bin/env bash
# Where BROWSE of the edit source opens, in the real window: in the source folder's nearest
# existing parent when the folder is gone, and in the user's home when no source folder is
# set, never in the folder the program was started from. The dialog's folder is what "Open"
# chooses without a selection, so "Settings.xml" tells which folder it showed.
#
# Usage: edit-browse-test.sh <Beatloom executable> <resources folder> <folder for failure artifacts>

if [ $# -ne 3 ]; then
    echo "usage: $0 <Beatloom executable> <resources folder> <artifact folder>" >&2
    exit 2
fi

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

e2e_setup edit-browse-test "$1" "$3"

readonly c_buttonOn="FFFBFB"

# Client coordinates: the page sits at (10, 94), the options form at (150, 20) inside it.
readonly browse_button="210 171" edit_button="80 174"

neutral () { xdotool mousemove --sync $((origin_x + 1000)) $((origin_y + 30)); }

presets="$work/Library/Edit Presets"
started_here="$work/started here"
mkdir -p "$presets" "$started_here" "$data"

# settings_with_source <path>: the PROCESS page shown, with that edit source folder.
settings_with_source ()
{
    cat >"$settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<APPDATA currentPanel="3">
  <PRESET>
    <OPTIONS proccessingPanelId="2" sourceDirectory="$1"/>
  </PRESET>
</APPDATA>
XML
}

dialog=""
dialog_open () { dialog="$(xdotool search --onlyvisible --name '^Select Source Directory$' 2>/dev/null | head -n 1)"; [ -n "$dialog" ]; }
dialog_gone () { ! xdotool search --onlyvisible --name '^Select Source Directory$' >/dev/null 2>&1; }

# browse <name>: starts the program from another folder, opens the edit source's dialog with
# BROWSE and takes its folder with "Open"; chosen holds the source folder stored afterwards.
chosen=""
browse ()
{
    local geometry x y w h
    cd "$started_here" || die "no folder $started_here"
    start_app
    cd "$work" || die "no folder $work"
    wait_until "$paint_timeout" window_placed || die "the window did not settle at (50, 50) in ${window_width}x${window_height}"
    read_geometry

    # Every start shows the create mode.
    # shellcheck disable=SC2086
    click_expecting "$1-edit-mode" $edit_button "25 174 $c_buttonOn edit-mode-lit" || die "the edit mode is not shown"

    # While the dialog is open it takes every click; a second BROWSE opens no other.
    # shellcheck disable=SC2086
    click_until "$paint_timeout" $browse_button dialog_open || die "no folder dialog after BROWSE"
    geometry="$(window_geometry "$dialog")" || die "the folder dialog has no geometry"
    read -r x y w h <<<"$geometry"
    take_shot "$1-dialog"

    # "Open" sits in the dialog's bottom right corner; a click before the dialog takes clicks
    # is made again.
    open_clicked () { xdotool mousemove --sync $((x + w - 57)) $((y + h - 25)) click 1 && wait_until 3 dialog_gone; }
    wait_until "$paint_timeout" open_clicked || fail "the folder dialog did not close with Open"

    quit_app INT
    [ "$app_status" = 0 ] || fail "Beatloom did not exit cleanly after SIGINT"
    chosen="$(tr -d '\r\n' <"$settings" | grep -o ' sourceDirectory="[^"]*"' | head -n 1 | sed 's/^[^"]*"//; s/"$//')"
}

settings_with_source "$presets/gone/deeper"
browse gone
[ "$chosen" = "$presets" ] || fail "with the source folder gone, BROWSE opened in '$chosen', not in '$presets'"

settings_with_source ""
browse unset
[ "$chosen" = "$HOME" ] || fail "with no source folder, BROWSE opened in '$chosen', not in the home '$HOME'"

mkdir -p "$artifacts" && cp -f "$work"/*.png "$artifacts"/ 2>/dev/null

[ "$failures" -eq 0 ] || exit 1
log "passed"
exit 0
