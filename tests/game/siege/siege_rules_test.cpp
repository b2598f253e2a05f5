// The siege's rules on the shipped data: the wave roll, the unit records, the offline
// fight and the settlement with its report.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "game/siege/siege_result.h"
#include "game/siege/siege_roster.h"
#include "game/siege/siege_sim.h"
#include "game/town/build_state.h"
#include "support/game_data_fixture.h"
#include "support/town_player_fake.h"

namespace {

namespace roster = game::siege_roster;
namespace sim = game::siege_sim;
using game::BuildState;

// Runs the rules on the shipped data against one town that outlives a single test. The town is
// emptied on both sides of each test, so citizens and houses never leak into the next one.
class SiegeRules : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        town().reset();
    }
    void TearDown() override {
        town().reset();
        GameDataTest::TearDown();
    }
    // Asks for the state without a tree. The settlement tests pass a null tree too and then look
    // for the changes here, so both sides must end up at the same town.
    static BuildState& town() { return game::build_state_ref::get_state(nullptr); }
};

// Adds the bool of each suffix match as 0 or 1. A type such as "x_big" counts for "_big" only, so
// the plain ones are what is left of the wave.
int64_t count_suffix(const eng::Array& wave, std::string_view suffix) {
    int64_t n = 0;
    for (const eng::Var& e : wave) n += eng::text(e.as_dict(), "type").ends_with(suffix);
    return n;
}

// ---- the wave ---------------------------------------------------------------------------

TEST_F(SiegeRules, TheWaveSizeAndItsSharesFollowTheCitizenCount) {
    const eng::Dict pools = roster::siege_type_pools();
    // These three sizes belong to the shipped monster catalogue: adding or removing a type there
    // changes them, and the numbers here have to follow.
    EXPECT_EQ(eng::array_of(pools, "plain").size(), 36);
    EXPECT_EQ(eng::array_of(pools, "big").size(), 39);
    EXPECT_EQ(eng::array_of(pools, "elite").size(), 39);

    // The rows fit a size of twice the citizens, held between 3 and 40: 1 citizen gives 3, 8 give
    // 16, 60 give 40. Elites are a tenth and big ones three tenths, both rounded, and plain ones
    // take the rest. For 26: 2.6 becomes 3 elites, 7.8 becomes 8 big, and 15 stay plain.
    struct Row {
        int64_t citizens, size, plain, big, elite;
    } rows[] = {{0, 3, 2, 1, 0},     {1, 3, 2, 1, 0},     {2, 4, 3, 1, 0},     {3, 6, 3, 2, 1},
                {4, 8, 5, 2, 1},     {5, 10, 6, 3, 1},    {8, 16, 9, 5, 2},    {10, 20, 12, 6, 2},
                {13, 26, 15, 8, 3},  {15, 30, 18, 9, 3},  {18, 36, 21, 11, 4}, {20, 40, 24, 12, 4},
                {60, 40, 24, 12, 4}};
    for (const Row& r : rows) {
        // Each row has its own seed, so the shares are shown to hold whatever types are drawn. The
        // average level of 4 gives the level 9 checked below, five above it.
        const eng::Array wave = roster::roll_wave(4, r.citizens, false, 1000 + r.citizens);
        ASSERT_EQ(wave.size(), r.size) << r.citizens;
        EXPECT_EQ(count_suffix(wave, "_big"), r.big) << r.citizens;
        EXPECT_EQ(count_suffix(wave, "_elite"), r.elite) << r.citizens;
        for (const eng::Var& e : wave) {
            const std::string type = eng::text(e.as_dict(), "type");
            // An ordinary wave must never draw a boss, the experience chick of the welfare wave or
            // a refugee.
            EXPECT_FALSE(type.ends_with("_boss") || type.ends_with("_worldboss") || type.ends_with("_demonlord") ||
                         type == "exp_chick" || type.starts_with("refugee_"))
                << type;
            EXPECT_EQ(eng::whole(e.as_dict(), "level"), 9);
        }
    }
    // Level is the average plus 5 and at least 1: 0 gives 5, while -20 would give -15 and is
    // raised to 1.
    EXPECT_EQ(eng::whole(roster::roll_wave(0, 0, false, 9)[0].as_dict(), "level"), 5);
    EXPECT_EQ(eng::whole(roster::roll_wave(-20, 0, false, 9)[0].as_dict(), "level"), 1);
}

