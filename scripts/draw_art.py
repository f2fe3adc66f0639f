#!/usr/bin/python3
"""Draws every picture of Varnhold into app/art/.

Run from the repository root:  /usr/bin/python3 scripts/draw_art.py [--sheet PATH]

Needs Debian's python3-pil, fonts-dejavu-core and fonts-dejavu-extra. The output is committed, so
building the program never needs Python; rerunning the script gives the same bytes (no randomness
without a fixed seed, no timestamps in any file).

The size and place of each picture are not written here: they are read from the windows' control
tables (ui/main_window.cpp, ui/about_box.cpp), where the program holds them, and each table's resource id is
matched to its file through app/Varnhold.rc. A picture drawn here is the size its window shows.

Shapes are drawn at several times the final size and reduced with a box filter, which gives clean
anti-aliased edges without the ringing a sharper filter leaves on hard silhouettes. Small text is
drawn at its final size so FreeType's hinting keeps it readable.

The main window treats pure maroon (128,0,0) as transparent, so every picture is checked after
encoding: no decoded pixel may come near that colour.
"""

import argparse
import io
import math
import random
import re
import struct
import sys
from pathlib import Path

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "app" / "art"
TABLES = [ROOT / "ui" / "main_window.cpp", ROOT / "ui" / "about_box.cpp"]
RESOURCES = ROOT / "app" / "Varnhold.rc"
FONTS = Path("/usr/share/fonts/truetype/dejavu")

SANS = "DejaVuSans.ttf"
SANS_B = "DejaVuSans-Bold.ttf"
SANS_CB = "DejaVuSansCondensed-Bold.ttf"
SERIF_B = "DejaVuSerif-Bold.ttf"
SERIF_CB = "DejaVuSerifCondensed-Bold.ttf"

# One palette for everything: near-black grounds, warm gold accents, cream text.
BLACK = (0, 0, 0)
INK = (9, 8, 12)
GOLD_HI = (255, 234, 168)
GOLD = (226, 172, 72)
GOLD_LO = (132, 88, 30)
GOLD_DIM = (92, 70, 38)
CREAM = (242, 230, 200)

# 4:4:4 keeps the colour of the two-pixel lines; 96 dpi stops decoders from rescaling.
JPEG_OPTS = dict(quality=95, subsampling=0, optimize=False, progressive=False, dpi=(96, 96))


# ----------------------------------------------------------------------------------------------
# The windows' design, read from their control tables

def read_design():
    """Every picture row of the control tables, in table order (the stacking order), as
    (table file, control name, (x, y, width, height), art file name, hidden), and the main
    window's client sizes folded and unfolded. Stops with a message when a table cannot be read,
    rather than draw at a size the program does not use."""
    files = dict(re.findall(r'^(IDR_\w+)\s+RCDATA\s+"art/([^"]+)"', RESOURCES.read_text(), re.M))
    row = re.compile(r'picture\((?:\w+::)?(\w+),\s*\{(-?\d+),\s*(-?\d+),\s*(\d+),\s*(\d+)\},\s*'
                     r'(IDR_\w+)\)([^\n]*)')
    pictures = []
    for table in TABLES:
        found = row.findall(table.read_text())
        if not found:
            raise SystemExit(f"{table}: no picture rows found; has the table's form changed?")
        for name, x, y, w, h, rid, rest in found:
            if rid not in files:
                raise SystemExit(f"{table}: {name} shows {rid}, which {RESOURCES} does not list")
            pictures.append((table.name, name, (int(x), int(y), int(w), int(h)), files[rid],
                             ".hidden()" in rest))
    main_table = TABLES[0].read_text()
    sizes = {}
    for key in ("kFolded", "kUnfolded"):
        m = re.search(key + r"\{(\d+),\s*(\d+)\}", main_table)
        if not m:
            raise SystemExit(f"{TABLES[0]}: {key} not found")
        sizes[key] = (int(m.group(1)), int(m.group(2)))
    return pictures, sizes


PICTURES, WINDOW_SIZES = read_design()


def size_of(file_name):
    """The size the tables give the picture; every row showing it must agree."""
    sizes = {rect[2:] for _, _, rect, name, _ in PICTURES if name == file_name}
    if len(sizes) != 1:
        raise SystemExit(f"{file_name}: the tables give it {len(sizes)} sizes: {sorted(sizes)}")
    return sizes.pop()


def top_of(control):
    """Where a control of the main window starts, down from the top of its client area."""
    for table, name, rect, _, _ in PICTURES:
        if table == TABLES[0].name and name == control:
            return rect[1]
    raise SystemExit(f"{TABLES[0]}: no picture {control}")


# ----------------------------------------------------------------------------------------------
# Small drawing helpers

def font(name, size):
    return ImageFont.truetype(str(FONTS / name), size)


def lerp(a, b, t):
    return a + (b - a) * t


def mix(c1, c2, t):
    return tuple(int(round(lerp(x, y, t))) for x, y in zip(c1, c2))


