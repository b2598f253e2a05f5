// Refugees: the pool's upkeep on the wall clock, the chains they ask for, the claim and
// the recruitment with its refusals, where each refugee stands, and the save's chains
// known again as soon as the town is restored.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "engine/core/utf8.h"
#include "game/base/save_sections.h"
#include "game/citizens/refugee_system.h"
#include "game/game_setup.h"
#include "game/items/item_db.h"
#include "game/quests/quest_system.h"
#include "game/town/build_state.h"
#include "support/game_data_fixture.h"
#include "tests/game/citizens/citizen_fixture.h"

namespace {

namespace refugees = game::refugee_system;
namespace quests = game::quest_system;
using game::BuildState;
using State = quests::State;

// A whole number of seconds, which a double holds exactly, so int64_t(NOW) + 86400 can be compared
// for equality with the stored spawn_at.
constexpr double NOW = 1'800'000'000.0;
constexpr const char* CITY = "scenes/GreenCity";
// Must stay equal to slot_key("GreenCity", 0): the tests roll slots by index and read them back
// under this text. The same key names the slot in the pool, the quest and the quest's giver.
const std::string KEY0 = "refugee_GreenCity#0";

// Town, quests, clock and random source are shared by the whole process, so the fixture resets the
// first two on both sides of a test and pins the others. Without the fixed seed the rolled
// professions, kinds and sets would differ from run to run.
class RefugeeTest : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        eng::clock::set_fake_unix_time(NOW);
        eng::random::seed(48);
        quests::reset();
        town().reset();
    }
    // The base fixture is torn down last, mirroring SetUp. The real clock has to come back here,
    // or later tests in the same process would still read the frozen time.
    void TearDown() override {
        town().reset();
        quests::reset();
        eng::clock::use_real_clock();
        GameDataTest::TearDown();
    }
    static BuildState& town() { return game::build_state_ref::get_state(nullptr); }
    // The returned Dict is a handle on the pool's own record, not a copy. That is why
    // slot(key).set(...) on a temporary changes the pool, and why a test that needs the old values
    // must duplicate them first.
    static eng::Dict slot(const std::string& key) { return town().refugee_pool.get(key).as_dict(); }

    /// A city with a hall and one one-bed house, and the slot's chain claimed.
    std::string city_with_house() {
        // The city is set before the house is placed at the same scene, because recruiting counts
        // beds in the current city only. The returned uid is the house's.
        town().set_city(CITY);
        return place_house(town(), CITY, {10.0f, 0.0f, 0.0f});
    }
};

TEST_F(RefugeeTest, ThePoolHoldsThreeLevelOneRefugeesForADayThenRollsAnewWithoutTheOldProgress) {
    // 12 is the level handed to the upkeep, yet the slots below must come out at level 1: the
    // argument does not raise a new refugee's own level.
    const eng::Dict pool = refugees::ensure_pool(nullptr, "GreenCity", 12);
    std::set<std::string> professions;
    for (const auto& t : refugees::TYPES) professions.insert(std::string(t.profession));
    for (int i = 0; i < 3; ++i) {
        const eng::Dict s = pool.get(refugees::slot_key("GreenCity", i)).as_dict();
        ASSERT_FALSE(s.empty()) << i;
        EXPECT_EQ(eng::whole(s, "level"), 1);
        EXPECT_TRUE(professions.contains(eng::text(s, "profession")));
        EXPECT_EQ(quests::stage_count(refugees::slot_key("GreenCity", i)), 0) << "not registered by the upkeep";
        EXPECT_EQ(eng::array_of(eng::dict_of(s, "quest"), "stages").size(), 3);
    }
    // A deep copy is needed: a plain handle would change along with the pool, and the comparison
    // after the second upkeep would hold whatever happened.
    const eng::Dict before = town().refugee_pool.duplicate(true);

    // Within the day, at a far higher level: nothing changes.
    eng::clock::set_fake_unix_time(NOW + 86399);
    // One second short of the 86400 that make a slot expire, so this is the last moment at which
    // the old refugees must survive untouched.
    refugees::ensure_pool(nullptr, "GreenCity", 50);
    EXPECT_EQ(town().refugee_pool, before);

    // Recruited or not, a day later every slot is new, and the chain starts from nothing.
    slot(KEY0).set("recruited", true);
    // The upkeep leaves fresh chains unregistered, so they are registered here before slot 1's
    // chain is brought to DONE. That gives the next roll some real progress to throw away.
    refugees::register_saved_quests(nullptr);
    finish_chain(nullptr, refugees::slot_key("GreenCity", 1), State::DONE);
    eng::clock::set_fake_unix_time(NOW + 86400);
    refugees::ensure_pool(nullptr, "GreenCity", 50);
    for (int i = 0; i < 3; ++i) {
        const std::string key = refugees::slot_key("GreenCity", i);
        // spawn_at is the moment of the new roll, 1,800,000,000 + 86,400 = 1,800,086,400, so the
        // next day is counted from here and not from the first roll.
        EXPECT_EQ(eng::whole(slot(key), "spawn_at"), int64_t(NOW) + 86400) << key;
        EXPECT_FALSE(eng::flag(slot(key), "recruited"));
        EXPECT_EQ(quests::state_of(key), State::NONE) << key << ": the new refugee inherits no progress";
    }
}

