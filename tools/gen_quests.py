#!/usr/bin/env python3
"""Writes the game's quest data, data/quests.json, from the plan below (standard library only).

The hand-written quests stand whole in the plan; the long kill lines are lists of
monster ids, whose count and reward follow the monster's rank and whose texts come
from one template with the monster's name; the apprentice knight's line is written
from its level step. The file keeps play order: the quests appear as the player
meets them.

Before writing, the plan is checked against the rules that keep a quest from
trapping the player, and the program stops naming the broken rule and the quest:
a daily quest's giver gives no blocking quest (a daily reset would be refused); no
quest is the `next` of two quests and no line loops; every kill target is a monster
that spawns in some scene of data/monster_scenes.json; every item type and set
exists; only the manor grant asks for gold; every quest has a name, a giver, a
giver name, a summary and "offer" and "done" lines.

The output is the same bytes on every run. Usage: tools/gen_quests.py [--out DIR]
(DIR defaults to the repository's data/ folder; the checks read the data folder
next to this script).
"""

import argparse
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "data"))

# ---- rewards ------------------------------------------------------------------------------


def item(type_id, count=1, gold=0, exp=0):
    r = {"type": type_id, "count": count}
    if gold:
        r["gold"] = gold
    if exp:
        r["exp"] = exp
    return r


def gold(count):
    return {"type": "gold", "count": count}


def experience(count, gold=0):
    r = {"type": "experience", "count": count}
    if gold:
        r["gold"] = gold
    return r


def kill(target, count=1, label=None, **extra):
    o = {"kind": "kill", "target": target, "count": count}
    if label:
        o["label"] = label
    o.update(extra)
    return o


def talk(offer, progress, ready, done, **more):
    d = {"offer": offer, "progress": progress, "ready": ready, "done": done}
    d.update(more)
    return d


# ---- the hand-written quests, in play order -----------------------------------------------
# Each entry: (quest id, definition without giver_name; the giver's name is the giver's
# character name from data/npc_types.json unless the definition names one).

HUNTER_TUTORIALS = [
    ("hunter_naming", {
        "name": "报上名来", "giver": "hunter", "auto": True,
        "summary": "告诉老猎人你的名字",
        "desc": "老猎人想知道该怎么称呼你。",
        "objective": {"kind": "rename", "label": "起一个名字"},
        "reward": {"exp": 50},
        "dialogue": talk(["年轻人，醒了？先告诉我，你叫什么名字？"],
                         ["想好名字了吗？"],
                         ["好名字！"],
                         ["记住了，以后营地里的人都这么叫你。"]),
    }),
    ("hunter_talent", {
        "name": "天赋初识", "giver": "hunter", "auto": True,
        "summary": "打开技能面板看看自己的天赋",
        "desc": "每个人都有自己的天赋，打开技能面板瞧一瞧。",
        "objective": {"kind": "open_skill", "label": "打开技能面板"},
        "reward": item("potion", 3, gold=20),
        "dialogue": talk(["光有名字可不够，打开技能面板，看看你的天赋。"],
                         ["技能面板就在屏幕边上，打开看看。"],
                         ["看过了？天赋会随着你成长。"],
                         ["天赋用好了，打猎事半功倍。"],
                         ready_yes=["看过了？很好，天赋点记得分配。"],
                         ready_no=["还没分配天赋点？回头记得去看看。"]),
    }),
    ("hunter_quickbar", {
        "name": "趁手的家伙", "giver": "hunter", "auto": True,
        "summary": "把一个物品或技能放进快捷栏",
        "desc": "把常用的药水或技能拖进快捷栏，打起来才不手忙脚乱。",
        "objective": {"kind": "bind_quick", "label": "设置快捷栏"},
        "reward": item("potion", 3, gold=20),
        "dialogue": talk(["药水和技能要放在顺手的地方，拖一个进快捷栏试试。"],
                         ["拖一个物品或技能到快捷栏上。"],
                         ["这样就顺手多了。"],
                         ["快捷栏用熟了，关键时刻能救命。"]),
    }),
    ("hunter_settings", {
        "name": "看看设置", "giver": "hunter", "auto": True,
        "summary": "打开设置面板",
        "desc": "画面、声音和操作都能在设置里调整。",
        "objective": {"kind": "open_settings", "label": "打开设置"},
        "reward": item("potion", 3, gold=20),
        "dialogue": talk(["觉得哪里不顺手，就去设置里调一调。"],
                         ["设置面板打开看看。"],
                         ["调好了？那就出发吧。"],
                         ["准备妥当，去林子里活动活动筋骨吧。"]),
    }),
]

