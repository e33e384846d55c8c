#!/usr/bin/env bash
# Takes the manual's pictures of the real window: starts the built program on a private X
# server with a window manager, in a HOME of its own that holds a small demo library of
# generated WAV files, shows each page by clicking its button and saves the window's client
# area as a small PNG under resources/manual-source/pictures/.
#
# Usage: make-manual-pictures.sh <Beatloom executable>
#
# Builds nothing: build the program first (cmake --build build), then run
#   resources/scripts/make-manual-pictures.sh build/src/Beatloom
# and rebuild the PDF with make-manual.sh. Needs what the end-to-end tests need (Xvfb,
# openbox, xdotool, ImageMagick) and python3.

if [ $# -ne 1 ]; then
    echo "usage: $0 <Beatloom executable>" >&2
    exit 2
fi

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
pictures="$repo/resources/manual-source/pictures"
app_path="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"

# The pictures show a plausible user's home. Run as root, the script runs itself again in a
# mount namespace of its own, where /home is an empty tmpfs that holds only /home/alex; the
# real /home is never touched. Otherwise the home is a temporary folder.
picture_home="/home/alex"

if [ -z "${BEATLOOM_PICTURE_HOME:-}" ] && [ "$(id -u)" = 0 ] && command -v unshare >/dev/null; then
    exec unshare --mount --propagation private \
        env BEATLOOM_PICTURE_HOME="$picture_home" bash -c \
        'mount -t tmpfs tmpfs /home && mkdir -p "$BEATLOOM_PICTURE_HOME" && exec bash "$0" "$@"' "$0" "$@"
fi

# shellcheck source=tests/e2e/lib.sh
source "$repo/tests/e2e/lib.sh"

e2e_setup manual-pictures "$app_path" "${TMPDIR:-/tmp}/beatloom-manual-pictures"

if [ -n "${BEATLOOM_PICTURE_HOME:-}" ]; then
    export HOME="$BEATLOOM_PICTURE_HOME"
    data="$HOME/Documents/Fernhollow/Beatloom"
    settings="$data/Settings.xml"
fi
command -v python3 >/dev/null || die "python3 is needed for the demo library"

# Page buttons, in window coordinates (their centres).
readonly button_y=74
declare -A page_x=([FOLDERS]=272 [PARAMS]=392 [PRESETS]=512 [PROCESS]=632 [PADS]=152 [SETTINGS]=752)

# --- A first start installs the application data and writes Settings.xml -----------------

start_app
wait_until "$paint_timeout" window_sized || die "the window did not take its size"
sleep 1
quit_app INT
[ -s "$settings" ] || die "the first start left no Settings.xml"

# --- Demo library and settings --------------------------------------------------------------

library="$HOME/Music/Drum Library"

python3 - "$library" "$settings" "$HOME/Documents" <<'PYTHON' || die "could not prepare the demo library"
import math, random, struct, sys, wave
import xml.etree.ElementTree as ET
from pathlib import Path

library, settings, documents = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
rng = random.Random(7)

# folder, number of samples, pads (1 to 16) it feeds
folders = [
    ("Kicks", 14, [1, 5]),
    ("Snares", 12, [2]),
    ("Snares Layered", 8, [2]),
    ("Hats Closed", 16, [3]),
    ("Hats Open", 9, [4]),
    ("Claps", 10, [6]),
    ("Rims", 6, [7]),
    ("Cymbals", 7, [8]),
    ("Toms", 12, [9, 10, 11]),
    ("Percussion", 15, [12, 13, 14]),
    ("FX", 8, [15, 16]),
]

def write_wav(path, seconds, pitch, noise):
    rate = 44100
    frames = bytearray()
    for i in range(int(rate * seconds)):
        t = i / rate
        envelope = math.exp(-t * 18)
        value = envelope * ((1 - noise) * math.sin(2 * math.pi * pitch * t) + noise * rng.uniform(-1, 1))
        frames += struct.pack("<h", int(value * 24000))
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))

def size_text(n):
    # As the program shows sizes.
    if n < 1024:
        return f"{n} bytes"
    for divisor, suffix in ((1024.0, " KB"), (1024.0 ** 2, " MB"), (1024.0 ** 3, " GB")):
        if n < divisor * 1024 or suffix == " GB":
            return f"{n / divisor:.1f}{suffix}"

tree = ET.parse(settings)
root = tree.getroot()
preset = root.find("PRESET")
options = preset.find("OPTIONS")
slots = preset.find("FOLDERS").findall("FOLDER")

all_bytes = all_files = 0
for slot, (name, count, pads) in enumerate(folders):
    folder = library / name
    folder.mkdir(parents=True, exist_ok=True)
    for i in range(count):
        write_wav(folder / f"{name} {i + 1:02d}.wav", rng.uniform(0.1, 0.35), rng.uniform(50, 900), rng.uniform(0, 1))
    size = sum(f.stat().st_size for f in folder.iterdir())
    all_bytes += size
    all_files += count
    node = slots[slot]
    node.set("name", name)
    node.set("path", str(folder))
    node.set("total", str(count))
    node.set("totalBytes", str(size))
    node.set("bytesDisplay", size_text(size))
    for k, pad in enumerate(node.findall("pad")):
        pad.set("val", "1" if k + 1 in pads else "0")

