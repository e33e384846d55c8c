#!/bin/sh
# Builds resources/Manual/Beatloom Manual.pdf from resources/manual-source/Beatloom Manual.ms.
#
# Needs Debian's "groff" package (groff -ms with tbl and the gropdf output
# device); this script installs nothing.
#
# The PDF is reproducible: gropdf takes its creation date from
# SOURCE_DATE_EPOCH, which is fixed here unless the caller sets it.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
resources=$(dirname "$here")
src="$resources/manual-source/Beatloom Manual.ms"
out="$resources/Manual/Beatloom Manual.pdf"

if ! command -v groff >/dev/null 2>&1 || ! command -v gropdf >/dev/null 2>&1; then
  echo "make-manual: groff with gropdf is needed (Debian package: groff)" >&2
  exit 1
fi

SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-1704067200}   # 2024-01-01 00:00:00 UTC
export SOURCE_DATE_EPOCH

mkdir -p "$(dirname "$out")"
tmp="$out.tmp"
# -t: tables, -ms: the ms macros, -Tpdf: gropdf; A4 paper.
groff -t -ms -Tpdf -dpaper=a4 -P-pa4 -ww "$src" > "$tmp"
mv "$tmp" "$out"
echo "make-manual: wrote $out"