# The hunter's line before its appended kill links, linked in this order.
HUNTER_LINE = [
    ("hunter_chicken", {
        "name": "猎人的委托", "giver": "hunter",
        "summary": "去营地边上抓一只小鸡",
        "desc": "老猎人要试试你的身手：先从营地边的小鸡开始。",
        "objective": kill("chicken", 1, "小鸡"),
        "reward": item("sword", 1, gold=30),
        "dialogue": talk(["营地边上有小鸡乱跑，去抓一只来，让我看看你的身手。"],
                         ["小鸡就在营地附近。"],
                         ["不错嘛！这把剑给你。"],
                         ["有了剑，就能对付更大的猎物了。"]),
    }),
    ("hunter_cat", {
        "name": "野猫出没", "giver": "hunter",
        "summary": "赶走营地附近的三只小猫",
        "objective": kill("cat", 3, "小猫"),
        "reward": item("potion", 5, gold=40),
        "dialogue": talk(["野猫总来偷腊肉，去赶走三只。"],
                         ["还有野猫在附近转悠。"],
                         ["腊肉保住了！"],
                         ["营地清静多了。"]),
    }),
    ("hunter_pigeon", {
        "name": "鸽群作乱", "giver": "hunter",
        "summary": "击退五只鸽子",
        "objective": kill("pigeon", 5, "鸽子"),
        "reward": experience(100, gold=60),
        "dialogue": talk(["鸽子把晒的粮食啄得一地都是，去收拾五只。"],
                         ["鸽子还在啄粮食。"],
                         ["干得好，这些经验够你长进了。"],
                         ["粮食总算晒得安稳。"]),
    }),
    ("hunter_slime", {
        "name": "绿色的麻烦", "giver": "hunter",
        "summary": "清理五只绿史莱姆",
        "objective": kill("green_blob", 5, "绿史莱姆"),
        "reward": item("return_scroll", 2, gold=80),
        "dialogue": talk(["林边冒出了绿史莱姆，黏糊糊的，去清理五只。"],
                         ["史莱姆还在林边蹦跶。"],
                         ["辛苦了，回城卷轴拿着，走远了用得上。"],
                         ["林边干净多了。"]),
    }),
    ("hunter_level5", {
        "name": "磨砺五级", "giver": "hunter",
        "summary": "把等级提升到 5 级",
        "desc": "林子深处的猎物更凶，先练到 5 级再说。",
        "objective": {"kind": "reach_level", "level": 5, "label": "达到等级 5"},
        "reward": experience(200, gold=100),
        "dialogue": talk(["再往深处走太危险，先练到 5 级。"],
                         ["还差一点，多打几只猎物。"],
                         ["5 级了！可以接更难的活了。"],
                         ["有点猎人的样子了。"]),
    }),
    ("hunter_pink_slime", {
        "name": "粉色的麻烦", "giver": "hunter",
        "summary": "清理八只粉史莱姆",
        "objective": kill("pink_blob", 8, "粉史莱姆"),
        "reward": item("potion", 5, gold=120),
        "dialogue": talk(["粉史莱姆比绿的更难缠，去清理八只。"],
                         ["粉史莱姆还没清完。"],
                         ["好样的！"],
                         ["这片林子安全多了。"]),
    }),
    ("hunter_level10", {
        "name": "磨砺十级", "giver": "hunter",
        "summary": "把等级提升到 10 级",
        "desc": "蘑菇林里的家伙不好惹，练到 10 级再去。",
        "objective": {"kind": "reach_level", "level": 10, "label": "达到等级 10"},
        "reward": item("backpack", 1, gold=150),
        "dialogue": talk(["蘑菇林里的东西会变异，练到 10 级再去。"],
                         ["还没到 10 级，别急。"],
                         ["10 级了，这个背包给你，能多装点战利品。"],
                         ["准备好了就去蘑菇林。"]),
    }),
    ("hunter_mushnub", {
        "name": "变异的蘑菇", "giver": "hunter",
        "summary": "击杀十只进化蘑菇仔",
        "objective": kill("mushnub_evolved", 10, "进化蘑菇仔"),
        "reward": gold(200),
        "dialogue": talk(["蘑菇仔变异了，去打掉十只进化蘑菇仔。"],
                         ["进化蘑菇仔还在林子里。"],
                         ["干得漂亮，这些金币是你的。"],
                         ["变异的源头还在，得找到它们的首领。"]),
    }),
    ("hunter_mushnub_boss", {
        "name": "蘑菇首领", "giver": "hunter",
        "summary": "击败进化蘑菇仔首领",
        "desc": "击败它之后，老猎人的小摊就为你开张。",
        "objective": kill("mushnub_evolved_boss", 1, "进化蘑菇仔首领"),
        "reward": item("gold_sword", 1, gold=300),
        "dialogue": talk(["变异的源头是进化蘑菇仔首领，打败它！"],
                         ["首领还在蘑菇林深处。"],
                         ["你做到了！这把黄金剑归你，我的小摊也随时为你开张。"],
                         ["有空来我的小摊看看。"]),
    }),
]

