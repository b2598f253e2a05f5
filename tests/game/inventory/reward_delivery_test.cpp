// Rewards from outside play: the built-in codes of the shipped table, store gifts through
// the pending file (every gift exactly once, also across a crash), the build bag, and the
// game server's mailbox over real HTTP on 127.0.0.1.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <thread>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "game/base/save_system.h"
#include "game/base/transfer_steps.h"
#include "game/netcode/server_api.h"
#include "game/store_platform/time_capsule.h"
#include "game/town/build_state.h"
#include "support/inventory_fixture.h"

namespace {

using game::Player;

eng::Dict gold(int64_t n) { return eng::Dict{{"kind", "gold"}, {"amount", n}}; }
eng::Dict item(const char* type, int64_t n = 1) { return eng::Dict{{"kind", "item"}, {"type", type}, {"count", n}}; }
eng::Dict prize(const char* name, int64_t n) { return eng::Dict{{"name", name}, {"number", n}}; }

class Rewards : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        use_data_with({});
        p = spawn();
        empty_backpack();
    }
    void TearDown() override {
        game::transfer_steps::set_hook({});
        InventoryTest::TearDown();
    }
    game::BuildState& bag() { return game::build_state_ref::get_state(&tree); }
    void fill_build_bag(const char* other = "house_small") {
        bag().bag_capacity = 1;
        bag().bag.clear();
        bag().add_to_bag(other, 1);
    }
    std::string pending_path() const { return eng::paths::resolve(Player::TAPGIFT_PENDING_FILE); }
    bool pending_exists() const { return eng::files::exists(pending_path()); }
    int64_t count_of(const std::string& type) const {
        int64_t n = 0;
        for (int64_t i = 0; i < p->inventory.size(); ++i)
            if (type_at(i) == type) n += count_at(i);
        return n;
    }
    static std::string msg(const eng::Dict& r) { return eng::text(r, "msg"); }
    /// A fresh run of the game on this device: a new body given what the save file holds.
    Player* fresh_run() {
        const eng::Dict saved = game::save_system::load_raw();
        p->queue_free();
        step();
        game::time_capsule::reset(false);
        open_world();
        p = spawn();
        if (!saved.empty()) p->apply_saved_state(saved, false);
        else empty_backpack();
        return p;
    }
};

TEST_F(Rewards, BuiltInCodesDeliverOncePerSaveAndHonourTheirPrivileges) {
    eng::Dict r = p->try_static_redeem("  晨光启程 ");
    ASSERT_TRUE(eng::flag(r, "ok")) << msg(r);
    EXPECT_NE(msg(r).find("金币"), std::string::npos);
    EXPECT_EQ(p->gold, 1000);
    EXPECT_EQ(count_of("potion"), 3);
    r = p->try_static_redeem("晨光启程");
    EXPECT_FALSE(eng::flag(r, "ok"));
    EXPECT_TRUE(eng::flag(r, "recognized"));
    EXPECT_EQ(msg(r), "这个存档已经领过了");
    EXPECT_EQ(p->gold, 1000);

    // The bare privilege words are no codes; nothing is granted.
    for (const char* word : {"VIP", "SVIP", "", "vip204"}) {
        r = p->try_static_redeem(word);
        EXPECT_FALSE(eng::flag(r, "recognized")) << word;
        EXPECT_EQ(msg(r), "兑换码不存在");
    }
    EXPECT_FALSE(p->vip);

    // Without a privilege both tiers refuse and change nothing.
    EXPECT_NE(msg(p->try_static_redeem("VIP204")).find("仅限 VIP"), std::string::npos);
    EXPECT_NE(msg(p->try_static_redeem("SVIP731")).find("仅限 SVIP"), std::string::npos);
    EXPECT_EQ(p->gold, 1000);
    p->vip = true;
    ASSERT_TRUE(eng::flag(p->try_static_redeem("VIP204"), "ok"));
    EXPECT_EQ(p->gold, 11000);
    EXPECT_EQ(count_of("pet_egg"), 51);
    EXPECT_EQ(count_of("backpack"), 5);
    EXPECT_EQ(msg(p->try_static_redeem("VIP204")), "这个存档已经领过了");
    EXPECT_NE(msg(p->try_static_redeem("SVIP731")).find("仅限 SVIP"), std::string::npos);

    // SVIP alone opens both tiers.
    p->vip = false;
    game::time_capsule::set_svip(true);
    ASSERT_TRUE(eng::flag(p->try_static_redeem("VIP513"), "ok"));
    ASSERT_TRUE(eng::flag(p->try_static_redeem("SVIP731"), "ok"));
    EXPECT_EQ(p->gold, 61000);
    EXPECT_EQ(count_of("battle_slot_token_3"), 1);
    // A used code is refused as used whatever the privileges are now.
    game::time_capsule::set_svip(false);
    EXPECT_EQ(msg(p->try_static_redeem("SVIP731")), "这个存档已经领过了");

    // The used codes travel with the save.
    const eng::Dict saved = game::save_system::load_raw();
    EXPECT_TRUE(eng::array_of(eng::dict_of(saved, "player"), "used_static_codes").has("SVIP731"));
}

