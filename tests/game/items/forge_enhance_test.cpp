// The forge's rune stone (with its log and rollback), the skill pool and the moon shard.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/format.h"
#include "engine/core/random.h"
#include "forge_fixture.h"

namespace forge = game::forge_system;

namespace {

// Formats a rate as a whole percentage, as the forge messages show it. 0.40625 becomes "41", while
// the exact half 52.5 is expected as "52".
std::string shown(double rate) { return eng::format("%.0f", rate * 100.0); }

// The rate is 1 up to +3, falls in a straight line and stays at 0.05 from +19 on. At +10 that is 1
// - 0.95 × 7 / 16 = 0.584375. The outer rows, -2 and INT64_MAX, check that the limits also hold
// for levels far outside the normal range.
TEST(ForgeRates, EnhancementRateFallsFromPlusThreeToItsFloorAtNineteen) {
    struct Case { int64_t level; double rate; const char* percent; };
    for (const Case& c : {Case{-2, 1.0, "100"}, Case{0, 1.0, "100"}, Case{2, 1.0, "100"}, Case{3, 1.0, "100"},
                          Case{4, 0.940625, "94"}, Case{7, 0.7625, "76"}, Case{10, 0.584375, "58"}, Case{11, 0.525, "52"},
                          Case{13, 0.40625, "41"}, Case{16, 0.228125, "23"}, Case{18, 0.109375, "11"},
                          Case{19, 0.05, "5"}, Case{40, 0.05, "5"}, Case{INT64_MAX, 0.05, "5"}}) {
        EXPECT_NEAR(forge::enhance_rate(c.level), c.rate, 1e-12) << "+" << c.level;
        EXPECT_EQ(shown(forge::enhance_rate(c.level)), c.percent) << "+" << c.level;
    }
    for (int64_t n = 3; n <= 19; ++n) EXPECT_NEAR(forge::enhance_rate(n), 1 - 0.95 * double(n - 3) / 16, 1e-12) << n;
    // The loop ends by comparing +19 with +20, which are both at the floor, so the check allows
    // equal rates.
    for (int64_t n = 3; n < 20; ++n) EXPECT_LE(forge::enhance_rate(n + 1), forge::enhance_rate(n)) << n;
}

// Each of the 60 rounds starts from a new sword at +0, where success is certain. The stat is
// picked at random, and that many rounds make it practically sure that all three base stats turn
// up.
TEST_F(ForgeTest, TheFirstRuneStonesAlwaysSucceedAndBoostOneBaseStat) {
    std::set<std::string> boosted;
    for (int i = 0; i < 60; ++i) {
        eng::Dict stats = sword();
        const eng::Dict r = forge::use_rune_stone(stats);
        EXPECT_TRUE(eng::flag(r, "ok"));
        EXPECT_TRUE(eng::flag(r, "success"));
        EXPECT_EQ(eng::whole(r, "enhance"), 1);
        EXPECT_EQ(forge::get_enhance(stats), 1);
        const std::string key = eng::text(r, "stat_key");
        boosted.insert(key);
        // A boost adds a tenth to one stat and leaves the others: attack goes from 100 to 110, or
        // hp from 80 to 88.
        EXPECT_DOUBLE_EQ(eng::num(stats, "attack"), key == "attack" ? 110.0 : 100.0);
        EXPECT_DOUBLE_EQ(eng::num(stats, "hp"), key == "hp" ? 88.0 : 80.0);
        const eng::Array log = eng::array_of(stats, "enh_log");
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(eng::text(log[0].as_dict(), "key"), key);
        EXPECT_TRUE(eng::text(r, "msg").starts_with("强化成功，+1：")) << eng::text(r, "msg");
    }
    EXPECT_EQ(boosted, (std::set<std::string>{"attack", "hp", "crit"})) << "only the type's base stats";

    // Four more: +3 is the last sure step.
    eng::Dict stats = sword();
    // The four stones are used at +0, +1, +2 and +3, all with rate 1. The next one, at +4, would
    // already be able to fail.
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(eng::flag(forge::use_rune_stone(stats), "success"));
    EXPECT_EQ(forge::get_enhance(stats), 4);
    EXPECT_EQ(eng::array_of(stats, "enh_log").size(), 4);
}

// Calls the boost step directly, without the success roll. An empty key leaves the choice of stat
// to the function, and a given key forces it.
TEST_F(ForgeTest, ABoostRoundsWholeStatsAndZeroStatsAreBoostedOnlyWhenNothingElseIs) {
    eng::Dict small{{"type", "sword"}, {"attack", 4.0}, {"hp", 0.0}};
    // The pick is random, so it is repeated to show that hp at 0 is passed over and not merely
    // missed once.
    for (int i = 0; i < 20; ++i) {
        eng::Dict copy = small.duplicate(true);
        const eng::Dict entry = forge::_apply_one_enhance_boost(copy, "");
        EXPECT_EQ(eng::text(entry, "key"), "attack") << "a zero stat waits while another is not zero";
        EXPECT_DOUBLE_EQ(eng::num(copy, "attack"), 4.0) << "4.4 rounds back to 4";
    }
    eng::Dict five{{"type", "sword"}, {"attack", 5.0}};
    forge::_apply_one_enhance_boost(five, "attack");
    EXPECT_DOUBLE_EQ(eng::num(five, "attack"), 6.0);
    // 5 × 1.1 = 5.5 rounds to 6, and then 6 × 1.1 = 6.6 rounds to 7. Starting again from 5 would
    // give 6 a second time.
    forge::_apply_one_enhance_boost(five, "attack");
    EXPECT_DOUBLE_EQ(eng::num(five, "attack"), 7.0) << "compounds from the current value";
    eng::Dict crit{{"type", "sword"}, {"crit", 0.05}, {"attack", 1.0}};
    forge::_apply_one_enhance_boost(crit, "crit");
    EXPECT_DOUBLE_EQ(eng::num(crit, "crit"), 0.05 * 1.1) << "fractions are not rounded";

    // The only stat here is zero, so it is picked after all; skill_id is not a stat and is not
    // considered.
    eng::Dict zero{{"type", "zero_hat"}, {"defense", 0.0}, {"skill_id", "x"}};
    EXPECT_EQ(forge::_pick_stat_key(zero), "defense");
    // A level is no stat either, so there is nothing to boost. The stone still counts as a
    // success, and the step is logged with an empty key so that the log keeps one entry per level.
    eng::Dict none{{"type", "stone_hat"}, {"level", 3}};
    const eng::Dict r = forge::use_rune_stone(none);
    EXPECT_TRUE(eng::flag(r, "success"));
    // The success may also teach a forge skill (its own roll), which appends to the message.
    EXPECT_TRUE(eng::text(r, "msg").starts_with("强化成功，+1（没有可增幅的属性）")) << eng::text(r, "msg");
    EXPECT_EQ(eng::text(eng::array_of(none, "enh_log")[0].as_dict(), "key"), "");
}

// At +19 the rate is the 5% floor, so nearly all rounds fail and go through the rollback. Around
// 15 successes in 300 are expected, and the bounds at the end leave wide room on both sides.
TEST_F(ForgeTest, AtPlusNineteenFailuresStepBackAndUndoTheNewestBoost) {
    int successes = 0;
    for (int i = 0; i < 300; ++i) {
        eng::Dict stats = sword(10, 110);
        stats.set("enh", 19);
        // A one-entry history made by hand: attack was 100 before its last boost and is 110 now.
        stats.set("enh_log", eng::Array{eng::Dict{{"key", "attack"}, {"before", 100.0}, {"skill", ""}}});
        const eng::Dict r = forge::use_rune_stone(stats);
        if (eng::flag(r, "success")) {
            ++successes;
            continue;
        }
        EXPECT_EQ(eng::whole(r, "enhance"), 18);
        EXPECT_EQ(forge::get_enhance(stats), 18);
        // The stat returns to the logged value and is not divided by 1.1, which could miss it
        // because boosts are rounded.
        EXPECT_DOUBLE_EQ(eng::num(stats, "attack"), 100.0);
        // The log's only entry was used up, and an empty log is removed from the item rather than
        // kept as an empty list.
        EXPECT_FALSE(stats.has("enh_log"));
        EXPECT_EQ(eng::text(r, "msg"), "强化失败（成功率 5%），强化等级 +19 → +18，攻击 增幅已消退");
        EXPECT_EQ(eng::text(r, "stat_key"), "");
    }
    EXPECT_GT(successes, 3);
    EXPECT_LE(successes, 45);
}

// Rollback takes the newest log entry, puts its stat back and reports the shown name of that stat
// and any skill that was forgotten. Each part builds its own log by hand, so no random stone is
// involved until the failed one near the end.
TEST_F(ForgeTest, RollbackRestoresTheStatAndForgetsOnlyASkillNoOlderStepTaught) {
    eng::Dict bare = sword();
    // Without a log there is nothing to undo: both result fields are empty and the item stays as
    // it was.
    EXPECT_EQ(forge::_rollback_last_enhance(bare), (eng::Dict{{"stat", ""}, {"skill", ""}}));
    EXPECT_EQ(bare, sword());

    eng::Dict one = sword(10, 110);
    // This entry has no skill field, which counts as a step that taught nothing.
    one.set("enh_log", eng::Array{eng::Dict{{"key", "attack"}, {"before", 100.0}}});
    EXPECT_EQ(forge::_rollback_last_enhance(one), (eng::Dict{{"stat", "攻击"}, {"skill", ""}}));
    EXPECT_DOUBLE_EQ(eng::num(one, "attack"), 100.0);
    EXPECT_FALSE(one.has("enh_log"));

    eng::Dict taught = sword();
    taught.set("fskills", eng::Array{"fireball", "ice"});
    // With an empty key there is no stat to restore, yet the skill is still forgotten. ice was not
    // taught by this step, so it stays.
    taught.set("enh_log", eng::Array{eng::Dict{{"key", ""}, {"before", 0.0}, {"skill", "fireball"}}});
    EXPECT_EQ(forge::_rollback_last_enhance(taught), (eng::Dict{{"stat", ""}, {"skill", "fireball"}}));
    EXPECT_EQ(taught.get("fskills"), eng::Var(eng::Array{"ice"}));

    // Two steps taught the same skill: undoing the later one keeps it, undoing both forgets it.
    eng::Dict twice = sword();
    twice.set("enh", 2);
    twice.set("fskills", eng::Array{"fireball"});
    // The newest entry is the last in the list. The first rollback takes the attack step and keeps
    // fireball, because the hp step still names it. The second takes the hp step, no entry names
    // the skill any more, and the emptied skill list is removed.
    twice.set("enh_log", eng::Array{eng::Dict{{"key", "hp"}, {"before", 70.0}, {"skill", "fireball"}},
                                    eng::Dict{{"key", "attack"}, {"before", 90.0}, {"skill", "fireball"}}});
    EXPECT_EQ(forge::_rollback_last_enhance(twice), (eng::Dict{{"stat", "攻击"}, {"skill", ""}}));
    EXPECT_EQ(twice.get("fskills"), eng::Var(eng::Array{"fireball"}));
    EXPECT_EQ(forge::_rollback_last_enhance(twice), (eng::Dict{{"stat", "生命"}, {"skill", "fireball"}}));
    EXPECT_FALSE(twice.has("fskills"));
    EXPECT_DOUBLE_EQ(eng::num(twice, "hp"), 70.0);

    // A failed stone names the forgotten skill; a log that is no list reads as empty.
    eng::Dict at_nineteen = sword();
    at_nineteen.set("enh", 19);
    at_nineteen.set("fskills", eng::Array{"god_hand"});
    at_nineteen.set("enh_log", eng::Array{eng::Dict{{"key", "attack"}, {"before", 90.0}, {"skill", "god_hand"}}});
    for (int i = 0; i < 200 && forge::get_enhance(at_nineteen) == 19; ++i) {
        // The stone works on a deep copy, so the item stays at +19 with its log and every try
        // starts the same. The loop ends at the first failure, which at a 5% success rate comes
        // almost at once.
        const eng::Dict r = forge::use_rune_stone(at_nineteen.duplicate(true));
        if (eng::flag(r, "success")) continue;
        EXPECT_TRUE(eng::text(r, "msg").ends_with("，攻击 增幅已消退，领悟的技能「神之手」已遗忘")) << eng::text(r, "msg");
        break;
    }
    eng::Dict junk = sword();
    junk.set("enh_log", "lots");
    EXPECT_EQ(forge::_rollback_last_enhance(junk), (eng::Dict{{"stat", ""}, {"skill", ""}}));
    // The unreadable value is left in place and not replaced by an empty list.
    EXPECT_EQ(junk.get("enh_log"), eng::Var("lots"));
}

TEST_F(ForgeTest, TheSkillPoolHoldsTheSkillsOfBooksThatCanDrop) {
    // The order matters as well as the content: a draw picks a skill by its index in this list,
    // and the fixed-order test below depends on it.
    EXPECT_EQ(forge::forge_skill_pool(), (eng::Array{"fireball", "god_hand", "ice"}));

    std::set<std::string> taught;
    // A new sword's stone always succeeds and then teaches a skill with a chance of 1%, so 1200
    // stones give about 12 skills.
    for (int i = 0; i < 1200; ++i) {
        eng::Dict stats = sword();
        const eng::Dict r = forge::use_rune_stone(stats);
        const std::string skill = eng::text(r, "skill_id");
        if (skill.empty()) continue;
        taught.insert(skill);
        // A taught skill is stored twice: in the item's list, and in the log entry so that a
        // rollback can find it.
        EXPECT_EQ(stats.get("fskills"), eng::Var(eng::Array{skill}));
        EXPECT_EQ(eng::text(eng::array_of(stats, "enh_log")[0].as_dict(), "skill"), skill);
        EXPECT_NE(eng::text(r, "msg").find("，并领悟了技能「"), std::string::npos);
    }
    EXPECT_FALSE(taught.empty());
    for (const std::string& s : taught) EXPECT_TRUE(s == "fireball" || s == "god_hand" || s == "ice") << s;
}

// Seeds the generator, uses a stone, seeds it again in the same way and repeats the draws by hand.
// The order is the success roll, the choice of stat, the 1% skill roll, and the choice from the
// pool only if that roll hit. An added, dropped or swapped draw would shift the later ones and
// break the match for some seed. At +8 the rate is about 0.70, so the seeds reach both outcomes.
TEST_F(ForgeTest, RuneStoneDrawsComeInTheirFixedOrder) {
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        eng::Dict stats = sword();
        stats.set("enh", 8);
        eng::random::seed(seed);
        const eng::Dict r = forge::use_rune_stone(stats);

        eng::random::seed(seed);
        const bool success = eng::random::randf() <= forge::enhance_rate(8);
        ASSERT_EQ(eng::flag(r, "success"), success) << seed;
        // A failed stone boosts and teaches nothing, so there are no further draws to compare.
        if (!success) continue;
        const char* keys[] = {"attack", "hp", "crit"};
        EXPECT_EQ(eng::text(r, "stat_key"), keys[eng::random::randi_range(0, 2)]) << seed;
        const char* pool[] = {"fireball", "god_hand", "ice"};
        const std::string skill = eng::random::randf() <= 0.01 ? pool[eng::random::randi_range(0, 2)] : "";
        EXPECT_EQ(eng::text(r, "skill_id"), skill) << seed;
    }
}

