#!/usr/bin/python3
"""Draws the editor's icon font "VIDuzod Regular" and writes VIDuzod-Regular.ttf.

Run with Debian's fontforge module:
    SOURCE_DATE_EPOCH=1700000000 /usr/bin/python3 make_icon_font.py [output.ttf]
The same SOURCE_DATE_EPOCH gives a byte-identical file.

Every picture is drawn on a 1000-unit em. Most glyphs stand on the baseline with a
height of 760 units; line drawings are centre lines stroked with a round pen.
"""

import math
import os
import sys

import fontforge

EM = 1000
CAP = 760  # height of the glyphs that sit on the baseline
LINE = 100  # stroke of the response curves, about 0.1 em


def stroked(glyph, paths, width=LINE, cap="round", join="round"):
    """Adds open centre lines (lists of points) and strokes them with a round pen."""
    layer = fontforge.layer()
    for points in paths:
        contour = fontforge.contour()
        for x, y in points:
            contour += fontforge.point(x, y)
        contour.closed = False
        layer += contour
    layer.stroke("circular", width, cap, join)
    layer.removeOverlap()
    glyph.layers["Fore"] += layer


def polygon(points, clockwise=True):
    """A closed contour; TrueType fills clockwise outer contours and counter-clockwise holes."""
    contour = fontforge.contour()
    for x, y in points:
        contour += fontforge.point(x, y)
    contour.closed = True
    if contour.isClockwise() != clockwise:
        contour.reverseDirection()
    return contour


def circle_points(cx, cy, r, steps=96, start=0.0, end=2 * math.pi):
    count = steps + 1 if end - start < 2 * math.pi else steps
    return [
        (cx + r * math.sin(start + (end - start) * i / steps),
         cy + r * math.cos(start + (end - start) * i / steps))
        for i in range(count)
    ]


def smoothstep(t):
    return t * t * (3 - 2 * t)


def shelf_curve(x0, x1, y_left, y_right, steps=48):
    """Flat, an S-shaped transition over the middle third, flat again."""
    a = x0 + (x1 - x0) * 0.3
    b = x0 + (x1 - x0) * 0.7
    points = [(x0, y_left)]
    for i in range(steps + 1):
        t = i / steps
        points.append((a + (b - a) * t, y_left + (y_right - y_left) * smoothstep(t)))
    points.append((x1, y_right))
    return points


def add_glyph(font, char, advance):
    glyph = font.createChar(ord(char), "uni%04X" % ord(char))
    glyph.width = advance
    return glyph


def knob_cap(font):
    """Top view of a knob cap: a disc whose rim carries 30 shallow flutes."""
    glyph = add_glyph(font, "A", 995)
    cx, cy = 498.0, 346.5  # spans 100..896 across, -55..748 up
    radius, depth, flutes = 398.0, 16.0, 30
    points = []
    steps = flutes * 8
    for i in range(steps):
        angle = 2 * math.pi * i / steps
        # Each flute is a shallow rounded groove cut into the rim.
        r = radius - depth * (0.5 - 0.5 * math.cos(flutes * angle)) ** 2 * 2
        points.append((cx + r * math.sin(angle), cy + r * math.cos(angle) * 401.5 / 398.0))
    glyph.layers["Fore"] += polygon(points)


def letter_paths(letter, x, height, width):
    """Centre lines of the capitals used by the IN/OUT glyph."""
    top, bottom = height, 0
    if letter == "I":
        return [[(x, bottom), (x, top)]]
    if letter == "N":
        return [[(x, bottom), (x, top), (x + width, bottom), (x + width, top)]]
    if letter == "U":
        r = width / 2
        arc = [(x + r - r * math.cos(math.pi * i / 16), r - r * math.sin(math.pi * i / 16))
               for i in range(17)]
        return [[(x, top)] + arc + [(x + width, top)]]
    if letter == "T":
        return [[(x, top), (x + width, top)], [(x + width / 2, top), (x + width / 2, bottom)]]
    raise ValueError(letter)


