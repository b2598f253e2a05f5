// Effects cast by the hero itself: the ten bow sets (wearing a coloured bow with its
// arrows puts the set's arrow-only skill among the hero's skills, taking the arrows off
// removes it, and only the silver set makes arrows pierce) and the ice wall's cast.

#include <gtest/gtest.h>

#include "game/combat/skill_db.h"
#include "game/effects/ice_wall.h"
#include "game/effects/bow_effects.h"
#include "game/combat/skill_fx.h"
#include "game/items/item_db.h"
#include "support/player_fixture.h"

namespace {

class HeroEffects : public testing_support::PlayerTest {};

TEST_F(HeroEffects, EachBowSetGrantsItsArrowSkillWhileBothPiecesAreWorn) {
    const char* colours[] = {"red", "orange", "yellow", "green", "blue", "pink", "purple", "black", "silver", "gold"};
    const char* skills[] = {"bow_red_burst",    "bow_orange_rain", "bow_yellow_flash", "bow_green_poison",
                            "bow_blue_ice",     "bow_pink_cupid",  "bow_purple_weaken", "bow_black_hole",
                            "bow_silver_pierce", "bow_gold_holy"};
    game::Player* p = spawn();
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(colours[i]);
        const std::string colour = colours[i];
        const eng::Dict entry = game::skill_db::get_skill_entry(skills[i]);
        EXPECT_TRUE(eng::flag_true_only(entry, "arrow_only"));
        EXPECT_TRUE(eng::flag_true_only(entry, "passive"));

        // The stat dictionaries are written directly, so the bonus and the skill repo are
        // refreshed by hand before the repo is read. The left slot is emptied too, so that no
        // arrows count in the bow-alone check.
        p->equip_right_stats = game::item_db::gen_item_stats("wood_bow_" + colour, 1);
        p->equip_left_stats = eng::Dict();
        p->_refresh_set_bonus();
        p->_refresh_skill_repo();
        EXPECT_FALSE(p->skill_repo().has(eng::Var(skills[i]))) << "the bow alone";

        p->equip_left_stats = game::item_db::gen_item_stats("wood_arrow_" + colour, 1);
        p->_refresh_set_bonus();
        p->_refresh_skill_repo();
        EXPECT_TRUE(p->skill_repo().has(eng::Var(skills[i]))) << "both pieces";
        // Of the ten passes only i = 8, silver, expects true here; the other nine expect false
        // although a complete set is worn.
        EXPECT_EQ(game::bow_effects::has_pierce(p), colour == "silver");

        p->equip_left_stats = eng::Dict();
        p->_refresh_set_bonus();
        p->_refresh_skill_repo();
        EXPECT_FALSE(p->skill_repo().has(eng::Var(skills[i]))) << "the arrows taken off";
        EXPECT_FALSE(game::bow_effects::has_pierce(p));
    }
}

TEST_F(HeroEffects, TheIceWallCostsTenManaWaitsTenSecondsAndStandsThreeMetresAhead) {
    game::Player* p = spawn();
    p->max_mana = 100.0;
    p->_mana = 100.0;
    p->_learned_skills.push_back("ice_wall");
    p->_refresh_skill_repo();
    step();
    // Read before the cast, so the wall's place and angle are both measured against the way the
    // hero faced when casting.
    const glm::vec3 forward = game::skill_fx::unit_forward(p);
    ASSERT_TRUE(p->cast_skill("ice_wall"));
    // No step runs between the cast and these reads, so 100 - 10 = 90 mana and the full 10 s wait
    // are what the cast itself left.
    EXPECT_NEAR(p->mana(), 90.0, 1e-6);
    EXPECT_NEAR(eng::num(p->_skill_cooldowns, "ice_wall", 0.0), 10.0, 1e-6);
    game::IceWall* wall = nullptr;
    // The wall is looked for under the hero's parent, as a sibling of the hero and not a child;
    // type and name must both match.
    for (eng::Node* c : p->parent()->children())
        if (auto* w = dynamic_cast<game::IceWall*>(c); w && w->name() == "IceWall") wall = w;
    ASSERT_NE(wall, nullptr);
    EXPECT_LT(glm::length(wall->global_position() - (p->global_position() + forward * 3.0f)), 0.3f);
    // The wall's x axis must lie across the facing: a dot product below 0.01 is within about 0.6
    // degrees of a right angle, and the absolute value lets the axis point either way.
    EXPECT_LT(std::abs(glm::dot(glm::normalize(wall->global_basis()[0]), forward)), 0.01f);
    EXPECT_DOUBLE_EQ(wall->duration(), 30.0);
}

}  // namespace
