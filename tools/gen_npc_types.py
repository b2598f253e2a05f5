#!/usr/bin/env python3
"""Writes data/npc_types.json, the character type table, from the plan below.

The plan is small and hand-written: 39 monster families (what they are called,
what body they wear, their element, size, skills and levels), the rank rules that
turn one family into its plain, big, elite and boss types, the rules that make a
world boss and a demon lord out of every boss, and the hand-made entries of the
residents, the experience chick and the refugee templates. Everything else is
worked out here, the same way on every run, so a run rewrites the same bytes.

Usage: tools/gen_npc_types.py [--out DIR]   (default: the repository's data/ folder)
"""

import argparse
import copy
import json
import math
import os
import sys

# ---- stat keys ----------------------------------------------------------------

# Birth stats every entry carries, in the level system's order (the element keys
# follow only where a type has an element).
STAT_KEYS = ("hp", "mana", "attack", "defense", "magic_attack", "magic_resist", "mana_regen", "hp_regen",
             "attack_speed", "speed", "crit", "crit_resist", "crit_damage", "crit_reduce", "lifesteal", "thorns")
GROWTH_KEYS = ("hp", "mana", "attack", "defense", "magic_attack", "magic_resist", "hp_regen")
ELEMENTS = ("wind", "thunder", "water", "fire", "earth", "light", "dark")

# Whole-number stats print with one decimal at most; the fractions keep three.
COARSE_KEYS = {"hp", "mana", "attack", "defense", "magic_attack", "magic_resist"}
# Stats that grow with a type's strength; speeds and the fractional stats do not.
STRENGTH_KEYS = {"hp", "mana", "attack", "defense", "magic_attack", "magic_resist", "mana_regen", "hp_regen"}

# A plain monster of strength 1 at level 1, before its shape.
MONSTER_STATS = {"hp": 60, "mana": 20, "attack": 8, "defense": 2, "magic_attack": 4, "magic_resist": 2,
                 "mana_regen": 0.4, "hp_regen": 0.2, "attack_speed": 0.04, "speed": 2.0, "crit": 0.02,
                 "crit_resist": 0.02, "crit_damage": 0.15, "crit_reduce": 0.02, "lifesteal": 0.01, "thorns": 0.01}
MONSTER_GROWTH = {"hp": 8, "mana": 0.8, "attack": 1.2, "defense": 0.6, "magic_attack": 0.8, "magic_resist": 0.6,
                  "hp_regen": 0.04}

# ---- the dungeon ladder ---------------------------------------------------------

# The endless dungeon's floor order: every floor of a lap has the same level, so a
# type's place on this ladder is what makes it stronger than the floor before.
LADDER = """
pigeon birb green_blob chicken pink_blob chicken_elite
green_blob_big cat chicken_boss mushnub mushnub_big green_blob_elite
mushnub_elite pink_blob_elite bunny frog ghost orc
pigeon_big mushnub_boss birb_big ghost_skull chicken_big goleling_elite
bunny_big pink_blob_big demon fish armabee glub
green_spiky_blob mushroom_king_elite mushnub_evolved mushroom_king frog_big mushnub_evolved_boss
mushroom_king_boss orc_elite fish_big green_spiky_blob_elite cat_big glub_big
demon_elite pigeon_elite armabee_big green_spiky_blob_boss birb_elite wizard
hywirl bunny_elite orc_raider frog_elite goleling ninja
ghost_skull_elite mushnub_evolved_big wizard_big squidle hywirl_big orc_raider_big
fish_elite green_blob_boss mushnub_evolved_elite glub_elite cactoro cat_elite
pigeon_boss goleling_big dragon ninja_big armabee_elite birb_boss
yeti pink_blob_boss bunny_boss frog_boss tribal alien
monkroose squidle_big ghost_big orc_big armabee_evolved cactoro_big
wizard_elite orc_raider_elite hywirl_elite alpaking fish_boss dino
glub_boss mushroom_king_big yeti_big glub_evolved armabee_boss cat_boss
ninja_elite alien_big tribal_big monkroose_big ghost_skull_big demon_big
armabee_evolved_big squidle_elite goleling_evolved ghost_elite orc_raider_boss cactoro_elite
blue_demon alpaking_big green_spiky_blob_big dino_big wizard_boss glub_evolved_big
hywirl_boss yeti_elite goleling_boss alpaking_evolved tribal_elite alien_elite
monkroose_elite ninja_boss armabee_evolved_elite goleling_evolved_big blue_demon_big glub_evolved_elite
squidle_boss alpaking_elite orc_boss dino_elite ghost_boss alpaking_evolved_big
dragon_evolved dragon_big cactoro_boss demon_boss goleling_evolved_elite yeti_boss
alien_boss tribal_boss monkroose_boss blue_demon_elite ghost_skull_boss armabee_evolved_boss
dragon_evolved_big alpaking_evolved_elite glub_evolved_boss alpaking_boss dino_boss dragon_elite
dragon_evolved_elite goleling_evolved_boss blue_demon_boss alpaking_evolved_boss dragon_boss dragon_evolved_boss
""".split()
STRENGTH_STEP = 0.04  # strength gained per floor of the ladder


