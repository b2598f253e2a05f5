#!/usr/bin/env python3
"""Writes the game's item data from the family tables below (standard library only).

Three files come out: data/equipment.json (every item type), data/equipment_sets.json
(the three set families) and data/shop.json (the shops). The rules the game leans on
hold because of how the tables are built: every piece of a family grows stronger from
one material or colour to the next, the bonuses of the warrior sets shrink along the
same road, every piece names its set, and every shop price is worked out from the
item's value so that buying and selling back always loses gold. A fourth,
data/build_items.json, holds what the building catalogue adds to the build items.

The output is the same bytes on every run. Usage: tools/gen_items.py [--out DIR]
(DIR defaults to the repository's data/ folder).
"""

import argparse
import json
import math
import os

# ---- shared vocabulary --------------------------------------------------------------

ICON_FOLDER = "asserts/items/"
MODEL_FOLDER = "asserts/models/items/"
TOWN_MODEL_FOLDER = "asserts/models/town/"

# The ten colours in ladder order: id, Chinese, surface colour of the tint.
COLOURS = [
    ("red", "红", [0.86, 0.2, 0.2]),
    ("orange", "橙", [0.95, 0.55, 0.15]),
    ("yellow", "黄", [0.95, 0.85, 0.2]),
    ("green", "绿", [0.3, 0.75, 0.3]),
    ("blue", "蓝", [0.25, 0.45, 0.9]),
    ("pink", "粉", [0.95, 0.55, 0.75]),
    ("purple", "紫", [0.6, 0.3, 0.8]),
    ("black", "黑", [0.15, 0.15, 0.17]),
    ("silver", "银", [0.8, 0.82, 0.86]),
    ("gold", "金", [1.0, 0.82, 0.35]),
]

# The nine warrior materials in ladder order: the word in piece ids (the golden set
# writes "golden"), the sword's own id (the one family that puts the material first
# and says "gold"), the Chinese name, how the piece was made, and the tint.
MATERIALS = [
    ("wood", "wood_sword", "木", "以老橡木削制", [0.6, 0.42, 0.25], 0.0, 0.8),
    ("bronze", "bronze_sword", "青铜", "以青铜铸成", [0.8, 0.5, 0.25], 0.8, 0.4),
    ("silver", "silver_sword", "白银", "以白银锻造", [0.82, 0.84, 0.88], 0.9, 0.3),
    ("golden", "gold_sword", "黄金", "以黄金熔铸", [1.0, 0.82, 0.35], 0.9, 0.3),
    ("sapphire", "sapphire_sword", "蓝宝石", "镶嵌蓝宝石", [0.2, 0.35, 0.85], 0.4, 0.2),
    ("amethyst", "amethyst_sword", "紫水晶", "镶嵌紫水晶", [0.6, 0.35, 0.85], 0.4, 0.2),
    ("ruby", "ruby_sword", "红宝石", "镶嵌红宝石", [0.85, 0.12, 0.2], 0.4, 0.2),
    ("obsidian", "obsidian_sword", "黑曜石", "以黑曜石磨制", [0.12, 0.1, 0.15], 0.3, 0.25),
    ("diamond", "diamond_sword", "钻石", "以钻石雕琢", [0.55, 0.93, 0.96], 0.5, 0.1),
]

ELEMENT_CN = {"wind": "风", "thunder": "雷", "water": "水", "fire": "火", "earth": "土", "light": "光", "dark": "暗"}

# Chinese names of the skills that books teach, sets grant and items carry, as the
# skill table names them.
SKILL_CN = {
    "ally_shield": "守护之盾", "angel_light": "天使之光", "arc_slash": "弧月斩", "attack_up": "攻击强化", "backstab": "背刺",
    "berserk": "狂暴", "black_hole": "黑洞", "blink": "闪现", "bloodlust": "嗜血", "cleanse": "净化术", "coat_poison": "淬毒",
    "crit_damage_up": "爆伤强化", "crit_reduce_up": "暴减强化", "crit_resist_up": "暴抗强化", "crit_up": "暴击强化",
    "defense_up": "防御强化", "defensive_stance": "防御姿态", "dexterous_hands": "巧手", "eagle_eye": "鹰眼",
    "earthquake": "地震术", "execute": "斩杀", "fire_field": "烈焰领域", "fireball": "火球术", "forbid_heal": "禁疗术",
    "full_armament": "全副武装", "glass_cow": "玻璃蛮牛", "gold_sword_guard": "金剑护体", "great_heal": "大治疗术",
    "greatsword_art": "巨剑术", "guard_fire_ball": "火球护体", "guard_poison_ball": "毒球护体", "guard_thunder_ball": "雷球护体",
    "heal": "治疗术", "heavy_blow": "重击", "holy_light": "圣光术", "hp_up": "生命强化", "ice_cone": "冰锥术", "ice_wall": "冰墙术",
    "ignite": "引燃", "invincible": "无敌", "laser": "圣光射线", "last_stand": "背水一战", "life_aura": "生命光环",
    "life_drain": "生命汲取", "lifesteal_aura": "吸血光环", "lightning_chain": "闪电链", "lost": "迷魂术",
    "magic_resist_up": "魔抗强化", "magic_tank": "魔法坦克", "magic_up": "魔攻强化", "mana_aura": "法力光环", "mana_burn": "法力燃烧",
    "mana_destroy": "法力摧毁", "mana_drain": "法力汲取", "mana_feedback": "法力回馈", "mana_gift": "法力馈赠",
    "mana_shield": "法力护盾", "mana_up": "魔法强化", "mass_heal": "群体治疗", "meteor": "陨石术", "mugging": "闷棍",
    "phys_tank": "物理坦克", "plague": "瘟疫", "poison_immunity": "百毒不侵", "poison_mist": "毒雾术", "reckless": "莽夫",
    "refresh": "刷新", "repel_wave": "斥力波", "revive": "复活", "rift": "裂地术", "samadhi_fire": "三昧真火", "scholar": "学者",
    "self_destruct": "自爆", "silence": "沉默术", "skill_combo": "连击", "slow": "减速术", "sneak": "潜行",
    "sneak_attack": "影袭", "spike_field": "地刺术", "swift_feet": "疾步", "swift_hands": "快手", "tank": "坦克",
    "taunt": "嘲讽", "ten_thousand_swords": "万剑诀", "thorns_aura": "荆棘光环", "thunder_call": "引雷",
    "thunder_strike": "天雷击", "tornado": "龙卷风", "transfusion": "生命输血", "triple_slash": "三重斩", "weaken": "虚弱术",
    "bow_red_burst": "赤焰爆裂", "bow_orange_rain": "橙焰箭雨", "bow_yellow_flash": "金光闪耀", "bow_green_poison": "翠毒箭",
    "bow_blue_ice": "寒冰箭", "bow_pink_cupid": "丘比特之箭", "bow_purple_weaken": "紫魇箭", "bow_black_hole": "黑洞箭",
    "bow_silver_pierce": "银月穿云", "bow_gold_holy": "圣光之弓", "god_hand": "神之手", "fenshen": "分身术", "taiji": "太极",
    "taiji_yin": "太极·阴", "sunder": "碎骨", "attack_high": "攻击精通", "meat_shield_high": "铁壁肉盾",
}