# The hunter's appended kill links: (quest id, monster id).
HUNTER_KILLS = [
    ("hunter_k_birb", "birb"),
    ("hunter_k_mushnub", "mushnub"),
    ("hunter_k_mushnub_big", "mushnub_big"),
    ("hunter_k_mushnub_elite", "mushnub_elite"),
    ("hunter_k_mushnub_boss", "mushnub_boss"),
    ("hunter_k_evolved_big", "mushnub_evolved_big"),
    ("hunter_k_evolved_elite", "mushnub_evolved_elite"),
    ("hunter_k_king", "mushroom_king"),
    ("hunter_k_king_elite", "mushroom_king_elite"),
    ("hunter_k_king_boss", "mushroom_king_boss"),
]

# The pet keeper's first ten links: (quest id, objective, item reward, name, summary, offer line).
PET_KEEPER_LINE = [
    ("pk_chicken_elite", kill("chicken_elite", 3, "精英小鸡"), item("pet_egg"),
     "精英小鸡", "击败三只精英小鸡", "精英小鸡可凶了，打败三只，我送你一颗宠物蛋。"),
    ("pk_chicken_king", kill("chicken_boss", 1, "小鸡首领"), item("pet_egg"),
     "小鸡首领", "击败小鸡首领", "小鸡首领在林子里称王称霸，去教训它。"),
    ("pk_hatch", {"kind": "hatch_pet", "label": "孵化宠物蛋"}, item("potion_exp", 3),
     "孵化宠物", "孵化一颗宠物蛋", "在背包里用掉一颗宠物蛋，就能孵出宠物。"),
    ("pk_deploy", {"kind": "summon_pet", "label": "宠物出战"}, item("pet_revive_potion"),
     "并肩作战", "让一只宠物出战", "把宠物放进出战栏，它就会跟着你战斗。"),
    ("pk_pet_equip", {"kind": "pet_equip", "label": "给宠物穿装备"}, item("potion_exp", 3),
     "宠物的行头", "给宠物穿上一件装备", "宠物也能穿装备，给它穿一件试试。"),
    ("pk_pet_level5", {"kind": "pet_reach_level", "level": 5, "label": "宠物达到 5 级"}, item("pet_egg"),
     "宠物成长", "把一只宠物培养到 5 级", "带着宠物多打几场，让它长到 5 级。"),
    ("pk_pet_skill", {"kind": "pet_learn_skill", "label": "宠物学技能"}, item("potion_exp", 5),
     "宠物学艺", "让宠物学习一次技能", "给宠物用一本技能书，它能学会新本事。"),
    ("pk_synth", {"kind": "pet_synth", "label": "宠物合成"}, item("pet_egg", 2),
     "合二为一", "完成一次宠物合成", "两只宠物合成，能让它更强。"),
    ("pk_expand_wh", {"kind": "expand_warehouse", "label": "扩展宠物栏"}, item("pet_storage_scroll"),
     "更大的宠物栏", "把宠物栏扩展到 24 格以上", "宠物多了住不下，用扩展卷轴把宠物栏扩一扩。"),
    ("pk_expand_storage", {"kind": "expand_storage", "label": "扩展宠物仓库"}, item("pet_egg", 2),
     "更大的仓库", "把宠物仓库扩展到 24 格以上", "仓库也扩一扩，寄存的宠物才放得下。"),
]

