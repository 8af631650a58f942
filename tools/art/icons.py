# The things' icons: one drawing per thing of the manifest, each in the 100 x 100 box, lit from the
# upper left, with the ink outline. Variants of one kind (the picks, the crystals, the frogs, the
# batteries, the dynamite) differ in shape as well as colour, so they read apart at 32 px.
from artlib import *


def key(bow, bit_fill="#c9a23a", bow_fill="#d8b44a", teeth=2, tilt=-35):
    body = (rect(44, 38, 12, 52, bit_fill, 3) + bow +
            "".join(rect(56, 70 + 9 * i - 9 * (teeth - 2), 12, 6, bit_fill, 1) for i in range(teeth)))
    return group(body, f"rotate({tilt} 50 50)")


def battery(fill, band, w=30, h=62, cap=True):
    x = 50 - w / 2
    body = rect(x, 22, w, h, fill, 5) + rect(x, 22, w, h * 0.3, band, 5)
    if cap:
        body += rect(44, 14, 12, 9, "#c0c4c8", 2)
    return body + text(50, 70, "+", 18, "#ffffff") + shine(x + 8, 50, 3, 18)


def crystal(fill, pts, facets):
    return poly(pts, fill) + "".join(line(*f, w=1.5) for f in facets) + shine(40, 35, 5, 10, 0.6)


def frog(body, belly, pose=0):
    legs = path("M22 80 Q10 70 24 60" if pose == 0 else "M20 84 Q6 84 18 66", "none", 6) + \
        path("M78 80 Q90 70 76 60" if pose == 0 else "M80 84 Q94 84 82 66", "none", 6)
    return (legs + ellipse(50, 64, 30, 22, body) + ellipse(50, 70, 18, 12, belly, 1.5) +
            circle(36, 42, 9, body) + circle(64, 42, 9, body) + circle(36, 41, 4, INK, 0) +
            circle(64, 41, 4, INK, 0) + path("M38 60 Q50 66 62 60", "none", 2))


def dynamite(n, fuse_len=1.0):
    xs = {1: [42], 2: [32, 52], 3: [24, 42, 60]}[n]
    body = "".join(rect(x, 30, 16, 58, "#c8322a", 3) + shine(x + 5, 50, 2, 14) for x in xs)
    if n > 1:
        body += rect(xs[0] - 2, 52, xs[-1] - xs[0] + 20, 8, "#6b4a2a", 1)
    if n == 3:
        body += circle(50, 56, 10, "#e8e2d0") + line(50, 56, 50, 49, 2) + line(50, 56, 55, 58, 2)
    return body + path(f"M{xs[0] + 8} 30 Q{xs[0] + 8} {20 - 8 * fuse_len} {xs[0] + 24} 12", "none", 3) + \
        poly([(xs[0] + 24, 6), (xs[0] + 28, 12), (xs[0] + 24, 18), (xs[0] + 20, 12)], "#ffcc30", 1.5)


def pick(head_fill, handle, double=False, gem=None):
    body = rect(46, 26, 9, 68, handle, 3)
    head = "M12 30 Q50 6 88 30 L86 36 Q50 18 14 36 Z" if double else "M14 34 Q40 14 60 22 L88 20 L60 32 Q40 26 16 40 Z"
    body += path(head, head_fill) + shine(40, 20, 12, 3)
    if gem:
        body += circle(50, 26, 6, gem)
    return body


def person_head(skin, hair, extra=""):
    return circle(50, 40, 22, skin) + path("M28 36 Q30 14 50 16 Q72 14 72 36 Q62 26 50 28 Q38 26 28 36 Z", hair) + \
        circle(42, 42, 2.5, INK, 0) + circle(58, 42, 2.5, INK, 0) + path("M43 52 Q50 56 57 52", "none", 2) + extra


def mushroom(cap, x=50, y=50, s=1.0):
    return group(path("M40 56 Q38 84 44 90 L56 90 Q62 84 60 56 Z", "#efe6d2") +
                 path("M14 58 Q16 20 50 18 Q84 20 86 58 Z", cap) +
                 circle(34, 40, 5, "#ffffff", 1) + circle(56, 32, 4, "#ffffff", 1) + circle(70, 46, 4, "#ffffff", 1),
                 f"translate({x} {y}) scale({s}) translate(-50 -50)")