def num(x):
    """A data number: rounded to four places, written without a fraction when whole."""
    r = round(x, 4)
    return int(r) if r == int(r) else r


def percent(v):
    p = round(v * 100, 1)
    return ("%d" % p if p == int(p) else "%.1f" % p) + "%"


def ladder(table, rank):
    """A family table {stat: (value at rank 0, gain per rank)} at one rank."""
    return {k: num(v0 + step * rank) for k, (v0, step) in table.items()}


def tint(rgb, metallic=None, roughness=None):
    m = {"albedo": list(rgb)}
    if metallic is not None:
        m["metallic"] = metallic
    if roughness is not None:
        m["roughness"] = roughness
    return m


def entry(iid, name, desc, slot, model, base=None, growth=None, **extra):
    """One catalogue entry with its keys in one fixed order."""
    e = {"name": name, "desc": desc}
    if slot:
        e["slot"] = slot
    for key in ("anim", "stackable", "cooldown", "set", "skills", "drop_chance"):
        if key in extra:
            e[key] = extra.pop(key)
    if model:
        e["model"] = model if "/" in model else MODEL_FOLDER + model + ".glb"
    if "material" in extra:
        e["material"] = extra.pop("material")
    e["icon"] = ICON_FOLDER + iid + ".png"
    if base:
        e["base"] = base
    if growth:
        e["growth"] = growth
    assert not extra, extra
    return e


# ---- equipment outside the families -----------------------------------------------------

# id, slot, name, model, base, growth, description, extra keys
PLAIN_GEAR = [
    ("sword", "main", "铁剑", "sword", {"attack": 8, "melee_range": 0.2}, {"attack": 1.6},
     "冒险者最常用的铁剑，朴实耐用。", {}),
    ("spear", "main", "长矛", "spear", {"attack": 7, "melee_range": 0.8}, {"attack": 1.5},
     "杆长刃利的长矛，能在更远处刺中敌人。", {}),
    ("bow", "main", "猎弓", "bow", {"attack": 0, "range": 15}, {"attack": 1.4},
     "猎人惯用的短弓，只能搭配普通箭矢射击。", {"anim": "shoot"}),
    ("wood_bow", "main", "木弓", "wood_bow", {"attack": 5, "range": 15}, {"attack": 1.3},
     "削制简单的木弓，什么箭都能搭。", {"anim": "shoot"}),
    ("staff", "main", "木法杖", "staff", {"attack": 6, "magic_attack": 9, "mana": 20},
     {"attack": 1.0, "magic_attack": 1.8, "mana": 3},
     "学徒的木法杖，能稍稍增强魔力。", {}),
    ("ice_staff", "main", "冰霜法杖", "ice_staff", {"magic_attack": 11, "mana": 15}, {"magic_attack": 1.9, "mana": 2},
     "杖头凝着不化的寒冰，握持者能施放冰锥术。", {"skills": ["ice_cone"]}),
    ("smith_hammer", "main", "铁匠锤", "smith_hammer", {"attack": 11, "defense": 1}, {"attack": 1.8},
     "铁匠打铁用的重锤，抡起来也能砸晕敌人。", {"skills": ["heavy_blow"]}),
    ("glove", "sub", "施法手套", "glove", {"magic_attack": 5, "attack": 3, "attack_speed": 0.03}, {"magic_attack": 1.0},
     "缝着符文的手套，出招与施法都更灵活。", {}),
    ("shield_round", "sub", "圆盾", "shield_round", {"defense": 5, "hp": 20}, {"defense": 1.0, "hp": 4},
     "轻巧的木制圆盾，挡得住寻常刀剑。", {}),
    ("shield_rect", "sub", "方盾", "shield_rect", {"defense": 7, "hp": 15}, {"defense": 1.2, "hp": 3},
     "包铁的方形大盾，护住大半个身子。", {}),
    ("shield_fangtian", "sub", "方天盾", "shield_fangtian", {"defense": 9, "hp": 30, "thorns": 0.03},
     {"defense": 1.4, "hp": 5}, "将军的方天大盾，持盾者能嘲讽敌人。", {"skills": ["taunt"]}),
    ("arrows", "ammo", "箭矢", "arrows", {"attack": 2}, {"attack": 0.3},
     "一捆普通箭矢，猎弓只认它。", {"stackable": True}),
    ("wood_arrow", "ammo", "木箭", "wood_arrow", {"attack": 2}, {"attack": 0.25},
     "削尖的木箭，便宜好用。", {"stackable": True}),
    ("boots", "boots", "皮靴", "boots", {"defense": 2, "speed": 0.2}, {"defense": 0.5},
     "结实的皮靴，走远路不累。", {}),
    ("hat", "hat", "布帽", "hat", {"defense": 2, "hp": 10}, {"defense": 0.5, "hp": 3},
     "遮阳挡雨的布帽。", {}),
    ("armor_leather", "armor", "皮甲", "armor_leather", {"defense": 4, "hp": 20}, {"defense": 0.9, "hp": 5},
     "鞣制皮革缝成的轻甲。", {}),
    ("necklace", "accessory", "项链", "necklace", {"hp": 20, "mana": 10}, {"hp": 4, "mana": 2},
     "挂着护身石的项链，略微增强体魄。", {}),
    ("necklace_wisdom", "accessory", "智慧项链", "necklace_wisdom",
     {"mana": 25, "magic_attack": 4, "mana_regen": 0.1}, {"mana": 4, "magic_attack": 0.8},
     "学者佩戴的项链，让人思路清明。", {"skills": ["scholar"]}),
]
PLAIN_GEAR_DROP = 0.25
ARROW_DROP = 0.5

