#!/usr/bin/env python3
"""Writes data/pet_types.json, the pet type catalogue, from the plan below.

The plan is one short row per pet type (id, name, body shape, role, basic-attack
clip, skills and the lines it says when hit) and a template per role. The figures
come from the role's template, so the rules the game leans on hold by construction:
every type carries the sixteen everyday stats above zero and the seven growth stats
above zero, walks at 4 to 6 m/s, has mana for two casts of its dearest birth skill,
and, at level 10, every type that a plain egg can give is within a few percent of
the others' combat power, while the slime is weaker and the platformer stronger.
The file keeps the plan's order, which is also the codex's.

The output is the same bytes on every run.
Usage: tools/gen_pet_types.py [--out DIR]   (default: the repository's data/ folder)
"""

import argparse
import json
import os

# ---- stat keys --------------------------------------------------------------------

STAT_KEYS = ("hp", "mana", "attack", "defense", "magic_attack", "magic_resist", "mana_regen", "hp_regen",
             "attack_speed", "speed", "crit", "crit_resist", "crit_damage", "crit_reduce", "lifesteal", "thorns")
GROWTH_KEYS = ("hp", "mana", "attack", "defense", "magic_attack", "magic_resist", "hp_regen")
# The level table's character growth also grows these; a pet's body lays its type's growth over
# that table, and the screens do not grow them, so every type holds them still.
HELD_GROWTH_KEYS = ("speed", "range")
# The stats combat power counts, and its weights.
POWER_WEIGHTS = {"attack": 2.2, "magic_attack": 2.2, "defense": 1.4, "magic_resist": 1.4, "hp": 0.25}
POWER_LEVEL = 10
ELEMENTS = ("wind", "thunder", "water", "fire", "earth", "light", "dark")

MODEL_FOLDER = "asserts/models/pets/"
ICON_FOLDER = "asserts/pets/"

# ---- role templates -----------------------------------------------------------------
# A level-0 pet of the role, its growth per level, how it fights and its share of the
# common power target (1.0 is the pool's mean).