TEST_F(RefugeeTest, KeptSlotsAreBroughtToLevelOneAndToAChainUnlessPutBackOrAlreadyAccepted) {
    refugees::ensure_pool(nullptr, "GreenCity", 1);
    const std::string k1 = refugees::slot_key("GreenCity", 1), k2 = refugees::slot_key("GreenCity", 2);
    // One quest without a chain, shared by slots 0 and 2. Only slot 2 accepts it, so acceptance
    // alone decides which slot is given a new chain.
    const eng::Dict old_quest = refugees::_roll_kill_quest(KEY0, "x", 1);
    // Slot 0: level 27 with a level-27 birth set and an old single quest not taken.
    eng::Dict s0 = slot(KEY0);
    // s0 is a handle too, so these writes land in the pool without storing the slot again.
    s0.set("level", 27);
    // Two entries, of which only the first is a record; the bare 7 stands for damaged data. The
    // sword's stats are rolled for level 27, so after the upkeep they must have been made wearable
    // at level 1, while the set_id stays.
    s0.set("birth_set", eng::Dict{{"set_id", "kept"}, {"pieces", eng::Array{eng::Dict{{"type", "sword"}, {"stats", game::item_db::gen_equip_stats("sword", 27, 27)}}, 7}}});
    s0.set("quest", old_quest);
    // Slot 1: a citizen put back from a lost house (it carries its gear pool).
    slot(k1).set("level", 27);
    // The presence of gear_pool marks the put-back citizen, even with an empty list. Without it
    // slot 1 would look like slot 0 and be brought down to level 1.
    slot(k1).set("gear_pool", eng::Array());
    // Slot 2: an old single quest the player has already accepted.
    slot(k2).set("quest", old_quest);
    // A quest can only be accepted once its definition is known, hence the registration first. The
    // ASSERT matters: without the acceptance the slot would rightly lose its quest and the last
    // check would mislead.
    quests::register_runtime_def(k2, old_quest);
    ASSERT_TRUE(quests::accept(k2));

    // Taken as text before the upkeep runs, since s0 may show the pool's changed record
    // afterwards. Levelling down must not turn the refugee into another type.
    const std::string type0 = eng::text(s0, "type");
    refugees::ensure_pool(nullptr, "GreenCity", 1);
    EXPECT_EQ(eng::whole(slot(KEY0), "level"), 1);
    EXPECT_EQ(eng::text(slot(KEY0), "type"), type0);
    const eng::Array pieces = eng::array_of(eng::dict_of(slot(KEY0), "birth_set"), "pieces");
    ASSERT_EQ(pieces.size(), 1) << "the malformed piece is dropped";
    EXPECT_TRUE(game::item_db::can_equip_at_level(eng::dict_of(pieces[0].as_dict(), "stats"), 1));
    EXPECT_EQ(eng::text(eng::dict_of(slot(KEY0), "birth_set"), "set_id"), "kept");
    EXPECT_TRUE(eng::flag(eng::dict_of(slot(KEY0), "quest"), "chain"));
    EXPECT_EQ(quests::stage_count(KEY0), 3) << "the new chain is registered at once";

    EXPECT_EQ(eng::whole(slot(k1), "level"), 27) << "a put-back refugee keeps its level";
    EXPECT_EQ(eng::dict_of(slot(k2), "quest"), old_quest) << "an accepted quest is kept";
}

