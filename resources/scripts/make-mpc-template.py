#!/usr/bin/env python3
"""Generates Beatloom's default MPC drum-program template.

Writes "resources/Templates/MPC/000 Default Template.xpm" (the folder layout
mirrors the application-data folder). Standard library only; the output is
deterministic, so running the script again gives a byte-identical file.

Usage:
    python3 resources/scripts/make-mpc-template.py [output-path]

The program looks like one the MPC software saves itself: a plain XML
document with root MPCVObject, a Version block, then a Drum Program holding
all 128 Instruments (one per pad, numbered from 1), each with four Layers,
followed by PadNoteMap and PadGroupMap.

Elements the kit writer relies on (do not remove or rename them):
  Program/ProgramName                      replaced by the kit's output name
  Program/Instruments/Instrument           the pads, walked in document order
  Instrument/Pan, Volume, VolumeRelease,
  TriggerMode                              direct children of Instrument
  Instrument/Layers/Layer[1]/SliceEnd      replaced by the sample's frame count
  Instrument/Layers/Layer[1]/SampleName    must stay empty; filled by the writer

Pad note map:
  Pads 1 to 16 (bank A) get the usual notes 37, 36, 42, 82, 40, 38, 46, 44,
  48, 47, 45, 43, 49, 55, 51, 53. Pads 17 to 128 continue upwards from the
  note of pad 16 (53): each takes the next higher note not used yet, wrapping
  from 127 to 0. The result is 54, 56, 57, ..., 81, 83, ..., 127, 0, ..., 35,
  39, 41, 50, 52, so every MIDI note 0..127 belongs to exactly one pad.
All pads are in pad group 0 (no group).
"""

import os
import sys
from xml.sax.saxutils import escape, quoteattr

NUM_PADS = 128
NUM_LAYERS = 4

BANK_A_NOTES = [37, 36, 42, 82, 40, 38, 46, 44, 48, 47, 45, 43, 49, 55, 51, 53]

VERSION_FIELDS = [
    ("File_Version", "2.1"),
    ("Application", "MPC-V"),
    ("Application_Version", "2.10.0.0"),
    ("Platform", "Linux"),
]

PROGRAM_FIELDS = [
    ("ProgramName", "Default"),
    ("Volume", "0.707946"),
    ("Pan", "0.5"),
]

# Fields of every Instrument, in file order; Layers follows them.
INSTRUMENT_FIELDS = [
    ("Volume", "0.707946"),
    ("Pan", "0.5"),
    ("TuneCoarse", "0"),
    ("TuneFine", "0"),
    ("Mono", "True"),
    ("Polyphony", "1"),
    ("LowNote", "0"),
    ("HighNote", "127"),
    ("ZonePlay", "1"),
    ("MuteGroup", "0"),
    ("OneShot", "True"),
    ("TriggerMode", "0"),
    ("FilterType", "2"),
    ("Cutoff", "1.0"),
    ("Resonance", "0.0"),
    ("VolumeAttack", "0.0"),
    ("VolumeDecay", "0.047244"),
    ("VolumeSustain", "1.0"),
    ("VolumeRelease", "0.0"),
]


def layer_fields(number):
    """Fields of Layer `number` (1..4), in file order. None = empty element."""
    return [
        ("Active", "True" if number == 1 else "False"),
        ("Volume", "1.0"),
        ("Pan", "0.5"),
        ("Pitch", "0.0"),
        ("TuneCoarse", "0"),
        ("TuneFine", "0"),
        ("VelStart", "0"),
        ("VelEnd", "127"),
        ("RootNote", "0"),
        ("KeyTrack", "False"),
        ("SampleName", None),
        ("SampleFile", None),
        ("SliceIndex", "128"),
        ("SliceStart", "0"),
        ("SliceEnd", "0"),
        ("SliceLoop", "0"),
    ]


def pad_notes():
    """Note of every pad 1..128 (see the module docstring)."""
    notes = list(BANK_A_NOTES)
    used = set(notes)
    note = notes[-1]
    while len(notes) < NUM_PADS:
        note = (note + 1) % 128
        if note not in used:
            notes.append(note)
            used.add(note)
    return notes


class Writer:
    def __init__(self):
        self.lines = []
        self.depth = 0

    def _indent(self):
        return "  " * self.depth

    def open(self, name, **attrs):
        attr_text = "".join(" %s=%s" % (k, quoteattr(str(v))) for k, v in attrs.items())
        self.lines.append("%s<%s%s>" % (self._indent(), name, attr_text))
        self.depth += 1

    def close(self, name):
        self.depth -= 1
        self.lines.append("%s</%s>" % (self._indent(), name))

    def leaf(self, name, value):
        if value is None or value == "":
            self.lines.append("%s<%s/>" % (self._indent(), name))
        else:
            self.lines.append("%s<%s>%s</%s>" % (self._indent(), name, escape(value), name))

    def fields(self, pairs):
        for name, value in pairs:
            self.leaf(name, value)

    def text(self):
        return "\n".join(self.lines) + "\n"


def build():
    w = Writer()
    w.lines.append('<?xml version="1.0" encoding="UTF-8"?>')
    w.open("MPCVObject")

    w.open("Version")
    w.fields(VERSION_FIELDS)
    w.close("Version")

    w.open("Program", type="Drum")
    w.fields(PROGRAM_FIELDS)

    w.open("Instruments")
    for pad in range(1, NUM_PADS + 1):
        w.open("Instrument", number=pad)
        w.fields(INSTRUMENT_FIELDS)
        w.open("Layers")
        for layer in range(1, NUM_LAYERS + 1):
            w.open("Layer", number=layer)
            w.fields(layer_fields(layer))
            w.close("Layer")
        w.close("Layers")
        w.close("Instrument")
    w.close("Instruments")

    w.open("PadNoteMap")
    for pad, note in enumerate(pad_notes(), start=1):
        w.open("PadNote", number=pad)
        w.leaf("Note", str(note))
        w.close("PadNote")
    w.close("PadNoteMap")

    w.open("PadGroupMap")
    for pad in range(1, NUM_PADS + 1):
        w.open("PadGroup", number=pad)
        w.leaf("Group", "0")
        w.close("PadGroup")
    w.close("PadGroupMap")

    w.close("Program")
    w.close("MPCVObject")
    return w.text()


def default_output():
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.join(here, os.pardir, "Templates", "MPC", "000 Default Template.xpm")


def main(argv):
    out = os.path.normpath(argv[1] if len(argv) > 1 else default_output())
    os.makedirs(os.path.dirname(out), exist_ok=True)
    data = build().encode("utf-8")
    with open(out, "wb") as f:
        f.write(data)
    print("wrote %s (%d bytes)" % (out, len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
