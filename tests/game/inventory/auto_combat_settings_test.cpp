// Automatic combat's settings on the body: the one normalisation of the config, the
// ladder of ten skill slots, the switch, and the rule that keeps humans out.

#include <gtest/gtest.h>

#include "game/combat/skill_fx.h"
#include "support/inventory_fixture.h"
#include "support/test_unit.h"

namespace {

using game::Player;
using testing_support::TestUnit;
using testing_support::UnitKind;

// The base SetUp runs first, then a player is spawned into p. GoogleTest builds a new fixture for
// each test, so a level, config or death set in one test can't reach the next.
class AutoCombatSettings : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        p = spawn();
    }
};

// Each row checks one key of the result; the size check in the loop covers the presence of the
// others.
struct NormalizeCase {
    const char* what;
    eng::Var raw;
    const char* key;
    eng::Var expected;
};

TEST_F(AutoCombatSettings, AnyConfigComesOutWithItsEightKeysNormalised) {
    // A value of the wrong kind isn't always replaced by the default: a switch given as 1 comes
    // out false, while a missing one comes out true. In the scroll list 1 and 2 go because level
    // opens them, 10 and -1 lie outside 0 to 9, "4" is text and the second 3 is a repeat. 9.0 is
    // kept and equals 9, which leaves 3 and 9.
    const std::vector<NormalizeCase> cases = {
        {"not a map", eng::Var(7), "auto_attack", true},
        {"a switch of another kind", eng::Dict{{"auto_attack", 1}}, "auto_attack", false},
        {"a switch missing", eng::Dict{{"auto_skill", true}}, "auto_attack", true},
        {"a switch set", eng::Dict{{"auto_patrol", true}}, "auto_patrol", true},
        {"repeats, passives, unknown and empty ids leave the order",
         eng::Dict{{"skill_order", eng::Array{"fireball", "lightning_chain", "fireball", "glass_cow", "no_such", "", 5}}},
         "skill_order", eng::Array{"fireball", "lightning_chain"}},
        {"an order that is no list", eng::Dict{{"skill_order", "fireball"}}, "skill_order", eng::Array()},
        {"a low threshold", eng::Dict{{"hp_threshold", 0.0}}, "hp_threshold", 1.0},
        {"a high threshold", eng::Dict{{"mana_threshold", 150}}, "mana_threshold", 100.0},
        {"a threshold of another kind", eng::Dict{{"hp_threshold", "45"}}, "hp_threshold", 40.0},
        {"level slots, repeats and strangers leave the scroll list",
         eng::Dict{{"item_unlocked_slots", eng::Array{1, 2, 3, 3, 10, -1, "4", 9.0}}}, "item_unlocked_slots",
         eng::Array{3, 9}},
    };
    for (const NormalizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const eng::Dict config = Player::_normalize_auto_combat_config(c.raw);
        EXPECT_EQ(config.size(), 8);
        EXPECT_EQ(config.get(c.key), c.expected);
    }

    // What is stored is always normalised, and callers get a copy.
    p->set_auto_combat_config(eng::Dict{{"item_unlocked_slots", eng::Array{1, 2, 3}}, {"skill_order", eng::Array{"fireball"}}});
    EXPECT_EQ(eng::array_of(p->auto_combat_config, "item_unlocked_slots"), (eng::Array{3}));
    // Copying an eng::Dict shares its contents, so the getter has to build a separate one.
    // Otherwise this write would turn the stored threshold from 40 into 99.
    eng::Dict copy = p->get_auto_combat_config();
    copy.set("hp_threshold", 99.0);
    EXPECT_EQ(eng::num(p->auto_combat_config, "hp_threshold"), 40.0);
}