# ---- the warrior family -----------------------------------------------------------------

# Seven pieces per material, in set order. The id pattern takes {m} (the material word)
# or {sword} (the sword's own id). Every stat grows with the rank (values at rank 0 and
# the gain per rank), and each family shares one model tinted by the material.
WARRIOR_PIECES = [
    ("{sword}", "main", "{cn}剑", "gold_sword",
     {"attack": (10, 4), "crit": (0.02, 0.005)}, {"attack": (1.8, 0.15)}, "的单手剑，出手轻快。"),
    ("claymore_{m}", "main", "{cn}巨剑", "claymore_golden",
     {"attack": (13, 5), "melee_range": (0.4, 0.02)}, {"attack": (2.0, 0.18)}, "的双手巨剑，劈砍势大力沉。"),
    ("axe_double_{m}", "main", "{cn}双刃斧", "axe_double_golden",
     {"attack": (12, 4.5), "crit": (0.03, 0.005)}, {"attack": (1.9, 0.17)}, "的双刃战斧，挥舞间常有暴击。"),
    ("shield_{m}", "sub", "{cn}盾", "shield_golden",
     {"defense": (5, 2.5), "hp": (20, 10)}, {"defense": (1.0, 0.12), "hp": (4, 0.6)}, "的盾牌，挡得住正面的攻击。"),
    ("armor_{m}", "armor", "{cn}铠甲", "armor_golden",
     {"defense": (6, 3), "hp": (30, 15)}, {"defense": (1.2, 0.15), "hp": (6, 0.8)}, "的铠甲，护住全身要害。"),
    ("helmet_{m}", "hat", "{cn}头盔", "helmet_golden",
     {"defense": (3, 1.5), "hp": (15, 8)}, {"defense": (0.6, 0.08), "hp": (3, 0.4)}, "的头盔，护住头脸。"),
    ("boots_{m}", "boots", "{cn}战靴", "boots_golden",
     {"defense": (2, 1), "speed": (0.2, 0.05)}, {"defense": (0.4, 0.05)}, "的战靴，行军更加迅速。"),
]
# The pieces of WARRIOR_PIECES in the order the set catalogue lists them.
WARRIOR_SET_ORDER = (0, 3, 4, 5, 6, 1, 2)
# Drop chance of a rank-0 piece and how much rarer each rank is.
WARRIOR_DROP = (0.12, 0.01)

# Tier skills of each material, in ladder order: tier 3 (none for the three lowest sets) and tier 5.
WARRIOR_TIER_SKILLS = [
    (None, "coat_poison"), (None, "thorns_aura"), (None, "arc_slash"), ("full_armament", "triple_slash"),
    ("sneak", "swift_feet"), ("silence", "mana_aura"), ("bloodlust", "life_aura"), ("berserk", "backstab"),
    ("invincible", "execute"),
]
# The element each material wards off at tiers 2 and 4.
WARRIOR_ELEMENT = ["wind", "earth", "light", "fire", "water", "thunder", "fire", "dark", "light"]


def warrior_bonus(rank):
    """The four tiers of the warrior set of one rank. The stat bonuses shrink as the
    pieces grow: a low set has weaker pieces and a stronger bonus."""
    res_key = "elem_res_" + WARRIOR_ELEMENT[rank]
    res = num(0.06 - 0.005 * rank)
    t2 = {"hp_regen": num(5.5 - 0.5 * rank), "mana_regen": num(4.0 - 0.4 * rank), res_key: res,
          "speed": num(0.5 - 0.05 * rank), "attack_speed": num(0.08 - 0.005 * rank)}
    if rank == 3:
        # The golden set trades tier 3's regeneration for speed: tiers 2 and 3 make 0.7 together.
        t3 = {"mana_regen": num(1.6 - 0.15 * rank), "speed": num(0.7 - t2["speed"])}
    else:
        t3 = {"hp_regen": num(2.0 - 0.2 * rank), "mana_regen": num(1.6 - 0.15 * rank),
              "thorns_resist": num(0.2 - 0.02 * rank)}
    t4 = {"hp_pct": num(0.10 - 0.01 * rank), "defense_pct": num(0.08 - 0.005 * rank),
          "attack_pct": num(0.06 - 0.005 * rank), res_key: res}
    skill3, skill5 = WARRIOR_TIER_SKILLS[rank]
    return [(2, t2, []), (3, t3, [skill3] if skill3 else []), (4, t4, []), (5, {}, [skill5])]


