// The passive loadout: which passives act, its slots and the three ways to more of them
// (rewarded ad, VIP, scrolls), and its place in the player record.

#include <gtest/gtest.h>

#include "engine/core/timer.h"
#include "game/combat/passive_skills.h"
#include "game/combat/skill_db.h"
#include "game/store_platform/anti_addiction.h"
#include "game/store_platform/fake_store_plugin.h"
#include "game/store_platform/taptap_config.h"
#include "game/store_platform/time_capsule.h"
#include "support/player_fixture.h"

namespace {

using game::Player;

// A loadout of n free slots. A free slot holds an empty text instead of being left out, so every
// passive keeps its position.
eng::Array empty_slots(int n) {
    eng::Array a;
    for (int i = 0; i < n; ++i) a.push_back("");
    return a;
}

// p is not spawned in SetUp, because many tests need the plug-in, the age tier or the learned
// passives arranged in their own order around the spawn. The tree owns the plug-in and store
// merely points at it. toast(), acting() and loadout() need p to be set.
class PlayerLoadout : public testing_support::PlayerTest {
protected:
    game::FakeStorePlugin* store = nullptr;
    Player* p = nullptr;

    /// A hero with eagle_eye (+2 range), swift_feet and heavy_blow learned.
    Player* hero() {
        Player* body = spawn();
        for (const char* id : {"eagle_eye", "swift_feet", "heavy_blow"}) body->_learned_skills.push_back(id);
        // The learned list was written directly, so the repository must be rebuilt from it before
        // the passives count in the totals.
        body->_refresh_skill_repo();
        return body;
    }
    /// The platform plug-in with the ad script, and the unlock placement configured.
    void with_ads(game::FakeStoreScript script = {}) {
        // The callers do this before they spawn the body, so the plug-in is already in the tree
        // when the body enters it.
        store = tree.add_shared_node(std::make_unique<game::FakeStorePlugin>(script));
        game::taptap_config::set_setting("ad_unlock_slot_space_id", "slot-space");
    }
    /// A clean start for one row of a table: no plug-in, no body, a fresh world.
    void next_row() {
        if (store) tree.root()->remove_child(store);
        // Null tells the row's checks that there is no plug-in, and keeps the next cleanup from
        // removing the same node twice.
        store = nullptr;
        testing_support::reset_run(&tree);
        // The SVIP flag lives outside the world. Left set, it would give the row after the SVIP
        // one a free slot where a refusal is expected.
        game::time_capsule::reset();
        open_world();
    }
    std::string toast() const { return p->_toast_label->get_text(); }
    eng::Array acting() const { return game::passive_skills::active_skills(p); }
    // To be used once a loadout exists; before that passive_equipped() is null and not an array.
    eng::Array loadout() const { return p->passive_equipped().as_array(); }
};

// Null and a row of empty slots mean opposite things: with null there is no loadout and all
// learned passives act, with empty slots none does. Of the 20 reported slots 12 are open from the
// start and 8 wait for an ad.
TEST_F(PlayerLoadout, WithoutALoadoutEveryPassiveActsAndCreatingOneSuspendsThemAll) {
    p = hero();
    EXPECT_EQ(p->passive_max_slots(), 20);
    EXPECT_EQ(p->passive_slot_count(), 12);
    EXPECT_EQ(p->passive_locked_slot_count(), 8);
    EXPECT_TRUE(p->passive_equipped().is_null());
    EXPECT_DOUBLE_EQ(p->_total_stat("range"), 2.0) << "every passive of the repository acts";

    int changes = 0;
    p->passive_loadout_changed.connect([&] { ++changes; });
    p->ensure_passive_loadout();
    EXPECT_EQ(p->passive_equipped(), eng::Var(empty_slots(12)));
    EXPECT_EQ(changes, 1);
    EXPECT_DOUBLE_EQ(p->_total_stat("range"), 0.0) << "none acts any more";
    // A suspended passive is still learned and can be put into a slot at any time.
    EXPECT_EQ(p->learned_passive_ids(), (eng::Array{"eagle_eye", "swift_feet", "heavy_blow"}));
    p->ensure_passive_loadout();
    EXPECT_EQ(changes, 1) << "an existing loadout is only fitted";
}

TEST_F(PlayerLoadout, EquipMoveAndRemoveKeepSlotsAndOnlySlottedPassivesAct) {
    p = hero();
    // There is no loadout yet, so the call creates the twelve slots before it fills slot 5.
    EXPECT_TRUE(p->equip_passive_at("eagle_eye", 5));
    EXPECT_EQ(loadout()[5], eng::Var("eagle_eye"));
    EXPECT_DOUBLE_EQ(p->_total_stat("range"), 2.0);
    // active_skills returns the slots as they are, empty ones included, so code that walks it
    // meets empty ids.
    EXPECT_EQ(acting(), loadout());

    EXPECT_TRUE(p->move_passive_slot(5, 7));
    EXPECT_EQ(loadout()[5], eng::Var(""));
    EXPECT_EQ(loadout()[7], eng::Var("eagle_eye"));

    EXPECT_TRUE(p->equip_passive_at("swift_feet", -1)) << "no slot given: the first empty one";
    EXPECT_EQ(loadout()[0], eng::Var("swift_feet"));
    // swift_feet comes from slot 0 and eagle_eye sits in slot 7. Since the arriving passive has a
    // slot to give, the occupant moves there and neither is lost.
    EXPECT_TRUE(p->equip_passive_at("swift_feet", 7)) << "onto an occupied slot: the two trade places";
    EXPECT_EQ(loadout()[7], eng::Var("swift_feet"));
    EXPECT_EQ(loadout()[0], eng::Var("eagle_eye"));
    // heavy_blow has no slot to give in exchange, so eagle_eye leaves the loadout altogether and
    // its index becomes -1.
    EXPECT_TRUE(p->equip_passive_at("heavy_blow", 0)) << "a newcomer pushes the occupant out";
    EXPECT_EQ(p->_passive_slot_index_of("eagle_eye"), -1);

    EXPECT_TRUE(p->unequip_passive_at(7));
    EXPECT_EQ(loadout()[7], eng::Var(""));
    EXPECT_TRUE(p->learned_passive_ids().has("swift_feet")) << "removed, still learned";

    struct Refusal {
        const char* what;
        std::function<bool()> call;
    };
    // At this point heavy_blow sits in slot 0 and the other slots are empty. The slots are
    // numbered 0 to 11, so 12 is the first one past the end.
    const std::vector<Refusal> refusals = {
        {"an empty id", [&] { return p->equip_passive_at("", 1); }},
        {"an active skill", [&] { return p->equip_passive_at("fireball", 1); }},
        {"a passive not learned", [&] { return p->equip_passive_at("glass_cow", 1); }},
        {"a skill the table lacks", [&] { return p->equip_passive_at("no_such_skill", 1); }},
        {"the slot it sits in", [&] { return p->equip_passive_at("heavy_blow", 0); }},
        {"a move from an empty slot", [&] { return p->move_passive_slot(3, 4); }},
        {"a move onto itself", [&] { return p->move_passive_slot(0, 0); }},
        {"a move past the slots", [&] { return p->move_passive_slot(0, 12); }},
        {"a removal of an empty slot", [&] { return p->unequip_passive_at(3); }},
        {"a removal before the first slot", [&] { return p->unequip_passive_at(-1); }},
    };
    // A copy of its own, so that a change made by a refused call would show in the comparison.
    const eng::Array before = loadout().duplicate(true);
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        EXPECT_FALSE(r.call());
        EXPECT_EQ(loadout(), before);
    }