TEST_F(SiegeRules, EqualArgumentsGiveAnEqualWaveAndLeaveTheGameWideSequenceAlone) {
    // Notes the first number after seed 5, then seeds again and rolls twice before drawing. Had a
    // roll taken even one number from the game-wide generator, the next draw would differ from the
    // noted one.
    eng::random::seed(5);
    const uint32_t untouched = eng::random::randi();
    eng::random::seed(5);
    const eng::Array a = roster::roll_wave(4, 2, false, 42);
    const eng::Array b = roster::roll_wave(4, 2, false, 42);
    EXPECT_EQ(eng::random::randi(), untouched) << "the roll draws from its own generator";
    EXPECT_EQ(a, b);
    ASSERT_EQ(a.size(), 4);
    // Twenty citizens give the largest wave, 40 entries, so two seeds yielding the same one by
    // chance is out of the question in practice.
    EXPECT_NE(roster::roll_wave(20, 20, false, 43), roster::roll_wave(20, 20, false, 44));

    // A welfare wave keeps the usual size and level, 2 x 5 entries at 10 + 5, but each entry is
    // the experience chick.
    const eng::Array welfare = roster::roll_wave(10, 5, true, 42);
    ASSERT_EQ(welfare.size(), 10);
    for (const eng::Var& e : welfare) EXPECT_EQ(e, eng::Var(eng::Dict{{"type", "exp_chick"}, {"level", 15}}));
}

TEST_F(SiegeRules, TheAverageLevelCountsOddLevelsAsOne) {
    EXPECT_EQ(roster::citizen_level_average(eng::Array()), 0);
    // The bare 7 is not a record and is left out of the divisor too: (5 + 3) / 2 is 4, whereas
    // counting it as level 1 would give 9 / 3 = 3.
    EXPECT_EQ(roster::citizen_level_average(eng::Array{eng::Dict{{"level", 5}}, eng::Dict{{"level", 3}}, 7}), 4);
    EXPECT_EQ(roster::citizen_level_average(eng::Array{eng::Dict{{"level", 2}}, eng::Dict{{"level", 3}}}), 3) << "halves go up";
    // A level that is text, negative or absent counts as 1 and still takes part in the average.
    // Taking -4 as it stands would pull the result below 1.
    EXPECT_EQ(roster::citizen_level_average(eng::Array{eng::Dict{{"level", "x"}}, eng::Dict{{"level", -4}}, eng::Dict()}), 1);
}

// ---- unit records -------------------------------------------------------------------------

