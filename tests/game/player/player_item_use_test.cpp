// Items used from the backpack: the potions (refused to a dead hero), the passive slot
// scroll, the soul crystal lamp and the skill books, each taking one from its stack.

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/format.h"
#include "game/hud/message_log.h"
#include "support/player_fixture.h"

namespace {

using game::Player;

// The backpack is replaced with 24 empty slots, where an empty slot is a null value, so no
// starting item can affect a count. Tests put an item in slot 0 with give(), use it through use(),
// and then compare the stack, the toast and the last log line.
class PlayerItemUse : public testing_support::PlayerTest {
protected:
    Player* p = nullptr;
    void SetUp() override {
        PlayerTest::SetUp();
        p = spawn();
        p->inventory = eng::Array();
        for (int i = 0; i < 24; ++i) p->inventory.push_back(eng::Var());
    }
    // The item goes to slot 0 whatever was there before, so a second call replaces the first item;
    // the returned index is that slot.
    int64_t give(const std::string& type, const eng::Dict& stats, int64_t count = 1) {
        p->inventory[0] = eng::Dict{{"type", type}, {"stats", stats}, {"count", count}};
        return 0;
    }
    // Anything that is not a dictionary counts as 0, and an item without a count of its own counts
    // as one.
    int64_t count_in(int64_t slot) const {
        return p->inventory[slot].is_dict() ? eng::whole(p->inventory[slot].as_dict(), "count", 1) : 0;
    }
    /// Uses the slot's item with every cooldown run out: the cooldowns have tests of their own.
    bool use(int64_t slot) {
        p->_item_cooldowns.clear();
        return p->use_potion(slot);
    }
    std::string toast() const { return p->_toast_label->get_text(); }
    // Without a log, or with one that has no lines yet, this returns an empty string, so a missing
    // message shows up as a failed comparison and not as a crash.
    std::string last_log() const {
        auto* log = dynamic_cast<game::MessageLog*>(p->_msg_log.get());
        return log && !log->texts().empty() ? log->texts().back() : std::string();
    }
};

TEST_F(PlayerItemUse, PotionsHealAndRestoreTheLivingAndStayInTheBackpackOfTheDead) {
    p->_hp = 10.0;
    p->_mana = 0.0;
    // Two potions show both outcomes: the first takes the count from 2 to 1 and heals 10 + 30 =
    // 40, the second takes the last one and must leave null, not an item with a count of 0.
    const int64_t slot = give("potion", eng::Dict{{"heal", 30.0}}, 2);
    EXPECT_TRUE(use(slot));
    EXPECT_DOUBLE_EQ(p->_hp, 40.0);
    EXPECT_EQ(count_in(slot), 1);
    EXPECT_TRUE(use(slot));
    EXPECT_TRUE(p->inventory[slot].is_null()) << "the last one empties the slot";

    give("potion_blue", eng::Dict{{"mana_restore", 15.0}});
    EXPECT_TRUE(use(0));
    EXPECT_DOUBLE_EQ(p->_mana, 15.0);

    p->_hp = 0.0;
    // The flag is set directly, which makes the hero dead for the item code without the rest of
    // what _die() does.
    p->_dead = true;
    for (const char* type : {"potion", "potion_blue"}) {
        SCOPED_TRACE(type);
        // Both kinds carry both stats, so a refusal cannot be put down to an item with nothing to
        // give. The full stack of 3 must remain, because an item is taken only when its use
        // succeeds.
        give(type, eng::Dict{{"heal", 30.0}, {"mana_restore", 15.0}}, 3);
        const double mana = p->_mana;
        EXPECT_FALSE(use(0));
        EXPECT_EQ(count_in(0), 3);
        EXPECT_DOUBLE_EQ(p->_hp, 0.0);
        EXPECT_DOUBLE_EQ(p->_mana, mana);
    }
}

TEST_F(PlayerItemUse, AScrollAddsAPassiveSlotUntilTheHundredthAndIsKeptThen) {
    give("passive_slot_scroll", eng::Dict(), 2);
    // The starting count is read and not written down, so the test depends on the growth by one
    // and not on how many slots a hero begins with.
    const int64_t slots = p->passive_slot_count();
    EXPECT_TRUE(use(0));
    EXPECT_EQ(p->passive_slot_count(), slots + 1);
    EXPECT_EQ(p->passive_scroll_expand, 1);
    EXPECT_EQ(last_log(), eng::format("使用 被动技能格扩展卷轴，被动技能装备格 +1（共 %d 格，含扩展卷轴 +1）", slots + 1));
    EXPECT_EQ(count_in(0), 1);

    // The counter is set straight to its limit instead of using up that many scrolls; the next use
    // must fail before it takes one from the stack.
    p->passive_scroll_expand = Player::PASSIVE_SCROLL_MAX;
    EXPECT_FALSE(use(0));
    EXPECT_EQ(toast(), eng::format("被动技能装备格已扩展到上限（共 %d 格）", p->passive_slot_count()));
    EXPECT_EQ(count_in(0), 1) << "the scroll stays";
}

TEST_F(PlayerItemUse, TheLampAddsItsOwnSwapsElseTheCataloguesAndRefusesNone) {
    struct Row {
        const char* what;
        eng::Dict stats;
        bool used;
        int64_t gain;
    };
    // A missing char_swap falls back to the catalogue's 1, but a 0 that is present is a value of
    // its own and must not fall back. Zero and negative counts are refused, so a lamp can never
    // take swaps away.
    const std::vector<Row> rows = {
        {"the catalogue's one swap", eng::Dict(), true, 1},
        {"the item's own three", eng::Dict{{"char_swap", 3}}, true, 3},
        {"an item of none", eng::Dict{{"char_swap", 0}}, false, 0},
        {"an item of fewer than none", eng::Dict{{"char_swap", -2}}, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The count starts at 1 in each row so that adding and overwriting differ: a lamp of three
        // must give 4, not 3.
        p->char_swap_left = 1;
        give("soul_crystal_lamp", r.stats);
        EXPECT_EQ(use(0), r.used);
        EXPECT_EQ(p->char_swap_left, 1 + r.gain);
        EXPECT_EQ(count_in(0), r.used ? 0 : 1);
        if (r.used) {
            EXPECT_EQ(toast(), eng::format("交换角色次数 +%d（剩余 %d 次）", r.gain, 1 + r.gain));
            EXPECT_EQ(last_log(), eng::format("使用 魂晶灯，交换角色次数 +%d", r.gain));
        }
    }
}

TEST_F(PlayerItemUse, ABookTeachesItsSkillOnceAndAnUnknownSkillIsRefused) {
    // Two books in the stack let the first teach and the second be refused as already known, which
    // must leave a count of 1.
    give("skill_book_ice_wall", eng::Dict(), 2);
    ASSERT_FALSE(p->_learned_skills.has("ice_wall"));
    EXPECT_TRUE(use(0));
    EXPECT_TRUE(p->_learned_skills.has("ice_wall"));
    // The skill has to be in the repository as well as in the learned list, which means the use
    // refreshes it without any further call.
    EXPECT_TRUE(p->skill_repo().has("ice_wall"));
    EXPECT_EQ(toast(), "习得 冰墙术");
    EXPECT_EQ(last_log(), "使用 冰墙术技能书，习得 冰墙术");
    EXPECT_FALSE(use(0));
    EXPECT_EQ(toast(), "已习得 冰墙术，无需重复使用");
    EXPECT_EQ(count_in(0), 1);

    // The item's own skill wins over its catalogue's; a passive waits for the loadout.
    p->ensure_passive_loadout();
    give("skill_book_ice_wall", eng::Dict{{"skill_id", "glass_cow"}});
    ASSERT_TRUE(use(0));
    EXPECT_TRUE(p->_learned_skills.has("glass_cow"));
    EXPECT_TRUE(toast().ends_with("（被动），到技能仓库装备后生效"));

    // A deep copy is compared afterwards, so an entry added for the unknown skill would show up
    // even if it caused no message.
    const eng::Array learned = p->_learned_skills.duplicate(true);
    give("skill_book_ice_wall", eng::Dict{{"skill_id", "no_such_skill"}});
    EXPECT_FALSE(use(0));
    EXPECT_EQ(p->_learned_skills, learned);
    EXPECT_EQ(count_in(0), 1);
}

TEST_F(PlayerItemUse, ASlotWithoutAUsableItemUsesNothing) {
    p->inventory[1] = eng::Dict{{"type", "sword"}, {"stats", eng::Dict()}, {"count", 1}};
    p->inventory[2] = eng::Var(7);
    // In turn: below the range, an empty slot, an item that cannot be used, a value that is no
    // item at all, the first index past the 24 slots, and the largest index there is. The bounds
    // must be checked before the slot is read.
    for (const int64_t slot : std::vector<int64_t>{-1, 0, 1, 2, 24, INT64_MAX}) {
        SCOPED_TRACE(slot);
        EXPECT_FALSE(use(slot));
    }
    // The refused sword is still in its slot, so a failed use takes nothing.
    EXPECT_EQ(count_in(1), 1);
}

}  // namespace
