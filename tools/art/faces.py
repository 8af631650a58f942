# The speakers' faces: head and shoulders in a round frame, 128 x 128, one per speaker of the story
# bible (tools/story/bible.md), lit from the upper left like everything else. The ids are the
# bible's face ids.
from artlib import *


def frame(bg):
    return circle(64, 64, 60, bg, 4)


def clip(body, bg):
    defs = '<clipPath id="round"><circle cx="64" cy="64" r="58"/></clipPath>'
    return frame(bg) + f'<g clip-path="url(#round)">{body}</g>' + '<circle cx="64" cy="64" r="60" fill="none" stroke="#2a1f1a" stroke-width="4"/>', defs


def eyes(y=62, dx=13, color=INK, size=3.5):
    return circle(64 - dx, y, size, color, 0) + circle(64 + dx, y, size, color, 0)


def human(skin, hair, coat, bg, hair_shape="short", beard=None, crown=None, hat=None, age=0, small=False, extra=""):
    s = 0.85 if small else 1.0
    body = path(f"M10 128 Q14 {98 if not small else 104} 64 {94 if not small else 100} Q114 {98 if not small else 104} 118 128 Z", coat)
    head = ellipse(64, 64, 30 * s, 34 * s, skin)
    hair_d = {
        "short": "M34 60 Q32 26 64 26 Q96 26 94 60 Q86 42 64 40 Q42 42 34 60 Z",
        "long": "M30 96 Q22 30 64 26 Q106 30 98 96 Q90 70 92 56 Q82 40 64 40 Q46 40 36 56 Q38 70 30 96 Z",
        "bun": "M34 58 Q32 28 64 28 Q96 28 94 58 Q86 42 64 42 Q42 42 34 58 Z",
        "bald": "M34 58 Q36 46 40 48 Q38 56 36 62 Z M94 58 Q92 46 88 48 Q90 56 92 62 Z",
        "tuft": "M40 44 Q50 20 64 34 Q72 18 84 40 Q74 36 64 40 Q52 36 40 44 Z",
    }[hair_shape]
    out = body + head + path(hair_d, hair)
    if hair_shape == "bun":
        out += circle(64, 24, 10, hair)
    out += eyes(64, 12 * s) + path("M58 76 Q64 80 70 76", "none", 2.5)
    out += shine(50, 50, 8, 5, 0.35)
    if age:
        out += path("M44 56 Q50 53 56 56 M72 56 Q78 53 84 56", "none", 1.5)
    if beard:
        out += path("M36 72 Q40 106 64 108 Q88 106 92 72 Q84 86 64 86 Q44 86 36 72 Z", beard)
        out += path("M56 78 Q64 74 72 78", "none", 2.5)
    if crown:
        out += poly([(38, 36), (40, 14), (51, 26), (64, 8), (77, 26), (88, 14), (90, 36)], crown, 2.5) + circle(64, 24, 4, "#c83a3a", 1.5)
    if hat:
        out += path("M24 44 Q64 30 104 44 L92 36 Q86 4 64 6 Q42 4 36 36 Z", hat)
    return clip(out + extra, bg)


def warden():
    rock = path("M20 128 Q10 60 36 34 Q64 10 92 34 Q118 60 108 128 Z", "#8a8478") + \
        path("M36 44 L52 52 L44 70 M92 50 L78 60 L86 80", "none", 2.5) + \
        ellipse(50, 66, 8, 5, "#ffd040", 1.5) + ellipse(78, 66, 8, 5, "#ffd040", 1.5) + \
        path("M46 92 L56 88 L64 94 L72 88 L82 92", "none", 3) + shine(46, 40, 12, 6, 0.3)
    return clip(rock, "#c9d6e3")