// A moon shard rolls the item's stats anew and puts back what forging had added: enhancement,
// sockets, gems, skills and the lock. An item below its owner's level rises by one level, while
// one above it drops straight to the owner's.
TEST_F(ForgeTest, MoonShardsReLevelTowardTheOwnerAndKeepWhatForgingGave) {
    for (int i = 0; i < 20; ++i) {
        eng::Dict stats = sword(10);
        stats.set("enh", 5);
        stats.set("sockets", 3);
        stats.set("gems", eng::Array{eng::Dict{{"key", "elem_amp_fire"}, {"value", 0.12}}});
        // A gem's value is also part of the item's stat, so the item is set up with both the gem
        // record and its 0.12.
        stats.set("elem_amp_fire", 0.12);
        stats.set("fskills", eng::Array{"ice"});
        stats.set("locked", true);
        // Copying a Dict shares its content, so this second handle shows below whether the shard
        // changed the item itself or put another in its place.
        const eng::Dict before_handle = stats;
        // The owner is level 20 and the item level 10, yet it reaches only 11.
        const eng::Dict r = forge::use_moon_shard(stats, 20);
        EXPECT_EQ(r, (eng::Dict{{"ok", true}, {"leveled", true}, {"level", 11}, {"dir", 1},
                                {"msg", "铁剑 等级提升到 11 级，属性已按新等级重掷"}}));
        EXPECT_TRUE(stats.same(before_handle)) << "the very dictionary changes";
        EXPECT_EQ(eng::whole(stats, "level"), 11);
        EXPECT_EQ(forge::get_enhance(stats), 5);
        EXPECT_EQ(forge::get_sockets(stats), 3);
        EXPECT_EQ(forge::get_gems(stats).size(), 1);
        // The fresh roll may bring some of this stat by itself, and the gem's 0.12 comes on top,
        // so only the lower bound is fixed.
        EXPECT_GE(eng::num(stats, "elem_amp_fire"), 0.12);
        EXPECT_EQ(stats.get("fskills"), eng::Var(eng::Array{"ice"}));
        EXPECT_TRUE(game::item_db::is_stats_locked(stats));
        EXPECT_EQ(eng::array_of(stats, "enh_log").size(), 5) << "no old log: one fresh boost per level";
    }

    eng::Dict high = sword(10);
    high.set("enh", 4);
    high.set("sockets", 2);
    // Downward the shard does not go step by step: one takes the item from 10 to 7.
    const eng::Dict down = forge::use_moon_shard(high, 7);
    EXPECT_EQ(down, (eng::Dict{{"ok", true}, {"leveled", true}, {"level", 7}, {"dir", -1},
                               {"msg", "铁剑 等级刷新到 7 级（人物 7 级），属性已按新等级重掷"}}));
    EXPECT_EQ(eng::whole(high, "level"), 7);
    EXPECT_EQ(forge::get_enhance(high), 4);
    EXPECT_EQ(forge::get_sockets(high), 2);

    eng::Dict even = sword(9);
    const eng::Dict same = forge::use_moon_shard(even, 9);
    EXPECT_FALSE(eng::flag(same, "leveled"));
    EXPECT_EQ(eng::whole(same, "dir"), 0);
    EXPECT_EQ(eng::text(same, "msg"), "铁剑 已是 9 级（与人物同级），本次只刷新属性");
    EXPECT_FALSE(even.has("enh_log")) << "nothing to replay at +0";

    std::set<int64_t> fresh_sockets;
    // Enough rolls to see all four socket counts; the set then also shows that none falls outside
    // 0 to 3.
    for (int i = 0; i < 200; ++i) {
        eng::Dict plain = sword(3);
        forge::use_moon_shard(plain, 3);
        fresh_sockets.insert(forge::get_sockets(plain));
    }
    EXPECT_EQ(fresh_sockets, (std::set<int64_t>{0, 1, 2, 3})) << "without sockets of its own, the fresh roll's";

    for (const char* refused : {"potion", "arrows", "no_such"}) {
        eng::Dict stats{{"type", refused}, {"heal", 60}};
        const eng::Dict r = forge::use_moon_shard(stats, 10);
        // A refusal has no dir field at all, unlike the other results, and the item must be left
        // exactly as it was.
        EXPECT_EQ(r, (eng::Dict{{"ok", false}, {"leveled", false}, {"level", 0}, {"msg", "这件东西不是装备，打不了"}}));
        EXPECT_EQ(stats, (eng::Dict{{"type", refused}, {"heal", 60}}));
        EXPECT_FALSE(eng::flag(forge::use_rune_stone(stats), "ok")) << refused;
    }
}