def in_out(font):
    """IN and OUT side by side with a small crossed circle between them."""
    glyph = add_glyph(font, "b", 3334)
    pen = 110
    h = CAP - pen / 2  # centre lines stop half a pen short so the ink reaches 0.76 em
    base = pen / 2
    paths = []

    def raise_paths(ps):
        return [[(px, py * (h - base) / h + base) for px, py in p] for p in ps]

    paths += raise_paths(letter_paths("I", 160, h, 0))
    paths += raise_paths(letter_paths("N", 380, h, 430))
    # The O of OUT is an ellipse of its own.
    o_cx, o_rx = 1950.0, 250.0
    o_points = [(o_cx + o_rx * math.sin(2 * math.pi * i / 64),
                 CAP / 2 + (CAP / 2 - pen / 2) * math.cos(2 * math.pi * i / 64))
                for i in range(65)]
    paths.append(o_points)
    paths += raise_paths(letter_paths("U", 2310, h, 420))
    paths += raise_paths(letter_paths("T", 2800, h, 420))
    # The crossed circle between the words.
    cx, cy, r = 1360.0, CAP / 2, 170.0
    paths.append(circle_points(cx, cy, r, 64))
    paths.append([(cx - r * 1.45, cy), (cx + r * 1.45, cy)])
    stroked(glyph, paths, pen)


def low_shelf(font, char="_", mirror=False):
    glyph = add_glyph(font, char, 1862)
    x0, x1 = 110.0, 1752.0
    high, low = CAP - LINE / 2, LINE / 2
    left, right = (low, high) if mirror else (high, low)
    stroked(glyph, [shelf_curve(x0, x1, left, right)])


def bell(font):
    glyph = add_glyph(font, "a", 1335)
    x0, x1 = 90.0, 1245.0
    mid, sigma = (x0 + x1) / 2, (x1 - x0) / 9
    baseline = LINE / 2
    curve = [(x0, baseline)]
    for i in range(61):
        x = x0 + (x1 - x0) * i / 60
        curve.append((x, baseline + (CAP - LINE - 0) * math.exp(-((x - mid) / sigma) ** 2 / 2)))
    curve.append((x1, baseline))
    stroked(glyph, [curve])


def high_pass(font):
    """Rising steeply from the lower left, bending into a flat top."""
    glyph = add_glyph(font, "R", 1856)
    x0, knee, x1 = 110.0, 720.0, 1746.0
    low, high = LINE / 2, CAP - LINE / 2
    curve = []
    for i in range(41):
        t = i / 40
        # A quarter-ellipse: steep at the start, level at the knee.
        curve.append((x0 + (knee - x0) * math.sin(t * math.pi / 2),
                      low + (high - low) * (1 - math.cos(t * math.pi / 2)) ** 0.6))
    curve.append((x1, high))
    stroked(glyph, [curve])


def phase(font):
    """The phase-inversion sign: a ring crossed by a diagonal, filling the 1 em square."""
    glyph = add_glyph(font, "Y", 1000)
    cx = cy = 500.0
    outer, inner = 400.0, 310.0
    glyph.layers["Fore"] += polygon(circle_points(cx, cy, outer, 96), True)
    glyph.layers["Fore"] += polygon(circle_points(cx, cy, inner, 96), False)
    half = 45.0 / math.sqrt(2)
    bar = [(0, 0), (0, 2 * half), (1000 - 2 * half, 1000), (1000, 1000), (1000, 1000 - 2 * half),
           (2 * half, 0)]
    glyph.layers["Fore"] += polygon(bar, True)
    glyph.removeOverlap()