TEST_F(SiegeRules, CitizensAndMonstersBecomeUnitRecords) {
    town().add_citizen(eng::Dict{{"name", "老王"}, {"profession", "guard"}, {"level", 5}, {"scene", "scenes/GreenCity"}});
    town().add_citizen(eng::Dict{{"name", "小李"}, {"profession", "blacksmith"}, {"level", 3}, {"scene", "scenes/GreenCity"}});
    // Lives in another city: filtered out when a scene is asked for, counted when none is, hence 2
    // units below and then 3.
    town().add_citizen(eng::Dict{{"name", "外人"}, {"level", 3}, {"scene", "scenes/MapleCity"}});
    const eng::Array units = roster::citizen_units(&town(), "scenes/GreenCity");
    ASSERT_EQ(units.size(), 2);
    int guards = 0;
    for (const eng::Var& u : units) {
        const eng::Dict d = u.as_dict();
        EXPECT_GT(eng::num(d, "max_hp"), 0);
        EXPECT_DOUBLE_EQ(eng::num(d, "hp"), eng::num(d, "max_hp")) << "unhurt without a stored hp";
        EXPECT_GT(eng::num(d, "attack"), 0);
        guards += eng::flag(d, "is_guard");
    }
    EXPECT_EQ(guards, 1);
    EXPECT_EQ(roster::citizen_units(&town()).size(), 3);
    EXPECT_TRUE(roster::citizen_units(nullptr).empty());

    // Stored wounds are kept, within 0 … max.
    const eng::Dict hurt = roster::citizen_unit(eng::Dict{{"uid", "c_9"}, {"hp", 5.0}});
    EXPECT_DOUBLE_EQ(eng::num(hurt, "hp"), 5.0);
    EXPECT_EQ(eng::text(hurt, "name"), "城民");
    // A stored hp of 1e9 is cut to the unit's own maximum. Without the cut, a stale or edited
    // record would bring a citizen who cannot be beaten.
    EXPECT_DOUBLE_EQ(eng::num(roster::citizen_unit(eng::Dict{{"hp", 1e9}}), "hp"),
                     eng::num(roster::citizen_unit(eng::Dict{{"hp", 1e9}}), "max_hp"));

    // The text entry is dropped while the unknown type is kept, so three entries give two units
    // and the unknown one moves from index 2 to index 1.
    const eng::Array monsters = roster::monster_units(eng::Array{eng::Dict{{"type", "exp_chick"}, {"level", 15}}, "odd",
                                                                 eng::Dict{{"type", "no_such_type"}, {"level", 15}}});
    ASSERT_EQ(monsters.size(), 2);
    for (const eng::Var& m : monsters) {
        EXPECT_GT(eng::num(m.as_dict(), "max_hp"), 0);
        EXPECT_GT(eng::num(m.as_dict(), "kill_exp_value"), 0);
    }
    // Compared with a green blob of the same level 15, since stats depend on level as well as on
    // type.
    const eng::Dict stand_in = monsters[1].as_dict();
    const eng::Dict blob = roster::monster_units(eng::Array{eng::Dict{{"type", "green_blob"}, {"level", 15}}})[0].as_dict();
    EXPECT_EQ(eng::text(stand_in, "type"), "no_such_type") << "the id is kept";
    EXPECT_DOUBLE_EQ(eng::num(stand_in, "max_hp"), eng::num(blob, "max_hp")) << "and it fights as a green blob";
}

TEST_F(SiegeRules, GearCountsOncePerWearSlot) {
    const eng::Dict sword{{"type", "sword"}, {"attack", 10.0}};
    const eng::Dict one = roster::citizen_unit(eng::Dict{{"level", 30}, {"gear_pool", eng::Array{sword}}});
    // Three equal swords share one wear slot, so only one adds its 10 attack; adding them all up
    // would give 30.
    const eng::Dict three =
        roster::citizen_unit(eng::Dict{{"level", 30}, {"gear_pool", eng::Array{sword, sword.duplicate(), sword.duplicate()}}});
    // The same level without gear is the baseline, which leaves the sword as the only cause of the
    // difference.
    const eng::Dict none = roster::citizen_unit(eng::Dict{{"level", 30}});
    EXPECT_DOUBLE_EQ(eng::num(one, "attack"), eng::num(none, "attack") + 10.0);
    EXPECT_DOUBLE_EQ(eng::num(three, "attack"), eng::num(one, "attack"));
    // A piece wrapped with its stats counts the same; one above the citizen's level is not worn.
    const eng::Dict wrapped = roster::citizen_unit(
        eng::Dict{{"level", 30}, {"birth_set", eng::Dict{{"pieces", eng::Array{eng::Dict{{"type", "sword"}, {"stats", eng::Dict{{"attack", 10.0}}}}}}}}});
    EXPECT_DOUBLE_EQ(eng::num(wrapped, "attack"), eng::num(one, "attack"));
    // The piece is level 40 and the citizen level 3, so its 10 attack must not appear. The
    // comparison uses a bare citizen of level 3, not the level 30 one above.
    const eng::Dict too_high = roster::citizen_unit(
        eng::Dict{{"level", 3}, {"gear_pool", eng::Array{eng::Dict{{"type", "sword"}, {"attack", 10.0}, {"level", 40}}}}});
    EXPECT_DOUBLE_EQ(eng::num(too_high, "attack"), eng::num(roster::citizen_unit(eng::Dict{{"level", 3}}), "attack"));
}