TEST_F(RefugeeTest, ChainsHaveThreeStagesOfEveryKindWithCountsByLevel) {
    std::set<std::string> kinds;
    bool assassination = false;
    // 60 chains of three stages give 180 draws, enough under the fixed seed to see both kinds and
    // at least one assassination. The two checks after the loop depend on that, so lowering the
    // number can make them fail.
    for (int i = 0; i < 60; ++i) {
        const eng::Dict q = refugees::roll_quest(KEY0, "绿缘城·流民", 12);
        ASSERT_TRUE(eng::flag(q, "chain"));
        EXPECT_EQ(eng::text(q, "giver"), KEY0);
        EXPECT_TRUE(eng::dict_of(q, "reward").empty());
        const eng::Array stages = eng::array_of(q, "stages");
        ASSERT_EQ(stages.size(), 3);
        for (const eng::Var& st : stages) {
            const eng::Dict o = eng::dict_of(st.as_dict(), "objective");
            const std::string kind = eng::text(o, "kind");
            kinds.insert(kind);
            ASSERT_TRUE(kind == "kill" || kind == "turn_in_item") << kind;
            EXPECT_GE(eng::whole(o, "count"), 1);
            EXPECT_FALSE(eng::text(o, "target").empty());
            EXPECT_FALSE(eng::text(o, "label").empty());
            // An assassination is a kill stage aimed at a single unique character, so its count is
            // 1 whatever the level, and its hint must tell the player so.
            if (eng::flag(o, "assassinate")) {
                assassination = true;
                EXPECT_EQ(eng::whole(o, "count"), 1);
                EXPECT_NE(eng::text(st.as_dict(), "hint").find("唯一NPC"), std::string::npos);
            }
            // The 12 repeats the level given to roll_quest above; the two have to be changed
            // together, because the need for items such as potions grows with level.
            if (kind == "turn_in_item") EXPECT_EQ(eng::whole(o, "count"), refugees::turn_in_need(eng::text(o, "target"), 12));
        }
    }
    EXPECT_EQ(kinds.size(), 2u);
    EXPECT_TRUE(assassination);

    const struct {
        // These pairs agree with 5 + level / 3 in whole numbers, capped at 20: level 1 gives 5 +
        // 0, level 12 gives 5 + 4 = 9, level 44 gives 5 + 14 = 19, and level 45 reaches 20, where
        // level 90 stays.
        int64_t level, kills;
    } kill_counts[] = {{1, 5}, {3, 6}, {12, 9}, {44, 19}, {45, 20}, {90, 20}};
    for (const auto& c : kill_counts) EXPECT_EQ(eng::whole(refugees::_roll_kill_objective(c.level), "count"), c.kills) << c.level;

    const struct {
        const char* item;
        int64_t need;
    } needs[] = {{"sword", 1},          {"skill_book_fireball", 3}, {"pet_egg", 10}, {"slime_egg", 1},
                 {"slime_egg_gold", 1}, {"platformer_egg", 1},      {"potion", 3}};
    for (const auto& n : needs) EXPECT_EQ(refugees::turn_in_need(n.item, 12), n.need) << n.item;
    // The potion shows the growth by level: 2 at level 7, 3 at level 12 and 8 at level 60.
    EXPECT_EQ(refugees::turn_in_need("potion", 7), 2);
    EXPECT_EQ(refugees::turn_in_need("potion", 60), 8);
}