def logo(font):
    """The maker's monogram: the letters P and W, 0.203..1.52 em across and 0.14..0.62 em up."""
    glyph = add_glyph(font, "^", 1722)
    pen = 80
    left, right = 203 + pen / 2, 1520 - pen / 2
    bottom, top = 140 + pen / 2, 620 - pen / 2
    mid = (bottom + top) / 2 + 20
    bowl_r = (top - mid) / 2
    stem_x = left
    bowl_x = 470.0
    p = [(stem_x, bottom), (stem_x, top), (bowl_x, top)]
    p += [(bowl_x + bowl_r * math.sin(math.pi * i / 16), mid + bowl_r + bowl_r * math.cos(math.pi * i / 16))
          for i in range(17)]
    p += [(stem_x, mid)]
    w_left = 700.0
    step = (right - w_left) / 4
    w = [(w_left, top), (w_left + step, bottom), (w_left + 2 * step, top - 90),
         (w_left + 3 * step, bottom), (right, top)]
    stroked(glyph, [p, w], pen)


def chevron(font, char, pointing_left):
    glyph = add_glyph(font, char, 503)
    pen = 110
    near, far = 120.0, 383.0
    tip, back = (near, far) if pointing_left else (far, near)
    stroked(glyph, [[(back, CAP - pen / 2), (tip, CAP / 2), (back, pen / 2)]], pen, "round",
            "round")


def floppy(font):
    """A floppy disk: body with a cut corner, a shutter window at the top, a label below."""
    glyph = add_glyph(font, "O", 830)
    left, right, bottom, top, cut = 40.0, 790.0, 0.0, float(CAP), 120.0
    body = [(left, bottom), (left, top), (right - cut, top), (right, top - cut), (right, bottom)]
    glyph.layers["Fore"] += polygon(body, True)
    shutter = [(200, top - 70), (540, top - 70), (540, top - 280), (200, top - 280)]
    glyph.layers["Fore"] += polygon(shutter, False)
    slot = [(430, top - 110), (500, top - 110), (500, top - 240), (430, top - 240)]
    glyph.layers["Fore"] += polygon(slot, True)
    label = [(140, 80), (690, 80), (690, 350), (140, 350)]
    glyph.layers["Fore"] += polygon(label, False)
    glyph.removeOverlap()


def power(font):
    """Power symbol: a circle open at the top with a vertical stroke through the gap."""
    glyph = add_glyph(font, "]", 729)
    pen = 100
    cx, r = 364.5, 300.0
    cy = pen / 2 + r
    gap = math.radians(40)
    arc = circle_points(cx, cy, r, 60, gap, 2 * math.pi - gap)
    stem = [(cx, cy + 40), (cx, CAP - pen / 2)]
    stroked(glyph, [arc, stem], pen)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "VIDuzod-Regular.ttf")
    font = fontforge.font()
    font.encoding = "UnicodeBmp"
    font.em = EM
    font.ascent, font.descent = 800, 200
    font.familyname = "VIDuzod"
    font.fontname = "VIDuzod-Regular"
    font.fullname = "VIDuzod Regular"
    font.weight = "Regular"
    font.version = "1.000"
    font.copyright = "Copyright Pellwick. Icon font of the Korvel editor."
    font.appendSFNTName("English (US)", "SubFamily", "Regular")
    font.hhea_ascent, font.hhea_ascent_add = 1000, False
    font.hhea_descent, font.hhea_descent_add = -200, False
    font.os2_winascent, font.os2_winascent_add = 1000, False
    font.os2_windescent, font.os2_windescent_add = 200, False
    font.os2_typoascent, font.os2_typoascent_add = 800, False
    font.os2_typodescent, font.os2_typodescent_add = -200, False
    font.os2_typolinegap = 0
    font.hhea_linegap = 0

    space = font.createChar(32, "space")
    space.width = 500
    knob_cap(font)
    in_out(font)
    low_shelf(font, "_", mirror=False)
    bell(font)
    low_shelf(font, "`", mirror=True)
    high_pass(font)
    phase(font)
    logo(font)
    chevron(font, "P", pointing_left=True)
    chevron(font, "Q", pointing_left=False)
    floppy(font)
    power(font)

    for glyph in font.glyphs():
        width = glyph.width
        glyph.correctDirection()
        glyph.round()
        glyph.width = width
    font.generate(out, flags=("opentype", "omit-instructions"))


if __name__ == "__main__":
    main()