def strength(type_id):
    return 1.0 + STRENGTH_STEP * LADDER.index(type_id)


# ---- shapes ---------------------------------------------------------------------

# What a family's body is like: stat factors (also applied to the matching growth
# keys), basic attack rhythm, how far it looks, its skill pool and its speech.
SHAPES = {
    "critter": {
        "stats": {"hp": 0.75, "attack": 0.8, "defense": 0.7, "speed": 1.15, "attack_speed": 1.5},
        "cooldown": 1.0, "detection": 7.0,
        "skills": ["swift_feet", "dexterous_hands", "heavy_blow", "blink", "hp_up", "crit_up"],
        "bubbles": (["……", "东张西望", "蹦蹦跳跳~"], ["呜！", "好痛！"], ["别过来！", "嘿！"]),
    },
    "blob": {
        "stats": {"hp": 1.25, "attack": 0.8, "defense": 0.8, "magic_resist": 1.4, "speed": 0.8, "hp_regen": 2.0,
                  "thorns": 2.0},
        "cooldown": 1.2, "detection": 8.0,
        "skills": ["hp_up", "defense_up", "thorns_aura", "self_destruct", "slow", "tank"],
        "bubbles": (["咕噜……", "噗叽噗叽", "……"], ["噗叽！", "咕噜？！"], ["咕噜噜！", "噗！"]),
    },
    "beast": {
        "stats": {"hp": 1.1, "attack": 1.15, "speed": 1.1, "crit": 1.5, "lifesteal": 2.0},
        "cooldown": 1.0, "detection": 8.0,
        "skills": ["heavy_blow", "bloodlust", "arc_slash", "crit_up", "lifesteal_aura", "swift_feet"],
        "bubbles": (["呼噜……", "嗅嗅……", "……"], ["嗷！", "吼！"], ["嗷呜！", "吼——！"]),
    },
    "brute": {
        "stats": {"hp": 1.4, "attack": 1.25, "defense": 1.5, "magic_attack": 0.5, "speed": 0.9, "crit_damage": 1.5,
                  "crit_reduce": 2.0},
        "cooldown": 1.3, "detection": 8.0,
        "skills": ["heavy_blow", "berserk", "taunt", "defensive_stance", "last_stand", "phys_tank", "full_armament",
                   "execute"],
        "bubbles": (["哼。", "这片地盘归我了", "……"], ["就这点力气？", "可恶！"], ["砸扁你！", "受死吧！"]),
    },
    "agile": {
        "stats": {"hp": 0.9, "attack": 1.15, "speed": 1.25, "crit": 2.0, "crit_damage": 1.5, "attack_speed": 2.0},
        "cooldown": 0.8, "detection": 9.0,
        "skills": ["backstab", "sneak", "sneak_attack", "triple_slash", "blink", "crit_damage_up", "swift_hands",
                   "mugging"],
        "bubbles": (["……", "风声不对", "潜伏中"], ["啧！", "身手不错"], ["看招！", "太慢了！"]),
    },
    "caster": {
        "stats": {"hp": 0.85, "attack": 0.6, "defense": 0.8, "magic_attack": 3.0, "magic_resist": 1.8, "mana": 2.5,
                  "mana_regen": 2.5},
        "cooldown": 1.1, "detection": 10.0,
        "skills": ["mana_shield", "magic_up", "mana_up", "silence", "mana_burn", "scholar", "mana_feedback"],
        "bubbles": (["……", "感受到魔力的流动", "嘻嘻嘻"], ["区区凡人！", "啊！"], ["燃尽吧！", "见识一下真正的力量！"]),
    },
    "flyer": {
        "stats": {"hp": 0.9, "attack": 1.1, "speed": 1.2, "attack_speed": 1.5, "crit": 1.5},
        "cooldown": 0.9, "detection": 9.0,
        "skills": ["swift_feet", "arc_slash", "repel_wave", "eagle_eye", "crit_up", "swift_hands"],
        "bubbles": (["嗡嗡……", "……", "盘旋中"], ["嘶！", "嗡！"], ["俯冲！", "嘶——！"]),
    },
}

# Skills that go with a family's element.
ELEMENT_SKILLS = {
    "wind": ["tornado", "repel_wave", "blink"],
    "thunder": ["lightning_chain", "thunder_strike", "thunder_call", "laser"],
    "water": ["ice_cone", "ice_wall", "slow"],
    "fire": ["fireball", "fire_field", "ignite", "meteor", "samadhi_fire"],
    "earth": ["earthquake", "spike_field", "defense_up"],
    "light": ["holy_light", "heal", "angel_light", "cleanse", "life_aura"],
    "dark": ["life_drain", "plague", "poison_mist", "coat_poison", "weaken", "lost", "black_hole"],
}
# Element stats (amplification, resistance) of every rank of a family: its first
# element, its second, or every element a little (a family whose element is "all").
ELEMENT_STATS = {"first": (0.04, 0.06), "second": (0.02, 0.03), "all": (0.02, 0.04)}