def ramp(stops, t):
    """Colour at t in 0..1 along a list of (position, colour) stops."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix(c0, c1, (t - p0) / (p1 - p0) if p1 > p0 else 1.0)
    return stops[-1][1]


def vgradient(size, stops, mode="RGB"):
    w, h = size
    img = Image.new(mode, size)
    d = ImageDraw.Draw(img)
    for y in range(h):
        c = ramp(stops, y / max(1, h - 1))
        d.line([(0, y), (w - 1, y)], fill=c)
    return img


def hgradient(size, stops, mode="RGB"):
    w, h = size
    img = Image.new(mode, size)
    d = ImageDraw.Draw(img)
    for x in range(w):
        c = ramp(stops, x / max(1, w - 1))
        d.line([(x, 0), (x, h - 1)], fill=c)
    return img


def glow(size, cx, cy, rx, ry, blur):
    """An L mask holding a soft ellipse, for light that spills around a shape."""
    m = Image.new("L", size, 0)
    ImageDraw.Draw(m).ellipse([cx - rx, cy - ry, cx + rx, cy + ry], fill=255)
    return m.filter(ImageFilter.GaussianBlur(blur))


def paint(img, colour, mask, opacity=1.0):
    """Lays a flat colour over img through mask (an L image of the same size)."""
    if opacity != 1.0:
        mask = mask.point(lambda v: int(round(v * opacity)))
    layer = Image.new(img.mode, img.size, colour if img.mode == "RGB" else colour + (255,))
    img.paste(layer, (0, 0), mask)


def paint_image(img, src, mask):
    img.paste(src, (0, 0), mask)


def downsample(img, size):
    return img.resize(size, Image.BOX)


class Pen:
    """Draws in final-size coordinates onto a canvas that is `s` times larger."""

    def __init__(self, img, s):
        self.img = img
        self.s = s
        self.d = ImageDraw.Draw(img)

    def _blended(self, fill):
        """ImageDraw replaces pixels; a translucent fill on RGBA must be laid over instead."""
        return self.img.mode == "RGBA" and len(fill) == 4 and fill[3] < 255

    def _draw(self, fill, fn):
        if not self._blended(fill):
            fn(self.d, fill)
            return
        layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        fn(ImageDraw.Draw(layer), fill[:3] + (255,))
        alpha = layer.split()[3].point(lambda v: v * fill[3] // 255)
        layer.putalpha(alpha)
        self.img.alpha_composite(layer)

    def pts(self, points):
        return [(x * self.s, y * self.s) for x, y in points]

    def poly(self, points, fill):
        self._draw(fill, lambda d, f: d.polygon(self.pts(points), fill=f))

    def ellipse(self, cx, cy, rx, ry, fill):
        s = self.s
        box = [(cx - rx) * s, (cy - ry) * s, (cx + rx) * s, (cy + ry) * s]
        self._draw(fill, lambda d, f: d.ellipse(box, fill=f))

    def rect(self, x0, y0, x1, y1, fill):
        s = self.s
        box = [x0 * s, y0 * s, x1 * s - 1, y1 * s - 1]
        self._draw(fill, lambda d, f: d.rectangle(box, fill=f))

    def rrect(self, x0, y0, x1, y1, r, fill):
        s = self.s
        box = [x0 * s, y0 * s, x1 * s - 1, y1 * s - 1]
        self._draw(fill, lambda d, f: d.rounded_rectangle(box, r * s, fill=f))

    def line(self, points, width, fill):
        self.d.line(self.pts(points), fill=fill, width=max(1, int(round(width * self.s))),
                    joint="curve")
        # Round caps, which ImageDraw does not draw by itself.
        r = width / 2
        for x, y in (points[0], points[-1]):
            self.ellipse(x, y, r, r, fill)

    def mask(self):
        return Image.new("L", self.img.size, 0)


def bezier(p0, p1, p2, n=24):
    out = []
    for i in range(n + 1):
        t = i / n
        x = (1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0]
        y = (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1]
        out.append((x, y))
    return out


def text_width(fnt, text, tracking=0):
    return sum(fnt.getlength(c) for c in text) + tracking * (len(text) - 1)


def text_mask(size, x, y, text, fnt, tracking=0, anchor="ls", stroke=0):
    """An L mask of text with extra letter spacing; x is the centre when anchor starts with 'm'."""
    m = Image.new("L", size, 0)
    d = ImageDraw.Draw(m)
    if anchor[0] == "m":
        x -= text_width(fnt, text, tracking) / 2
    for c in text:
        d.text((x, y), c, font=fnt, fill=255, anchor="l" + anchor[1], stroke_width=stroke,
               stroke_fill=255)
        x += fnt.getlength(c) + tracking
    return m


def fancy_text(img, x, y, text, fnt, fill, tracking=0, anchor="ms", outline=None, outline_w=0,
               shadow=None, shadow_off=(0, 1), shadow_blur=0.0, shadow_alpha=1.0):
    """Text with an optional shadow, outline and a flat or vertical-gradient fill.

    fill is a colour or a list of gradient stops spanning the text's ink from top to bottom.
    """
    size = img.size
    body = text_mask(size, x, y, text, fnt, tracking, anchor)
    if shadow is not None:
        sm = text_mask(size, x + shadow_off[0], y + shadow_off[1], text, fnt, tracking, anchor,
                       stroke=outline_w)
        if shadow_blur:
            sm = sm.filter(ImageFilter.GaussianBlur(shadow_blur))
        paint(img, shadow, sm, shadow_alpha)
    if outline is not None and outline_w:
        om = text_mask(size, x, y, text, fnt, tracking, anchor, stroke=outline_w)
        paint(img, outline, om)
    if isinstance(fill, list):
        box = body.getbbox() or (0, 0, 1, 1)
        grad = Image.new(img.mode, size)
        g = vgradient((size[0], box[3] - box[1]), fill, img.mode)
        grad.paste(g, (0, box[1]))
        paint_image(img, grad, body)
    else:
        paint(img, fill, body)
    return body


# ----------------------------------------------------------------------------------------------
# Shared shapes

def shield_points(x0, y0, x1, y1):
    """A heater shield filling the box, point at the bottom."""
    w = x1 - x0
    h = y1 - y0
    cx = (x0 + x1) / 2
    shoulder = y0 + h * 0.42
    right = bezier((x1, shoulder), (x1 - w * 0.02, y0 + h * 0.80), (cx, y1))
    left = [(2 * cx - px, py) for px, py in reversed(right)]
    top = bezier((x0, y0 + h * 0.06), (cx, y0 - h * 0.05), (x1, y0 + h * 0.06), 16)
    return top + right[0:] + left[1:] + [(x0, y0 + h * 0.06)]


def v_points(cx, top, bottom, half_w, stroke):
    """A 'V' built as one polygon: two bars meeting in a point."""
    inner_top = top
    return [
        (cx - half_w, top), (cx - half_w + stroke, top), (cx, bottom - stroke * 1.55),
        (cx + half_w - stroke, inner_top), (cx + half_w, top), (cx + stroke * 0.22, bottom),
        (cx - stroke * 0.22, bottom),
    ]


def app_emblem(size, s=8, detail=True):
    """The Varnhold emblem: a gold-rimmed dark shield carrying a gold V. Returns RGBA."""
    S = size * s
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    pen = Pen(img, s)
    n = size
    # Thicker strokes at small sizes so the rim and the V survive 16 pixels.
    rim = max(1.25, n * 0.075) if n <= 20 else n * 0.06
    box = (n * 0.09, n * 0.05, n * 0.91, n * 0.97)

    outer = Image.new("L", (S, S), 0)
    ImageDraw.Draw(outer).polygon(pen.pts(shield_points(*box)), fill=255)
    inner_box = (box[0] + rim, box[1] + rim, box[2] - rim, box[3] - rim * 1.6)
    inner = Image.new("L", (S, S), 0)
    ImageDraw.Draw(inner).polygon(pen.pts(shield_points(*inner_box)), fill=255)

    rim_fill = vgradient((S, S), [(0.0, GOLD_HI + (255,)), (0.45, GOLD + (255,)),
                                  (1.0, GOLD_LO + (255,))], "RGBA")
    img.paste(rim_fill, (0, 0), outer)
    field = vgradient((S, S), [(0.0, (40, 48, 74, 255)), (0.55, (20, 24, 40, 255)),
                               (1.0, (10, 10, 18, 255))], "RGBA")
    img.paste(field, (0, 0), inner)

    if detail and n >= 32:
        # A faint light falling on the upper half of the field.
        hl = glow((S, S), S * 0.5, S * 0.22, S * 0.34, S * 0.18, S * 0.06)
        hl = ImageChops.multiply(hl, inner)
        paint(img, (120, 130, 170), hl, 0.35)

    vm = Image.new("L", (S, S), 0)
    stroke = n * (0.17 if n <= 20 else 0.14)
    vtop = n * (0.22 if n <= 20 else 0.24)
    vbot = n * (0.80 if n <= 20 else 0.78)
    vhalf = n * (0.30 if n <= 20 else 0.27)
    ImageDraw.Draw(vm).polygon(pen.pts(v_points(n / 2, vtop, vbot, vhalf, stroke)), fill=255)
    if n >= 32:
        # A dark bevel under the V lifts it off the field.
        sh = vm.filter(ImageFilter.GaussianBlur(s * n / 64))
        sh = ImageChops.offset(sh, 0, int(s * n / 48))
        paint(img, (0, 0, 0), ImageChops.multiply(sh, inner), 0.8)
    vfill = vgradient((S, S), [(0.0, GOLD_HI + (255,)), (0.5, (240, 190, 86, 255)),
                               (1.0, (176, 116, 38, 255))], "RGBA")
    img.paste(vfill, (0, 0), vm)
    return downsample(img, (size, size))


# ----------------------------------------------------------------------------------------------
# Box art: the game's cover, with the information badge in its lower right corner

def silhouette_soldier(pen, x, ground, h, pose, fill):
    """A soldier outline made of simple shapes; x is the centre of the feet, h the height."""
    u = h / 28.0  # one unit of a 28-unit figure
    head_y = ground - 25.5 * u
    if pose == "stand":
        pen.ellipse(x, head_y, 2.6 * u, 2.5 * u, fill)                        # helmet
        pen.poly([(x - 3.6 * u, head_y + 0.2 * u), (x + 3.6 * u, head_y + 0.2 * u),
                  (x + 3.0 * u, head_y + 1.0 * u), (x - 3.0 * u, head_y + 1.0 * u)], fill)
        pen.poly([(x - 4.0 * u, ground - 21 * u), (x + 4.2 * u, ground - 21 * u),
                  (x + 3.6 * u, ground - 12 * u), (x - 3.4 * u, ground - 12 * u)], fill)  # torso
        pen.poly([(x - 3.2 * u, ground - 12.5 * u), (x - 0.2 * u, ground - 12.5 * u),
                  (x - 1.4 * u, ground), (x - 3.6 * u, ground)], fill)                 # legs
        pen.poly([(x + 0.2 * u, ground - 12.5 * u), (x + 3.4 * u, ground - 12.5 * u),
                  (x + 3.8 * u, ground), (x + 1.6 * u, ground)], fill)
        pen.ellipse(x - 3.6 * u, ground - 0.2 * u, 2.2 * u, 1.0 * u, fill)          # boots
        pen.ellipse(x + 3.4 * u, ground - 0.2 * u, 2.2 * u, 1.0 * u, fill)
        pen.line([(x - 6 * u, ground - 10 * u), (x + 7 * u, ground - 22 * u)], 1.3 * u, fill)  # rifle
        pen.line([(x - 3.5 * u, ground - 20 * u), (x + 1.5 * u, ground - 15 * u)], 2.2 * u, fill)
        pen.poly([(x - 2.6 * u, ground - 21.5 * u), (x - 7.8 * u, ground - 19.5 * u),
                  (x - 7.4 * u, ground - 13.5 * u), (x - 3.4 * u, ground - 14 * u)], fill)  # pack
        pen.line([(x - 5.5 * u, ground - 25 * u), (x - 5.0 * u, ground - 20 * u)], 0.45 * u, fill)  # antenna
    else:  # advancing, leaning forward with the rifle raised
        lean = 3.5 * u
        pen.ellipse(x + lean + 2.2 * u, head_y + 1.5 * u, 2.6 * u, 2.5 * u, fill)
        pen.poly([(x + lean - 1.2 * u, head_y + 1.6 * u), (x + lean + 5.8 * u, head_y + 1.6 * u),
                  (x + lean + 5.2 * u, head_y + 2.4 * u), (x + lean - 0.6 * u, head_y + 2.4 * u)],
                 fill)
        pen.poly([(x - 2.4 * u, ground - 20 * u), (x + lean + 4.4 * u, ground - 21 * u),
                  (x + 3.0 * u, ground - 11.5 * u), (x - 3.8 * u, ground - 12 * u)], fill)
        pen.poly([(x - 3.6 * u, ground - 12.5 * u), (x + 0.4 * u, ground - 12.5 * u),
                  (x - 4.0 * u, ground - 0.5 * u), (x - 7.4 * u, ground - 0.5 * u)], fill)  # back leg
        pen.poly([(x - 0.4 * u, ground - 12.5 * u), (x + 3.2 * u, ground - 12.5 * u),
                  (x + 6.4 * u, ground - 5.5 * u), (x + 4.8 * u, ground), (x + 2.4 * u, ground),
                  (x + 3.2 * u, ground - 5.5 * u)], fill)                              # front leg
        pen.ellipse(x - 6.0 * u, ground - 0.6 * u, 2.4 * u, 1.0 * u, fill)
        pen.ellipse(x + 4.6 * u, ground - 0.4 * u, 2.3 * u, 1.0 * u, fill)
        pen.line([(x + lean - 1 * u, ground - 19 * u), (x + lean + 13 * u, ground - 21.5 * u)],
                 1.4 * u, fill)                                                           # rifle
        pen.line([(x + lean, ground - 19.5 * u), (x + lean + 7.5 * u, ground - 20.5 * u)],
                 2.2 * u, fill)                                                           # arms
        pen.poly([(x - 1.6 * u, ground - 21 * u), (x - 6.6 * u, ground - 18.5 * u),
                  (x - 6.0 * u, ground - 13 * u), (x - 2.6 * u, ground - 13.5 * u)], fill)


def silhouette_tank(pen, x, ground, length, fill, facing=1):
    """A main battle tank in profile; x is the rear of the hull."""
    L = length
    f = facing

    def P(px, py):
        return (x + f * px * L, ground - py * L)

    pen.poly([P(0.02, 0.06), P(0.04, 0.15), P(0.96, 0.15), P(1.02, 0.06), P(0.94, 0.0),
              P(0.08, 0.0)], fill)                                    # tracks and lower hull
    pen.poly([P(0.0, 0.15), P(1.0, 0.15), P(0.92, 0.22), P(0.04, 0.22)], fill)    # upper hull
    pen.poly([P(0.24, 0.22), P(0.28, 0.33), P(0.66, 0.33), P(0.76, 0.26), P(0.74, 0.22)],
             fill)                                                    # turret
    pen.poly([P(0.74, 0.265), P(1.38, 0.28), P(1.38, 0.30), P(0.74, 0.295)], fill)  # gun
    pen.poly([P(1.20, 0.27), P(1.27, 0.27), P(1.27, 0.305), P(1.20, 0.305)], fill)  # muzzle brake
    pen.poly([P(0.36, 0.33), P(0.38, 0.37), P(0.48, 0.37), P(0.49, 0.33)], fill)    # hatch
    pen.line([P(0.30, 0.33), P(0.26, 0.55)], 0.008 * L, fill)                       # antenna


def silhouette_helicopter(pen, cx, cy, size, fill, rotor_fill):
    """An attack helicopter in profile, nose to the left."""
    k = size

    def P(px, py):
        return (cx + px * k, cy + py * k)

    pen.poly([P(-0.46, 0.02), P(-0.40, -0.07), P(-0.22, -0.12), P(0.10, -0.13), P(0.20, -0.08),
              P(0.22, 0.05), P(0.04, 0.10), P(-0.30, 0.10)], fill)     # fuselage
    pen.poly([P(-0.38, -0.07), P(-0.30, -0.15), P(-0.16, -0.16), P(-0.14, -0.11)], fill)  # canopy
    pen.poly([P(0.18, -0.09), P(0.72, -0.05), P(0.72, -0.01), P(0.20, 0.04)], fill)     # tail boom
    pen.poly([P(0.66, -0.03), P(0.74, -0.22), P(0.80, -0.22), P(0.76, -0.01)], fill)    # fin
    pen.poly([P(-0.12, 0.00), P(0.14, 0.00), P(0.16, 0.05), P(-0.12, 0.05)], fill)      # stub wing
    pen.rect(-0.10 * k + cx, 0.05 * k + cy, 0.12 * k + cx, 0.07 * k + cy, fill)          # pods
    pen.line([P(-0.30, 0.17), P(0.10, 0.17)], 0.02 * k, fill)                        # skid
    pen.line([P(-0.20, 0.10), P(-0.22, 0.17)], 0.02 * k, fill)
    pen.line([P(0.02, 0.10), P(0.02, 0.17)], 0.02 * k, fill)
    pen.rect(-0.05 * k + cx, -0.19 * k + cy, -0.01 * k + cx, -0.12 * k + cy, fill)       # mast
    pen.poly([P(-0.62, -0.21), P(0.50, -0.22), P(0.50, -0.19), P(-0.62, -0.18)],
             rotor_fill)                                              # main rotor, blurred
    pen.poly([P(-0.44, -0.212), P(0.36, -0.218), P(0.36, -0.192), P(-0.44, -0.186)], fill)
    pen.ellipse(0.77 * k + cx, -0.12 * k + cy, 0.01 * k, 0.10 * k, rotor_fill)       # tail rotor


def info_badge(img, s, cx, cy, r):
    """The round 'i' badge that marks the about box's click area."""
    pen = Pen(img, s)
    S = img.size
    sh = glow(S, cx * s, (cy + 1.2) * s, (r + 1) * s, (r + 1) * s, 1.6 * s)
    paint(img, (0, 0, 0), sh, 0.9)
    ring = pen.mask()
    ImageDraw.Draw(ring).ellipse([(cx - r) * s, (cy - r) * s, (cx + r) * s, (cy + r) * s],
                                 fill=255)
    g = vgradient(S, [(0.0, GOLD_HI), ((cy - r) / (S[1] / s), GOLD_HI),
                      ((cy + r) / (S[1] / s), GOLD_LO), (1.0, GOLD_LO)])
    paint_image(img, g, ring)
    ri = r - 2.0
    disc = pen.mask()
    ImageDraw.Draw(disc).ellipse([(cx - ri) * s, (cy - ri) * s, (cx + ri) * s, (cy + ri) * s],
                                 fill=255)
    g = vgradient(S, [(0.0, (52, 62, 96)), ((cy - ri) / (S[1] / s), (52, 62, 96)),
                      ((cy + ri) / (S[1] / s), (12, 14, 26)), (1.0, (12, 14, 26))])
    paint_image(img, g, disc)
    # A soft sheen on the upper half of the disc.
    sheen = glow(S, cx * s, (cy - ri * 0.55) * s, ri * 0.75 * s, ri * 0.42 * s, 1.2 * s)
    paint(img, (150, 170, 220), ImageChops.multiply(sheen, disc), 0.35)
    # The letter, built from shapes so it stays crisp at this size.
    pen.ellipse(cx, cy - ri * 0.50, ri * 0.17, ri * 0.17, CREAM)
    pen.rrect(cx - ri * 0.15, cy - ri * 0.18, cx + ri * 0.15, cy + ri * 0.62, ri * 0.06, CREAM)
    pen.rrect(cx - ri * 0.30, cy - ri * 0.18, cx + ri * 0.05, cy - ri * 0.06, ri * 0.04, CREAM)
    pen.rrect(cx - ri * 0.30, cy + ri * 0.50, cx + ri * 0.30, cy + ri * 0.62, ri * 0.04, CREAM)