def bramblegut():
    beast = ellipse(64, 84, 54, 44, "#7a6a8a") + circle(28, 40, 12, "#7a6a8a") + circle(100, 40, 12, "#7a6a8a") + \
        circle(28, 40, 5, "#c8a0b0", 0) + circle(100, 40, 5, "#c8a0b0", 0) + ellipse(64, 96, 30, 18, "#a898b0") + \
        circle(48, 64, 7, "#ffffff") + circle(80, 64, 7, "#ffffff") + circle(49, 65, 3.5, INK, 0) + circle(81, 65, 3.5, INK, 0) + \
        ellipse(54, 94, 4, 3, INK, 0) + ellipse(74, 94, 4, 3, INK, 0) + path("M50 106 Q64 114 78 106", "none", 2.5)
    return clip(beast, "#3c5670")


def flitch():
    bat = path("M64 60 Q40 20 6 40 Q20 52 16 70 Q36 62 44 78 Q56 68 64 78 Q72 68 84 78 Q92 62 112 70 Q108 52 122 40 Q88 20 64 60 Z", "#3a3040") + \
        ellipse(64, 80, 22, 26, "#4a4050") + poly([(46, 62), (48, 40), (58, 58)], "#4a4050", 2.5) + poly([(82, 62), (80, 40), (70, 58)], "#4a4050", 2.5) + \
        circle(56, 76, 5, "#f0e040", 1.5) + circle(72, 76, 5, "#f0e040", 1.5) + circle(56, 76, 2, INK, 0) + circle(72, 76, 2, INK, 0) + \
        path("M58 92 L60 98 L62 92 M66 92 L68 98 L70 92", "#ffffff", 1.5)
    return clip(bat, "#7a7688")


FACES = {
    "wren": lambda: human("#f2c9a0", "#8a4a2a", "#c86a2a", "#e8dcc0", "short",
                          extra=path("M20 128 L28 104 L40 128 Z", "#6a4a2a") + rect(94, 100, 16, 20, "#e8c040", 4) + circle(102, 96, 5, "#ffe890", 1.5)),
    "ossery": lambda: human("#c89a70", "#2a1a10", "#8a4a2a", "#f0d0a0", "long", beard="#d8d8d8", hat="#c84a2a", age=1,
                            extra="".join(circle(40 + 12 * i, 118, 4, "#f0f0f0", 1.5) for i in range(5))),
    "pellow": lambda: human("#f0c8a0", "#3a2a1a", "#3a6a4a", "#e8d8b0", "short", beard="#5a3a2a", hat="#3a3a5a",
                            extra=circle(64, 112, 6, "#e8c040", 1.5)),
    "bram": lambda: human("#e8bc94", "#6a4a3a", "#5a6a8a", "#b8c4d0", "short", beard="#6a4a3a", age=1),
    "maud": lambda: human("#f2c9a0", "#6a3a2a", "#a05a7a", "#e0c8d8", "bun"),
    "odo": lambda: human("#e8c0a0", "#e0e0e0", "#6a6a5a", "#c8d8e0", "bald", beard="#e8e8e8", age=1,
                         extra=path("M86 84 L108 92 L108 100 Q100 104 98 96 Z", "#6a3a1a")),
    "pip": lambda: human("#f6d0a8", "#c89040", "#4a8ac8", "#f0e8c0", "tuft", small=True),
    "ysolde": lambda: human("#f4d8c0", "#c8a040", "#a03a5a", "#d8c8e8", "long", crown="#e8c040"),
    "corvane": lambda: human("#d8d8e0", "#6a6a78", "#6a3a8a", "#3a3050", "short", beard="#8a8a98", crown="#e8c040", age=1),
    "warden": warden,
    "bramblegut": bramblegut,
    "flitch": flitch,
    "dace": lambda: human("#e0b088", "#3a2a1a", "#5a7a5a", "#c8d0b0", "short", beard="#3a2a1a",
                          extra=path("M24 40 Q64 20 104 40 L104 48 Q64 32 24 48 Z", "#8a6a3a")),
}


def face_svg(speaker):
    body, defs = FACES[speaker]()
    return svg(128, 128, body, (128, 128), defs)
