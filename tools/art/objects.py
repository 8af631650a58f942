# The objects that stand in the location scenes: each kind is a function giving (box width, box
# height, drawing); the picture of a zone is its kind drawn at the zone's rectangle. The things'
# icons (icons.py) are kinds too, so a thing lying in a scene looks as it will in the knapsack.
import math

from artlib import *
from icons import ICONS, EXTRA, mushroom, moth, person_head


def person(skin="#f0c8a0", hair="#5a3a2a", coat="#4a6a9a", beard=None, crown=None, hat=None, arms_up=False, lying=False):
    body = ground_shadow(50, 190, 36, 6)
    body += path("M30 180 L34 130 L66 130 L70 180 Z", "#3a3a4a")  # legs
    body += path("M24 136 Q22 86 50 80 Q78 86 76 136 Z", coat)
    if arms_up:
        body += path("M26 96 Q10 70 16 52 M74 96 Q90 70 84 52", "none", 9, f'stroke="{coat}"')
    else:
        body += path("M26 92 Q14 112 20 134 M74 92 Q86 112 80 134", "none", 9, f'stroke="{coat}"')
    body += group(person_head(skin, hair), "translate(0 18)")
    if beard:
        body += path("M32 64 Q50 100 68 64 Q60 76 50 74 Q40 76 32 64 Z", beard)
    if crown:
        body += poly([(32, 38), (36, 22), (44, 32), (50, 18), (56, 32), (64, 22), (68, 38)], crown, 2)
    if hat:
        body += path("M22 40 Q50 30 78 40 L70 32 Q66 6 50 8 Q34 6 30 32 Z", hat)
    out = (100, 200, body)
    if lying:
        out = (200, 100, group(body, "matrix(0 -1 1 0 0 100)"))  # head to the left
    return out


def creature_spirit():
    """A Stone Warden: a spirit of the rock standing across the way."""
    return (100, 160, ground_shadow(50, 154, 44, 6) +
            path("M10 152 Q4 96 18 64 Q26 24 50 18 Q76 22 84 60 Q98 96 90 152 Z", "#8a8478") +
            path("M16 80 Q6 96 8 120 L22 118 Z M84 80 Q96 96 92 120 L78 118 Z", "#7a7468") +
            path("M26 60 L40 66 L34 84 M72 100 L62 110 L70 126 M30 120 L44 128", "none", 2.5) +
            ellipse(38, 56, 7, 4, "#ffd040", 1.5) + ellipse(62, 56, 7, 4, "#ffd040", 1.5) +
            path("M36 82 L44 78 L50 84 L56 78 L64 82", "none", 3) + shine(34, 38, 10, 12, 0.3) +
            shade("M76 30 Q98 96 90 152 L70 152 Q86 90 76 30 Z", 0.18))


def spirit_gone():
    """Where a Warden stood: a few stones it left behind."""
    return (100, 160, ground_shadow(50, 154, 40, 5) + "".join(ellipse(18 + 16 * i, 148 - 6 * (i % 2), 9, 6, "#8a8478", 2) for i in range(5)))


def gloom(opacity=0.85):
    defs = radgrad("gl", "#3a2050", "#3a2050", opacity, 0)
    return (160, 120, f'<ellipse cx="80" cy="60" rx="78" ry="58" fill="url(#gl)"/>' +
            ellipse(60, 54, 6, 4, "#e0d040", 0) + ellipse(96, 54, 6, 4, "#e0d040", 0), defs)


def stick():
    return (100, 36, ground_shadow(50, 28, 44, 4) + path("M6 22 L90 10 L94 16 L10 28 Z", "#8a6a3a") + line(40, 16, 46, 6, 3, "#8a6a3a") +
            ellipse(92, 13, 3, 4, "#e0c090", 1.5))


def cave_mouth(rock="#6d5e50", frame=None):
    body = path("M4 100 Q0 30 50 6 Q100 30 96 100 Z", rock) + path("M20 100 Q18 44 50 28 Q82 44 80 100 Z", "#140e0a")
    if frame:
        body += path("M16 100 L16 40 Q50 14 84 40 L84 100", "none", 7, f'stroke="{frame}"')
    return (100, 100, body + shade("M60 30 Q96 40 96 100 L80 100 Q82 44 60 30 Z"))


def snowheap(dug=False):
    body = ground_shadow(60, 72, 56, 6) + path("M4 74 Q14 30 44 26 Q60 8 80 24 Q112 28 116 74 Z", "#f4f8fb") + \
        shade("M80 24 Q112 28 116 74 L88 74 Q96 44 80 24 Z", 0.12) + shine(40, 36, 16, 5, 0.8)
    if dug:
        body += path("M36 74 Q44 48 64 50 Q82 52 86 74 Z", "#b8c8d6")
    return (120, 80, body)


def bag(buried=False):
    if buried:
        return (100, 60, path("M20 54 Q50 20 80 54", "none", 6, 'stroke="#7a4a2a"') + ellipse(50, 56, 40, 5, "#f4f8fb", 1.5))
    return (100, 80, ground_shadow(50, 76, 40, 4) + path("M14 72 Q8 34 30 26 L70 26 Q92 34 86 72 Z", "#8a5a32") +
            path("M30 26 Q50 4 70 26", "none", 5) + rect(42, 40, 16, 12, "#c9a23a", 2) + path("M14 50 Q50 60 86 50", "none", 2))