PK_SLOT2 = ("pk_slot2", {
    "name": "第二出战栏", "giver": "pet_keeper", "chain": True,
    "summary": "完成六环考验，解锁第二出战栏",
    "desc": "宠物管家要看看你配不配带两只宠物出战。",
    "stages": [
        {"label": "第一环：精英绿史莱姆", "hint": "绿缘城郊的精英绿史莱姆",
         "objective": kill("green_blob_elite", 10, "精英绿史莱姆"),
         "lines": ["先去打十只精英绿史莱姆。"]},
        {"label": "第二环：双线作战", "hint": "精英粉史莱姆和精英小猫各十只",
         "objective": {"kind": "kill_multi", "label": "双线作战", "kills": [
             {"target": "pink_blob_elite", "count": 10, "label": "精英粉史莱姆"},
             {"target": "cat_elite", "count": 10, "label": "精英小猫"}]},
         "lines": ["精英粉史莱姆和精英小猫，各打十只。"]},
        {"label": "第三环：粉史莱姆首领", "hint": "粉史莱姆首领",
         "objective": kill("pink_blob_boss", 1, "粉史莱姆首领"),
         "lines": ["最后一场硬仗：粉史莱姆首领。"]},
        {"label": "第四环：白银套装", "hint": "白银剑、白银盾、白银铠甲、白银头盔、白银战靴",
         "objective": {"kind": "turn_in_set", "set": "silver_set", "count": 5, "label": "上交白银套装"},
         "lines": ["拿一套白银装备来：剑、盾、铠甲、头盔、战靴各一件。"]},
        {"label": "第五环：黄金套装", "hint": "黄金剑、黄金盾、黄金铠甲、黄金头盔、黄金战靴",
         "objective": {"kind": "turn_in_set", "set": "golden_set", "count": 5, "label": "上交黄金套装"},
         "lines": ["再来一套黄金装备，五件。"]},
        {"label": "第六环：+10 宠物", "hint": "合成到 +10 的宠物一只",
         "objective": {"kind": "turn_in_pet", "min_synth": 10, "label": "上交一只 +10 宠物"},
         "lines": ["最后，交给我一只合成到 +10 的宠物。"]},
    ],
    "reward": {},
    "final_reward": item("battle_slot_token_2"),
    "dialogue": talk(["想带两只宠物出战？先过我这六环考验。"],
                     ["考验还没完成，加油。"],
                     ["六环都过了！第二出战栏令牌拿去。"],
                     ["两只宠物一起上，威力大不一样。"]),
})

# The pet keeper's kill line after the second battle slot: monster ids, in order.
PET_KEEPER_KILLS = [
    "ghost", "ghost_big", "ghost_elite", "ghost_boss",
    "orc", "orc_big", "orc_elite", "orc_boss",
    "ghost_skull", "ghost_skull_big", "ghost_skull_elite", "ghost_skull_boss",
    "goleling", "goleling_big", "goleling_elite", "goleling_boss",
    "demon", "demon_big", "demon_elite", "demon_boss",
    "fish", "fish_big", "fish_elite",
]

# The apprentice knight's line: from this level to that one, one quest per step.
APPRENTICE_LEVELS = (5, 35, 5)