TEST_F(AutoCombatSettings, LevelSlotsOpenByLevelAndScrollsOpenTheRestLowestFirst) {
    p->level = 15;
    EXPECT_TRUE(p->is_auto_skill_slot_unlocked(0));
    EXPECT_FALSE(p->is_auto_skill_slot_unlocked(1));
    EXPECT_FALSE(p->is_auto_skill_slot_unlocked(2));
    EXPECT_EQ(p->auto_skill_slot_level_require(2), 30);
    // Zero means that no level opens the slot, not that it is open from the start: only slots 0 to
    // 2 go by level.
    EXPECT_EQ(p->auto_skill_slot_level_require(5), 0);
    EXPECT_FALSE(p->is_auto_skill_slot_unlocked(10));
    EXPECT_TRUE(p->can_unlock_next_skill_slot());

    // Slots 1 and 2 are still closed at level 15, yet the scroll passes over them and opens 3, the
    // lowest slot that scrolls can open.
    ASSERT_TRUE(p->unlock_next_skill_slot());
    EXPECT_EQ(eng::array_of(p->get_auto_combat_config(), "item_unlocked_slots"), (eng::Array{3}));
    EXPECT_TRUE(p->is_auto_skill_slot_unlocked(3));
    EXPECT_EQ(p->auto_skill_slots_unlocked(), 2);
    // Six more open slots 4 to 9, after which scrolls have nothing left. That makes 1 slot by
    // level and 7 by scroll, 8 in all; level 30 adds slots 1 and 2 for the full 10.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(p->unlock_next_skill_slot()) << i;
    EXPECT_FALSE(p->can_unlock_next_skill_slot());
    EXPECT_FALSE(p->unlock_next_skill_slot());
    EXPECT_FALSE(p->is_auto_skill_slot_unlocked(1));
    EXPECT_EQ(p->auto_skill_slots_unlocked(), 8);
    p->level = 30;
    EXPECT_EQ(p->auto_skill_slots_unlocked(), 10);
}

TEST_F(AutoCombatSettings, TheSwitchSpeaksOnlyWhenItChangesAndADeadHeroCannotSwitchItOn) {
    p->_show_toast("");
    p->set_auto_combat_enabled(false);
    EXPECT_EQ(toast(), "");
    p->toggle_auto_combat();
    EXPECT_TRUE(p->auto_combat_enabled);
    EXPECT_EQ(toast(), "自动功能已开启");
    // Gives the player some motion, so that the check below shows switching off also stops it.
    p->velocity = glm::vec3(3.0f, 0.0f, 0.0f);
    p->toggle_auto_combat();
    EXPECT_EQ(p->velocity, glm::vec3(0.0f));
    EXPECT_EQ(toast(), "自动功能已关闭");

    p->_die();
    p->set_auto_combat_enabled(true);
    EXPECT_FALSE(p->auto_combat_enabled);
}

TEST_F(AutoCombatSettings, WhileItIsOnHumansAreNeitherTargetsNorEnemies) {
    auto* human = world->add_child(std::make_unique<TestUnit>(UnitKind::Character, "Human"));
    auto* monster = world->add_child(std::make_unique<TestUnit>(UnitKind::Character, "Monster"));
    human->unit_race = "Human";
    monster->unit_race = "monster";
    // Both units share a faction, so the differing results below can't come from it.
    human->faction = monster->faction = "enemy";
    EXPECT_TRUE(p->is_auto_target_allowed(human));
    EXPECT_TRUE(p->is_auto_target_allowed(nullptr));
    // Taken before the switch goes on: if the human were no enemy to begin with, the later check
    // that it isn't one would prove nothing.
    const bool human_was_enemy = game::skill_fx::is_enemy_of(p, human);
    ASSERT_TRUE(human_was_enemy);

    p->set_auto_combat_enabled(true);
    EXPECT_FALSE(p->is_auto_target_allowed(human));
    EXPECT_TRUE(p->is_auto_target_allowed(monster));
    // No target at all passes while the switch is off and is refused while it is on.
    EXPECT_FALSE(p->is_auto_target_allowed(nullptr));
    EXPECT_FALSE(game::skill_fx::is_enemy_of(p, human));
    EXPECT_EQ(game::skill_fx::is_enemy_of(p, monster), human_was_enemy);
}

}  // namespace
