// The hero as a catalogue character: its birth roll and starting items, and the swap to
// another hero with its counter and the one top-up of that counter.

#include <gtest/gtest.h>

#include <set>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"
#include "engine/ui/control.h"
#include "game/base/game_state.h"
#include "game/base/save_system.h"
#include "game/codex/codex_state.h"
#include "game/player/player_hud.h"
#include "game/store_platform/fake_store_plugin.h"
#include "game/store_platform/taptap_config.h"
#include "support/player_fixture.h"

namespace {

using game::Player;

/// A settings screen that only counts how often its swap dialog was redrawn.
class SwapDialog : public eng::ui::Control, public game::CharSwapPopupView {
public:
    using eng::ui::Control::Control;
    int refreshes = 0;
    // Latched, because the loading state is over again by the time the flow ends and could not be
    // read afterwards.
    bool loading_seen = false;
    // Has to be set before the request for loading_seen to work; left null, only the redraws are
    // counted.
    Player* player = nullptr;
    // Reads the player's state at the moment of the redraw, so the loading state must be set
    // before the dialog is told to refresh.
    void refresh_char_swap_popup() override {
        ++refreshes;
        if (player && player->char_swap_ad_loading()) loading_seen = true;
    }
};

class PlayerProfile : public testing_support::PlayerTest {
protected:
    std::string toast(const Player* p) const { return p->_toast_label->get_text(); }
    // Returns the whole save, with the character id at the top and the hero's own state nested
    // under "player". A missing file gives an empty dictionary.
    eng::Dict saved_player() const {
        const auto text = eng::files::read_file(game::save_system::save_path());
        return text ? eng::json::parse_or_null(*text).as_dict() : eng::Dict();
    }
};

TEST_F(PlayerProfile, TheBirthRollLearnsAsManyPoolSkillsAsItsBoundsAllow) {
    // The bounds are variants so that null can stand for a key left out of the entry. The last two
    // numbers are the sizes expected of the learned skills and of the rolled ones.
    struct Row {
        const char* what;
        eng::Array skills, pool;
        eng::Var min, max;
        int learned, birth;
    };
    const eng::Array three{"fireball", "tornado", "ice_cone"};
    // A maximum of 0 switches the roll off even with a minimum of 3, while bounds of 2 and 1 roll
    // 2. The pool caps the result: bounds of 3 to 5 on a pool of two give two.
    const std::vector<Row> rows = {
        {"three of three", {}, three, 3, 3, 3, 3},
        {"a maximum of 0 rolls nothing", {}, three, 3, 0, 0, 0},
        {"a minimum above the maximum counts", {}, three, 2, 1, 2, 2},
        {"a pool smaller than the minimum gives the whole pool", {}, eng::Array{"fireball", "tornado"}, 3, 5, 2, 2},
        {"no bounds roll nothing", {}, three, eng::Var(), eng::Var(), 0, 0},
        {"negative bounds roll nothing", {}, three, -2, -1, 0, 0},
        {"a skill already known is a birth skill all the same", eng::Array{"fireball", "tornado", "ice_cone"}, three,
         3, 3, 3, 3},
        {"an empty pool", {}, eng::Array(), 2, 2, 0, 0},
    };
    // One body takes every entry in turn, so the counts hold only if applying an entry replaces
    // the skills of the one before.
    Player* p = spawn();
    // The expected counts hold for any roll; the seeds vary which skills are drawn.
    for (int seed = 1; seed <= 5; ++seed) {
        eng::random::seed(uint64_t(seed));
        for (const Row& r : rows) {
            SCOPED_TRACE(r.what);
            eng::Dict entry{{"skills", r.skills}, {"random_skills", r.pool}};
            if (!r.min.is_null()) entry.set("random_skill_min", r.min);
            if (!r.max.is_null()) entry.set("random_skill_max", r.max);
            p->apply_character(entry);
            // For the hero who already knows the whole pool this stays 3, not 6: a rolled skill
            // that is known is not added twice, though it still counts as a birth skill.
            EXPECT_EQ(p->_learned_skills.size(), r.learned);
            EXPECT_EQ(p->_birth_random_skills.size(), r.birth);
            for (const eng::Var& id : p->_birth_random_skills) {
                EXPECT_TRUE(r.pool.has(id));
                EXPECT_TRUE(p->skill_repo().has(id)) << "the repository is rebuilt with the roll";
                EXPECT_TRUE(game::codex_state::skill_discovered(id.as_text()));
            }
        }
    }
    // One of a pool of three, over many bodies: every skill comes up.
    std::set<std::string> seen;
    // With even odds, 60 draws would miss one of the three skills less than once in a billion
    // runs.
    for (int i = 0; i < 60; ++i) {
        p->apply_character(eng::Dict{{"random_skills", three}, {"random_skill_min", 1}, {"random_skill_max", 1}});
        seen.insert(p->_birth_random_skills[0].as_text());
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(PlayerProfile, StartingItemsComeOncePerBodyAndLightOnlyTheirOwnCodexEntries) {
    Player* p = spawn();
    p->inventory.clear();
    // Clearing first matters, as resizing alone would keep the items already there. The bag is now
    // all empty slots, so the grant fills it from slot 0.
    p->inventory.resize(Player::INVENTORY_SIZE);
    p->_initial_items_granted = false;
    // Seven entries, of which three are skipped without taking a slot: the one with no type, the
    // bare string and the one with an empty type. The rest fill slots 0 to 4: potion, hat, two of
    // the unknown type, sword.
    p->_character = eng::Dict{{"items", eng::Array{eng::Dict{{"type", "potion"}, {"count", 0}},
                                                    eng::Dict{{"type", "hat"}},
                                                    eng::Dict{{"count", 4}},
                                                    "sword",
                                                    eng::Dict{{"type", ""}},
                                                    eng::Dict{{"type", "no_such_thing"}, {"count", 2}},
                                                    eng::Dict{{"type", "sword"}, {"stats", eng::Dict{{"type", "sword"}, {"attack", 99}}}}}}};
    p->_grant_initial_items();
    auto slot = [&](int i) { return p->inventory[i].as_dict(); };
    EXPECT_EQ(eng::text(slot(0), "type"), "potion");
    EXPECT_EQ(eng::whole(slot(0), "count"), 1) << "a count of 0 gives one";
    EXPECT_EQ(eng::text(slot(1), "type"), "hat");
    EXPECT_EQ(eng::num(eng::dict_of(slot(1), "stats"), "level"), 1.0) << "rolled at the hero's level";
    // A type that does not stack comes as that many single items.
    EXPECT_EQ(eng::text(slot(2), "type"), "no_such_thing");
    EXPECT_EQ(eng::text(slot(3), "type"), "no_such_thing");
    EXPECT_EQ(eng::whole(slot(3), "count"), 1);
    EXPECT_EQ(eng::num(eng::dict_of(slot(4), "stats"), "attack"), 99.0) << "given stats are kept";
    EXPECT_TRUE(p->inventory[5].is_null());
    EXPECT_TRUE(game::codex_state::equipment_discovered("potion"));
    EXPECT_TRUE(game::codex_state::equipment_discovered("hat"));
    EXPECT_TRUE(game::codex_state::equipment_discovered("sword"));
    // An unknown type still reaches the bag but lights no codex entry.
    EXPECT_FALSE(game::codex_state::equipment_discovered("no_such_thing"));

    // The list is unchanged and slots are free, so only the flag set by the first grant can stop
    // this one.
    p->_grant_initial_items();
    EXPECT_TRUE(p->inventory[5].is_null()) << "once per body";
}

TEST_F(PlayerProfile, ASwapIsRefusedForNoSwapsLeftTheSameHeroAndAnUnknownOneInThatOrder) {
    struct Row {
        int64_t left;
        std::string id;
        std::string toast;
    };
    // The counter is checked first: with 0 left, the same hero and an unknown one both get the
    // message about the counter. A negative counter refuses even a valid hero.
    const std::vector<Row> rows = {
        {0, "male_a", "剩余可交换次数不足"},
        {0, "no_such_hero", "剩余可交换次数不足"},
        {1, "male_a", "请选择不同的角色"},
        {1, "no_such_hero", "角色不存在"},
        {-3, "male_c", "剩余可交换次数不足"},
    };
    game::game_state::set_character("male_a");
    Player* p = spawn("male_a");
    const eng::Dict before = p->collect_save_state();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.toast + " " + r.id);
        p->char_swap_left = r.left;
        EXPECT_FALSE(p->swap_character(r.id));
        EXPECT_EQ(toast(p), r.toast);
        EXPECT_EQ(p->character_id(), "male_a");
        EXPECT_EQ(p->char_swap_left, r.left);
    }
    // A refused swap must not write the save.
    EXPECT_EQ(game::save_system::save_write_count(), 0);
    EXPECT_EQ(game::game_state::get_character_id(), "male_a");
}

TEST_F(PlayerProfile, ASwapChangesLookBaseStatsAndGrowthAndKeepsEverythingElse) {
    game::game_state::set_character("male_a");
    Player* p = spawn("male_a");
    p->level = 6;
    p->_refresh_growth();
    p->player_name = "夜行者";
    // A skill added by hand, so the check after the swap covers more than what the hero started
    // with.
    p->_learned_skills.push_back("glass_cow");
    p->_refresh_skill_repo();
    p->equip_right = Player::W::SWORD;
    p->equip_right_stats = game::item_db::gen_item_stats("sword", 1);
    p->equip_hat_stats = game::item_db::gen_item_stats("hat", 1);
    p->_remount_equipment_models();
    // Starting at full hit points makes the lower maximum of the new hero visible as a clamp.
    p->_hp = p->_total_max_hp();
    p->set_facing_yaw(1.25);
    const eng::Array learned = p->_learned_skills.duplicate(true);
    // The id is kept rather than the pointer, since the address of a freed model could be used
    // again by the new one.
    const eng::NodeId old_model = p->_model->id();
    const double old_max = p->_total_max_hp();
    // Applied before the swap, so the stealth look has to be carried over to a model that did not
    // exist when the stealth began.
    p->_apply_stealth(10.0);

    ASSERT_TRUE(p->swap_character("male_c"));
    EXPECT_EQ(toast(p), "已更换为 墨渊（剩余交换次数 0）");
    EXPECT_EQ(p->char_swap_left, 0);
    EXPECT_EQ(p->character_id(), "male_c");
    EXPECT_EQ(game::game_state::get_character_id(), "male_c");
    EXPECT_EQ(p->player_name, "夜行者");
    EXPECT_EQ(p->level, 6);
    EXPECT_EQ(p->_learned_skills, learned) << "the new hero's skills and roll are not taken";
    EXPECT_DOUBLE_EQ(p->base_attack, 10.0);
    EXPECT_DOUBLE_EQ(p->max_hp, 85.0);
    EXPECT_DOUBLE_EQ(p->max_mana, 90.0);
    EXPECT_DOUBLE_EQ(eng::num(p->_base_stats, "magic_attack"), 18.0);
    EXPECT_FALSE(p->_base_stats.has("defense")) << "the old hero's base stats are gone";
    // Growth counts the levels above the first: level 6 gives 5 * 2.6 = 13.
    EXPECT_DOUBLE_EQ(eng::num(p->_growth_stats, "magic_attack"), 5 * 2.6) << "growth of the new hero for level 6";
    EXPECT_LT(p->_total_max_hp(), old_max);
    EXPECT_DOUBLE_EQ(p->_hp, p->_total_max_hp()) << "hit points follow the lower maximum down";

    // A new model facing the same way, the gear on it again.
    EXPECT_NE(p->_model->id(), old_model);
    EXPECT_EQ(p->_model_path, game::character_catalog::model_path("male_c"));
    EXPECT_NEAR(p->facing_yaw(), 1.25, 1e-5);
    ASSERT_NE(p->_attach_right.get(), nullptr);
    // One child each in the hand and on the head: the gear was mounted again, and not twice.
    EXPECT_EQ(p->_attach_right->child_count(), 1);
    EXPECT_EQ(p->_attach_head->child_count(), 1);
    EXPECT_EQ(p->_current_anim, "idle");
    auto* mesh = p->_model->find_child_of<eng::MeshInstance3D>(true);
    ASSERT_NE(mesh, nullptr);
    auto* tint = dynamic_cast<eng::StandardMaterial*>(mesh->get_surface_override_material(0).get());
    ASSERT_NE(tint, nullptr) << "a stealthed hero's new model is translucent at once";
    EXPECT_FLOAT_EQ(tint->albedo_color.a, 0.35f);
    // Two steps give any deferred removal of nodes time to run; the new model must still hang on
    // the player afterwards.
    step(2);
    EXPECT_EQ(p->_model->parent(), p);

    // The save now plays the new hero.
    const eng::Dict saved = saved_player();
    EXPECT_EQ(eng::text(saved, "character_id"), "male_c");
    EXPECT_EQ(eng::whole(eng::dict_of(saved, "player"), "char_swap_left"), 0);

    // The first swap used up the only one, so even a known, different hero is refused.
    EXPECT_FALSE(p->swap_character("male_b"));
    EXPECT_EQ(toast(p), "剩余可交换次数不足");
}

TEST_F(PlayerProfile, TheTopUpComesOnceWhetherByVipOrByAWatchedAd) {
    Player* p = spawn("male_a");
    auto* dialog = world->make_child<SwapDialog>("Settings");
    p->_settings_ui = dialog;
    p->vip = true;
    // No store plugin has been added by this test yet: the VIP route grants the swap without
    // showing an ad.
    p->request_char_swap_ad();
    EXPECT_EQ(toast(p), "VIP 特权：已直接补充 1 次交换机会");
    EXPECT_EQ(p->get_char_swap_left(), 2);
    EXPECT_TRUE(p->char_swap_ad_is_used());
    EXPECT_EQ(dialog->refreshes, 1);
    EXPECT_EQ(eng::whole(eng::dict_of(saved_player(), "player"), "char_swap_left"), 2) << "saved at once";
    p->request_char_swap_ad();
    EXPECT_EQ(toast(p), "广告补充机会已使用");
    // The used mark holds without VIP too, so losing the status does not open the ad route for a
    // second top-up.
    p->vip = false;
    p->request_char_swap_ad();
    EXPECT_EQ(toast(p), "广告补充机会已使用");
    EXPECT_EQ(p->get_char_swap_left(), 2);

    // The same top-up through an ad watched to the end; the dialog shows it loading meanwhile.
    auto* store = tree.add_shared_node(std::make_unique<game::FakeStorePlugin>());
    game::taptap_config::set_setting("ad_clear_cd_space_id", "cd-space");
    // A new body is needed, because the first has already used its one top-up.
    Player* q = spawn("male_a");
    auto* q_dialog = world->make_child<SwapDialog>("Settings");
    q_dialog->player = q;
    q->_settings_ui = q_dialog;
    q->request_char_swap_ad();
    // The request returns while the ad is still loading; the swap is granted only in the steps
    // that follow.
    EXPECT_TRUE(q->char_swap_ad_loading());
    EXPECT_TRUE(q_dialog->loading_seen);
    // The call carries the configured space id, the reward's name and the amount, 1.
    EXPECT_EQ(store->calls.back(), "ad_load_reward_video cd-space 补充更换角色次数 1");
    run_for(0.5);
    EXPECT_EQ(toast(q), "已通过广告补充 1 次交换机会");
    EXPECT_EQ(q->get_char_swap_left(), 2);
    EXPECT_TRUE(q->char_swap_ad_is_used());
    EXPECT_FALSE(q->char_swap_ad_loading());
    EXPECT_GE(q_dialog->refreshes, 3) << "on starting, on the grant and when the flow ends";
    q->request_char_swap_ad();
    EXPECT_EQ(toast(q), "广告补充机会已使用");

    // A skipped video gives nothing and leaves the top-up to take later.
    store->script.ad = game::FakeStoreScript::Ad::Skip;
    Player* s = spawn("male_a");
    s->request_char_swap_ad();
    run_for(0.5);
    EXPECT_EQ(toast(s), "广告未看完，奖励未发放");
    EXPECT_EQ(s->get_char_swap_left(), 1);
    // The used mark is set by the reward, not by the request, so this body may ask again.
    EXPECT_FALSE(s->char_swap_ad_is_used());
}

}  // namespace
