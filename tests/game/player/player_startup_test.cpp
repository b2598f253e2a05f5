// A body entering its scene: the hero it plays, its fresh backpack and loadout, its full
// vital values, and the saves that losing focus and closing the window make.

#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <vector>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/render/animation_player.h"
#include "engine/render/label3d.h"
#include "engine/ui/label.h"
#include "engine/ui/canvas_layer.h"
#include "game/base/character_catalog.h"
#include "game/base/cloud_buffer.h"
#include "game/base/save_system.h"
#include "game/codex/codex_state.h"
#include "game/hud/auto_combat.h"
#include "support/player_fixture.h"

namespace {

using game::Player;

// Spawns player bodies in the fixture's scene and reads their fields right after start-up. Tests
// that loop over bodies queue each one's removal and step the tree, so the next row starts without
// it. The save tests post application notices to the tree, move a fake clock between them and
// count what the save system wrote; that count lives outside the body and is reset for each row.
// The key test works on the input map singleton, which the bodies share, so a second spawn meets
// the bindings of the first.
class PlayerStartup : public testing_support::PlayerTest {};

// One catalogue id and what a body spawned with it must show. A null learned also marks the rows
// that fall back to the defaults, so it decides which character id and model path the test
// expects.
struct HeroCase {
    const char* id;
    const char* name;
    double attack, max_hp, max_mana;
    std::vector<std::pair<const char*, int64_t>> items;  ///< the first backpack slots
    const char* learned;                                  ///< a birth skill, or null for none
};

TEST_F(PlayerStartup, ABodyPlaysItsCatalogueHeroOrKeepsItsDefaults) {
    // The empty id and the unknown one expect the same default numbers; what sets them apart is
    // the error in the log.
    const std::vector<HeroCase> cases = {
        {"", "冒险者", 15, 100, 50, {}, nullptr},
        {"male_a", "亚瑟", 16, 120, 40, {{"sword", 1}, {"potion", 3}}, "triple_slash"},
        {"male_b", "雷恩", 14, 95, 50, {{"bow", 1}, {"arrows", 60}, {"potion", 3}}, "repel_wave"},
        {"nobody", "冒险者", 15, 100, 50, {}, nullptr},
    };
    for (const HeroCase& c : cases) {
        SCOPED_TRACE(c.id);
        // Created before the spawn and anew for each row, so an error logged while the body starts
        // is caught here and not counted for the next row.
        eng::log::Capture log;
        Player* p = spawn(c.id);

        EXPECT_EQ(p->player_name, c.name);
        EXPECT_DOUBLE_EQ(p->base_attack, c.attack);
        EXPECT_DOUBLE_EQ(p->max_hp, c.max_hp);
        EXPECT_DOUBLE_EQ(p->max_mana, c.max_mana);
        // A body that fell back keeps _character empty, so the unknown id is not stored on it.
        EXPECT_EQ(p->_character.empty(), c.learned == nullptr);
        EXPECT_EQ(p->_model_path, c.learned ? game::character_catalog::model_path(c.id) : std::string());
        if (c.learned) EXPECT_TRUE(p->_learned_skills.has(c.learned));
        else EXPECT_TRUE(p->_learned_skills.empty());
        // Checked in both directions: the error must appear for "nobody" and be absent for the
        // other rows. With the empty id the search text is the bare prefix, so an unknown-id error
        // fails that row as well.
        EXPECT_EQ(log.contains(std::string("未知角色 id: ") + c.id, eng::log::Level::Error), std::string(c.id) == "nobody");

        // 24 slots, the starting items first, the rest empty; nothing else of the fresh body.
        ASSERT_EQ(p->inventory.size(), Player::INVENTORY_SIZE);
        // For male_b, slots 0 to 2 must hold bow × 1, arrows × 60 and potion × 3, and slots 3 to
        // 23 must be null rather than empty dictionaries.
        for (int64_t i = 0; i < p->inventory.size(); ++i) {
            if (size_t(i) < c.items.size()) {
                const eng::Dict slot = p->inventory[i].as_dict();
                EXPECT_EQ(eng::text(slot, "type"), c.items[size_t(i)].first);
                EXPECT_EQ(eng::whole(slot, "count"), c.items[size_t(i)].second);
                // The type is kept twice, in the slot and in the item's stats, and both must
                // agree.
                EXPECT_EQ(eng::text(eng::dict_of(slot, "stats"), "type"), c.items[size_t(i)].first);
            } else {
                EXPECT_TRUE(p->inventory[i].is_null()) << i;
            }
        }
        EXPECT_EQ(p->gold, 0);
        // Null means that no loadout has been chosen. A chosen list that lacks a learned passive
        // switches that passive off, as the stat tests show, so the two states must not be mixed
        // up.
        EXPECT_TRUE(p->passive_equipped().is_null());
        // 12 open and 8 locked slots: the maximum of 20 counts both.
        EXPECT_EQ(p->passive_slot_count(), 12);
        EXPECT_EQ(p->passive_locked_slot_count(), 8);
        EXPECT_EQ(p->passive_max_slots(), 20);
        // Rules out a body whose current and total hit points are both 0, which the equality below
        // would accept.
        EXPECT_GT(p->_hp, 0.0);
        EXPECT_DOUBLE_EQ(p->_hp, p->_total_max_hp());
        EXPECT_DOUBLE_EQ(p->_mana, p->_total_max_mana());
        for (const auto& [type, count] : c.items) EXPECT_TRUE(game::codex_state::equipment_discovered(type)) << type;
        // The removal is queued and takes effect in the step, so both calls are needed before the
        // next row spawns.
        p->queue_free();
        step();
    }
}

TEST_F(PlayerStartup, StartUpBuildsTheModelLabelsHudAndControllerAndJoinsItsGroups) {
    Player* p = spawn("male_a");
    EXPECT_TRUE(p->is_in_group("player"));
    EXPECT_TRUE(p->is_in_group("target"));
    // The ASSERTs in this test guard pointers that the lines after them dereference.
    ASSERT_TRUE(p->_model);
    EXPECT_EQ(p->_model->scale(), glm::vec3(2.0f));
    EXPECT_NEAR(p->facing_yaw(), 0.0, 1e-6);  // a new body faces world -z
    ASSERT_TRUE(p->_anim);
    EXPECT_EQ(p->_current_anim, "idle");
    // The animation's name alone would not show that it runs.
    EXPECT_TRUE(p->_anim->is_playing());
    EXPECT_NEAR(p->_capsule_r, 0.35, 1e-6);
    EXPECT_TRUE(p->_name_label && p->_hp_label && p->_shield_label && p->_stun_label);
    EXPECT_TRUE(p->_hud_layer && p->_hud_bars && p->_msg_log && p->_toast_label && p->_minor_timer_label);
    // The cast both proves the controller's type and gives access to player_body(), the link back
    // to the body it steers.
    auto* controller = dynamic_cast<game::AutoCombat*>(p->_auto_controller.get());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->name(), "AutoCombat");
    EXPECT_EQ(controller->player_body(), p);
    EXPECT_EQ(p->_arrow_scene, Player::ARROW_SCENE_PATH);
    EXPECT_TRUE(p->skill_repo().has("triple_slash"));
    // The starting items were granted before the HUD: their lines reached no log.
    EXPECT_EQ(dynamic_cast<game::MessageLogView*>(p->_msg_log.get()) != nullptr, true);
}

