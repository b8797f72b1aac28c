#!/usr/bin/env bash
# Regenerates every image file in icons/ from the one drawing, icons/emblem.svg.
#
# Tools (Debian packages, listed in scripts/packages.txt): rsvg-convert
# (librsvg2-bin), ImageMagick's convert (imagemagick), png2icns (icnsutils),
# python3 with its standard library only.
#
# The outputs are committed, so the build needs none of these tools; run this
# after editing emblem.svg and commit what changed. Timestamps are kept out of
# the PNG files so that an unchanged drawing regenerates byte for byte.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source_svg="$here/emblem.svg"
# Called by its full path: some machines put a different "convert" first in PATH.
convert="${CONVERT:-/usr/bin/convert}"

for tool in rsvg-convert png2icns python3 "$convert"; do
  command -v "$tool" >/dev/null || { echo "generate.sh: $tool is missing" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The terminal style is the same emblem recoloured teal with a glow, on a dark
# circuit board. The board's traces are laid out by a seeded random walk, so
# they come out the same on every run.
python3 - "$source_svg" "$work/terminal.svg" <<'PY'
import math
import random
import sys
import xml.etree.ElementTree as ET

SVG = "http://www.w3.org/2000/svg"
ET.register_namespace("", SVG)

source, target = sys.argv[1], sys.argv[2]
emblem = ET.parse(source).getroot().find(f".//{{{SVG}}}g[@id='emblem']")
if emblem is None:
    sys.exit("generate.sh: emblem.svg has no group with id 'emblem'")
TEAL = "#3ef2e2"
drawing = ET.tostring(emblem, encoding="unicode").replace("#ffffff", TEAL)

SIZE, STEP = 512, 16
CENTRE = SIZE / 2
cells = SIZE // STEP + 1
rng = random.Random(20240611)
# The disc inside the ring stays clear so that the emblem reads cleanly.
busy = {(i, j) for i in range(cells) for j in range(cells)
        if math.hypot(i * STEP - CENTRE, j * STEP - CENTRE) < 222}
DIRECTIONS = [(1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1)]

traces, pads = [], []
for _ in range(400):
    if len(traces) >= 70:
        break
    start = (rng.randrange(1, cells - 1), rng.randrange(1, cells - 1))
    if start in busy:
        continue
    heading = rng.randrange(0, 8, 2)  # start straight, bend by 45 degrees later
    path, here_cell = [start], start
    taken = {start}
    for _segment in range(rng.randint(2, 4)):
        dx, dy = DIRECTIONS[heading]
        for _ in range(rng.randint(2, 7)):
            nxt = (here_cell[0] + dx, here_cell[1] + dy)
            if not (0 <= nxt[0] < cells and 0 <= nxt[1] < cells) or nxt in busy or nxt in taken:
                break
            path.append(nxt)
            taken.add(nxt)
            here_cell = nxt
        heading = (heading + rng.choice((-1, 1))) % 8
    if len(path) < 4:
        continue
    # Keep a cell of space around each trace so neighbours never touch.
    for (i, j) in path:
        for di in (-1, 0, 1):
            for dj in (-1, 0, 1):
                busy.add((i + di, j + dj))
    points = " ".join(f"{i * STEP},{j * STEP}" for i, j in path)
    traces.append(f'<polyline points="{points}"/>')
    for i, j in (path[0], path[-1]):
        pads.append(f'<circle cx="{i * STEP}" cy="{j * STEP}" r="5.5"/>')

svg = f"""<svg xmlns="{SVG}" width="{SIZE}" height="{SIZE}" viewBox="0 0 {SIZE} {SIZE}">
  <defs>
    <radialGradient id="board" cx="50%" cy="50%" r="70%">
      <stop offset="0" stop-color="#08262a"/>
      <stop offset="1" stop-color="#020a0c"/>
    </radialGradient>
    <radialGradient id="well" cx="50%" cy="50%" r="50%">
      <stop offset="0" stop-color="#03181b"/>
      <stop offset="1" stop-color="#010607"/>
    </radialGradient>
    <filter id="glow" x="-20%" y="-20%" width="140%" height="140%">
      <feGaussianBlur in="SourceGraphic" stdDeviation="14" result="wide"/>
      <feGaussianBlur in="SourceGraphic" stdDeviation="4" result="near"/>
      <feMerge>
        <feMergeNode in="wide"/>
        <feMergeNode in="wide"/>
        <feMergeNode in="near"/>
        <feMergeNode in="SourceGraphic"/>
      </feMerge>
    </filter>
  </defs>
  <rect width="{SIZE}" height="{SIZE}" fill="url(#board)"/>
  <g fill="none" stroke="#1b5d5c" stroke-width="3.5" stroke-linejoin="round" stroke-linecap="round">
    {chr(10).join(traces)}
  </g>
  <g fill="#020a0c" stroke="#2a8580" stroke-width="3">
    {chr(10).join(pads)}
  </g>
  <circle cx="{CENTRE}" cy="{CENTRE}" r="230" fill="url(#well)"/>
  <g filter="url(#glow)">
    {drawing}
  </g>
</svg>
"""
with open(target, "w", encoding="utf-8") as out:
    out.write(svg)
PY

render() { # render SVG SIZE OUT
  rsvg-convert --width "$2" --height "$2" --keep-aspect-ratio "$1" -o "$3"
}

# Every output is fully opaque: the drawing carries its own black backdrop, and
# the alpha channel is flattened onto black anyway in case a renderer leaves
# an edge pixel translucent.
opaque_rgba() { # IN OUT (8-bit RGBA PNG, no interlace, no timestamps)
  "$convert" "$1" -background black -alpha remove -alpha on -depth 8 -interlace none \
    -define png:exclude-chunks=date,time -define png:color-type=6 "PNG32:$2"
}

render "$source_svg" 512 "$work/default-512.png"
opaque_rgba "$work/default-512.png" "$here/style-default.png"

# The terminal image is RGB without alpha; it keeps gamma, chromaticity,
# background-colour and pixel-size chunks, which readers may ignore.
render "$work/terminal.svg" 512 "$work/terminal-512.png"
"$convert" "$work/terminal-512.png" -background black -alpha remove -alpha off -depth 8 \
  -interlace none -units PixelsPerInch -density 72 \
  -define png:exclude-chunks=date,time -define png:color-type=2 "PNG24:$here/style-terminal.png"

# The window icon is stored as raw RGBA so that start-up needs no decoding.
# It is rendered at 32 px from the vector rather than scaled down from 512,
# which keeps the lines crisp.
render "$source_svg" 32 "$work/default-32.png"
"$convert" "$work/default-32.png" -background black -alpha remove -alpha on -depth 8 \
  "RGBA:$here/window-icon-32.rgba"

for size in 16 32 48 64 128 256 512; do
  render "$source_svg" "$size" "$work/raw-$size.png"
  opaque_rgba "$work/raw-$size.png" "$work/icon-$size.png"
done
cp "$work/icon-32.png" "$here/32x32.png"
cp "$work/icon-128.png" "$here/128x128.png"
cp "$work/icon-256.png" "$here/128x128@2x.png"

rm -f "$here/icon.icns"
png2icns "$here/icon.icns" "$work/icon-16.png" "$work/icon-32.png" "$work/icon-48.png" \
  "$work/icon-128.png" "$work/icon-256.png" "$work/icon-512.png" >/dev/null

"$convert" "$work/icon-16.png" "$work/icon-32.png" "$work/icon-48.png" \
  "$work/icon-64.png" "$work/icon-128.png" "$work/icon-256.png" "$here/icon.ico"

echo "generate.sh: images written to $here"
