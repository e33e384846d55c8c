#!/usr/bin/env bash
# Kit rate of a run started with "START!" in the real window (Xvfb with openbox) against the
# headless runner on the same library and settings: a 250-kit MPC run and an "ALL" run of all
# five formats. The two programs take turns, each on a fresh copy of the same application data,
# and each is rated by its fastest turn, so that the load of a shared machine weighs on neither.
# Both are timed from the run's first log line to its closing line. Also how many kits a run
# makes after a click on "STOP!". Prints every turn and the window/headless ratios (1 means equal speed).
#
# Usage: bench/window-vs-headless.sh <build folder> [turns]
# BEATLOOM_BENCH_SCALE=small (or tiny) shrinks the library and the runs for a quick look.

if [ $# -lt 1 ]; then
    echo "usage: $0 <build folder> [turns]" >&2
    exit 2
fi

build="$(cd "$1" && pwd)"
turns="${2:-3}"

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/lib.sh"

setup="$build/bench/beatloom-bench-setup"
runner="$build/tools/beatloom-run"
[ -x "$setup" ] && [ -x "$runner" ] || { echo "build beatloom-bench-setup and beatloom-run first" >&2; exit 2; }

e2e_setup window-vs-headless "$build/src/Beatloom" "$build/bench/window-vs-headless"

library="$("$setup" library)" || die "could not make the library"
trap 'status=$?; rm -rf "$library"; (exit $status); cleanup' EXIT

case "${BEATLOOM_BENCH_SCALE:-}" in
    tiny)  kits=4 stop_after=2 ;;
    small) kits=30 stop_after=5 ;;
    *)     kits=250 stop_after=10 ;;
esac

readonly start_button="770 654" stop_button="860 654"

now () { date +%s%N; }
log_of () { echo "$1/Documents/Fernhollow/Beatloom/log.txt"; }
made () { tr -d '\r' <"$(log_of "$1")" 2>/dev/null | sed -n 's/^\(Manually Stopped\. \)\{0,1\}\([0-9]*\) PRESETS CREATED!$/\2/p' | tail -n 1; }
mpc_kits () { find "$1/out/mpc" -name '*.xpm' 2>/dev/null | wc -l; }

fresh_home ()
{
    rm -rf "$1"
    mkdir -p "$1"
    "$setup" home "$1" "$library" "$2" "$3" || die "could not prepare $1"
}

# Both programs are timed from the run's first log line to its closing line: the runner prints
# the lines the log view would show, so its first output byte marks the start (its exit, a
# moment after the closing line, the end). The window's "log.txt" is watched by one process,
# started before the click, that looks every 20 ms: a watch that started programs of its own
# at every look (tail, grep, sleep: 150 a second) took processor time from the run it timed
# and made the window look 10 to 20% slower than it is.
watch_log ()
{
    python3 - "$@" <<'PY'
import os, sys, time

log, ready = sys.argv[1], sys.argv[2]
open(ready, "w").close()
start, deadline = None, time.time() + 900

while True:
    try:
        size = os.stat(log).st_size
    except OSError:
        size = 0

    if start is None and size > 0:
        start = time.time()

    if start is not None:
        with open(log, "rb") as f:
            f.seek(max(0, size - 300))
            if b" PRESETS CREATED!" in f.read():
                print(start, time.time())
                break

    if time.time() > deadline:
        sys.exit("no closing line in log.txt within 900 s")

    time.sleep(0.02)
PY
}

# headless <kits> <formats>: sets kits_made and run_ms
headless ()
{
    local home="$work/headless" start="" first
    fresh_home "$home" "$1" "$2"

    {
        IFS= read -r -n 1 first
        start="$EPOCHREALTIME"
        cat >/dev/null
    } < <(HOME="$home" "$runner" --app-data "$(dirname "$(log_of "$home")")")

    [ -n "$start" ] && [ -n "$(made "$home")" ] || die "the headless run failed"
    kits_made="$(made "$home")" run_ms="$(milliseconds "$start" "$EPOCHREALTIME")"
}

# window <kits> <formats>: sets kits_made and run_ms
window ()
{
    local start="" end log
    fresh_home "$HOME" "$1" "$2"
    log="$(log_of "$HOME")"
    start_app
    wait_until "$paint_timeout" window_placed || die "the window did not settle at its place and size"
    sleep 1

    # xdotool's synchronous move waits for a motion event, which never comes when the pointer
    # already rests on the button from the turn before.
    xdotool mousemove 0 0
    rm -f "$work/watching"
    watch_log "$log" "$work/watching" >"$work/run-times" &
    local watcher=$!
    wait_until 10 test -e "$work/watching" || die "the log watch did not start"
    click $start_button
    wait "$watcher" || die "the log watch failed"
    read -r start end <"$work/run-times"
    take_shot "window-$2"
    quit_app INT
    kits_made="$(made "$HOME")" run_ms="$(milliseconds "$start" "$end")"
}

milliseconds () { awk -v a="$1" -v b="$2" 'BEGIN { printf "%d", (b - a) * 1000 }'; }

# stop_run <kits after which to click STOP!>: an "ALL" run in the window; sets at_stop and
# window_kits.
stop_run ()
{
    fresh_home "$HOME" -1 all
    start_app
    wait_until "$paint_timeout" window_placed || die "the window did not settle at its place and size"
    sleep 1
    xdotool mousemove 0 0
    click $start_button
    wait_until 600 eval '[ "$(mpc_kits "$HOME")" -ge '"$1"' ]' || die "the run made fewer than $1 kits"
    click $stop_button
    at_stop="$(mpc_kits "$HOME")"
    wait_until 600 eval '[ -n "$(made "$HOME")" ]' || die "the stopped run did not close"
    window_kits="$(made "$HOME")"
    quit_app INT
}

ratio () { awk -v wk="$1" -v wms="$2" -v hk="$3" -v hms="$4" 'BEGIN { printf "%.3f", (wk / wms) / (hk / hms) }'; }

# faster <best so far as "kits ms", or empty> <kits> <ms>: the faster of the two by kit rate
faster ()
{
    if [ -z "$1" ] || awk -v best="$1" -v k="$2" -v ms="$3" 'BEGIN { split (best, b, " "); exit ! (k / ms > b[1] / b[2]) }'; then
        echo "$2 $3"
    else
        echo "$1"
    fi
}

for run in "$kits mpc" "-1 all"; do
    read -r amount formats <<<"$run"
    best_headless="" best_window=""

    for ((i = 1; i <= turns; i++)); do
        headless "$amount" "$formats"
        echo "turn $i $formats headless: $kits_made kits in $run_ms ms"
        best_headless="$(faster "$best_headless" "$kits_made" "$run_ms")"

        window "$amount" "$formats"
        echo "turn $i $formats window: $kits_made kits in $run_ms ms"
        best_window="$(faster "$best_window" "$kits_made" "$run_ms")"
    done

    echo "RESULT $formats: headless $best_headless ms, window $best_window ms (kits made, fastest turn); window/headless kit-rate ratio $(ratio $best_window $best_headless)"
done

stop_run "$stop_after"
echo "RESULT STOP! clicked at $at_stop kits, run ended with $window_kits kits ($(( window_kits - at_stop )) after the click)"

exit 0