TEST_F(SiegeRules, EachTypeSpawnsFromItsCharacterScene) {
    struct Case {
        const char* type;
        const char* scene;
    } cases[] = {{"green_blob", "scenes/Monster"},         {"demon", "scenes/MonsterFlying"},
                 {"orc", "scenes/MonsterHumanoid"},       {"mushroom_king_boss", "scenes/MonsterBoss"},
                 {"exp_chick", "scenes/ExpChick"},         {"no_such_type", "scenes/NPC"}};
    // The last row pins the fallback: an unknown type still gets a scene that can be spawned,
    // though not the green blob's, whose numbers its unit record borrows.
    for (const Case& c : cases) EXPECT_EQ(roster::scene_path_for_type(c.type), c.scene) << c.type;
}

// ---- the offline fight --------------------------------------------------------------------

eng::Dict fighter(const char* uid, double hp, double attack, bool guard = false) {
    // The given hp is also the maximum, so a fighter starts unhurt. No attack_speed is set; the
    // speed test adds it to a record of its own.
    return eng::Dict{{"uid", uid}, {"hp", hp}, {"max_hp", hp}, {"attack", attack}, {"is_guard", guard}};
}
// The experience value defaults to 0, so only tests about rewards have to name it.
eng::Dict monster(double hp, double attack, double exp = 0.0) {
    return eng::Dict{{"type", "green_blob"}, {"hp", hp}, {"max_hp", hp}, {"attack", attack}, {"kill_exp_value", exp}};
}

// Phase 1 is the guards' line, with civilians neither striking nor being struck; phase 2 starts
// when no guard stands. The three fights show a line that holds, one that breaks and a town
// without guards.
TEST_F(SiegeRules, GuardsHoldTheLineUntilTheLastFalls) {
    const eng::Array citizens{fighter("g", 1000, 100, true), fighter("c", 1000, 100)};
    const eng::Array monsters{monster(100000, 10)};
    const eng::Dict held = sim::simulate(citizens, monsters, eng::Dict{{"max_turns", 3}, {"hall_hp", 1000}});
    EXPECT_EQ(eng::whole(held, "phase_reached"), 1);
    // Counts the turns until the line broke, so it is 0 while the line holds. It is 0 as well when
    // there never was a guard, and only phase_reached tells the two apart.
    EXPECT_EQ(eng::whole(held, "phase1_turns"), 0);
    EXPECT_DOUBLE_EQ(eng::num(eng::dict_of(held, "citizens_hp"), "c"), 1000.0);
    EXPECT_LT(eng::num(eng::dict_of(held, "citizens_hp"), "g"), 1000.0);
    // One guard of attack 100 takes off 50 a turn, 150 in 3 turns. With the civilian striking too
    // the loss would be larger.
    EXPECT_DOUBLE_EQ(eng::array_of(held, "monsters_hp")[0].as_real(), 99850.0);
    EXPECT_EQ(eng::text(held, "reason"), "timeout");
    EXPECT_EQ(held, sim::simulate(citizens, monsters, eng::Dict{{"max_turns", 3}, {"hall_hp", 1000}})) << "no randomness";
    EXPECT_DOUBLE_EQ(eng::num(citizens[0].as_dict(), "hp"), 1000.0) << "the inputs stay as they were";

    // The guard has 1 hp and falls in turn 1, so the civilian is exposed in turn 2. A cap of 1
    // turn would end the fight before that could show. The log line gives the scale: one turn is
    // 0.5 s.
    const eng::Dict broke = sim::simulate(eng::Array{fighter("g", 1, 100, true), fighter("c", 1000, 100)}, eng::Array{monster(100000, 100)},
                                          eng::Dict{{"max_turns", 2}, {"hall_hp", 1000}});
    EXPECT_EQ(eng::whole(broke, "phase_reached"), 2);
    EXPECT_EQ(eng::whole(broke, "phase1_turns"), 1);
    EXPECT_LT(eng::num(eng::dict_of(broke, "citizens_hp"), "c"), 1000.0);
    EXPECT_EQ(eng::array_of(broke, "dead_citizens"), eng::Array{"g"});
    EXPECT_EQ(eng::array_of(broke, "log")[0], eng::Var("守卫全部阵亡，平民拿起武器（第 1 回合 / 0.5 秒）"));

    const eng::Dict alone = sim::simulate(eng::Array{fighter("c", 1000, 100)}, eng::Array{monster(100000, 1)}, eng::Dict{{"max_turns", 1}});
    EXPECT_EQ(eng::whole(alone, "phase_reached"), 2);
    EXPECT_EQ(eng::whole(alone, "phase1_turns"), 0);
    EXPECT_EQ(eng::array_of(alone, "log")[0], eng::Var("无守卫，直接进入全民皆兵阶段"));
}

