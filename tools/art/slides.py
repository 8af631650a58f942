# The story scenes' slide pages, 800 x 480: the opening (Brindlewood's lamps on the hills at night,
# then the old mine with its cart train) and the demon's (a red cave with a face in the dark). The
# slides' moving parts (the lamps' glow, the star, the carts, the face) stay sprites over them.
from artlib import *


def night_village():
    defs = lingrad("night", "#1a2040", "#4a4a78")
    body = '<rect width="800" height="480" fill="url(#night)"/>'
    body += "".join(f'<circle cx="{int(800 * hashf("st", i))}" cy="{int(260 * hashf("sy", i))}" r="{1 + int(2 * hashf("sr", i))}" fill="#ffffff" opacity="0.8"/>' for i in range(70))
    body += f'<path d="M0 330 Q160 250 320 300 Q480 350 620 280 Q720 240 800 270 V480 H0 Z" fill="#3a4a3a" stroke="{INK}" stroke-width="3"/>'
    body += f'<path d="M0 400 Q200 350 400 390 Q600 430 800 380 V480 H0 Z" fill="#2a3a2a" stroke="{INK}" stroke-width="3"/>'
    for i, (x, y) in enumerate([(180, 330), (300, 350), (410, 375), (520, 360), (640, 330)]):
        body += rect(x - 26, y - 30, 52, 34, "#6a5040", 0, 2) + poly([(x - 32, y - 28), (x, y - 52), (x + 32, y - 28)], "#4a3030", 2)
        body += rect(x - 8, y - 22, 14, 12, "#ffd060", 0, 1.5)
    body += f'<path d="M560 300 L600 230 L640 300 Z" fill="#5a5a6a" stroke="{INK}" stroke-width="3"/>'  # the mine's hill
    return svg(800, 480, body, (800, 480), defs)


def old_mine():
    defs = lingrad("mine", "#2a2a40", "#5a4a3a")
    body = '<rect width="800" height="480" fill="url(#mine)"/>'
    body += f'<path d="M0 480 V200 Q200 120 400 140 Q600 120 800 200 V480 Z" fill="#6d5e50" stroke="{INK}" stroke-width="3"/>'
    body += f'<path d="M250 430 V230 Q400 150 550 230 V430 Z" fill="#140e0a" stroke="{INK}" stroke-width="4"/>'
    body += "".join(rect(x, 210, 24, 230, "#8a5a32", 0, 3) for x in (226, 550)) + rect(210, 196, 380, 26, "#8a5a32", 0, 3)
    body += line(120, 480, 330, 330, 5, "#9aa3ad") + line(680, 480, 470, 330, 5, "#9aa3ad")
    body += "".join(line(150 + 30 * i, 460 - 22 * i, 650 - 30 * i, 460 - 22 * i, 4, "#6a4a2a") for i in range(6))
    return svg(800, 480, body, (800, 480), defs)


def red_cave():
    defs = radgrad("red", "#c83020", "#300808", 1, 1)
    body = '<rect width="800" height="480" fill="url(#red)"/>'
    body += f'<path d="M0 0 H800 V90 Q700 140 600 100 Q500 60 400 120 Q300 170 200 110 Q100 60 0 120 Z" fill="#3a1010" stroke="{INK}" stroke-width="3"/>'
    body += f'<path d="M0 480 V380 Q200 330 400 370 Q600 410 800 360 V480 Z" fill="#3a1010" stroke="{INK}" stroke-width="3"/>'
    body += "".join(f'<path d="M{60 + 100 * i} {100 + 20 * hashf("rc", i)} l12 {40 + 30 * hashf("rl", i)} l12 {-40 - 30 * hashf("rl", i)} Z" fill="#5a1a1a" stroke="{INK}" stroke-width="2"/>' for i in range(8))
    return svg(800, 480, body, (800, 480), defs)


SLIDES = {"opening_lamps": night_village, "opening_mine": old_mine, "demon_cave": red_cave}


# The final scene: the last talk at home, one picture beside each of its phrases (128 x 128, the
# talk pictures' size), in the home's warm palette.
HOME = PALETTES["home"]


def _card(body, sky="#2a3458"):
    """A rounded card with the home's wall or the night sky behind the drawing."""
    return rect(4, 4, 92, 92, sky, 10, 3) + f'<g clip-path="url(#card)">{body}</g>' + rect(4, 4, 92, 92, "none", 10, 3)


CARD = '<clipPath id="card"><rect x="4" y="4" width="92" height="92" rx="10"/></clipPath>'


def final_house():
    # The Ashby house in the snow, every window lit, smoke from the chimney.
    body = "".join(circle(10 + 80 * hashf("fs", i), 8 + 30 * hashf("fy", i), 0.9, "#ffffff", 0) for i in range(14))
    body += path("M0 78 Q30 70 50 74 Q75 78 100 70 V100 H0 Z", "#eef4f9")
    body += rect(60, 22, 8, 16, "#6a4a3a") + path("M64 20 Q58 12 66 8 Q74 4 68 -2", "none", 3, 'stroke="#c8c8d0" opacity="0.8"')
    body += rect(24, 46, 52, 34, HOME[2]) + poly([(18, 48), (50, 24), (82, 48)], "#8a3a2a")
    body += "".join(rect(x, 54, 10, 10, "#ffd060", 1, 2) + f'<rect x="{x - 4}" y="{50}" width="18" height="18" fill="#ffd060" opacity="0.25"/>' for x in (30, 60))
    body += rect(45, 62, 10, 18, "#5a3a2a", 1, 2) + ground_shadow(50, 82, 34, 3)
    return svg(128, 128, _card(body), (100, 100), CARD)


