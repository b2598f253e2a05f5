// The skill tooltip: name, description and the block of numbers.
#include <gtest/gtest.h>

#include "game/combat/skill_display.h"
#include "support/unit_fixture.h"

namespace {

namespace sd = game::skill_display;
using testing_support::CombatTest;

// Checks the text that the skill tooltip builds from an entry. skill_info turns an id into name,
// description and a block of numbers, while the helpers for passive lines and plain numbers are
// also called directly. Whole strings are compared, so each line break, separator and rounding
// counts.
constexpr const char* SKILLS = R"({
    "bolt": {"name": "雷击", "desc": "劈下一道雷。", "mana_cost": 20, "cooldown": 8},
    "chain": {"name": "连锁", "mana_cost": 20, "cooldown": 8, "bounce_count": 3, "bounce_decay": 0.7, "bounce_range": 5},
    "eagle": {"name": "鹰眼", "passive": true, "passive_stats": {"range": 2, "lifesteal": 0.05}},
    "bulk": {"name": "壮硕", "passive": true, "passive_mult": {"max_hp": 1.2, "defense": 1.0, "attack": 0.7}},
    "aura": {"name": "吸血光环", "passive": true, "aura": {"lifesteal": 0.03}, "aura_radius": 6},
    "blow": {"name": "重击", "passive": true, "proc_chance": 0.15, "proc_multiplier": 2.0},
    "bare": {"passive": true},
    "half": {"name": "半", "mana_cost": 12.5, "cooldown": 1.25, "passive_stats": {"crit": 0.125, "hp_regen": 2.9996, "speed": 2.5}}
})";

class SkillDisplayTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        use_skills(SKILLS);
    }
};

TEST_F(SkillDisplayTest, TheTooltipShowsNameDescriptionAndNumbers) {
    struct Row {
        const char* id;
        const char* name;
        const char* desc;
        const char* stats;
    };
    // The row "half" pins the roundings: 12.5 mana shows as 13, a share of 0.125 as 13%, but a
    // cooldown of 1.25 as 1.2. In "bulk" the factor 1.0 gets no text. Both "bare" and the unknown
    // id fall back on the id as name.
    const Row rows[] = {
        {"bolt", "雷击", "描述: 劈下一道雷。", "耗蓝: 20\n冷却: 8.0 秒\n"},
        {"chain", "连锁", "描述: ", "耗蓝: 20\n冷却: 8.0 秒\n\n弹跳: 3 次衰减 70% 搜索 5 米"},
        {"eagle", "鹰眼（被动）", "描述: ", "\n自身加成: 射程 +2、吸血 +5%"},
        {"bulk", "壮硕（被动）", "描述: ", "\n属性修正: 生命上限 +20%、攻击 -30%"},
        {"aura", "吸血光环（被动）", "描述: ", "\n光环(6米): 吸血 +3%"},
        {"blow", "重击（被动）", "描述: ", "\n触发: 15% 概率 ×200% 伤害"},
        {"bare", "bare（被动）", "描述: ", ""},
        {"half", "半", "描述: ", "耗蓝: 13\n冷却: 1.2 秒\n\n自身加成: 暴击率 +13%、回血 +3、移速 +2.5"},
        {"unknown_skill", "unknown_skill", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const sd::SkillInfo info = sd::skill_info(r.id);
        EXPECT_EQ(info.name, r.name);
        EXPECT_EQ(info.desc, r.desc);
        EXPECT_EQ(info.stats, r.stats);
    }
}

TEST_F(SkillDisplayTest, LinesNameTheirStatsAndShowNumbersPlainly) {
    // A stat without a label of its own is shown under its key.
    EXPECT_EQ(sd::passive_stat_lines(eng::Dict{{"elem_amp_fire", 0.1}, {"melee_range", 1.5}}),
              (std::vector<std::string>{"elem_amp_fire +0.1", "近战范围 +1.5"}));
    // A factor this close to 1 counts as no change, so no "+0%" line appears.
    EXPECT_TRUE(sd::passive_mult_lines(eng::Dict{{"attack", 1.0000001}}).empty());
    EXPECT_EQ(sd::passive_mult_lines(eng::Dict{{"max_mana", 0.5}}), std::vector<std::string>{"魔法上限 -50%"});
    struct Row {
        double value;
        const char* text;
    };
    // 2.9996 and 0.0004 round to whole numbers and lose their decimal point, while 2.5 keeps its
    // decimal.
    for (const Row& r : {Row{2.9996, "3"}, Row{2.5, "2.5"}, Row{-1.0, "-1"}, Row{0.0004, "0"}, Row{12.5, "12.5"}})
        EXPECT_EQ(sd::number_text(r.value), r.text) << r.value;
}

}  // namespace