# ---- the mage family --------------------------------------------------------------------

# Five pieces per colour, in set order; {c} is the colour id, {cn} its Chinese name.
MAGE_PIECES = [
    ("cape_{c}", "armor", "{cn}色法师披风", "cape",
     {"defense": (2, 0.8), "hp": (15, 6), "magic_attack": (4, 1.5), "magic_resist": (3, 1.2), "mana": (20, 8)},
     {"defense": (0.5, 0.05), "hp": (3, 0.4), "magic_attack": (0.9, 0.1), "magic_resist": (0.7, 0.07),
      "mana": (3, 0.4)}, "色的法师披风，织入了护身符文。"),
    ("mage_hat_{c}", "hat", "{cn}色法师帽", "mage_hat",
     {"magic_attack": (3, 1.2), "mana": (15, 6), "magic_resist": (2, 0.8)},
     {"magic_attack": (0.7, 0.08), "mana": (2.5, 0.3), "magic_resist": (0.5, 0.05)}, "色的尖顶法师帽，凝聚魔力。"),
    ("mage_glove_{c}", "sub", "{cn}色法师手套", "mage_glove",
     {"magic_attack": (5, 1.8), "attack_speed": (0.02, 0.003)}, {"magic_attack": (1.0, 0.1)},
     "色的法师手套，施法更加流畅。"),
    ("mage_necklace_{c}", "accessory", "{cn}色法师项链", "mage_necklace",
     {"mana": (20, 8), "mana_regen": (0.1, 0.03), "magic_attack": (2, 1)}, {"mana": (3, 0.4), "magic_attack": (0.5, 0.06)},
     "色的法师项链，缓缓回复法力。"),
    ("mage_boots_{c}", "boots", "{cn}色法师靴", "mage_boots",
     {"speed": (0.25, 0.03), "magic_resist": (2, 0.7), "mana": (10, 4)}, {"magic_resist": (0.4, 0.05), "mana": (2, 0.25)},
     "色的法师长靴，步伐轻盈。"),
]
MAGE_DROP = (0.12, 0.008)
# Tier 3 and tier 5 skills of each colour.
MAGE_TIER_SKILLS = [
    ("ignite", "meteor"), ("mana_feedback", "fire_field"), ("thunder_call", "lightning_chain"),
    ("poison_mist", "plague"), ("mana_shield", "ice_wall"), ("heal", "mass_heal"), ("mana_burn", "black_hole"),
    ("mana_drain", "life_drain"), ("skill_combo", "laser"), ("holy_light", "angel_light"),
]


def mage_bonus(rank):
    t2 = {"hp_regen": num(2.0 - 0.1 * rank), "mana_regen": num(4.0 - 0.2 * rank)}
    t3 = {"speed": num(0.3 - 0.015 * rank)}
    t4 = {"magic_resist_pct": num(0.08 - 0.004 * rank), "hp_pct": num(0.05 - 0.002 * rank),
          "attack_speed": num(0.06 - 0.003 * rank)}
    skill3, skill5 = MAGE_TIER_SKILLS[rank]
    return [(2, t2, []), (3, t3, [skill3]), (4, t4, []), (5, {}, [skill5])]


# ---- the bow family ---------------------------------------------------------------------

BOW_PIECES = [
    ("wood_bow_{c}", "main", "{cn}色木弓", "wood_bow",
     {"attack": (8, 3), "range": (15, 0), "crit": (0.02, 0.004)}, {"attack": (1.5, 0.12)},
     "色漆面的木弓，与同色木箭成套。", {"anim": "shoot"}),
    ("wood_arrow_{c}", "ammo", "{cn}色木箭", "wood_arrow",
     {"attack": (3, 1)}, {"attack": (0.3, 0.03)}, "色尾羽的木箭，与同色木弓成套。", {"stackable": True}),
]
BOW_DROP = (0.12, 0.008)
BOW_TIER_SKILLS = ["bow_red_burst", "bow_orange_rain", "bow_yellow_flash", "bow_green_poison", "bow_blue_ice",
                   "bow_pink_cupid", "bow_purple_weaken", "bow_black_hole", "bow_silver_pierce", "bow_gold_holy"]

# ---- colour families outside the sets ----------------------------------------------------

