#!/usr/bin/env bash
# Starts the built application on a private X server with a window manager, in a HOME of
# its own, and checks what a user sees and what is left on disk: the installed application
# data, "Version.txt" and "Settings.xml", the window, its colours, a page switch by mouse
# click, and the save when the program is interrupted.
#
# Usage: app-window-test.sh <Beatloom executable> <resources folder> <folder for failure artifacts>
#
# Everything it starts (Xvfb, openbox, the application) it stops again by PID, also when a
# check fails or the test is interrupted. On failure the screenshots, logs and the settings
# file are kept in the artifact folder.

# Most functions run from traps or through wait_until, which shellcheck cannot follow.
# shellcheck disable=SC2317

set -uo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 <Beatloom executable> <resources folder> <artifact folder>" >&2
    exit 2
fi

app="$1"
resources="$2"
artifacts="$3"

# 0.992 as major x 65536 + minor x 256 + build.
readonly expected_version="253952"
readonly xml_declaration='<?xml version="1.0" encoding="UTF-8"?>'

# Client-window layout of the main component.
readonly window_width=1250 window_height=725
readonly c_mainBackground="42464B" c_panelBackground="485360" c_buttonOff="323232" c_buttonOn="FFFBFB"
readonly colour_tolerance=10

# Bounds, in seconds, generous for a loaded two-core machine.
readonly window_timeout=60 paint_timeout=20 exit_timeout=10

failures=0
xvfb_pid="" openbox_pid="" app_pid=""
app_status=""
work="$(mktemp -d "${TMPDIR:-/tmp}/beatloom-e2e.XXXXXX")"
export HOME="$work/home"
mkdir -p "$HOME"
unset XAUTHORITY WAYLAND_DISPLAY

data="$HOME/Documents/Fernhollow/Beatloom"
settings="$data/Settings.xml"

log ()  { echo "app-window-test: $*"; }
fail () { echo "app-window-test: FAIL: $*" >&2; failures=$((failures + 1)); }
die ()  { fail "$*"; exit 1; }

# A child that has ended but is not yet reaped still answers kill -0, so read its state.
is_running ()
{
    local stat
    stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
    stat="${stat##*) }"
    [ "${stat%% *}" != "Z" ]
}

