#!/usr/bin/env python3
"""Builds Beatloom's compressed default templates from their readable sources.

Some sampler formats store their presets compressed, so the committed readable
source under resources/template-sources/ is the one to edit and review, and
this script writes the file the program installs under resources/Templates/.
Each format has a function of its own; main() runs them all.

Standard library only. The output is deterministic: running the script again
on the same sources gives byte-identical files (no timestamps, no file names
in the headers).

Usage:
    python3 resources/scripts/make-compressed-templates.py
"""

import gzip
import io
import os
import zipfile

RESOURCES = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SOURCES = os.path.join(RESOURCES, "template-sources")
TEMPLATES = os.path.join(RESOURCES, "Templates")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def write_bytes(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def make_ableton_live():
    """Ableton Live drum rack: a gzip stream of the readable XML, nothing else.

    gzip.compress with mtime=0 writes no file name and a zero timestamp, so the
    bytes depend only on the source. Live and the program both read the first
    gzip member of the file.
    """
    name = "000 Default Template.adg"
    source = os.path.join(SOURCES, "Ableton Live", name + ".xml")
    target = os.path.join(TEMPLATES, "Ableton Live", name)
    write_bytes(target, gzip.compress(read_bytes(source), compresslevel=9, mtime=0))
    return target


def make_sitala():
    """Sitala kit: a ZIP archive whose one top-level entry is kit1.xml.

    A fixed entry date and fixed permissions keep the archive byte-reproducible.
    """
    source = os.path.join(SOURCES, "Sitala", "kit1.xml")
    target = os.path.join(TEMPLATES, "Sitala", "000 Default Template.sitala")
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        entry = zipfile.ZipInfo("kit1.xml", date_time=(2020, 1, 1, 0, 0, 0))
        entry.compress_type = zipfile.ZIP_DEFLATED
        entry.create_system = 3  # as written on Unix, whatever system runs the script
        entry.external_attr = 0o644 << 16
        archive.writestr(entry, read_bytes(source), compresslevel=9)
    write_bytes(target, buffer.getvalue())
    return target


def main():
    for make in (make_ableton_live, make_sitala):
        print("wrote " + os.path.relpath(make(), RESOURCES))


if __name__ == "__main__":
    main()
