# Drawing vocabulary of the story's art: the outline, the light and the palettes of the style
# sheet (README.md), and small shapes that the pictures are built from. Every shape is drawn in a
# 100 x 100 box unless it says otherwise; svg() fits the box into the picture's pixel size.

import hashlib

INK = "#2a1f1a"  # the outline of every object
LINE = 2.5       # outline width in box units (about 1.5 px on a 64 px icon)

# One palette per area: ground, far, near, accent, light.
PALETTES = {
    "snow": ("#eef4f9", "#9fb8cf", "#6b7a8c", "#2f5d50", "#ffffff"),
    "camp": ("#e8eef2", "#8ea6b8", "#6a5a4c", "#c8642a", "#ffd9a0"),
    "gate": ("#e6edf3", "#8599ad", "#5e6472", "#7a8fa8", "#ffffff"),
    "cave": ("#4a4038", "#2c2622", "#6d5e50", "#7f9a56", "#c9b79c"),
    "mine": ("#4b3f33", "#2a231d", "#8a5a32", "#9aa3ad", "#e8c878"),
    "icecave": ("#3c5670", "#1f3145", "#8fc3e6", "#d6f0ff", "#ffffff"),
    "castle": ("#4c4a58", "#2e2c38", "#7a7688", "#c98a3a", "#ffd58a"),
    "secret": ("#3a3050", "#221b33", "#5e4f7e", "#d8b04a", "#f4e3a8"),
    "lake": ("#2f3f4a", "#1b262e", "#4f6b78", "#5fa0b0", "#cfe8ee"),
    "shaman": ("#6a4a30", "#3c2818", "#9a6a40", "#c84a2a", "#ffc070"),
    "store": ("#7a5436", "#4a3020", "#a87a50", "#3a6a8a", "#ffe0a8"),
    "home": ("#c9a27a", "#8a5e3c", "#e0c49a", "#6b8a4a", "#fff0d0"),
}


def svg(width, height, body, box=(100, 100), defs=""):
    """A picture of the given pixel size showing a drawing made in the box, centred and kept in proportion."""
    d = f"<defs>{defs}</defs>" if defs else ""
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {box[0]} {box[1]}" preserveAspectRatio="xMidYMid meet">{d}{body}</svg>\n')


def st(fill, width=LINE, extra=""):
    # A stroke colour in extra replaces the ink.
    ink = "" if ' stroke="' in " " + extra else f'stroke="{INK}" '
    return f'fill="{fill}" {ink}stroke-width="{width}" stroke-linejoin="round" stroke-linecap="round" {extra}'


def circle(cx, cy, r, fill, w=LINE):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" {st(fill, w)}/>'


def ellipse(cx, cy, rx, ry, fill, w=LINE, extra=""):
    return f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" {st(fill, w, extra)}/>'


def rect(x, y, w, h, fill, r=0, sw=LINE, extra=""):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" {st(fill, sw, extra)}/>'


def path(d, fill="none", w=LINE, extra=""):
    return f'<path d="{d}" {st(fill, w, extra)}/>'


def line(x1, y1, x2, y2, w=LINE, color=INK):
    return f'<path d="M{x1} {y1} L{x2} {y2}" fill="none" stroke="{color}" stroke-width="{w}" stroke-linecap="round"/>'


def poly(points, fill, w=LINE):
    return f'<polygon points="{" ".join(f"{x},{y}" for x, y in points)}" {st(fill, w)}/>'


def shine(cx, cy, rx, ry, opacity=0.45):
    """The light from the upper left: a soft highlight, no outline."""
    return f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" fill="#ffffff" opacity="{opacity}"/>'


def shade(d, opacity=0.25):
    """The shadow side (lower right) of a shape, no outline."""
    return f'<path d="{d}" fill="#000000" opacity="{opacity}"/>'


def text(x, y, s, size=14, fill=INK, weight="bold"):
    return (f'<text x="{x}" y="{y}" font-family="DejaVu Sans" font-size="{size}" font-weight="{weight}" '
            f'fill="{fill}" text-anchor="middle">{s}</text>')


def group(body, transform):
    return f'<g transform="{transform}">{body}</g>'


def ground_shadow(cx=50, cy=92, rx=34, ry=5):
    return f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" fill="#000000" opacity="0.22"/>'


def lingrad(gid, top, bottom, vertical=True):
    x2, y2 = ("0", "1") if vertical else ("1", "0")
    return (f'<linearGradient id="{gid}" x1="0" y1="0" x2="{x2}" y2="{y2}">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/></linearGradient>')


def radgrad(gid, inner, outer, inner_opacity=1, outer_opacity=0):
    return (f'<radialGradient id="{gid}"><stop offset="0" stop-color="{inner}" stop-opacity="{inner_opacity}"/>'
            f'<stop offset="1" stop-color="{outer}" stop-opacity="{outer_opacity}"/></radialGradient>')


def hashf(*values):
    """A stable number in [0, 1) from the values: scattering without random state."""
    digest = hashlib.md5("/".join(str(v) for v in values).encode()).digest()
    return int.from_bytes(digest[:4], "little") / 4294967296.0