# wait_until <seconds> <command...>: polls the command every 0.2 s until it succeeds.
wait_until ()
{
    local deadline=$(( $(date +%s%N) + $1 * 1000000000 ))
    shift

    until "$@"; do
        [ "$(date +%s%N)" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}

stop_pid ()
{
    local pid="$1"
    [ -n "$pid" ] || return 0

    if is_running "$pid"; then
        kill -TERM "$pid" 2>/dev/null
        wait_until 5 eval "! is_running $pid" || kill -KILL "$pid" 2>/dev/null
    fi

    wait "$pid" 2>/dev/null
}

keep_artifacts ()
{
    mkdir -p "$artifacts" || return
    cp -f "$work"/*.png "$work"/*.log "$artifacts"/ 2>/dev/null
    [ -f "$settings" ] && cp -f "$settings" "$artifacts"/
    log "screenshots and logs kept in $artifacts"
}

cleanup ()
{
    local status=$?
    trap - EXIT HUP INT TERM

    [ -z "$app_status" ] && stop_pid "$app_pid"
    stop_pid "$openbox_pid"
    stop_pid "$xvfb_pid"

    if [ "$status" -ne 0 ] || [ "$failures" -ne 0 ]; then
        for f in "$work"/*.log; do
            [ -s "$f" ] && { echo "--- $(basename "$f")"; tail -n 40 "$f"; }
        done >&2
        keep_artifacts
        status=1
    fi

    rm -rf "$work"
    exit "$status"
}

trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

for tool in Xvfb openbox xdotool xwininfo xprop import cmp; do
    command -v "$tool" >/dev/null || die "'$tool' is missing (scripts/setup installs it)"
done

# The first convert on PATH may be a wrapper of something else; take ImageMagick's own.
magick=""
for candidate in magick /usr/bin/convert convert; do
    if command -v "$candidate" >/dev/null && "$candidate" -version 2>/dev/null | grep -q ImageMagick; then
        magick="$candidate"
        break
    fi
done
[ -n "$magick" ] || die "ImageMagick's convert is missing (scripts/setup installs imagemagick)"

[ -x "$app" ] || die "no executable at $app"
rm -f "$artifacts"/*.png "$artifacts"/*.log "$artifacts"/Settings.xml 2>/dev/null

# --- X server and window manager -----------------------------------------------------------

# These end a wait as soon as there is an answer: the program is ready, or it has ended.
xvfb_settled ()
{
    grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null || ! is_running "$xvfb_pid"
}

openbox_settled ()
{
    ! is_running "$openbox_pid" || xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# start_x <display number>: Xvfb on that display, then openbox on it; false, with nothing
# left running, when either does not come up.
start_x ()
{
    local number="$1"

    : >"$work/display"
    # With -displayfd the server writes the number once it accepts connections.
    Xvfb ":$number" -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp \
        3>"$work/display" >>"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!

    if ! wait_until 20 xvfb_settled || ! grep -q "^$number\$" "$work/display"; then
        log "Xvfb did not start on :$number"
        stop_pid "$xvfb_pid"
        xvfb_pid=""
        return 1
    fi

    export DISPLAY=":$number"
    openbox >>"$work/openbox.log" 2>&1 &
    openbox_pid=$!

    if ! wait_until 20 openbox_settled || ! is_running "$openbox_pid"; then
        log "openbox did not take over :$number"
        stop_pid "$openbox_pid"
        stop_pid "$xvfb_pid"
        openbox_pid="" xvfb_pid=""
        return 1
    fi

    log "Xvfb on $DISPLAY (pid $xvfb_pid), openbox (pid $openbox_pid)"
}

# Display numbers from a spread-out start, clear of the low ones other tools pick by habit;
# one taken meanwhile only costs an attempt.
number=$(( 100 + $$ % 800 ))
started=""

for attempt in 1 2 3 4 5 6; do
    while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do
        number=$((number + 1))
    done

    if start_x "$number"; then
        started=yes
        break
    fi

    number=$((number + 1))
done

[ -n "$started" ] || die "could not start Xvfb and openbox after $attempt attempts"

# --- Application start -------------------------------------------------------------------

"$app" >"$work/app.log" 2>&1 &
app_pid=$!
log "Beatloom started (pid $app_pid), HOME=$HOME"

window=""
find_window ()
{
    if ! is_running "$app_pid"; then
        wait "$app_pid"
        app_status=$?
        die "Beatloom ended with status $app_status before its window appeared"
    fi
    window="$(xdotool search --onlyvisible --name '^Beatloom$' 2>/dev/null | head -n 1)"
    [ -n "$window" ]
}
wait_until "$window_timeout" find_window || die "no visible window named Beatloom within $window_timeout s"

shot=""

# take_shot <name>: a screenshot of the whole screen as <name>.png; a retry replaces it.
take_shot ()
{
    shot="$work/$1.png"
    import -window root "$shot" 2>>"$work/import.log"
}

origin_x="" origin_y="" width="" height=""

# xdotool's getwindowgeometry counts the frame offset twice under a reparenting window
# manager; xwininfo reports the client area's absolute position.
read_geometry ()
{
    local geometry
    geometry="$(xwininfo -id "$window" 2>/dev/null)" || return 1
    origin_x="$(sed -n 's/^ *Absolute upper-left X: *\(-\{0,1\}[0-9]*\)$/\1/p' <<<"$geometry")"
    origin_y="$(sed -n 's/^ *Absolute upper-left Y: *\(-\{0,1\}[0-9]*\)$/\1/p' <<<"$geometry")"
    width="$(sed -n 's/^ *Width: *\([0-9]*\)$/\1/p' <<<"$geometry")"
    height="$(sed -n 's/^ *Height: *\([0-9]*\)$/\1/p' <<<"$geometry")"
    [ -n "$origin_x" ] && [ -n "$origin_y" ] && [ -n "$width" ] && [ -n "$height" ]
}

# 50, 50 is the position a first start stores.
window_placed ()
{
    read_geometry && [ "$width" = "$window_width" ] && [ "$height" = "$window_height" ] \
        && [ "$origin_x" = 50 ] && [ "$origin_y" = 50 ]
}

# The window is mapped at the framework's minimum size and moved and resized just after.
# When the window manager is starved of CPU the framework can settle on a stale
# geometry (the minimum 128x128, the stored 1250x765, or the frame's offset as position).
sized=yes

if ! wait_until "$paint_timeout" window_placed; then
    read_geometry || die "could not read the geometry of window $window"

    if [ "$width" != "$window_width" ] || [ "$height" != "$window_height" ]; then
        take_shot geometry
        fail "window is ${width}x${height} after $paint_timeout s, expected ${window_width}x${window_height}; screen checks skipped (geometry.png)"
        sized=""
    fi

    if [ "$origin_x" != 50 ] || [ "$origin_y" != 50 ]; then
        fail "window's client area is at ($origin_x, $origin_y) after $paint_timeout s, expected (50, 50)"
    fi
fi

log "window $window: client area ${width}x${height} at ($origin_x, $origin_y)"

# --- Installed application data ----------------------------------------------------------

shipped=(
    "Templates/MPC/000 Default Template.xpm"
    "Templates/Ableton Live/000 Default Template.adg"
    "Templates/Speedrum/000 Default Template.speedkit"
    "Templates/Tal-Drum/000 Default Template.taldrum"
    "Templates/Sitala/000 Default Template.sitala"
    "Presets/Default Backup.blp"
    "Default.blp"
    "Themes/Blue.blt" "Themes/Oats.blt" "Themes/Black.blt" "Themes/Black and White.blt"
    "Themes/Green.blt" "Themes/Default Theme.blt" "Themes/Grey.blt" "Themes/Light Grey.blt"
    "Themes/Goldy.blt" "Themes/Bluey Grey.blt"
    "Pad Labels/Basic.bll"
    "Resources/Logo.svg"
    "wordList.txt"
    "Manual/Beatloom Manual.pdf"
)

for name in "${shipped[@]}"; do
    if [ ! -f "$data/$name" ]; then
        fail "not installed: $name"
    elif ! cmp -s "$data/$name" "$resources/$name"; then
        fail "installed $name differs from $resources/$name"
    fi
done

if [ -e "$data/__MACOSX" ]; then
    fail "__MACOSX was left in the application data"
fi

if [ ! -f "$data/Version.txt" ]; then
    fail "Version.txt is missing"
elif ! cmp -s "$data/Version.txt" <(printf '%s' "$expected_version"); then
    fail "Version.txt is not exactly \"$expected_version\" without line end; bytes:"
    od -c "$data/Version.txt" | head -n 5 >&2
fi

# check_settings_format <file>: XML declaration, blank line, CR LF line ends only.
check_settings_format ()
{
    local file="$1" text lines

    [ -s "$file" ] || { fail "$file is missing or empty"; return; }

    text="$(LC_ALL=C; cat "$file"; printf x)"
    text="${text%x}"

    [[ "$text" == "$xml_declaration"$'\r\n\r\n<'* ]] \
        || fail "$(basename "$file") does not start with the XML declaration and a blank line: $(head -c 60 "$file" | od -c | head -n 4)"

    lines="${text//$'\r\n'/}"
    if [[ "$lines" == *$'\r'* || "$lines" == *$'\n'* ]]; then
        fail "$(basename "$file") has line ends other than CR LF"
    fi
}

check_settings_format "$settings"

# --- Screen checks -----------------------------------------------------------------------

# Points in client coordinates, with the colour each must show and what it is.
readonly background_points=(
    "5 400 $c_mainBackground window-background-left-margin"
    "620 719 $c_mainBackground window-background-below-page"
    "300 400 $c_panelBackground page-background"
    "1200 650 $c_panelBackground page-background-lower-right"
)

# Left and right of each button, clear of its centred text.
pads_points ()    { echo "108 74 $1 PADS-button-left"; echo "196 74 $1 PADS-button-right"; }
folders_points () { echo "228 74 $1 FOLDERS-button-left"; echo "316 74 $1 FOLDERS-button-right"; }

channel_close ()
{
    local d=$(( 16#$1 - 16#$2 ))
    [ "${d#-}" -le "$colour_tolerance" ]
}

colour_close ()
{
    channel_close "${1:0:2}" "${2:0:2}" && channel_close "${1:2:2}" "${2:2:2}" && channel_close "${1:4:2}" "${2:4:2}"
}

mismatches=()

# check_points <point...>: reads every point from the current screenshot in one call;
# succeeds when all match, leaving the differences in mismatches.
check_points ()
{
    local format="" point x y expected what i=0 actual
    local -a points=("$@") found

    for point in "${points[@]}"; do
        read -r x y expected what <<<"$point"
        format+="%[hex:p{$((origin_x + x)),$((origin_y + y))}]\n"
    done

    mapfile -t found < <("$magick" "$shot" -format "$format" info: 2>>"$work/import.log")
    mismatches=()

    for point in "${points[@]}"; do
        read -r x y expected what <<<"$point"
        actual="${found[$i]:-none}"
        i=$((i + 1))
        colour_close "${actual:0:6}" "$expected" \
            || mismatches+=("$what at ($x, $y): #${actual:0:6}, expected #$expected")
    done

    [ ${#mismatches[@]} -eq 0 ]
}

# shot_matches <name> <point...>
shot_matches ()
{
    take_shot "$1" && check_points "${@:2}"
}

# expect_screen <name> <seconds> <point...>: takes screenshots until every point shows its
# colour; repainting after a change is asynchronous, so only the last shot decides.
expect_screen ()
{
    local name="$1" seconds="$2"
    shift 2

    if wait_until "$seconds" shot_matches "$name" "$@"; then
        log "$name: all points as expected ($(basename "$shot"))"
        return 0
    fi

    fail "$name: colours differ after $seconds s ($(basename "$shot")):"
    printf '    %s\n' "${mismatches[@]}" >&2
    return 1
}

clicked=""

if [ -n "$sized" ]; then
    # Let the first paint land before the first look.
    sleep 0.5

    mapfile -t start_points < <(printf '%s\n' "${background_points[@]}"; pads_points "$c_buttonOn"; folders_points "$c_buttonOff")
    expect_screen start "$paint_timeout" "${start_points[@]}"

    # Click FOLDERS, then move the pointer onto the page so that no button is drawn hovered.
    if xdotool mousemove --sync $((origin_x + 272)) $((origin_y + 74)) click 1; then
        clicked=yes
    else
        fail "xdotool could not click FOLDERS"
    fi

    xdotool mousemove --sync $((origin_x + 600)) $((origin_y + 400)) || fail "xdotool could not move the pointer"

    mapfile -t folders_shown < <(printf '%s\n' "${background_points[@]}"; pads_points "$c_buttonOff"; folders_points "$c_buttonOn")
    expect_screen folders "$paint_timeout" "${folders_shown[@]}"
fi

# --- Interrupt and exit save ---------------------------------------------------------------

# Settings are written to a new file that replaces the old one, so a save shows as a new inode.
inode_before="$(stat -c %i "$settings" 2>/dev/null)"

is_running "$app_pid" || die "Beatloom ended before it was interrupted"
kill -INT "$app_pid"

if wait_until "$exit_timeout" eval "! is_running $app_pid"; then
    wait "$app_pid"
    app_status=$?
    [ "$app_status" -eq 0 ] || fail "Beatloom exited with status $app_status after SIGINT"
    log "Beatloom exited with status $app_status after SIGINT"
else
    fail "Beatloom did not exit within $exit_timeout s of SIGINT"
fi

if [ -n "$app_status" ]; then
    inode_after="$(stat -c %i "$settings" 2>/dev/null)"
    if [ -z "$inode_after" ] || [ "$inode_after" = "$inode_before" ]; then
        fail "Settings.xml was not written at exit"
    fi

    check_settings_format "$settings"

    if [ -n "$clicked" ] && ! grep -q ' currentPanel="0"' "$settings"; then
        fail "Settings.xml does not hold the page chosen by the click: $(grep -o 'currentPanel="[^"]*"' "$settings")"
    fi

    if grep -q "Leaked objects detected" "$work/app.log"; then
        fail "Beatloom reported leaked objects"
    fi
fi

[ "$failures" -eq 0 ] || exit 1
log "passed"
exit 0