TEST_F(RefugeeTest, PoolsExcludeWhatCannotBeAskedFor) {
    for (const eng::Var& m : refugees::monster_pool()) {
        const std::string id = eng::text(m.as_dict(), "id");
        EXPECT_FALSE(id.starts_with("refugee_")) << id;
        EXPECT_FALSE(id.ends_with("_worldboss")) << id;
        EXPECT_NE(id, "apprentice_knight");
    }
    // The apprentice knight is kept out of the ordinary kill pool but must be found here, so a
    // chain can ask for him only as a unique target.
    std::set<std::string> unique;
    for (const eng::Var& u : refugees::unique_npc_pool()) unique.insert(eng::text(u.as_dict(), "id"));
    EXPECT_TRUE(unique.contains("apprentice_knight"));
    EXPECT_TRUE(unique.contains("green_city_lord"));

    // Collecting into a set makes the lookups simple, but it also hides repeats: this test does
    // not notice an item listed twice in the pool.
    std::set<std::string> items;
    for (const eng::Var& v : refugees::turn_in_item_pool()) items.insert(v.as_text());
    EXPECT_FALSE(items.contains("house_small"));
    EXPECT_FALSE(items.contains("lord_manor"));
    for (const char* wanted : {"sword", "potion", "pet_egg", "slime_egg", "slime_egg_gold", "skill_book_fireball"})
        EXPECT_TRUE(items.contains(wanted)) << wanted;
}

TEST_F(RefugeeTest, AGuardIsLevelOneWithABirthSetOfOneWarriorSetWearableAtItsLevel) {
    const eng::Array warrior = game::item_db::family_sets("warrior");
    ASSERT_FALSE(warrior.empty());
    for (int i = 0; i < 20; ++i) {
        // The set is rolled for level 20 directly, so wearability is checked at 20 and not at a
        // refugee's level 1. Every roll must name a set of the warrior family and hold two or
        // three pieces.
        const eng::Dict set = refugees::_roll_birth_set(20);
        EXPECT_TRUE(warrior.has(eng::text(set, "set_id")));
        const eng::Array pieces = eng::array_of(set, "pieces");
        EXPECT_GE(pieces.size(), 2);
        EXPECT_LE(pieces.size(), 3);
        for (const eng::Var& p : pieces) EXPECT_TRUE(game::item_db::can_equip_at_level(eng::dict_of(p.as_dict(), "stats"), 20));
    }
    // The level argument of 50 must not leak into the entry, whichever type the 40 rolls pick.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(eng::whole(refugees::_roll_entry("GreenCity", 0, 50), "level"), 1);
}

TEST_F(RefugeeTest, RestoringTheTownRegistersItsUnrecruitedChainsAtOnce) {
    game::game_setup::register_save_sections();
    refugees::ensure_pool(nullptr, "GreenCity", 5);
    // Marked before the save is collected, so the flag travels with it and the restore has one
    // slot whose chain it must leave out.
    slot(refugees::slot_key("GreenCity", 2)).set("recruited", true);
    const eng::Var saved = town().collect_save_state();
    // Both are emptied so that whatever the checks below find can only have come from the saved
    // value.
    quests::reset();
    town().reset();

    // The quests come back first (their restore drops every run-time definition), then the town.
    for (const game::save_sections::Section& section : game::save_sections::all()) {
        // The loop follows the order of all(), so the test also relies on "quests" being listed
        // before "build". The other way round, the quest restore would wipe the chains the town
        // had just registered.
        if (section.key == "quests" && section.read) section.read(eng::Dict(), nullptr);
        if (section.key == "build" && section.read) section.read(saved, nullptr);
    }
    EXPECT_EQ(quests::giver_of(KEY0), KEY0);
    EXPECT_TRUE(refugees::is_refugee_quest(KEY0));
    EXPECT_FALSE(refugees::is_refugee_quest(refugees::slot_key("GreenCity", 2))) << "a recruited slot's chain stays withdrawn";
    EXPECT_FALSE(refugees::is_refugee_quest("hunter_chicken_1"));
    EXPECT_FALSE(refugees::is_refugee_quest(""));
}