LORD_QUESTS = [
    ("guide_1", {
        "name": "城主的见面礼", "giver": "green_city_lord",
        "summary": "清理城外的巨型绿史莱姆",
        "desc": "绿缘城主想看看新来的冒险者有几分本事。",
        "objective": kill("green_blob_big", 5, "巨型绿史莱姆"),
        "reward": item("random_teleport_scroll", 10),
        "extra_rewards": [{"type": "return_scroll", "count": 1}],
        "dialogue": talk(["新来的冒险者？城外的巨型绿史莱姆挡了商路，去清理五只。"],
                         ["商路还没通。"],
                         ["商路通了！这些传送卷轴送你，另外再送一张回城卷轴。"],
                         ["绿缘城欢迎你。"]),
    }),
    ("guide_2", {
        "name": "说走就走", "giver": "green_city_lord",
        "summary": "用一张随机传送卷轴",
        "objective": {"kind": "use_item", "target": "random_teleport_scroll", "count": 1, "label": "使用随机传送卷轴"},
        "reward": item("potion", 5, gold=200),
        "dialogue": talk(["传送卷轴会把你带到随机的地方，用一张试试。"],
                         ["卷轴在背包里，用一张。"],
                         ["去过的地方越多，见识越广。"],
                         ["世界很大，多走走。"]),
    }),
    ("guide_3", {
        "name": "回家的路", "giver": "green_city_lord",
        "summary": "用一张回城卷轴",
        "objective": {"kind": "use_item", "target": "return_scroll", "count": 1, "label": "使用回城卷轴"},
        "reward": item("return_scroll", 3, gold=300),
        "dialogue": talk(["走远了就用回城卷轴，记得先登记回城点。"],
                         ["用一张回城卷轴。"],
                         ["很好，迷路了也不怕。"],
                         ["有事随时回来找我。"]),
    }),
    ("maple_patrol", {
        "name": "枫叶城的旋风", "giver": "maple_city_lord",
        "summary": "击退十五只旋风精",
        "objective": kill("hywirl", 15, "旋风精"),
        "reward": item("rune_stone", 2, gold=800),
        "dialogue": talk(["旋风精把枫叶都卷光了，去击退十五只。"],
                         ["旋风还在刮。"],
                         ["风停了，多谢！"],
                         ["枫叶城的秋天又回来了。"]),
    }),
    ("maple_ninja", {
        "name": "林中暗影", "giver": "maple_city_lord",
        "summary": "击败十只巨型忍者",
        "objective": kill("ninja_big", 10, "巨型忍者"),
        "reward": item("socket_stone", 2, gold=1200),
        "dialogue": talk(["林子里有巨型忍者出没，去击败十只。"],
                         ["忍者还藏在林子里。"],
                         ["暗影散了。"],
                         ["枫叶城安全了。"]),
    }),
    ("north_yeti", {
        "name": "雪原上的脚印", "giver": "north_waste_city_lord",
        "summary": "击退十五只雪怪",
        "objective": kill("yeti", 15, "雪怪"),
        "reward": item("moon_shard", 2, gold=1500),
        "dialogue": talk(["雪怪下山抢粮了，去击退十五只。"],
                         ["雪地里还有雪怪的脚印。"],
                         ["粮仓保住了。"],
                         ["北荒城记得你的功劳。"]),
    }),
    ("north_tribal", {
        "name": "部落的挑战", "giver": "north_waste_city_lord",
        "summary": "击败十只巨型部落勇士",
        "objective": kill("tribal_big", 10, "巨型部落勇士"),
        "reward": item("rainbow_gem", 1, gold=2000),
        "dialogue": talk(["部落勇士向北荒城下了战书，击败十只巨型部落勇士。"],
                         ["挑战还没结束。"],
                         ["部落服气了。"],
                         ["北荒城的勇士之名，归你了。"]),
    }),
    ("frost_manor_grant", {
        "name": "城主府的地契", "giver": "frost_city_lord",
        "summary": "缴纳金币，换取城主府",
        "desc": "极寒之城主愿意把城主府的地契卖给有心建城的人。",
        "objective": {"kind": "submit_gold", "count": 50000, "label": "缴纳金币"},
        "reward": item("lord_manor"),
        "dialogue": talk(["想建自己的城？交五万金币，城主府就是你的。"],
                         ["金币还没交齐。"],
                         ["地契拿好，城主府放进了你的建造背包。"],
                         ["好好经营你的城。"]),
    }),
    ("frost_dragon", {
        "name": "冰原上的幼龙", "giver": "frost_city_lord",
        "summary": "击败十只精英幼龙",
        "objective": kill("dragon_elite", 10, "精英幼龙"),
        "reward": item("pet_egg", 2, gold=3000),
        "dialogue": talk(["冰原上来了一群幼龙，击败十只精英幼龙。"],
                         ["幼龙还在冰原上。"],
                         ["冰原太平了。"],
                         ["极寒之城欠你一个人情。"]),
    }),
]