# Hats and trainers of the ten colours (the level ladder's colour series), and the
# coloured staffs and wands. Each family shares one model tinted by its colour.
COLOUR_FAMILIES = [
    ("helm_{c}", "hat", "{cn}色护盔", "helm",
     {"defense": (3, 1.2), "hp": (12, 6)}, {"defense": (0.6, 0.06), "hp": (3, 0.3)}, "色羽饰的护盔，结实又醒目。"),
    ("top_hat_{c}", "hat", "{cn}色礼帽", "top_hat",
     {"magic_attack": (2, 0.8), "mana": (12, 5), "crit": (0.01, 0.003)},
     {"magic_attack": (0.5, 0.05), "mana": (2, 0.2)}, "色的绅士礼帽，戴上后灵感迸发。"),
    ("frog_hat_{c}", "hat", "{cn}色青蛙帽", "frog_hat",
     {"hp": (15, 7), "hp_regen": (0.1, 0.05), "magic_resist": (2, 0.8)},
     {"hp": (3, 0.35), "magic_resist": (0.5, 0.05)}, "色的青蛙帽，憨态可掬，让人心情愉快。"),
    ("trainer_{c}", "boots", "{cn}色运动鞋", "trainer_boots",
     {"speed": (0.3, 0.04), "defense": (1, 0.6), "attack_speed": (0.01, 0.004)}, {"defense": (0.3, 0.04)},
     "色的轻便运动鞋，跑起来脚下生风。"),
    ("ice_staff_{c}", "main", "{cn}色冰霜法杖", "ice_staff",
     {"magic_attack": (12, 3.5), "mana": (15, 5), "elem_amp_water": (0.02, 0.005)},
     {"magic_attack": (2.0, 0.15), "mana": (2, 0.2)}, "色寒晶的冰霜法杖，冰系法术更加凌厉。"),
    ("magic_wand_{c}", "main", "{cn}色魔杖", "magic_wand",
     {"magic_attack": (10, 3), "mana_regen": (0.1, 0.02), "crit": (0.02, 0.003)}, {"magic_attack": (1.8, 0.14)},
     "色宝石的短魔杖，轻巧灵动。"),
]
COLOUR_FAMILY_DROP = (0.15, 0.01)

# ---- consumables --------------------------------------------------------------------------

# id, name, description, model, tint (or None), base, extra keys (drop chance and cooldown)
CONSUMABLES = [
    ("potion", "红药水", "红色的疗伤药水，喝下立刻恢复生命。", "potion", [0.9, 0.15, 0.15],
     {"heal": 60}, {"cooldown": 3.0, "drop_chance": 0.5}),
    ("potion_blue", "蓝药水", "蓝色的魔力药水，喝下立刻恢复法力。", "potion", [0.2, 0.4, 0.95],
     {"mana_restore": 40}, {"cooldown": 3.0, "drop_chance": 0.5}),
    ("potion_exp", "经验药水", "凝结了前人心得的药水，喝下获得大量经验。", "potion", [0.3, 0.85, 0.35],
     {"exp": 5000}, {"cooldown": 1.0, "drop_chance": 0.05}),
    ("backpack", "扩容背包", "缝在背包上的额外口袋，使用后背包多出 5 格。", "backpack", None,
     {"capacity_bonus": 5}, {"drop_chance": 0.02}),
    ("pet_egg", "宠物蛋", "不知会孵出什么的宠物蛋，孵化要付出一点生命。", "egg", [0.95, 0.9, 0.75],
     {"hp_cost": 10}, {"drop_chance": 0.05}),
    ("slime_egg", "史莱姆蛋", "软软的史莱姆蛋，必定孵出史莱姆。", "egg", [0.45, 0.85, 0.45],
     {"hp_cost": 10, "pet_type": "slime"}, {"drop_chance": 0.03}),
    ("slime_egg_gold", "金色史莱姆蛋", "闪着金光的史莱姆蛋，孵出的史莱姆悟性满格。", "egg", [1.0, 0.82, 0.35],
     {"hp_cost": 20, "pet_type": "slime", "aptitude": 100}, {"drop_chance": 0.005}),
    ("platformer_egg", "平台勇者蛋", "一蹦一跳的蛋，必定孵出平台勇者。", "egg", [0.95, 0.6, 0.25],
     {"hp_cost": 10, "pet_type": "platformer"}, {"drop_chance": 0.03}),
    ("pet_slot_scroll", "宠物栏扩展卷轴", "使用后宠物栏多容纳 3 只宠物。", "scroll", [0.95, 0.75, 0.4], None,
     {"drop_chance": 0.03}),
    ("pet_storage_scroll", "宠物仓库扩展卷轴", "使用后宠物仓库多寄存 3 只宠物。", "scroll", [0.6, 0.8, 0.95], None,
     {"drop_chance": 0.03}),
    ("battle_slot_token_2", "第二出战栏令牌", "解锁第二个宠物出战栏。", "token", [0.8, 0.82, 0.86], None,
     {"drop_chance": 0.01}),
    ("battle_slot_token_3", "第三出战栏令牌", "解锁第三个宠物出战栏，需先解锁第二栏。", "token", [1.0, 0.82, 0.35], None,
     {"drop_chance": 0.01}),
    ("pet_revive_potion", "宠物复活药水", "能让阵亡的宠物重新站起来，在宠物面板里使用。", "potion", [0.95, 0.55, 0.75],
     None, {"drop_chance": 0.05}),
    ("npc_revive_scene", "唤魂符·本地", "唤回本场景中倒下的唯一NPC。", "scroll", [0.75, 0.9, 1.0], None,
     {"cooldown": 10.0, "drop_chance": 0.05}),
    ("npc_revive_all", "唤魂符·全域", "唤回世界各处倒下的唯一NPC。", "scroll", [0.55, 0.7, 1.0], None,
     {"cooldown": 30.0, "drop_chance": 0.02}),
    ("return_scroll", "回城卷轴", "读完即可传送回登记的回城点。", "scroll", [0.9, 0.85, 0.6], None,
     {"drop_chance": 0.1}),
    ("random_teleport_scroll", "随机传送卷轴", "把你随机送到另一个场景的传送门旁。", "scroll", [0.7, 0.5, 0.9], None,
     {"drop_chance": 0.08}),
    ("skill_slot_unlock_scroll", "技能格解封卷轴", "解封一个自动战斗技能格。", "scroll", [0.4, 0.85, 0.8], None,
     {"drop_chance": 0.02}),
    ("passive_slot_scroll", "被动技能格扩展卷轴", "被动技能装备格永久 +1。", "scroll", [0.85, 0.4, 0.6], None,
     {"drop_chance": 0.02}),
    ("soul_crystal_lamp", "魂晶灯", "封着一缕魂火的灯，点亮后可多交换一次角色。", "soul_crystal_lamp", None,
     {"char_swap": 1}, {"drop_chance": 0.01}),
    # The four forging materials: bosses carry them, and each drops now and then.
    ("moon_shard", "月光碎片", "铁匠用它把装备重铸到你的等级，并重掷属性。", "moon_shard", None, None,
     {"drop_chance": 0.06}),
    ("rune_stone", "符文石", "铁匠用它强化装备，成功时一项属性提升 10%。", "rune_stone", None, None,
     {"drop_chance": 0.06}),
    ("socket_stone", "打孔石", "铁匠用它给装备开宝石孔，失败可能损坏装备。", "socket_stone", None, None,
     {"drop_chance": 0.06}),
    ("rainbow_gem", "彩虹宝石", "镶进空宝石孔，随机获得一种元素加成。", "rainbow_gem", None, None,
     {"drop_chance": 0.06}),
]