ROLES = {
    "fighter": {
        "base": {"hp": 70, "mana": 30, "attack": 9, "defense": 3, "magic_attack": 2, "magic_resist": 2,
                 "mana_regen": 0.5, "hp_regen": 0.3, "attack_speed": 0.05, "speed": 5.0, "crit": 0.05,
                 "crit_resist": 0.03, "crit_damage": 0.5, "crit_reduce": 0.03, "lifesteal": 0.02, "thorns": 0.01},
        "growth": {"hp": 9, "mana": 1.0, "attack": 1.4, "defense": 0.6, "magic_attack": 0.3, "magic_resist": 0.5,
                   "hp_regen": 0.05},
        "thorns_resist": 0.02, "attack_range": 1.4, "attack_cooldown": 1.1, "detection_radius": 12.0, "share": 1.0,
    },
    "tank": {
        "base": {"hp": 95, "mana": 30, "attack": 6, "defense": 6, "magic_attack": 2, "magic_resist": 4,
                 "mana_regen": 0.4, "hp_regen": 0.5, "attack_speed": 0.02, "speed": 4.4, "crit": 0.02,
                 "crit_resist": 0.08, "crit_damage": 0.3, "crit_reduce": 0.08, "lifesteal": 0.01, "thorns": 0.05},
        "growth": {"hp": 12, "mana": 1.0, "attack": 0.9, "defense": 1.0, "magic_attack": 0.2, "magic_resist": 0.8,
                   "hp_regen": 0.08},
        "thorns_resist": 0.05, "attack_range": 1.5, "attack_cooldown": 1.3, "detection_radius": 11.0, "share": 1.04,
    },
    "caster": {
        "base": {"hp": 60, "mana": 60, "attack": 4, "defense": 2, "magic_attack": 9, "magic_resist": 4,
                 "mana_regen": 1.0, "hp_regen": 0.2, "attack_speed": 0.03, "speed": 4.6, "crit": 0.04,
                 "crit_resist": 0.02, "crit_damage": 0.4, "crit_reduce": 0.02, "lifesteal": 0.01, "thorns": 0.01},
        "growth": {"hp": 7, "mana": 2.0, "attack": 0.4, "defense": 0.4, "magic_attack": 1.4, "magic_resist": 0.7,
                   "hp_regen": 0.03},
        "thorns_resist": 0.01, "attack_range": 1.4, "attack_cooldown": 1.2, "detection_radius": 13.0, "share": 0.97,
    },
    "swift": {
        "base": {"hp": 60, "mana": 30, "attack": 8, "defense": 2, "magic_attack": 2, "magic_resist": 2,
                 "mana_regen": 0.5, "hp_regen": 0.2, "attack_speed": 0.15, "speed": 5.8, "crit": 0.1,
                 "crit_resist": 0.02, "crit_damage": 0.6, "crit_reduce": 0.02, "lifesteal": 0.03, "thorns": 0.01},
        "growth": {"hp": 7, "mana": 1.0, "attack": 1.3, "defense": 0.4, "magic_attack": 0.3, "magic_resist": 0.4,
                   "hp_regen": 0.03},
        "thorns_resist": 0.01, "attack_range": 1.3, "attack_cooldown": 0.9, "detection_radius": 13.0, "share": 0.98,
    },
    "support": {
        "base": {"hp": 70, "mana": 60, "attack": 5, "defense": 3, "magic_attack": 6, "magic_resist": 4,
                 "mana_regen": 1.2, "hp_regen": 0.6, "attack_speed": 0.03, "speed": 4.8, "crit": 0.03,
                 "crit_resist": 0.04, "crit_damage": 0.3, "crit_reduce": 0.04, "lifesteal": 0.01, "thorns": 0.01},
        "growth": {"hp": 8, "mana": 2.0, "attack": 0.6, "defense": 0.5, "magic_attack": 1.0, "magic_resist": 0.7,
                   "hp_regen": 0.08},
        "thorns_resist": 0.02, "attack_range": 1.4, "attack_cooldown": 1.2, "detection_radius": 12.0, "share": 0.95,
    },
    # The two egg-only types: the slime soaks others up in synthesis and is weak on its own;
    # the platformer is the rare hero of its own egg.
    "blob": {
        "base": {"hp": 75, "mana": 30, "attack": 5, "defense": 3, "magic_attack": 3, "magic_resist": 3,
                 "mana_regen": 0.6, "hp_regen": 0.6, "attack_speed": 0.02, "speed": 4.2, "crit": 0.02,
                 "crit_resist": 0.04, "crit_damage": 0.2, "crit_reduce": 0.04, "lifesteal": 0.01, "thorns": 0.02},
        "growth": {"hp": 9, "mana": 1.0, "attack": 0.7, "defense": 0.6, "magic_attack": 0.5, "magic_resist": 0.6,
                   "hp_regen": 0.08},
        "thorns_resist": 0.02, "attack_range": 1.3, "attack_cooldown": 1.2, "detection_radius": 11.0, "share": 0.8,
    },
    "hero": {
        "base": {"hp": 80, "mana": 40, "attack": 10, "defense": 4, "magic_attack": 4, "magic_resist": 3,
                 "mana_regen": 0.6, "hp_regen": 0.4, "attack_speed": 0.08, "speed": 5.2, "crit": 0.08,
                 "crit_resist": 0.05, "crit_damage": 0.6, "crit_reduce": 0.05, "lifesteal": 0.03, "thorns": 0.02},
        "growth": {"hp": 10, "mana": 1.5, "attack": 1.5, "defense": 0.7, "magic_attack": 0.6, "magic_resist": 0.6,
                   "hp_regen": 0.06},
        "thorns_resist": 0.03, "attack_range": 1.5, "attack_cooldown": 1.0, "detection_radius": 13.0, "share": 1.2,
    },
}

# ---- the plan -------------------------------------------------------------------------
# id, name, shape (what its stand-in body looks like), role, basic-attack clip, element (or
# None), birth skills, random skill pool, most random skills, lines when hit.