TEST_F(RefugeeTest, TheClaimNeedsEveryStageAndHappensOnce) {
    refugees::ensure_pool(nullptr, "GreenCity", 1);
    refugees::register_saved_quests(nullptr);
    CitizenPlayerFake player;
    eng::Dict states = quests::to_save();
    // Writes the state through the save form: accepted, but at stage 1 of three, so the claim has
    // stages left to refuse over.
    states.set(KEY0, eng::Dict{{"state", int(State::ACTIVE)}, {"stage", 1}});
    quests::from_save(states);
    // from_save has dropped the run-time definitions, so the chains must be registered again
    // before the questions below mean anything.
    refugees::register_saved_quests(nullptr);
    EXPECT_FALSE(refugees::all_stages_done(KEY0));
    EXPECT_FALSE(refugees::auto_claim(nullptr, KEY0, nullptr));

    // Leaves the chain complete but unclaimed. auto_claim is what moves it to DONE, and that state
    // is what makes the second claim fail.
    finish_chain(nullptr, KEY0);
    EXPECT_TRUE(refugees::all_stages_done(KEY0));
    EXPECT_TRUE(refugees::auto_claim(nullptr, KEY0, nullptr));
    EXPECT_EQ(quests::state_of(KEY0), State::DONE);
    EXPECT_FALSE(eng::flag(slot(KEY0), "recruited")) << "the claim never recruits";
    EXPECT_FALSE(refugees::auto_claim(nullptr, KEY0, nullptr));
}

TEST_F(RefugeeTest, RecruitmentRefusesInOrderAndTakesABedOnlyInTheCity) {
    refugees::ensure_pool(nullptr, "GreenCity", 1);
    refugees::register_saved_quests(nullptr);
    // Asks can_recruit only, so the reasons can be read one after another without changing the
    // slot.
    const auto reason = [](const std::string& key) { return eng::text(refugees::can_recruit(nullptr, key), "reason"); };
    // The pool has slots 0 to 2, so index 7 names no refugee.
    EXPECT_EQ(reason("refugee_GreenCity#7"), refugees::REASON_GONE);
    EXPECT_EQ(reason(KEY0), refugees::REASON_NOT_CLAIMED) << "not even accepted";
    eng::Dict states = quests::to_save();
    // An inconsistent save: claimed, yet at stage 1 of three. The claimed state alone must not be
    // enough, so the unfinished stages are the next reason given.
    states.set(KEY0, eng::Dict{{"state", int(State::DONE)}, {"stage", 1}});
    quests::from_save(states);
    refugees::register_saved_quests(nullptr);
    EXPECT_EQ(reason(KEY0), refugees::REASON_STAGES_LEFT);
    finish_chain(nullptr, KEY0, State::DONE);
    EXPECT_EQ(reason(KEY0), refugees::REASON_NO_ROOM);

    // A free bed in a scene that is no longer the city does not count as a bed.
    town().set_city(CITY);
    place_house(town(), "scenes/MapleCity", {0.0f, 0.0f, 0.0f});
    CitizenPlayerFake player;
    // Nothing may be half done after this refusal: no citizen, the slot unmarked and the quest
    // still DONE. That lets the second call below succeed with only a house added.
    const eng::Dict refused = refugees::recruit(nullptr, KEY0, &player);
    EXPECT_FALSE(eng::flag(refused, "ok"));
    EXPECT_EQ(eng::text(refused, "reason"), refugees::NO_BED_REASON);
    EXPECT_TRUE(town().citizens.empty());
    EXPECT_FALSE(eng::flag(slot(KEY0), "recruited"));
    EXPECT_EQ(quests::state_of(KEY0), State::DONE);

    const std::string house = place_house(town(), CITY, {10.0f, 0.0f, 0.0f});
    const eng::Dict ok = refugees::recruit(nullptr, KEY0, &player);
    ASSERT_TRUE(eng::flag(ok, "ok")) << eng::text(ok, "reason");
    ASSERT_EQ(town().citizens.size(), 1);
    const eng::Dict c = town().citizens[0].as_dict();
    EXPECT_EQ(eng::text(c, "house_uid"), house);
    // The link is kept on both sides: the citizen names its house and the house's first bed names
    // the citizen.
    EXPECT_EQ(eng::array_of(town().get_placed(house), "beds")[0].as_text(), eng::text(c, "uid"));
    EXPECT_EQ(eng::text(c, "scene"), CITY);
    EXPECT_EQ(eng::text(c, "template"), eng::text(slot(KEY0), "type"));
    EXPECT_TRUE(eng::flag(slot(KEY0), "recruited"));
    EXPECT_FALSE(quests::has_quest(KEY0)) << "the chain is withdrawn";
    EXPECT_EQ(player.saves, 1);
    ASSERT_FALSE(player.notices.empty());
    EXPECT_NE(player.notices.back().find("成为了你的城民"), std::string::npos);
    // The chain is gone by now, yet the answer is not REASON_NOT_CLAIMED, so the recruited flag is
    // looked at before the quest's state.
    EXPECT_EQ(reason(KEY0), refugees::REASON_RECRUITED);

    const std::string name = eng::text(c, "name");
    // Counted in characters, not bytes: a two-character Chinese name takes six bytes in UTF-8, so
    // size() would not do.
    EXPECT_EQ(eng::utf8::length(name), 2);
}