    // Thirteen passives learned, twelve slots filled: an equip without a free slot says so.
    int learned = 0;
    // The three passives of hero() are skipped, so up to thirteen more join them. The size check
    // below guards the indexing up to ids[12] in case the table holds fewer.
    for (const auto& [id, entry] : game::skill_db::load_skills_config()) {
        if (learned == 13) break;
        if (!game::passive_skills::is_passive(entry.as_dict()) || p->_learned_skills.has(id)) continue;
        p->_learned_skills.push_back(id);
        ++learned;
    }
    p->_refresh_skill_repo();
    const eng::Array ids = p->learned_passive_ids();
    ASSERT_GE(ids.size(), 13);
    // heavy_blow still sits in slot 0. eagle_eye, first in the list, pushes it out, and it returns
    // as the third id in slot 2, so no call is refused for naming the slot a passive already has.
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(p->equip_passive_at(ids[i].as_text(), i));
    // The thirteenth passive has no slot to trade and -1 asks for a free one, of which there is
    // none.
    EXPECT_FALSE(p->equip_passive_at(ids[12].as_text(), -1));
    EXPECT_EQ(toast(), "被动技能格已满");
    EXPECT_EQ(p->_first_empty_passive_slot(), -1);
}

TEST_F(PlayerLoadout, TakingOffAPassiveThatRaisedTheMaximumLowersTheHitPointsWithIt) {
    p = spawn();
    p->_learned_skills.push_back("glass_cow");
    p->_refresh_skill_repo();
    p->equip_passive_at("glass_cow", 3);
    // Filled by hand after the equip, because a higher maximum does not raise the current value.
    // glass_cow lifts the maximum from 100 to 120, so taking it off cuts the 120 hit points to
    // 100, and putting it back gives no healing.
    p->_hp = p->_total_max_hp();
    EXPECT_DOUBLE_EQ(p->_hp, 120.0);
    ASSERT_TRUE(p->unequip_passive_at(3));
    EXPECT_DOUBLE_EQ(p->_total_max_hp(), 100.0);
    EXPECT_DOUBLE_EQ(p->_hp, 100.0);
    p->equip_passive_at("glass_cow", 3);
    EXPECT_DOUBLE_EQ(p->_hp, 100.0) << "equipping never raises the current value";
}

