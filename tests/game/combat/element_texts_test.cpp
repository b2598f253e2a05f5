/*
 * Pins the exact texts that element stats are shown with: keys built from element names, labels,
 * percentages, colour tags and the order of a combined line. The functions are called directly
 * with literal values, so the tests need no units, files or fixture.
 */
#include <gtest/gtest.h>

#include "game/combat/element_system.h"

namespace es = game::element_system;

namespace {

TEST(ElementTexts, LabelsKeysAndValueTexts) {
    EXPECT_EQ(es::amp_key("fire"), "elem_amp_fire");
    EXPECT_EQ(es::res_key("dark"), "elem_res_dark");
    EXPECT_EQ(es::stat_label("elem_amp_wind"), "风增幅");
    EXPECT_EQ(es::stat_label("elem_res_dark"), "暗抗性");
    EXPECT_EQ(es::stat_label("thorns_resist"), "反伤抗性");
    // An unknown element gives an empty label even though its key has the right prefix.
    EXPECT_EQ(es::stat_label("elem_amp_ice"), "") << "no such element";
    EXPECT_EQ(es::stat_label("attack"), "");

    struct Case { const char* key; double value; const char* text; };
    // Values are fractions shown as percentages, with a decimal only where one is needed: 0.1
    // becomes 10% and 0.123 becomes 12.3%.
    for (const Case& c : {Case{"elem_amp_fire", 0.1, "火增幅 +10%"}, Case{"elem_amp_fire", 0.123, "火增幅 +12.3%"},
                          Case{"elem_res_thunder", 0.065, "雷抗性 +6.5%"}, Case{"thorns_resist", 0.2, "反伤抗性 +20%"}})
        EXPECT_EQ(es::stat_text(c.key, c.value), c.text) << c.key << " " << c.value;
}

TEST(ElementTexts, ColouredOnlyForElementKeys) {
    EXPECT_EQ(es::stat_bbcode("火增幅 +10%", "elem_amp_fire"), "[color=#e0532b]火增幅 +10%[/color]");
    EXPECT_EQ(es::stat_bbcode("x", "elem_res_wind"), "[color=#16c0c0]x[/color]");
    EXPECT_EQ(es::stat_bbcode("x", "elem_res_dark"), "[color=#adadad]x[/color]");
    // Thorns resistance has a label but no element, so its text comes back without a tag.
    EXPECT_EQ(es::stat_bbcode("反伤抗性 +5%", "thorns_resist"), "反伤抗性 +5%");
}

TEST(ElementTexts, PlainTextListsElementKeysInTheirFixedOrder) {
    // Fire comes first in this dictionary but last in the text: wind precedes fire, and
    // amplification precedes resistance within an element. The tiny dark value, attack and thorns
    // resistance are left out.
    const eng::Dict stats{{"elem_res_fire", 0.1}, {"attack", 5}, {"elem_amp_wind", 0.125},
                          {"elem_amp_dark", 0.00005}, {"elem_res_wind", -0.05}, {"thorns_resist", 0.1}};
    EXPECT_EQ(es::elem_plain_text(stats), "风增幅 +12.5% 风抗性 +-5% 火抗性 +10%");
    EXPECT_EQ(es::elem_plain_text(eng::Dict{{"attack", 3}}), "");
}

}  // namespace