# ---- ranks ----------------------------------------------------------------------

# How a rank changes the family's plain type. `stats` and `growth` multiply; keys a
# table leaves out keep the factor 1. The boss's fractional stats stay modest: its
# demon lord has sixteen times them.
RANKS = {
    "": {
        "name": "{}", "size": 1.0, "growth": 1.0, "kill_exp": 1.0, "skills": (0, 2),
        "range": 1.5, "detection": 0.0, "reaction": 0.6, "stats": {},
    },
    "_big": {
        "name": "巨型{}", "size": 1.35, "growth": 1.3, "kill_exp": 1.6, "skills": (1, 3),
        "range": 1.8, "detection": 1.0, "reaction": 0.55,
        "stats": {"hp": 1.6, "mana": 1.2, "attack": 1.25, "defense": 1.3, "magic_attack": 1.25, "magic_resist": 1.3,
                  "mana_regen": 1.2, "hp_regen": 1.5, "speed": 0.9, "crit": 1.2, "crit_resist": 1.5,
                  "crit_damage": 1.2, "crit_reduce": 1.5, "lifesteal": 1.2, "thorns": 1.5},
    },
    "_elite": {
        "name": "精英{}", "size": 1.15, "growth": 1.5, "kill_exp": 2.2, "skills": (2, 4),
        "range": 1.6, "detection": 2.0, "reaction": 0.5,
        "stats": {"hp": 2.2, "mana": 1.5, "attack": 1.5, "defense": 1.5, "magic_attack": 1.5, "magic_resist": 1.5,
                  "mana_regen": 1.5, "hp_regen": 2.0, "attack_speed": 1.3, "speed": 1.05, "crit": 1.6,
                  "crit_resist": 2.0, "crit_damage": 1.5, "crit_reduce": 2.0, "lifesteal": 1.5, "thorns": 1.5},
    },
    # Bosses are slow and heavy; their world bosses, eight times as fast, run near the
    # game's movement cap of 12 m/s all the same.
    "_boss": {
        "name": "{}首领", "size": 1.6, "growth": 2.0, "kill_exp": 5.0, "skills": (3, 5),
        "range": 2.2, "detection": 4.0, "reaction": 0.4, "patrol_radius": 8.0,
        "stats": {"hp": 5.0, "mana": 2.5, "attack": 2.0, "defense": 2.0, "magic_attack": 2.0, "magic_resist": 2.0,
                  "mana_regen": 2.0, "hp_regen": 3.0, "speed": 0.7, "crit": 1.2, "crit_resist": 2.0,
                  "crit_damage": 1.2, "crit_reduce": 2.0, "lifesteal": 1.2, "thorns": 1.2},
    },
}
KILL_EXP_PER_STRENGTH = 8.0
HOVER_HEIGHT = 0.8  # a plain flyer's model above its body; ranks scale it with their size

# ---- the families ---------------------------------------------------------------

MONSTER_MODEL_DIR = "glb/"


def family(fid, name, shape, size, elements, levels, body=None, world_style="melee", peaceful=False, skills=()):
    """One monster family. `levels` gives the entry level of the plain, big, elite and
    boss type (the lowest level a scene places it at; 10, the dungeon's, when only the
    dungeon has it). `body` is "flying" or "humanoid" (whose boss wears the boss body).
    `world_style` "mage" gives its world boss a caster's set and "fireball". A
    `peaceful` family's plain type attacks nobody unprovoked."""
    return {"id": fid, "name": name, "shape": shape, "size": size, "elements": elements, "levels": levels,
            "body": body, "world_style": world_style, "peaceful": peaceful, "skills": list(skills)}


