# Shared by the end-to-end tests: a private X server with a window manager, the built
# program in a HOME of its own, screenshots with pixel checks, and clicks in the window's
# client coordinates. A test sources this file and calls e2e_setup first.
#
# Everything it starts (Xvfb, openbox, the application) it stops again by PID, also when a
# check fails or the test is interrupted. On failure the screenshots, logs and the settings
# file are kept in the artifact folder.

# Most functions run from traps or through wait_until, which shellcheck cannot follow.
# shellcheck disable=SC2317,SC2034

set -uo pipefail

# Client-window layout of the main component.
readonly window_width=1250 window_height=725
readonly colour_tolerance=10

# Bounds, in seconds, generous for a loaded two-core machine.
readonly window_timeout=60 paint_timeout=30 exit_timeout=30

failures=0
xvfb_pid="" openbox_pid="" app_pid=""
app_status=""
e2e_name="e2e" app="" artifacts="" work="" data="" settings="" magick=""

log ()  { echo "$e2e_name: $*"; }
fail () { echo "$e2e_name: FAIL: $*" >&2; failures=$((failures + 1)); }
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

# holds_for <seconds> <command...>: the command keeps succeeding, polled every 0.2 s, for
# that long; false as soon as it fails. For what must stay as it is, not for waiting.
holds_for ()
{
    local deadline=$(( $(date +%s%N) + $1 * 1000000000 ))
    shift

    while "$@"; do
        [ "$(date +%s%N)" -lt "$deadline" ] || return 0
        sleep 0.2
    done

    return 1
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

# e2e_setup <name> <Beatloom executable> <artifact folder>: a work folder with a HOME of
# its own, the tools checked, and Xvfb with openbox running on a free display.
e2e_setup ()
{
    e2e_name="$1" app="$2" artifacts="$3"
    work="$(mktemp -d "${TMPDIR:-/tmp}/beatloom-e2e.XXXXXX")"
    export HOME="$work/home"
    mkdir -p "$HOME"
    unset XAUTHORITY WAYLAND_DISPLAY
    data="$HOME/Documents/Fernhollow/Beatloom"
    settings="$data/Settings.xml"

    trap cleanup EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM

    local tool candidate
    for tool in Xvfb openbox xdotool xwininfo xprop import cmp; do
        command -v "$tool" >/dev/null || die "'$tool' is missing (scripts/setup installs it)"
    done

    # The first convert on PATH may be a wrapper of something else; take ImageMagick's own.
    for candidate in magick /usr/bin/convert convert; do
        if command -v "$candidate" >/dev/null && "$candidate" -version 2>/dev/null | grep -q ImageMagick; then
            magick="$candidate"
            break
        fi
    done
    [ -n "$magick" ] || die "ImageMagick's convert is missing (scripts/setup installs imagemagick)"

    [ -x "$app" ] || die "no executable at $app"
    rm -f "$artifacts"/*.png "$artifacts"/*.log "$artifacts"/Settings.xml 2>/dev/null

    # Display numbers from a spread-out start, clear of the low ones other tools pick by
    # habit; one taken meanwhile only costs an attempt.
    local number=$(( 100 + $$ % 800 )) attempt
    for attempt in 1 2 3 4 5 6; do
        while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do
            number=$((number + 1))
        done

        start_x "$number" && return 0
        number=$((number + 1))
    done

    die "could not start Xvfb and openbox after $attempt attempts"
}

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

# start_app: starts the program (its output goes to app.log) and waits for its window.
start_app ()
{
    app_status="" window=""
    # The pointer starts at the screen's centre, over the window: a tooltip shown there
    # would lie over what the checks look at.
    xdotool mousemove 1599 999 2>>"$work/xdotool.log"
    "$app" >>"$work/app.log" 2>&1 &
    app_pid=$!
    log "Beatloom started (pid $app_pid), HOME=$HOME"
    wait_until "$window_timeout" find_window || die "no visible window named Beatloom within $window_timeout s"
}

shot=""

# take_shot <name>: a screenshot of the whole screen as <name>.png; a retry replaces it.
take_shot ()
{
    shot="$work/$1.png"
    import -window root "$shot" 2>>"$work/import.log"
}

origin_x="" origin_y="" width="" height=""

# window_geometry <window id>: prints "x y width height" of its client area. xdotool's
# getwindowgeometry counts the frame offset twice under a reparenting window manager;
# xwininfo reports the client area's absolute position.
window_geometry ()
{
    local geometry x y w h
    geometry="$(xwininfo -id "$1" 2>/dev/null)" || return 1
    x="$(sed -n 's/^ *Absolute upper-left X: *\(-\{0,1\}[0-9]*\)$/\1/p' <<<"$geometry")"
    y="$(sed -n 's/^ *Absolute upper-left Y: *\(-\{0,1\}[0-9]*\)$/\1/p' <<<"$geometry")"
    w="$(sed -n 's/^ *Width: *\([0-9]*\)$/\1/p' <<<"$geometry")"
    h="$(sed -n 's/^ *Height: *\([0-9]*\)$/\1/p' <<<"$geometry")"
    [ -n "$x" ] && [ -n "$y" ] && [ -n "$w" ] && [ -n "$h" ] && echo "$x $y $w $h"
}

read_geometry ()
{
    local geometry
    geometry="$(window_geometry "$window")" || return 1
    read -r origin_x origin_y width height <<<"$geometry"
}

window_sized ()
{
    read_geometry && [ "$width" = "$window_width" ] && [ "$height" = "$window_height" ]
}

# A first start (no stored place) puts the window at (50, 50): clicks are aimed once it is there.
window_placed ()
{
    window_sized && [ "$origin_x" = 50 ] && [ "$origin_y" = 50 ]
}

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

# wait_painted [colour]: the window has drawn its background (the default theme's unless
# given), so its components exist and take clicks.
wait_painted ()
{
    expect_screen painted "$paint_timeout" "5 400 ${1:-42464B} window-background" || exit 1
}

# region_digest <x> <y> <width> <height>: a digest of that client area in the current
# screenshot, to see whether what it shows has changed.
region_digest ()
{
    "$magick" "$shot" -crop "$3x$4+$((origin_x + $1))+$((origin_y + $2))" +repage -depth 8 rgb:- 2>>"$work/import.log" \
        | md5sum | cut -d' ' -f1
}

region_differs () { take_shot "$1" && [ "$(region_digest "${@:3}")" != "$2" ]; }

# expect_change <name> <seconds> <digest before> <x> <y> <width> <height>: takes screenshots
# until that client area shows something other than it did before.
expect_change ()
{
    if wait_until "$2" region_differs "$1" "$3" "${@:4}"; then
        log "$1: the area at ($4, $5) changed ($(basename "$shot"))"
        return 0
    fi

    fail "$1: the area at ($4, $5), $6x$7, still shows what it did after $2 s ($(basename "$shot"))"
    return 1
}

# The status line above the pages, in client coordinates.
readonly status_line="110 18 880 18"

# status_width: how wide the status line's text is in the current screenshot, in pixels.
status_width ()
{
    local x y w h
    read -r x y w h <<<"$status_line"
    "$magick" "$shot" -crop "${w}x${h}+$((origin_x + x))+$((origin_y + y))" +repage \
        -fuzz 20% -trim -format '%w' info: 2>>"$work/import.log"
}

# click <x> <y> [button]: a click at client coordinates of the main window.
click ()
{
    xdotool mousemove --sync $((origin_x + $1)) $((origin_y + $2)) click "${3:-1}"
}

# neutral: the pointer onto a spot where nothing is drawn hovered; a script may define its own.
neutral () { xdotool mousemove --sync $((origin_x + 600)) $((origin_y + 30)); }

# clicking_until <clicks> <seconds> <x> <y> <command...>: clicks (once or more, as a double
# click) at client coordinates, moves the pointer aside and waits for the command to succeed,
# clicking again while it does not, within that many seconds: the window can lose a click that
# comes while it is busy. The command reads the state the click leads to, not a change, so
# that a click taken late and then repeated still ends there. The first wait is a fifth of the
# time, then each is twice the last: a slow answer is seldom taken for a lost click.
clicking_until ()
{
    local clicks="$1" x="$3" y="$4" patience=$(( $2 / 5 > 2 ? $2 / 5 : 2 ))
    local deadline=$(( $(date +%s%N) + $2 * 1000000000 ))
    shift 4

    while :; do
        xdotool mousemove --sync $((origin_x + x)) $((origin_y + y)) click --repeat "$clicks" --delay 80 1 && neutral
        wait_until "$patience" "$@" && return 0
        [ "$(date +%s%N)" -lt "$deadline" ] || return 1
        log "the click at ($x, $y) shows no effect after $patience s; once more" >&2
        patience=$((patience * 2))
    done
}

# click_until <seconds> <x> <y> <command...>, double_click_until <seconds> <x> <y> <command...>
click_until ()        { clicking_until 1 "$@"; }
double_click_until () { clicking_until 2 "$@"; }

# click_expecting <name> <x> <y> <point...>: clicks until the screen shows every point in its
# colour, and tells as expect_screen does.
click_expecting ()
{
    local name="$1" x="$2" y="$3"
    shift 3
    click_until "$paint_timeout" "$x" "$y" shot_matches "$name" "$@"
    expect_screen "$name" "$paint_timeout" "$@"
}

# start_run <x> <y> [clicks]: clicks START! there (twice for a double click) until the run
# has begun, within paint_timeout: a run empties "log.txt" first. A click while a run is asked
# for or going starts no other.
log_digest=""
log_changed () { [ "$(md5sum <"$data/log.txt" 2>/dev/null | cut -d' ' -f1)" != "$log_digest" ]; }
start_run ()
{
    log_digest="$(md5sum <"$data/log.txt" 2>/dev/null | cut -d' ' -f1)"
    clicking_until "${3:-1}" "$paint_timeout" "$1" "$2" log_changed || die "START! began no run within $paint_timeout s"
}

# menu_picked <name> <closed digest> <menu area> <command...>: a fresh screenshot shows the menu
# closed, and the command succeeds.
menu_picked ()
{
    local name="$1" closed="$2" area="$3"
    shift 3
    # shellcheck disable=SC2086
    ! region_differs "$name" "$closed" $area && "$@"
}

# pick_from_menu <name> <opener> <item> <menu area> <command...>: opens a pop-up menu with a
# click on the opener ("x y", or "x y button") and clicks the item ("x y") until the menu has
# closed and the command succeeds, within twice paint_timeout. The menu area ("x y width
# height", client coordinates) shows something else while the menu is open. The menu lets a
# release go that comes within a moment of its opening, and the window can lose a click while
# it is busy: the item is clicked again while the menu stays open, and the menu opened again
# once it has closed without the pick taking effect.
pick_from_menu ()
{
    local name="$1" opener="$2" item="$3" area="$4" closed
    local deadline=$(( $(date +%s%N) + 2 * paint_timeout * 1000000000 ))
    shift 4

    neutral
    take_shot "$name-closed" || return 1
    # shellcheck disable=SC2086
    closed="$(region_digest $area)"

    # shellcheck disable=SC2086
    while :; do
        if ! region_differs "$name-open" "$closed" $area; then
            click $opener && neutral
            wait_until 5 region_differs "$name-open" "$closed" $area || log "$name: the menu did not open; once more"
        fi

        if region_differs "$name-open" "$closed" $area; then
            click $item && neutral
            if wait_until 3 menu_picked "$name" "$closed" "$area" "$@"; then
                log "$name: picked ($(basename "$shot"))"
                return 0
            fi
            log "$name: no effect of the pick yet; once more"
        fi

        if [ "$(date +%s%N)" -ge "$deadline" ]; then
            fail "$name: the pick from the menu showed no effect after $((2 * paint_timeout)) s ($(basename "$shot"))"
            return 1
        fi
    done
}

# quit_app <signal>: sends the signal and waits for the program to end; app_status holds
# its exit status afterwards (empty when it did not end within exit_timeout).
quit_app ()
{
    is_running "$app_pid" || die "Beatloom ended before it was asked to quit"
    kill "-$1" "$app_pid"

    if wait_until "$exit_timeout" eval "! is_running $app_pid"; then
        wait "$app_pid"
        app_status=$?
        log "Beatloom exited with status $app_status after SIG$1"
    else
        fail "Beatloom did not exit within $exit_timeout s of SIG$1"
    fi
}

# le <value> <bytes>: the value as little-endian bytes.
le ()
{
    local value="$1" i bytes=""
    for ((i = 0; i < $2; i++)); do
        bytes+="\\x$(printf %02x $(( (value >> (8 * i)) & 255 )))"
    done
    printf "%b" "$bytes"
}

# make_wav <file> <frames>: 16-bit mono at 44.1 kHz of noise.
make_wav ()
{
    local bytes=$(( $2 * 2 ))
    {
        printf 'RIFF'; le $((36 + bytes)) 4; printf 'WAVEfmt '; le 16 4; le 1 2; le 1 2
        le 44100 4; le 88200 4; le 2 2; le 16 2; printf 'data'; le "$bytes" 4
        head -c "$bytes" /dev/urandom
    } >"$1"
}
