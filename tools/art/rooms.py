# Where each zone of each location stands and what it shows. A zone is (name, picture, x, y, height):
# its width follows the picture's proportions. The picture is a kind of objects.py, or looks(field,
# {value: kind}) when a state field of the location chooses it: each value names the picture shown
# while the field holds it (a value left out shows nothing there). Decor is the same without a name:
# pictures of the scene that answer no click, such as the snowstorm while "snow" is 1.
from objects import *


def looks(field, values):
    return ("looks", field, values)


def NOTHING():
    """A value that shows nothing at the zone's place."""
    return (0, 0, "")


def looks_inner(field, values):
    return ("looks", field, values)


def k(fn, *args, **kw):
    return lambda: fn(*args, **kw)


I = icon_kind
def snowfall():
    return (1024, 568, "".join(
        f'<circle cx="{int(1024 * hashf("s", i))}" cy="{int(568 * hashf("t", i))}" r="{1 + int(3 * hashf("r", i))}" fill="#ffffff" opacity="0.8"/>'
        for i in range(260)))


SNOW = ("snow", {1: snowfall})
STORM = [("storm", SNOW, 0, 100, 568)]

ROOMS = {
    1: dict(bg="snow", decor=STORM, zoom={1: "bag"}, zones=[
        ("pass10", k(cave_mouth, "#6b7a8c"), 40, 250, 300),
        ("troll", looks("troll", {0: creature_spirit, 1: spirit_gone}), 380, 200, 340),
        ("snowheap", looks("zoom1_aviable", {0: snowheap, 1: k(snowheap, True)}), 640, 420, 160),
        ("zoom1_zone", looks("zoom1_aviable", {0: k(bag, True), 1: bag}), 700, 480, 80),
        ("stick1", stick, 300, 600, 40), ("stick2", stick, 600, 620, 36),
        ("zoom1_close", close_button, 800, 180, 56), ("breakfast", I("breakfast"), 300, 300, 160), ("photo", I("photo"), 560, 300, 160)]),
    2: dict(bg="snow", decor=STORM, zones=[
        ("morok_zone", looks("morok", {0: gloom}), 300, 200, 360),
        ("stone", looks("demon", {0: strange_stone, 1: k(strange_stone, True), 2: k(strange_stone, True)}), 120, 380, 200),
        ("troll", looks("demon", {1: creature_spirit, 2: spirit_gone}), 700, 240, 320),
        ("doorkey", looks("demon", {2: I("doorkey")}), 520, 470, 70),
        ("stick1", stick, 60, 620, 36), ("stick2", stick, 200, 600, 36), ("stick3", stick, 360, 630, 36),
        ("stick4", stick, 540, 600, 36), ("stick5", stick, 700, 630, 36), ("stick6", stick, 850, 600, 36)]),
    3: dict(bg="snow", decor=STORM, zones=[
        ("altar", k(lambda: (160, 100, rect(10, 30, 140, 60, "#8a8478", 4) + rect(0, 20, 160, 14, "#7a7468", 3))), 420, 460, 120),
        ("sunglassball", looks("ball", {1: I("darkglassball"), 2: I("sunglassball")}), 470, 380, 90),
        ("pylon1", looks("pylon1_f", {0: k(lambda: pylon(None)), 1: k(lambda: pylon("crystal1")), 2: k(lambda: pylon("crystal2")), 3: k(lambda: pylon("crystal3")), 4: k(lambda: pylon("crystal4"))}), 80, 300, 260),
        ("pylon2", looks("pylon2_f", {0: k(lambda: pylon(None)), 1: k(lambda: pylon("crystal1")), 2: k(lambda: pylon("crystal2")), 3: k(lambda: pylon("crystal3")), 4: k(lambda: pylon("crystal4"))}), 250, 260, 260),
        ("pylon3", looks("pylon3_f", {0: k(lambda: pylon(None)), 1: k(lambda: pylon("crystal1")), 2: k(lambda: pylon("crystal2")), 3: k(lambda: pylon("crystal3")), 4: k(lambda: pylon("crystal4"))}), 660, 260, 260),
        ("pylon4", looks("pylon4_f", {0: k(lambda: pylon(None)), 1: k(lambda: pylon("crystal1")), 2: k(lambda: pylon("crystal2")), 3: k(lambda: pylon("crystal3")), 4: k(lambda: pylon("crystal4"))}), 830, 300, 260),
        ("king", k(lambda: group_kind(person(coat="#7a7468", skin="#a8a498", hair="#7a7468", crown="#c8c0a0"))), 520, 200, 200),
        ("morok_zone", looks("morok", {0: gloom}), 360, 150, 220),
        ("stick1", stick, 60, 620, 36), ("stick2", stick, 260, 640, 36), ("stick5", stick, 640, 630, 36),
        ("stick6", looks("morok", {1: stick}), 820, 640, 36)]),
    4: dict(bg="snow", decor=STORM, zones=[
        ("stone", looks("demon", {0: strange_stone, 1: k(strange_stone, True), 2: k(strange_stone, True)}), 80, 380, 200),
        ("troll", looks("demon", {1: creature_spirit, 2: spirit_gone}), 300, 240, 320),
        ("man_frozed", looks("man", {0: k(ice_block, person(coat="#c83a2a", lying=True))}), 560, 420, 130),
        ("man_opened", looks("man", {1: k(lambda: person(coat="#c83a2a", lying=True))}), 560, 460, 100),
        ("grapnel", looks("demon", {2: I("grapnel")}), 820, 470, 80),
        ("stick1", stick, 60, 620, 36), ("stick2", stick, 300, 640, 36), ("stick3", stick, 560, 620, 36), ("stick4", stick, 780, 640, 36)]),
    5: dict(bg="camp", zones=[
        # The old fire place; the firewood laid in it, then burning; the fire with the pot over it.
        ("fire1", k(fireplace, False, False), 400, 450, 150),
        ("branches", looks("branches", {1: looks_inner("fire", {0: k(fireplace, False, True, False), 1: k(fireplace, True, True, False)})}), 400, 450, 150),
        ("fire2", looks("fire", {1: looks_inner("pot", {0: k(hanging_pot, 0), 1: k(hanging_pot, 1), 2: k(hanging_pot, 1)})}), 420, 330, 120),
        ("idol", looks("idol_pos", {0: idol, 1: k(idol, True)}), 700, 260, 200),
        ("pass6", looks("idol_pos", {1: k(cave_mouth, "#6a5a4c")}), 760, 260, 200),
        ("pot2", looks("pot", {2: looks_inner("potion", {0: k(pot_contents, False)})}), 420, 330, 120),
        ("pot3", looks("potion", {1: k(pot_contents, True)}), 420, 330, 120),
        ("deercranium", I("deercranium"), 80, 605, 56), ("crystal", I("crystal1"), 860, 580, 46),
        ("stone_pile1_big", looks("stonepile1", {0: stone_pile, 1: k(stone_pile, False)}), 40, 600, 70),
        ("stonepile2_big", looks("stonepile2", {0: stone_pile, 1: k(stone_pile, False)}), 800, 560, 80)]),
    7: dict(bg="gate", decor=STORM, zones=[
        ("gate", looks("ice", {0: k(gate, True), 1: k(gate, False)}), 340, 180, 380),
        ("pass2", looks("ice", {1: k(cave_mouth, "#6b7a8c")}), 760, 340, 240),
        ("ice", looks("ice", {0: k(lambda: ice_block((100, 100, ""), False)), 1: k(lambda: ice_block((100, 60, ""), True))}), 810, 440, 140),
        ("sign", signpost, 60, 300, 160)]),
    10: dict(bg="cave", zones=[
        ("pass11", k(cave_mouth, "#6d5e50"), 760, 300, 260),
        ("pass19", looks("cat_rope", {0: k(cave_mouth, "#4a4038"), 1: k(cave_mouth, "#4a4038")}), 420, 110, 140),
        ("broken_ladder", looks("cat_rope", {0: k(ladder, True, zone=True), 1: k(ladder, False, True, True)}), 450, 260, 280),
        ("ledder_remains", ladder_remains, 420, 580, 40),
        ("morok_zone", looks("morok", {0: gloom}), 640, 260, 280),
        ("mushroom1", I("mushroom"), 60, 580, 60), ("mushroom2", I("mushroom"), 160, 620, 50), ("mushroom3", I("mushroom"), 260, 560, 56),
        ("mushroom4", looks("morok", {1: I("mushroom")}), 800, 470, 50), ("mushroom5", I("mushroom"), 120, 460, 44)]),
    11: dict(bg="cave", zones=[
        ("blockage", looks("expl", {0: looks_inner("dynamite", {0: blockage, 1: k(blockage, False, True)}), 1: k(blockage, True)}), 700, 260, 300),
        ("pass13", looks("expl", {1: k(cave_mouth, "#6d5e50")}), 740, 300, 220),
        ("stone", looks("stone", {0: rock, 1: k(rock, True)}), 160, 360, 160),
        ("gold", looks("stone", {1: gold_nugget}), 180, 430, 70),
        ("gems_glow", glow_gems, 420, 160, 120),
        ("pot", looks("drip_mode", {0: I("pot")}), 460, 520, 80),
        ("mushroom1", I("mushroom"), 40, 600, 56), ("mushroom2", I("mushroom"), 360, 620, 50), ("mushroom3", I("mushroom"), 580, 600, 56),
        ("mushroom4", I("mushroom"), 620, 450, 44), ("mushroom5", I("mushroom"), 80, 300, 44)]),
    12: dict(bg="mine", zones=[
        ("mine", mine_entrance, 40, 260, 260),
        ("troll", looks("troll_f", {0: creature_spirit, 1: spirit_gone}), 360, 220, 330),
        ("quarry", k(quarry, 0), 560, 380, 170),
        ("Stone1", looks("stone1", {0: frozen_stone}), 600, 260, 100), ("Stone2", looks("stone2", {0: frozen_stone}), 720, 240, 100),
        ("Stone3", looks("stone3", {0: frozen_stone}), 840, 260, 100),
        ("goldstone", gold_nugget, 300, 600, 60),
        ("mushroom1", looks("troll_f", {1: I("mushroom")}), 420, 560, 60), ("mushroom2", I("mushroom"), 520, 600, 50),
        ("mushroom3", I("mushroom"), 880, 600, 56)]),
    13: dict(bg="cave", zones=[
        ("stone_cover_zone", looks("stone_cover", {0: stone_pile, 1: k(stone_pile, False)}), 600, 480, 110),
        ("mushroom4", looks("stone_cover", {1: I("mushroom")}), 660, 500, 56),
        ("mushroom1", I("mushroom"), 60, 600, 56), ("mushroom2", I("mushroom"), 220, 620, 50), ("mushroom3", I("mushroom"), 400, 590, 56),
        ("moth1", moth_kind(), 160, 200, 70), ("moth2", moth_kind("#c8b080"), 380, 160, 70), ("moth3", moth_kind("#a89878"), 600, 220, 70),
        ("moth4", moth_kind("#d0c0a0"), 780, 200, 70), ("moth_ground", moth_kind(), 120, 500, 56), ("moth_ground2", moth_kind("#c8b080"), 460, 500, 56)]),
    14: dict(bg="lake", zones=[
        ("lake", lake, 340, 470, 140),
        ("grandfather", looks("grandfather_f", {0: k(lambda: group_kind(person(coat="#6a6a5a", beard="#e8e8e8", hair="#d8d8d8"))), 1: k(lambda: group_kind(person(coat="#6a6a5a", beard="#e8e8e8", hair="#d8d8d8", arms_up=True)))}), 100, 300, 280),
        ("tombstone", looks("tombstone_f", {0: k(tombstone, 0), 3: k(tombstone, 3), 1: k(tombstone, 1), 2: k(tombstone, 2)}), 720, 330, 160),
        ("heap", looks("tombstone_f", {1: stone_pile}), 700, 490, 70),
        ("gold_coins", looks("tombstone_f", {2: coins_heap}), 720, 520, 60)],
        decor=[("charge", ("dynamite", {1: I("dynamite"), 2: I("dynamite3")}), 760, 420, 80)]),
    16: dict(bg="cave", zones=[
        ("father_zone", looks("father", {0: k(lambda: group_kind(person(coat="#5a6a8a", beard="#6a4a3a", arms_up=True))), 1: k(lambda: group_kind(person(coat="#5a6a8a", beard="#6a4a3a")))}), 420, 200, 300),
        ("chains", looks("father", {0: chains_on_wall, 1: k(chains_on_wall, True)}), 380, 180, 110),
        ("lock", looks("father", {0: padlock, 1: k(padlock, True)}), 600, 330, 70),
        ("chain", I("chain"), 640, 560, 60),
        ("mushroom4", looks("stone_pos", {1: I("mushroom")}), 160, 470, 50),  # behind the stone until it is moved
        ("stone", looks("stone_pos", {0: rock, 1: k(rock, True)}), 100, 400, 160),
        ("mushroom1", I("mushroom"), 60, 600, 56), ("mushroom2", I("mushroom"), 760, 600, 50), ("mushroom3", I("mushroom"), 860, 560, 56)]),
    19: dict(bg="castle", zoom={1: "shelves"}, zones=[
        ("cupboard", looks("cupboard_f", {0: looks_inner("lians_f", {0: k(cupboard, True), 1: k(cupboard, False)}), 1: k(cupboard, False, True)}), 60, 220, 300),
        ("drawer", drawer, 260, 420, 70),
        ("liana", looks("lians_f", {0: k(liana, 100, 160)}), 250, 300, 120),
        ("dresser", dresser, 420, 380, 180),
        ("bat", bat, 640, 150, 90),
        ("butterflynet", looks("cupboard_f", {1: I("butterflynet")}), 110, 300, 90),
        ("pass21", k(cave_mouth, "#7a7688"), 760, 300, 260),
        ("zoom1_zone", k(lambda: (120, 40, rect(4, 4, 112, 32, "#a06a3a", 2))), 440, 360, 24),
        ("zoom1_close", close_button, 800, 180, 56),
        ("goldset1", I("goldset"), 260, 260, 70), ("goldset2", I("goldset"), 380, 280, 70), ("goldset3", I("goldset"), 500, 260, 70),
        ("goldset4", I("goldset"), 620, 380, 70), ("plate", k(lambda: (100, 60, ellipse(50, 30, 46, 24, "#c8c0b0") + ellipse(50, 30, 30, 14, "#e0d8c8", 1.5))), 360, 270, 80)]),
    20: dict(bg="castle", decor=[("veil", ("illusion_f", {1: k(lambda: (1024, 568, '<rect width="1024" height="568" fill="#b080ff" opacity="0.18"/>'))}), 0, 100, 568)], zones=[
        ("illusion", looks("illusion_f", {1: illusion}), 400, 200, 200),
        ("door", looks("door_f", {0: door}), 60, 260, 300),
        ("doors_open", looks("door_f", {1: k(door, True)}), 60, 260, 300),
        ("portrait", looks("picture_f", {0: portrait_frame}), 260, 200, 120),
        ("portrait_q", portrait_frame_q(), 660, 200, 120),
        ("blackface", looks("blackface_f", {0: blackface, 1: soot}), 800, 300, 280),
        ("liana", looks("liana_f", {0: k(liana, 120, 120)}), 460, 520, 110),
        ("coins", looks("liana_f", {1: coins_heap}), 480, 580, 56),
        ("goldset1", I("goldset"), 240, 560, 60), ("goldset2", I("goldset"), 340, 610, 56), ("goldset3", looks("liana_f", {1: I("goldset")}), 560, 590, 56),
        ("goldset4", I("goldset"), 720, 500, 56), ("goldset5", I("goldset"), 600, 420, 50)]),
    21: dict(bg="castle", zoom={1: "chest"}, zones=[
        ("door_close", looks("door", {0: k(door, False, True), 1: k(door, True, True)}), 60, 240, 320),
        ("key_place", looks("key", {0: tortoise_place, 1: k(tortoise_place, True)}), 240, 200, 100),
        ("pass22", looks("door", {1: doorway}), 88, 268, 292),
        ("blackface", looks("blackface_f", {1: blackface, 2: soot}), 600, 300, 260),
        ("chest", chest, 380, 480, 100), ("zoom1_zone", k(lambda: (120, 30, rect(4, 4, 112, 22, "#c9a23a", 2))), 380, 470, 20),
        ("hiding_place", looks("hiding_f", {0: hiding_place, 1: k(hiding_place, True), 2: k(hiding_place, True), 3: k(hiding_place, True)}), 260, 380, 80),
        ("hiding_place2", looks("hiding_f", {0: hiding_place, 1: hiding_place, 2: k(hiding_place, True), 3: k(hiding_place, True)}), 560, 180, 80),
        ("plate", k(lambda: (100, 60, ellipse(50, 30, 46, 24, "#c8c0b0") + ellipse(50, 30, 30, 14, "#e0d8c8", 1.5))), 560, 600, 50),
        ("sticks", I("sticks"), 200, 600, 60),
        ("zoom1_close", close_button, 800, 180, 56), ("crystal2", I("crystal2"), 280, 300, 110), ("weapon1", pistol, 420, 320, 90),
        ("weapon2", dirk, 580, 330, 60), ("money", purse, 420, 450, 90)]),
    22: dict(bg="secret", zones=[
        ("king", looks("light", {0: k(lambda: group_kind(person(skin="#d8d8e0", coat="#6a3a8a", crown="#e8c040", beard="#8a8a98"))), 1: smoke}), 320, 200, 300),
        ("queen", looks("queen_f", {0: k(lambda: group_kind(person(coat="#a03a5a", crown="#e8c040", hair="#c8a040"))), 1: k(lambda: group_kind(person(coat="#a03a5a", crown="#e8c040", hair="#c8a040", arms_up=True)))}), 470, 200, 300),
        ("cage", looks("cage_f", {0: looks_inner("wall_f", {0: k(lambda: (100, 140, rect(4, 4, 92, 132, "#5e4f7e", 3) + "".join(line(4, 20 + 20 * i, 96, 20 + 20 * i, 1.5) for i in range(6)))), 1: cage}),
                                  1: looks_inner("gabriel_f", {0: k(cage, True), 1: k(cage, True, False)})}), 760, 220, 260),
        ("canal", canal, 80, 560, 80),
        ("liana", looks("liana_f", {0: k(liana, 100, 140)}), 110, 260, 160),
        ("shield", looks("liana_f", {1: k(shield, False)}), 110, 260, 140),
        ("switcher", looks("wall_f", {0: lever, 1: k(lever, True)}), 640, 380, 90),
        ("crystal1", I("crystal1"), 640, 560, 60)],
        decor=[("ban", ("banish_f", {1: k(lambda: (1024, 568, '<rect width="1024" height="568" fill="#ff4040" opacity="0.25"/>'))}), 0, 100, 568),
               ("sun", ("light", {1: sunlight}), 0, 100, 568)]),
    23: dict(bg="secret", zones=[
        # Maud and Dace stand behind their gratings; a grating cut open leaves them free.
        ("man", looks("trap_f", {0: k(lambda: group_kind(person(coat="#5a7a5a", beard="#5a3a2a"))), 1: k(lambda: group_kind(person(coat="#5a7a5a", beard="#5a3a2a")))}), 50, 270, 230),
        ("left_grating", looks("trap_f", {0: grating, 1: grating, 2: k(grating, True)}), 40, 240, 260),
        ("mother", looks("mother_f", {0: k(lambda: group_kind(person(coat="#a05a7a", hair="#6a3a2a")))}), 830, 270, 230),
        ("right_grating", looks("right_door_f", {0: grating, 1: k(grating, True)}), 820, 240, 260),
        ("left_lock", looks("left_door_f", {0: padlock, 1: k(padlock, True)}), 300, 340, 70),
        ("left_pass", looks("left_door_f", {0: door, 1: looks_inner("trap_f", {0: k(door, True), 1: k(door, True, False, True), 2: k(door, True, False, True)})}), 360, 220, 280),
        ("right_lock", padlock, 660, 340, 70),
        ("liana", looks("liana_f", {0: k(liana, 120, 140)}), 520, 400, 140),
        ("weapons", looks("liana_f", {1: I("weapons")}), 540, 470, 80)]),
    24: dict(bg="castle", zones=[
        ("elevator", elevator, 40, 200, 420),
        ("drum", drum, 260, 420, 120),
        ("pulley_place", pulley_place, 400, 200, 120),
        ("pulley_set", looks("pulley", {1: looks_inner("chain", {0: k(pulley_place, True, False), 1: k(pulley_place, True, True)})}), 400, 200, 120),
        ("basket", looks("stone3", {0: looks_inner("stone2", {0: looks_inner("stone1", {0: k(basket, 0), 1: k(basket, 1)}), 1: k(basket, 2)}), 1: k(basket, 3)}), 660, 440, 110),
        ("handles_set", looks("handles", {1: drum_handles}), 260, 420, 120),
        ] + [(f"chain{i}", k(chain_scrap, i), 80 + (i * 83) % 800, 580 + (i * 37) % 70, 36) for i in range(1, 12)]),
    26: dict(bg="secret", zones=[
        ("queen", looks("queen_f", {0: k(lambda: group_kind(person(coat="#a03a5a", crown="#e8c040", hair="#c8a040"))), 1: k(lambda: group_kind(person(coat="#a03a5a", crown="#e8c040", hair="#c8a040", arms_up=True)))}), 440, 200, 300),
        ("star", star_object, 470, 130, 60),
        ("mirror_place", looks("task1", {0: k(mirror_frame, 0), 1: looks_inner("glue_f", {0: k(mirror_frame, 0), 1: k(mirror_frame, 1)}), 2: k(mirror_frame, 2)}), 140, 200, 160),
        ("embroider_stand", looks("silkcloth_f", {0: k(embroidery_stand, False, False), 1: k(embroidery_stand, True, False), 2: k(embroidery_stand, True, True)}), 640, 340, 170),
        ("embroider_stand_cloth", looks("silkcloth_f", {1: k(lambda: (60, 40, ellipse(30, 20, 26, 16, "#e890b8")))}), 680, 360, 40),
        ("bed", looks("bed_f", {0: bed, 1: k(bed, True)}), 40, 460, 130),
        ("bulkhead_chains", looks("bulkhead_f", {0: k(bulkhead, 0)}), 820, 260, 240),
        ("bulkhead_closed", looks("bulkhead_f", {1: k(bulkhead, 1)}), 820, 260, 240),
        ("bulkhead_open", looks("bulkhead_f", {2: k(bulkhead, 2)}), 820, 260, 240),
        ] + [(f"fragment{i}", k(fragment, i), 60 + (i * 71) % 760, 600 + (i * 29) % 50, 40) for i in range(1, 13)],
        # The queen's portrait, once given, stands by the stand to be copied from.
        decor=[("portrait", ("portrait_f", {1: I("portrait")}), 596, 296, 72)]),
    27: dict(bg="icecave", zones=[
        ("begemot", looks("radio", {0: begemot, 1: k(begemot, True)}), 340, 260, 240),
        ("left_hand", looks("claws", {0: left_hand, 1: k(lambda: (100, 80, left_hand()[2] + group(ICONS["ironclaws"](), "translate(40 0) scale(0.5)")))}), 260, 420, 70),
        ("bones", bones, 620, 590, 60),
        ("ice", looks("ice", {0: k(ice_block, (100, 100, mushroom("#d8402a"))), 1: k(ice_block, (100, 100, ""), True)}), 60, 520, 100),
        ("ice2", looks("ice2", {0: k(ice_block, (100, 100, mushroom("#c86a2a"))), 1: k(ice_block, (100, 100, ""), True)}), 180, 540, 100),
        ("mushroom1", looks("ice", {1: I("mushroom")}), 80, 540, 50), ("mushroom2", looks("ice2", {1: I("mushroom")}), 200, 560, 50),
        ("chest1_close", looks("chest1", {0: chest, 1: k(chest, True)}), 640, 440, 100),
        ("chest2_close", looks("chest2", {0: chest, 1: k(chest, True)}), 800, 440, 100),
        ("patternedkey", looks("chest1", {1: I("patternedkey")}), 670, 440, 50), ("gold", looks("chest2", {1: coins_heap}), 820, 450, 40)]),
    90: dict(bg="shaman", zones=[
        ("shaman", shaman, 420, 200, 320),
        ("cauldron", cauldron, 600, 460, 110),
        ("map", I("map"), 240, 450, 70), ("medallion", I("medallion"), 320, 520, 60), ("staff", I("staff"), 760, 400, 140),
        ("tambourine", I("tambourine"), 160, 540, 70), ("spicery", I("spicery"), 60, 470, 80),
        ] + [(f"mask{i}", k(mask_on_wall, i - 1), 40 + 110 * (i - 1) + (40 if i > 4 else 0), 130 if i % 2 else 170, 80) for i in range(1, 9)] +
        [(f"thought{i}", looks("task6", {1: k(thought, i)}), 260 + 90 * (i - 1), 300 + 40 * (i % 2), 60) for i in range(1, 7)]),
    91: dict(bg="store", zones=[
        ("merchant", looks("man_f", {0: merchant, 1: k(lambda: person("#f0c8a0", "#3a2a1a", "#3a6a4a", beard="#5a3a2a", hat="#3a3a5a", arms_up=True))}), 420, 220, 300),
        ("weldingapparatus", I("weldingapparatus"), 640, 500, 100),
        ] + [(f"paper{i}", k(paper, i), 40 + 50 * (i - 1), 560 + 30 * (i % 2), 60) for i in range(1, 9)] +
        [(f"powerup{i}", looks(f"p{i}_level", {v: k(shop_offer, i, v) for v in range(3)}), 40 + 130 * (i - 1) + (200 if i > 3 else 0), 200, 100) for i in range(1, 7)]),
    92: dict(bg="home", zoom={1: "closet", 2: "closet", 3: "closet"},
             decor=[("pip", ("gabriel_f", {1: k(lambda: group_kind(person(skin="#f6d0a8", hair="#c89040", coat="#4a8ac8")))}), 200, 465, 190)], zones=[
        ("door1_zone", looks("zoom1_aviable", {0: closet_door, 1: k(closet_door, True)}), 40, 200, 260),
        ("door2_zone", looks("zoom2_aviable", {0: closet_door, 1: k(closet_door, True)}), 200, 200, 260),
        ("door3_zone", looks("zoom3_aviable", {0: closet_door, 1: k(closet_door, True)}), 780, 200, 260),
        ("zoom1_zone", k(lambda: (100, 40, rect(4, 4, 92, 32, "#6a4020", 2))), 60, 420, 30),
        ("zoom2_zone", k(lambda: (100, 40, rect(4, 4, 92, 32, "#6a4020", 2))), 220, 420, 30),
        ("zoom3_zone", k(lambda: (100, 40, rect(4, 4, 92, 32, "#6a4020", 2))), 800, 420, 30),
        ("table", table_obj, 360, 500, 110),
        ("bedsidetable", bedside_table, 640, 470, 110),
        ("big_radio", looks("big_radio_f", {0: k(big_radio, False), 1: k(big_radio, True)}), 650, 400, 70),
        ("milkbottle", milk_bottle, 400, 440, 70), ("goldset1", I("goldset"), 520, 450, 56), ("radiooff", I("radiooff"), 560, 380, 60),
        ("father_zone", looks("father", {1: k(lambda: group_kind(person(coat="#5a6a8a", beard="#6a4a3a")))}), 360, 220, 270),
        ("mother", looks("mother_f", {1: k(lambda: group_kind(person(coat="#a05a7a", hair="#6a3a2a")))}), 460, 230, 260),
        ("grandfather", looks("grandfather_f", {1: k(lambda: group_kind(person(coat="#6a6a5a", beard="#e8e8e8", hair="#d8d8d8")))}), 560, 220, 270),
        ("spicery1", k(spice_jar, 0), 380, 470, 40), ("spicery2", k(spice_jar, 1), 420, 600, 40), ("spicery3", k(spice_jar, 2), 700, 620, 40),
        ("spicery4", k(spice_jar, 3), 760, 620, 40),
        ("zoom1_close", close_button, 800, 180, 56), ("pendulumoff", I("pendulumoff"), 260, 300, 120), ("glue", I("glue"), 420, 300, 90),
        ("silkcloth", I("silkcloth"), 560, 300, 90), ("sewing1_1", k(sewing_item, 0), 300, 460, 70), ("sewing1_2", k(sewing_item, 1), 480, 460, 70),
        ("zoom2_close", close_button, 800, 180, 56), ("spicery2_1", k(spice_jar, 1), 260, 300, 90), ("spicery2_2", k(spice_jar, 2), 380, 300, 90),
        ("sewing2_1", k(sewing_item, 2), 300, 460, 70), ("sewing2_2", k(sewing_item, 3), 440, 460, 70), ("sewing2_3", k(sewing_item, 4), 580, 460, 70),
        ("zoom3_close", close_button, 800, 180, 56), ("spicery3_1", k(spice_jar, 3), 260, 300, 90), ("spicery3_2", k(spice_jar, 0), 380, 300, 90),
        ("sewing3_1", k(sewing_item, 1), 300, 460, 70), ("sewing3_2", k(sewing_item, 3), 440, 460, 70), ("sewing3_3", k(sewing_item, 0), 580, 460, 70)]),
}