TEST_F(Rewards, ARefusedCodeIsNotSpentAndReleaseCodesNeedTheirVersion) {
    fill_backpack("sword");
    eng::Dict r = p->try_static_redeem("勇者行囊");
    EXPECT_TRUE(eng::flag(r, "recognized"));
    EXPECT_EQ(msg(r), "背包空间不足，需要 5 个空格");
    empty_backpack();
    r = p->try_static_redeem("勇者行囊");
    ASSERT_TRUE(eng::flag(r, "ok"));
    EXPECT_NE(msg(r).find("红宝石剑"), std::string::npos);
    const std::vector<std::string> ruby = {"ruby_sword", "shield_ruby", "armor_ruby", "helmet_ruby", "boots_ruby"};
    for (size_t i = 0; i < ruby.size(); ++i) EXPECT_EQ(type_at(int64_t(i)), ruby[i]);

}

TEST_F(Rewards, ReleaseCodesWorkOnlyInTheirVersionAndCodesComeFromTheShippedTable) {
    const std::string rewards = R"([{"kind": "gold", "amount": 8}])";
    use_data_with({{"data/redeem_codes.json", R"({"static": {"新年好": {"rewards": )" + rewards +
                                                  R"(}}, "release": {"今天": {"release_version": ")" +
                                                  Player::app_version() + R"(", "rewards": )" + rewards +
                                                  R"(}, "昨天": {"release_version": "0.0.1", "rewards": )" + rewards +
                                                  "}}}"}});
    EXPECT_EQ(msg(p->try_static_redeem("昨天")), "该兑换码不适用于当前版本");
    EXPECT_TRUE(eng::flag(p->try_static_redeem("今天"), "ok"));
    EXPECT_EQ(msg(p->try_static_redeem("今天")), "这个存档已经领过了");
    EXPECT_TRUE(eng::flag(p->try_static_redeem("新年好"), "ok"));
    EXPECT_FALSE(eng::flag(p->try_static_redeem("晨光启程"), "recognized"));
    EXPECT_EQ(p->gold, 16);

    // A broken table knows no codes and breaks nothing.
    use_data_with({{"data/redeem_codes.json", "{oops"}});
    EXPECT_FALSE(eng::flag(p->try_static_redeem("新年好"), "recognized"));
}