TEST_F(PlayerLoadout, AdSlotsOpenOneAtATimeUpToEightAndScrollsAddUpToAHundredMore) {
    p = spawn();
    p->ensure_passive_loadout();
    int changes = 0;
    p->passive_loadout_changed.connect([&] { ++changes; });
    for (int i = 1; i <= 8; ++i) {
        EXPECT_TRUE(p->unlock_passive_ad_slot());
        EXPECT_EQ(p->passive_slot_count(), 12 + i);
        EXPECT_EQ(loadout().size(), 12 + i) << "the loadout grows with an empty slot at the end";
        if (i == 2) {
            EXPECT_EQ(p->passive_slot_count(), 14);
        }
    }
    // The ninth request is refused, and it sends no change signal either: the count below stays at
    // 8, one for each slot opened.
    EXPECT_FALSE(p->unlock_passive_ad_slot());
    EXPECT_EQ(p->passive_locked_slot_count(), 0);
    EXPECT_EQ(changes, 8);
    EXPECT_TRUE(game::save_system::has_save()) << "each unlock is saved";

    EXPECT_TRUE(p->expand_passive_slot());
    EXPECT_EQ(p->passive_slot_count(), 21) << "a scroll goes past the 20 reported slots";
    // One scroll is already used, so 99 more reach the limit of 100: 12 + 8 + 100 = 120 slots. The
    // next one is refused and leaves both counters as they are.
    for (int i = 0; i < 99; ++i) EXPECT_TRUE(p->expand_passive_slot());
    EXPECT_EQ(p->passive_slot_count(), 120);
    EXPECT_FALSE(p->expand_passive_slot());
    EXPECT_EQ(p->passive_scroll_expand, 100);
    EXPECT_EQ(p->passive_ad_unlocked, 8);

    // A scroll on a new body never touches the ad slots.
    Player* other = spawn();
    // Scrolls and ads have separate counters: 12 + 1 = 13 slots are open while all 8 ad slots are
    // still locked.
    other->expand_passive_slot();
    EXPECT_EQ(other->passive_slot_count(), 13);
    EXPECT_EQ(other->passive_locked_slot_count(), 8);
    EXPECT_TRUE(other->passive_equipped().is_null()) << "and creates no loadout";
}