def moth(wing="#b8a890", x=50, y=50, s=1.0):
    return group(path("M50 40 Q20 10 12 38 Q16 58 48 52 Z", wing) + path("M50 40 Q80 10 88 38 Q84 58 52 52 Z", wing) +
                 path("M48 52 Q30 74 36 84 Q48 76 50 56 Z", wing) + path("M52 52 Q70 74 64 84 Q52 76 50 56 Z", wing) +
                 ellipse(50, 52, 5, 18, "#6a5a48") + path("M48 36 Q42 22 36 20 M52 36 Q58 22 64 20", "none", 1.5) +
                 circle(28, 34, 5, "#ffffff", 1) + circle(72, 34, 5, "#ffffff", 1),
                 f"translate({x} {y}) scale({s}) translate(-50 -50)")


def bottle(liquid=None, label=None):
    body = path("M42 10 L58 10 L58 30 Q76 40 76 60 L76 88 Q76 94 70 94 L30 94 Q24 94 24 88 L24 60 Q24 40 42 30 Z",
                "#cfe8ee", extra='fill-opacity="0.75"')
    if liquid:
        body += path("M26 58 L74 58 L74 88 Q74 92 70 92 L30 92 Q26 92 26 88 Z", liquid, 0)
    body += rect(40, 4, 20, 10, "#8a5a32", 2) + shine(34, 62, 4, 14, 0.7)
    return body + (label or "")


def glass(kind):
    if kind == "sand":
        return (rect(24, 8, 52, 8, "#8a5a32", 2) + rect(24, 84, 52, 8, "#8a5a32", 2) +
                path("M30 16 L70 16 Q70 40 52 50 Q70 60 70 84 L30 84 Q30 60 48 50 Q30 40 30 16 Z", "#e8f4f8") +
                path("M36 70 L64 70 L66 84 L34 84 Z", "#e8c060", 0) + path("M40 28 L60 28 L52 46 L48 46 Z", "#e8c060", 0))
    if kind == "water":
        return (rect(24, 8, 52, 8, "#6a7a8a", 2) + rect(24, 84, 52, 8, "#6a7a8a", 2) +
                path("M30 16 L70 16 Q70 40 52 50 Q70 60 70 84 L30 84 Q30 60 48 50 Q30 40 30 16 Z", "#e8f4f8") +
                path("M34 64 L66 64 L68 84 L32 84 Z", "#4a90d0", 0) + line(50, 46, 50, 62, 2, "#4a90d0"))
    return (rect(20, 10, 60, 30, "#b8d8f0", 4) + path("M34 40 L50 58 L66 40 Z", "#b8d8f0") + rect(26, 62, 48, 28, "#b8d8f0", 4) +
            rect(26, 74, 48, 16, "#3a80c8", 0) + line(50, 58, 50, 72, 2, "#3a80c8") +
            "".join(line(78, 66 + 6 * i, 84, 66 + 6 * i, 1.5) for i in range(4)))


