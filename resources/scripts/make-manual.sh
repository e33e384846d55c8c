#!/bin/sh
# Builds resources/Manual/Beatloom Manual.pdf from resources/manual-source/Beatloom Manual.ms
# and the window pictures in resources/manual-source/pictures (made by
# make-manual-pictures.sh).
#
# Needs Debian's "groff" package (groff -ms with tbl and the gropdf output
# device) and python3; this script installs nothing.
#
# The PDF is reproducible: gropdf takes its creation date from
# SOURCE_DATE_EPOCH, which is fixed here unless the caller sets it, and the
# pictures are wrapped into PDF files byte for byte the same at every build.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
resources=$(dirname "$here")
src="$resources/manual-source/Beatloom Manual.ms"
pictures="$resources/manual-source/pictures"
out="$resources/Manual/Beatloom Manual.pdf"

if ! command -v groff >/dev/null 2>&1 || ! command -v gropdf >/dev/null 2>&1; then
  echo "make-manual: groff with gropdf is needed (Debian package: groff)" >&2
  exit 1
fi

if ! command -v python3 >/dev/null 2>&1; then
  echo "make-manual: python3 is needed to wrap the pictures" >&2
  exit 1
fi

SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-1704067200}   # 2024-01-01 00:00:00 UTC
export SOURCE_DATE_EPOCH

work=$(mktemp -d "${TMPDIR:-/tmp}/make-manual.XXXXXX")
trap 'rm -rf "$work"' EXIT

# gropdf embeds pictures only from PDF files. Each palette PNG becomes a one-page PDF that
# holds the PNG's own compressed image data, so nothing is re-encoded.
python3 - "$pictures" "$work" <<'PYTHON'
import pathlib, struct, sys

def wrap(src, dst):
    data = src.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"make-manual: {src} is not a PNG file")
    pos, idat, palette, header = 8, b"", None, None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
    if header is None or header[3] != 3 or header[6] != 0 or palette is None:
        raise SystemExit(f"make-manual: {src} is not a non-interlaced palette PNG")
    width, height, depth = header[0], header[1], header[2]
    image = (f"<< /Type /XObject /Subtype /Image /Width {width} /Height {height} "
             f"/ColorSpace [/Indexed /DeviceRGB {len(palette) // 3 - 1} <{palette.hex()}>] "
             f"/BitsPerComponent {depth} /Filter /FlateDecode "
             f"/DecodeParms << /Predictor 15 /Colors 1 /BitsPerComponent {depth} /Columns {width} >> "
             f"/Length {len(idat)} >>\nstream\n").encode() + idat + b"\nendstream"
    content = f"q {width} 0 0 {height} 0 0 cm /Im1 Do Q".encode()
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        (f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {width} {height}] "
         f"/Resources << /XObject << /Im1 4 0 R >> >> /Contents 5 0 R >>").encode(),
        image,
        f"<< /Length {len(content)} >>\nstream\n".encode() + content + b"\nendstream",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += f"{number} 0 obj\n".encode() + body + b"\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    for offset in offsets:
        out += f"{offset:010d} 00000 n \n".encode()
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    dst.write_bytes(out)

source, target = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
for picture in sorted(source.glob("*.png")):
    wrap(picture, target / (picture.stem + ".pdf"))
PYTHON

mkdir -p "$(dirname "$out")"
tmp="$out.tmp"
# -t: tables, -ms: the ms macros, -Tpdf: gropdf; A4 paper.
groff -t -ms -Tpdf -dpaper=a4 -P-pa4 -ww -dpictures="$work" "$src" > "$tmp"
mv "$tmp" "$out"
echo "make-manual: wrote $out ($(wc -c < "$out") bytes)"