TEST_F(PlayerLoadout, TheLoadoutTravelsInTheRecordAndAnOldRecordHasNone) {
    p = spawn();
    p->_learned_skills = eng::Array{"glass_cow", "mana_up"};
    p->_refresh_skill_repo();
    // The two ad slots make the loadout 12 + 2 = 14 long, and the record must carry both the
    // counter and the full length.
    p->unlock_passive_ad_slot();
    p->unlock_passive_ad_slot();
    p->equip_passive_at("glass_cow", 3);
    // Filled up so that the record holds 120 hit points, a value possible only while glass_cow
    // acts.
    p->_hp = p->_total_max_hp();
    p->_mana = p->_total_max_mana();
    const eng::Dict record = p->collect_save_state();
    const eng::Array saved = eng::array_of(record, "passive_equipped");
    ASSERT_EQ(saved.size(), 14);
    EXPECT_EQ(saved[3], eng::Var("glass_cow"));
    EXPECT_EQ(eng::whole(record, "passive_ad_unlocked"), 2);

    Player* restored = spawn();
    restored->apply_saved_state(eng::Dict{{"player", record}});
    EXPECT_EQ(restored->passive_equipped(), eng::Var(saved));
    EXPECT_EQ(game::passive_skills::active_skills(restored), saved) << "only glass_cow acts";
    EXPECT_DOUBLE_EQ(restored->_total_max_hp(), p->_total_max_hp());
    // The passive has to count before the hit points are held to the maximum; held to the bare
    // 100, the saved 120 would come back short.
    EXPECT_DOUBLE_EQ(restored->_hp, restored->_total_max_hp());
    EXPECT_DOUBLE_EQ(restored->_total_max_mana(), 50.0) << "mana_up is learned but not slotted";

    // A record from before the loadout: all passives act, at full health, scene after scene.
    eng::Dict old = record.duplicate(true);
    old.erase("passive_equipped");
    old.erase("passive_ad_unlocked");
    // Both passives act without a loadout, so full health is 120 hit points and 57.5 mana.
    old.set("hp", 120.0);
    old.set("mana", 57.5);
    Player* body = restored;
    for (int scene = 0; scene < 2; ++scene) {
        Player* next = spawn();
        // The first round loads the old record, the second what the first body saved. A missing
        // loadout must therefore survive saving as well; written as an empty list it would suspend
        // both passives.
        next->apply_saved_state(eng::Dict{{"player", scene == 0 ? old : body->collect_save_state()}});
        body = next;
        EXPECT_TRUE(body->passive_equipped().is_null());
        EXPECT_EQ(body->passive_ad_unlocked, 0);
        EXPECT_DOUBLE_EQ(body->_hp, 120.0);
        EXPECT_DOUBLE_EQ(body->_mana, 57.5) << "mana_up raises the maximum to 57.5";
    }
    body->ensure_passive_loadout();
    EXPECT_EQ(body->passive_equipped(), eng::Var(empty_slots(12)));
    EXPECT_DOUBLE_EQ(body->_hp, 100.0) << "suspending glass_cow lowers the hit points with the maximum";

    // Three scrolls survive a reload.
    Player* scrolled = spawn();
    // No ad slot is open here, so the reload must give 12 + 3 = 15 from the scroll counter alone.
    for (int i = 0; i < 3; ++i) scrolled->expand_passive_slot();
    Player* again = spawn();
    again->apply_saved_state(eng::Dict{{"player", scrolled->collect_save_state()}});
    EXPECT_EQ(again->passive_slot_count(), 15);
}

// Entries are dropped in place and nothing moves up: swift_feet stays in slot 6 although the slots
// before it become empty. The odd entries are a number, a repeat, an active skill, an unknown id
// and a null; heavy_blow is valid but sits in slot 13 of a body with 12.
TEST_F(PlayerLoadout, AFitKeepsSlotsDropsRepeatsStrangersAndSlotsPastTheEnd) {
    p = hero();
    eng::Array odd = empty_slots(14);
    odd[0] = "eagle_eye";
    odd[1] = 42;
    odd[2] = "eagle_eye";
    odd[3] = "fireball";
    odd[4] = "no_such_skill";
    odd[5] = eng::Var();
    odd[6] = "swift_feet";
    odd[13] = "heavy_blow";
    p->set_passive_equipped(odd);
    p->_normalize_passive_equipped();
    eng::Array want = empty_slots(12);
    want[0] = "eagle_eye";
    want[6] = "swift_feet";
    EXPECT_EQ(p->passive_equipped(), eng::Var(want));

    p->set_passive_equipped(eng::Array{"heavy_blow"});
    p->ensure_passive_loadout();
    ASSERT_EQ(loadout().size(), 12) << "a short loadout grows with empty slots";
    EXPECT_EQ(loadout()[0], eng::Var("heavy_blow"));

    // A worn item's passive leaves its slot when the item comes off.
    p->_learned_skills.erase("heavy_blow");
    // The refresh notices that the passive is no longer learned and empties its slot, while the
    // slot itself remains.
    p->_refresh_skill_repo();
    EXPECT_EQ(loadout()[0], eng::Var(""));
}