# In codex order: the order in which the dungeon first meets each family.
FAMILIES = [
    family("pigeon", "鸽子", "critter", 0.6, ("wind",), (1, 30, 60, 80), skills=["tornado"]),
    family("birb", "啾啾鸟", "critter", 0.6, ("wind",), (1, 40, 60, 80), peaceful=True, skills=["repel_wave"]),
    family("green_blob", "绿史莱姆", "blob", 0.7, ("all",), (1, 19, 16, 80), skills=["poison_mist", "heal"]),
    family("chicken", "小鸡", "critter", 0.55, ("fire",), (1, 30, 6, 12), peaceful=True),
    family("pink_blob", "粉史莱姆", "blob", 0.7, ("water",), (1, 30, 16, 80), skills=["heal"]),
    family("cat", "小猫", "critter", 0.6, ("dark",), (1, 30, 102, 94), peaceful=True, skills=["backstab"]),
    family("mushnub", "蘑菇仔", "blob", 0.65, ("earth",), (4, 5, 5, 5), skills=["poison_mist", "coat_poison"]),
    family("bunny", "野兔", "critter", 0.6, ("light",), (30, 30, 60, 80)),
    family("frog", "青蛙", "agile", 0.7, ("water",), (30, 60, 60, 120)),
    family("ghost", "幽灵", "caster", 0.9, ("dark",), (19, 132, 132, 132), body="flying", world_style="mage",
           skills=["mana_drain"]),
    family("orc", "兽人", "brute", 1.0, ("earth", "fire"), (22, 150, 25, 150), body="humanoid"),
    family("ghost_skull", "鬼颅", "caster", 0.8, ("dark", "fire"), (19, 146, 22, 146), body="flying",
           world_style="mage"),
    family("goleling", "石像仔", "brute", 0.8, ("earth",), (60, 140, 25, 140), skills=["magic_tank"]),
    family("demon", "小恶魔", "caster", 0.9, ("fire", "dark"), (19, 102, 19, 96), body="flying",
           world_style="mage"),
    family("fish", "怪鱼", "agile", 0.75, ("water",), (30, 30, 60, 114), skills=["ice_cone"]),
    family("armabee", "铠甲蜂", "flyer", 0.7, ("thunder",), (60, 88, 90, 86), body="flying",
           skills=["coat_poison", "plague"]),
    family("glub", "咕噜怪", "blob", 0.8, ("water",), (30, 60, 138, 138), skills=["mana_drain"]),
    family("green_spiky_blob", "绿刺史莱姆", "blob", 0.75, ("earth",), (16, 146, 19, 35), skills=["spike_field"]),
    family("mushroom_king", "蘑菇王", "caster", 1.0, ("earth", "dark"), (15, 10, 15, 22), body="humanoid",
           world_style="mage", skills=["forbid_heal", "mass_heal"]),
    family("mushnub_evolved", "进化蘑菇仔", "brute", 0.75, ("earth",), (5, 9, 11, 13),
           skills=["poison_mist", "reckless"]),
    family("wizard", "巫师", "caster", 0.9, ("thunder", "fire"), (40, 60, 136, 136), body="humanoid",
           world_style="mage", skills=["mana_destroy", "guard_fire_ball"]),
    family("hywirl", "旋风精", "caster", 0.8, ("wind",), (60, 60, 143, 143), body="flying", world_style="mage",
           skills=["swift_feet"]),
    family("orc_raider", "兽人掠夺者", "brute", 1.0, ("fire",), (60, 150, 10, 50), skills=["mugging"]),
    family("ninja", "忍者", "agile", 0.9, ("wind", "dark"), (40, 122, 122, 122), body="humanoid"),
    family("squidle", "墨鱿", "caster", 0.75, ("water", "dark"), (30, 124, 124, 124), world_style="mage"),
    family("cactoro", "仙人掌怪", "brute", 0.85, ("earth",), (96, 98, 98, 92), skills=["thorns_aura", "spike_field"]),
    family("dragon", "幼龙", "flyer", 1.1, ("fire",), (25, 114, 120, 102), body="flying",
           skills=["glass_cow"]),
    family("yeti", "雪怪", "brute", 1.1, ("water",), (30, 120, 120, 120), body="humanoid",
           skills=["ice_cone", "ice_wall"]),
    family("tribal", "部落勇士", "brute", 1.0, ("earth", "light"), (126, 126, 10, 126), body="humanoid",
           skills=["bloodlust"]),
    family("alien", "异星客", "caster", 0.9, ("thunder",), (80, 80, 82, 80), body="humanoid", world_style="mage",
           skills=["laser", "transfusion"]),
    family("monkroose", "猴獴", "beast", 0.9, ("wind",), (128, 128, 10, 128), body="humanoid",
           skills=["skill_combo", "dexterous_hands"]),
    family("armabee_evolved", "进化铠甲蜂", "flyer", 0.8, ("thunder",), (90, 92, 92, 88), body="flying",
           skills=["plague", "mana_aura"]),
    family("alpaking", "羊驼王", "beast", 1.0, ("light",), (82, 84, 84, 82),
           skills=["ally_shield", "great_heal", "mana_gift"]),
    family("dino", "恐龙", "beast", 1.2, ("earth",), (108, 108, 114, 98), skills=["earthquake", "crit_resist_up"]),
    family("glub_evolved", "进化咕噜怪", "blob", 0.95, ("water", "dark"), (130, 130, 136, 130),
           skills=["revive", "magic_resist_up"]),
    family("goleling_evolved", "进化石像仔", "brute", 1.0, ("earth",), (134, 134, 138, 134),
           skills=["magic_tank", "crit_reduce_up", "invincible"]),
    family("blue_demon", "蓝魔", "caster", 1.0, ("water", "dark"), (94, 94, 96, 90), body="flying",
           world_style="mage", skills=["ice_cone", "refresh"]),
    family("alpaking_evolved", "进化羊驼王", "beast", 1.1, ("light",), (86, 86, 88, 84),
           skills=["mass_heal", "attack_up", "angel_light"]),
    family("dragon_evolved", "进化巨龙", "caster", 1.2, ("fire", "thunder"), (120, 140, 143, 108), body="flying",
           world_style="mage", skills=["meteor", "samadhi_fire"]),
]

# ---- item lists -------------------------------------------------------------------