DUNGEON_QUESTS = [
    ("dungeon_first_floor", {
        "name": "地下城的第一层", "giver": "ghost_gatekeeper",
        "summary": "通关无尽地下城的第一层",
        "objective": {"kind": "dungeon_floor", "level": 1, "label": "通关第一层"},
        "reward": item("pet_egg", 1, gold=500),
        "dialogue": talk(["石碑记着每一位闯过第一层的勇者。你要试试吗？"],
                         ["第一层还没闯过。"],
                         ["你的名字刻上石碑了。"],
                         ["更深的楼层还在等你。"]),
    }),
]

GHOST_WIZARD_CHAIN = ("ghost_wizard_trial", {
    "name": "幽灵巫师的试炼", "giver": "ghost_wizard", "chain": True,
    "summary": "完成幽灵巫师的四环试炼",
    "desc": "枫叶城的幽灵巫师在寻找能通灵的人。",
    "stages": [
        {"label": "第一环：游荡的幽灵", "hint": "幽灵二十只",
         "objective": kill("ghost", 20, "幽灵"), "lines": ["先安抚二十只游荡的幽灵。"]},
        {"label": "第二环：鬼颅与精英幽灵", "hint": "鬼颅十只、精英幽灵五只",
         "objective": {"kind": "kill_multi", "label": "驱散亡魂", "kills": [
             {"target": "ghost_skull", "count": 10, "label": "鬼颅"},
             {"target": "ghost_elite", "count": 5, "label": "精英幽灵"}]},
         "lines": ["鬼颅和精英幽灵聚在一起，驱散它们。"]},
        {"label": "第三环：月光碎片", "hint": "月光碎片三块",
         "objective": {"kind": "turn_in_item", "target": "moon_shard", "count": 3, "label": "月光碎片"},
         "lines": ["通灵需要月光碎片，给我三块。"]},
        {"label": "第四环：五种宠物", "hint": "五种不同的宠物，史莱姆和跳跳怪除外",
         "objective": {"kind": "turn_in_pet", "distinct_types": 5, "exclude": ["slime", "platformer"],
                       "label": "上交五种不同的宠物"},
         "lines": ["最后，带五种不同的宠物来，史莱姆和跳跳怪不算。"]},
    ],
    "reward": {},
    "final_reward": item("rainbow_gem", 3, gold=5000),
    "dialogue": talk(["活人很少能看见我……你能？那就接受我的试炼。"],
                     ["试炼还没完成。"],
                     ["你通过了试炼，这些宝石是你的。"],
                     ["亡魂们安息了。"]),
})

# The daily quests. Their targets are placeholders the daily system replaces every day.
DAILY_QUESTS = [
    ("daily_jungle_practice", {
        "name": "每日丛林试炼", "giver": "training_mentor", "auto": True, "daily": True,
        "summary": "通关今天的丛林试炼",
        "objective": {"kind": "dungeon_clear", "target": "JunglePractice", "label": "通关丛林试炼"},
        "reward": experience(500),
        "dialogue": talk(["今天的丛林试炼开始了，去闯一闯。"],
                         ["试炼还没通关。"],
                         ["今天的试炼完成了！"],
                         ["明天再来。"]),
    }),
    ("daily_monster_hunt", {
        "name": "每日狩猎", "giver": "training_mentor", "daily": True,
        "summary": "击杀今天指定的怪物",
        "objective": kill("__DAILY_HUNT__", 10, "指定怪物"),
        "reward": item("pet_egg", 1, exp=500),
        "dialogue": talk(["今天的狩猎目标定好了，去击杀十只。"],
                         ["今天的目标还没打够。"],
                         ["今天的狩猎完成了！"],
                         ["明天会有新的目标。"]),
    }),
    ("daily_forge_hunt", {
        "name": "铁匠的委托", "giver": "blacksmith", "daily": True,
        "summary": "为铁匠收集今天指定怪物的材料",
        "objective": kill("__DAILY_FORGE__", 20, "指定怪物"),
        "reward": item("moon_shard"),
        "extra_rewards": [{"type": "rune_stone", "count": 1}, {"type": "socket_stone", "count": 1},
                          {"type": "rainbow_gem", "count": 1}],
        "dialogue": talk(["打铁缺材料，今天要二十只指定怪物的材料。"],
                         ["材料还不够。"],
                         ["材料齐了，这些是报酬。"],
                         ["明天再来帮忙。"]),
    }),
]

