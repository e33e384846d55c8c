#!/usr/bin/env python3
"""Writes the hand-made WAV files of fuzz/regressions/samples: tiny files whose chunks lie."""

import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "regressions", "samples")


def chunk(chunk_id, body, declared=None, pad=True):
    size = len(body) if declared is None else declared
    return chunk_id + struct.pack("<I", size) + body + (b"\0" if pad and len(body) % 2 else b"")


def wave(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


pcm = chunk(b"fmt ", struct.pack("<HHIIHH", 1, 1, 44100, 88200, 2, 16))
data = chunk(b"data", b"\0" * 4)

inputs = {
    # 92 bytes: a smpl chunk declaring 16 MB and 2^31 - 1 loops.
    "wav-smpl-declares-16mb.wav": wave(pcm, data, chunk(b"smpl", struct.pack("<7I2I", 0, 0, 22675, 60, 0, 0, 0, 0x7FFFFFFF, 0),
                                                         declared=16 << 20)),
    # 92 bytes: a cue chunk declaring 16 MB and 2^31 - 1 cue points.
    "wav-cue-declares-16mb.wav": wave(pcm, data, chunk(b"cue ", struct.pack("<I", 0x7FFFFFFF) + b"\0" * 32,
                                                       declared=16 << 20)),
    # 79 bytes: an INST chunk declaring 2.8 GB.
    "wav-inst-declares-2.8gb.wav": wave(pcm, data, chunk(b"INST", b"\x3c" + b"\0" * 22, declared=0xA8000000, pad=False)),
    # Embedded XML that the framework's own parser never finishes.
    "wav-ixml-processing-instruction.wav": wave(pcm, chunk(b"iXML", b"<a><?b?>x</a>"), data),
    # 485 bytes: an RF64 file whose ds64 chunk gives the data a negative size.
    "rf64-negative-data-size.wav": b"RF64" + struct.pack("<i", -1) + b"WAVE"
                                   + chunk(b"ds64", struct.pack("<qqqI", 0, -86277953904496397, 0, 0))
                                   + pcm + chunk(b"data", b"\0" * 405, declared=0xFFFFFFFF, pad=False),
    # 70 bytes: an AIFF whose COMM chunk counts 2^32 - 1 frames.
    "aiff-comm-counts-4294967295-frames.aif": b"FORM" + struct.pack(">I", 62) + b"AIFF"
                                              + b"COMM" + struct.pack(">I", 18) + struct.pack(">hIh", 1, 0xFFFFFFFF, 16)
                                              + bytes([0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0])
                                              + b"SSND" + struct.pack(">I", 24) + b"\0" * 24,
}

os.makedirs(here, exist_ok=True)

for name, content in inputs.items():
    with open(os.path.join(here, name), "wb") as out:
        out.write(content)
