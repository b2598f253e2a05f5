// The rewarded-ad offers of the death dialog, the backpack, the daily dungeon and the town
// store on one flow, against a plug-in that holds every answer until the test gives it:
// watched, left early, load errors, the 15 s timeout and a late video, the privileges
// that skip the ad, minors, a missing platform and a missing placement.

#include <gtest/gtest.h>

#include <functional>

#include "engine/ui/button.h"
#include "game/quests/daily_system.h"
#include "game/store_platform/anti_addiction.h"
#include "game/store_platform/fake_store_plugin.h"
#include "game/store_platform/taptap_config.h"
#include "game/store_platform/time_capsule.h"
#include "game/town/build_state.h"
#include "support/inventory_fixture.h"

namespace {

using game::Player;

// One row of the table that lets the tests put every offer through the same steps: prepare,
// request, the platform's answers, then granted. The callbacks take the hero as an argument
// because the table lives longer than the hero of a single test.
struct Offer {
    const char* flow;
    std::function<void(Player&)> prepare;  ///< makes the offer available
    std::function<void(Player&)> request;
    // Reads the reward's own state and not the message, so a success toast without a reward fails.
    // It must be false after prepare, or the refusal cases could not show anything.
    std::function<bool(Player&)> granted;
    // Compared as a whole string, placement id included: slot-space for unlock_slot, cd-space for
    // the other three.
    const char* load_call;
    const char* watched_toast;
    const char* vip_toast;
    const char* minor_toast;  ///< "" for an offer without a minors' check
};

// Returns a reference, so a value written through it is the one the offers read.
game::BuildState& town(Player& p) { return game::build_state_ref::get_state(p.tree()); }

// Built on the first call and then shared by the tests. The lambdas capture nothing, so no hero is
// kept. The order counts: the test for one flow at a time takes rows 0 and 1 by index.
const std::vector<Offer>& offers() {
    static const std::vector<Offer> all = {
        {"clear_cd", [](Player& p) { p._revive_in_place_cd = 200.0; }, [](Player& p) { p._on_ad_clear_cd_pressed(); },
         [](Player& p) { return p._revive_in_place_cd == 0.0; }, "ad_load_reward_video cd-space 清除复活冷却 1",
         "已通过广告清除复活冷却", "VIP 特权：已直接清除复活冷却", ""},
        {"unlock_slot", [](Player&) {}, [](Player& p) { p.request_unlock_ad_slot(); },
         [](Player& p) { return p.ad_slots_unlocked == 1; }, "ad_load_reward_video slot-space 解锁背包格 1",
         "已通过广告解锁背包格（1/21）", "VIP 特权：已直接领取背包格（1/21）", "未成年人暂不开放广告解锁"},
        {"daily_refresh", [](Player&) { game::daily_system::reset(); },
         [](Player& p) { p.request_daily_dungeon_refresh_ad(); },
         [](Player&) { return !game::daily_system::can_refresh_ad(); }, "ad_load_reward_video cd-space 刷新每日副本次数 1",
         "已通过广告刷新每日副本次数", "VIP 特权：已直接刷新每日副本次数", "未成年人暂不开放广告刷新"},
        {"expand_store", [](Player& p) { town(p).town_store_ad_extra = 0; },
         [](Player& p) { p.request_expand_store_ad(); }, [](Player& p) { return town(p).town_store_ad_extra == 1; },
         "ad_load_reward_video cd-space 扩容城邦仓库 10", "已通过广告扩容城邦仓库（1/10）",
         "VIP 特权：已直接扩容城邦仓库（1/10）", "未成年人暂不开放广告扩容"},
    };
    return all;
}

class AdOffers : public testing_support::InventoryTest {
protected:
    // The tree owns the plug-in; this is the pointer add_shared_node() hands back, null until
    // SetUp().
    game::FakeStorePlugin* store = nullptr;