# ---- the kill-line template ---------------------------------------------------------------
# Count by rank, the egg by rank, and the experience of a plain link times the rank's factor,
# growing along the line.
RANKS = [("_boss", 1, 2, 3.0), ("_elite", 10, 1, 2.0), ("_big", 15, 0, 1.5), ("", 20, 0, 1.0)]


def rank_of(monster_id):
    for suffix, count, eggs, factor in RANKS:
        if monster_id.endswith(suffix):
            return count, eggs, factor
    raise AssertionError(monster_id)


def kill_link(quest_id, monster_id, monster_name, giver, index, base_exp, growth):
    count, eggs, factor = rank_of(monster_id)
    exp = int(round(base_exp * factor * (1 + growth * index) / 10.0)) * 10
    reward = item("pet_egg", eggs, exp=exp) if eggs else experience(exp)
    if count > 1:
        summary = "击杀%d只%s" % (count, monster_name)
        lines = talk(["%s越来越多了，去击杀%d只。" % (monster_name, count)], ["%s还没清理完。" % monster_name],
                     ["%s清理干净了，辛苦！" % monster_name], ["这一带的%s不敢再冒头了。" % monster_name])
    else:
        summary = "击败%s" % monster_name
        lines = talk(["%s出现了，去击败它。" % monster_name], ["%s还没倒下。" % monster_name],
                     ["%s被你击败了，了不起！" % monster_name], ["%s再也不敢作乱了。" % monster_name])
    return (quest_id, {
        "name": "狩猎：%s" % monster_name, "giver": giver, "summary": summary,
        "objective": kill(monster_id, count, monster_name), "reward": reward, "dialogue": lines,
    })


def apprentice_line():
    start, end, step = APPRENTICE_LEVELS
    out = []
    for i, level in enumerate(range(start, end + 1, step)):
        out.append(("apprentice_level%d" % level, {
            "name": "见习骑士 %d 级" % level, "giver": "apprentice_knight",
            "summary": "帮见习骑士成长到 %d 级" % level,
            "objective": {"kind": "npc_reach_level", "npc": "apprentice_knight", "level": level,
                          "label": "见习骑士达到 %d 级" % level},
            "reward": item("potion_exp", 2 + i, gold=100 * level),
            "dialogue": talk(["我想变得更强……能帮我练到 %d 级吗？" % level],
                             ["带我多打几场，或者送我些东西。"],
                             ["我到 %d 级了！谢谢你。" % level],
                             ["我会继续努力的。"]),
        }))
    return out


# ---- building and checking ----------------------------------------------------------------


def read(name):
    with open(os.path.join(DATA, name), encoding="utf-8") as f:
        return json.load(f)


def linked(entries):
    """Links the entries by `next` in list order; the last keeps whatever it had."""
    for (qid, d), (nid, _) in zip(entries, entries[1:]):
        d["next"] = nid
    return entries


def build(types):
    def name_of(type_id):
        return types[type_id]["name"]

    hunter_kills = [kill_link(q, m, name_of(m), "hunter", i, 300, 0.1) for i, (q, m) in enumerate(HUNTER_KILLS)]
    hunter = linked([(q, dict(d)) for q, d in HUNTER_LINE] + hunter_kills)

    pk_first = []
    for qid, objective, reward_item, name, summary, offer in PET_KEEPER_LINE:
        reward = dict(reward_item, gold=50, exp=100)
        pk_first.append((qid, {
            "name": name, "giver": "pet_keeper", "summary": summary, "objective": objective, "reward": reward,
            "dialogue": talk([offer], ["还没做到呢，不着急。"], ["做到了！这是你的奖励。"], ["宠物是最好的伙伴。"]),
        }))
    pk_kills = [kill_link("pk_k_%s" % m, m, name_of(m), "pet_keeper", i, 600, 0.08)
                for i, m in enumerate(PET_KEEPER_KILLS)]
    pet_keeper = linked(pk_first + [(PK_SLOT2[0], dict(PK_SLOT2[1]))] + pk_kills)

    lords = []
    for giver in ("green_city_lord", "maple_city_lord", "north_waste_city_lord"):
        lords += linked([(q, dict(d)) for q, d in LORD_QUESTS if d["giver"] == giver])
    # The manor grant stands alone: it can be taken again after the manor is lost.
    lords += [(q, dict(d)) for q, d in LORD_QUESTS if d["giver"] == "frost_city_lord"]

    order = (list(HUNTER_TUTORIALS) + hunter + list(DAILY_QUESTS) + pet_keeper + linked(apprentice_line())
             + lords + list(DUNGEON_QUESTS) + [GHOST_WIZARD_CHAIN])
    quests = {}
    for qid, d in order:
        assert qid not in quests, "quest id twice: " + qid
        # The giver's name follows the giver, taken from the character table unless given.
        out = {}
        for key, value in d.items():
            out[key] = value
            if key == "giver" and "giver_name" not in d:
                out["giver_name"] = name_of(value) if value in types else ""
        quests[qid] = out
    return quests


