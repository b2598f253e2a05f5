/*
 * Exercises the pet catalogue through its public functions: loading the type table, rolling new
 * pets, slot and lock handling, naming, stats, power and synthesis. Each test runs against a data
 * root of its own, into which it writes small JSON catalogues. Two layers hold on to what was
 * read, the data loader's cache and the table kept inside pet_db, so a test that swaps the type
 * file after a load must empty both before asking again. Random results are checked by bounds that
 * every roll must meet or by counts over many rolls, with margins wide enough for chance.
 */
#include "game/pets/pet_db.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "engine/core/clock.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "support/game_data_fixture.h"

namespace {

namespace pet_db = game::pet_db;
using eng::log::Level;
using game::DataLoader;

class PetDb : public GameDataTest {
protected:
    // The base fixture goes first and the private root second, so that every file written or
    // removed by a test lands in its own root.
    void SetUp() override {
        GameDataTest::SetUp();
        use_own_data_root();
    }
};

/// A small catalogue: two random types, the two egg-only ones, and a skill table to check ids against.
class PetRules : public PetDb {
protected:
    // Runs after the private root is in place and before the test body makes its first lookup, so
    // the catalogue is read from these files.
    void SetUp() override {
        PetDb::SetUp();
        write_data("data/skills.json", R"({
            "fireball": {"name": "火球术", "mana_cost": 10}, "heal": {"name": "治疗术", "mana_cost": 15},
            "sneak": {"name": "潜行", "mana_cost": 5}, "blink": {"name": "闪现", "mana_cost": 15},
            "hp_up": {"name": "生命强化", "passive": true}})");
        write_data("data/equipment.json", R"({"sword": {"name": "长剑", "slot": "right"}, "hat": {"name": "", "slot": "hat"},
            "boots": {"name": "皮靴", "slot": "boots"}, "armor": {"name": "布甲", "slot": "armor"}})");
        // The cat's lists hold bad entries on purpose. Its birth skills repeat fireball and
        // include an empty id and one the skill table lacks, which leaves fireball alone. Its
        // random list repeats heal, names an unknown skill and offers fireball again, which leaves
        // heal, sneak and blink. With one to three random picks a cat is therefore born with two
        // to four skills.
        write_data("data/pet_types.json", R"({"types": {
            "cat": {"name": "猫", "birth_skills": ["fireball", "", "fireball", "ghost_skill"],
                    "random_skills": ["heal", "sneak", "heal", "nope", "fireball", "blink"],
                    "random_skill_min": 1, "random_skill_max": 3,
                    "base_stats": {"hp": 100, "mana": 40, "attack": 10, "defense": 5, "magic_resist": 5,
                                   "speed": 5, "lifesteal": 0.02, "mana_regen": 0.5, "attack_speed": 0.1, "crit": 0.05,
                                   "thorns_resist": 0.3},
                    "growth": {"hp": 10, "attack": 1, "defense": 0.5, "magic_attack": 0, "magic_resist": 0,
                               "crit": 0.01, "speed": 0, "range": 0}},
            "dog": {"base_stats": {"hp": 90}, "growth": {"hp": 9}},
            "slime": {"name": "史莱姆", "birth_skills": ["fireball"], "random_skill_max": 0, "aptitude": 0},
            "platformer": {"name": "平台勇者", "aptitude": 150}
        }})");
    }
    /// An entry of the type at the level with every birth factor 1.
    static eng::Dict plain(const char* type, int64_t level) { return eng::Dict{{"type", type}, {"level", level}}; }
    // The default of -1 keeps a missing key apart from a stat that is really 0, since the stats
    // shown are not below 0.
    static double stat(const eng::Dict& entry, const char* key) { return eng::num(pet_db::display_stats(entry), key, -1.0); }
};

// Builds the expected arrays of texts; comparing against one checks order as well as content.
eng::Array texts(std::initializer_list<const char*> list) {
    eng::Array out;
    for (const char* t : list) out.push_back(t);
    return out;
}

}  // namespace