def strange_stone(open_=False):
    body = ground_shadow(50, 92, 40, 5) + path("M14 90 Q8 40 50 14 Q92 40 86 90 Z", "#7a8090") + path("M38 50 L50 36 L62 50 L50 66 Z", "none", 3, 'stroke="#4ab0e0"')
    if open_:
        body = ground_shadow(50, 92, 44, 5) + path("M8 90 Q4 50 34 26 L44 90 Z", "#7a8090") + path("M92 90 Q96 50 66 26 L56 90 Z", "#7a8090") + \
            f'<ellipse cx="50" cy="64" rx="10" ry="26" fill="#8ae0ff" opacity="0.7"/>'
    return (100, 100, body)


def ice_block(inner, broken=False):
    w, h, body = inner
    if broken:
        return (w, h, body + "".join(poly([(10 + 30 * i, h - 4), (18 + 30 * i, h - 24), (28 + 30 * i, h - 4)], "#cfeaff", 1.5) for i in range(int(w / 34))))
    return (w, h, body + f'<rect x="4" y="6" width="{w - 8}" height="{h - 10}" rx="10" fill="#bfe4ff" fill-opacity="0.55" stroke="{INK}" stroke-width="{LINE}"/>' +
            line(14, 20, 30, 12, 3, "#ffffff") + line(w - 30, h - 20, w - 16, h - 28, 3, "#ffffff"))


def fireplace(lit, branches, stones=True):
    body = (ground_shadow(50, 90, 46, 5) + "".join(ellipse(14 + 18 * i, 86, 10, 7, "#7a7a80") for i in range(5))) if stones else ""
    if branches:
        body += line(22, 84, 70, 60, 6, "#8a6a3a") + line(78, 84, 30, 60, 6, "#7a5a2a") + line(50, 86, 50, 58, 6, "#9a7a4a")
    if lit:
        body += path("M30 80 Q26 50 42 40 Q42 56 52 44 Q56 26 50 10 Q74 30 72 54 Q78 48 76 40 Q90 66 70 82 Z", "#f08020") + \
            path("M42 80 Q40 62 50 54 Q52 66 60 58 Q66 70 58 82 Z", "#ffd040", 1.5)
    return (100, 100, body)


def hanging_pot(state):
    """The crossbar over the fire; from state 1 the pot hangs from it, with water in it."""
    body = line(10, 8, 90, 8, 4, "#5a4a3a") + line(50, 8, 50, 30, 2)
    if state >= 1:
        body += path("M22 34 Q16 62 28 80 Q50 92 72 80 Q84 62 78 34 Z", "#3a3a40") + ellipse(50, 34, 28, 6, "#6aa0a0")
    return (100, 100, body)


def pot_contents(potion):
    """What boils in the hanging pot, in hanging_pot's box: water under steam, or the violet potion."""
    liquid = "#8a4ad0" if potion else "#6aa0a0"
    body = ellipse(50, 34, 28, 6, liquid) + path("M40 26 Q34 14 42 6 M58 26 Q52 14 60 4", "none", 2, 'stroke="#e0e0f0"')
    if potion:
        body += circle(40, 33, 3, "#b07ae8", 1) + circle(58, 35, 2, "#b07ae8", 1)
    return (100, 100, body)


def idol(moved=False):
    face = path("M20 92 L16 30 Q16 8 50 8 Q84 8 84 30 L80 92 Z", "#8a8478") + rect(28, 36, 16, 8, "#3a3630", 1) + rect(56, 36, 16, 8, "#3a3630", 1) + \
        path("M50 44 L44 62 L56 62 Z", "#7a7468") + rect(34, 72, 32, 6, "#3a3630", 1) + shade("M60 10 Q84 8 84 30 L80 92 L64 92 Z", 0.2)
    return (100, 100, ground_shadow(50 if not moved else 70, 94, 36, 4) + (group(face, "translate(22 4) rotate(8 50 50)") if moved else face))


def stone_pile(big=True):
    if not big:
        return (140, 60, "".join(ellipse(20 + 24 * i, 50, 12, 6, "#8a8478", 1.5) for i in range(5)))
    stones = [(30, 48, 26, 18), (74, 46, 30, 20), (110, 50, 24, 16), (52, 26, 24, 16), (92, 24, 22, 15), (70, 8, 16, 10)]
    return (140, 70, ground_shadow(70, 66, 66, 4) + "".join(ellipse(x, y + 10, rx, ry, "#8a8478") + shine(x - rx / 3, y + 4, rx / 3, ry / 4) for x, y, rx, ry in stones))


def gate(iced):
    body = rect(6, 10, 88, 88, "#5e6472", 2) + path("M14 98 L14 40 Q50 8 86 40 L86 98 Z", "#3a2a1a") + \
        "".join(line(22 + 14 * i, 30 if i in (2, 3) else 44, 22 + 14 * i, 98, 4, "#8a8f98") for i in range(5))
    if iced:
        body += f'<path d="M10 98 L10 36 Q50 0 90 36 L90 98 Z" fill="#cfeaff" fill-opacity="0.7" stroke="{INK}" stroke-width="{LINE}"/>' + \
            "".join(poly([(18 + 16 * i, 40 - (i % 2) * 6), (22 + 16 * i, 58), (26 + 16 * i, 40 - (i % 2) * 6)], "#eaf6ff", 1.5) for i in range(5))
    return (100, 100, body)


