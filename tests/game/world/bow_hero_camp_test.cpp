// A new bow hero of each bow kind in the real forest camp, starting gear worn and automatic
// combat on as a new game sets it, for twenty minutes of game time at 60 steps a second (as
// `--fast` steps the game): he spends every arrow he starts with, and never stands at an
// animal he is fighting without hurting it. Between fights he walks toward the nearest
// animal, as a player does; a death is revived in place.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "engine/app/headless_loop.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "game/base/character_catalog.h"
#include "game/base/save_system.h"
#include "game/combat/skill_fx.h"
#include "game/game_setup.h"
#include "game/hud/auto_combat.h"
#include "game/items/item_db.h"
#include "game/npc/npc.h"
#include "game/npc/unit_push.h"
#include "game/player/player.h"
#include "game/startup/menu_flow.h"
#include "support/reset_run.h"
#include "support/starting_gear.h"
#include "support/camp_play.h"

namespace {

using testing_support::player_of;

using game::Npc;
using game::Player;

constexpr int MINUTES = 20;
/// Longer than any fight the hero can win lasts with a way to hurt the animal: holding one
/// this long without a scratch on it means he stands there unarmed.
constexpr double MAX_UNHURT_HOLD = 15.0;

/// The heroes who start with a bow in their backpack.
std::vector<std::string> bow_heroes() {
    std::vector<std::string> out;
    for (const std::string& id : game::character_catalog::ids())
        for (const eng::Var& item : game::character_catalog::get_character(id).items())
            if (item.is_dict() && eng::text(item.as_dict(), "type") == "bow") out.push_back(id);
    return out;
}

class BowHeroInTheCamp : public testing::TestWithParam<std::string> {
protected:
    std::filesystem::path user;
    void SetUp() override {
        user = eng::paths::make_temp_dir("bow_camp_");
        ASSERT_FALSE(user.empty());
        eng::paths::set_user_dir(user.string());
        testing_support::reset_run();
        game::save_system::set_alternative_save_path((user / "save.json").string());
    }
    void TearDown() override {
        testing_support::reset_run();
        game::save_system::set_alternative_save_path("");
        eng::paths::set_user_dir("");
        std::error_code ec;
        std::filesystem::remove_all(user, ec);
    }
};

TEST_P(BowHeroInTheCamp, FightsOnForTwentyMinutesAfterTheLastArrow) {
    const std::string hero = GetParam();
    eng::log::Capture quiet;
    eng::random::seed(1);
    eng::FastClock clock;
    eng::SceneTree tree;
    game::game_setup::install(tree);
    game::menu_flow::prepare_new_game(&tree, hero);
    ASSERT_TRUE(tree.change_scene_to_file("scenes/ForestCamp"));
    tree.step(eng::SceneTree::PHYSICS_DELTA);
    clock.next_frame();
    Player* p = player_of(tree);
    ASSERT_NE(p, nullptr);
    testing_support::wear_starting_gear(*p);
    ASSERT_EQ(p->equip_right, Player::W::BOW);
    ASSERT_GT(p->_held_arrows(), 0);
    p->set_auto_combat_enabled(true);

    double out_of_arrows_at = -1.0, unhurt_for = 0.0, longest_unhurt = 0.0;
    int kills_after_last_arrow = 0;
    std::set<uint64_t> fought, counted;
    uint64_t held_id = 0;
    double held_hp = 0.0;
    double dead_for = -1.0;
    const int frames = MINUTES * 60 * 60;
    for (int i = 0; i < frames; ++i) {
        tree.step(eng::SceneTree::PHYSICS_DELTA);
        clock.next_frame();
        const double now = (i + 1) * eng::SceneTree::PHYSICS_DELTA;
        p = player_of(tree);
        ASSERT_NE(p, nullptr) << "the hero left the camp at " << now << " s";
        if (p->gameplay_locked()) p->_close_other_panels("");
        if (p->operation_guide_open()) p->close_operation_guide();
        if (out_of_arrows_at < 0.0 && p->_held_arrows() == 0) out_of_arrows_at = now;

        if (p->is_dead()) {
            if (dead_for < 0.0) dead_for = 0.0;
            dead_for += eng::SceneTree::PHYSICS_DELTA;
            if (dead_for > Player::DEATH_DIALOG_DELAY + 0.5 && !p->revive_in_place()) {
                p->_clear_revive_cooldown();
                p->revive_in_place();
            }
            held_id = 0;
            continue;
        }
        dead_for = -1.0;

        auto* control = dynamic_cast<game::AutoCombatControl*>(p->_auto_controller.get());
        auto* target = dynamic_cast<Npc*>(control ? control->current_target() : nullptr);
        if (target) {
            fought.insert(target->id());
            // A hold counts from the moment the hero stands within reach of it.
            const bool in_reach = game::unit_push::reach_gap(p, target) <= std::max(0.8, p->auto_basic_attack_range());
            if (target->id() != held_id || target->_hp < held_hp || !in_reach) {
                held_id = target->id();
                held_hp = target->_hp;
                unhurt_for = 0.0;
            } else {
                unhurt_for += eng::SceneTree::PHYSICS_DELTA;
                longest_unhurt = std::max(longest_unhurt, unhurt_for);
            }
        } else {
            held_id = 0;
        }
        for (uint64_t id : fought) {
            auto* npc = dynamic_cast<Npc*>(eng::node_from_id(id));
            if ((!npc || npc->is_dead()) && counted.insert(id).second && out_of_arrows_at >= 0.0) ++kills_after_last_arrow;
        }

        p->touch_move = testing_support::stick_toward_next_foe(tree, *p, target != nullptr);
    }

    ASSERT_GE(out_of_arrows_at, 0.0) << "the starting arrows outlast twenty minutes: nothing was tried";
    EXPECT_LT(longest_unhurt, MAX_UNHURT_HOLD) << "the hero stood at an animal without hurting it";
    EXPECT_GE(kills_after_last_arrow, 5) << "out of arrows at " << out_of_arrows_at << " s";
}

INSTANTIATE_TEST_SUITE_P(EveryBowHero, BowHeroInTheCamp, testing::ValuesIn(bow_heroes()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