def dusk_sky(size, stops, s, sun, stars, seed):
    W, H = size[0] * s, size[1] * s
    img = vgradient((W, H), stops)
    rnd = random.Random(seed)
    if stars:
        d = ImageDraw.Draw(img)
        for _ in range(stars[0]):
            x = rnd.uniform(0, size[0])
            y = rnd.uniform(0, stars[1])
            b = rnd.uniform(0.25, 0.8) * (1 - y / stars[1])
            c = mix(ramp(stops, y / size[1]), (230, 230, 255), b)
            r = rnd.choice((0.35, 0.45, 0.6))
            d.ellipse([(x - r) * s, (y - r) * s, (x + r) * s, (y + r) * s], fill=c)
    if sun:
        sx, sy, sr = sun
        paint(img, (255, 150, 70), glow((W, H), sx * s, sy * s, sr * 5 * s, sr * 2.6 * s,
                                        sr * 2.2 * s), 0.55)
        paint(img, (255, 190, 110), glow((W, H), sx * s, sy * s, sr * 2.2 * s, sr * 1.6 * s,
                                         sr * 0.9 * s), 0.7)
        paint(img, (255, 232, 170), glow((W, H), sx * s, sy * s, sr * s, sr * s, sr * 0.12 * s))
    return img


def cloud_streaks(img, s, streaks, seed):
    """Long thin clouds, dark on top and lit from below by the low sun."""
    S = img.size
    rnd = random.Random(seed)
    for (x, y, w, h, dark, lit) in streaks:
        m = Image.new("L", S, 0)
        d = ImageDraw.Draw(m)
        for _ in range(7):
            ox = rnd.uniform(-w * 0.35, w * 0.35)
            oy = rnd.uniform(-h * 0.3, h * 0.3)
            ww = w * rnd.uniform(0.35, 0.6)
            d.ellipse([(x + ox - ww) * s, (y + oy - h) * s, (x + ox + ww) * s, (y + oy + h) * s],
                      fill=255)
        m = m.filter(ImageFilter.GaussianBlur(h * 0.8 * s))
        paint(img, dark, m, 0.85)
        rim = ImageChops.subtract(m, ImageChops.offset(m, 0, int(-h * 0.9 * s)))
        paint(img, lit, rim, 0.7)


