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
