// Item texts: slot names, attribute lines, nominal stats at a level and set blocks.

#include <gtest/gtest.h>

#include "engine/core/format.h"
#include "game/items/item_display.h"
#include "support/game_data_fixture.h"

namespace show = game::item_display;

namespace {

// Slot ids are matched exactly and case matters: "MAIN" and the empty id get the same 未知 as
// "build", which has no name of its own here.
TEST(ItemTexts, SlotNames) {
    struct Case { const char* slot; const char* text; };
    for (const Case& c : {Case{"main", "主武器"}, Case{"sub", "副武器"}, Case{"ammo", "弹药"}, Case{"consume", "消耗品"},
                          Case{"boots", "脚部"}, Case{"hat", "头部"}, Case{"armor", "身体"}, Case{"accessory", "首饰"},
                          Case{"build", "未知"}, Case{"", "未知"}, Case{"MAIN", "未知"}})
        EXPECT_EQ(show::slot_desc(c.slot), c.text) << c.slot;
}

// Lines come out in the formatter's order, not the Dict's: speed is given first yet printed after
// attack, mana_regen and crit. Keys such as type, level, exp and sockets print nothing, and
// 0.00005 counts as zero, which leaves 无 when no other stat remains.
TEST(ItemTexts, AttributeLinesFollowTheFixedOrderAndForms) {
    struct Case { eng::Dict stats; const char* line; };
    // The plus sign is fixed text, so an attack of -3 prints as +-3. Attack shows no decimals
    // (12.4 gives 12), mana_regen two, speed and melee_range one. Plain percentages drop their
    // fraction, 0.155 giving 15%, while the elemental ones keep a decimal, 0.125 giving +12.5%.
    const Case cases[] = {
        {eng::Dict(), "属性: 无"},
        {eng::Dict{{"attack", 0.00005}, {"type", "x"}}, "属性: 无"},
        {eng::Dict{{"speed", 0.3}, {"crit", 0.155}, {"mana_regen", 0.5}, {"attack", 12.4}, {"type", "x"}, {"level", 3}},
         "属性: 攻击 +12 回魔/秒 +0.50 暴击 15% 移速 +0.3"},
        {eng::Dict{{"elem_res_fire", 0.1}, {"elem_amp_wind", 0.125}, {"hp_regen", 1.2}, {"defense", 8}},
         "属性: 防御 +8 回血/秒 +1 风增幅 +12.5% 火抗性 +10%"},
        {eng::Dict{{"attack", -3}, {"melee_range", 0.25}, {"capacity_bonus", 5}, {"exp", 5000}, {"sockets", 2}},
         "属性: 攻击 +-3 攻击距离 +0.2 背包容量 +5"},
        // Percentages are cut toward zero, and a fraction stored a hair below its value keeps its percent.
        {eng::Dict{{"attack_speed", 0.29}, {"lifesteal", 0.057}, {"thorns", 0.999}, {"crit_reduce", -0.29}},
         "属性: 吸血 5% 反伤 99% 暴击减伤 -29% 攻速 29%"},
        {eng::Dict{{"thorns_resist", 0.2}, {"heal", 60}, {"mana_restore", 40}, {"hp_cost", 10}},
         "属性: 反伤抗性 20% 回血 +60 回魔 +40 耗血 +10"},
    };
    for (const Case& c : cases) EXPECT_EQ(show::format_attr_line(c.stats), c.line) << c.stats;
}

// Gives the tests a small catalogue and set file of their own, so the expected numbers do not move
// with the shipped data.
class ItemTextsData : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        use_own_data_root();
        // The axe mixes numbers, true and numeric text in its base, the elixir is a consumable
        // with growth, and the stone has no base at all.
        write_data("data/equipment.json", R"({
            "axe": {"name": "斧", "slot": "main", "base": {"attack": 10, "hp": 50, "sharp": true, "rune": "7"},
                    "growth": {"attack": 2}},
            "elixir": {"name": "灵药", "slot": "consume", "base": {"heal": 30}, "growth": {"heal": 3}},
            "stone": {"name": "石", "slot": "hat"},
            "cap": {"name": "帽", "slot": "hat"},
            "boot": {"name": "靴", "slot": "boots"}
        })");
        // bonus_3 stands before bonus_2 and bonus_5 has no desc: the expected blocks list tier 2
        // first and leave tier 5 out.
        write_data("data/equipment_sets.json", R"({
            "stone_set": {"name": "【石头套装】", "pieces": ["stone", "cap", "boot"],
                          "bonus_3": {"base": {"hp": 9}, "desc": "血量 +9"},
                          "bonus_2": {"base": {"hp": 3}, "desc": "血量 +3"},
                          "bonus_5": {"skills": ["quake"]}}
        })");
    }
};