def signpost():
    return (100, 120, ground_shadow(50, 116, 20, 4) + rect(46, 30, 8, 86, "#8a6a3a", 2) + path("M14 24 L78 24 L92 36 L78 48 L14 48 Z", "#b0885a") +
            line(26, 36, 70, 36, 3, "#5a3a1a"))


def hit_area(d):
    """A faint fill (2 % black, as a zone's hit core) over the gaps of a thin object: a zone is hit
    where its picture is drawn, and the player points at the whole object, not only at its strokes."""
    return f'<path d="{d}" fill="#000000" fill-opacity="0.02"/>'


def ladder(broken, rope=False, zone=False):
    body = line(30, 4, 30, 150 if not broken else 60, 5, "#8a6a3a") + line(70, 4, 70, 150 if not broken else 80, 5, "#8a6a3a")
    if zone:
        body = hit_area("M27 1 H73 V83 L27 63 Z" if broken else "M27 1 H73 V153 H27 Z") + body
    rungs = range(10, 150, 20) if not broken else range(10, 60, 20)
    body += "".join(line(30, y, 70, y, 4, "#9a7a4a") for y in rungs)
    if rope:
        body += path("M50 0 Q40 80 52 156", "none", 4, 'stroke="#b08a50"') + path("M42 6 L50 0 L58 6", "none", 3)
    return (100, 160, body)


def ladder_remains():
    return (120, 40, hit_area("M8 18 H114 V38 H8 Z") +
            "".join(line(10 + 26 * i, 30 - 10 * (i % 2), 34 + 26 * i, 36, 4, "#8a6a3a") for i in range(4)))


