#!/usr/bin/env python3
# Writes the story's SVG sources under tools/art/ and the scene file tools/story/scenes.json from the
# drawings of icons.py, objects.py and rooms.py. Run it after changing those; commit what it writes.
# The build renders the SVGs (tev_artrender, with librsvg) into the program folder's
# data/locations/art/, the speakers' faces into data/talks/faces/, where the talk dialog's faces
# name them.
#
#   python3 tools/art/make_art.py
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from artlib import *  # noqa: E402
from icons import ICONS, EXTRA  # noqa: E402
from faces import FACES, face_svg  # noqa: E402
from slides import SLIDES, FINAL  # noqa: E402
import objects  # noqa: E402
from objects import zoom_backdrop  # noqa: E402
from rooms import ROOMS  # noqa: E402

ART = os.path.dirname(os.path.abspath(__file__))
STORY = os.path.join(ART, "..", "story")
TOP, SCREEN_W, SCREEN_H = 100, 1024, 768  # the play area lies below the main panel


WRITTEN = {}  # text -> name: a picture drawn twice alike is written once
KEPT = set()  # the sources written by this run; the rest of the folders this script owns go


def write(rel, text):
    # The program reads relative names in lower case (its file names are case-blind on every
    # system), so the files are named so.
    rel = rel.lower()
    if text in WRITTEN and rel.startswith("locations/"):
        return WRITTEN[text]
    WRITTEN.setdefault(text, rel)
    path = os.path.join(ART, rel + ".svg")
    KEPT.add(path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # An unchanged source keeps its time, so the build renders only what changed.
    if not os.path.exists(path) or open(path).read() != text:
        with open(path, "w") as f:
            f.write(text)
    return rel


def picture(rel, kind, w, h, core=False):
    bw, bh, body, *defs = kind()
    if core:
        # A zone's hit core: a faint spot at the centre, so that thin objects (a ladder, a cup)
        # answer where the quest points at them and where their glint shines.
        body = f'<ellipse cx="{bw / 2}" cy="{bh / 2}" rx="{min(bw, bh) * 0.2}" ry="{min(bw, bh) * 0.2}" fill="#000000" fill-opacity="0.02"/>' + body
    return write(rel, svg(w, h, body, (bw, bh), defs[0] if defs else ""))


# ---- backgrounds: one per area look, at the location frame's size --------------------------------
def hills(seed, y, amp, fill, n=6):
    pts = " ".join(f"L{int(SCREEN_W * i / n)} {int(y - amp * hashf(seed, i))}" for i in range(n + 1))
    return f'<path d="M0 {SCREEN_H} {pts.replace("L", "L", 1)} L{SCREEN_W} {SCREEN_H} Z" fill="{fill}" stroke="{INK}" stroke-width="3"/>'


def pines(seed, y, n, fill):
    out = ""
    for i in range(n):
        x, s = 40 + 940 * hashf(seed, i), 0.6 + 0.6 * hashf(seed, "s", i)
        out += f'<path d="M{x} {y - 90 * s} L{x + 30 * s} {y} L{x - 30 * s} {y} Z" fill="{fill}" stroke="{INK}" stroke-width="2.5"/>'
    return out


def rock_walls(far, near):
    return (f'<path d="M0 0 H1024 V140 Q900 200 760 150 Q620 110 512 170 Q380 220 240 150 Q120 100 0 170 Z" fill="{near}" stroke="{INK}" stroke-width="3"/>'
            f'<path d="M0 768 V560 Q160 500 330 540 Q520 590 700 530 Q880 480 1024 540 V768 Z" fill="{near}" stroke="{INK}" stroke-width="3"/>' +
            "".join(f'<path d="M{80 + 130 * i} {150 + 30 * hashf("st", i)} l14 {50 + 40 * hashf("sl", i)} l14 {-50 - 40 * hashf("sl", i)} Z" '
                    f'fill="{far}" stroke="{INK}" stroke-width="2"/>' for i in range(7)))


def bricks(color, line_color):
    rows = "".join(f'<path d="M0 {y} H1024" stroke="{line_color}" stroke-width="2"/>' for y in range(120, 560, 40))
    cols = "".join(f'<path d="M{x + (40 if (y // 40) % 2 else 0)} {y} v40" stroke="{line_color}" stroke-width="2"/>'
                   for y in range(120, 560, 40) for x in range(0, 1024, 80))
    return f'<rect y="100" width="1024" height="460" fill="{color}"/>' + rows + cols


def background(area):
    g, far, near, accent, light = PALETTES[area]
    defs = lingrad("sky", far, g)
    sky = f'<rect width="1024" height="768" fill="url(#sky)"/>'
    if area in ("snow", "camp", "gate"):
        peaks = "".join(
            f'<path d="M{x - 170} 470 L{x} {y} L{x + 170} 470 Z" fill="#8a9ab0" stroke="{INK}" stroke-width="3"/>'
            f'<path d="M{x - 52} {y + 72} L{x} {y} L{x + 52} {y + 72} L{x + 26} {y + 60} L{x} {y + 78} L{x - 24} {y + 60} Z" '
            f'fill="#ffffff" stroke="{INK}" stroke-width="2"/>'
            for x, y in [(140, 200), (420, 150), (700, 210), (930, 170)])
        body = sky + peaks + hills(area, 460, 120, "#c9d6e3") + pines(area, 540, 9, accent) + hills(area + "n", 600, 50, g)
        if area == "gate":
            body = sky + f'<rect x="200" y="140" width="620" height="420" fill="{near}" stroke="{INK}" stroke-width="3"/>' + \
                "".join(f'<rect x="{200 + 62 * i}" y="110" width="40" height="40" fill="{near}" stroke="{INK}" stroke-width="3"/>' for i in range(0, 10, 2)) + \
                hills(area + "n", 600, 50, g)
        if area == "camp":
            body += f'<ellipse cx="470" cy="560" rx="260" ry="60" fill="#d8c8b0" stroke="{INK}" stroke-width="2"/>'
    elif area in ("cave", "mine", "icecave", "lake"):
        body = f'<rect width="1024" height="768" fill="{far}"/>' + f'<ellipse cx="512" cy="380" rx="520" ry="260" fill="{g}"/>' + rock_walls(far, near)
        if area == "mine":
            body += "".join(f'<rect x="{x}" y="120" width="24" height="460" fill="#8a5a32" stroke="{INK}" stroke-width="3"/>' for x in (300, 700)) + \
                f'<rect x="280" y="110" width="464" height="26" fill="#8a5a32" stroke="{INK}" stroke-width="3"/>'
        if area == "icecave":
            body += "".join(f'<path d="M{60 + 110 * i} 130 l18 {60 + 50 * hashf("ic", i)} l18 {-60 - 50 * hashf("ic", i)} Z" fill="{accent}" stroke="{INK}" stroke-width="2"/>' for i in range(9))
        if area == "cave":
            body += "".join(f'<ellipse cx="{100 + 200 * i}" cy="{560 + 20 * hashf("m", i)}" rx="60" ry="10" fill="{accent}" opacity="0.6"/>' for i in range(5))
    elif area in ("castle", "secret"):
        body = f'<rect width="1024" height="768" fill="{far}"/>' + bricks(g, far) + f'<rect y="560" width="1024" height="208" fill="{near}" stroke="{INK}" stroke-width="3"/>' + \
            "".join(f'<path d="M0 {560 + 30 * i} H1024" stroke="{far}" stroke-width="2"/>' for i in range(1, 7))
        glow = radgrad("torch", light, light, 0.6, 0)
        defs += glow
        body += "".join(f'<ellipse cx="{x}" cy="250" rx="90" ry="90" fill="url(#torch)"/><rect x="{x - 6}" y="250" width="12" height="40" fill="#6a4020" stroke="{INK}" stroke-width="2"/>'
                        f'<path d="M{x} 220 q14 20 0 32 q-14 -12 0 -32 Z" fill="{accent}" stroke="{INK}" stroke-width="2"/>' for x in (200, 820))
        if area == "secret":
            body += f'<path d="M300 110 H724 V180 Q512 220 300 180 Z" fill="#6a3a8a" stroke="{INK}" stroke-width="3"/>' + \
                "".join(f'<path d="M{320 + 60 * i} 180 v40 l10 -10 l10 10 v-40" fill="{accent}" stroke="{INK}" stroke-width="2"/>' for i in range(7))
    else:  # the shaman's tent, the store, the home: a room with a floor and a back wall
        wall = {"shaman": near, "store": near, "home": near}[area]
        body = f'<rect width="1024" height="768" fill="{wall}"/>' + f'<rect y="560" width="1024" height="208" fill="{g}" stroke="{INK}" stroke-width="3"/>'
        if area == "shaman":
            body += "".join(f'<path d="M{128 * i} 100 L512 40 L{128 * i + 128} 100 L{128 * i + 64} 560 Z" fill="{far if i % 2 else near}" opacity="0.5"/>' for i in range(8))
            body += f'<ellipse cx="512" cy="600" rx="300" ry="50" fill="{accent}" opacity="0.35"/>'
        if area == "store":
            body += "".join(f'<rect x="30" y="{y}" width="964" height="16" fill="{far}" stroke="{INK}" stroke-width="3"/>' for y in (300, 440)) + \
                f'<rect x="280" y="520" width="460" height="90" fill="{far}" stroke="{INK}" stroke-width="3"/>'
        if area == "home":
            body += "".join(f'<path d="M{x} 100 V560" stroke="{far}" stroke-width="2" opacity="0.4"/>' for x in range(0, 1024, 48)) + \
                f'<rect x="380" y="140" width="260" height="160" fill="#bfe0f4" stroke="{INK}" stroke-width="6"/><path d="M510 140 V300 M380 220 H640" stroke="{INK}" stroke-width="4"/>'
    return write(f"scenes/{area}", svg(SCREEN_W, SCREEN_H, body, (SCREEN_W, SCREEN_H), defs))


# ---- a room's zones, their looks and the decor --------------------------------------------------
def expand(look, conditions):
    """[(conditions, kind)] of a picture or of nested looks."""
    if isinstance(look, tuple) and look and look[0] == "looks":
        _, field, values = look
        out = []
        for value, inner in sorted(values.items()):
            out += expand(inner, conditions + [(field, value)])
        return out
    return [(conditions, look)]


def size_of(kind, h):
    bw, bh = kind()[:2]
    return max(1, round(h * bw / bh)), h


def place(room, name, look, x, y, h, folder, zone=True):
    variants = [(c, kind) for c, kind in expand(look, []) if kind()[0] > 0]
    w, _ = size_of(variants[0][1], h)
    out = {"rect": [x, y, w, h], "looks": []}
    for conditions, kind in variants:
        tag = "_".join(f"{f}{v}" for f, v in conditions)
        rel = picture(f"{folder}/{name}" + (f"_{tag}" if tag else ""), kind, w, h, zone)
        out["looks"].append({"picture": rel, "when": {f: v for f, v in conditions}})
    return out


def room_scene(room_id, spec, views):
    folder = f"locations/loc{room_id}"
    scene = {"background": f"scenes/{spec['bg']}", "zones": {}, "decor": [], "views": {},
             "order": [z[0] for z in spec["zones"]]}  # the zones from back to front
    for name, look, x, y, h in spec["zones"]:
        scene["zones"][name] = place(room_id, name, look, x, y, h, folder)
    for name, (field, values), x, y, h in spec.get("decor", []):
        d = place(room_id, name, ("looks", field, values), x, y, h, folder, False)
        d["name"] = name
        scene["decor"].append(d)
    for view_id, kind in spec.get("zoom", {}).items():
        r = views[view_id]
        rel = write(f"{folder}/zoom{view_id}", svg(r[2], r[3], zoom_backdrop(kind, r[2], r[3]), (r[2], r[3])))
        scene["views"][str(view_id)] = rel
    return scene


# ---- the map: the underground world, each room's picture at its point, the ways between rooms ------
# The rooms' points keep their 56-pixel pictures clear of the quest panel (the bottom 100 pixels),
# and more than 60 pixels apart, the reach of a click on a room.
MAP_POINTS = {
    8: (300, 380), 91: (150, 520), 92: (170, 340), 90: (110, 430), 1: (400, 300), 2: (520, 240), 3: (420, 180), 4: (640, 170),
    5: (640, 300), 6: (770, 250), 7: (560, 470), 10: (380, 500), 11: (500, 560), 12: (640, 520), 9: (620, 600),
    13: (780, 560), 14: (900, 500), 16: (760, 450), 27: (890, 400), 19: (270, 575), 15: (160, 630), 20: (420, 630),
    21: (545, 632), 22: (880, 630), 23: (970, 560), 24: (330, 628), 26: (965, 630),
}
# Each room's own picture on the map: what the player finds there, on a round plate in its area's
# colours (the style sheet's palettes), so the castle, the shaman's den, the lake... are told apart.
def _kind(name):
    return lambda: (100, 100, ICONS[name]())


def _house():
    return (100, 100, rect(24, 46, 52, 40, "#e0c49a") + path("M14 50 L50 16 L86 50 Z", "#a03a2a") +
            rect(32, 56, 12, 12, "#ffd060", 1, 2) + rect(56, 60, 12, 26, "#6a4a30", 1, 2) + rect(64, 20, 8, 18, "#6a4a3a", 0, 2))


def _tent():
    return (100, 100, path("M8 90 L50 10 L92 90 Z", "#c84a2a") + path("M40 90 L50 52 L60 90 Z", INK) +
            line(50, 10, 40, 0, 3) + line(50, 10, 62, 2, 3) + "".join(circle(30 + 20 * i, 74 - 14 * (i % 2), 4, "#ffd070", 1.5) for i in range(3)))


def _shop():
    return (100, 100, rect(14, 44, 72, 46, "#c8a070") + path("M6 46 L20 18 L80 18 L94 46 Z", "#3a6a8a") +
            "".join(path(f"M{20 + 15 * i} 18 L{14 + 15 * i} 46", "none", 2) for i in range(5)) +
            rect(24, 56, 24, 20, "#fff0d0", 1, 2) + rect(56, 56, 20, 34, "#6a4020", 1, 2))


def _crown():
    return (100, 70, poly([(10, 64), (14, 14), (32, 40), (50, 6), (68, 40), (86, 14), (90, 64)], "#e8c040") +
            circle(50, 48, 6, "#c83a2a", 2) + circle(28, 52, 4, "#3a6ac8", 1.5) + circle(72, 52, 4, "#3a6ac8", 1.5) + shine(34, 28, 8, 4, 0.4))


MAP_ROOMS = {
    8: ("mine", lambda: objects.cave_mouth("#6d5e50", "#8a5a32")),
    92: ("home", _house),
    90: ("shaman", _tent),
    91: ("store", _shop),
    7: ("gate", lambda: objects.gate(True)),
    2: ("snow", lambda: objects.gloom()),
    1: ("snow", lambda: objects.snowheap()),
    3: ("snow", lambda: objects.pylon("crystal1")),
    4: ("snow", _kind("grapnel")),
    5: ("camp", lambda: objects.fireplace(True, True)),
    6: ("icecave", _kind("crystalflower")),
    10: ("cave", lambda: objects.ladder(True)),
    11: ("cave", lambda: objects.blockage()),
    9: ("lake", _kind("chestkey")),
    12: ("mine", lambda: objects.mine_entrance()),
    13: ("cave", objects.moth_kind("#e8d870")),
    16: ("cave", lambda: objects.chains_on_wall()),
    27: ("icecave", lambda: objects.begemot()),
    14: ("lake", lambda: objects.lake()),
    19: ("castle", lambda: objects.bat()),
    15: ("castle", _kind("pulley")),
    20: ("castle", lambda: objects.portrait_frame()),
    21: ("castle", _kind("patternedkey")),
    24: ("castle", lambda: objects.elevator()),
    22: ("secret", _crown),
    23: ("secret", lambda: objects.grating()),
    26: ("secret", lambda: objects.mirror_frame()),
}


def map_icon(room):
    area, draw = MAP_ROOMS[room]
    ground, far, near, accent, light = PALETTES[area]
    drawn = draw()
    w, h, body = drawn[:3]
    defs = drawn[3] if len(drawn) > 3 else ""
    # The object fitted into the plate's middle, kept in proportion.
    scale = 62 / max(w, h)
    x, y = 50 - w * scale / 2, 52 - h * scale / 2
    plate = circle(50, 50, 46, far, 4) + circle(50, 50, 38, ground, 0) + shine(36, 30, 16, 8, 0.3)
    return svg(56, 56, plate + group(body, f"translate({x:.2f} {y:.2f}) scale({scale:.4f})"), (100, 100), defs)


def map_ground():
    defs = lingrad("earth", "#5a4a3a", "#2a2018")
    body = f'<rect width="1024" height="572" fill="url(#earth)"/>'
    body += f'<path d="M0 0 H1024 V150 Q760 120 620 60 Q480 20 340 90 Q200 150 0 110 Z" fill="#d8e4ee" stroke="{INK}" stroke-width="3"/>'
    body += "".join(f'<path d="M{60 + 120 * i} {130 - 60 * hashf("mp", i)} l30 -50 l30 50 Z" fill="#eef4f9" stroke="{INK}" stroke-width="2"/>' for i in range(8))
    body += f'<ellipse cx="920" cy="420" rx="90" ry="40" fill="#3a6a80" stroke="{INK}" stroke-width="2"/>'
    body += f'<path d="M130 572 L130 470 L160 470 L160 440 L190 440 L190 470 L230 470 L230 572 Z" fill="#4c4a58" stroke="{INK}" stroke-width="2"/>'
    body += "".join(f'<circle cx="{int(1024 * hashf("gx", i))}" cy="{int(160 + 400 * hashf("gy", i))}" r="{2 + int(5 * hashf("gr", i))}" fill="#6d5e50" opacity="0.7"/>' for i in range(120))
    return svg(1024, 572, body, (1024, 572), defs)


def map_path(a, b):
    (x1, y1), (x2, y2) = MAP_POINTS[a], MAP_POINTS[b]
    # The way stops short of the two rooms' pictures.
    length = max(1.0, ((x2 - x1) ** 2 + (y2 - y1) ** 2) ** 0.5)
    cut = min(30.0, length / 3) / length
    x1, y1, x2, y2 = (round(x1 + (x2 - x1) * cut), round(y1 + (y2 - y1) * cut),
                      round(x2 - (x2 - x1) * cut), round(y2 - (y2 - y1) * cut))
    left, top = min(x1, x2) - 8, min(y1, y2) - 8
    w, h = abs(x2 - x1) + 16, abs(y2 - y1) + 16
    mx, my = (x1 + x2) / 2 - left + 10 * (1 if (a + b) % 2 else -1), (y1 + y2) / 2 - top
    d = f"M{x1 - left} {y1 - top} Q{mx} {my} {x2 - left} {y2 - top}"
    body = (f'<path d="{d}" fill="none" stroke="{INK}" stroke-width="9" stroke-linecap="round"/>'
            f'<path d="{d}" fill="none" stroke="#f0d890" stroke-width="5" stroke-linecap="round" stroke-dasharray="10 6"/>')
    return svg(w, h, body, (w, h)), [left, top, w, h]


def main():
    manifest = json.load(open(os.path.join(STORY, "story.json")))
    out = {"things": {}, "talks": {}, "faces": {}, "rooms": {}, "map": {}}
    missing = [thing for thing in manifest["things"] if thing not in ICONS]
    if missing:
        sys.exit(f"make_art: no icon for {missing}")
    for thing, icon in ICONS.items():
        out["things"][thing] = write(f"things/{thing}", svg(64, 64, icon()))
    # The store's offers in its talk: the offer's thing, or the clock's glasses.
    from objects import SHOP
    for slot, names in SHOP.items():
        for level, name in enumerate(names):
            kind = ICONS.get(name) or EXTRA[name]
            out["talks"][f"talks/c{slot}_{level}.spr"] = write(f"talks/c{slot}_{level}", svg(128, 128, kind()))
    # The final talk's pictures, one beside each of its phrases (texts.json names them).
    for name, draw in FINAL.items():
        out["talks"][f"talks/{name}.spr"] = write(f"talks/{name}", draw())
    for name, draw in SLIDES.items():
        write(f"slides/{name}", draw())
    for speaker in FACES:
        out["faces"][speaker] = write(f"faces/{speaker}", face_svg(speaker))
    areas = sorted({spec["bg"] for spec in ROOMS.values()})
    for area in areas:
        background(area)
    rooms = {r["id"]: r for r in manifest["rooms"]}
    for room_id, spec in ROOMS.items():
        views = {v["id"]: v["rect"] for v in rooms[room_id].get("views", [])}
        out["rooms"][str(room_id)] = room_scene(room_id, spec, views)
    write("map/ground", map_ground())
    out["map"] = {"ground": "map/ground", "rooms": {}, "paths": {}}
    for room_id, (x, y) in MAP_POINTS.items():
        out["map"]["rooms"][str(room_id)] = {"picture": write(f"map/room{room_id}", map_icon(room_id)), "point": [x, y]}
    for a, b in manifest["links"]:
        text, r = map_path(a, b)
        out["map"]["paths"][f"{a}to{b}"] = {"picture": write(f"map/path{a}to{b}", text), "rect": r}
    for folder in ("things", "faces", "scenes", "locations", "map", "talks", "slides"):
        for root, dirs, files in os.walk(os.path.join(ART, folder), topdown=False):
            for name in files:
                if os.path.join(root, name) not in KEPT:
                    os.remove(os.path.join(root, name))
            if not os.listdir(root):
                os.rmdir(root)
    with open(os.path.join(STORY, "scenes.json"), "w") as f:
        json.dump(out, f, indent=1, sort_keys=True)
        f.write("\n")


if __name__ == "__main__":
    main()