TEST_F(Rewards, TheRoomCheckCountsSingleItemsByCopyAndRefusesWhole) {
    // 3 empty slots: two stackable types fit, but three single swords and a potion do not.
    fill_backpack("sword");
    for (int64_t i : {0, 1, 2}) p->inventory[i] = eng::Var();
    struct Case {
        eng::Array rewards;
        bool ok;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{gold(5), item("potion", 9), item("potion", 2), item("potion_blue", 1)}, true, ""},
        {{item("sword", 3), item("potion", 1)}, false, "背包空间不足，需要 4 个空格"},
        {{item("sword", 2), item("sword", 2)}, false, "背包空间不足，需要 4 个空格"},
    };
    for (const Case& c : cases) {
        const int64_t gold_before = p->gold;
        const eng::Dict r = p->deliver_local_rewards(c.rewards);
        EXPECT_EQ(eng::flag(r, "ok"), c.ok) << msg(r);
        if (!c.ok) {
            EXPECT_EQ(msg(r), c.message);
            EXPECT_EQ(p->gold, gold_before);
        }
    }
    EXPECT_EQ(count_of("potion"), 11);
    EXPECT_EQ(p->gold, 5);
}

TEST_F(Rewards, BuildItemsGoToTheBuildBagWhichHasItsOwnRoom) {
    eng::Dict r = p->deliver_local_rewards({gold(50), item("wall_stone", 3), item("potion", 2)});
    ASSERT_TRUE(eng::flag(r, "ok"));
    EXPECT_NE(msg(r).find("建造背包"), std::string::npos);
    EXPECT_EQ(bag().bag_count("wall_stone"), 3);
    EXPECT_EQ(count_of("wall_stone"), 0);
    EXPECT_EQ(count_of("potion"), 2);
    EXPECT_EQ(toast(), "获得建造物 " + game::item_db::get_equip_name("wall_stone") + " ×3（已放入建造背包）");

    fill_build_bag();
    r = p->deliver_local_rewards({gold(999), item("potion"), item("wall_stone")});
    EXPECT_EQ(msg(r), "建造背包空间不足，需要 1 个空格");
    EXPECT_EQ(p->gold, 50);
    EXPECT_EQ(count_of("potion"), 2);
    EXPECT_FALSE(p->can_receive_item_type("wall_stone"));
    EXPECT_TRUE(p->can_receive_item_type("potion"));
    bag().add_to_bag("wall_stone", 0);
    bag().bag.push_back(eng::Dict{{"type", "wall_stone"}, {"count", 1}});
    EXPECT_TRUE(eng::flag(p->deliver_local_rewards({item("wall_stone", 5)}), "ok"));
    EXPECT_EQ(bag().bag_count("wall_stone"), 6);
    EXPECT_TRUE(p->add_item_from_server("gate_stone", eng::Dict(), 4) == false);  // a new type, no room

    fill_backpack("potion");
    EXPECT_FALSE(p->can_receive_item_type("potion"));
    EXPECT_TRUE(p->can_receive_item_type("wall_stone"));
}

TEST_F(Rewards, StoreGiftsTurnPrizesIntoRewardsAndLeaveNoPendingFile) {
    struct Case {
        eng::Array prizes;
        bool ok;
        std::string message_part;
    };
    const std::vector<Case> cases = {
        {{prize("gold", 100)}, true, "金币×100"},
        {{prize("vip", 1), prize("potion", 0), eng::Var("junk")}, true, "VIP"},
        {{prize("svip", 1)}, true, "SVIP"},
        {{prize("house_small", 2)}, true, "建造背包"},
        {{}, false, "礼包奖品为空，请联系客服"},
        {{prize("gold", -5)}, false, "礼包奖品为空，请联系客服"},
    };
    for (const Case& c : cases) {
        const eng::Dict r = p->deliver_tapgift_rewards(c.prizes);
        EXPECT_EQ(eng::flag(r, "ok"), c.ok) << msg(r);
        EXPECT_NE(msg(r).find(c.message_part), std::string::npos) << msg(r);
        EXPECT_FALSE(pending_exists());
    }
    EXPECT_EQ(p->gold, 100);
    EXPECT_TRUE(p->vip);
    EXPECT_TRUE(game::time_capsule::has_svip());
    EXPECT_EQ(bag().bag_count("house_small"), 2);
    EXPECT_EQ(p->delivered_gift_ids.size(), 4);
}