TEST_F(SiegeRules, AKillPaysItsStrikerInFullAndTheOthersOfThePoolTheirShare) {
    // The monster has 1 hp and no attack, so the first blow ends the fight and nobody is hurt.
    // What is left to compare is how its 100 experience is handed out.
    const eng::Dict phase1 = sim::simulate(eng::Array{fighter("g", 1000, 100000, true), fighter("c", 1000, 100)},
                                           eng::Array{monster(1, 0, 100)}, eng::Dict{{"hall_hp", 1000}});
    EXPECT_DOUBLE_EQ(eng::num(eng::dict_of(phase1, "exp_gain"), "g"), 100.0);
    EXPECT_DOUBLE_EQ(eng::num(eng::dict_of(phase1, "exp_gain"), "c"), 0.0) << "a civilian behind the line earns nothing";
    EXPECT_EQ(eng::text(phase1, "reason"), "monsters_wiped");
    EXPECT_DOUBLE_EQ(eng::num(phase1, "hall_hp"), 1000.0);

    // With no guard both civilians are in the pool: the one who strikes the killing blow gets all
    // 100, the other 30, three tenths, even with an attack of 0. The shares come on top and are
    // not taken from the striker.
    const eng::Dict phase2 = sim::simulate(eng::Array{fighter("strong", 1000, 100000), fighter("idle", 1000, 0)},
                                           eng::Array{monster(1, 0, 100)});
    EXPECT_DOUBLE_EQ(eng::num(eng::dict_of(phase2, "exp_gain"), "strong"), 100.0);
    EXPECT_DOUBLE_EQ(eng::num(eng::dict_of(phase2, "exp_gain"), "idle"), 30.0);
}

TEST_F(SiegeRules, TheFightEndsByWipeHallOrTimeout) {
    // Victory follows from the reason alone: wiping out the wave and outlasting the clock both
    // count as won, and only a razed hall is lost. Rows without hall_hp or max_turns run on the
    // simulation's own defaults.
    struct Case {
        const char* name;
        eng::Array citizens, monsters;
        eng::Dict settings;
        const char* reason;
        bool victory;
    } cases[] = {
        {"nobody can hurt", {fighter("c", 100, 0)}, {monster(100, 0)}, {{"max_turns", 5}}, "timeout", true},
        {"catalogue hall", {fighter("c", 1, 0)}, {monster(1e9, 100000)}, {}, "hall_razed", false},
        {"harmless wave", {}, {monster(100, 0)}, {{"hall_hp", 1000}}, "timeout", true},
        {"hall falls", {}, {monster(100, 100)}, {{"hall_hp", 100}, {"hall_defense", 0}, {"max_turns", 10}}, "hall_razed", false},
        {"no hall", {fighter("c", 1, 0)}, {monster(1e9, 100000)}, {{"hall_hp", 0}}, "hall_razed", false},
        {"wiped", {fighter("g", 100, 100000, true)}, {monster(1, 0)}, {{"hall_hp", 1000}}, "monsters_wiped", true},
    };
    for (const Case& c : cases) {
        const eng::Dict r = sim::simulate(c.citizens, c.monsters, c.settings);
        EXPECT_EQ(eng::text(r, "reason"), c.reason) << c.name;
        EXPECT_EQ(eng::flag(r, "victory"), c.victory) << c.name;
        eng::Array log = eng::array_of(r, "log");
        // The last log line must name the same reason as the result, so the log can be read
        // without it.
        EXPECT_TRUE(log.back().as_text().starts_with("结束：" + std::string(c.reason))) << c.name;
    }
    EXPECT_EQ(eng::whole(sim::simulate({fighter("c", 100, 0)}, {monster(100, 0)}, {{"max_turns", 5}}), "turns"), 5);
    const eng::Dict falls = sim::simulate({}, {monster(100, 100)}, {{"hall_hp", 100}, {"hall_defense", 0}, {"max_turns", 10}});
    // The hall's hp stops at 0 and does not go negative, although the last blow may be larger than
    // what was left.
    EXPECT_DOUBLE_EQ(eng::num(falls, "hall_hp"), 0.0);
    // Neither side can do damage here and no max_turns is given, so the fight ends only because
    // there is a built-in limit.
    EXPECT_GT(eng::num(sim::simulate({}, {monster(100, 0)}, {{"hall_hp", 1000}}), "hall_hp"), 0.0);
}