# Items every individual of a type carries (`birth_items`) and the pool it draws a
# few from (`random_items`), by family and rank ("" plain; "all" every rank). Types
# the tables leave out carry nothing: an entry without `random_items` would give a
# staff pool. The world bosses' and demon lords' lists are set below and are not
# taken from their boss.
BIRTH_ITEMS = {
    "orc_raider": {"all": ["sword", "hat"]},
}
RANDOM_ITEMS = {}
# (fewest, most) random items drawn at birth, by family and rank; absent: 0 to 2.
RANDOM_ITEM_COUNTS = {}

# Each world boss is born in one equipment set of the item catalogue, chosen by the
# family's `world_style` and strength: casters wear mage sets, the others weapon and
# bow sets; weaker sets go to weaker bosses, and the strongest bosses of a style share
# its strongest set. The set decides its birth skill: "fireball" when a piece is a cape
# or mage piece, else "triple_slash".
MAGE_SET_MARK = "_mage_set"
# Skill books no world boss carries: the clone, taiji and god-hand books and the bow books.
WORLD_BOSS_BOOK_EXCLUDED = ("skill_book_fenshen", "skill_book_taiji", "skill_book_taiji_yin", "skill_book_god_hand")
WORLD_BOSS_BOOK_EXCLUDED_PREFIX = "skill_book_bow_"
# The forge's four materials: every family's boss may drop them, beside its own pool.
BOSS_RANDOM_ITEMS = ["moon_shard", "rune_stone", "socket_stone", "rainbow_gem"]
# The materials and the egg every world boss may drop, beside its books and accessories.
WORLD_BOSS_MATERIALS = ["rune_stone", "moon_shard", "socket_stone", "rainbow_gem", "pet_egg"]
DEMON_LORD_EXTRA_ITEMS = ["skill_book_sunder", "skill_book_attack_high", "skill_book_meat_shield_high"]


def items_of(table, fid, rank):
    plan = table.get(fid, {})
    return list(plan.get("all", [])) + list(plan.get(rank, []))


# ---- building the families ----------------------------------------------------------

def rounded(key, value):
    return round(value, 1 if key in COARSE_KEYS else 3)


def element_stats(elements):
    """Amplifications, then resistances, each in element order."""
    if elements == ("all",):
        shares = {e: ELEMENT_STATS["all"] for e in ELEMENTS}
    else:
        shares = {e: ELEMENT_STATS[which] for e, which in zip(elements, ("first", "second"))}
    out = {}
    for prefix, part in (("elem_amp_", 0), ("elem_res_", 1)):
        for e in ELEMENTS:
            if e in shares:
                out[prefix + e] = shares[e][part]
    return out


def skill_pool(fam):
    pool = []
    for skill in SHAPES[fam["shape"]]["skills"] + [s for e in fam["elements"] for s in ELEMENT_SKILLS.get(e, [])] \
            + fam["skills"]:
        if skill not in pool:
            pool.append(skill)
    return pool


def bubbles(lines):
    idle, hit, attack = lines
    return {"bubble_idle": list(idle), "bubble_hit": list(hit), "bubble_attack": list(attack)}


def ranked_type(fam, rank, level):
    tid = fam["id"] + rank
    r = RANKS[rank]
    shape = SHAPES[fam["shape"]]
    s = strength(tid)
    monster_class = fam["body"]
    if fam["body"] == "humanoid" and rank == "_boss":
        monster_class = "boss"

    base = {}
    for key in STAT_KEYS:
        value = MONSTER_STATS[key] * shape["stats"].get(key, 1.0) * r["stats"].get(key, 1.0)
        if key in STRENGTH_KEYS:
            value *= s
        base[key] = rounded(key, value)
    base.update(element_stats(fam["elements"]))

    growth = {}
    for key in GROWTH_KEYS:
        value = MONSTER_GROWTH[key] * shape["stats"].get(key, 1.0) * r["growth"] * math.sqrt(s)
        growth[key] = round(value, 3)

    entry = {"name": r["name"].format(fam["name"]), "model": MONSTER_MODEL_DIR + fam["id"] + ".glb", "level": level,
             "race": "monster", "aggressive": not (fam["peaceful"] and rank == "")}
    if monster_class:
        entry["monster_class"] = monster_class
    entry["model_scale"] = round(fam["size"] * r["size"], 3)
    if fam["body"] == "flying":
        entry["model_y"] = round(HOVER_HEIGHT * r["size"], 3)
    entry["kill_exp"] = round(KILL_EXP_PER_STRENGTH * s * r["kill_exp"])
    entry["detection_radius"] = shape["detection"] + r["detection"]
    entry["reaction_time"] = r["reaction"]
    entry["attack_range"] = r["range"]
    entry["attack_cooldown"] = shape["cooldown"]
    if "patrol_radius" in r:
        entry["patrol_radius"] = r["patrol_radius"]
    entry["base_stats"] = base
    entry["growth"] = growth
    entry["birth_skills"] = []
    entry["random_skill_min"], entry["random_skill_max"] = r["skills"]
    entry["random_skills"] = skill_pool(fam)
    entry["birth_items"] = items_of(BIRTH_ITEMS, fam["id"], rank)
    entry["random_items"] = items_of(RANDOM_ITEMS, fam["id"], rank)
    if rank == "_boss":
        entry["random_items"] += [i for i in BOSS_RANDOM_ITEMS if i not in entry["random_items"]]
    counts = RANDOM_ITEM_COUNTS.get(fam["id"], {}).get(rank)
    if counts:
        entry["random_count_min"], entry["random_count_max"] = counts
    entry.update(bubbles(shape["bubbles"]))
    return tid, entry