def blockage(blasted=False, charge=False):
    if blasted:
        return (160, 160, path("M10 160 Q10 40 80 20 Q150 40 150 160 Z", "#140e0a") +
                "".join(ellipse(20 + 30 * i, 150, 14, 8, "#6d5e50") for i in range(5)))
    body = path("M10 160 Q10 40 80 20 Q150 40 150 160 Z", "#140e0a") + \
        "".join(ellipse(30 + 34 * (i % 4) + (i // 4) * 16, 140 - 30 * (i // 4), 22, 16, "#7d6e5f") for i in range(11))
    if charge:
        body += "".join(rect(64 + 10 * i, 110, 8, 30, "#c8322a", 1.5) for i in range(3)) + path("M74 110 Q80 80 100 90", "none", 2)
    return (160, 160, body)


def glow_gems():
    defs = radgrad("gg", "#60f0ff", "#60f0ff", 0.8, 0)
    return (100, 80, '<ellipse cx="50" cy="40" rx="50" ry="40" fill="url(#gg)"/>' +
            "".join(poly([(x, y - 10), (x + 6, y), (x, y + 10), (x - 6, y)], c, 1.5) for x, y, c in
                    [(30, 40, "#4ae0ff"), (50, 30, "#a060ff"), (66, 46, "#4ae0ff"), (44, 54, "#60ff90")]), defs)


def gold_nugget():
    return (100, 70, ground_shadow(50, 64, 34, 4) + path("M18 60 Q14 36 34 28 Q52 12 72 26 Q90 36 84 58 Q60 70 18 60 Z", "#e8c040") + shine(38, 36, 10, 5, 0.7))


def rock(moved=False):
    # The box holds the rock where it lies and where it is slid to, clear of what it covered.
    return (190, 100, ground_shadow(60 if not moved else 130, 96, 50, 5) +
            group(path("M10 94 Q4 50 40 24 Q70 10 96 32 Q116 56 108 94 Z", "#7d6e5f") + shine(40, 40, 14, 8, 0.25) +
                  shade("M96 32 Q116 56 108 94 L80 94 Q92 60 96 32 Z"), "translate(70 0)" if moved else ""))


def mine_entrance():
    return (160, 140, path("M10 140 L10 40 L150 40 L150 140 Z", "#140e0a") + rect(6, 30, 16, 110, "#8a5a32", 2) + rect(138, 30, 16, 110, "#8a5a32", 2) +
            rect(0, 22, 160, 16, "#8a5a32", 2) + line(40, 140, 60, 80, 4, "#9aa3ad") + line(120, 140, 100, 80, 4, "#9aa3ad") +
            "".join(line(44 + 4 * i, 130 - 16 * i, 116 - 4 * i, 130 - 16 * i, 3, "#6a4a2a") for i in range(4)))


def quarry(stones):
    body = rect(4, 20, 192, 100, "#a8d4f0", 12, extra='fill-opacity="0.85"') + line(20, 40, 60, 30, 3, "#ffffff")
    for i, x in enumerate((40, 100, 160)):
        if i < stones:
            body += ellipse(x, 80, 22, 18, "#8a8f98") + shine(x - 8, 72, 6, 4)
    return (200, 130, body)


def frozen_stone(free=False):
    return ice_block((100, 100, ellipse(50, 60, 30, 26, "#8a8f98") + shine(40, 50, 8, 6)), free)


def tombstone(state=0):
    if state == 0 or state == 3:
        body = ground_shadow(50, 96, 36, 4) + path("M22 96 L22 30 Q22 8 50 8 Q78 8 78 30 L78 96 Z", "#8a8a90") + \
            line(50, 30, 50, 70, 4, "#5a5a60") + line(36, 44, 64, 44, 4, "#5a5a60")
        if state == 3:
            body += path("M40 10 L48 36 L36 54 L52 80 L46 96", "none", 2.5)
        return (100, 100, body)
    if state == 1:
        return (100, 100, "".join(ellipse(14 + 18 * i, 88 - (i % 2) * 8, 12, 8, "#8a8a90") for i in range(5)) + ellipse(50, 72, 16, 10, "#7a7a80"))
    return (100, 100, ellipse(50, 90, 40, 6, "#5a4a3a", 1.5))


def lake():
    return (300, 140, path("M10 70 Q20 10 150 14 Q290 10 292 70 Q280 132 150 128 Q20 132 10 70 Z", "#3a6a80") +
            path("M60 50 Q90 40 120 50 M170 80 Q200 70 230 80 M90 100 Q120 92 150 100", "none", 2, 'stroke="#a8d8e8"') + shine(100, 40, 40, 8, 0.25))


def coins_heap():
    return (120, 70, ground_shadow(60, 64, 54, 4) + path("M8 62 Q30 20 60 18 Q90 20 112 62 Z", "#e8c040") +
            "".join(ellipse(24 + 18 * i, 52 - 10 * (i % 3), 8, 4, "#f4d860", 1.5) for i in range(5)))


def chains_on_wall(broken=False):
    body = rect(10, 0, 12, 16, "#5a5e66", 2) + rect(78, 0, 12, 16, "#5a5e66", 2)
    if not broken:
        body += "".join(ellipse(16 + 6 * i, 20 + 12 * i, 6, 4, "none", 3) for i in range(5)) + "".join(ellipse(84 - 6 * i, 20 + 12 * i, 6, 4, "none", 3) for i in range(5))
    else:
        body += "".join(ellipse(16, 22 + 10 * i, 4, 6, "none", 3) for i in range(6)) + "".join(ellipse(84, 22 + 10 * i, 4, 6, "none", 3) for i in range(6))
    return (100, 80, body)


def padlock(open_=False):
    return (80, 100, path("M22 44 L22 26 Q40 0 58 26 L58 44" if not open_ else "M22 44 L22 26 Q40 0 58 26 L58 30", "none", 7) +
            rect(10, 44, 60, 48, "#a06a3a", 6) + circle(40, 64, 6, INK, 0) + rect(37, 66, 6, 14, INK, 0, 0))


def bat():
    return (120, 80, path("M60 30 Q40 0 10 14 Q22 22 20 34 Q34 28 40 40 Q50 32 60 40 Q70 32 80 40 Q86 28 100 34 Q98 22 110 14 Q80 0 60 30 Z", "#3a3040") +
            ellipse(60, 40, 10, 14, "#4a4050") + circle(56, 36, 2, "#f0e040", 0) + circle(64, 36, 2, "#f0e040", 0) +
            poly([(52, 28), (54, 18), (58, 28)], "#4a4050", 1.5) + poly([(62, 28), (66, 18), (68, 28)], "#4a4050", 1.5))


def cupboard(overgrown, open_=False):
    if open_:
        # The doors swung out to the sides, the shelves inside.
        body = rect(8, 8, 84, 132, "#3a2618", 4) + line(8, 70, 92, 70, 3, "#7a5030") + \
            path("M8 10 L-2 18 L-2 132 L8 138 Z", "#7a5030") + path("M92 10 L102 18 L102 132 L92 138 Z", "#7a5030")
        return (104, 150, group(body, "translate(2 0)"))
    body = rect(8, 8, 84, 132, "#7a5030", 4) + line(50, 12, 50, 136, 2) + circle(44, 74, 3, "#d8b44a", 1) + circle(56, 74, 3, "#d8b44a", 1)
    if overgrown:
        body += liana_strands(100, 150)
    return (100, 150, body)


def liana_strands(w, h, n=5):
    out = ""
    for i in range(n):
        x = w * (i + 0.5) / n
        out += path(f"M{x} 0 Q{x + 14} {h * 0.3} {x - 8} {h * 0.6} T{x + 4} {h}", "none", 4, 'stroke="#3a7a3a"')
        out += "".join(ellipse(x + (6 if j % 2 else -6), h * (0.15 + 0.2 * j), 6, 3, "#5aa04a", 1) for j in range(4))
    return out


def liana(w=100, h=160):
    return (w, h, liana_strands(w, h, max(3, w // 24)))


def dresser(open_=False):
    body = rect(6, 30, 108, 90, "#8a5a32", 4) + "".join(rect(14, 40 + 26 * i, 92, 20, "#a06a3a", 2) + circle(60, 50 + 26 * i, 3, "#d8b44a", 1) for i in range(3))
    body += rect(2, 22, 116, 10, "#6a4020", 2)
    return (120, 120, body)


def drawer():
    return (100, 50, rect(4, 4, 92, 42, "#8a5a32", 3) + rect(12, 12, 76, 26, "#a06a3a", 2) + circle(50, 25, 4, "#d8b44a", 1) + liana_strands(100, 50, 2))


def portrait_frame(question=False):
    w, h, body = 100, 100, ICONS["portrait"]()
    if question:
        body = rect(14, 8, 72, 86, "#c89a20", 4) + rect(24, 18, 52, 66, "#3a3a4a", 2) + text(50, 64, "?", 36, "#d8d8e8")
    return (w, h, body)


def doorway():
    """The dark way through an open door, in the opening that door(True) leaves."""
    return (72, 146, rect(0, 0, 72, 146, "#140e0a", 0, 0) + path("M6 146 L20 60 L52 60 L66 146 Z", "#241a14", 0))


def door(open_=False, iron=False, barred=False):
    fill = "#5a5e66" if iron else "#7a4a2a"
    if open_:
        body = rect(6, 6, 88, 154, "#5e5a6a", 3) + rect(14, 14, 72, 146, "#140e0a", 0) + path("M14 14 L34 24 L34 150 L14 160 Z", fill)
        if barred:  # a grating dropped into the opening
            body += "".join(line(20 + 12 * i, 14, 20 + 12 * i, 158, 5, "#8a8f98") for i in range(6)) + \
                "".join(line(14, 44 + 40 * i, 86, 44 + 40 * i, 5, "#8a8f98") for i in range(3)) + rect(10, 10, 80, 8, "#6a6e76", 2.5)
        return (100, 160, body)
    body = rect(6, 6, 88, 154, "#5e5a6a", 3) + path("M14 160 L14 40 Q50 8 86 40 L86 160 Z", fill) + circle(74, 96, 4, "#d8b44a", 1.5)
    body += "".join(line(14, 60 + 34 * i, 86, 60 + 34 * i, 3, "#3a3a40" if iron else "#5a3010") for i in range(3))
    return (100, 160, body)


def illusion():
    defs = radgrad("il", "#d0a0ff", "#d0a0ff", 0.5, 0)
    return (200, 200, '<ellipse cx="100" cy="100" rx="100" ry="100" fill="url(#il)"/>' +
            "".join(path(f"M{40 + 30 * i} 160 Q{30 + 30 * i} 100 {50 + 30 * i} 40", "none", 2, 'stroke="#f0e0ff" opacity="0.8"') for i in range(5)), defs)


def blackface():
    return (100, 180, ground_shadow(50, 174, 34, 5) + path("M18 176 Q14 100 30 70 Q50 54 70 70 Q86 100 82 176 Z", "#1a1420") +
            circle(50, 44, 24, "#1a1420") + ellipse(42, 44, 5, 3, "#ff3030", 0) + ellipse(58, 44, 5, 3, "#ff3030", 0) +
            path("M40 58 Q50 52 60 58", "none", 2, 'stroke="#ff3030"'))


def pistol():
    return (100, 70, rect(10, 14, 64, 14, "#6a6e76", 3) + path("M60 26 L76 26 L84 64 L66 66 L58 34 Z", "#6a4a2a") +
            path("M46 28 Q48 40 56 40", "none", 3) + circle(14, 21, 3, INK, 0))


def dirk():
    return (100, 50, path("M6 25 L60 18 L66 25 L60 32 Z", "#d0d6e0") + rect(64, 14, 6, 22, "#c9a23a", 2) +
            rect(70, 20, 24, 10, "#6a4a2a", 3) + line(12, 25, 54, 22, 1.5, "#ffffff"))


def purse():
    return (100, 100, ground_shadow(50, 94, 34, 4) + path("M24 90 Q10 60 30 44 L70 44 Q90 60 76 90 Z", "#8a5a32") +
            path("M30 44 Q40 30 50 40 Q60 30 70 44", "#a06a3a") + line(34, 46, 66, 46, 3, "#c9a23a") +
            ellipse(50, 72, 10, 6, "#e8c040", 1.5) + shine(38, 62, 5, 8, 0.3))


def smoke():
    """Where one of the Hungry Court stood before the sun: smoke rising off a scorched floor."""
    return (100, 200, ellipse(50, 192, 36, 6, "#2a2024", 0) +
            "".join(f'<path d="M{34 + 14 * i} 188 Q{20 + 14 * i} {150 - 10 * i} {40 + 12 * i} {110 - 12 * i} T{36 + 14 * i} {30 + 8 * (i % 2)}" '
                    f'fill="none" stroke="#d8d4dc" stroke-width="{10 - 2 * i}" stroke-linecap="round" opacity="{0.55 - 0.1 * i}"/>' for i in range(3)))


def sunlight():
    """The sun the glass ball lets into the Throne Cavern."""
    defs = radgrad("sun", "#fff4c0", "#ffd860", 0.7, 0)
    return (1024, 568, '<rect width="1024" height="568" fill="#ffe890" opacity="0.22"/><ellipse cx="512" cy="220" rx="520" ry="340" fill="url(#sun)"/>', defs)


def soot():
    """A beaten Soot Guard: a heap of soot where it stood."""
    return (100, 180, ground_shadow(50, 174, 40, 5) + path("M8 176 Q20 140 40 150 Q50 128 66 146 Q84 140 92 176 Z", "#2a2430") +
            f'<ellipse cx="50" cy="120" rx="26" ry="30" fill="#5a5460" opacity="0.3"/>')


def chest(open_=False, rich=False):
    if open_:
        inner = coins_heap()[2] if rich else ""
        return (120, 100, ground_shadow(60, 96, 54, 4) + path("M10 20 L110 20 L100 44 L20 44 Z", "#7a4a2a") + rect(10, 44, 100, 50, "#8a5a32", 4) +
                group(inner, "translate(10 -10) scale(0.8)") + rect(10, 60, 100, 8, "#c9a23a", 2))
    return (120, 100, ground_shadow(60, 96, 54, 4) + path("M10 50 Q10 18 60 18 Q110 18 110 50 Z", "#7a4a2a") + rect(10, 50, 100, 44, "#8a5a32", 4) +
            rect(10, 46, 100, 8, "#c9a23a", 2) + rect(52, 50, 16, 18, "#c9a23a", 2) + circle(60, 58, 2.5, INK, 0))


def tortoise_place(key_set=False):
    body = ellipse(50, 50, 40, 30, "#3a3630") + path("M22 50 Q50 10 78 50", "none", 2, 'stroke="#6a6660"') + path("M22 50 Q50 90 78 50", "none", 2, 'stroke="#6a6660"')
    body += circle(92, 50, 8, "#3a3630")
    if key_set:
        body += group(ICONS["patternedkey"](), "translate(26 20) scale(0.5)")
    return (110, 100, body)


def hiding_place(open_=False):
    body = rect(6, 6, 88, 68, "#6a6070", 3) + "".join(line(6, 24 + 18 * i, 94, 24 + 18 * i, 2) for i in range(3))
    if open_:
        body += rect(24, 20, 52, 40, "#140e0a", 2)
    return (100, 80, body)


def cage(open_=False, prisoner=True):
    body = ""
    if prisoner:  # Pip, the little brother
        body += group(person(skin="#f6d0a8", hair="#c89040", coat="#4a8ac8")[2], "translate(28 52) scale(0.45 0.42)")
    body += rect(6, 8, 88, 10, "#5a5e66", 2) + rect(6, 126, 88, 10, "#5a5e66", 2)
    bars = range(14, 90, 12) if not open_ else [14, 26]
    body += "".join(line(x, 18, x, 126, 4, "#7a7f88") for x in bars)
    return (100, 140, body)


def canal():
    return (300, 80, rect(0, 10, 300, 60, "#5e4f7e", 2) + rect(10, 20, 280, 40, "#2a5a70", 1.5) +
            path("M30 40 Q60 32 90 40 T150 40 T210 40 T270 40", "none", 2, 'stroke="#a8d8e8"'))


def shield(covered=False):
    body = path("M20 10 L80 10 Q84 60 50 94 Q16 60 20 10 Z", "#3a5a9a") + path("M50 14 L50 88 M24 40 L76 40", "none", 5, 'stroke="#d8b04a"')
    if covered:
        body += liana_strands(100, 100, 4)
    return (100, 100, body)


def lever(on=False):
    return (80, 100, rect(20, 60, 40, 30, "#5e4f7e", 3) + line(40, 70, 20 if not on else 62, 20, 6, "#8a8f98") + circle(20 if not on else 62, 18, 8, "#c83a2a"))


def grating(open_=False, who=None):
    body = ""
    if who:
        body += group(who[2], "translate(20 20) scale(0.6 0.62)")
    body += rect(4, 4, 92, 132, "none", 3)
    if not open_:
        body += "".join(line(4 + 15 * i, 4, 4 + 15 * i, 136, 4, "#6a6e76") for i in range(1, 7)) + "".join(line(4, 30 + 34 * i, 96, 30 + 34 * i, 4, "#6a6e76") for i in range(3))
    else:
        body += line(4, 4, 18, 136, 4, "#6a6e76") + line(96, 4, 82, 136, 4, "#6a6e76")
    return (100, 140, body)


def elevator():
    return (140, 220, rect(10, 0, 10, 220, "#6a4a2a", 2) + rect(120, 0, 10, 220, "#6a4a2a", 2) + rect(20, 80, 100, 110, "#8a5a32", 3) +
            "".join(line(20, 100 + 22 * i, 120, 100 + 22 * i, 2) for i in range(4)) + line(70, 0, 70, 80, 3, "#9aa0a8"))


def drum():
    return (130, 100, rect(10, 30, 100, 50, "#8a5a32", 6) + "".join(line(10, 40 + 10 * i, 110, 40 + 10 * i, 2) for i in range(4)) +
            ellipse(10, 55, 8, 25, "#a06a3a") + ellipse(110, 55, 8, 25, "#a06a3a"))


def drum_handles():
    """The two cranks made of sticks, in drum's box."""
    return (130, 100, line(118, 55, 118, 90, 5, "#8a6a3a") + line(110, 90, 126, 90, 6, "#8a6a3a") + line(2, 55, 2, 20, 5, "#8a6a3a"))


def pulley_place(set_=False, chain=False):
    body = rect(10, 4, 80, 12, "#6a4a2a", 2) + line(50, 16, 50, 30, 4, "#7a7f88")
    if set_:
        body += circle(50, 50, 20, "#9aa0a8") + circle(50, 50, 6, "#3a3a40", 1.5)
        if chain:
            body += line(30, 50, 30, 100, 4, "#6a6e76") + line(70, 50, 70, 100, 4, "#6a6e76")
    else:
        body += '<circle cx="50" cy="50" r="20" fill="none" stroke="#d0d0d0" stroke-width="2" stroke-dasharray="4 4"/>'
    return (100, 100, body)


def basket(stones):
    body = path("M10 30 L110 30 L100 90 L20 90 Z", "#b08a50") + "".join(line(10 + 10 * i, 30, 20 + 8 * i, 90, 1.5) for i in range(11))
    for i in range(stones):
        body = ellipse(34 + 26 * i, 28, 14, 10, "#8a8f98") + body
    return (120, 100, body)


def chain_scrap(n):
    return (80, 40, "".join(ellipse(16 + 14 * i, 20 + (4 if (i + n) % 2 else -4), 9, 5, "none", 4) for i in range(4)))


def mirror_frame(state=0):
    body = ellipse(50, 60, 36, 48, "#c89a20") + ellipse(50, 60, 28, 40, "#cfe8f4" if state >= 2 else "#3a3040")
    if state == 1:
        body += ellipse(50, 60, 28, 40, "#e8e0a0", 1.5, 'fill-opacity="0.5"')
    if state >= 2:
        body += line(36, 40, 48, 30, 3, "#ffffff")
    return (100, 120, body)


def embroidery_stand(cloth, done):
    body = line(20, 120, 40, 40, 5, "#8a5a32") + line(80, 120, 60, 40, 5, "#8a5a32") + ellipse(50, 44, 40, 30, "#a06a3a")
    if cloth:
        body += ellipse(50, 44, 34, 24, "#e890b8", 1.5)
        if done:
            body += path("M36 44 Q50 24 64 44 Q50 64 36 44 Z", "#d8b04a", 1.5)
    return (100, 130, body)


def bed(moved=False):
    return (240, 120, ground_shadow(100 if not moved else 140, 116, 90, 5) + group(rect(10, 50, 180, 50, "#8a5030", 6) + rect(10, 20, 24, 90, "#6a3a20", 4) +
                                                              rect(170, 40, 20, 70, "#6a3a20", 4) + rect(36, 40, 130, 24, "#e8d8f0", 8) + ellipse(56, 44, 18, 10, "#ffffff"),
                                                              "translate(40 0)" if moved else ""))


def bulkhead(state=0):
    body = rect(6, 6, 128, 168, "#5e4f7e", 3)
    if state == 2:
        body += rect(20, 20, 100, 154, "#140e0a", 2)
    else:
        body += rect(20, 20, 100, 154, "#6a6e76", 3) + "".join(circle(30 + 80 * (i % 2), 30 + 140 * (i // 2), 4, "#3a3a40", 1.5) for i in range(4))
        if state == 0:
            body += line(10, 30, 130, 150, 6, "#4a4e56") + line(130, 30, 10, 150, 6, "#4a4e56") + rect(56, 76, 28, 26, "#a06a3a", 3)
    return (140, 180, body)


def fragment(i):
    a = hashf("fragment", i)
    pts = [(10 + 20 * a, 10), (90, 20 + 30 * a), (60 + 20 * a, 90), (10, 60 + 20 * a)]
    return (60, 60, group(poly(pts, "#cfe8f4") + line(20, 20, 40, 30, 2, "#ffffff"), "scale(0.6)"))


def star_object():
    r = [36 if k % 2 == 0 else 16 for k in range(10)]
    return (80, 80, poly([(40 + r[k] * math.cos(math.pi * (0.5 + 0.2 * k)), 40 - r[k] * math.sin(math.pi * (0.5 + 0.2 * k))) for k in range(10)], "#f0d040"))


def begemot(happy=False):
    body = ground_shadow(100, 170, 90, 8) + ellipse(100, 110, 90, 60, "#7a6a8a") + ellipse(60, 70, 46, 38, "#8a7a9a") + \
        ellipse(40, 80, 22, 16, "#a898b0") + circle(54, 52, 6, "#ffffff") + circle(56, 52, 3, INK, 0) + circle(34, 36, 8, "#8a7a9a") + circle(80, 36, 8, "#8a7a9a") + \
        rect(40, 150, 24, 24, "#7a6a8a", 6) + rect(140, 150, 24, 24, "#7a6a8a", 6)
    if happy:
        body += path("M28 88 Q40 96 52 88", "none", 2.5)
    return (200, 180, body)


def bones():
    return (140, 70, ground_shadow(70, 62, 62, 4) + line(20, 50, 100, 40, 8, "#efe6d0") + circle(18, 46, 7, "#efe6d0") + circle(18, 56, 7, "#efe6d0") +
            circle(102, 36, 7, "#efe6d0") + circle(102, 46, 7, "#efe6d0") + circle(116, 30, 16, "#efe6d0") + circle(110, 28, 3.5, INK, 0) + circle(122, 28, 3.5, INK, 0))


def left_hand():
    return (100, 80, path("M10 70 Q20 40 40 40 L40 14 Q46 8 52 14 L52 36 L58 10 Q64 4 70 12 L64 40 L76 18 Q84 14 86 22 L74 50 Q90 44 92 54 Q70 72 50 76 Z", "#8a7a9a"))


def shaman():
    w, h, body = person("#c89a70", "#2a1a10", "#8a4a2a", beard="#d8d8d8", hat="#c84a2a")
    return (w, h, body + path("M24 96 L76 96", "none", 3, 'stroke="#f0d040"') + "".join(circle(30 + 10 * i, 100, 3, "#f0f0f0", 1) for i in range(5)))


def cauldron():
    return (120, 100, ground_shadow(60, 96, 50, 4) +
            path("M16 30 Q10 70 30 88 Q60 100 90 88 Q110 70 104 30 Z", "#2a2a30") + ellipse(60, 30, 44, 9, "#5ab04a") +
            path("M44 22 Q38 8 46 0 M70 22 Q64 8 72 0", "none", 2, 'stroke="#c0f0c0"'))


def mask_on_wall(i):
    colors = ["#c87a3a", "#a03a2a", "#3a6a8a", "#d8b04a", "#6a8a3a", "#8a4a8a", "#c8c0a0", "#5a4a3a"]
    return (70, 90, group(ICONS["masks"]().replace("#c87a3a", colors[i % 8]), "scale(0.7 0.9)"))


def thought(i):
    return (80, 70, group(ICONS["thoughts"](), "scale(0.8 0.7)"))


def merchant():
    return person("#f0c8a0", "#3a2a1a", "#3a6a4a", beard="#5a3a2a", hat="#3a3a5a")


def shelf_offer(level):
    return (100, 100, rect(4, 70, 92, 12, "#6a4020", 2))


def close_button():
    return (60, 60, circle(30, 30, 24, "#c83a2a") + path("M20 20 L40 40 M40 20 L20 40", "none", 5, 'stroke="#ffffff"'))


def paper(i):
    return (60, 70, group(rect(8, 6, 44, 58, "#f4efe0", 2) + "".join(line(16, 18 + 9 * k, 44, 18 + 9 * k, 2, "#8a8070") for k in range(4)), f"rotate({-8 + 16 * hashf('paper', i)} 30 35)"))


def closet_door(open_=False):
    if open_:
        return (100, 180, rect(4, 4, 92, 172, "#3a2a1a", 3) + "".join(rect(10, 30 + 50 * i, 80, 6, "#8a5a32", 1.5) for i in range(3)))
    return (100, 180, rect(4, 4, 92, 172, "#a06a3a", 3) + rect(14, 14, 72, 70, "#b07a4a", 2) + rect(14, 96, 72, 70, "#b07a4a", 2) + circle(78, 92, 4, "#d8b44a", 1.5))


def table_obj():
    return (200, 100, ground_shadow(100, 96, 90, 4) + rect(6, 20, 188, 16, "#8a5a32", 3) + rect(16, 36, 12, 60, "#7a4a2a", 2) + rect(172, 36, 12, 60, "#7a4a2a", 2) +
            path("M30 20 Q100 8 170 20", "#e8e0d0", 1.5))


def bedside_table():
    return (100, 110, rect(10, 20, 80, 86, "#8a5a32", 3) + rect(18, 40, 64, 24, "#a06a3a", 2) + circle(50, 52, 3, "#d8b44a", 1) + rect(4, 12, 92, 10, "#6a4020", 2))


def big_radio(on=False):
    w, h, body = 100, 100, ICONS["radio" if on else "radiooff"]()
    return (w, h, body)


def milk_bottle():
    return (60, 100, group(ICONS["emptybottle"]().replace('fill="#cfe8ee" stroke', 'fill="#fafafa" stroke'), "scale(0.6 1)"))


def sewing_item(i):
    kinds = ["sewing", "scissors", "goldneedle", "silkcloth", "glue"]
    return (70, 70, group(ICONS[kinds[i % len(kinds)]](), "scale(0.7)"))


def spice_jar(i):
    return (60, 80, group(ICONS["spicery"]().replace("#c87a2a", ["#c87a2a", "#a03a2a", "#5a8a3a", "#d8b030"][i % 4]), "scale(0.6 0.8)"))


def icon_kind(name, w=100, h=100):
    return lambda: (w, h, group(ICONS[name]() if name in ICONS else EXTRA[name](), f"scale({w / 100} {h / 100})"))


def group_kind(picture):
    return picture


def pylon(crystal):
    body = ground_shadow(50, 194, 30, 5) + rect(30, 60, 40, 134, "#8a8478", 3) + rect(22, 50, 56, 14, "#7a7468", 3) + rect(22, 186, 56, 10, "#7a7468", 3)
    if crystal:
        body += group(ICONS[crystal](), "translate(25 0) scale(0.5)")
    return (100, 200, body)


def moth_kind(wing="#b8a890"):
    return lambda: (100, 100, moth(wing))


def portrait_frame_q():
    return lambda: portrait_frame(True)


# The shop's six lines, one picture per offer level (icons.py's things and the glasses).
SHOP = {1: ("pick", "pick2", "pick3"), 2: ("sandglass", "waterglass", "clepsydra"), 3: ("dynamite", "dynamite2", "dynamite3"),
        4: ("scissors", "nippers", "metalscissors"), 5: ("battery", "battery2", "battery3"), 6: ("frog", "frog2", "frog3")}


def shop_offer(slot, level):
    name = SHOP[slot][level]
    icon = ICONS[name]() if name in ICONS else EXTRA[name]()
    return (100, 100, rect(2, 80, 96, 14, "#6a4020", 2) + group(icon, "translate(14 4) scale(0.74)"))


# The zoomed views: what the player looks into, drawn at the view's rectangle.
def zoom_backdrop(kind, w, h):
    frame = f'<rect x="3" y="3" width="{w - 6}" height="{h - 6}" rx="18" fill="{{}}" stroke="{INK}" stroke-width="6"/>'
    if kind == "bag":
        return frame.format("#8a5a32") + f'<rect x="30" y="30" width="{w - 60}" height="{h - 60}" rx="30" fill="#5a3a1e"/>'
    if kind == "chest":
        return frame.format("#7a4a2a") + f'<rect x="24" y="24" width="{w - 48}" height="{h - 48}" rx="8" fill="#3a2212" stroke="#c9a23a" stroke-width="8"/>'
    shelves = "".join(f'<rect x="20" y="{y}" width="{w - 40}" height="14" fill="#6a4020" stroke="{INK}" stroke-width="2"/>' for y in (h * 0.45, h * 0.82))
    return frame.format("#a06a3a" if kind == "closet" else "#8a5a32") + f'<rect x="20" y="20" width="{w - 40}" height="{h - 40}" fill="#4a2a14"/>' + shelves