ICONS = {
    # The content room's own things.
    "amulet": lambda: path("M50 10 A40 40 0 0 0 50 90 A28 28 0 0 1 50 10 Z", "#7ac08a") + circle(34, 50, 6, "#e8c040", 1.5) +
    path("M50 10 Q60 2 70 8", "none", 2.5, 'stroke="#c89a20"'),
    "old_map": lambda: rect(18, 30, 64, 44, "#e0c890", 2) + ellipse(18, 52, 8, 24, "#c8a870") + ellipse(82, 52, 8, 24, "#c8a870") +
    path("M26 66 Q36 58 44 64", "none", 2, 'stroke="#8a5a32" stroke-dasharray="3 3"') + rect(44, 70, 12, 20, "#a03a2a", 1.5),
    "battery": lambda: battery("#3a3a3a", "#d8b030"),
    "battery2": lambda: rect(24, 30, 52, 58, "#2a6a3a", 4) + rect(30, 20, 12, 11, "#c0c4c8", 2) +
    rect(58, 22, 12, 9, "#c0c4c8", 2) + text(50, 70, "9V", 20, "#ffffff") + shine(32, 52, 3, 14),
    "battery3": lambda: rect(14, 34, 72, 54, "#3a5a9a", 5) + rect(14, 34, 72, 14, "#e0e0e0", 5) +
    path("M30 34 Q30 14 40 14 M70 34 Q70 14 60 14", "none", 4) + text(50, 78, "4.5", 18, "#ffffff"),
    "bigstone": lambda: ground_shadow() + path("M12 80 Q8 46 30 30 Q52 14 76 28 Q94 44 88 78 Q70 92 40 90 Q18 90 12 80 Z", "#8a8f98") +
    path("M30 46 L44 52 L40 66 M62 36 L70 52", "none", 2) + poly([(70, 70), (86, 60), (84, 80)], "#cfeaff", 1.5) + shine(34, 40, 10, 6),
    "breakfast": lambda: ellipse(50, 70, 40, 14, "#e8e8e0") + path("M22 66 Q20 40 50 38 Q80 40 78 66 Z", "#d49a50") +
    path("M32 48 L36 58 M48 44 L50 56 M64 48 L62 58", "none", 2) + poly([(60, 70), (88, 62), (88, 76)], "#f0d060", 2),
    "bunchkeys": lambda: circle(50, 28, 16, "none", 4) + group(key(circle(50, 30, 8, "#b0b8c0"), "#9aa2aa", "#b0b8c0", 2, 0), "translate(-20 12) scale(0.8)") +
    group(key(circle(50, 30, 8, "#d8b44a"), tilt=0), "translate(10 14) scale(0.8)") + group(key(rect(42, 22, 16, 16, "#c87a4a", 3), "#b0683a", "#c87a4a", 3, 0), "translate(-6 22) scale(0.7)"),
    "butterflynet": lambda: line(20, 92, 56, 44, 6, "#8a5a32") + ellipse(68, 30, 22, 18, "#f4f4f4", extra='fill-opacity="0.6"') +
    path("M52 40 Q66 80 84 40", "#f4f4f4", extra='fill-opacity="0.6"') + path("M56 24 L80 40 M60 16 L82 30 M48 32 L72 48", "none", 1),
    "chain": lambda: "".join(group(ellipse(50, 50, 16, 9, "none", 6), f"translate({-30 + 22 * i} {-22 + 16 * i}) rotate(35 50 50)") for i in range(3)),
    "chains": lambda: "".join(group(ellipse(50, 50, 12, 7, "none", 7), f"translate({-38 + 15 * i} {(-1) ** i * 6}) ") for i in range(6)) +
    rect(74, 40, 20, 22, "#6a6a70", 3),
    "chestkey": lambda: key(rect(36, 14, 28, 22, "#8a5a32", 3) + rect(36, 14, 28, 8, "#c9a23a", 3), "#8a8f98", teeth=3),
    "crystal1": lambda: crystal("#e04848", [(50, 8), (74, 36), (62, 92), (38, 92), (26, 36)], [(50, 8, 50, 92), (26, 36, 74, 36)]),
    "crystal2": lambda: crystal("#48c070", [(30, 10), (70, 10), (86, 50), (50, 94), (14, 50)], [(14, 50, 86, 50), (30, 10, 50, 94), (70, 10, 50, 94)]),
    "crystal3": lambda: crystal("#4890e0", [(50, 6), (80, 28), (80, 72), (50, 94), (20, 72), (20, 28)], [(20, 28, 80, 72), (80, 28, 20, 72)]),
    "crystal4": lambda: crystal("#a060e0", [(40, 6), (60, 6), (66, 40), (60, 94), (40, 94), (34, 40)], [(34, 40, 66, 40), (50, 6, 50, 94)]) +
    crystal("#a060e0", [(18, 40), (30, 36), (36, 90), (24, 90)], []),
    "crystalflower": lambda: line(50, 94, 50, 56, 4, "#3a7a4a") + path("M50 80 Q30 70 28 84 Q40 90 50 80", "#5aa06a") +
    "".join(group(poly([(50, 50), (44, 30), (50, 12), (56, 30)], "#bfe8ff"), f"rotate({a} 50 50)") for a in range(0, 360, 60)) + circle(50, 50, 7, "#f0e080"),
    "darkglassball": lambda: rect(30, 78, 40, 14, "#6a4a30", 3) + circle(50, 48, 32, "#2a2a3e") + shine(38, 36, 10, 7, 0.35) +
    circle(60, 56, 6, "#4a4a6e", 0),
    "deercranium": lambda: path("M36 40 Q24 20 14 10 M24 24 L10 26 M36 40 Q26 30 30 14", "none", 5, 'stroke="#e8dcc0"') +
    path("M64 40 Q76 20 86 10 M76 24 L90 26 M64 40 Q74 30 70 14", "none", 5) +
    path("M32 40 Q50 30 68 40 Q70 66 56 92 L44 92 Q30 66 32 40 Z", "#efe6d0") + ellipse(42, 52, 5, 7, INK, 0) + ellipse(58, 52, 5, 7, INK, 0),
    "doorkey": lambda: key(circle(50, 26, 16, "#6a6a70") + circle(50, 26, 7, "#2a2a2a", 2), "#6a6a70", "#6a6a70", 3),
    "dresserkey": lambda: key(path("M50 40 Q30 26 38 14 Q46 8 50 18 Q54 8 62 14 Q70 26 50 40 Z", "#d8b44a"), tilt=-20),
    "dynamite": lambda: dynamite(1),
    "dynamite2": lambda: dynamite(2),
    "dynamite3": lambda: dynamite(3),
    "emptybottle": lambda: bottle(),
    "frog": lambda: frog("#5ab04a", "#d8ecb0"),
    "frog2": lambda: frog("#d8902a", "#f4e0b0", 1),
    "frog3": lambda: frog("#4a70d0", "#c8d8f4") + poly([(40, 20), (44, 10), (50, 18), (56, 10), (60, 20)], "#f0d040", 1.5),
    "glue": lambda: path("M30 30 L70 30 L74 88 Q74 92 70 92 L30 92 Q26 92 26 88 Z", "#f0f0e8") + rect(40, 14, 20, 16, "#d84a3a", 2) +
    rect(30, 50, 44, 22, "#e0c040", 0) + text(50, 67, "GLUE", 13) + path("M60 14 Q66 4 72 10", "none", 2),
    "goldneedle": lambda: line(18, 86, 80, 18, 4, "#d8b030") + ellipse(78, 20, 5, 3, "none", 2) + path("M80 18 Q96 40 70 50 Q40 60 60 80", "none", 2, 'stroke="#c83a5a"'),
    "goldset": lambda: path("M24 30 L52 30 Q52 56 38 60 Q24 56 24 30 Z", "#e8c040") + rect(34, 60, 8, 16, "#e8c040", 1) + rect(26, 76, 24, 6, "#e8c040", 2) +
    ellipse(66, 78, 26, 9, "#e8c040") + ellipse(66, 76, 14, 4, "#c89a20", 1) + path("M70 20 L72 62 M64 20 L64 62 Q66 66 68 62", "none", 3, 'stroke="#c89a20"') + shine(32, 40, 3, 8),
    "grapnel": lambda: line(50, 10, 50, 70, 6, "#7a7f88") + circle(50, 10, 7, "none", 4) +
    path("M50 70 Q24 72 18 50 L12 56 M50 70 Q76 72 82 50 L88 56 M50 70 Q50 88 50 94", "none", 6),
    "homekey": lambda: key(poly([(50, 10), (70, 26), (66, 26), (66, 42), (34, 42), (34, 26), (30, 26)], "#c87a4a") + rect(45, 30, 10, 12, "#6a3a1a", 1.5), "#b8883a"),
    "ironclaws": lambda: rect(18, 60, 64, 24, "#5a5e66", 5) + "".join(path(f"M{24 + 18 * i} 62 Q{20 + 18 * i} 30 {36 + 18 * i} 8 Q{34 + 18 * i} 34 {38 + 18 * i} 62 Z", "#b0b6c0") for i in range(3)),
    "lockkey": lambda: rect(14, 46, 40, 34, "#c9a23a", 4) + path("M20 46 L20 34 Q34 14 48 34 L48 46", "none", 5) + circle(34, 62, 4, INK, 0) +
    group(key(circle(50, 26, 10, "#9aa2aa"), "#9aa2aa", teeth=2, tilt=0), "translate(30 10) scale(0.7)"),
    "map": lambda: path("M10 20 L36 12 L64 22 L90 14 L90 84 L64 92 L36 82 L10 90 Z", "#f0e0b0") + line(36, 12, 36, 82, 1.5) + line(64, 22, 64, 92, 1.5) +
    path("M20 70 Q40 50 56 60 T82 34", "none", 2, 'stroke-dasharray="4 3"') + path("M76 28 L88 40 M88 28 L76 40", "none", 3, 'stroke="#c83a2a"'),
    "masks": lambda: path("M22 14 Q50 4 78 14 Q84 56 50 94 Q16 56 22 14 Z", "#c87a3a") + path("M30 36 L44 40 L30 46 Z M70 36 L56 40 L70 46 Z", INK) +
    path("M40 70 Q50 76 60 70", "none", 3) + path("M50 20 L50 60", "none", 2, 'stroke="#f0e0a0"') + path("M26 56 L36 60 M74 56 L64 60", "none", 3, 'stroke="#f0e0a0"'),
    "matches": lambda: rect(14, 44, 72, 40, "#d84a3a", 3) + rect(14, 44, 72, 12, "#f0e0a0", 3) +
    "".join(line(30 + 12 * i, 44, 26 + 14 * i, 14, 4, "#e8d0a0") + circle(26 + 14 * i, 14, 4, "#8a2a1a", 1) for i in range(3)),
    "medallion": lambda: path("M30 8 Q50 40 70 8", "none", 3, 'stroke="#c89a20"') + circle(50, 60, 30, "#e8c040") + circle(50, 60, 20, "#c89a20", 1.5) +
    poly([(50, 46), (60, 60), (50, 74), (40, 60)], "#3a9ad0", 1.5) + shine(40, 50, 6, 4),
    "metalscissors": lambda: path("M46 54 L88 10 L92 16 Z", "#c0c6d0") + path("M54 54 L12 10 L8 16 Z", "#c0c6d0") +
    ellipse(32, 76, 16, 12, "none", 6) + ellipse(68, 76, 16, 12, "none", 6) + circle(50, 54, 4, "#6a6a70"),
    "mirrordebris": lambda: poly([(14, 30), (40, 16), (46, 50), (20, 60)], "#cfe8f4") + poly([(50, 20), (84, 26), (70, 56)], "#cfe8f4") +
    poly([(30, 70), (56, 60), (66, 90), (36, 92)], "#cfe8f4") + line(20, 30, 34, 24, 2, "#ffffff") + line(60, 28, 74, 32, 2, "#ffffff"),
    "moth": lambda: moth(),
    "mothpotion": lambda: bottle("#9a5ad0", rect(32, 68, 36, 18, "#f0e8d0", 1.5) + group(moth("#9a5ad0"), "translate(34 66) scale(0.32)")),
    "moths": lambda: path("M22 30 L78 30 L78 88 Q78 94 72 94 L28 94 Q22 94 22 88 Z", "#dfeef4", extra='fill-opacity="0.7"') + rect(20, 18, 60, 12, "#8a5a32", 2) +
    group(moth(), "translate(24 36) scale(0.3)") + group(moth("#c8b080"), "translate(44 56) scale(0.3)") + group(moth("#a89878"), "translate(30 66) scale(0.26)"),
    "mushroom": lambda: mushroom("#d8402a"),
    "mushrooms": lambda: mushroom("#d8402a", 34, 60, 0.6) + mushroom("#c86a2a", 66, 58, 0.62) + mushroom("#d8402a", 50, 40, 0.7),
    "necklace": lambda: path("M20 20 Q22 70 50 80 Q78 70 80 20", "none", 2) +
    "".join(circle(20 + 60 * t + (-6 * (1 - abs(2 * t - 1))) * 0, 20 + 60 * (1 - (2 * t - 1) ** 2) * 1.0, 5, "#f4f0e8", 1.5) for t in [i / 10 for i in range(11)]) +
    poly([(50, 80), (58, 90), (50, 98), (42, 90)], "#c83a5a", 1.5),
    "nippers": lambda: path("M40 50 Q34 30 44 10 L50 12 Q46 30 50 50 Z", "#8a8f98") + path("M60 50 Q66 30 56 10 L50 12 Q54 30 50 50 Z", "#8a8f98") +
    path("M44 50 Q30 70 26 94 L36 94 Q42 72 50 58 Q58 72 64 94 L74 94 Q70 70 56 50 Z", "#d8402a") + circle(50, 52, 4, "#6a6a70"),
    "papers": lambda: group(rect(22, 18, 56, 70, "#f4efe0", 2), "rotate(-12 50 50)") + group(rect(22, 16, 56, 70, "#f8f4e8", 2), "rotate(6 50 50)") +
    "".join(line(34, 30 + 9 * i, 68, 30 + 9 * i, 2, "#8a8070") for i in range(5)),
    "patternedkey": lambda: key(ellipse(50, 26, 18, 14, "#3a9a8a") + path("M38 26 L62 26 M50 14 L50 38 M42 18 L58 34 M58 18 L42 34", "none", 1.5) +
    ellipse(50, 26, 6, 5, "#c9e8d0", 1.5), "#3a9a8a", "#3a9a8a", 3),
    "pendulum": lambda: rect(44, 6, 12, 8, "#8a5a32", 2) + line(50, 14, 50, 64, 4, "#c89a20") + circle(50, 74, 18, "#e8c040") + shine(44, 68, 5, 4),
    "pendulumoff": lambda: rect(24, 8, 52, 84, "#8a5a32", 4) + circle(50, 32, 18, "#f4efe0") + line(50, 32, 50, 20, 2) + line(50, 32, 58, 36, 2) +
    rect(34, 56, 32, 30, "#3a2a1a", 2) + line(50, 56, 50, 72, 2, "#8a8070") + circle(50, 76, 5, "#8a8070", 1),
    "photo": lambda: group(rect(14, 18, 72, 62, "#f8f8f0", 2) + rect(20, 24, 60, 44, "#a89a80", 1.5) +
                           circle(40, 40, 7, "#5a4a3a", 0) + path("M30 68 Q40 48 50 68 Z", "#5a4a3a", 0) +
                           circle(60, 42, 6, "#5a4a3a", 0) + path("M52 68 Q60 52 68 68 Z", "#5a4a3a", 0), "rotate(-6 50 50)"),
    "pick": lambda: pick("#a0866a", "#8a5a32"),
    "pick2": lambda: pick("#8a8f98", "#6a4a2a"),
    "pick3": lambda: pick("#c8d4e0", "#3a3a48", True, "#3aa0e0"),
    "pipe": lambda: path("M14 34 L60 50 Q64 52 62 56 L16 42 Z", "#3a2a1a") + path("M56 40 L84 40 L82 78 Q80 88 70 88 Q58 88 58 78 Z", "#8a4a2a") +
    ellipse(71, 40, 13, 4, "#3a2a1a") + path("M66 30 Q62 20 70 12 Q76 6 72 0", "none", 2, 'stroke="#b0b0b0"'),
    "portrait": lambda: rect(14, 8, 72, 86, "#c89a20", 4) + rect(24, 18, 52, 66, "#5a7a6a", 2) + circle(50, 44, 12, "#f0d0b0", 1.5) +
    path("M38 44 Q36 24 50 24 Q64 24 62 44 Q58 34 50 34 Q42 34 38 44 Z", "#6a3a2a", 1) + path("M30 84 Q32 60 50 58 Q68 60 70 84 Z", "#a03a5a", 1.5),
    "pot": lambda: ground_shadow() + path("M20 36 Q14 62 26 82 Q50 96 74 82 Q86 62 80 36 Z", "#b0643a") + ellipse(50, 36, 32, 8, "#8a4a2a") +
    path("M20 40 Q8 40 10 52 M80 40 Q92 40 90 52", "none", 4) + shine(32, 54, 5, 12),
    "pulley": lambda: line(50, 6, 50, 26, 5, "#7a7f88") + circle(50, 46, 24, "#9aa0a8") + circle(50, 46, 14, "#6a6e76", 2) + circle(50, 46, 5, "#3a3a40", 1.5) +
    path("M44 70 L44 80 Q44 92 54 92 Q62 92 62 84", "none", 5),
    "radio": lambda: line(70, 30, 86, 4, 3) + rect(10, 30, 80, 56, "#8a5a32", 6) + circle(34, 58, 16, "#d8c8a0") + "".join(line(22, 50 + 5 * i, 46, 50 + 5 * i, 1.5) for i in range(4)) +
    rect(56, 44, 26, 12, "#8af070", 1.5) + circle(62, 72, 5, "#e0d0b0") + circle(76, 72, 5, "#e0d0b0"),
    "radiooff": lambda: rect(10, 30, 80, 56, "#6a5a4a", 6) + circle(34, 58, 16, "#a8a090") + rect(56, 44, 26, 12, "#3a3a3a", 1.5) +
    path("M14 34 L30 50 L22 56 L40 74", "none", 2) + circle(62, 72, 5, "#a8a090") + circle(76, 72, 5, "#a8a090"),
    "ring": lambda: ellipse(50, 62, 26, 24, "none", 9, '') + ellipse(50, 62, 26, 24, "none", 5, 'stroke="#e8c040"') + poly([(50, 16), (62, 30), (50, 44), (38, 30)], "#d83a4a"),
    "rope": lambda: "".join(ellipse(50, 54 - 3 * i, 34 - 4 * i, 22 - 3 * i, "none", 5, 'stroke="#b08a50"') for i in range(3)) +
    "".join(ellipse(50, 54 - 3 * i, 34 - 4 * i, 22 - 3 * i, "none", 1.5) for i in range(3)) + path("M80 58 Q92 76 80 92", "none", 5),
    "ropegrapnel": lambda: "".join(ellipse(36, 64, 26 - 5 * i, 18 - 4 * i, "none", 5, 'stroke="#b08a50"') for i in range(2)) +
    path("M58 60 Q70 50 70 30", "none", 4) + group(line(50, 10, 50, 60, 5, "#7a7f88") + path("M50 60 Q30 62 26 46 M50 60 Q70 62 74 46", "none", 5), "translate(22 -8) scale(0.8)"),
    "scissors": lambda: path("M48 52 L80 14 L84 18 Z", "#d8dce4") + path("M52 52 L20 14 L16 18 Z", "#d8dce4") +
    circle(36, 72, 10, "none", 5) + circle(64, 72, 10, "none", 5) + circle(50, 52, 3, "#6a6a70"),
    "scroll": lambda: rect(20, 24, 60, 52, "#f0e0b0", 2) + ellipse(20, 50, 8, 28, "#d8c090") + ellipse(80, 50, 8, 28, "#d8c090") +
    "".join(line(32, 36 + 8 * i, 68, 36 + 8 * i, 2, "#8a7050") for i in range(4)) + rect(44, 44, 12, 14, "#c83a2a", 1.5),
    "sewing": lambda: rect(30, 14, 40, 10, "#8a5a32", 2) + rect(30, 76, 40, 10, "#8a5a32", 2) + rect(36, 24, 28, 52, "#3a6ac8", 2) +
    "".join(line(36, 30 + 8 * i, 64, 30 + 8 * i, 1, "#1a3a88") for i in range(6)) + line(70, 90, 90, 30, 2.5, "#c0c6d0"),
    "silkcloth": lambda: path("M12 40 Q30 26 50 38 Q70 50 88 36 L88 72 Q70 86 50 74 Q30 62 12 76 Z", "#e890b8") +
    path("M12 56 Q30 44 50 56 Q70 68 88 54", "none", 1.5) + shine(36, 44, 12, 3),
    "spicery": lambda: rect(28, 30, 44, 60, "#c8e0d8", 3, extra='fill-opacity="0.8"') + rect(28, 60, 44, 30, "#c87a2a", 0) + rect(24, 18, 52, 14, "#6a3a1a", 3) +
    rect(36, 40, 28, 14, "#f0e8d0", 1.5),
    "staff": lambda: line(30, 94, 66, 16, 6, "#6a4a2a") + circle(68, 14, 10, "#8ad0f0") + path("M58 30 Q46 36 42 50 M60 34 Q60 46 52 56", "none", 3, 'stroke="#d84a2a"') +
    poly([(42, 50), (36, 60), (46, 56)], "#f0f0f0", 1.5),
    "sticks": lambda: "".join(line(20 + 6 * i, 90 - 4 * i, 70 + 6 * i, 14 + 2 * i, 5, "#8a6a3a") for i in range(4)) + rect(40, 46, 24, 10, "#c8a060", 2),
    "sunglassball": lambda: "".join(line(50, 50, 50 + 44 * c, 50 + 44 * s, 3, "#f0b020") for c, s in
                                    [(1, 0), (0.7, 0.7), (0, 1), (-0.7, 0.7), (-1, 0), (-0.7, -0.7), (0, -1), (0.7, -0.7)]) +
    circle(50, 50, 28, "#ffd84a") + shine(40, 40, 9, 6, 0.7),
    "sup": lambda: ellipse(50, 44, 40, 12, "#e0a040") + path("M10 44 Q14 86 50 88 Q86 86 90 44", "#f0f0e8") + ellipse(50, 44, 40, 12, "#d08a30") +
    path("M40 30 Q34 20 42 12 M58 30 Q52 20 60 10", "none", 2, 'stroke="#b0b0b0"'),
    "tambourine": lambda: ellipse(50, 50, 40, 36, "#d8b880") + ellipse(50, 50, 30, 26, "#f0e4c8", 1.5) +
    "".join(circle(50 + 40 * c, 50 + 36 * s, 6, "#e8d040", 1.5) for c, s in [(1, 0), (0, 1), (-1, 0), (0, -1)]) +
    path("M40 44 L50 56 L60 44", "none", 2, 'stroke="#c83a2a"'),
    "thoughts": lambda: path("M20 60 Q6 50 16 36 Q14 18 34 18 Q44 6 60 14 Q80 8 86 28 Q98 42 86 56 Q82 70 62 66 Q50 76 36 68 Q24 72 20 60 Z", "#f4f4ff") +
    circle(22, 80, 6, "#f4f4ff") + circle(12, 92, 4, "#f4f4ff") + text(52, 50, "?", 26, "#6a6ab0"),
    "weapons": lambda: group(rect(46, 10, 8, 62, "#d0d6e0", 2) + rect(34, 70, 32, 6, "#8a5a32", 2) + rect(47, 76, 6, 16, "#6a4a2a", 2), "rotate(-35 50 50)") +
    group(rect(47, 10, 6, 82, "#8a5a32", 2) + path("M53 14 Q76 18 76 36 Q66 30 53 34 Z", "#9aa0a8"), "rotate(35 50 50)"),
    "weldingapparatus": lambda: rect(12, 30, 30, 62, "#c83a2a", 8) + rect(20, 20, 14, 12, "#8a8f98", 2) + path("M34 26 Q60 10 70 40 L78 60", "none", 4) +
    rect(70, 56, 14, 26, "#3a3a40", 3) + path("M78 84 L82 94 L74 92 Z", "#4ab0f0", 1.5),
    "wood": lambda: group(rect(14, 54, 72, 22, "#9a6a3a", 8) + ellipse(84, 65, 7, 11, "#e0c090") + ellipse(84, 65, 3, 5, "none", 1.5), "rotate(-6 50 50)") +
    group(rect(14, 30, 72, 22, "#8a5a32", 8) + ellipse(84, 41, 7, 11, "#e0c090") + ellipse(84, 41, 3, 5, "none", 1.5), "rotate(8 50 50)"),
}

# The store's offers that are no thing: the clock powerup's three glasses.
EXTRA = {
    "sandglass": lambda: glass("sand"),
    "waterglass": lambda: glass("water"),
    "clepsydra": lambda: glass("clepsydra"),
}