# ---- world bosses and demon lords -------------------------------------------------------

WORLD_BOSS_FACTOR = 8   # base stats, growth and kill experience against the boss
DEMON_LORD_FACTOR = 2   # the same against the world boss
MAGE_PIECE_PREFIXES = ("cape_", "mage_")


def load_catalogue():
    here = os.path.dirname(os.path.abspath(__file__))
    data = os.path.join(here, os.pardir, "data")
    with open(os.path.join(data, "equipment.json"), encoding="utf-8") as f:
        items = json.load(f)
    with open(os.path.join(data, "equipment_sets.json"), encoding="utf-8") as f:
        sets = json.load(f)
    return items, sets


def set_strength(items, pieces):
    # A rarer set is a stronger one: its pieces' mean drop chance, lowest last.
    return -sum(items[p].get("drop_chance", 0) for p in pieces) / len(pieces)


def world_boss_sets(items, sets):
    """Family id -> the pieces of its world boss's set."""
    out = {}
    for mage in (False, True):
        fams = [f for f in FAMILIES if (f["world_style"] == "mage") == mage]
        fams.sort(key=lambda f: LADDER.index(f["id"] + "_boss"))
        pool = [v["pieces"] for k, v in sets.items()
                if k.endswith(MAGE_SET_MARK) == mage and all(p in items for p in v["pieces"])]
        pool.sort(key=lambda pieces: set_strength(items, pieces))
        if not pool:
            sys.exit("gen_npc_types: the item catalogue has no %s set" % ("mage" if mage else "weapon"))
        for i, fam in enumerate(fams):
            # Spread the sets over the families, weakest first; the top families share the top set.
            out[fam["id"]] = list(pool[min(len(pool) - 1, i * len(pool) // max(1, len(fams) - 2))])
    return out


def world_boss_random_items(items):
    books = [k for k, v in items.items() if k.startswith("skill_book_") and v.get("drop_chance", 0) > 0
             and k not in WORLD_BOSS_BOOK_EXCLUDED and not k.startswith(WORLD_BOSS_BOOK_EXCLUDED_PREFIX)
             and k not in DEMON_LORD_EXTRA_ITEMS]
    accessories = [k for k, v in items.items() if v.get("slot") == "accessory"]
    return books + accessories + [m for m in WORLD_BOSS_MATERIALS if m in items]


def world_birth_skill(pieces):
    return "fireball" if any(p.startswith(MAGE_PIECE_PREFIXES) for p in pieces) else "triple_slash"


def scaled(values, factor):
    return {k: v * factor for k, v in values.items()}


def world_boss(fam, boss, pieces, pool):
    """The world boss made from a boss: twice its size, eight times its stats, growth
    and kill experience, born in its set, with many skills and a large drop pool."""
    wb = copy.deepcopy(boss)
    wb["name"] = "世界BOSS·" + boss["name"]
    wb["model_scale"] = boss["model_scale"] * 2
    if "model_y" in boss:
        wb["model_y"] = boss["model_y"] * 2  # hovers as high for its size as the boss
    wb["kill_exp"] = boss["kill_exp"] * WORLD_BOSS_FACTOR
    wb["base_stats"] = scaled(boss["base_stats"], WORLD_BOSS_FACTOR)
    wb["growth"] = scaled(boss["growth"], WORLD_BOSS_FACTOR)
    wb["birth_skills"] = [world_birth_skill(pieces)]
    wb["random_skill_min"], wb["random_skill_max"] = 5, 8
    wb["birth_items"] = list(pieces)
    wb["random_items"] = list(pool)
    wb["random_count_min"], wb["random_count_max"] = 10, 15
    wb["equip_slot_count"] = 8
    return wb


def demon_lord(boss, wb):
    """The demon lord made from a world boss: twice its stats, growth and kill
    experience, a long reach, its twin, both immunities and the lords' own books."""
    dl = copy.deepcopy(wb)
    dl["name"] = "魔王·" + boss["name"]
    dl["kill_exp"] = wb["kill_exp"] * DEMON_LORD_FACTOR
    dl["attack_range"] = 5.0
    dl["base_stats"] = scaled(wb["base_stats"], DEMON_LORD_FACTOR)
    dl["growth"] = scaled(wb["growth"], DEMON_LORD_FACTOR)
    dl["birth_skills"] = wb["birth_skills"] + ["twin_birth", "poison_immunity", "magic_immunity"]
    dl["random_items"] = wb["random_items"] + DEMON_LORD_EXTRA_ITEMS
    dl["random_count_max"] = 50
    return dl


# ---- the people --------------------------------------------------------------------------

MINI = "kenney_mini-characters/Models/GLB format/character-%s.glb"
GHOST_MODEL = "kenney_graveyard-kit_5.0/Models/GLB format/character-ghost.glb"
CHICK_MODEL = "kenney_cube-pets_1.0/Models/GLB format/animal-chick.glb"

HUMAN_STATS = {"hp": 150, "mana": 60, "attack": 14, "defense": 6, "magic_attack": 10, "magic_resist": 5,
               "mana_regen": 1.0, "hp_regen": 0.5, "attack_speed": 0.05, "speed": 2.2, "crit": 0.05,
               "crit_resist": 0.05, "crit_damage": 0.3, "crit_reduce": 0.05, "lifesteal": 0.01, "thorns": 0.01}
HUMAN_GROWTH = {"hp": 12, "mana": 2, "attack": 1.6, "defense": 1.0, "magic_attack": 1.4, "magic_resist": 0.9,
                "hp_regen": 0.08}
# Stat factors by what a person does (also applied to the matching growth keys).
ROLES = {
    "service": {},
    "fighter": {"hp": 1.3, "attack": 1.3, "defense": 1.2},
    "guard": {"hp": 2.0, "attack": 1.6, "defense": 2.0, "magic_resist": 1.5, "crit_reduce": 2.0},
    "lord": {"hp": 1.2, "defense": 1.2, "magic_resist": 1.2},
    "mage": {"hp": 0.9, "mana": 2.0, "attack": 0.7, "magic_attack": 2.5, "magic_resist": 1.5, "mana_regen": 2.0},
}
PEOPLE_BUBBLES = {
    "service": (["今天生意不错", "需要帮忙吗？", "……"], ["哎哟！", "你干什么！"], ["别逼我动手！"]),
    "fighter": (["保持警惕", "再练一会儿", "……"], ["来得好！", "可恶！"], ["看剑！", "吃我一击！"]),
    "guard": (["站岗中", "城门安全", "……"], ["大胆！", "何人放肆！"], ["拿下！", "休想过去！"]),
    "lord": (["城中一切安好", "……", "政务繁忙啊"], ["放肆！", "来人！"], ["自寻死路！"]),
    "mage": (["……", "魔力在低语", "呼……"], ["无礼！", "啊！"], ["消散吧！"]),
}


def person(name, model, level, role, aggressive, skills=(), pool=(), unique=True, slots=None, patrol=None,
           items=()):
    f = ROLES[role]
    base = {k: rounded(k, v * f.get(k, 1.0)) for k, v in HUMAN_STATS.items()}
    growth = {k: round(v * f.get(k, 1.0), 3) for k, v in HUMAN_GROWTH.items()}
    entry = {"name": name, "model": model, "level": level, "race": "human", "aggressive": aggressive}
    if unique:
        entry["unique"] = True
    entry["kill_exp"] = 20
    if patrol is not None:
        entry["patrol_radius"] = patrol
    entry["base_stats"] = base
    entry["growth"] = growth
    entry["birth_skills"] = list(skills)
    entry["random_skill_min"], entry["random_skill_max"] = 0, (1 if pool else 0)
    entry["random_skills"] = list(pool)
    entry["birth_items"] = list(items)
    entry["random_items"] = []
    if slots is not None:
        entry["equip_slot_count"] = slots
    entry.update(bubbles(PEOPLE_BUBBLES[role]))
    return entry


# The fourteen unique residents, in the order of the unique-character table.
RESIDENTS = {
    "hunter": person("老猎人", MINI % "male-b", 50, "fighter", False, ["eagle_eye"], ["swift_feet", "crit_up"],
                     patrol=3.0),
    "training_mentor": person("训练导师", MINI % "male-d", 50, "fighter", False, ["heavy_blow", "defensive_stance"],
                              ["triple_slash", "taunt"]),
    # Always six slots whatever the entry says; written so the table reads true.
    "apprentice_knight": person("见习骑士", MINI % "male-a", 4, "fighter", True, ["heavy_blow"],
                                ["taunt", "defensive_stance", "ally_shield"], slots=6),
    "pet_keeper": person("宠物管理员", MINI % "female-b", 1, "service", False, ["heal"]),
    "auctioneer": person("拍卖师", MINI % "male-e", 1, "service", False),
    "blacksmith": person("铁匠", MINI % "male-f", 1, "fighter", False, ["heavy_blow"]),
    "green_city_lord": person("绿缘城主", MINI % "female-a", 1, "lord", False, ["defensive_stance"]),
    "west_gate_guard_aa": person("西门守卫·甲", MINI % "male-d", 199, "guard", True,
                                 ["taunt", "heavy_blow", "defensive_stance"]),
    "west_gate_guard_bb": person("西门守卫·乙", MINI % "male-c", 199, "guard", True,
                                 ["taunt", "heavy_blow", "defensive_stance"]),
    "maple_city_lord": person("枫叶城主", MINI % "male-c", 1, "lord", False, ["defensive_stance"]),
    "north_waste_city_lord": person("北荒城主", MINI % "female-d", 1, "lord", False, ["defensive_stance"]),
    "frost_city_lord": person("极寒城主", MINI % "female-e", 1, "lord", False, ["defensive_stance"]),
    "ghost_gatekeeper": person("幽灵守门人", GHOST_MODEL, 199, "mage", False, ["life_drain", "silence"]),
    "ghost_wizard": person("幽灵巫师", GHOST_MODEL, 50, "mage", False, ["fireball", "mana_shield"],
                           items=["cape_black", "mage_hat_black", "mage_glove_black", "mage_necklace_black"]),
}

# The practice ground's chick: level 1, 300 experience, 10 hit points, attack and
# defence 1, growth 1 for those three; it never crits and reflects nothing.
EXP_CHICK = {
    "name": "经验小鸡", "model": CHICK_MODEL, "model_scale": 2.0, "level": 1, "race": "monster",
    "aggressive": True, "monster_class": "chick", "kill_exp": 300, "attack_anim": "eat",
    "base_stats": {"hp": 10, "mana": 1, "attack": 1, "defense": 1, "magic_attack": 1, "magic_resist": 1,
                   "mana_regen": 0.1, "hp_regen": 0.1, "attack_speed": 0.01, "speed": 1.8, "crit_resist": 0.01,
                   "crit_reduce": 0.01, "lifesteal": 0.01},
    "growth": {"hp": 1, "mana": 1, "attack": 1, "defense": 1, "magic_attack": 1, "magic_resist": 1,
               "hp_regen": 0.1},
    # No pool, so it learns no random skill.
    "birth_skills": [], "random_skill_min": 0, "random_skill_max": 0, "random_skills": [],
    "birth_items": [], "random_items": [],
    "bubble_idle": ["叽叽~", "啄啄……"], "bubble_hit": ["叽！"], "bubble_attack": ["叽叽叽！"],
}

# The refugee templates: the bodies of rescued refugees and of the citizens they become.
REFUGEES = {
    "refugee_breeder": person("难民·宠物饲养员", MINI % "female-c", 1, "service", False, [], ["heal"], unique=False),
    "refugee_smith": person("难民·铁匠", MINI % "male-f", 1, "fighter", False, [], ["heavy_blow"], unique=False),
    "refugee_alchemist": person("难民·药剂师", MINI % "female-f", 1, "mage", False, [], ["heal", "cleanse"],
                                unique=False),
    "refugee_grocer": person("难民·杂货商", MINI % "male-e", 1, "service", False, [], ["swift_feet"], unique=False),
    "refugee_guard": person("难民·守卫", MINI % "male-d", 1, "guard", False, [], ["taunt", "defensive_stance"],
                            unique=False),
}


# ---- the table ----------------------------------------------------------------------------

def build_types():
    """In codex order: the families rank by rank, their world bosses, the people,
    then the demon lords, which the codex leaves out."""
    items, sets = load_catalogue()
    world_sets = world_boss_sets(items, sets)
    world_pool = world_boss_random_items(items)
    types = {}
    for fam in FAMILIES:
        for rank, level in zip(RANKS, fam["levels"]):
            tid, entry = ranked_type(fam, rank, level)
            types[tid] = entry
    for fam in FAMILIES:
        types[fam["id"] + "_worldboss"] = world_boss(fam, types[fam["id"] + "_boss"], world_sets[fam["id"]], world_pool)
    types.update(RESIDENTS)
    types["exp_chick"] = EXP_CHICK
    types.update(REFUGEES)
    for fam in FAMILIES:
        boss = types[fam["id"] + "_boss"]
        types[fam["id"] + "_demonlord"] = demon_lord(boss, types[fam["id"] + "_worldboss"])

    missing = [t for t in LADDER if t not in types]
    if missing:
        sys.exit("gen_npc_types: the ladder names types no family makes: " + ", ".join(missing))
    names = [e["name"] for e in types.values()]
    if len(set(names)) != len(names):
        sys.exit("gen_npc_types: two types share a name")
    return types


# ---- writing ------------------------------------------------------------------------------

def number(v):
    if isinstance(v, float) and v.is_integer():
        return str(int(v))
    return json.dumps(v)


def render(value, depth=0):
    """JSON with a tab per level; lists of plain values stay on one line."""
    pad = "\t" * (depth + 1)
    if isinstance(value, dict):
        if not value:
            return "{}"
        items = ["%s%s: %s" % (pad, json.dumps(k, ensure_ascii=False), render(v, depth + 1)) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + "\t" * depth + "}"
    if isinstance(value, list):
        if all(not isinstance(v, (dict, list)) for v in value):
            return "[" + ", ".join(render(v, depth) for v in value) + "]"
        return "[\n" + ",\n".join(pad + render(v, depth + 1) for v in value) + "\n" + "\t" * depth + "]"
    if isinstance(value, bool) or value is None or isinstance(value, str):
        return json.dumps(value, ensure_ascii=False)
    return number(value)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Writes the character type table npc_types.json.")
    parser.add_argument("--out", default=os.path.join(here, os.pardir, "data"), help="folder to write into")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    text = render({"types": build_types()}) + "\n"
    path = os.path.join(args.out, "npc_types.json")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