// After a shard, the new log must explain the new stats: starting from each logged value and
// boosting it has to lead to the next one for the same stat, and at last to the item's current
// value.
TEST_F(ForgeTest, AMoonShardReplaysEveryBoostOnItsFreshStats) {
    for (int i = 0; i < 30; ++i) {
        eng::Dict stats = sword(5, 40);
        // Three stones from +0 are certain to succeed, so the log has exactly three entries.
        for (int n = 0; n < 3; ++n) forge::use_rune_stone(stats);
        stats.set("sockets", 1);
        stats.set("gems", eng::Array{eng::Dict{{"key", "attack"}, {"value", 7.0}}});
        // Copied deeply before the shard runs, because the shard rewrites the log and the old keys
        // are needed for the comparison.
        const eng::Array old_log = eng::array_of(stats, "enh_log").duplicate(true);
        forge::use_moon_shard(stats, 12);

        const eng::Array log = eng::array_of(stats, "enh_log");
        ASSERT_EQ(log.size(), 3);
        // Each entry's `before` is the stat just before its boost: the next boost of the key
        // starts from it × 1.1, and the last one leaves the stat there (gems come on top).
        for (int64_t e = 0; e < log.size(); ++e) {
            const eng::Dict entry = log[e].as_dict();
            const std::string key = eng::text(entry, "key");
            EXPECT_EQ(key, eng::text(old_log[e].as_dict(), "key")) << "the old step's stat is preferred";
            double after = eng::num(entry, "before") * 1.1;
            // Repeats the forge's rounding: crit is a fraction and stays exact, while attack and
            // hp become whole numbers.
            if (key != "crit") after = std::round(after);
            // Used when no later step touches this stat. The gem's 7 is added to attack after the
            // boosts, so it is taken off first.
            double next = eng::num(stats, key) - (key == "attack" ? 7.0 : 0.0);
            // The first later entry with the same key is the next boost of that stat, and its
            // logged value must be where this step ended. Steps on other stats in between do not
            // matter.
            for (int64_t later = e + 1; later < log.size(); ++later)
                if (eng::text(log[later].as_dict(), "key") == key) {
                    next = eng::num(log[later].as_dict(), "before");
                    break;
                }
            EXPECT_NEAR(next, after, 1e-9) << key << " step " << e;
        }
    }

    // A tampered level without a log replays a bounded number of boosts.
    eng::Dict tampered = sword(2);
    // The level claims 1e15 boosts but there is no log, so the shard would have to make up one for
    // each. The replay stops at MAX_REPLAYED_BOOSTS, while the level itself is kept as it is.
    tampered.set("enh", 1e15);
    forge::use_moon_shard(tampered, 3);
    EXPECT_EQ(eng::array_of(tampered, "enh_log").size(), forge::MAX_REPLAYED_BOOSTS);
    EXPECT_EQ(forge::get_enhance(tampered), int64_t(1e15));
}

}  // namespace