TEST_F(PetDb, AFileWithoutAnObjectIsReportedOnEveryCallUntilAGoodOneIsRead) {
    // Each row is a different way to end up without a usable object. In the last one the syntax is
    // fine, but 1e400 lies beyond the largest double, about 1.8e308, and that makes the whole file
    // fail.
    struct Case {
        const char* what;
        const char* text;  // null: no file
    } cases[] = {{"missing", nullptr}, {"not JSON", "{\"types\": {"}, {"text", "\"cat\""}, {"an array", "[{\"cat\": {}}]"},
                   {"a number past the largest", "{\"types\": {\"cat\": {\"growth\": {\"hp\": 1e400}}}}"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the loader could answer from the text of the previous row instead of the
        // file written just below.
        DataLoader::clear_cache_for_tests();
        if (c.text) write_data("data/pet_types.json", c.text);
        else remove_data("data/pet_types.json");
        // Opened after the file is in place and inside the loop, so the count covers the two calls
        // of this row only.
        eng::log::Capture log;
        EXPECT_TRUE(pet_db::load_pet_config().empty());
        EXPECT_TRUE(pet_db::load_pet_config().empty());
        const auto lines = log.lines();
        // Two lines for two calls: a failed load must not be remembered, or the second call would
        // stay silent and a repaired file would not be picked up.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const eng::log::Line& l) {
                                    return l.level == Level::Error && l.text == "宠物配置文件 JSON 解析失败: data/pet_types.json";
                                }),
                  2);
    }

    DataLoader::clear_cache_for_tests();
    write_data("data/pet_types.json", R"({"types": {"cat": {"icon": "asserts/pets/cat.png"}}})");
    const eng::Dict table = pet_db::load_pet_config();
    EXPECT_EQ(eng::text(eng::dict_of(eng::dict_of(table, "types"), "cat"), "icon"), "asserts/pets/cat.png");

    // Kept from here on, whatever becomes of the file.
    remove_data("data/pet_types.json");
    // With the file gone and the loader's cache empty, only the table pet_db keeps for itself can
    // answer the next call.
    DataLoader::clear_cache_for_tests();
    eng::log::Capture quiet;
    EXPECT_TRUE(pet_db::load_pet_config().same(table));
    EXPECT_EQ(quiet.count(Level::Error), 0);
}

TEST_F(PetRules, TypesThatAreNoObjectsAreNoTypesAndNothingIsBornOfThem) {
    // The cat is a number and the dog a text, so neither counts as a type. The bee is an object
    // whose fields mostly have the wrong kind; only its attack of 6 is usable.
    write_data("data/pet_types.json", R"({"types": {"cat": 5, "dog": "狗",
        "bee": {"name": 7, "aptitude": "high", "base_stats": {"hp": "80", "attack": 6}, "birth_skills": "fireball"}}})");
    DataLoader::clear_cache_for_tests();
    // Clearing the loader's cache is not enough here, because pet_db keeps a good table once it
    // has read one; reset makes it read the file again.
    pet_db::reset();
    EXPECT_EQ(pet_db::get_all_pet_ids(), texts({"bee"}));
    EXPECT_TRUE(pet_db::make_warehouse_entry("cat").empty());
    // Repeated because a single draw could hit the bee by luck even if the cat and the dog were
    // still in the pool.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(pet_db::random_pet_id(), "bee");

    // Texts where numbers belong, and numbers where texts belong, read as missing.
    const eng::Dict bee = pet_db::make_warehouse_entry("bee");
    EXPECT_EQ(eng::text(bee, "name"), "bee");
    EXPECT_GE(eng::whole(bee, "aptitude"), 1);
    EXPECT_LE(eng::whole(bee, "aptitude"), 100);
    // A single text in place of the birth skill list gives no skill at all, yet the entry still
    // gets its full nine slots.
    EXPECT_EQ(eng::array_of(bee, "skill_slots"), texts({"", "", "", "", "", "", "", "", ""}));
    // Holds no birth factors, so the values below are the type's own figures and not a random
    // multiple of them.
    const eng::Dict plain_bee{{"type", "bee"}};
    // The type has hp as the text "80", which is not converted: it reads as missing and gives 0.
    EXPECT_DOUBLE_EQ(pet_db::base_value_of(plain_bee, "hp"), 0.0);
    EXPECT_DOUBLE_EQ(pet_db::base_value_of(plain_bee, "attack"), 6.0);

    // `types` that is no object reads as an empty table.
    write_data("data/pet_types.json", R"({"types": [{"cat": {}}]})");
    DataLoader::clear_cache_for_tests();
    pet_db::reset();
    EXPECT_TRUE(pet_db::get_all_pet_ids().empty());
    EXPECT_EQ(pet_db::random_pet_id(), "");
}

TEST_F(PetRules, RandomEggsDrawEveryOrdinaryTypeAndNeverADedicatedOne) {
    std::map<std::string, int> drawn;
    for (int i = 0; i < 2000; ++i) ++drawn[pet_db::random_pet_id()];
    // Has to come before the lookups below, since indexing a map inserts a missing key and would
    // change its size.
    EXPECT_EQ(drawn.size(), 2u);
    // An even draw gives about 1000 of each with a standard deviation near 22, so 850 is more than
    // six deviations away and chance will practically not fail the test.
    EXPECT_GT(drawn["cat"], 850);
    EXPECT_GT(drawn["dog"], 850);
    // The full id list still includes the two egg-only types, in the order of the file; only the
    // random pool leaves them out.
    EXPECT_EQ(pet_db::get_all_pet_ids(), texts({"cat", "dog", "slime", "platformer"}));

    // With nothing but egg-only types left, the pool is empty and the draw must return an empty id
    // instead of indexing into nothing.
    write_data("data/pet_types.json", R"({"types": {"slime": {}, "platformer": {}}})");
    DataLoader::clear_cache_for_tests();
    pet_db::reset();
    EXPECT_TRUE(pet_db::random_pet_pool().empty());
    EXPECT_EQ(pet_db::random_pet_id(), "");
}