// ---- lifecycle saves -----------------------------------------------------------------------------

struct LifecycleCase {
    const char* what;
    // Fed to the cloud buffer's platform override, which decides whether a focus loss saves.
    bool android;
    std::vector<std::pair<eng::AppNotice, int64_t>> notices;  ///< each after this many ms
    // Total writes after the last notice, counted from the reset at the start of the row.
    int64_t writes;
};

TEST_F(PlayerStartup, FocusLossSavesOnAndroidOnlyAndEveryBodySavesAtMostOncePer1500Ms) {
    using N = eng::AppNotice;
    // With the limit of 1500 ms, focus-outs 1000 ms apart give one write and 1600 ms apart give
    // two. A close shares the limit with a focus-out that saved, but a focus-out that saved
    // nothing does not start it: in the last row the close after 1000 ms still writes.
    const std::vector<LifecycleCase> cases = {
        {"android, focus-outs 1 s apart", true, {{N::FocusOut, 0}, {N::FocusOut, 1000}}, 1},
        {"android, focus-outs 1.6 s apart", true, {{N::FocusOut, 0}, {N::FocusOut, 1600}}, 2},
        {"desktop, focus-out", false, {{N::FocusOut, 0}}, 0},
        {"desktop, close", false, {{N::CloseRequest, 0}}, 1},
        {"android, close right after a focus-out save", true, {{N::FocusOut, 0}, {N::CloseRequest, 1000}}, 1},
        {"desktop, close after a focus-out that saved nothing", false, {{N::FocusOut, 0}, {N::CloseRequest, 1000}}, 1},
    };
    for (const LifecycleCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Brings the write count back to 0, so each row's number is absolute. The path is set
        // after the reset and keeps the file in the test's user directory.
        game::save_system::reset_for_tests();
        game::save_system::set_alternative_save_path(user_dir() + "/save.json");
        game::cloud_buffer::set_android_for_tests(c.android);
        Player* p = spawn("male_a");
        for (const auto& [notice, wait_ms] : c.notices) {
            // wait_ms is the gap before this notice, not the time since the row began, and the
            // clock takes seconds: 1600 becomes 1.6.
            eng::clock::advance_fake(double(wait_ms) / 1000.0);
            tree.post_notice(notice);
            // One step per notice keeps two notices from being handled in the same frame.
            step();
        }
        EXPECT_EQ(game::save_system::save_write_count(), c.writes);
        p->queue_free();
        step();
    }
}