PLAN = [
    ("cat", "猫", "four_legged", "swift", "bite", None, ["backstab"], ["sneak", "crit_up", "swift_feet"], 2,
     ["喵！", "好痛喵～", "别碰我！"]),
    ("dog", "狗", "four_legged", "fighter", "bite", None, ["taunt"], ["bloodlust", "attack_up", "defense_up"], 2,
     ["汪！", "呜呜……", "汪汪汪！"]),
    ("bee", "蜜蜂", "winged", "swift", "bite", "wind", ["poison_mist"], ["coat_poison", "swift_hands", "slow"], 2,
     ["嗡！", "蛰你哦！"]),
    ("rabbit", "兔子", "four_legged", "support", "eat", None, ["heal"], ["blink", "swift_feet", "hp_up"], 2,
     ["呀！", "好疼……", "快跑！"]),
    ("fox", "狐狸", "four_legged", "caster", "bite", "fire", ["fireball"], ["ignite", "lost", "magic_up"], 2,
     ["嘤！", "可恶！", "烧死你！"]),
    ("wolf", "狼", "four_legged", "fighter", "bite", None, ["arc_slash"], ["bloodlust", "crit_damage_up", "heavy_blow"], 2,
     ["嗷呜！", "找死！", "呜……"]),
    ("bear", "熊", "four_legged", "tank", "bite", "earth", ["taunt", "earthquake"], ["defensive_stance", "hp_up", "tank"],
     2, ["吼！", "就这？", "痒痒的"]),
    ("pig", "小猪", "four_legged", "tank", "eat", None, ["defensive_stance"], ["hp_up", "life_aura", "meat_shield_high"],
     2, ["哼哼！", "别打脸！", "嗷嗷！"]),
    ("owl", "猫头鹰", "winged", "caster", "bite", "dark", ["lightning_chain"], ["silence", "mana_up", "eagle_eye"], 2,
     ["咕！", "咕咕……", "无礼！"]),
    ("frog", "青蛙", "blob", "caster", "eat", "water", ["ice_cone"], ["slow", "poison_mist", "mana_feedback"], 2,
     ["呱！", "呱呱！"]),
    ("turtle", "乌龟", "four_legged", "tank", "bite", "water", ["defensive_stance"],
     ["thorns_aura", "magic_resist_up", "defense_up"], 2, ["缩壳！", "慢点打……", "硬着呢"]),
    ("hedgehog", "刺猬", "four_legged", "tank", "eat", None, ["spike_field"], ["thorns_aura", "defense_up", "crit_resist_up"],
     2, ["扎你！", "吱！", "小心刺！"]),
    ("slime", "史莱姆", "blob", "blob", "eat", None, [], ["hp_up", "poison_immunity", "cleanse"], 1,
     ["噗叽！", "软软的～"]),
    ("platformer", "平台勇者", "upright", "hero", "bite", "light", ["arc_slash", "blink"], ["triple_slash", "attack_up", "crit_up"],
     2, ["哎哟！", "再来！", "跳过去！", "不疼！"]),
]

# A type of an element strikes and resists it a little better.
ELEMENT_AMP, ELEMENT_RES = 0.05, 0.08


def power_at(base, growth):
    """Combat power of a pet of the type at the balance level, birth factors 1."""
    total = 4 * POWER_LEVEL
    for key, weight in POWER_WEIGHTS.items():
        total += (base[key] + growth[key] * POWER_LEVEL) * weight
    return total


def rounded(key, value, growth):
    """Whole-number stats keep one decimal (two for growth), fractions three; whole values print bare."""
    coarse = key in ("hp", "mana", "attack", "defense", "magic_attack", "magic_resist")
    value = round(value, (2 if growth else 1) if coarse else 3)
    return int(value) if value == int(value) else value


def load_skills(data_dir):
    with open(os.path.join(data_dir, "skills.json"), encoding="utf-8") as f:
        return json.load(f)