TEST_F(SiegeRules, StrikersPickTheWeakestAndSpeedAddsDamage) {
    // One turn of 50 damage is enough for the monster with 10 hp but hardly marks the other.
    // Monsters are named by their index in the wave, citizens by uid, hence the numbers 0 and 1
    // below.
    const eng::Dict r = sim::simulate({fighter("c", 1000, 100)}, {monster(10, 0), monster(100000, 0)}, {{"max_turns", 1}});
    EXPECT_EQ(eng::array_of(r, "dead_monsters"), eng::Array{0});
    EXPECT_EQ(eng::array_of(r, "monsters_alive"), eng::Array{1});

    eng::Dict quick = fighter("c", 1000, 100);
    quick.set("attack_speed", 1.0);
    // Gives the monster's hp after 3 turns, so a smaller number means more damage. The monster is
    // far too tough to die, which would hide the difference.
    const auto left = [](const eng::Dict& c) {
        return eng::array_of(sim::simulate({c}, {monster(100000, 0)}, {{"max_turns", 3}}), "monsters_hp")[0].as_real();
    };
    EXPECT_LT(left(quick), left(fighter("c", 1000, 100)));
}

// ---- settlement and report ------------------------------------------------------------------

class SiegeSettlement : public SiegeRules {
protected:
    static constexpr const char* CITY = "scenes/GreenCity";
    std::string house, guard, smith;

    // Houses one guard and one blacksmith in the same two-bed house. Bed and citizen record both
    // have to name each other, so the bed handed out is written back into the record.
    void SetUp() override {
        SiegeRules::SetUp();
        house = eng::text(town().add_placed("house_medium", CITY, {0, 0, 0}, 0.0), "uid");
        guard = eng::text(town().add_citizen(eng::Dict{{"name", "老王"}, {"profession", "guard"}, {"level", 5}, {"scene", CITY}}), "uid");
        smith = eng::text(town().add_citizen(eng::Dict{{"name", "小李"}, {"profession", "blacksmith"}, {"level", 1}, {"scene", CITY}}), "uid");
        for (const std::string& uid : {guard, smith}) {
            const eng::Dict bed = town().occupy_bed(uid, house);
            town().citizen_by_uid(uid).set("house_uid", eng::text(bed, "house_uid"));
            town().citizen_by_uid(uid).set("bed_index", eng::whole(bed, "bed_index"));
        }
    }
    // Settles a wave of equal blobs without a scene tree. Only the number of attackers matters
    // here, as the result of the fight is written by hand in each test.
    eng::Dict settle(const eng::Dict& result, const eng::Array& roster, int64_t attackers = 1) {
        eng::Array wave;
        for (int64_t i = 0; i < attackers; ++i) wave.push_back(eng::Dict{{"type", "green_blob"}, {"level", 5}});
        return game::siege_result::settle(nullptr, result, roster, wave, CITY, "live_fallback");
    }
    // Splits the report at its line breaks and keeps empty lines. There is always at least one
    // element, so back() is valid even for an empty text.
    static std::vector<std::string> lines(const eng::Dict& report) {
        std::vector<std::string> out;
        std::string text = eng::text(report, "text");
        for (size_t at = 0;;) {
            const size_t nl = text.find('\n', at);
            // For the last line nl is npos and is passed on as the length, which makes substr run
            // to the end of the text.
            out.push_back(text.substr(at, nl == std::string::npos ? nl : nl - at));
            if (nl == std::string::npos) return out;
            at = nl + 1;
        }
    }
};

