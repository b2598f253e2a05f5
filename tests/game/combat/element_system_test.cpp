// Elements: the factors on damage, durations and heals, a skill's element list, and the
// texts and colours the screens show element values with.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/json.h"
#include "game/combat/element_system.h"
#include "support/unit_fixture.h"

namespace {

namespace el = game::element_system;
using testing_support::CombatTest;
using testing_support::TestUnit;
using testing_support::UnitKind;
using List = std::vector<std::string>;

// A player as attacker and a character as target, with element stats that each test sets itself.
class ElementTest : public CombatTest {
protected:
    TestUnit* attacker = nullptr;
    TestUnit* target = nullptr;
    void SetUp() override {
        CombatTest::SetUp();
        attacker = spawn(UnitKind::Player);
        target = spawn(UnitKind::Character, 3, 0);
    }
};

// Each element gives 1 + amplification - resistance, held at 0.1 or more, and several elements are
// joined by their geometric mean.
TEST_F(ElementTest, DamageIsTheMeanOfOneFloorededFactorPerElementWithoutACeiling) {
    struct Case {
        const char* what;
        double amp_fire, amp_water, res_fire;
        List elements;
        double factor;
    };
    // Worked through: 1 + 0.5 - 0.2 = 1.3 for one element. For fire at 1.44 and wind at 1 the
    // result is the square root of 1.44 * 1 = 1.2, so an element without stats still takes part in
    // the mean.
    const Case cases[] = {
        {"amplification against resistance", 0.5, 0, 0.2, {"fire"}, 1.3},
        {"full resistance floors at 0.1", 0, 0, 1.0, {"fire"}, 0.1},
        {"and stays there", 0, 0, 5.0, {"fire"}, 0.1},
        {"no ceiling", 2.0, 0, 0, {"fire"}, 3.0},
        {"two elements: the geometric mean", 0.5, 0.5, 0, {"fire", "water"}, 1.5},
        {"an element nobody has pulls toward 1", 0.44, 0, 0, {"fire", "wind"}, std::sqrt(1.44)},
        {"no elements", 2.0, 0, 0, {}, 1.0},
    };
    for (const Case& c : cases) {
        // All three stats are written for every case, zeros included, so nothing is left over from
        // the case before.
        attacker->stats.set("elem_amp_fire", c.amp_fire);
        attacker->stats.set("elem_amp_water", c.amp_water);
        target->stats.set("elem_res_fire", c.res_fire);
        EXPECT_NEAR(el::damage_multiplier(attacker, target, c.elements), c.factor, 1e-12) << c.what;
    }
    EXPECT_DOUBLE_EQ(el::damage_multiplier(nullptr, nullptr, {"fire"}), 1.0) << "absent units read as 0";
}

// Durations use the geometric mean over the caster's amplifications, while heals look at light
// alone.
TEST_F(ElementTest, DurationsGrowWithTheCastersAmplificationAndLightHealsWithItsLight) {
    attacker->stats.set("elem_amp_light", 0.5);
    attacker->stats.set("elem_amp_wind", 0.3);
    EXPECT_DOUBLE_EQ(el::duration_multiplier(attacker, {"light"}), 1.5);
    // The square root of 1.3 * 1.5 = 1.95, about 1.396.
    EXPECT_NEAR(el::duration_multiplier(attacker, {"wind", "light"}), std::sqrt(1.3 * 1.5), 1e-12);
    EXPECT_DOUBLE_EQ(el::duration_multiplier(target, {"light"}), 1.0);
    EXPECT_DOUBLE_EQ(el::duration_multiplier(attacker, {}), 1.0);

    attacker->stats.set("elem_amp_light", 0.25);
    EXPECT_DOUBLE_EQ(el::heal_multiplier(attacker, {"light"}), 1.25);
    // Fire beside light does not thin the bonus out: the factor stays 1 + 0.25 instead of becoming
    // a mean of two.
    EXPECT_DOUBLE_EQ(el::heal_multiplier(attacker, {"fire", "light"}), 1.25);
    EXPECT_DOUBLE_EQ(el::heal_multiplier(attacker, {"fire"}), 1.0);
    EXPECT_DOUBLE_EQ(el::heal_multiplier(attacker, {}), 1.0);
    EXPECT_DOUBLE_EQ(el::heal_multiplier(target, {"light"}), 1.0);

    // An amplification of -1 or below would give zero or negative durations and heals.
    for (double amp : {-1.0, -2.0, -50.0}) {
        attacker->stats.set("elem_amp_light", amp);
        attacker->stats.set("elem_amp_wind", amp);
        EXPECT_DOUBLE_EQ(el::duration_multiplier(attacker, {"light"}), el::MIN_MULT) << amp;
        // The floor has to be applied to each element before they are multiplied. At -2 both
        // factors would be 1 - 2 = -1, their product +1, and the mean would look like a normal
        // duration.
        EXPECT_DOUBLE_EQ(el::duration_multiplier(attacker, {"wind", "light"}), el::MIN_MULT) << amp;
        EXPECT_DOUBLE_EQ(el::heal_multiplier(attacker, {"light"}), el::MIN_MULT) << amp;
    }
}

TEST(ElementSystem, ASkillsElementsAreItsListEachOnceElseItsLegacyElement) {
    struct Case {
        const char* json;
        List elements;
    };
    // A list wins even when it is empty, so the second case has no elements at all. Only when
    // "elements" is missing or not a list does the single "element" count. Repeats and empty names
    // are dropped, and the first occurrence sets the order.
    const Case cases[] = {
        {R"({"elements": ["fire", "water", "fire", ""]})", {"fire", "water"}},
        {R"({"elements": [], "element": "fire"})", {}},
        {R"({"element": "fire"})", {"fire"}},
        {R"({"elements": "fire", "element": "dark"})", {"dark"}},
        {R"({"element": ""})", {}},
        {R"({})", {}},
    };
    for (const Case& c : cases) {
        const eng::Dict entry = eng::json::parse(c.json).value.as_dict();
        EXPECT_EQ(el::skill_elements(entry), c.elements) << c.json;
    }
}

TEST(ElementSystem, TextsLabelsAndColoursOfElementValues) {
    // Two of the four entries must not show: the dark value is too close to 0 to be worth a text,
    // and attack is not an element stat.
    const eng::Dict stats{{"elem_amp_fire", 0.12}, {"elem_res_thunder", 0.065}, {"elem_res_dark", 0.00005}, {"attack", 5}};
    EXPECT_EQ(el::elem_plain_text(stats), "火增幅 +12% 雷抗性 +6.5%");
    const std::vector<std::string> coloured = el::elem_bbcode_list(stats);
    ASSERT_EQ(coloured.size(), 2u);
    EXPECT_EQ(coloured[0], "[color=#E0532B]火增幅 +12%[/color]");
    EXPECT_EQ(coloured[1], "[color=#9B59B6]雷抗性 +6.5%[/color]");
    EXPECT_EQ(el::elem_plain_text(eng::Dict()), "");
    EXPECT_EQ(el::stat_text("thorns_resist", 0.05), "反伤抗性 +5%");
    EXPECT_EQ(el::stat_label("elem_res_wind"), "风抗性");
    EXPECT_EQ(el::stat_label("attack"), "");

    // stat_bbcode writes its colour in lower case and elem_bbcode_list in upper case, so the two
    // cannot be compared as strings.
    EXPECT_EQ(el::stat_bbcode("火晶", "elem_amp_fire"), "[color=#e0532b]火晶[/color]");
    EXPECT_EQ(el::stat_bbcode("荆棘", "thorns_resist"), "荆棘");
    EXPECT_EQ(el::ELEM_HEX[6], "#ADADAD");
    EXPECT_GT(el::text_color("dark").r, 0.5f);
    // An unknown element gives black here, whereas the inline text below shows its raw name in
    // white.
    EXPECT_EQ(el::text_color("plasma"), glm::vec3(0.0f));

    const eng::Dict fire_water = eng::json::parse(R"({"elements": ["fire", "plasma"]})").value.as_dict();
    EXPECT_EQ(el::skill_elem_inline(fire_water), " [color=#E0532B]【火】[/color] [color=#ffffff]【plasma】[/color]");
    EXPECT_EQ(el::skill_elem_inline(eng::Dict()), "");
}

// The two fire entries add up to 0.1 + 0.05 = 0.15. Entries without a key, without a value or that
// are not objects add nothing, and they do not stop the rest from being read.
TEST(ElementSystem, AffixesAreSummedPerElementKeyAndMalformedOnesSkipped) {
    const eng::Dict item = eng::json::parse(R"({"affixes": [
        {"key": "elem_amp_fire", "value": 0.1}, {"key": "elem_amp_fire", "value": 0.05},
        {"key": "thorns_resist", "value": 0.08}, {"key": "", "value": 1}, 7, {"value": 2},
        {"key": "elem_res_wind"}, {"key": "elem_amp_wind", "value": 0.2}
    ]})").value.as_dict();
    const eng::Array entries = el::affix_entries(item);
    ASSERT_EQ(entries.size(), 2) << "wind first, in key order; thorns resistance is not an element";
    EXPECT_EQ(eng::text(entries[0].as_dict(), "key"), "elem_amp_wind");
    // Fire stands first in the item and second here, so the order comes from the fixed key list
    // and not from the item.
    EXPECT_EQ(eng::text(entries[1].as_dict(), "key"), "elem_amp_fire");
    EXPECT_NEAR(eng::num(entries[1].as_dict(), "value"), 0.15, 1e-12);
    EXPECT_EQ(el::affix_bbcode_list(item).back(), "[color=#E0532B]火增幅 +15%[/color]");
    // Affixes given as an object instead of a list count as none.
    EXPECT_TRUE(el::affix_entries(eng::json::parse(R"({"affixes": {"key": "x"}})").value.as_dict()).empty());
}

}  // namespace