    void SetUp() override {
        InventoryTest::SetUp();
        game::FakeStoreScript script;
        // The timeout cases depend on this: an answer that came by itself during run_for() would
        // end the loading before the limit.
        script.ad = game::FakeStoreScript::Ad::Hold;
        store = tree.add_shared_node(std::make_unique<game::FakeStorePlugin>(script));
        game::taptap_config::set_setting("ad_clear_cd_space_id", "cd-space");
        game::taptap_config::set_setting("ad_unlock_slot_space_id", "slot-space");
        p = spawn();
        step();
    }
    void TearDown() override {
        // Both states are set through free functions and not on the hero, so a new hero in the
        // next test would not clear them.
        game::time_capsule::set_svip(false);
        game::anti_addiction::reset_state();
        InventoryTest::TearDown();
    }
    /// A fresh state for the offer: no flow, no privilege, the offer available.
    void fresh(const Offer& o) {
        // The privilege test leaves a clear_cd flow open for the minor and for the missing
        // placement. Unless it is ended here, the next request would stop at it.
        if (!p->_ad_flow.empty()) p->_end_ad_flow();
        p->vip = false;
        game::time_capsule::set_svip(false);
        game::anti_addiction::reset_state();
        // Count, capacity and array go back together. The expected "1/21" toasts hold only when
        // the count starts from 0.
        p->ad_slots_unlocked = 0;
        p->inventory_capacity = Player::INVENTORY_SIZE;
        p->inventory.resize(Player::INVENTORY_SIZE);
        p->_revive_in_place_cd = 0.0;
        // Runs after the general reset because it builds on it: clear_cd sets the cooldown to 200,
        // which the line above would otherwise put back to 0, the value that counts as granted.
        o.prepare(*p);
        // Cleared last, so that calls made while ending the old flow do not count and the
        // request's load is calls[0].
        store->calls.clear();
        store->ad_loads = 0;
        step();
    }
    bool shown() const {
        return std::find(store->calls.begin(), store->calls.end(), "ad_show_reward_video") != store->calls.end();
    }
};

// Four offers times five endings. Whatever the ending, the flow must be empty afterwards, so the
// next offer can start; only the watched video may change the offer's state.
TEST_F(AdOffers, EveryOfferGrantsOnlyAVideoWatchedToTheEnd) {
    enum class End { Watched, LeftEarly, Error, Timeout, CachedAfterTimeout };
    struct Case {
        const char* what;
        End end;
        bool granted;
        const char* toast;  ///< "" for the offer's own success toast
    };
    const Case cases[] = {
        {"watched", End::Watched, true, ""},
        {"closed with -2", End::LeftEarly, false, "广告未看完，奖励未发放"},
        {"load error", End::Error, false, "广告加载失败，请稍后再试"},
        {"timeout", End::Timeout, false, "广告加载超时，请稍后再试"},
        {"cached after the timeout", End::CachedAfterTimeout, false, "广告加载超时，请稍后再试"},
    };
    for (const Offer& o : offers())
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(o.flow) + ": " + c.what);
            fresh(o);
            o.request(*p);
            ASSERT_EQ(p->_ad_flow, o.flow);
            // An assertion that stops the test, since the next line reads the first entry.
            ASSERT_EQ(store->calls.size(), 1u);
            EXPECT_EQ(store->calls[0], o.load_call);
            switch (c.end) {
                case End::Watched:
                case End::LeftEarly:
                    // The video must be shown within this call; no frame runs before the check.
                    store->answer_ad_cached();
                    EXPECT_TRUE(shown());
                    run_for(20.0);  // watching has no time limit
                    EXPECT_EQ(p->_ad_flow, o.flow);
                    store->answer_ad_closed(c.end == End::Watched ? 0 : -2);
                    break;
                case End::Error: store->answer_ad_error(-1); break;
                // The extra 0.1 s keeps the summing of frame times from ending just short of the
                // 15 s limit.
                case End::Timeout: run_for(15.1); break;
                case End::CachedAfterTimeout:
                    // The flow is already over when the answers come. The cached video must not be
                    // shown, even a close with code 0 must give nothing, and the timeout's toast
                    // must still stand.
                    run_for(15.1);
                    store->answer_ad_cached();
                    store->answer_ad_closed(0);
                    EXPECT_FALSE(shown());
                    break;
            }
            EXPECT_TRUE(p->_ad_flow.empty());
            EXPECT_EQ(o.granted(*p), c.granted);
            EXPECT_EQ(toast(), *c.toast ? c.toast : o.watched_toast);
        }
}

TEST_F(AdOffers, PrivilegesSkipTheAdAndRefusalsComeInTheirOrder) {
    enum class Who { Vip, Svip, Minor, NoPlacement };
    for (const Offer& o : offers())
        for (Who who : {Who::Vip, Who::Svip, Who::Minor, Who::NoPlacement}) {
            // The trace shows the enum's number: 0 Vip, 1 Svip, 2 Minor, 3 NoPlacement.
            SCOPED_TRACE(std::string(o.flow) + " " + std::to_string(int(who)));
            fresh(o);
            if (who == Who::Vip) p->vip = true;
            if (who == Who::Svip) game::time_capsule::set_svip(true);
            if (who == Who::Minor) {
                // A fixed clock keeps the minors' check from depending on when the test runs.
                game::anti_addiction::set_time_override(2026, 1, 2, 20, 10, 0);
                game::anti_addiction::_on_checked(true, true, 0);
            }
            if (who == Who::NoPlacement) {
                game::taptap_config::set_setting("ad_clear_cd_space_id", "");
                game::taptap_config::set_setting("ad_unlock_slot_space_id", "");
            }
            o.request(*p);
            // fresh() does not restore the placements, and the next row needs them.
            game::taptap_config::set_setting("ad_clear_cd_space_id", "cd-space");
            game::taptap_config::set_setting("ad_unlock_slot_space_id", "slot-space");
            const bool clear_cd = std::string(o.flow) == "clear_cd";
            if (who == Who::Vip || who == Who::Svip) {
                EXPECT_TRUE(o.granted(*p));
                EXPECT_EQ(toast(), o.vip_toast);
                EXPECT_EQ(store->ad_loads, 0);
            } else if (clear_cd) {
                // The death dialog hides the button from minors; the offer checks no placement.
                EXPECT_EQ(p->_ad_flow, "clear_cd");
            } else {
                EXPECT_FALSE(o.granted(*p));
                // minor_toast is empty only for clear_cd, which the branch above has taken, so a
                // real message is compared here.
                EXPECT_EQ(toast(), who == Who::Minor ? o.minor_toast : "广告推广位未配置");
                EXPECT_EQ(store->ad_loads, 0);
            }
        }
}