folders_node = preset.find("FOLDERS")
folders_node.set("total", str(all_files))
folders_node.set("bytesDisplay", size_text(all_bytes))

# Ranges that differ from pad to pad, so that the sliders show what they do.
params = preset.find("PARAMS")
for kind in ("VOL", "PAN", "REL"):
    for k, node in enumerate(params.find(kind)):
        if kind == "VOL":
            low, high = 0.55 + 0.02 * (k % 5), 0.9 + 0.1 * (k % 2)
        elif kind == "PAN":
            width = 0.05 + 0.03 * k
            low, high = 0.5 - width, 0.5 + width
        else:
            low, high = 0.1 + 0.02 * k, 0.5 + 0.025 * k
        node.set("min", f"{max(0.0, low):.3f}")
        node.set("max", f"{min(1.0, high):.3f}")

output = documents / "Beatloom Output"
options.set("liveCollectionName", "Dusty Grooves")
options.set("exportTotal", "20")
for key, enable, sub in (("mpcOutputPath", "mpcEnable", "MPC Programs"),
                         ("speedrumOutputPath", "speedrumEnable", "Speedrum Kits"),
                         ("talDrumOutputPath", "talDrumEnable", "Tal-Drum Kits"),
                         ("sitalaOutputPath", "sitalaEnable", "Sitala Kits")):
    options.set(key, str(output / sub))
    options.set(enable, "1")
options.set("liveEnable", "1")
options.set("sourceDirectory", str(output / "MPC Programs" / "Dusty Grooves"))

# Tooltips off: a tooltip would cover the control under the pointer in the pictures.
root.set("toolTipEnable", "0")
root.set("message", "")
tree.write(settings, encoding="UTF-8", xml_declaration=True)
PYTHON

# --- The pictures -----------------------------------------------------------------------------

mkdir -p "$pictures" || die "cannot create $pictures"

# save_picture <name>: the window's client area, with a reduced palette.
save_picture ()
{
    local name="$1"
    take_shot "$name" || { fail "no screenshot for $name"; return; }
    "$magick" "$shot" -crop "${window_width}x${window_height}+${origin_x}+${origin_y}" +repage \
        -dither None -colors 96 -define png:exclude-chunks=date,time -strip \
        "PNG8:$pictures/$name.png" || fail "could not save $name.png"
    log "saved $name.png ($(stat -c %s "$pictures/$name.png") bytes)"
}

# show_page <page> [x y]: clicks the page's button, then rests the pointer on (x, y), by
# default on the window's margin, where it lights nothing.
show_page ()
{
    click "${page_x[$1]}" "$button_y" || fail "could not click $1"
    xdotool mousemove --sync $((origin_x + ${2:-4})) $((origin_y + ${3:-400}))
    sleep 1.5
}

# run_finished: the last run's log ends with its count of kits (called through wait_until).
# shellcheck disable=SC2317
run_finished ()
{
    grep -q "PRESETS CREATED!" "$data/log.txt" 2>/dev/null
}

start_app
wait_until "$paint_timeout" window_sized || die "the window did not take its size"
sleep 1.5

# Over the Kicks folder: red marks under the pads it feeds.
show_page PADS 615 170
save_picture pads

# Over the first folder row: its pads light up in the pad display, its path shows above.
show_page FOLDERS 700 161
save_picture folders

# Over pad 3's volume slider.
show_page PARAMS 231 616
save_picture params

show_page PRESETS
save_picture presets

show_page SETTINGS
save_picture settings

# A real run, so that the log shows one and the edit mode finds kits to edit.
show_page PROCESS
click 80 144
click 770 654 || fail "could not click START!"
wait_until 120 run_finished || fail "the run did not end within 120 s"
sleep 1
xdotool mousemove --sync $((origin_x + 4)) $((origin_y + 400))
sleep 1
save_picture process-create

# Showing the page again counts the presets in the source folder; EDIT EXISTING shows them.
show_page PADS
show_page PROCESS
click 80 174
xdotool mousemove --sync $((origin_x + 4)) $((origin_y + 400))
sleep 1.5
save_picture process-edit
click 80 144

# Last, as it changes the colours: the Oats theme, loaded by a double click in the theme list.
show_page PRESETS
xdotool mousemove --sync $((origin_x + 520)) $((origin_y + 359)) click --repeat 2 --delay 80 1
xdotool mousemove --sync $((origin_x + 4)) $((origin_y + 400))
sleep 1.5
save_picture themes

log "kits written:"
(cd "$HOME" && find "Documents/Beatloom Output" Music \( -type d -o -name "001 *" \) | sort)

quit_app INT
[ "$failures" -eq 0 ] || exit 1
log "pictures in $pictures"
exit 0