class Refusal(Exception):
    pass


def objectives_of(d):
    if d.get("chain"):
        return [s.get("objective", {}) for s in d.get("stages", [])]
    return [d.get("objective", {})]


def is_blocking(d):
    return d.get("blocking") is True or d.get("objective", {}).get("kind") in ("reach_level", "npc_reach_level")


def check(quests, types, monster_scenes, items, sets):
    problems = []

    def refuse(qid, rule):
        problems.append("%s: %s" % (qid, rule))

    for qid, d in quests.items():
        for key in ("name", "giver", "giver_name", "summary"):
            if not d.get(key):
                refuse(qid, "every quest has a " + key)
        for key in ("offer", "done"):
            if not d.get("dialogue", {}).get(key):
                refuse(qid, 'every quest has "%s" lines' % key)
        if d.get("daily"):
            for other_id, other in quests.items():
                if other.get("giver") == d.get("giver") and is_blocking(other):
                    refuse(qid, "a daily's giver gives no blocking quest (%s blocks)" % other_id)
        grants = [d.get("reward", {}), d.get("final_reward", {})] + d.get("extra_rewards", []) + d.get("on_accept", [])
        for g in grants:
            t = g.get("type", "")
            if t and t not in ("experience", "gold") and t not in items:
                refuse(qid, "item type %s does not exist" % t)
        for o in objectives_of(d):
            kind = o.get("kind", "")
            targets = [o.get("target", "")] if kind == "kill" else [r.get("target", "") for r in o.get("kills", [])]
            if kind in ("kill", "kill_multi"):
                for t in targets:
                    if t.startswith("__DAILY_") and d.get("daily"):
                        continue  # the daily system writes a spawning monster in
                    if types.get(t, {}).get("race") != "monster" or not monster_scenes.get(t):
                        refuse(qid, "kill target %s is no monster with a scene" % t)
            if kind in ("use_item", "turn_in_item") and o.get("target") not in items:
                refuse(qid, "item type %s does not exist" % o.get("target"))
            if kind == "turn_in_set" and o.get("set") not in sets:
                refuse(qid, "set %s does not exist" % o.get("set"))
            if kind == "submit_gold" and qid != "frost_manor_grant":
                refuse(qid, "only the manor grant takes gold")

    named_by = {}
    for qid, d in quests.items():
        n = d.get("next")
        if not n:
            continue
        if n not in quests:
            refuse(qid, "next names no quest: " + n)
        if n in named_by:
            refuse(n, "named by two next links (%s, %s)" % (named_by[n], qid))
        named_by[n] = qid
    for qid in quests:
        seen, at = set(), qid
        while at in quests and quests[at].get("next"):
            if at in seen:
                refuse(qid, "its line loops")
                break
            seen.add(at)
            at = quests[at]["next"]

    if problems:
        raise Refusal("\n".join(problems))


def write_json(path, value):
    text = json.dumps(value, ensure_ascii=False, indent="\t") + "\n"
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=DATA, help="folder to write quests.json into")
    out = os.path.normpath(parser.parse_args().out)

    types = read("npc_types.json")["types"]
    quests = build(types)
    try:
        check(quests, types, read("monster_scenes.json"), read("equipment.json"), read("equipment_sets.json"))
    except Refusal as refusal:
        sys.stderr.write("gen_quests: the plan would trap the player, nothing written:\n%s\n" % refusal)
        return 1
    os.makedirs(out, exist_ok=True)
    write_json(os.path.join(out, "quests.json"), {"quests": quests})
    print("wrote %d quests under %s" % (len(quests), out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