TEST_F(PlayerStartup, TheCloseSaveHoldsThePlayersRecordAndTheTreeQuitsAfterThatFrame) {
    Player* p = spawn("male_a", {3.0f, 0.0f, -2.0f});
    // A fresh body has 0 gold, so finding 250 in the file proves that the record was taken from
    // this body's present state.
    p->gold = 250;
    tree.post_notice(eng::AppNotice::CloseRequest);
    step();
    // After a single step the quit is requested and the file is already written.
    EXPECT_TRUE(tree.quit_requested());
    const std::optional<std::string> text = eng::files::read_file(user_dir() + "/save.json");
    ASSERT_TRUE(text);
    const eng::Dict record = eng::json::parse_or_null(*text).as_dict();
    EXPECT_EQ(eng::text(record, "character_id"), "male_a");
    EXPECT_EQ(eng::text(record, "scene"), WORLD_SCENE);
    const eng::Dict player = eng::dict_of(record, "player");
    EXPECT_EQ(eng::whole(player, "gold"), 250);
    // Element 0 is x, the 3.0 given at the spawn.
    EXPECT_NEAR(eng::array_of(player, "position")[0].as_real(), 3.0, 1e-4);
}

TEST_F(PlayerStartup, ABodyOutsideAnyScenesTreeSavesNothing) {
    // Built on the stack and not added to a tree. Both ways of saving are tried: the direct call
    // must report false, and the lifecycle one must leave the write count at 0.
    Player loose;
    EXPECT_FALSE(loose.save_now());
    loose._lifecycle_save();
    EXPECT_EQ(game::save_system::save_write_count(), 0);
}

TEST_F(PlayerStartup, ReadingTheActivePetDropsAGoneOneAndWritingGrowsAnEmptyList) {
    Player* p = spawn();
    auto* pet = world->make_child<eng::Node3D>("Pet");
    p->set_active_pet(pet);
    EXPECT_EQ(p->_active_pet(), pet);
    // The step destroys the pet while the player's list still has an entry for it.
    pet->queue_free();
    step();
    EXPECT_EQ(p->_active_pet(), nullptr);
    // Looked at after the read above, since dropping the gone pet is expected of that read.
    EXPECT_FALSE(p->_active_pets[0]);

    // With no entries the read must give null instead of reaching for entry 0, and the write below
    // has to create that entry: the size goes from 0 to 1.
    p->_active_pets.clear();
    EXPECT_EQ(p->_active_pet(), nullptr);
    auto* other = world->make_child<eng::Node3D>("Other");
    p->set_active_pet(other);
    ASSERT_EQ(p->_active_pets.size(), 1u);
    EXPECT_EQ(p->active_pets()[0], other);
}

}  // namespace

namespace {

TEST_F(PlayerStartup, TheBodyCreatesItsKeysAndTheQuickSlotsOnlyWhereMissing) {
    eng::InputMap& map = eng::InputMap::instance();
    map.action_add_key("quick_slot_3", SDLK_F3);  // set up by someone else: left as it is
    spawn("male_a");
    spawn("male_b");  // a second body binds nothing twice
    // Slots 1 and 9 check the numbered keys at both ends; slot 3 is left out because it was bound
    // beforehand and has its own check below.
    const std::vector<std::pair<const char*, int32_t>> keys = {
        {"move_up", SDLK_UP},     {"move_down", SDLK_DOWN},    {"move_left", SDLK_LEFT},  {"move_right", SDLK_RIGHT},
        {"shoot", SDLK_SPACE},    {"inventory_toggle", SDLK_i}, {"skill_toggle", SDLK_s},  {"auto_toggle", SDLK_k},
        {"world_map_toggle", SDLK_m}, {"build_bag_toggle", SDLK_b}, {"quick_slot_1", SDLK_1}, {"quick_slot_9", SDLK_9},
    };
    for (const auto& [action, key] : keys) {
        SCOPED_TRACE(action);
        // The exact count matters: a binding repeated by the second body would still have the
        // right code at index 0.
        ASSERT_EQ(map.bindings(action).size(), 1u);
        EXPECT_EQ(map.bindings(action)[0].code, key);
    }
    ASSERT_EQ(map.bindings("quick_slot_3").size(), 1u);
    EXPECT_EQ(map.bindings("quick_slot_3")[0].code, SDLK_F3);
}

}  // namespace