TEST_F(PetRules, ANewEntryCarriesEveryBirthKeyWithinItsBounds) {
    // A frozen clock makes the time part of the uid predictable and puts both births into the same
    // second, so the two uids can differ only by the part after it.
    eng::clock::set_fake_unix_time(1'800'000'000.0);
    const eng::Dict a = pet_db::make_warehouse_entry("cat", 0);
    const eng::Dict b = pet_db::make_warehouse_entry("cat", -4);
    // Restored before the first assertion that can leave the test early, so the fake time does not
    // leak into later tests.
    eng::clock::use_real_clock();
    ASSERT_FALSE(a.empty());
    EXPECT_NE(eng::text(a, "uid"), eng::text(b, "uid")) << "born in the same second";
    EXPECT_TRUE(eng::text(a, "uid").starts_with("pet_1800000000_"));
    // Compares the order of the keys too, so adding or moving a key in a new entry needs a change
    // here.
    EXPECT_EQ(a.keys(), texts({"uid", "type", "level", "name", "stat_variance", "growth_variance", "base_bonus", "growth_bonus",
                               "synth_count", "aptitude", "skill_slots", "skill_slot_locked"}));
    EXPECT_EQ(eng::whole(a, "level"), 1);
    EXPECT_EQ(eng::whole(b, "level"), 1);
    EXPECT_EQ(eng::text(a, "name"), "猫");
    EXPECT_EQ(eng::text(pet_db::make_warehouse_entry("dog", 7), "name"), "dog") << "a type without a name is called by its id";
    EXPECT_TRUE(eng::dict_of(a, "base_bonus").empty());
    EXPECT_TRUE(eng::dict_of(a, "growth_bonus").empty());
    // The default of -1 shows that the key is really stored as 0 and not merely absent.
    EXPECT_EQ(eng::whole(a, "synth_count", -1), 0);
    // The 30 stat factors and 7 growth factors add up to the 37 attribute keys that synthesis can
    // pass on.
    for (const auto& [map, count] : {std::pair{"stat_variance", 30}, std::pair{"growth_variance", 7}}) {
        const eng::Dict factors = eng::dict_of(a, map);
        EXPECT_EQ(factors.size(), count) << map;
        for (const auto& [key, f] : factors) {
            EXPECT_GE(f.as_real(), 0.5) << key;
            EXPECT_LE(f.as_real(), 1.5) << key;
        }
    }
    EXPECT_TRUE(pet_db::make_warehouse_entry("wolf").empty());

    // The type's aptitude is limited to 1..100; without one each pet rolls its own.
    EXPECT_EQ(eng::whole(pet_db::make_warehouse_entry("slime"), "aptitude"), 1);
    EXPECT_EQ(eng::whole(pet_db::make_warehouse_entry("platformer"), "aptitude"), 100);
    std::set<int64_t> rolled;
    for (int i = 0; i < 300; ++i) {
        const int64_t apt = eng::whole(pet_db::make_warehouse_entry("dog"), "aptitude");
        ASSERT_GE(apt, 1);
        ASSERT_LE(apt, 100);
        rolled.insert(apt);
    }
    // 300 even rolls over 100 values hit about 95 different ones on average, so more than 80 shows
    // that the whole range is in use without being fragile.
    EXPECT_GT(rolled.size(), 80u);
}

TEST_F(PetRules, BirthSlotsTakeKnownSkillsOnceAndLockOneBlockAtTheEnd) {
    std::set<int> lock_counts;
    // Repeated because both the skills and the number of locks are rolled; each rule below must
    // hold for every single outcome.
    for (int i = 0; i < 200; ++i) {
        const eng::Dict e = pet_db::make_warehouse_entry("cat");
        const eng::Array slots = eng::array_of(e, "skill_slots"), locks = eng::array_of(e, "skill_slot_locked");
        ASSERT_EQ(slots.size(), pet_db::SKILL_SLOT_COUNT);
        ASSERT_EQ(locks.size(), pet_db::SKILL_SLOT_COUNT);
        // Birth skills are placed ahead of the random ones, so the cat's only valid birth skill is
        // in the first slot.
        EXPECT_EQ(slots[0].as_text(), "fireball");
        std::set<std::string> skills;
        int filled = 0;
        for (const eng::Var& s : slots)
            if (!s.as_text().empty()) skills.insert(s.as_text()), ++filled;
        // The set drops repeats while the counter does not, so the two differ as soon as one skill
        // sits in two slots.
        EXPECT_EQ(int(skills.size()), filled) << "no skill twice";
        EXPECT_GE(filled, 2);
        EXPECT_LE(filled, 4);
        for (const std::string& s : skills) EXPECT_TRUE(s == "fireball" || s == "heal" || s == "sneak" || s == "blink") << s;

        const int locked = pet_db::locked_slot_count(e);
        lock_counts.insert(locked);
        EXPECT_GE(locked, pet_db::SLOT_LOCK_MIN);
        EXPECT_LE(locked, pet_db::SLOT_LOCK_MAX);
        for (int k = 0; k < pet_db::SKILL_SLOT_COUNT; ++k) {
            // With 5 locks, for example, slots 4 to 8 must be locked and slots 0 to 3 open.
            const bool should_lock = k >= pet_db::SKILL_SLOT_COUNT - locked;
            EXPECT_EQ(locks[k].truthy(), should_lock) << "slot " << k << ": the locks form one block at the end";
            if (locks[k].truthy()) EXPECT_EQ(slots[k].as_text(), "") << "a locked slot holds no skill";
        }
    }
    // Guards against a lock count that stays within its limits but hardly varies.
    EXPECT_GE(lock_counts.size(), 3u);

    // Birth skills alone, no random ones: the first slot, eight empty.
    const eng::Array slime = pet_db::roll_birth_skill_slots(pet_db::get_pet_entry("slime"));
    EXPECT_EQ(slime, texts({"fireball", "", "", "", "", "", "", "", ""}));
    // A skill in the first slot and eight empty ones: at least five of those locked.
    const eng::Array locks = pet_db::roll_birth_skill_locks(slime);
    EXPECT_FALSE(locks[0].truthy());
    int n = 0;
    for (const eng::Var& l : locks) n += l.truthy();
    EXPECT_GE(n, 5);
}

TEST_F(PetRules, NamesCountCharactersAndCarryTheSynthesisCount) {
    struct Case {
        const char* name;
        int64_t max;
        const char* shown;
    } cases[] = {
        {"一二三四五六七八九十甲乙", 6, "一二三四五…"}, {"一二三四五六", 6, "一二三四五六"}, {"猫头鹰", 1, "猫…"},
        {"猫头鹰", 0, ""},  {"猫头鹰", -3, ""}, {"abcdefg", 4, "abc…"}, {"", 3, ""},
    };
    // The limit counts characters, not bytes, and the ellipsis takes one of them: a limit of 6
    // keeps five characters and adds the ellipsis. At least one character is kept, so a limit of 1
    // shows two, while 0 and below give an empty text. A name that fits exactly is left alone.
    for (const Case& c : cases) EXPECT_EQ(pet_db::short_name(c.name, c.max), c.shown) << c.name << " / " << c.max;

    struct Entry {
        eng::Dict entry;
        const char* display;
        const char* card;
    } entries[] = {
        {eng::Dict{{"name", "一二三四五六七八"}, {"synth_count", 3}}, "一二三四五六七八+3", "一二三…+3"},
        {eng::Dict{{"name", "小白"}, {"synth_count", 0}}, "小白", "小白"},
        {eng::Dict{{"name", "小白"}, {"synth_count", -2}}, "小白", "小白"},
        {eng::Dict{{"synth_count", 12}}, "+12", "+12"},
        {eng::Dict{{"name", "小白"}, {"synth_count", "3"}}, "小白", "小白"},
    };
    for (const Entry& e : entries) {
        EXPECT_EQ(pet_db::display_name(e.entry), e.display) << e.entry;
        // The limit applies to the name only and the count is added afterwards: eight characters
        // at a limit of 4 become three, the ellipsis and then +3. Counts of 0 or below, or written
        // as text, add nothing.
        EXPECT_EQ(pet_db::card_name(e.entry, 4), e.card) << e.entry;
    }
    // A fractional count is cut, not rounded: 2.7 gives 2.
    EXPECT_EQ(pet_db::synth_count(eng::Dict{{"synth_count", 2.7}}), 2);
}

TEST_F(PetRules, ALearnedSkillTakesAnEmptySlotThenBreaksALockOrOverwrites) {
    // Slots 0 to 3 are open and slots 4 to 8 locked, the block-at-the-end shape that births
    // produce.
    const eng::Array open4 = eng::Array{false, false, false, false, true, true, true, true, true};
    const eng::Array empty9 = texts({"", "", "", "", "", "", "", "", ""});
    const eng::Array four = texts({"a", "b", "c", "d", "", "", "", "", ""});
    const eng::Array full = texts({"a", "b", "c", "d", "e", "f", "g", "h", "i"});
    const eng::Array none(std::vector<eng::Var>(9, eng::Var(false)));
    const eng::Array all(std::vector<eng::Var>(9, eng::Var(true)));
    // The two rolls are passed in so that each row has one exact answer. The first decides whether
    // a lock breaks, the second which open slot is overwritten.
    struct Case {
        const char* what;
        eng::Array slots, locks;
        double unlock, pick;
        int index;
        bool unlocked;
    } cases[] = {
        {"all empty", empty9, open4, 0.0, 0.5, 0, false},
        {"a gap", texts({"fireball", "", "", "sneak", "", "", "", "", ""}), open4, 0.0, 0.5, 1, false},
        {"open ones full, unlock", four, open4, 0.0, 0.5, 4, true},
        {"open ones full, unlock 0.1", four, open4, 0.1, 0.5, 4, true},
        {"open ones full, no unlock, last", four, open4, 0.9, 0.99, 3, false},
        {"open ones full, no unlock, first", four, open4, 0.9, 0.0, 0, false},
        {"the chance is strict", four, open4, 0.5, 0.3, 1, false},
        {"every slot locked", empty9, all, 0.99, 0.5, 0, true},
        {"nothing locked, all full", full, none, 0.0, 0.5, 4, false},
        {"a pick of 1 stays in range", full, none, 0.9, 1.0, 8, false},
        {"a pick that is no number", four, open4, 0.9, std::nan(""), 0, false},
        {"short arrays: the rest open and empty", texts({"a"}), eng::Array{true}, 0.9, 0.5, 1, false},
        {"twenty elements: nine read", texts({"a", "b", "c", "d", "e", "f", "g", "h", "i", "", "", "", "", "", "", "", "", "", "", ""}),
         none, 0.9, 0.0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty open slot wins at once, lowest index first, whatever the rolls are. If the open
        // slots are full, a first roll below 0.5 breaks the first lock; 0.5 itself does not.
        // Otherwise the second roll is scaled by the number of open slots and cut: 0.99 × 4 = 3.96
        // gives slot 3, and 1.0 × 9 is held at slot 8. With no open slot the lock breaks even at
        // 0.99, and with no lock an overwrite is the only choice left.
        const pet_db::LearnSlot r = pet_db::pick_learn_slot(c.slots, c.locks, c.unlock, c.pick);
        EXPECT_EQ(r.index, c.index);
        EXPECT_EQ(r.unlocked, c.unlocked);
    }
    const pet_db::LearnSlot r = pet_db::pick_learn_slot(four, open4, 0.9, 0.0);
    EXPECT_EQ(r.first_locked, 4);
    EXPECT_EQ(r.open, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(r.empty.empty());
    // -1 marks that there is no locked slot, so a caller must check it before using it as an
    // index.
    EXPECT_EQ(pet_db::pick_learn_slot(full, none, 0.0, 0.0).first_locked, -1);

    // Rolls drawn fresh: about half break a lock; with an empty open slot none does.
    int breaks = 0, early = 0;
    // The expected number of breaks is 1000 of 2000 and the limits lie 150 to either side, more
    // than six standard deviations.
    for (int i = 0; i < 2000; ++i) breaks += pet_db::pick_learn_slot(four, open4, eng::random::randf(), eng::random::randf()).unlocked;
    // One skill in four open slots leaves slots 1 to 3 empty, so no roll may reach the lock
    // branch.
    for (int i = 0; i < 500; ++i) early += pet_db::pick_learn_slot(texts({"a"}), open4, eng::random::randf(), eng::random::randf()).unlocked;
    EXPECT_GE(breaks, 850);
    EXPECT_LE(breaks, 1150);
    EXPECT_EQ(early, 0);
}

TEST_F(PetRules, AnEntrysLockFlagsAreNineWhateverItHolds) {
    struct Case {
        const char* what;
        eng::Dict entry;
        int count;
    } cases[] = {
        {"no flags (an older save)", eng::Dict{}, 0},
        {"flags that are no list", eng::Dict{{"skill_slot_locked", "locked"}}, 0},
        {"three", eng::Dict{{"skill_slot_locked", eng::Array{true, false, true}}}, 2},
        {"twenty", eng::Dict{{"skill_slot_locked", eng::Array(std::vector<eng::Var>(20, eng::Var(true)))}}, 9},
    };
    for (const Case& c : cases) {
        // A short or missing list is filled up with open slots and a long one is cut: three flags
        // with two set count 2, twenty set flags count 9.
        EXPECT_EQ(pet_db::locked_slots(c.entry).size(), 9) << c.what;
        EXPECT_EQ(pet_db::locked_slot_count(c.entry), c.count) << c.what;
    }
}

TEST_F(PetRules, StatsGrowOneStepPerLevelFromLevelOne) {
    // Level 1 already has one step of growth; 0 and below count as 1.
    for (int64_t level : {1, 0, -3}) EXPECT_DOUBLE_EQ(stat(plain("cat", level), "hp"), 110.0) << level;
    // Base 100 plus four steps of 10.
    EXPECT_DOUBLE_EQ(stat(plain("cat", 4), "hp"), 140.0);

    // Doubling the level doubles the growth part; speed, lifesteal and mana regeneration never grow.
    const eng::Dict at10 = pet_db::display_stats(plain("cat", 10)), at20 = pet_db::display_stats(plain("cat", 20));
    for (const char* key : {"hp", "attack", "defense", "crit"}) {
        const double base = pet_db::base_value_of(plain("cat", 1), key);
        EXPECT_NEAR(eng::num(at20, key) - base, 2.0 * (eng::num(at10, key) - base), 1e-9) << key;
    }
    for (const char* key : {"speed", "lifesteal", "mana_regen"}) EXPECT_EQ(eng::num(at10, key), eng::num(at20, key)) << key;
    EXPECT_DOUBLE_EQ(eng::num(at10, "speed"), 5.0);
    // Attack speed is shown as 1 plus the type's figure, here 1 + 0.1.
    EXPECT_DOUBLE_EQ(eng::num(at10, "attack_speed"), 1.1);
    EXPECT_DOUBLE_EQ(eng::num(at10, "thorns_resist"), 0.3);
    // Neither the entry nor the cat's type has an aptitude, so the default of 50 shows.
    EXPECT_EQ(eng::whole(at10, "aptitude"), 50);
    EXPECT_EQ(at10.keys(), texts({"hp", "mana", "attack", "defense", "magic_attack", "magic_resist", "crit", "crit_damage",
                                  "crit_resist", "crit_reduce", "thorns", "thorns_resist", "hp_regen", "speed", "lifesteal",
                                  "mana_regen", "attack_speed", "aptitude"}));

    // A growth bonus counts once per level, a base bonus once; a factor scales the level-0 value.
    eng::Dict bonus = plain("cat", 10);
    bonus.set("growth_bonus", eng::Dict{{"hp", 2.0}, {"magic_attack", 0.5}});
    bonus.set("base_bonus", eng::Dict{{"hp", 7.0}, {"thorns_resist", 5.0}});
    // 100 + 10 × 10 gives the 200, the growth bonus adds 2 × 10 and the base bonus a single 7, so
    // 227 in all.
    EXPECT_DOUBLE_EQ(stat(bonus, "hp"), 200.0 + 20.0 + 7.0);
    EXPECT_DOUBLE_EQ(stat(bonus, "magic_attack"), 0.0 + 5.0) << "a key the type does not grow still grows by its bonus";
    EXPECT_DOUBLE_EQ(stat(bonus, "thorns_resist"), 0.3) << "only birth stats take bonuses";
    EXPECT_DOUBLE_EQ(eng::num(pet_db::per_level_growth(bonus), "magic_attack"), 0.5);

    eng::Dict floor = plain("cat", 1);
    floor.set("stat_variance", eng::Dict{{"attack", 0.5}, {"hp", 1.5}});
    floor.set("base_bonus", eng::Dict{{"attack", -6.0}});
    EXPECT_DOUBLE_EQ(pet_db::base_value_of(floor, "attack"), 0.0) << "10 × 0.5 − 6 floors at 0";
    EXPECT_DOUBLE_EQ(pet_db::base_value_of(floor, "hp"), 150.0);
    // The floor is applied before growth is added: 0 + 1 gives 1, whereas flooring only the sum
    // would give -1 + 1 = 0.
    EXPECT_DOUBLE_EQ(stat(floor, "attack"), 1.0);

    // A type record passed in is used as given.
    const eng::Dict other{{"base_stats", eng::Dict{{"hp", 1.0}}}, {"growth", eng::Dict{{"hp", 2.0}}}};
    // The entry says cat, whose hp is 100, but the record handed in takes precedence over the
    // catalogue.
    EXPECT_DOUBLE_EQ(pet_db::base_value_of(plain("cat", 1), "hp", other), 1.0);
    EXPECT_DOUBLE_EQ(pet_db::growth_value_of(plain("cat", 1), "hp", other), 2.0);
    EXPECT_DOUBLE_EQ(pet_db::growth_steps(0), 1.0);
    EXPECT_DOUBLE_EQ(pet_db::growth_steps(35), 35.0);
}

TEST_F(PetRules, GearAddsToTheEverydayStatsOnlyAndPowerIgnoresIt) {
    eng::Dict e = plain("cat", 10);
    // Taken before any gear is put on, to compare with the power of the same pet once it is
    // equipped.
    const int64_t bare = pet_db::pet_power(e);
    EXPECT_EQ(bare, 155) << "40 + 20 × 2.2 + (10 + 5) × 1.4 + 200 × 0.25";
    // Mixes usable and unusable gear: an empty object, a text in place of an item, and a bonus
    // written as text must each be passed over without spoiling the rest.
    e.set("equip", eng::Dict{{"right", eng::Dict{{"type", "sword"}, {"stats", eng::Dict{{"attack", 5}, {"thorns_resist", 0.3},
                                                                                         {"elem_amp_fire", 0.2}, {"aptitude", 9}}}}},
                             {"left", eng::Dict{}},
                             {"hat", "hat"},
                             {"boots", eng::Dict{{"type", "boots"}, {"stats", eng::Dict{{"speed", 0.5}, {"attack", "lots"}}}}}});
    const eng::Dict s = pet_db::display_stats(e);
    // The pet's own 10 + 10 × 1 plus the sword's 5; the boots' bonus, being a text, adds nothing.
    EXPECT_DOUBLE_EQ(eng::num(s, "attack"), 25.0);
    EXPECT_DOUBLE_EQ(eng::num(s, "speed"), 5.5);
    // The sword also carries thorns_resist and aptitude, but gear does not raise either of them,
    // and its elemental bonus does not become a key of its own.
    EXPECT_DOUBLE_EQ(eng::num(s, "thorns_resist"), 0.3);
    EXPECT_EQ(eng::whole(s, "aptitude"), 50);
    EXPECT_FALSE(s.has("elem_amp_fire"));
    EXPECT_EQ(pet_db::pet_power(e), bare);
    EXPECT_TRUE(pet_db::has_equipment(e));

    // A type the catalogue lacks: nothing but attack speed, aptitude and the gear.
    eng::Dict lost = e.duplicate(true);
    lost.set("type", "wolf");
    lost.set("aptitude", 0);
    const eng::Dict l = pet_db::display_stats(lost);
    EXPECT_DOUBLE_EQ(eng::num(l, "hp"), 0.0);
    // All of it comes from the sword, as an unknown type has no base and no growth.
    EXPECT_DOUBLE_EQ(eng::num(l, "attack"), 5.0);
    EXPECT_DOUBLE_EQ(eng::num(l, "attack_speed"), 1.0);
    // A stored 0 is raised to 1; only a missing or unreadable aptitude gets the default of 50.
    EXPECT_EQ(eng::whole(l, "aptitude"), 1);
    EXPECT_EQ(pet_db::pet_power(lost), 0);
}

TEST_F(PetRules, TamperedFiguresStayFiniteAndDefaultsStandIn) {
    // A file holding 1e400 does not parse at all (see the loading test); such figures reach an
    // entry only from code, as does a NaN.
    const double inf = std::numeric_limits<double>::infinity();
    // Combines a level far beyond the 64-bit integer range with infinities, a NaN and a text. The
    // growth bonus of 1e308 overflows a double as soon as it is multiplied by two or more, so the
    // sum must be limited as well as its parts.
    eng::Dict e{{"type", "cat"}, {"level", 1e30},
                {"stat_variance", eng::Dict{{"hp", inf}, {"attack", "x"}, {"magic_resist", std::nan("")}}},
                {"growth_variance", eng::Dict{{"hp", -inf}}},
                {"base_bonus", eng::Dict{{"defense", inf}}},
                {"growth_bonus", eng::Dict{{"attack", 1e308}}}};
    EXPECT_DOUBLE_EQ(pet_db::base_value_of(e, "hp"), 100.0) << "an infinite factor reads as 1";
    EXPECT_DOUBLE_EQ(pet_db::base_value_of(e, "attack"), 10.0) << "a factor of text reads as 1";
    EXPECT_DOUBLE_EQ(pet_db::base_value_of(e, "defense"), 5.0) << "an infinite bonus reads as 0";
    EXPECT_DOUBLE_EQ(pet_db::base_value_of(e, "magic_resist"), 5.0) << "a NaN factor reads as 1";
    EXPECT_DOUBLE_EQ(pet_db::growth_value_of(e, "hp"), 10.0);
    for (const auto& [key, v] : pet_db::display_stats(e)) {
        EXPECT_TRUE(std::isfinite(v.as_real())) << key;
        EXPECT_GE(v.as_real(), 0.0) << key;
        // 9.0e18 lies just below the largest 64-bit integer, about 9.22e18, so a stat at the limit
        // can still be converted to a whole number.
        EXPECT_LE(v.as_real(), 9.0e18) << key;
    }
    EXPECT_GT(eng::num(pet_db::display_stats(e), "attack"), 1e18) << "a huge level saturates";
    const int64_t power = pet_db::pet_power(e);
    // A conversion that overflowed could come out negative or zero, which this would show.
    EXPECT_GT(power, 0);
    EXPECT_LE(power, int64_t(9.0e18));

    // Numbers written as texts read as missing.
    const eng::Dict words{{"type", "cat"}, {"level", "ten"}, {"aptitude", "high"}};
    // The level falls back to 1, which gives 100 + 10.
    EXPECT_DOUBLE_EQ(stat(words, "hp"), 110.0);
    EXPECT_EQ(eng::whole(pet_db::display_stats(words), "aptitude"), 50);
}

TEST_F(PetRules, StatTextsAndTheNamesOfGearAndSkills) {
    struct Case {
        const char* key;
        double value;
        const char* text;
    } cases[] = {
        {"thorns_resist", 0.3, "30.0%"}, {"crit", 0.0555, "5.5%"}, {"attack_speed", 1.25, "125.0%"},
        {"hp_regen", 1.5, "1.50"},       {"mana_regen", 2.0, "2.00"}, {"attack", 12.5, "12.5"},
        {"hp", 12.0, "12"},              {"defense", 3.456, "3.46"},  {"speed", 0.0, "0"},
        {"hp", INFINITY, "0"},
    };
    // The key decides the format: shares are multiplied by 100 and get one decimal, the two
    // regeneration stats keep two decimals, and the others drop trailing zeros, so 12.0 becomes
    // 12. A value that is not finite shows as 0.
    for (const Case& c : cases) EXPECT_EQ(pet_db::format_stat_value(c.key, c.value), c.text) << c.key << " " << c.value;

    // Gear in slot order whatever the object's order; a nameless item shows its type id.
    const eng::Dict geared{{"equip", eng::Dict{{"armor", eng::Dict{{"type", "armor"}}},
                                               {"hat", eng::Dict{{"type", "hat"}}},
                                               {"accessory", eng::Dict{}},
                                               {"left", eng::Dict{{"type", "sword"}}},
                                               {"right", eng::Dict{{"type", "sword"}}}}}};
    // The order is right, left, hat, armor, and the empty accessory is skipped. Both hands hold a
    // sword and its name appears twice: gear is not merged the way repeated skills are.
    EXPECT_EQ(pet_db::equip_names(geared), texts({"长剑", "长剑", "hat", "布甲"}));
    EXPECT_TRUE(pet_db::equip_names(eng::Dict{{"equip", "sword"}}).empty());
    // An item object with an empty type does not count as equipment.
    EXPECT_FALSE(pet_db::has_equipment(eng::Dict{{"equip", eng::Dict{{"right", eng::Dict{{"type", ""}}}}}}));

    struct Skills {
        eng::Dict entry;
        eng::Array names;
    } skills[] = {
        {eng::Dict{{"type", "cat"}, {"skill_slots", texts({"heal", "", "heal", "sneak", "unknown"})}}, texts({"治疗术", "潜行", "unknown"})},
        {eng::Dict{{"type", "cat"}, {"skill_slots", texts({"", "", ""})}, {"skills", texts({"heal"})}},
         texts({"火球术", "ghost_skill"})},
        {eng::Dict{{"type", "cat"}, {"skills", texts({"blink"})}}, texts({"闪现"})},
        {eng::Dict{{"type", "dog"}}, eng::Array{}},
    };
    // Repeated and empty skills are dropped, and an id the skill table lacks is shown as it is. If
    // skill_slots is there but all empty, the type's birth skills stand in and the skills list is
    // ignored; that list is read only when the entry has no skill_slots. If nothing supplies a
    // skill, the result is empty.
    for (const Skills& s : skills) EXPECT_EQ(pet_db::skill_names(s.entry), s.names) << s.entry;

    EXPECT_TRUE(pet_db::is_locked(eng::Dict{{"locked", true}}));
    EXPECT_FALSE(pet_db::is_locked(eng::Dict{}));
}

TEST_F(PetRules, ASynthesisRollPassesOnOneNonZeroAttributeAndNeverAptitude) {
    const eng::Array& keys = pet_db::synth_attr_keys();
    ASSERT_EQ(keys.size(), 37);
    EXPECT_EQ(keys[0].as_text(), "hp");
    // Indices 0 to 29 are birth stats and 30 to 36 growth keys, so this is the last stat and the
    // next line the first growth key.
    EXPECT_EQ(keys[29].as_text(), "elem_res_dark");
    EXPECT_EQ(keys[30].as_text(), "hp_growth");
    EXPECT_EQ(keys[36].as_text(), "hp_regen_growth");
    // Compares addresses, not contents: callers share one array through the reference.
    EXPECT_TRUE(&keys == &pet_db::synth_attr_keys()) << "built once";

    eng::Dict sub = pet_db::make_warehouse_entry("cat");
    // A high aptitude would make it an obvious candidate if the roll did not leave it out.
    sub.set("aptitude", 100);
    std::set<std::string> seen;
    for (int i = 0; i < 400; ++i) {
        const eng::Dict r = pet_db::roll_synthesis(sub);
        ASSERT_TRUE(eng::flag(r, "ok"));
        const std::string key = eng::text(r, "key");
        seen.insert(key);
        ASSERT_TRUE(keys.has(key)) << key;
        const double from = eng::num(r, "from_val"), amount = eng::num(r, "amount");
        EXPECT_DOUBLE_EQ(from, pet_db::synth_base_value(sub, key)) << key;
        // A value has to exceed this threshold to be a candidate. The cat's smallest non-zero
        // figure, a crit growth of 0.01, is still 0.005 at the lowest factor of 0.5.
        EXPECT_GT(from, 0.0001) << key;
        // The amount is 1 to 3 percent of the donor's value, so 100 hp passes on 1 to 3; the tiny
        // slack absorbs rounding.
        EXPECT_GE(amount, from * 0.01 - 1e-12) << key;
        EXPECT_LE(amount, from * 0.03 + 1e-12) << key;
        EXPECT_EQ(eng::flag(r, "is_growth"), key.ends_with("_growth")) << key;
    }
    EXPECT_FALSE(seen.count("aptitude"));
    EXPECT_FALSE(seen.count("magic_attack_growth")) << "a zero growth is no candidate";
    EXPECT_TRUE(seen.count("hp_growth"));
    // The cat's record has eleven non-zero base stats and four non-zero growths, so 400 even draws
    // reach ten different keys with ease.
    EXPECT_GE(seen.size(), 10u) << "every candidate has the same chance";

    // The platformer has neither base stats nor growth, so no attribute passes the threshold and
    // the roll must fail with a reason instead of picking from an empty list.
    const eng::Dict nothing = pet_db::roll_synthesis(eng::Dict{{"type", "platformer"}});
    EXPECT_FALSE(eng::flag(nothing, "ok"));
    EXPECT_EQ(eng::text(nothing, "reason"), "副宠没有可继承的属性");

    struct Name {
        const char* key;
        const char* name;
    } names[] = {{"hp", "生命"}, {"hp_growth", "生命成长"}, {"hp_regen_growth", "回血成长"}, {"elem_amp_fire", "elem_amp_fire"}};
    // A growth key is named after its stat with a suffix, and a key without a name of its own is
    // returned unchanged.
    for (const Name& n : names) EXPECT_EQ(pet_db::attr_display_name(n.key), n.name);
    EXPECT_EQ(pet_db::strip_growth_suffix("attack_growth"), "attack");
    EXPECT_EQ(pet_db::strip_growth_suffix("attack"), "attack");
    // The underscore is part of the suffix, so the bare word is not a growth key.
    EXPECT_FALSE(pet_db::is_synth_growth_key("growth"));
}
