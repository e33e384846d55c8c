#!/usr/bin/env python3
"""Checks the default application data in resources/.

- every preset, theme and pad-label file parses, is ASCII with CR LF line ends
  and has the expected root;
- every theme holds the theme colours as lower-case hexadecimal ARGB text
  without leading zeros (the Default Theme keeps its older layout: 22 colours
  plus six unused attributes);
- the word list: CR LF between words, none after the last, no empty line, no
  duplicate, letters (and hyphens) only;
- the logo is well-formed SVG with a 220 x 60 view box.

Prints "N passed, N failed" and exits non-zero on a failure.
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

RES = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COLOURS = ["c_mainBackground", "c_panelBackground", "c_folderBackground", "c_folderText",
           "c_labelBackground", "c_labelText", "c_labelText2", "c_border", "c_sliderThumb",
           "c_sliderBack", "c_sliderTrack", "c_sliderScale", "c_buttonOff", "c_buttonOn",
           "c_buttonTextOff", "c_buttonTextOn", "c_tableBack", "c_tableSelBack",
           "c_tableSelected", "c_tableText", "c_headerBackground", "c_headerText",
           "c_highlightFolder", "c_folderBorder"]
THEMES = ["Blue", "Oats", "Black", "Black and White", "Green", "Default Theme", "Grey",
          "Light Grey", "Goldy", "Bluey Grey"]

passed, failed = 0, 0


def check(ok, what):
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
        print("FAIL:", what)


def own_file(rel, root_tag):
    path = os.path.join(RES, rel)
    data = open(path, "rb").read()
    check(data.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<'), rel + ": declaration and blank line")
    check(data.endswith(b">\r\n") and b"\n" not in data.replace(b"\r\n", b""), rel + ": CR LF line ends")
    check(all(b < 128 for b in data), rel + ": ASCII")
    root = ET.fromstring(data)
    check(root.tag == root_tag, rel + ": root " + root_tag)
    return root


def main():
    preset = own_file("Default.blp", "PRESET")
    check([c.tag for c in preset] == ["OPTIONS", "PARAMS", "FOLDERS", "PADLABELS"], "Default.blp children")
    for kind in ("PAN", "VOL", "REL"):
        node = preset.find("PARAMS/" + kind)
        check(node is not None and [c.tag for c in node] == [kind + str(i) for i in range(16)],
              "Default.blp " + kind)
    folders = preset.find("FOLDERS")
    check(len(folders) == 16 and all(len(f) == 16 for f in folders), "Default.blp folders 16 x 16")
    check(len(preset.find("PADLABELS")) == 16, "Default.blp pad labels")

    backup = own_file("Presets/Default Backup.blp", "PRESET")
    check([c.tag for c in backup] == ["OPTIONS", "PARAMS", "FOLDERS"], "Default Backup.blp children")
    flags = [[p.get("val") for p in f] for f in backup.find("FOLDERS")]
    check(all(flags[s][p] == ("1" if s == p else "") for s in range(16) for p in range(16)),
          "Default Backup.blp: slot k feeds pad k")

    labels = own_file("Pad Labels/Basic.bll", "PADLABELS")
    check([p.get("val") for p in labels] == [p.get("val") for p in preset.find("PADLABELS")],
          "Basic.bll equals the default preset's labels")

    for name in THEMES:
        theme = own_file("Themes/%s.blt" % name, "THEME")
        colours = theme.find("COLOURS")
        check(colours is not None and len(theme) == 1, name + ": one COLOURS child")
        wanted = COLOURS if name != "Default Theme" else COLOURS[:22]
        check(all(c in colours.attrib for c in wanted), name + ": colours present")
        for c in wanted:
            value = colours.get(c, "")
            check(re.fullmatch(r"[1-9a-f][0-9a-f]{0,7}|0", value) is not None, name + ": " + c + " text")
        if name == "Default Theme":
            check(len(colours.attrib) == 28, name + ": 22 colours and six older attributes")
        else:
            check(len(colours.attrib) == 24, name + ": 24 colours")

    data = open(os.path.join(RES, "wordList.txt"), "rb").read()
    text = data.decode("ascii")
    words = text.split("\r\n")
    check(not text.endswith("\n") and "\n" not in text.replace("\r\n", "") and "\r" not in text.replace("\r\n", ""),
          "wordList.txt: CR LF between words only")
    check(all(re.fullmatch(r"[A-Za-z]+(-[A-Za-z]+)*", w) for w in words), "wordList.txt: letters only")
    check(len(set(words)) == len(words), "wordList.txt: no duplicates")
    check(400 <= len(words) <= 600, "wordList.txt: 400 to 600 words (%d)" % len(words))

    svg = ET.parse(os.path.join(RES, "Resources", "Logo.svg")).getroot()
    check(svg.tag == "{http://www.w3.org/2000/svg}svg" and svg.get("viewBox") == "0 0 220 60", "Logo.svg")

    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