TEST_F(Rewards, AGiftThatDoesNotFitWaitsBesideTheOthersAndArrivesOnceOnRecovery) {
    fill_backpack("sword");
    eng::Dict r = p->deliver_tapgift_rewards({prize("gold", 10), prize("potion", 2)});
    EXPECT_FALSE(eng::flag(r, "ok"));
    EXPECT_EQ(msg(r), "背包空间不足，需要 1 个空格，奖励已暂存，清理后重新打开兑换面板即可补发");
    r = p->deliver_tapgift_rewards({prize("potion_blue", 3)});
    EXPECT_FALSE(eng::flag(r, "ok"));
    EXPECT_EQ(p->gold, 0);
    ASSERT_TRUE(pending_exists());

    // Still no room: both wait.
    r = p->recover_tapgift_pending();
    EXPECT_FALSE(eng::flag(r, "ok"));
    EXPECT_TRUE(eng::flag(r, "recovered"));
    EXPECT_EQ(msg(r).rfind("有奖励因背包空间不足暂未补发：", 0), 0u);

    empty_backpack();
    r = p->recover_tapgift_pending();
    EXPECT_TRUE(eng::flag(r, "ok"));
    EXPECT_EQ(msg(r).rfind("已补发上次未到账的奖励：", 0), 0u);
    EXPECT_EQ(p->gold, 10);
    EXPECT_EQ(count_of("potion"), 2);
    EXPECT_EQ(count_of("potion_blue"), 3);
    EXPECT_FALSE(pending_exists());
    r = p->recover_tapgift_pending();
    EXPECT_FALSE(eng::flag(r, "recovered"));
    EXPECT_EQ(count_of("potion"), 2);
}

TEST_F(Rewards, AGiftNamingAnUnknownItemIsRefusedButKeptUntilTheItemIsKnown) {
    eng::Dict r = p->deliver_tapgift_rewards({prize("gold", 7), prize("future_blade", 1)});
    EXPECT_FALSE(eng::flag(r, "ok"));
    EXPECT_NE(msg(r).find("后台配置"), std::string::npos);
    EXPECT_EQ(p->gold, 0);
    EXPECT_FALSE(eng::flag(p->recover_tapgift_pending(), "recovered"));
    EXPECT_TRUE(pending_exists());

    // A later build knows the item.
    const eng::Dict equipment = game::item_db::load_equip_config().duplicate(true);
    eng::Dict blade = game::item_db::get_equip_entry("sword").duplicate(true);
    blade.set("name", "未来之刃");
    eng::Dict with_blade = equipment;
    with_blade.set("future_blade", blade);
    use_data_with({{"data/equipment.json", eng::json::print(with_blade)}});
    r = p->recover_tapgift_pending();
    EXPECT_TRUE(eng::flag(r, "ok")) << msg(r);
    EXPECT_EQ(p->gold, 7);
    EXPECT_EQ(count_of("future_blade"), 1);
    EXPECT_FALSE(pending_exists());
}

TEST_F(Rewards, ThePendingFileIsOutsideInput) {
    struct Case {
        const char* text;
        int64_t gold;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"not json", 0, false},
        {R"({"kind": "gold", "amount": 5})", 0, false},
        {R"([{"kind": "gold", "amount": 100.0}, {"kind": "robbery", "amount": 5}, 3])", 100, false},
        {R"([{"kind": "gold", "amount": 1e300}])", std::numeric_limits<int64_t>::max(), false},
        {R"([{"id": "x", "rewards": [{"kind": "item", "type": "potion", "count": -4}]}])", 0, false},
    };
    for (const Case& c : cases) {
        p->gold = 0;
        eng::files::write_atomic(pending_path(), c.text);
        p->recover_tapgift_pending();
        EXPECT_EQ(p->gold, c.gold) << c.text;
        EXPECT_EQ(pending_exists(), c.kept) << c.text;
    }
    EXPECT_EQ(count_of("potion"), 1);
}