# ---- skill books ------------------------------------------------------------------------

# Every skill a book teaches, in catalogue order. Books drop rarely; the rare ones are listed
# with their own chance, and a chance of 0 keeps a book out of every drop and out of the
# forge's pool (it only comes as a reward).
BOOK_SKILLS = [
    "fireball", "ice_cone", "ice_wall", "lightning_chain", "meteor", "fire_field", "poison_mist", "tornado",
    "earthquake", "laser", "spike_field", "black_hole", "thunder_strike", "arc_slash", "triple_slash",
    "backstab", "mugging", "sneak_attack", "repel_wave", "heal", "great_heal", "mass_heal", "holy_light",
    "angel_light", "cleanse", "mana_shield", "ally_shield", "blink", "sneak", "taunt", "weaken", "slow",
    "silence", "lost", "forbid_heal", "plague", "life_drain", "mana_drain", "mana_burn", "mana_gift",
    "transfusion", "defensive_stance", "bloodlust", "berserk", "invincible", "execute", "full_armament",
    "refresh", "self_destruct", "guard_fire_ball", "guard_thunder_ball", "guard_poison_ball", "gold_sword_guard",
    "greatsword_art", "ten_thousand_swords", "rift",
    "attack_up", "defense_up", "hp_up", "mana_up", "magic_up", "magic_resist_up", "crit_up", "crit_damage_up",
    "crit_resist_up", "crit_reduce_up", "swift_feet", "swift_hands", "eagle_eye", "dexterous_hands",
    "heavy_blow", "last_stand", "revive", "mana_destroy", "thunder_call", "mana_feedback", "skill_combo",
    "ignite", "samadhi_fire", "coat_poison", "poison_immunity", "lifesteal_aura", "thorns_aura", "mana_aura",
    "life_aura", "reckless", "scholar", "phys_tank", "magic_tank", "tank", "glass_cow",
    "god_hand", "fenshen", "taiji", "taiji_yin",
] + BOW_TIER_SKILLS + ["sunder", "attack_high", "meat_shield_high"]
BOOK_DROP = 0.08
BOOK_RARE_DROP = {
    "god_hand": 0.01,
    "fenshen": 0.03, "taiji": 0.03, "taiji_yin": 0.03,
    "sunder": 0.05, "attack_high": 0.05, "meat_shield_high": 0.05,
    "revive": 0.0, "refresh": 0.0, "invincible": 0.0,
}
BOOK_RARE_DROP.update({s: 0.05 for s in BOW_TIER_SKILLS})

# ---- town buildings -----------------------------------------------------------------------

# Each building: id, name, description, and what the building catalogue
# (data/build_items.json) adds to the item. Footprints follow the proportions of the
# building's model box, because the model is scaled uniformly to fit its footprint: a
# wall footprint longer than its model leaves gaps between joined walls. House doors
# and the hall's door stand outside their footprints, so a citizen at the door is not
# inside the house; the hall's return point (door + 1.5 m) lies outside its town-panel
# trigger (footprint + 5 m) at every 45-degree turn, so arriving there by a return
# scroll does not open the panel.
BUILDINGS = [
    ("lord_manor", "城主府", "城镇的中心，放下它才算建起一座城，回城点也随之落在府门前。",
     {"footprint": [8.0, 3.2], "height": 6.8, "hp": 60000, "defense": 50, "door_offset": [0.0, 5.1],
      "category": "decor", "is_city_hall": True, "unique": True}),
    ("wall_stone", "石墙", "坚固的石砌城墙，可以首尾相连。",
     {"footprint": [2.05, 0.6], "height": 2.0, "hp": 1200, "defense": 30, "grid_step": 0.5, "category": "wall"}),
    ("wall_wood", "木栅栏", "削尖木桩围成的栅栏，造价低廉。",
     {"footprint": [2.1, 0.38], "height": 2.1, "hp": 600, "defense": 15, "grid_step": 0.5, "category": "wall"}),
    ("gate_stone", "石门", "嵌在城墙里的石门，自己人来时会打开。",
     {"footprint": [3.85, 1.05], "height": 3.3, "hp": 1500, "defense": 35, "grid_step": 0.5, "gate": True,
      "category": "wall"}),
    ("house_small", "小屋", "住得下一位居民的小屋。",
     {"footprint": [2.8, 2.4], "height": 2.8, "hp": 800, "defense": 5, "pop_capacity": 1,
      "door_offset": [0.0, 2.2], "category": "house"}),
    ("house_medium", "民居", "住得下两位居民的民居。",
     {"footprint": [3.5, 3.0], "height": 3.5, "hp": 1200, "defense": 8, "pop_capacity": 2,
      "door_offset": [0.0, 2.6], "category": "house"}),
    ("house_large", "大宅", "宽敞的大宅，能住下更多居民。",
     {"footprint": [4.55, 3.9], "height": 4.5, "hp": 2000, "defense": 10, "pop_capacity": 4,
      "door_offset": [0.0, 3.2], "category": "house"}),
    ("lamp_post", "路灯", "照亮街道的路灯，只作装饰。",
     {"footprint": [0.4, 0.4], "height": 2.5, "hp": 300, "grid_step": 0.5, "blocking": False, "category": "decor"}),
]