TEST_F(PlayerLoadout, TheAdRequestRefusesInItsOrderAndVipOpensTheSlotAtOnce) {
    struct Row {
        const char* what;
        std::function<void()> arrange;
        std::string toast;
        int64_t unlocked;
    };
    // Several rows meet more than one condition at once, which is what fixes the order of the
    // checks. The first has VIP as well as eight open slots and must report the full set; the
    // second is a minor without a plug-in and still gets the slot through VIP.
    const std::vector<Row> rows = {
        {"every ad slot open", [this] {
             with_ads();
             p = spawn();
             p->passive_ad_unlocked = 8;
             p->vip = true;
         }, "被动技能格已全部解锁", 8},
        {"VIP", [this] {
             p = spawn();
             p->vip = true;
             game::anti_addiction::set_age_tier(game::anti_addiction::MINOR_8_16);
         }, "VIP 特权：已直接领取被动技能格（1/8）", 1},
        {"SVIP of the time capsule", [this] {
             game::time_capsule::set_svip(true);
             p = spawn();
         }, "VIP 特权：已直接领取被动技能格（1/8）", 1},
        {"a minor", [this] {
             with_ads();
             p = spawn();
             game::anti_addiction::set_age_tier(game::anti_addiction::MINOR_8_16);
         }, "未成年人暂不开放广告解锁", 0},
        {"no platform plug-in", [this] {
             // The placement is configured, so the missing plug-in is the one reason left to
             // refuse.
             game::taptap_config::set_setting("ad_unlock_slot_space_id", "slot-space");
             p = spawn();
         }, "广告功能仅安卓端可用", 0},
        {"no placement", [this] {
             with_ads();
             // with_ads has just configured the placement, so it is emptied afterwards.
             game::taptap_config::set_setting("ad_unlock_slot_space_id", "");
             p = spawn();
         }, "广告推广位未配置", 0},
        {"another flow under way", [this] {
             with_ads();
             p = spawn();
             // One ad flow runs at a time, whatever it is for. A request during another one is
             // dropped without a toast, hence the empty text expected.
             p->_ad_flow = "char_swap";
         }, "", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        next_row();
        r.arrange();
        p->request_unlock_passive_ad_slot();
        EXPECT_EQ(toast(), r.toast);
        EXPECT_EQ(p->passive_ad_unlocked, r.unlocked);
        // Rows without the plug-in have no calls to look at.
        if (store) {
            EXPECT_TRUE(store->calls.empty()) << "no ad was asked for";
        }
    }
}

TEST_F(PlayerLoadout, AWatchedAdOpensASlotAndEveryOtherEndingSaysWhyAndOpensNone) {
    struct Row {
        game::FakeStoreScript::Ad ad;
        double wait;
        std::string toast;
        int64_t unlocked;
    };
    // A scripted answer arrives within half a second. With no answer at all the load timer has to
    // end the flow, and 15.1 s is long enough for it to run out.
    const std::vector<Row> rows = {
        {game::FakeStoreScript::Ad::Watch, 0.5, "已通过广告解锁被动技能格（1/8）", 1},
        {game::FakeStoreScript::Ad::Skip, 0.5, "广告未看完，奖励未发放", 0},
        {game::FakeStoreScript::Ad::Error, 0.5, "广告加载失败，请稍后再试", 0},
        {game::FakeStoreScript::Ad::None, 15.1, "广告加载超时，请稍后再试", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.toast);
        next_row();
        game::FakeStoreScript script;
        script.ad = r.ad;
        with_ads(script);
        p = spawn();
        p->request_unlock_passive_ad_slot();
        // The flow is marked as running before the platform answers, and this mark is what stops
        // the second request below.
        EXPECT_EQ(p->_ad_flow, "unlock_passive_slot");
        ASSERT_FALSE(store->calls.empty());
        EXPECT_EQ(store->calls.back(), "ad_load_reward_video slot-space 解锁背包格 1");
        p->request_unlock_passive_ad_slot();
        EXPECT_EQ(store->calls.size(), 1u) << "a second request while the flow runs does nothing";

        run_for(r.wait);
        EXPECT_EQ(toast(), r.toast);
        EXPECT_EQ(p->passive_ad_unlocked, r.unlocked);
        // Each ending must clear both the mark and the timer: a mark left behind would block later
        // requests, and a timer left behind could end a flow started after this one.
        EXPECT_TRUE(p->_ad_flow.empty()) << "the flow is over";
        EXPECT_EQ(p->_ad_load_timer.get(), nullptr);
        if (r.ad == game::FakeStoreScript::Ad::None) {
            // A video that turns up after the time-out finds no flow to reward.
            store->onAdClosed.emit(0, "late");
            EXPECT_EQ(p->passive_ad_unlocked, 0);
        }
    }
}

}  // namespace
