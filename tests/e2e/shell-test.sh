#!/usr/bin/env bash
# The window where the user puts it and the program's ways out: a move by the user right
# after start is kept, SIGTERM and SIGHUP end the program with its settings saved (the
# place included), a stored place that is unreadable or out of reach gives the default
# place, and a single-instance lock that cannot be taken does not keep the program from
# starting. The version text stands clear of the logo.
#
# Usage: shell-test.sh <Beatloom executable> <resources folder> <folder for failure artifacts>

if [ $# -ne 3 ]; then
    echo "usage: $0 <Beatloom executable> <resources folder> <artifact folder>" >&2
    exit 2
fi

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

e2e_setup shell-test "$1" "$3"

readonly default_x=50 default_y=50
readonly move_x=200 move_y=120

# window_at <x> <y>: the client area has its size and sits at that place.
window_at ()
{
    read_geometry && [ "$width" = "$window_width" ] && [ "$height" = "$window_height" ] \
        && [ "$origin_x" = "$1" ] && [ "$origin_y" = "$2" ]
}

# expect_window_at <x> <y> <what>: waits for the place, then checks that it holds on while the
# start-up placement check sees it hold (half a second), and as long again.
expect_window_at ()
{
    if ! wait_until "$paint_timeout" window_at "$1" "$2"; then
        fail "$3: window ${width}x${height} at ($origin_x, $origin_y), expected ${window_width}x${window_height} at ($1, $2)"
        return 1
    fi

    if ! holds_for 1 window_at "$1" "$2"; then
        fail "$3: window moved on to ${width}x${height} at ($origin_x, $origin_y) after it was at ($1, $2)"
        return 1
    fi

    log "$3: window at ($1, $2)"
}

stored_position () { grep -o ' lastPosition="[^"]*"' "$settings" | sed 's/.*="\([^"]*\)"/\1/'; }

# quit_and_check_save <signal>: the program ends with status 0 and has rewritten the settings.
quit_and_check_save ()
{
    local inode_before inode_after
    inode_before="$(stat -c %i "$settings" 2>/dev/null)"

    quit_app "$1"
    [ -n "$app_status" ] || return 1
    [ "$app_status" -eq 0 ] || fail "Beatloom exited with status $app_status after SIG$1"

    inode_after="$(stat -c %i "$settings" 2>/dev/null)"
    if [ -z "$inode_after" ] || [ "$inode_after" = "$inode_before" ]; then
        fail "Settings.xml was not written after SIG$1"
    fi
}

set_stored_position ()
{
    sed -i "s/ lastPosition=\"[^\"]*\"/ lastPosition=\"$1\"/" "$settings"
    [ "$(stored_position)" = "$1" ] || die "could not store lastPosition \"$1\""
}

# --- A move right after start ---------------------------------------------------------------

# The program checks its window's place during about its first half second. The window is
# looked for without pause, and dragged by the title bar as soon as it stands at its place.
app_status="" window=""
"$app" >>"$work/app.log" 2>&1 &
app_pid=$!
log "Beatloom started (pid $app_pid), HOME=$HOME"

deadline=$(( $(date +%s) + window_timeout ))
until [ -n "$window" ] && window_at "$default_x" "$default_y"; do
    [ "$(date +%s)" -lt "$deadline" ] || die "no window at ($default_x, $default_y) within $window_timeout s"
    is_running "$app_pid" || die "Beatloom ended before its window appeared"
    [ -n "$window" ] || window="$(xdotool search --onlyvisible --name '^Beatloom$' 2>/dev/null | head -n 1)"
done

start_x="$origin_x" start_y="$origin_y"
grab_x=$((origin_x + 400)) grab_y=$((origin_y - 8))

# Pressed, moved in steps as a hand would, released.
xdotool mousemove --sync "$grab_x" "$grab_y" mousedown 1 || die "xdotool could not press on the title bar"
for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove --sync $((grab_x + move_x * step / 10)) $((grab_y + move_y * step / 10))
done
xdotool mouseup 1

log "dragged the window from ($start_x, $start_y) by ($move_x, $move_y)"
moved_x=$((start_x + move_x)) moved_y=$((start_y + move_y))
expect_window_at "$moved_x" "$moved_y" "moved at start"

# --- The version text stands clear of the logo ----------------------------------------------

# The lower right corner of the logo, around "v0.992", holds only the window background and
# the label's text colour (theme colour 9, as the logo): left of the text and above it there
# is background only. The window was dragged as soon as it stood, perhaps before it was drawn.
readonly c_mainBackground="42464B"
expect_screen version "$paint_timeout" "1188 60 $c_mainBackground left-of-version" \
    "1192 41 $c_mainBackground above-version-left" "1230 41 $c_mainBackground above-version-right" \
    || fail "logo drawn into the version corner"

# --- SIGTERM saves, and the next start opens where the window was -----------------------------

quit_and_check_save TERM
case "$(stored_position)" in
    "$moved_x $moved_y "*) log "stored place: $(stored_position)" ;;
    *) fail "lastPosition is \"$(stored_position)\", expected the moved place ($moved_x, $moved_y)" ;;
esac

start_app
expect_window_at "$moved_x" "$moved_y" "restart"
quit_and_check_save HUP

# --- Stored places the window cannot open at --------------------------------------------------

for position in "not a place" "300 -500 1250 725" "-1230 300 1250 725" "4000 3000 1250 725"; do
    set_stored_position "$position"
    start_app
    expect_window_at "$default_x" "$default_y" "lastPosition \"$position\""
    quit_app TERM
done

# --- A lock that cannot be taken -------------------------------------------------------------

rm -rf "$HOME/.config"
printf 'x' >"$HOME/.config"
: >"$work/app.log"
start_app
wait_until 10 grep -q "starting anyway" "$work/app.log" || fail "no word on stderr about the missing lock: $(cat "$work/app.log")"
quit_and_check_save TERM

[ "$failures" -eq 0 ] || exit 1
log "passed"
exit 0