def build_building_file():
    return {iid: dict(values) for iid, _, _, values in BUILDINGS}


# ---- shops ------------------------------------------------------------------------------

# The blacksmith sells the plain gear at a markup on the item's value; goods are only
# ever appended, because the player's purchase counters are kept by position.
BLACKSMITH_GOODS = ["sword", "spear", "bow", "staff", "glove", "shield_round", "armor_leather", "boots", "hat",
                    "necklace"]
BLACKSMITH_MARKUP = 1.5

# Fixed goods: (type, price, count, lifetime limit).
HUNTER_GOODS = [("potion", 50, 1, 0), ("potion_blue", 40, 1, 0), ("arrows", 20, 10, 0), ("pet_egg", 5000, 1, 10),
                ("arrows", 2000, 1000, 0)]
PET_KEEPER_GOODS = [("pet_storage_scroll", 800, 1, 2), ("potion", 50, 1, 0), ("pet_revive_potion", 300, 1, 0),
                    ("pet_slot_scroll", 800, 1, 2)]
GREEN_LORD_GOODS = [("return_scroll", 100, 1, 0), ("random_teleport_scroll", 150, 1, 0), ("backpack", 3000, 1, 0)]

# The value of an item at level 1, by the catalogue's own price rule; shop prices are
# checked against it so that no good sells back for more than it cost.
PRICE_BASE = 20.0
PRICE_SKILL_BONUS = 120.0
PRICE_WEIGHTS = {
    "attack": 8.0, "defense": 8.0, "magic_attack": 8.0, "magic_resist": 6.0, "hp": 1.5, "mana": 1.2,
    "mana_regen": 100.0, "hp_regen": 100.0, "melee_range": 30.0, "range": 4.0, "speed": 60.0,
    "lifesteal": 300.0, "thorns": 200.0, "crit": 400.0, "crit_damage": 200.0, "crit_resist": 300.0,
    "crit_reduce": 200.0, "attack_speed": 200.0, "heal": 2.0, "mana_restore": 2.0, "capacity_bonus": 50.0,
}
RECYCLE_RATE, CONSUME_RECYCLE_RATE = 0.5, 0.25


def base_price(e):
    if e.get("slot") == "build":
        return 0
    p = PRICE_BASE
    for k, v in e.get("base", {}).items():
        if not isinstance(v, str):
            p += float(v) * PRICE_WEIGHTS.get(k, 0.0)
    if e.get("skills"):
        p += PRICE_SKILL_BONUS
    if e.get("slot") == "ammo":
        p *= 0.05
    return max(1, int(math.floor(p + 0.5)))


# ---- building the files -------------------------------------------------------------------


def build_catalogue():
    items = {}

    def add(iid, e):
        assert iid not in items, iid
        items[iid] = e

    for iid, slot, name, model, base, growth, desc, extra in PLAIN_GEAR:
        drop = ARROW_DROP if slot == "ammo" else PLAIN_GEAR_DROP
        add(iid, entry(iid, name, desc, slot, model, base, growth, drop_chance=drop, **extra))

    sets = {}
    for rank, (m, sword, cn, made, rgb, metallic, roughness) in enumerate(MATERIALS):
        set_id = m + "_set"
        pieces = []
        for pattern, slot, name, model, base, growth, desc in WARRIOR_PIECES:
            iid = pattern.format(m=m, sword=sword)
            pieces.append(iid)
            add(iid, entry(iid, name.format(cn=cn), made + desc, slot, model, ladder(base, rank), ladder(growth, rank),
                           set=set_id, drop_chance=num(WARRIOR_DROP[0] - WARRIOR_DROP[1] * rank),
                           material=tint(rgb, metallic, roughness)))
        # A set lists its one-handed kit first (sword, shield, armour, helmet, boots), then the
        # two-handed weapons: a quest that asks for the first five pieces asks for one outfit.
        pieces = [pieces[i] for i in WARRIOR_SET_ORDER]
        sets[set_id] = ("【%s套装】" % ("木制" if m == "wood" else cn), pieces, warrior_bonus(rank))

    for rank, (c, cn, rgb) in enumerate(COLOURS):
        set_id = c + "_mage_set"
        pieces = []
        for pattern, slot, name, model, base, growth, desc in MAGE_PIECES:
            iid = pattern.format(c=c)
            pieces.append(iid)
            add(iid, entry(iid, name.format(cn=cn), cn + desc, slot, model, ladder(base, rank), ladder(growth, rank),
                           set=set_id, drop_chance=num(MAGE_DROP[0] - MAGE_DROP[1] * rank), material=tint(rgb)))
        sets[set_id] = ("【%s色法师套装】" % cn, pieces, mage_bonus(rank))

    for rank, (c, cn, rgb) in enumerate(COLOURS):
        set_id = "bow_%s_set" % c
        pieces = []
        for pattern, slot, name, model, base, growth, desc, extra in BOW_PIECES:
            iid = pattern.format(c=c)
            pieces.append(iid)
            add(iid, entry(iid, name.format(cn=cn), cn + desc, slot, model, ladder(base, rank), ladder(growth, rank),
                           set=set_id, drop_chance=num(BOW_DROP[0] - BOW_DROP[1] * rank), material=tint(rgb),
                           **dict(extra)))
        sets[set_id] = ("【%s色弓箭套装】" % cn, pieces, [(2, {}, [BOW_TIER_SKILLS[rank]])])

    for pattern, slot, name, model, base, growth, desc in COLOUR_FAMILIES:
        for rank, (c, cn, rgb) in enumerate(COLOURS):
            iid = pattern.format(c=c)
            add(iid, entry(iid, name.format(cn=cn), cn + desc, slot, model, ladder(base, rank), ladder(growth, rank),
                           drop_chance=num(COLOUR_FAMILY_DROP[0] - COLOUR_FAMILY_DROP[1] * rank), material=tint(rgb)))

    for iid, name, desc, model, rgb, base, extra in CONSUMABLES:
        keys = dict(extra)
        if rgb:
            keys["material"] = tint(rgb)
        add(iid, entry(iid, name, desc, "consume", model, base, None, stackable=True, **keys))

    for skill in BOOK_SKILLS:
        iid = "skill_book_" + skill
        cn = SKILL_CN[skill]
        add(iid, entry(iid, cn + "技能书", "记载着「%s」的秘籍，阅读后即可习得。" % cn, "consume", "skill_book",
                       {"skill_id": skill}, None, stackable=True, drop_chance=BOOK_RARE_DROP.get(skill, BOOK_DROP)))

    for iid, name, desc, _ in BUILDINGS:
        add(iid, entry(iid, name, desc, "build", TOWN_MODEL_FOLDER + iid + ".glb", stackable=True))

    return items, sets