def build_type(row, target, skills):
    tid, name, shape, role_id, attack_anim, element, birth, pool, random_max, hit_lines = row
    role = ROLES[role_id]
    base = dict(role["base"])
    growth = dict(role["growth"])

    # Scale the counted stats so the type lands on its share of the power target.
    want = target * role["share"] - 4 * POWER_LEVEL
    k = want / (power_at(base, growth) - 4 * POWER_LEVEL)
    for key in POWER_WEIGHTS:
        base[key] *= k
        growth[key] *= k

    # Mana for two casts of the dearest skill the type may carry at level 1.
    costs = [skills[s].get("mana_cost") or 0 for s in birth + pool if not skills[s].get("passive")]
    dearest = max(costs, default=0)
    base["mana"] = max(base["mana"], 2 * dearest - growth["mana"])

    base_stats = {key: rounded(key, base[key], False) for key in STAT_KEYS}
    if element:
        base_stats["elem_amp_" + element] = ELEMENT_AMP
        base_stats["elem_res_" + element] = ELEMENT_RES
    base_stats["thorns_resist"] = role["thorns_resist"]
    growth_stats = {key: rounded(key, growth[key], True) for key in GROWTH_KEYS}
    for key in HELD_GROWTH_KEYS:
        growth_stats[key] = 0

    entry = {
        "name": name,
        "model": MODEL_FOLDER + tid + ".glb",
        "icon": ICON_FOLDER + tid + ".png",
        "level": 1,
        "race": "pet",
        "model_scale": 0.5,
        "scale_multiplier": 1.0,
        "attack_anim": attack_anim,
        "attack_range": role["attack_range"],
        "attack_cooldown": role["attack_cooldown"],
        "detection_radius": role["detection_radius"],
        "base_stats": base_stats,
        "growth": growth_stats,
        "birth_skills": birth,
        "random_skills": pool,
        "random_skill_min": 0,
        "random_skill_max": random_max,
        "birth_items": [],
        "random_items": [],
        "random_count_min": 0,
        "random_count_max": 0,
        "bubble_hit": hit_lines,
    }
    check(tid, entry, shape, skills)
    return entry


def check(tid, e, shape, skills):
    """The catalogue's rules, so a plan that breaks one never writes a file."""
    assert shape in ("four_legged", "winged", "blob", "upright"), tid
    assert 1 <= len(e["name"]) <= 4, tid
    for key in STAT_KEYS:
        assert e["base_stats"][key] > 0, (tid, key)
    for key in GROWTH_KEYS:
        assert e["growth"][key] > 0, (tid, key)
    assert 4.0 <= e["base_stats"]["speed"] <= 6.0, tid
    for s in e["birth_skills"] + e["random_skills"]:
        assert s in skills, (tid, s)
    assert len(e["birth_skills"]) + e["random_skill_max"] <= 4, tid
    assert e["random_skill_max"] <= len(e["random_skills"]), tid
    mana = e["base_stats"]["mana"] + e["growth"]["mana"]
    for s in e["birth_skills"] + e["random_skills"]:
        if not skills[s].get("passive"):
            assert mana >= 2 * (skills[s].get("mana_cost") or 0), (tid, s)
    assert e["attack_anim"] in ("eat", "bite"), tid
    assert 2 <= len(e["bubble_hit"]) <= 4, tid


def build_catalogue(skills):
    # The pool's mean power: what the fighter template gives as it stands.
    target = power_at(ROLES["fighter"]["base"], ROLES["fighter"]["growth"])
    return {"types": {row[0]: build_type(row, target, skills) for row in PLAN}}


def write_json(path, value):
    text = json.dumps(value, ensure_ascii=False, indent="\t") + "\n"
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    data = os.path.normpath(os.path.join(here, "..", "data"))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=data, help="folder to write pet_types.json into")
    out = os.path.normpath(parser.parse_args().out)
    os.makedirs(out, exist_ok=True)
    catalogue = build_catalogue(load_skills(data))
    write_json(os.path.join(out, "pet_types.json"), catalogue)
    print("wrote %d pet types under %s" % (len(catalogue["types"]), out))


if __name__ == "__main__":
    main()