TEST_F(RefugeeTest, OnePressClaimsAndRecruitsAndAClaimedChainWaitsForAHouse) {
    refugees::ensure_pool(nullptr, "GreenCity", 1);
    const std::string k1 = refugees::slot_key("GreenCity", 1);
    finish_chain(nullptr, KEY0);
    finish_chain(nullptr, k1);
    CitizenPlayerFake player;

    // No house: the press claims, the refugee waits, and says why.
    eng::Dict settled = refugees::auto_settle(nullptr, KEY0, &player);
    EXPECT_FALSE(eng::flag(settled, "ok"));
    EXPECT_TRUE(eng::flag(settled, "claimed"));
    EXPECT_EQ(eng::text(settled, "reason"), refugees::REASON_NO_ROOM);
    EXPECT_EQ(quests::state_of(KEY0), State::DONE);

    city_with_house();
    // A second one-bed house on the other side of the origin, because each of the two refugees
    // takes a bed of its own.
    place_house(town(), CITY, {-10.0f, 0.0f, 0.0f});
    // The claim made by the first press is not lost: this press finds the quest already DONE and
    // goes straight to recruiting, so "claimed" is false while "ok" is true.
    settled = refugees::auto_settle(nullptr, KEY0, &player);
    EXPECT_TRUE(eng::flag(settled, "ok"));
    EXPECT_FALSE(eng::flag(settled, "claimed")) << "claimed before";
    settled = refugees::auto_settle(nullptr, k1, &player);
    EXPECT_TRUE(eng::flag(settled, "ok"));
    EXPECT_TRUE(eng::flag(settled, "claimed"));
    EXPECT_EQ(town().citizens.size(), 2);

    // A further press on a settled refugee adds no second citizen and gives no reason to show.
    settled = refugees::auto_settle(nullptr, KEY0, &player);
    EXPECT_FALSE(eng::flag(settled, "ok"));
    EXPECT_EQ(eng::text(settled, "reason"), "") << "a silent refusal";
    EXPECT_EQ(town().citizens.size(), 2);
}

TEST_F(RefugeeTest, ARefugeeStandsOnItsAnchorOrTheFirstOffsetNoBuildingCovers) {
    // With nothing built, the index alone picks the anchor: slot 0 stands at x = 18 and slot 1 at
    // x = -18, also for an unknown city and an empty scene.
    EXPECT_EQ(refugees::_free_point(nullptr, "GreenCity", 0, CITY), glm::vec3(18.0f, 0.1f, 20.0f));
    EXPECT_EQ(refugees::_free_point(nullptr, "Elsewhere", 1, ""), glm::vec3(-18.0f, 0.1f, 20.0f));
    // house_medium is 3.5 by 3.0: at (19, 0, 20) it blocks offsets 0 and 3 in x (|dx| < 2.75).
    town().add_placed("house_medium", CITY, {19.0f, 0.0f, 20.0f}, 1.2);
    // The limit 2.75 is half the width, 1.75, plus 1.0. The anchor at x = 18 is 1 away from the
    // house and blocked, while x = 24 is 5 away and free.
    EXPECT_EQ(refugees::_free_point(nullptr, "GreenCity", 0, CITY), glm::vec3(24.0f, 0.1f, 20.0f));
    // The house stands in another scene than the one asked about, so it does not count and the
    // anchor is free again.
    EXPECT_EQ(refugees::_free_point(nullptr, "GreenCity", 0, "scenes/Other"), glm::vec3(18.0f, 0.1f, 20.0f));
}

}  // namespace