def ridge(size, s, base, amp, seed, octaves=((0.05, 1.0), (0.13, 0.4), (0.41, 0.12))):
    """An L mask of ground below a wavy skyline around y=base."""
    rnd = random.Random(seed)
    phases = [rnd.uniform(0, 2 * math.pi) for _ in octaves]
    pts = []
    for xi in range(0, size[0] * s + 1, max(1, s // 2)):
        x = xi / s
        y = base(x) if callable(base) else base
        for (f, a), ph in zip(octaves, phases):
            y += amp * a * math.sin(x * f * 2 * math.pi / 4 + ph)
        pts.append((xi, y * s))
    pts += [(size[0] * s, size[1] * s), (0, size[1] * s)]
    m = Image.new("L", (size[0] * s, size[1] * s), 0)
    ImageDraw.Draw(m).polygon(pts, fill=255)
    return m


def draw_boxart():
    (W, H), s = size_of("boxart.png"), 4
    sky_stops = [(0.00, (8, 11, 28)), (0.22, (20, 24, 52)), (0.42, (52, 40, 80)),
                 (0.58, (124, 66, 72)), (0.68, (204, 112, 62)), (0.75, (246, 170, 90)),
                 (0.80, (252, 206, 130)), (1.0, (252, 206, 130))]
    img = dusk_sky((W, H), sky_stops, s, sun=(150, 193, 11), stars=(60, 95), seed=11)
    cloud_streaks(img, s, [
        (56, 132, 60, 2.6, (62, 40, 72), (226, 124, 80)),
        (170, 150, 54, 2.2, (92, 52, 70), (246, 150, 86)),
        (92, 160, 40, 1.6, (120, 62, 66), (252, 170, 96)),
        (30, 110, 40, 2.0, (40, 32, 64), (150, 90, 92)),
    ], seed=5)

    # Three layers of land, lighter with distance.
    far = ridge((W, H), s, 198, 3.0, seed=21)
    paint(img, (112, 62, 70), far)
    mid = ridge((W, H), s, 211, 3.0, seed=22)
    paint(img, (46, 28, 42), mid)
    pen = Pen(img, s)
    # Dust and smoke rising from the far battle line.
    for (x, y, r) in ((36, 192, 9), (48, 186, 7), (176, 199, 7)):
        paint(img, (150, 96, 90), glow(img.size, x * s, y * s, r * s, r * 1.6 * s, r * 0.9 * s),
              0.45)

    def crest(x):  # the foreground hill the soldiers stand on
        return 234 - 18 * math.exp(-((x - 136) / 44) ** 2) - 14 * math.exp(-((x - 42) / 30) ** 2)

    near = ridge((W, H), s, crest, 1.2, seed=23, octaves=((0.21, 1.0), (0.57, 0.5)))
    paint(img, INK, near)

    silhouette_tank(pen, 12, crest(42) + 1.0, 58, INK)
    silhouette_soldier(pen, 116, crest(116) + 0.6, 27, "advance", INK)
    silhouette_soldier(pen, 138, crest(138) + 0.6, 29, "stand", INK)
    silhouette_soldier(pen, 157, crest(157) + 0.6, 26, "advance", INK)
    silhouette_helicopter(pen, 150, 110, 52, (22, 18, 36), (44, 34, 60))
    silhouette_helicopter(pen, 66, 150, 20, (70, 44, 70), (96, 60, 80))

    # Vignette, so the picture settles into the black window around it.
    v = Image.new("L", img.size, 0)
    ImageDraw.Draw(v).rectangle([0, 0, img.size[0], img.size[1]], fill=255)
    inner = glow(img.size, W * s / 2, H * s * 0.45, W * s * 0.62, H * s * 0.62, W * s * 0.16)
    paint(img, (0, 0, 0), ImageChops.subtract(v, inner), 0.55)

    # Title: our own lettering, "BF2" over "VARNHOLD".
    title = font(SANS_B, 62 * s)
    ty = 70 * s
    fancy_text(img, 104 * s, ty, "BF2", title,
               [(0.0, GOLD_HI), (0.42, (244, 196, 96)), (0.5, (196, 128, 42)),
                (1.0, (246, 196, 100))],
               tracking=-2 * s, anchor="ms", outline=(30, 16, 6), outline_w=int(1.6 * s),
               shadow=(0, 0, 0), shadow_off=(0, 2 * s), shadow_blur=3 * s, shadow_alpha=0.9)
    # A bright rule under the title, fading at both ends.
    rule = hgradient((W * s, int(0.75 * s)), [(0.0, (0, 0, 0)), (0.18, (0, 0, 0)),
                                              (0.5, GOLD_HI), (0.82, (0, 0, 0)), (1.0, (0, 0, 0))])
    rule_mask = rule.convert("L")
    band = Image.new("RGB", rule.size, GOLD)
    img.paste(band, (0, int(77 * s)), rule_mask)

    img = downsample(img, (W, H))
    # Small text at its final size, so hinting keeps it sharp.
    fancy_text(img, 104, 90, "VARNHOLD", font(SANS_B, 11), CREAM, tracking=3.2, anchor="ms",
               shadow=(0, 0, 0), shadow_off=(0, 1), shadow_blur=1.0)
    fancy_text(img, 104, 102, "MODERN COMBAT LAUNCHER", font(SANS_CB, 7), (206, 184, 140),
               tracking=1.2, anchor="ms", shadow=(0, 0, 0), shadow_off=(0, 1), shadow_blur=0.8)

    big = img.resize((W * s, H * s), Image.BICUBIC)
    info_badge(big, s, 193, 239, 13)
    badge = downsample(big, (W, H))
    m = glow((W, H), 193, 239, 17, 17, 0.1)
    img.paste(badge, (0, 0), m)
    return img


# ----------------------------------------------------------------------------------------------
# Tiles: one per launch target, on dark ground with a rounded gold-edged frame

def tile_frame(img, accent):
    """Rounded frame with a thin accent border; the corners fall back to the window's black."""
    w, h = img.size
    s = 4
    m = Image.new("L", (w * s, h * s), 0)
    ImageDraw.Draw(m).rounded_rectangle([0, 0, w * s - 1, h * s - 1], 5 * s, fill=255)
    inner = Image.new("L", (w * s, h * s), 0)
    ImageDraw.Draw(inner).rounded_rectangle([s, s, w * s - 1 - s, h * s - 1 - s], 4 * s,
                                            fill=255)
    outer = downsample(m, (w, h))
    border = downsample(ImageChops.subtract(m, inner), (w, h))
    out = Image.new("RGB", (w, h), BLACK)
    out.paste(img, (0, 0), outer)
    edge = vgradient((w, h), [(0.0, mix(accent, (255, 255, 255), 0.25)), (1.0, mix(accent, BLACK, 0.45))])
    out.paste(edge, (0, 0), border)
    return out


def tile_shine(img, strength=0.10):
    """A soft light across the top third, like a glossy print."""
    w, h = img.size
    m = vgradient((w, h), [(0.0, (255,)), (0.45, (0,)), (1.0, (0,))], "L")
    paint(img, (255, 255, 255), m, strength)


def draw_tile_pr():
    W, H = size_of("tile_pr.png")
    s = 4
    img = vgradient((W * s, H * s), [(0.0, (58, 62, 36)), (0.55, (30, 34, 20)),
                                     (1.0, (12, 14, 8))])
    # Contour lines of a survey map.
    d = ImageDraw.Draw(img)
    rnd = random.Random(31)
    for cx, cy, n in ((78, 18, 7), (10, 58, 5)):
        for i in range(1, n + 1):
            r = i * 5.5 + rnd.uniform(-0.8, 0.8)
            pts = []
            ph = rnd.uniform(0, 6.28)
            for k in range(73):
                a = k / 72 * 2 * math.pi
                rr = r * (1 + 0.12 * math.sin(3 * a + ph) + 0.06 * math.sin(5 * a + ph * 2))
                pts.append(((cx + rr * math.cos(a)) * s, (cy + rr * 0.8 * math.sin(a)) * s))
            d.line(pts, fill=(78, 86, 50), width=int(0.9 * s))
    # A sight reticle over the high ground.
    pen = Pen(img, s)
    rc = (83, 17)
    d.ellipse([(rc[0] - 10) * s, (rc[1] - 10) * s, (rc[0] + 10) * s, (rc[1] + 10) * s],
              outline=(170, 160, 96), width=int(1.0 * s))
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        pen.line([(rc[0] + dx * 4, rc[1] + dy * 4), (rc[0] + dx * 13, rc[1] + dy * 13)], 1.0,
                 (170, 160, 96))
    pen.ellipse(rc[0], rc[1], 1.0, 1.0, (230, 120, 60))
    img = downsample(img, (W, H))
    tile_shine(img, 0.08)
    fancy_text(img, 8, 25, "PROJECT", font(SANS_CB, 10), (214, 204, 150), tracking=1.6,
               anchor="ls", shadow=(0, 0, 0), shadow_off=(1, 1), shadow_blur=0.6)
    fancy_text(img, 49, 45, "REALITY", font(SANS_CB, 19),
               [(0.0, (255, 246, 200)), (0.5, (236, 214, 140)), (1.0, (186, 160, 88))],
               tracking=0.6, anchor="ms", outline=(20, 22, 10), outline_w=1,
               shadow=(0, 0, 0), shadow_off=(1, 2), shadow_blur=1.2)
    # A map's scale bar under the name.
    d = ImageDraw.Draw(img)
    x0, y0, seg = 26, 52, 8
    d.rectangle([x0 - 1, y0 - 1, x0 + seg * 6, y0 + 2], fill=(20, 22, 10))
    for i in range(6):
        c = (222, 206, 144) if i % 2 == 0 else (70, 76, 44)
        d.rectangle([x0 + i * seg, y0, x0 + (i + 1) * seg - 1, y0 + 1], fill=c)
    for i in (0, 3, 6):
        d.line([(x0 + i * seg - (1 if i == 6 else 0), y0 - 3), (x0 + i * seg - (1 if i == 6 else 0),
                y0 - 1)], fill=(222, 206, 144))
    return tile_frame(img, (170, 160, 96))


def draw_tile_bf2():
    W, H = size_of("tile_bf2.png")
    s = 4
    img = vgradient((W * s, H * s), [(0.0, (44, 52, 70)), (0.55, (20, 24, 34)),
                                     (1.0, (8, 9, 14))])
    d = ImageDraw.Draw(img)
    # Brushed-steel diagonal strokes.
    for i in range(-H, W, 5):
        d.line([(i * s, H * s), ((i + H) * s, 0)], fill=(34, 40, 54), width=int(1.2 * s))
    paint(img, (255, 180, 90), glow(img.size, W * s * 0.5, H * s * 0.48, 34 * s, 16 * s, 9 * s),
          0.22)
    fancy_text(img, 43 * s, 42 * s, "BF2", font(SANS_B, 33 * s),
               [(0.0, GOLD_HI), (0.45, (244, 196, 96)), (0.52, (190, 124, 40)),
                (1.0, (244, 194, 98))],
               tracking=-1 * s, anchor="ms", outline=(24, 14, 6), outline_w=int(1.2 * s),
               shadow=(0, 0, 0), shadow_off=(0, int(1.5 * s)), shadow_blur=2 * s)
    img = downsample(img, (W, H))
    tile_shine(img, 0.07)
    d = ImageDraw.Draw(img)
    d.line([(14, 48), (72, 48)], fill=GOLD_DIM)
    fancy_text(img, 43, 58, "CLASSIC", font(SANS_CB, 8), CREAM, tracking=2.2, anchor="ms",
               shadow=(0, 0, 0), shadow_off=(0, 1), shadow_blur=0.6)
    return tile_frame(img, GOLD)


def draw_tile_fh2():
    W, H = size_of("tile_fh2.png")
    s = 4
    img = vgradient((W * s, H * s), [(0.0, (86, 64, 40)), (0.5, (50, 36, 22)),
                                     (1.0, (20, 14, 9))])
    # Aged-paper grain.
    rnd = random.Random(41)
    grain = Image.new("L", (W, H), 0)
    grain.putdata([max(0, int(rnd.gauss(0, 1)) * 24) if rnd.random() < 0.5 else 0
                   for _ in range(W * H)])
    grain = grain.resize(img.size, Image.NEAREST).filter(ImageFilter.GaussianBlur(s * 0.6))
    paint(img, (140, 108, 70), grain, 0.4)
    # Two searchlight beams crossing in the night sky behind the name.
    for (bx, tx) in ((14, 92), (104, 30)):
        beam = Image.new("L", img.size, 0)
        ImageDraw.Draw(beam).polygon([(bx * s, H * s), ((bx + 4) * s, H * s), ((tx + 9) * s, 0),
                                      ((tx - 9) * s, 0)], fill=255)
        beam = beam.filter(ImageFilter.GaussianBlur(2.5 * s))
        paint(img, (255, 236, 190), beam, 0.16)
    pen = Pen(img, s)
    wire = (96, 72, 46)
    pen.line([(0, 58.5), (W, 57)], 0.6, wire)
    pen.line([(0, 60.5), (W, 59.5)], 0.6, wire)
    for x in range(4, W, 9):
        y = 58.5 - x * 1.5 / W
        pen.line([(x - 1.4, y - 1.6), (x + 1.4, y + 1.6)], 0.5, wire)
        pen.line([(x - 1.4, y + 1.6), (x + 1.4, y - 1.6)], 0.5, wire)
    img = downsample(img, (W, H))
    paint(img, (0, 0, 0), ImageChops.invert(glow((W, H), W / 2, H / 2, W * 0.55, H * 0.62,
                                                   10)), 0.6)
    fancy_text(img, 60, 27, "FORGOTTEN", font(SERIF_CB, 15),
               [(0.0, (250, 240, 214)), (1.0, (214, 196, 156))], tracking=1.0, anchor="ms",
               shadow=(0, 0, 0), shadow_off=(1, 1), shadow_blur=0.8)
    fancy_text(img, 60, 48, "HOPE 2", font(SERIF_B, 19),
               [(0.0, GOLD_HI), (0.5, (228, 176, 80)), (1.0, (170, 112, 40))], tracking=1.0,
               anchor="ms", outline=(28, 16, 6), outline_w=1,
               shadow=(0, 0, 0), shadow_off=(1, 2), shadow_blur=1.2)
    # Short rules either side of the number line, clear of its letters.
    hope_w = text_width(font(SERIF_B, 19), "HOPE 2", 1.0)
    d = ImageDraw.Draw(img)
    for x0, x1 in ((7, 60 - hope_w / 2 - 5), (60 + hope_w / 2 + 5, W - 8)):
        if x1 - x0 >= 4:
            d.line([(x0, 41), (x1, 41)], fill=(170, 130, 70))
    return tile_frame(img, (196, 150, 90))


def draw_tile_sf():
    W, H = size_of("tile_sf.png")
    s = 4
    img = vgradient((W * s, H * s), [(0.0, (18, 58, 44)), (0.5, (10, 34, 28)),
                                     (1.0, (4, 12, 10))])
    # Night-vision scope: a bright disc falling off to the edges.
    paint(img, (60, 150, 100), glow(img.size, W * s * 0.5, H * s * 0.45, 36 * s, 26 * s,
                                    10 * s), 0.45)
    img = downsample(img, (W, H))
    d = ImageDraw.Draw(img)
    for y in range(0, H, 2):  # scan lines
        d.line([(0, y), (W - 1, y)], fill=(0, 0, 0))
    img = Image.blend(downsample(img.resize((W * 2, H * 2), Image.BILINEAR), (W, H)), img, 0.45)
    tile_shine(img, 0.05)
    # Corner marks of a sight.
    c = (120, 220, 160)
    for (x, y, dx, dy) in ((6, 6, 1, 1), (W - 7, 6, -1, 1), (6, H - 7, 1, -1),
                           (W - 7, H - 7, -1, -1)):
        d = ImageDraw.Draw(img)
        d.line([(x, y), (x + 6 * dx, y)], fill=c)
        d.line([(x, y), (x, y + 5 * dy)], fill=c)
    fancy_text(img, 46, 26, "SPECIAL", font(SANS_CB, 14),
               [(0.0, (226, 255, 232)), (1.0, (150, 230, 176))], tracking=1.2, anchor="ms",
               shadow=(40, 220, 120), shadow_off=(0, 0), shadow_blur=1.8, shadow_alpha=0.55)
    fancy_text(img, 46, 42, "FORCES", font(SANS_CB, 14),
               [(0.0, (226, 255, 232)), (1.0, (150, 230, 176))], tracking=2.6, anchor="ms",
               shadow=(40, 220, 120), shadow_off=(0, 0), shadow_blur=1.8, shadow_alpha=0.55)
    return tile_frame(img, (110, 200, 150))


# ----------------------------------------------------------------------------------------------
# Emblems

def opk2_emblem(size):
    """Operation Peacekeeper 2: a light-blue helmet over crossed olive sprigs on a navy shield."""
    s = 8
    n = size
    S = n * s
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    pen = Pen(img, s)
    box = (n * 0.06, n * 0.03, n * 0.94, n * 0.98)
    rim = max(1.2, n * 0.055)
    outer = pen.mask()
    ImageDraw.Draw(outer).polygon(pen.pts(shield_points(*box)), fill=255)
    inner = pen.mask()
    ImageDraw.Draw(inner).polygon(
        pen.pts(shield_points(box[0] + rim, box[1] + rim, box[2] - rim, box[3] - rim * 1.6)),
        fill=255)
    img.paste(vgradient((S, S), [(0.0, (236, 242, 252, 255)), (1.0, (150, 168, 196, 255))],
                        "RGBA"), (0, 0), outer)
    img.paste(vgradient((S, S), [(0.0, (44, 92, 156, 255)), (1.0, (14, 34, 70, 255))], "RGBA"),
              (0, 0), inner)
    # The helmet: a dome with a brim, in the peacekeepers' light blue.
    hx, hy = n * 0.5, n * 0.47
    hm = pen.mask()
    hd = ImageDraw.Draw(hm)
    hd.pieslice([(hx - n * 0.22) * s, (hy - n * 0.22) * s, (hx + n * 0.22) * s,
                 (hy + n * 0.22) * s], 180, 360, fill=255)
    hd.rounded_rectangle([(hx - n * 0.29) * s, (hy - n * 0.01) * s, (hx + n * 0.29) * s,
                          (hy + n * 0.06) * s], n * 0.03 * s, fill=255)
    img.paste(vgradient((S, S), [(0.0, (214, 236, 255, 255)), (0.5, (120, 184, 240, 255)),
                                 (1.0, (70, 130, 200, 255))], "RGBA"), (0, 0), hm)
    if n >= 40:
        pen.poly([(hx - n * 0.14, hy - n * 0.17), (hx - n * 0.05, hy - n * 0.215),
                  (hx - n * 0.05, hy - n * 0.19), (hx - n * 0.12, hy - n * 0.15)],
                 (240, 250, 255, 200))
    # Two olive sprigs curving up under the helmet.
    leaf = (236, 214, 140, 255)
    for side in (-1, 1):
        stem = bezier((hx + side * n * 0.03, n * 0.80), (hx + side * n * 0.25, n * 0.77),
                      (hx + side * n * 0.26, n * 0.60), 12)
        pen.line(stem, max(0.9, n * 0.03), leaf)
        for t_i, turn in ((4, -side), (8, -side), (12, 0)):
            px, py = stem[t_i]
            # Leaves alternate either side of the stem, pointing along it like a laurel's.
            ang = math.atan2(py - stem[t_i - 1][1], px - stem[t_i - 1][0]) + turn * 0.75
            ln = n * (0.12 if turn else 0.10)
            lx, ly = math.cos(ang) * ln, math.sin(ang) * ln
            nx, ny = -ly * 0.36, lx * 0.36
            pen.poly([(px, py), (px + lx * 0.45 + nx, py + ly * 0.45 + ny), (px + lx, py + ly),
                      (px + lx * 0.45 - nx, py + ly * 0.45 - ny)], leaf)
    return downsample(img, (n, n))


def sandbox_emblem():
    """Sandbox: a sand castle with a pennant, 37x35 with alpha."""
    (W, H), s = size_of("emblem_sandbox.png"), 8
    img = Image.new("RGBA", (W * s, H * s), (0, 0, 0, 0))
    pen = Pen(img, s)

    def tower(x0, x1, top, bottom, merlons):
        """Outline of a slightly tapered tower with a crenellated top."""
        taper = (x1 - x0) * 0.08
        pts = [(x0, bottom), (x0 + taper, top)]
        width = (x1 - x0) - 2 * taper
        step = width / (2 * merlons - 1)
        x = x0 + taper
        for i in range(2 * merlons - 1):
            if i % 2 == 0:
                pts += [(x, top - 2.2), (x + step, top - 2.2)]
            else:
                pts += [(x, top), (x + step, top)]
            x += step
        pts += [(x1 - taper, top), (x1, bottom)]
        return pts

    castle = pen.mask()
    cd = ImageDraw.Draw(castle)
    shapes = [tower(2.5, 11.5, 16.5, 32, 3), tower(25.5, 34.5, 16.5, 32, 3),
              tower(7, 30, 21, 32, 5), tower(12.5, 24.5, 9.5, 32, 3)]
    for sh in shapes:
        cd.polygon(pen.pts(sh), fill=255)
    # Sand lit from the upper left: a light face and a shaded right side on each tower.
    light = hgradient(img.size, [(0.0, (255, 236, 178, 255)), (0.5, (240, 204, 132, 255)),
                                 (1.0, (196, 150, 84, 255))], "RGBA")
    img.paste(light, (0, 0), castle)
    for x0, x1, top in ((8.8, 11.5, 16.5), (32.0, 34.5, 16.5), (21.8, 24.5, 9.5)):
        side = pen.mask()
        ImageDraw.Draw(side).rectangle([x0 * s, (top - 2.2) * s, x1 * s, 32 * s], fill=255)
        paint(img, (150, 104, 50), ImageChops.multiply(side, castle), 0.45)
    # Ledges under the battlements.
    for x0, x1, y in ((3, 11, 17.2), (26, 34, 17.2), (13, 24, 10.2)):
        pen.rect(x0, y, x1, y + 0.7, (176, 128, 66, 200))
    # Gate and arrow slits.
    pen.ellipse(18.5, 26.5, 2.8, 2.8, (64, 40, 18, 255))
    pen.rect(15.7, 26.5, 21.3, 32, (64, 40, 18, 255))
    for x, y in ((7, 21.5), (30, 21.5), (18.5, 14.5)):
        pen.rrect(x - 0.6, y - 1.6, x + 0.6, y + 1.6, 0.5, (80, 52, 24, 255))
    # Sand spread at the foot.
    pen.ellipse(18.5, 32.4, 17.5, 2.4, (210, 166, 96, 255))
    pen.ellipse(18.5, 31.9, 14, 1.2, (232, 196, 124, 255))
    rnd = random.Random(71)
    for _ in range(26):
        x, y = rnd.uniform(4, 33), rnd.uniform(12, 31)
        if castle.getpixel((int(x * s), int(y * s))) > 200:
            pen.ellipse(x, y, 0.35, 0.35, (170, 124, 66, 180))
    # Pennant on the keep.
    pen.line([(18.5, 7.4), (18.5, 0.8)], 0.8, (110, 74, 36, 255))
    pen.poly([(18.9, 0.8), (26.2, 2.6), (18.9, 4.6)], (236, 178, 64, 255))
    pen.poly([(18.9, 0.8), (26.2, 2.6), (18.9, 2.6)], (255, 214, 120, 255))
    return downsample(img, (W, H))


# ----------------------------------------------------------------------------------------------
# Fold toggles and separator lines

def toggle(size, up):
    """Three chevrons side by side, brightening towards the middle, light on black."""
    W, H = size
    s = 8
    img = Image.new("RGB", (W * s, H * s), BLACK)
    pen = Pen(img, s)
    cy = H / 2
    half_h = 2.6
    for i, cx in enumerate((W / 2 - 14, W / 2, W / 2 + 14)):
        c = (250, 236, 196) if i == 1 else (206, 178, 120)
        tip = cy + half_h if not up else cy - half_h
        base = cy - half_h if not up else cy + half_h
        pen.line([(cx - 5.2, base), (cx, tip), (cx + 5.2, base)], 2.0, c)
    return downsample(img, (W, H))


def line_colour(t):
    """Colour along a separator: warm gold near the box art, cooling to a grey gold."""
    return ramp([(0.0, (214, 170, 92)), (0.25, (198, 160, 96)), (0.7, (138, 126, 104)),
                 (1.0, (108, 102, 92))], t)


def hline(length, flat=0):
    """Horizontal separator two pixels high: a lit upper edge over a shaded lower one.

    The first `flat` pixels keep one colour, so two copies laid end to end with that much
    overlap meet without a visible seam.
    """
    img = Image.new("RGB", (length, 2))
    px = img.load()
    for x in range(length):
        t = 0.0 if x < flat else (x - flat) / max(1, length - flat - 1)
        c = line_colour(t)
        px[x, 0] = mix(c, (255, 240, 200), 0.15)
        px[x, 1] = mix(c, BLACK, 0.45)
    return img


def vline(width, length, start, total):
    """Vertical separator; colour follows the client y so stacked pieces meet seamlessly."""
    img = Image.new("RGB", (width, length))
    px = img.load()
    for y in range(length):
        c = line_colour((start + y) / total)
        cols = ([mix(c, (255, 240, 200), 0.15), mix(c, BLACK, 0.45)] if width == 2 else
                [mix(c, BLACK, 0.45), mix(c, (255, 240, 200), 0.15), mix(c, BLACK, 0.55)])
        for x in range(width):
            px[x, y] = cols[x]
    return img


# ----------------------------------------------------------------------------------------------
# About box artwork

def draw_about():
    (W, H), s = size_of("about.png"), 4
    stops = [(0.0, (8, 10, 26)), (0.35, (28, 28, 60)), (0.62, (96, 56, 78)),
             (0.80, (216, 118, 66)), (0.90, (250, 188, 104)), (1.0, (250, 188, 104))]
    img = dusk_sky((W, H), stops, s, sun=(62, 132, 9), stars=(50, 70), seed=61)
    cloud_streaks(img, s, [(160, 104, 70, 2.2, (70, 42, 72), (230, 130, 80)),
                           (44, 96, 50, 1.8, (60, 38, 70), (210, 120, 84))], seed=62)
    paint(img, (110, 60, 70), ridge((W, H), s, 136, 2.5, seed=63))
    paint(img, (44, 26, 40), ridge((W, H), s, 142, 3.0, seed=64))
    pen = Pen(img, s)
    silhouette_helicopter(pen, 176, 58, 40, (26, 20, 40), (48, 36, 64))
    silhouette_helicopter(pen, 132, 80, 20, (52, 36, 62), (70, 50, 76))

    def crest(x):
        return 150 - 11 * math.exp(-((x - 168) / 40) ** 2)

    paint(img, INK, ridge((W, H), s, crest, 1.0, seed=65, octaves=((0.21, 1.0), (0.57, 0.5))))
    silhouette_tank(pen, 190, crest(175) + 1.0, 34, INK, facing=-1)
    silhouette_soldier(pen, 136, crest(136) + 0.5, 21, "stand", INK)
    silhouette_soldier(pen, 122, crest(122) + 0.5, 19, "advance", INK)

    # The emblem on a soft halo, on the left where the sky is darkest.
    em = 80
    halo = glow(img.size, 52 * s, 58 * s, 40 * s, 40 * s, 16 * s)
    paint(img, (255, 190, 110), halo, 0.25)
    # Drawn at its final size, then enlarged to the canvas scale so it blends with the scene.
    emblem = app_emblem(em, s=4).resize((em * s, em * s), Image.BICUBIC)
    shadow = emblem.split()[3].filter(ImageFilter.GaussianBlur(3 * s))
    sh_layer = Image.new("L", img.size, 0)
    sh_layer.paste(shadow, (12 * s, 20 * s))
    paint(img, (0, 0, 0), sh_layer, 0.8)
    img.paste(emblem, (12 * s, 16 * s), emblem)

    # Fade the right edge into dark, where the about box's text begins.
    fade = hgradient(img.size, [(0.0, (0,)), (0.86, (0,)), (1.0, (150,))], "L")
    paint(img, (0, 0, 0), fade)
    img = downsample(img, (W, H))
    return img


# ----------------------------------------------------------------------------------------------
# File writing

def ico_bytes(images):
    """A Windows icon file: 16 pixels as a 32-bit DIB (alpha plus an AND mask), the rest as PNG.

    The small one is what the notification area and the title bar ask for, and a DIB loads on
    every icon code path; Windows Vista and later (and Wine) read PNG entries of any size, which
    keeps the larger ones a quarter of their DIB size. Their colours are reduced to a palette of
    their own first, as the other pictures' are, but stored as 32-bit RGBA, the one PNG kind an
    icon may hold: fewer colours deflate to half the bytes.
    """
    entries = []
    blobs = []
    for im in images:
        w, h = im.size
        im = im.convert("RGBA")
        if w >= 32:
            buf = io.BytesIO()
            im = im.quantize(256, method=Image.FASTOCTREE, dither=Image.NONE).convert("RGBA")
            im.save(buf, "PNG", optimize=True)
            blob = buf.getvalue()
        else:
            header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
            px = im.load()
            xor = bytearray()
            for y in range(h - 1, -1, -1):
                for x in range(w):
                    r, g, b, a = px[x, y]
                    xor += bytes((b, g, r, a))
            stride = ((w + 31) // 32) * 4
            mask = bytearray()
            for y in range(h - 1, -1, -1):
                row = bytearray(stride)
                for x in range(w):
                    if px[x, y][3] < 128:
                        row[x // 8] |= 0x80 >> (x % 8)
                mask += row
            blob = header + bytes(xor) + bytes(mask)
        entries.append((w, h))
        blobs.append(blob)
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for (w, h), blob in zip(entries, blobs):
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    for blob in blobs:
        out += blob
    return bytes(out)


def encode(img, fmt):
    buf = io.BytesIO()
    if fmt == "JPEG":
        img.convert("RGB").save(buf, "JPEG", **JPEG_OPTS)
    elif fmt == "BMP":
        img.convert("RGB").save(buf, "BMP")
    elif fmt == "GIF":
        img.convert("RGB").quantize(colors=32, method=Image.MEDIANCUT, dither=Image.NONE).save(
            buf, "GIF")
    elif fmt == "PNG":
        img.save(buf, "PNG", dpi=(96, 96))
    else:
        raise ValueError(fmt)
    return buf.getvalue()


def near_maroon(img):
    """True when any pixel, laid over the black window, is close to the transparent key colour."""
    img = img.convert("RGBA")
    flat = Image.new("RGB", img.size, BLACK)
    flat.paste(img, (0, 0), img)
    for r, g, b in flat.getdata():
        if 118 <= r <= 138 and g <= 10 and b <= 10:
            return True
    return False


def prepared(data, palette=False):
    """The pixels a decoder gets from `data`, stored as a PNG.

    Pictures are drawn for, and tuned in, the format that suits each (JPEG for the painted
    scenes and the lines, BMP for the tiles, a GIF palette for the toggles); the exe carries
    what those files decode to, so the window looks exactly as with them, while the program
    reads only PNG and needs no imaging component.

    With `palette`, the picture is stored with 256 colours of its own (median cut, no
    dithering): the painted scenes and the tiles then take a third of the bytes, which the exe's
    size needs, and differ from the drawing by about two levels of 255 on average, which the
    eye does not see at the size they are shown. Their JPEG noise hides any banding.
    """
    im = Image.open(io.BytesIO(data))
    im.load()
    im = im.convert("RGBA" if im.mode in ("RGBA", "LA", "PA") or "transparency" in im.info else "RGB")
    if palette and im.mode == "RGB":
        colours = im.quantize(colors=256, method=Image.Quantize.MEDIANCUT)
        im = im.quantize(palette=colours, dither=Image.Dither.NONE)
    buf = io.BytesIO()
    im.save(buf, "PNG", optimize=True)
    return buf.getvalue()


def build():
    """Every picture, as (file name, bytes, expected size or sizes, format)."""
    files = []

    def add(name, data, size, fmt):
        files.append((name, data, size, fmt))

    def picture(name, img, fmt):
        add(name, encode(img, fmt), size_of(name), fmt)

    def prepared_picture(name, img, fmt, palette=False):
        add(name, prepared(encode(img, fmt), palette), size_of(name), "PNG")

    def line(name, img):
        prepared_picture(name, img, "JPEG")

    prepared_picture("boxart.png", draw_boxart(), "JPEG", palette=True)
    line("line_h345.png", hline(size_of("line_h345.png")[0]))
    # The two fold lines overlap by 104 pixels (at -22 and 82), so both start with a flat run.
    line("line_h460.png", hline(size_of("line_h460.png")[0], flat=120))
    # Vertical pieces, each shaded for the height at which its control starts; the tall
    # column is two pictures end to end, so colour runs over the whole client height.
    for name, control in (("line_v255.png", "LineBetweenTileColumns"), ("line_v353.png", "LineBesideBoxArt"),
                          ("line_v93.png", "LineBesideLowerOptions")):
        w, h = size_of(name)
        line(name, vline(w, h, top_of(control), 430))
    prepared_picture("tile_pr.png", draw_tile_pr(), "BMP", palette=True)
    prepared_picture("tile_bf2.png", draw_tile_bf2(), "BMP", palette=True)
    prepared_picture("tile_fh2.png", draw_tile_fh2(), "BMP", palette=True)
    prepared_picture("tile_sf.png", draw_tile_sf(), "BMP", palette=True)
    # Square, in a 37 x 35 box that it fills keeping its proportions: drawn larger than the
    # box, so that the window scales it down at 96 and 120 DPI and barely up at 144.
    add("emblem_opk2.png", encode(opk2_emblem(48), "PNG"), (48, 48), "PNG")
    picture("emblem_sandbox.png", sandbox_emblem(), "PNG")
    prepared_picture("toggle_unfold.png", toggle(size_of("toggle_unfold.png"), up=False), "GIF")
    prepared_picture("toggle_fold.png", toggle(size_of("toggle_fold.png"), up=True), "GIF")
    prepared_picture("about.png", draw_about(), "JPEG", palette=True)
    add("app.ico", ico_bytes([app_emblem(16), app_emblem(32), app_emblem(48),
                              app_emblem(256, s=4)]), [(16, 16), (32, 32), (48, 48), (256, 256)],
        "ICO")
    return files


def check(name, data, size, fmt):
    """Decodes what was written and checks size, format and the transparent key colour."""
    im = Image.open(io.BytesIO(data))
    if im.format != fmt:
        raise SystemExit(f"{name}: format {im.format}, wanted {fmt}")
    frames = []
    if fmt == "ICO":
        have = sorted(im.info["sizes"])
        if have != sorted(size):
            raise SystemExit(f"{name}: sizes {have}, wanted {size}")
        for sz in size:
            im.size = sz
            frames.append(im.copy())
    else:
        if im.size != size:
            raise SystemExit(f"{name}: size {im.size}, wanted {size}")
        frames.append(im.copy())
    for f in frames:
        if near_maroon(f):
            raise SystemExit(f"{name}: has pixels near maroon (128,0,0), which the window "
                             "would show as holes")
    return frames


# ----------------------------------------------------------------------------------------------
# Contact sheet for review: every picture enlarged, plus the main window laid out as designed

def mock_window(pics, unfolded):
    W, H = WINDOW_SIZES["kUnfolded" if unfolded else "kFolded"]
    win = Image.new("RGBA", (W, H), (0, 0, 0, 255))
    small = font(SANS, 9)
    bold = font(SANS_B, 10)

    def put(im, x, y):
        im = im.convert("RGBA")
        win.alpha_composite(im, (max(0, x), max(0, y)),
                            (max(0, -x), max(0, -y), im.size[0], im.size[1]))

    def text(x, y, t, f, c, underline=False):
        d = ImageDraw.Draw(win)
        d.text((x, y), t, font=f, fill=c)
        if underline:
            w = f.getlength(t)
            d.line([(x, y + f.size + 1), (x + w, y + f.size + 1)], fill=c)

    # The main window's pictures as its table stacks them; unfolding swaps the two toggles.
    toggles = {"UnfoldToggle": not unfolded, "FoldToggle": unfolded}
    for table, name, (x, y, w, h), file_name, hidden in PICTURES:
        if table != TABLES[0].name or not toggles.get(name, not hidden):
            continue
        im = pics[file_name]
        if im.size[0] > w or im.size[1] > h:  # fitted to its box, as the window draws it
            k = min(w / im.size[0], h / im.size[1])
            im = im.convert("RGBA").resize((round(im.size[0] * k), round(im.size[1] * k)), Image.BOX)
        iw, ih = im.size
        put(im, x + (w - iw) // 2, y + (h - ih) // 2)
    text(290, 237, "By Ferrobruno for the Ventara clan", small, (255, 255, 255))
    text(8, 405, "www.example.org", small, (255, 255, 255), underline=True)
    text(24, 257, "Varnhold", font(SANS, 16), (255, 255, 255))
    text(363, 158, "Sandbox", bold, (255, 255, 225))
    text(240, 152, "Operation", bold, (255, 255, 225))
    text(228, 166, "Peacekeeper 2", bold, (255, 255, 225))
    return win


def contact_sheet(files, path):
    pics = {}
    for name, data, size, fmt in files:
        frames = check(name, data, size, fmt)
        pics[name] = frames[-1]
    label_font = font(SANS, 11)
    cells = []
    for name, data, size, fmt in files:
        if name.startswith("line_"):
            continue
        im = pics[name].convert("RGBA")
        if name == "app.ico":
            frames = check(name, data, size, fmt)
            row = Image.new("RGBA", (16 * 3 + 32 * 3 + 48 * 2 + 128 + 30, 128), (0, 0, 0, 255))
            x = 0
            for f, k in zip(frames, (3, 3, 2, 0.5)):
                z = f.convert("RGBA").resize((int(f.size[0] * k), int(f.size[1] * k)),
                                             Image.NEAREST if k >= 1 else Image.LANCZOS)
                row.alpha_composite(z, (x, 0))
                x += z.size[0] + 10
            im = row
            zoom = 1
        else:
            zoom = 3 if max(im.size) <= 60 else 2
        big = im.resize((im.size[0] * zoom, im.size[1] * zoom), Image.NEAREST)
        bg = Image.new("RGBA", big.size, (0, 0, 0, 255))
        bg.alpha_composite(big)
        cells.append((f"{name}  {size if fmt != 'ICO' else ''} {fmt}", bg))
    folded = mock_window(pics, False)
    unfolded = mock_window(pics, True)
    cells.append(("main window, folded (1:1)", folded))
    cells.append(("main window, unfolded (1:1)", unfolded))
    lines = Image.new("RGBA", (470, 120), (0, 0, 0, 255))
    y = 6
    for name in ("line_h345.png", "line_h460.png"):
        z = pics[name].convert("RGBA").resize((pics[name].size[0], 6), Image.NEAREST)
        lines.alpha_composite(z, (0, y))
        y += 14
    x = 10
    for name in ("line_v255.png", "line_v353.png", "line_v93.png"):
        im = pics[name].convert("RGBA")
        z = im.resize((im.size[0] * 3, im.size[1] // 4), Image.NEAREST)
        lines.alpha_composite(z, (x, 36))
        x += 30
    cells.append(("separator lines (heights x3, verticals shortened)", lines))

    margin = 16
    sheet_w = 1000
    rows = []
    row, rw = [], margin
    def cell_w(label, im):
        return max(im.size[0], int(label_font.getlength(label)) + 4)

    for label, im in cells:
        if rw + cell_w(label, im) + margin > sheet_w and row:
            rows.append(row)
            row, rw = [], margin
        row.append((label, im))
        rw += cell_w(label, im) + margin
    rows.append(row)
    sheet_h = margin + sum(max(im.size[1] for _, im in r) + 20 + margin for r in rows)
    sheet = Image.new("RGB", (sheet_w, sheet_h), (40, 40, 44))
    d = ImageDraw.Draw(sheet)
    y = margin
    for r in rows:
        x = margin
        for label, im in r:
            d.text((x, y), label, font=label_font, fill=(220, 220, 220))
            sheet.paste(im.convert("RGB"), (x, y + 16))
            x += cell_w(label, im) + margin
        y += max(im.size[1] for _, im in r) + 20 + margin
    sheet.save(path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--sheet", help="also write a contact sheet PNG to this path")
    ap.add_argument("--out", default=str(OUT), help="output folder (default app/art)")
    args = ap.parse_args()
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    files = build()
    for name, data, size, fmt in files:
        check(name, data, size, fmt)
        (out / name).write_bytes(data)
        print(f"{name:22} {len(data):7} bytes")
    if args.sheet:
        contact_sheet(files, args.sheet)
        print(f"contact sheet: {args.sheet}")


if __name__ == "__main__":
    sys.exit(main())
