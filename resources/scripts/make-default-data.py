#!/usr/bin/env python3
"""Writes Beatloom's shipped presets, themes and pad-label set into resources/.

The files are written exactly as JUCE's XmlElement::writeTo writes them in its
default text format: the UTF-8 declaration, a blank line, two spaces of
indentation per level, attributes continued on a new line once a line's
attributes pass 60 characters, and CR LF line ends.

Run from anywhere:  python3 resources/scripts/make-default-data.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.dirname(HERE)
NL = "\r\n"
WRAP = 60


class Node:
    def __init__(self, type_, attrs=(), children=()):
        self.type = type_
        self.attrs = list(attrs)
        self.children = list(children)


def escape(text):
    out = []
    for ch in text:
        code = ord(ch)
        if ch == "&":
            out.append("&amp;")
        elif ch == '"':
            out.append("&quot;")
        elif ch == "<":
            out.append("&lt;")
        elif ch == ">":
            out.append("&gt;")
        elif 32 <= code < 127 and ch not in "^`":
            out.append(ch)
        else:
            out.append("&#%d;" % code)
    return "".join(out)


def write_element(node, indent, out):
    out.append(" " * indent + "<" + node.type)
    att_indent = indent + len(node.type) + 1
    line_len = 0
    for name, value in node.attrs:
        if line_len > WRAP:
            out.append(NL + " " * att_indent)
            line_len = 0
        text = " %s=\"%s\"" % (name, escape(value))
        out.append(text)
        line_len += len(text)
    if node.children:
        out.append(">")
        for child in node.children:
            out.append(NL)
            write_element(child, indent + 2, out)
        out.append(NL + " " * indent + "</" + node.type + ">")
    else:
        out.append("/>")


def document(root):
    out = ['<?xml version="1.0" encoding="UTF-8"?>', NL, NL]
    write_element(root, 0, out)
    out.append(NL)
    return "".join(out)


def save(relpath, root):
    path = os.path.join(RES, relpath)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(document(root).encode("ascii"))
    print("wrote", relpath)


# ---------------------------------------------------------------- pad labels
PAD_LABELS = ["KICK", "SNARE", "HH CLOSED", "HH OPEN", "KICK", "CLAP", "RIM",
              "CYMBAL", "TOM 1", "TOM 2", "TOM 3", "COW BELL", "PERC 1",
              "PERC 2", "FX 1", "FX 2"]


def pad_labels_node():
    return Node("PADLABELS", [], [Node("pad", [("val", v)]) for v in PAD_LABELS])


# ------------------------------------------------------------------- presets
# No machine's own folder: an empty export folder shows, and is used as, the
# format's folder under the user's Documents/Beatloom Output.
MPC_OUTPUT_PATH = ""

FIRST_TEN_OPTIONS = [
    ("mpcOutputPath", MPC_OUTPUT_PATH),
    ("liveCollectionName", "Beatloom"),
    ("padsTotal", "16"),
    ("exportTotal", "5"),
    ("mpcEnable", "1"),
    ("liveEnable", "1"),
    ("currentPanel", "0"),
    ("volEnable", "1"),
    ("panEnable", "1"),
    ("relEnable", "1"),
]

MORE_OPTIONS = [
    ("copySamples", "1"),
    ("numericName", "1"),
    ("randomName", "1"),
    ("sourceBL", "1"),
    ("sourceExt", "0"),
    ("sourceDirectory", ""),
    ("samEnable", "1"),
    ("proccessingPanelId", "1"),
    ("outputOverwrite", "0"),
    ("outputPrepend", "_bl "),
]

# Pan spreads alternate left and right from pad to pad.
PAN = [("0.427", "0.5660000000000001"), ("0.489", "1.0"), ("0.0", "0.498"),
       ("0.488", "1.0"), ("0.0", "0.515"), ("0.478", "1.0"), ("0.0", "0.518"),
       ("0.498", "1.0"), ("0.0", "0.456"), ("0.487", "1.0"), ("0.0", "0.525"),
       ("0.453", "1.0"), ("0.0", "0.48"), ("0.46", "0.877"), ("0.0", "0.514"),
       ("0.503", "1.0")]
VOL = [("0.597", "1.0")] * 16
REL = [("0.169", "0.743")] * 16


def params_node():
    def ranges(kind, values):
        return Node(kind, [], [Node("%s%d" % (kind, i), [("min", lo), ("max", hi)])
                               for i, (lo, hi) in enumerate(values)])
    return Node("PARAMS", [], [ranges("PAN", PAN), ranges("VOL", VOL), ranges("REL", REL)])


def default_preset():
    folders = Node("FOLDERS", [("bytesDisplay", "0 bytes"), ("total", "0")], [
        Node("FOLDER",
             [("name", ""), ("path", ""), ("total", ""), ("totalBytes", ""), ("bytesDisplay", "")],
             [Node("pad", [("val", "0")]) for _ in range(16)])
        for _ in range(16)])
    return Node("PRESET", [], [
        Node("OPTIONS", FIRST_TEN_OPTIONS + MORE_OPTIONS),
        params_node(),
        folders,
        pad_labels_node(),
    ])


def backup_preset():
    root_attrs = [(n, "") for n in ("name", "mpcOutputPath", "liveCollectionName",
                                    "padsTotal", "exportTotal", "mpcEnable", "liveEnable")]
    folders = Node("FOLDERS", [], [
        Node("FOLDER", [("name", ""), ("path", ""), ("total", "")],
             [Node("pad", [("val", "1" if pad == slot else "")]) for pad in range(16)])
        for slot in range(16)])
    return Node("PRESET", root_attrs, [
        Node("OPTIONS", FIRST_TEN_OPTIONS),
        params_node(),
        folders,
    ])


# -------------------------------------------------------------------- themes
# Colour order of the shipped theme files.
COLOUR_ROWS = ["c_mainBackground", "c_panelBackground", "c_folderBackground",
               "c_labelBackground", "c_labelText", "c_labelText2", "c_border",
               "c_folderText", "c_sliderThumb", "c_sliderBack", "c_sliderTrack",
               "c_sliderScale", "c_buttonOff", "c_buttonOn", "c_buttonTextOff",
               "c_buttonTextOn", "c_headerBackground", "c_headerText", "c_tableText",
               "c_tableBack", "c_tableSelBack", "c_tableSelected",
               "c_highlightFolder", "c_folderBorder"]

THEME_NAMES = ["Black", "Black and White", "Blue", "Bluey Grey", "Default Theme",
               "Goldy", "Green", "Grey", "Light Grey", "Oats"]

# One row per colour, one column per theme (in the order of THEME_NAMES);
# None: the theme does not hold that colour.
THEME_TABLE = {
    "c_mainBackground":   "ff1c1c1c ffacafb6 ff5b6988 ff4c5965 ff42464b ffab9c74 ff354137 ff464646 ffffffff ffdfe0d2",
    "c_panelBackground":  "ff222222 ffdde2e8 ff67819f ff4d5b6a ff485360 ffbeb490 ff79877b ff737678 fffdfdfd ffdfdece",
    "c_folderBackground": "18191a 38383a 5f414863 ff3c4a58 38383a f151414 60585858 ff585858 585858 22585858",
    "c_labelBackground":  "76393939 ffe8e8e8 1a1717 7642475d ff2f2b2b 84fffcfc 69414141 ff242732 2a414141 7d47473e",
    "c_labelText":        "ffffffff ff000000 fff2f2f2 ffffffff ffffffff ff474242 ffffffff ffffffff ff000000 fffff8f8",
    "c_labelText2":       "ffffffff ff030303 ffffffff ffffffff ffffffff fff9f4d4 c1ffffff c1ffffff ff000000 ff000000",
    "c_border":           "bd9a9a9a ff5d5d5d 7bbbbbbb 95b1b1b1 b8a19999 8ffffad3 7bffffff ff848484 ff848484 ff848484",
    "c_folderText":       "fffafafa ff000000 ffd7dfff fffafafa fffffdfd ff000000 ffffffff ffffffff ff000000 ff000000",
    "c_sliderThumb":      "ffe8e8e8 ff000000 ff000000 ffbad7f4 ffc6c6c6 ff000000 ffffffff ffe0e1e2 ff000000 ff000000",
    "c_sliderBack":       "ff000000 ff828282 ff475578 ff2b344b ff121111 ff4c4444 ff000000 ff33353a ffa4a4a4 ff595959",
    "c_sliderTrack":      "ffb9b9b9 ffffffff ffcbccd0 ff99c1e5 ffb9b9b9 fffff3b3 ffbdfac3 ffcbccd0 ffffc2c2 ffffffff",
    "c_sliderScale":      "ff8c8c8c ff000000 ff000000 ffb8ceff ffd2d2d2 ff000000 ff000000 ffe5edff ff000000 ff000000",
    "c_buttonOff":        "ff363636 ff737373 ff51658a ff535f75 ff323232 88656565 76656565 ff3a3a3a 656565 656565",
    "c_buttonOn":         "ffeae2e2 fffffbfb ffd1daf2 ff8aa8f2 fffffbfb ffdbc17d fff0ff22 ffdadada ffffcaca ff5d5c57",
    "c_buttonTextOff":    "fff8fbff fff8fbff fff8fbff fff8fbff fff8fbff ffffffff ffffeded fff8fbff ff000000 ff000000",
    "c_buttonTextOn":     "ff000000 ff000000 ff222222 ff000000 ff000000 ff000000 ff000000 ff000000 ff000000 fffff3f3",
    "c_headerBackground": "ff6d6d6d ff6a6a6a ff4a5a6d ff41618c ff313336 ffa1976f fff0f0f0 ff3c3c3c fff0f0f0 ff5d5e53",
    "c_headerText":       "ffffffff ffffffff ffffffff ffffffff ffdbdbdb fffafafa ff000000 ffffffff ff000000 ffdfe0d4",
    "c_tableText":        "ffffffff ffffffff ffdcdcef ffffffff ffffffff ff000000 ffecfff0 ffdcdcef ff000000 ff000000",
    "c_tableBack":        "ff4b4b4b ff3c3c3c ff5a6f87 ff5c626d ff393c41 ffd2c59d ff454e40 ff212429 ffececec ffd6d6c9",
    "c_tableSelBack":     "ffafafaf ffededed ffededed ff3e3e3e ffededed ff6d6d6d ffe2e13e ffe2e13e ff6d6d6d ff6d6d6d",
    "c_tableSelected":    "ff0b0b0b ff000000 ff000000 ffffffff ff000000 ffffffff ff000000 ff000000 ffffffff ffffffff",
    "c_highlightFolder":  "1ad5d5d5 1a000000 1ad5d5d5 1affffff - 1affffff 1affffff 1affffff 1affffff 1a000000",
    "c_folderBorder":     "2ec1c0c0 9c7d3b3b 70c1c0c0 70c1c0c0 - a7fff25f 883eb138 88edfced 887f7f7f 887f7f7f",
}

# Attributes of an older theme layout that the Default Theme still carries;
# nothing reads them.
OLD_THEME_EXTRAS = ["c_background1", "c_background2", "c_background3",
                    "c_background4", "c_highlight", "c_header"]


def theme_node(column):
    attrs = []
    for name in COLOUR_ROWS:
        value = THEME_TABLE[name].split()[column]
        if value != "-":
            attrs.append((name, value))
    if THEME_NAMES[column] == "Default Theme":
        attrs += [(name, "") for name in OLD_THEME_EXTRAS]
    return Node("THEME", [], [Node("COLOURS", attrs)])


def main():
    save("Default.blp", default_preset())
    save(os.path.join("Presets", "Default Backup.blp"), backup_preset())
    save(os.path.join("Pad Labels", "Basic.bll"), pad_labels_node())
    for column, name in enumerate(THEME_NAMES):
        save(os.path.join("Themes", name + ".blt"), theme_node(column))


if __name__ == "__main__":
    main()