def final_sunball():
    # Pip's glass ball full of sun, held up in two small hands.
    defs = CARD + radgrad("sun", "#fff6c0", "#ffb020", 1, 0)
    body = circle(50, 44, 40, "url(#sun)", 0)
    body += "".join(line(50, 44, 50 + 38 * dx, 44 + 38 * dy, 2.5, "#ffe070") for dx, dy in
                    ((1, 0), (-1, 0), (0, -1), (0.7, -0.7), (-0.7, -0.7), (0.7, 0.7), (-0.7, 0.7)))
    body += circle(50, 44, 20, "#ffe27a") + shine(43, 37, 7, 5, 0.7)
    body += path("M28 70 Q30 60 40 62 Q44 66 42 74 Q36 84 28 80 Z", "#f0c8a0")
    body += path("M72 70 Q70 60 60 62 Q56 66 58 74 Q64 84 72 80 Z", "#f0c8a0")
    body += path("M22 100 Q24 82 34 78 L42 100 Z M78 100 Q76 82 66 78 L58 100 Z", "#c8642a")
    return svg(128, 128, _card(body, "#3a3050"), (100, 100), defs)


def final_table():
    # The kitchen table: the stew pot steaming, a bowl at every place.
    body = rect(0, 0, 100, 100, HOME[0], 0, 0) + "".join(line(x, 0, x, 60, 1.5, "#b58c64") for x in range(10, 100, 14))
    body += rect(8, 62, 84, 10, "#8a5e3c") + rect(14, 72, 6, 24, "#6a4a30") + rect(80, 72, 6, 24, "#6a4a30")
    body += ellipse(50, 52, 16, 5, "#4a4a52") + path("M34 52 Q34 66 50 66 Q66 66 66 52", "#5a5a62") + shine(42, 56, 4, 3, 0.4)
    body += "".join(path(f"M{x} 44 Q{x - 5} 36 {x} 30 Q{x + 5} 24 {x} 18", "none", 2.5, 'stroke="#ffffff" opacity="0.8"') for x in (44, 56))
    body += "".join(path(f"M{x - 8} 58 Q{x} 66 {x + 8} 58 Z", "#6b8a4a") for x in (18, 82))
    return svg(128, 128, _card(body, HOME[0]), (100, 100), CARD)


def final_pipe():
    # Grandpa Odo's pipe, fished up again, sending up rings of smoke.
    body = rect(0, 0, 100, 100, "#8a5e3c", 0, 0) + circle(78, 18, 10, "#ffd58a", 0) + '<circle cx="78" cy="18" r="18" fill="#ffd58a" opacity="0.3"/>'
    body += path("M14 70 L56 62 Q60 61 60 65 L60 67 L18 76 Q12 76 14 70 Z", "#5a3a22")
    body += path("M56 50 L76 50 L74 74 Q66 82 58 74 Z", "#7a4a2a") + ellipse(66, 50, 10, 3, "#2a1f1a", 2)
    body += shine(62, 58, 3, 6, 0.35)
    body += "".join(f'<circle cx="{66 + 6 * i}" cy="{40 - 11 * i}" r="{4 + 2 * i}" fill="none" stroke="#e8e8f0" stroke-width="2.5" opacity="0.8"/>' for i in range(3))
    return svg(128, 128, _card(body, "#8a5e3c"), (100, 100), CARD)


def final_radio():
    # The big radio turned up, music coming out of it.
    body = rect(0, 0, 100, 100, HOME[0], 0, 0)
    body += rect(18, 36, 64, 52, "#8a5a32", 8) + rect(24, 44, 30, 36, "#c9b79c", 4, 2)
    body += "".join(line(26, y, 52, y, 1.5, "#8a7a60") for y in range(48, 80, 5))
    body += circle(68, 52, 7, "#e0c49a") + circle(68, 72, 5, "#e0c49a") + line(68, 52, 72, 48, 2)
    body += shine(30, 42, 8, 3, 0.4) + ground_shadow(50, 90, 36, 3)
    for i, (x, y) in enumerate(((22, 22), (44, 12), (70, 20), (86, 30))):
        body += ellipse(x, y + 8, 4, 3, "#c84a2a", 2) + line(x + 4, y + 8, x + 4, y - 4, 2.5)
        if i % 2:
            body += line(x + 4, y - 4, x + 10, y - 2, 2.5)
    return svg(128, 128, _card(body, HOME[0]), (100, 100), CARD)


FINAL = {"final1": final_house, "final2": final_sunball, "final3": final_table, "final4": final_pipe, "final5": final_radio}
