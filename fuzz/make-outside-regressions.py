#!/usr/bin/env python3
"""Writes the XML and archive inputs of fuzz/regressions that once hung or exhausted the program."""

import os
import struct

regressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "regressions")
resources = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")


def keep(target, name, content):
    folder = os.path.join(regressions, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(content)


# A processing instruction followed by text inside an element: the framework's parser loops forever.
for target, name in (("settings", "Settings.xml"), ("mpc", "kit.xpm"), ("speedrum", "kit.speedkit"),
                     ("taldrum", "kit.taldrum")):
    keep(target, "xml-processing-instruction-then-text-" + name, b"<a><?b?>x</a>")

# "Settings.xml" nested 10,000 deep (70 KB): a stack overflow, or saved back as 200 MB.
keep("settings", "xml-nested-10000-Settings.xml", b"<a>" * 10000 + b"</a>" * 10000)


# The shipped Sitala template with its kit entry claiming 4 GB: a 4 GB allocation up front.
def claim_4gb(archive):
    data = bytearray(archive)
    central = data.find(b"PK\x01\x02")
    struct.pack_into("<I", data, central + 24, 0xFFFFFFF0)
    local = data.find(b"PK\x03\x04")
    struct.pack_into("<I", data, local + 22, 0xFFFFFFF0)
    return bytes(data)


with open(os.path.join(resources, "Templates", "Sitala", "000 Default Template.sitala"), "rb") as f:
    sitala = claim_4gb(f.read())

keep("zip", "zip-entry-claims-4gb.sitala", sitala)
keep("sitala", "zip-entry-claims-4gb.sitala", sitala)
