// The ten bow sets on the hero: wearing a coloured bow with its arrows puts the set's
// arrow-only skill among the hero's skills, taking the arrows off removes it, and only
// the silver set makes arrows pierce.

#include <gtest/gtest.h>

#include "game/combat/skill_db.h"
#include "game/effects/bow_effects.h"
#include "game/items/item_db.h"
#include "support/player_fixture.h"

namespace {

class BowSets : public testing_support::PlayerTest {};

TEST_F(BowSets, EachBowSetGrantsItsArrowSkillWhileBothPiecesAreWorn) {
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

        p->equip_right_stats = game::item_db::gen_item_stats("wood_bow_" + colour, 1);
        p->equip_left_stats = eng::Dict();
        p->_refresh_set_bonus();
        p->_refresh_skill_repo();
        EXPECT_FALSE(p->skill_repo().has(eng::Var(skills[i]))) << "the bow alone";

        p->equip_left_stats = game::item_db::gen_item_stats("wood_arrow_" + colour, 1);
        p->_refresh_set_bonus();
        p->_refresh_skill_repo();
        EXPECT_TRUE(p->skill_repo().has(eng::Var(skills[i]))) << "both pieces";
        EXPECT_EQ(game::bow_effects::has_pierce(p), colour == "silver");

        p->equip_left_stats = eng::Dict();
        p->_refresh_set_bonus();
        p->_refresh_skill_repo();
        EXPECT_FALSE(p->skill_repo().has(eng::Var(skills[i]))) << "the arrows taken off";
        EXPECT_FALSE(game::bow_effects::has_pierce(p));
    }
}

}  // namespace