TEST_F(Rewards, AnUnwritablePendingFileStillDeliversAndSaves) {
    eng::files::make_dirs(pending_path());  // a folder where the file would go
    const int64_t writes = game::save_system::save_write_count();
    const eng::Dict r = p->deliver_tapgift_rewards({prize("gold", 30)});
    EXPECT_TRUE(eng::flag(r, "ok"));
    EXPECT_EQ(p->gold, 30);
    EXPECT_GT(game::save_system::save_write_count(), writes);
    eng::files::remove(pending_path());
}

// ---- a crash at each step, then a fresh run -------------------------------------------------------

class RewardsKilled : public Rewards, public testing::WithParamInterface<const char*> {};

TEST_P(RewardsKilled, AStoreGiftArrivesExactlyOnce) {
    p->save_now();
    const std::string stop_at = GetParam();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        game::transfer_steps::set_hook([&](std::string_view step) {
            if (step == stop_at) _exit(0);
        });
        p->deliver_tapgift_rewards({prize("gold", 40), prize("potion", 2)});
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));

    fresh_run();
    p->recover_tapgift_pending();
    EXPECT_EQ(p->gold, 40) << "stopped at " << stop_at;
    EXPECT_EQ(count_of("potion"), 2);
    EXPECT_FALSE(pending_exists());
    // And once more: nothing more arrives.
    fresh_run();
    p->recover_tapgift_pending();
    EXPECT_EQ(p->gold, 40);
    EXPECT_EQ(count_of("potion"), 2);
}

INSTANTIATE_TEST_SUITE_P(EachStep, RewardsKilled,
                         testing::Values("pending_written", "delivered", "saved", "pending_removed"));

// ---- the mailbox against a local server -----------------------------------------------------------

class Mailbox : public Rewards {
protected:
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::atomic<int> claims{0}, withdrawals{0}, logins{0};
    std::string claim_error, withdraw_error;
    std::string withdraw_type = "sword";
    std::function<void()> while_withdrawing;
    std::string last_key;
    game::ServerAPI* api = nullptr;

    void SetUp() override {
        Rewards::SetUp();
        server.Post("/v1/auth/login", [this](const httplib::Request&, httplib::Response& res) {
            ++logins;
            res.set_content(R"({"ok": true, "token": "t1"})", "application/json");
        });
        server.Post(R"(/v1/mailbox/([^/]+)/claim)", [this](const httplib::Request& req, httplib::Response& res) {
            ++claims;
            last_key = req.get_header_value("Idempotency-Key");
            res.set_content(claim_error.empty() ? R"({"ok": true})" : R"({"ok": false, "error": ")" + claim_error + "\"}",
                            "application/json");
        });
        server.Post("/v1/account/withdraw", [this](const httplib::Request&, httplib::Response& res) {
            ++withdrawals;
            if (while_withdrawing) while_withdrawing();
            if (!withdraw_error.empty()) {
                res.set_content(R"({"ok": false, "error": ")" + withdraw_error + "\"}", "application/json");
                return;
            }
            res.set_content(R"({"ok": true, "type": ")" + withdraw_type + R"(", "stats": {"level": 7}, "qty": 2})",
                            "application/json");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        api = game::server_api(&tree);
        if (!api) api = tree.add_shared_node(std::make_unique<game::ServerAPI>());
        api->base_url = "http://127.0.0.1:" + std::to_string(port);
    }
    void TearDown() override {
        server.stop();
        if (thread.joinable()) thread.join();
        Rewards::TearDown();
    }
    static eng::Dict item_mail(const char* id, const char* type) {
        return eng::Dict{{"id", id}, {"kind", "ITEM"}, {"item", eng::Dict{{"uid", "u1"}, {"type", type}}}};
    }
};