TEST_F(SiegeSettlement, TheFallenLeaveSurvivorsLevelAndALivedInHouseStays) {
    // Taken before the settlement, since the report needs the names and jobs of the fallen after
    // their records are gone. The variable may share its name with the namespace alias: lookup in
    // front of :: ignores variables.
    const eng::Array roster = roster::citizen_units(&town(), CITY);
    // The smith ends the fight with 5 hp but earns 500 experience, enough to level up, and
    // levelling fills the hp. The 10 turns of phase 1 become the 5 seconds in the report.
    const eng::Dict result{{"dead_citizens", eng::Array{guard}},
                           {"dead_monsters", eng::Array{0}},
                           {"citizens_hp", eng::Dict{{guard, 0.0}, {smith, 5.0}}},
                           {"exp_gain", eng::Dict{{smith, 500.0}}},
                           {"victory", true},
                           {"reason", "monsters_wiped"},
                           {"phase_reached", 2},
                           {"phase1_turns", 10},
                           {"turns", 12}};
    town().set_teamed_uid(guard);
    const eng::Dict report = settle(result, roster);
    EXPECT_TRUE(town().citizen_by_uid(guard).empty());
    EXPECT_EQ(town().citizens.size(), 1);
    // One of the two beds is free again, while the smith in the other keeps the house from being
    // lost.
    EXPECT_EQ(town().bed_free(house), 1);
    EXPECT_TRUE(town().teamed_uid().empty()) << "a fallen companion leaves the companion slot";
    const eng::Dict smith_record = town().citizen_by_uid(smith);
    EXPECT_GT(eng::whole(smith_record, "level"), 1);
    EXPECT_DOUBLE_EQ(eng::num(smith_record, "hp"), eng::num(roster::citizen_unit(smith_record), "max_hp")) << "full after a level";
    EXPECT_EQ(eng::whole(report, "pop_capacity_lost"), 0);
    EXPECT_FALSE(eng::flag(report, "hall_razed"));

    const std::vector<std::string> text = lines(report);
    ASSERT_GE(text.size(), 7u);
    EXPECT_TRUE(text[0].starts_with("【攻城战报】绿缘城 · ")) << text[0];
    EXPECT_EQ(text[1], "守军 2 人（守卫 1 / 平民 1）· 来敌 1 只（歼灭 1）");
    EXPECT_EQ(text[2], "卫兵防线：坚守 5 秒后失守 → 平民拿起武器");
    EXPECT_EQ(text[3], "阵亡：守卫·老王");
    EXPECT_EQ(text[4], "存活：铁匠·小李（升级后满血）");
    EXPECT_EQ(text[5], "经验：小李 +500");
    EXPECT_TRUE(text[6].starts_with("升级：铁匠·小李 → Lv.")) << text[6];
    EXPECT_EQ(text.back(), "结果：城邦守住");

    // The same fallen uid again (a body already gone): listed, nothing removed twice.
    const eng::Dict again = settle(eng::Dict{{"dead_citizens", eng::Array{guard}}}, roster);
    // The town no longer knows this uid, so the name can only come from the roster taken earlier.
    EXPECT_EQ(eng::array_of(again, "dead_citizens"), eng::Array{"守卫·老王"});
    EXPECT_EQ(town().citizens.size(), 1);
}