STAT_TEXT = {
    "hp_regen": ("回血", "/秒"), "mana_regen": ("回魔", "/秒"), "speed": ("移速", ""),
}
PCT_TEXT = {
    "attack_speed": "攻速", "thorns_resist": "反伤抗性", "hp_pct": "生命上限", "defense_pct": "防御",
    "attack_pct": "攻击", "magic_resist_pct": "魔抗",
}


def tier_desc(stats, skills):
    parts = []
    for k, v in stats.items():
        if k in STAT_TEXT:
            label, unit = STAT_TEXT[k]
            parts.append("%s +%s%s" % (label, v, unit))
        elif k in PCT_TEXT:
            parts.append("%s +%s" % (PCT_TEXT[k], percent(v)))
        elif k.startswith("elem_res_"):
            parts.append("%s抗性 +%s" % (ELEMENT_CN[k[len("elem_res_"):]], percent(v)))
        else:
            raise KeyError(k)
    parts += ["习得「%s」" % SKILL_CN[s] for s in skills]
    return "，".join(parts)


def build_set_file(sets):
    out = {}
    for set_id, (name, pieces, tiers) in sets.items():
        s = {"name": name, "pieces": pieces}
        for n, stats, skills in tiers:
            tier = {}
            if stats:
                tier["base"] = stats
            if skills:
                tier["skills"] = skills
            tier["desc"] = tier_desc(stats, skills)
            s["bonus_%d" % n] = tier
        out[set_id] = s
    return out


def good(type_id, price, count=1, limit=0):
    g = {"type": type_id, "price": price}
    if count != 1:
        g["count"] = count
    if limit:
        g["buy_limit"] = limit
    return g


def build_shop_file(items):
    smith = []
    for t in BLACKSMITH_GOODS:
        smith.append(good(t, int(math.ceil(base_price(items[t]) * BLACKSMITH_MARKUP / 10.0)) * 10))
    shops = {
        "hunter": {"title": "老猎人的小摊", "goods": [good(*g) for g in HUNTER_GOODS], "recycle_rate": RECYCLE_RATE,
                   "unlock_quest": "hunter_mushnub_boss"},
        "blacksmith": {"title": "铁匠铺", "goods": smith, "recycle_rate": RECYCLE_RATE},
        "pet_keeper": {"title": "宠物管家的货架", "goods": [good(*g) for g in PET_KEEPER_GOODS],
                       "recycle_rate": RECYCLE_RATE},
        "green_city_lord": {"title": "绿缘城主的商队", "goods": [good(*g) for g in GREEN_LORD_GOODS],
                            "recycle_rate": RECYCLE_RATE},
    }
    # Selling back never pays: every price is above what the best-paying shop gives for the goods.
    def paid_back(shop, e):
        consume = e.get("slot") == "consume"
        rate = shop.get("consume_recycle_rate", CONSUME_RECYCLE_RATE) if consume else shop.get("recycle_rate", RECYCLE_RATE)
        return math.floor(base_price(e) * min(1.0, max(0.0, rate)))

    for giver, shop in shops.items():
        for g in shop["goods"]:
            best = max(paid_back(other, items[g["type"]]) for other in shops.values())
            assert g["price"] > g.get("count", 1) * best, (giver, g)
    return {"shops": shops}


def write_json(path, value):
    text = json.dumps(value, ensure_ascii=False, indent="\t") + "\n"
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "data"), help="folder to write the three files into")
    out = os.path.normpath(parser.parse_args().out)
    os.makedirs(out, exist_ok=True)

    items, sets = build_catalogue()
    write_json(os.path.join(out, "equipment.json"), items)
    write_json(os.path.join(out, "equipment_sets.json"), build_set_file(sets))
    write_json(os.path.join(out, "shop.json"), build_shop_file(items))
    write_json(os.path.join(out, "build_items.json"), build_building_file())
    print("wrote %d items, %d sets and 4 shops under %s" % (len(items), len(sets), out))


if __name__ == "__main__":
    main()