TEST_F(AdOffers, OneFlowAtATimeAndEventsWithoutAFlowChangeNothing) {
    const Offer& cd = offers()[0];
    const Offer& slot = offers()[1];
    fresh(cd);
    store->answer_ad_cached();
    store->answer_ad_closed(0);
    store->answer_ad_error(-1);
    EXPECT_FALSE(shown());
    // Any value above 100 tells the untouched 200 from a cleared 0, however much of the cooldown
    // has run off in the meantime.
    EXPECT_GT(p->_revive_in_place_cd, 100.0);

    slot.request(*p);
    ASSERT_EQ(p->_ad_flow, "unlock_slot");
    cd.request(*p);  // the clear-cooldown request stops at the running offer
    p->request_expand_store_ad();
    EXPECT_EQ(p->_ad_flow, "unlock_slot");
    EXPECT_EQ(store->ad_loads, 1);
    // A VIP request is granted at once even while an offer runs, except the cooldown's.
    p->vip = true;
    cd.request(*p);
    EXPECT_GT(p->_revive_in_place_cd, 100.0);
    p->request_expand_store_ad();
    EXPECT_EQ(town(*p).town_store_ad_extra, 1);
    EXPECT_EQ(p->_ad_flow, "unlock_slot");
    // Taken away before the answers, so that the slot below comes from the video and not from the
    // privilege.
    p->vip = false;
    store->answer_ad_cached();
    store->answer_ad_closed(0);
    EXPECT_EQ(p->ad_slots_unlocked, 1);

    // Full targets: nothing is asked for.
    town(*p).town_store_ad_extra = game::BuildState::TOWN_STORE_AD_SLOTS;
    p->request_expand_store_ad();
    EXPECT_EQ(toast(), "城邦仓库已扩至最大容量");
    game::daily_system::refresh_dungeon();
    p->request_daily_dungeon_refresh_ad();
    EXPECT_EQ(toast(), "今日已无可刷新的副本次数");
    // Still the one load of the slot offer: neither the VIP grant nor the refused requests asked
    // for a video.
    EXPECT_EQ(store->ad_loads, 1);
}

TEST_F(AdOffers, TheDeathDialogsButtonLoadsAndComesBack) {
    p->_revive_in_place_cd = 200.0;
    // The cooldown was written straight to its field and no frame runs in this test, so the
    // buttons must be brought up to date by hand.
    p->_update_revive_btn();
    auto* ad = dynamic_cast<eng::ui::Button*>(p->_ad_clear_cd_btn.get());
    auto* revive = dynamic_cast<eng::ui::Button*>(p->_revive_btn.get());
    ASSERT_NE(ad, nullptr);
    EXPECT_TRUE(ad->is_visible());
    EXPECT_TRUE(revive->is_disabled());
    // Emitting the signal, instead of calling the handler, covers the button's connection too.
    ad->pressed.emit();
    EXPECT_EQ(ad->get_text(), "广告加载中…");
    EXPECT_TRUE(ad->is_disabled());
    store->answer_ad_cached();
    store->answer_ad_closed(-2);
    EXPECT_EQ(ad->get_text(), "看广告清除冷却");
    EXPECT_FALSE(ad->is_disabled());
    EXPECT_TRUE(ad->is_visible());
    EXPECT_TRUE(revive->is_disabled());

    ad->pressed.emit();
    store->answer_ad_cached();
    store->answer_ad_closed(0);
    EXPECT_FALSE(ad->is_visible());
    EXPECT_FALSE(revive->is_disabled());
}

// Adds no store plug-in to the tree, so the shared table meets a hero without a platform.
class AdOffersWithoutPlatform : public testing_support::InventoryTest {};

TEST_F(AdOffersWithoutPlatform, EveryOfferSaysAdsAreAndroidOnly) {
    p = spawn();
    step();
    for (const Offer& o : offers()) {
        SCOPED_TRACE(o.flow);
        // Needed for the last check: a cooldown of 0 would count as granted for clear_cd.
        o.prepare(*p);
        o.request(*p);
        EXPECT_EQ(toast(), "广告功能仅安卓端可用");
        EXPECT_TRUE(p->_ad_flow.empty());
        EXPECT_FALSE(o.granted(*p));
    }
}

}  // namespace