TEST_F(SiegeSettlement, AnEmptiedHouseIsLostAndANeverLivedInOneStays) {
    const std::string fresh = eng::text(town().add_placed("house_small", CITY, {9, 0, 0}, 0.0), "uid");
    // With both gone before the settlement the house stands empty but has been lived in, which is
    // what sets it apart from the fresh one.
    town().remove_citizen(guard);
    town().remove_citizen(smith);
    // The roster is empty and the result names no casualties, so the report has no guards and no
    // dead to list. The house alone accounts for the loss of 2 places.
    const eng::Dict report = settle(eng::Dict{{"victory", false}, {"reason", "hall_razed"}}, eng::Array());
    EXPECT_TRUE(town().get_placed(house).empty());
    EXPECT_FALSE(town().get_placed(fresh).empty()) << "a house nobody ever lived in is immune";
    EXPECT_EQ(eng::whole(report, "pop_capacity_lost"), 2);
    ASSERT_EQ(eng::array_of(report, "houses_lost").size(), 1);
    const std::vector<std::string> text = lines(report);
    EXPECT_EQ(text[2], "无守卫驻防，全员直接迎敌");
    EXPECT_EQ(text[3], "阵亡：无");
    EXPECT_EQ(text[4], "损失：房屋 ×1（人口上限 -2）");
    EXPECT_EQ(text.back(), "结果：城邦沦陷");
    EXPECT_FALSE(eng::flag(report, "hall_razed")) << "no city hall to raze";

    const eng::Dict timeout = settle(eng::Dict{{"victory", true}, {"reason", "timeout"}}, eng::Array());
    EXPECT_FALSE(town().get_placed(fresh).empty());
    EXPECT_EQ(eng::whole(timeout, "pop_capacity_lost"), 0);
}

TEST_F(SiegeSettlement, ALostSiegeRazesTheLordManorAndAWonOneKeepsIt) {
    const std::string hall = eng::text(town().add_placed("lord_manor", CITY, {0, 0, 30}, 0.0), "uid");
    // Makes the town take the placed manor as the seat of a city; the razing checks below rely on
    // city_scene being set first.
    town().reconcile_city(nullptr);
    ASSERT_EQ(town().city_scene, CITY);
    const eng::Array roster = roster::citizen_units(&town(), CITY);

    // Only victory is given. The missing keys count as nothing having happened: the line held,
    // nobody died, and a citizen without an hp entry is unhurt. The town is thus unchanged for the
    // lost siege that follows.
    const eng::Dict won = settle(eng::Dict{{"victory", true}}, roster);
    EXPECT_FALSE(eng::flag(won, "hall_razed"));
    EXPECT_FALSE(town().get_placed(hall).empty());
    EXPECT_EQ(lines(won)[2], "卫兵防线未破，平民无一伤亡");
    EXPECT_EQ(lines(won)[4], "存活：守卫·老王（毫发无损）、铁匠·小李（毫发无损）");

    TownPlayerFake player;
    // Calls apply directly because this one takes a player to notify. The smith is left with 1 hp
    // and is reported as wounded, and defeat needs no reason key to raze the manor.
    const eng::Dict lost = game::siege_result::apply(nullptr, eng::Dict{{"victory", false}, {"citizens_hp", eng::Dict{{smith, 1.0}}}},
                                                     roster, eng::Array(), CITY, "timeout_fallback", &player);
    EXPECT_TRUE(eng::flag(lost, "hall_razed"));
    EXPECT_EQ(town().lord_manor_placed_count(), 0);
    EXPECT_TRUE(town().city_scene.empty());
    EXPECT_EQ(lines(lost)[lines(lost).size() - 2], "主城：城主府被攻城方摧毁，城池湮灭");
    EXPECT_TRUE(eng::text(lost, "text").find("铁匠·小李（残血）") != std::string::npos);
    // Losing the hall reaches the player exactly once in each way: return points cleared, lord
    // quest reconciled, one toast, and one notice that carries only the report's headline.
    EXPECT_EQ(player.cleared_return_points, 1);
    EXPECT_EQ(player.lord_quest_reconciles, 1);
    EXPECT_EQ(player.toasts, std::vector<std::string>{game::siege_result::HALL_RAZED_TOAST});
    ASSERT_EQ(player.notices.size(), 1u);
    EXPECT_EQ(player.notices[0], lines(lost)[0]);
}

}  // namespace