TEST_F(Mailbox, CurrencyAndItemsAreClaimedWithTheirKeyAndServerErrorsBecomeTexts) {
    eng::Dict r = p->server_claim(eng::Dict{{"id", "m1"}, {"kind", "CURRENCY"}, {"currency", "gold"}, {"amount", 300}});
    EXPECT_EQ(msg(r), "已领取 300 金币");
    EXPECT_EQ(p->gold, 300);
    EXPECT_EQ(last_key, "claim-" + api->open_id() + "-m1");
    r = p->server_claim(eng::Dict{{"id", "m2"}, {"kind", "CURRENCY"}, {"currency", "diamond"}, {"amount", 5}});
    EXPECT_EQ(msg(r), "已领取 5 钻石");
    EXPECT_EQ(p->diamond, 5);
    // A purse the game lacks is refused before anything is claimed away.
    const int before = claims;
    EXPECT_FALSE(eng::flag(p->server_claim(eng::Dict{{"id", "m3"}, {"kind", "CURRENCY"}, {"currency", "ruby"}}), "ok"));
    EXPECT_EQ(claims, before);

    r = p->server_claim(item_mail("m4", "sword"));
    ASSERT_TRUE(eng::flag(r, "ok")) << msg(r);
    EXPECT_EQ(msg(r), "已领取 " + game::item_db::get_equip_name("sword"));
    EXPECT_EQ(count_of("sword"), 2);
    EXPECT_EQ(game::item_db::get_stats_level(eng::dict_of(p->inventory[0].as_dict(), "stats")), 7);
    EXPECT_EQ(logins, 1);

    withdraw_type = "wall_stone";
    r = p->server_claim(item_mail("m5", "wall_stone"));
    EXPECT_NE(msg(r).find("建造背包"), std::string::npos);
    EXPECT_EQ(bag().bag_count("wall_stone"), 2);

    struct Case {
        std::string claim, withdraw, message;
    };
    for (const Case& c : std::vector<Case>{{"mail_not_found", "", "该条记录已被领取"},
                                           {"", "item_not_in_mailbox", "领取箱里没有这件物品"},
                                           {"odd_code", "", "odd_code"}}) {
        claim_error = c.claim;
        withdraw_error = c.withdraw;
        r = p->server_claim(item_mail("m6", "sword"));
        EXPECT_FALSE(eng::flag(r, "ok"));
        EXPECT_EQ(msg(r), c.message);
    }
    claim_error.clear();
    withdraw_error.clear();
    EXPECT_EQ(msg(p->server_claim(eng::Dict{{"id", "m7"}, {"item", eng::Dict{{"type", "sword"}}}})), "物品数据异常");
}

TEST_F(Mailbox, AFullBagStopsBeforeTheWithdrawalAndABagThatFillsMeanwhileLosesNothing) {
    fill_backpack("potion");
    eng::Dict r = p->server_claim(item_mail("m1", "sword"));
    EXPECT_EQ(msg(r), "背包已满，先清理出空格再领取");
    EXPECT_EQ(withdrawals, 0);
    fill_build_bag();
    r = p->server_claim(item_mail("m2", "wall_stone"));
    EXPECT_EQ(msg(r), "建造背包已满，先清理出空格再领取");
    EXPECT_EQ(bag().bag_count("wall_stone"), 0);

    // The reply comes while the last slot is being taken.
    empty_backpack();
    fill_backpack("potion");
    p->inventory[5] = eng::Var();
    while_withdrawing = [this] { put(5, "potion"); };
    r = p->server_claim(item_mail("m3", "sword"));
    EXPECT_FALSE(eng::flag(r, "ok"));
    EXPECT_EQ(count_of("sword"), 0);
    ASSERT_TRUE(pending_exists());
    empty_backpack();
    EXPECT_TRUE(eng::flag(p->recover_tapgift_pending(), "ok"));
    EXPECT_EQ(count_of("sword"), 2);
    EXPECT_EQ(game::item_db::get_stats_level(eng::dict_of(p->inventory[0].as_dict(), "stats")), 7);
}

TEST_F(Mailbox, WithoutAServerTheClaimSaysSo) {
    server.stop();
    thread.join();
    EXPECT_EQ(msg(p->server_claim(eng::Dict{{"id", "m1"}, {"kind", "CURRENCY"}, {"currency", "gold"}})),
              "网络异常，请稍后再试");
    EXPECT_EQ(p->gold, 0);
}

}  // namespace