TEST_F(ItemTextsData, NominalStatsGrowLinearlyAtAnyLevel) {
    // attack is 10 + 2 × (10 - 1) = 28; hp has no growth and stays 50; true becomes 1 and "7"
    // becomes 7.
    EXPECT_EQ(show::leveled_stats("axe", 10),
              (eng::Dict{{"type", "axe"}, {"level", 10}, {"attack", 28.0}, {"hp", 50.0}, {"sharp", 1.0}, {"rune", 7.0}}));
    // Levels below 1 count as 1, which makes the growth term zero.
    for (int64_t low : {0, -3})
        EXPECT_EQ(show::leveled_stats("axe", low),
                  (eng::Dict{{"type", "axe"}, {"level", 1}, {"attack", 10.0}, {"hp", 50.0}, {"sharp", 1.0}, {"rune", 7.0}}));
    // 10 + 2 × 59 = 128: the full growth still applies past level 30, unlike in item_db's
    // leveled_stat_for.
    EXPECT_DOUBLE_EQ(eng::num(show::leveled_stats("axe", 60), "attack"), 128.0) << "no ladder here";
    // 30 + 3 × 3 = 39: a consumable grows in this function, though gen_item_stats leaves it at its
    // base.
    EXPECT_EQ(show::leveled_stats("elixir", 4), (eng::Dict{{"type", "elixir"}, {"heal", 39.0}})) << "no level key";
    // Without a base even a hat gets no level, the same bare result as an unknown id.
    EXPECT_EQ(show::leveled_stats("stone", 4), (eng::Dict{{"type", "stone"}}));
    EXPECT_EQ(show::leveled_stats("no_such", 4), (eng::Dict{{"type", "no_such"}}));
}

TEST_F(ItemTextsData, SetBlocksListPiecesAndDescribedTiers) {
    EXPECT_EQ(show::set_bonus_text("stone_set"),
              "【石头套装】（0/3）  包含：石、帽、靴\n  2件套：血量 +3 （2 件）\n  3件套：血量 +9 （3 件）");
    // A tier whose count is reached reads 已激活; the others name the pieces they need.
    EXPECT_EQ(show::set_bonus_text("stone_set", 2),
              "【石头套装】（2/3）  包含：石、帽、靴\n  2件套：血量 +3 （已激活）\n  3件套：血量 +9 （3 件）");
    EXPECT_EQ(show::set_bonus_text("stone_set", 0),
              "【石头套装】（0/3）  包含：石、帽、靴\n  2件套：血量 +3 （2 件）\n  3件套：血量 +9 （3 件）");
    // An unknown set id stands in for the name, with a total of 0 and no piece list or tiers.
    EXPECT_EQ(show::set_bonus_text("no_set", 4), "no_set（4/0）");
    EXPECT_EQ(show::set_bonus_text("no_set"), "no_set（0/0）");
}

using ShippedItemTexts = GameDataTest;

TEST_F(ShippedItemTexts, TheGoldenSetBlock) {
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    // Counts matches that do not overlap, since each search resumes behind the last hit.
    const auto count = [](const std::string& text, std::string_view what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
        return n;
    };
    const std::string one = show::set_bonus_text("golden_set", 1);
    EXPECT_TRUE(one.starts_with("【黄金套装】（1/7）  包含：黄金剑、")) << one;
    EXPECT_EQ(count(one, "（已激活）"), 0);
    // Two pieces reach the lowest tier only, so exactly one line is active.
    EXPECT_EQ(count(show::set_bonus_text("golden_set", 2), "（已激活）"), 1);
    const std::string none = show::set_bonus_text("golden_set");
    EXPECT_TRUE(none.starts_with("【黄金套装】（0/7）")) << none;
    for (int tier : {2, 3, 4, 5}) EXPECT_EQ(count(none, eng::format("  %d件套：", tier)), 1) << none;
    EXPECT_EQ(count(none, "（2 件）"), 1);
    EXPECT_EQ(count(none, "（5 件）"), 1);
}

}  // namespace
