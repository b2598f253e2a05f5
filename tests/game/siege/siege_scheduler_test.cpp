// The siege scheduler on the fake wall clock: due times, the warning and its three
// announcements, the settlements, early starts, the state file and what a broken or
// future one gives, and a settlement killed half-way.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/node3d.h"
#include "engine/scene/script_registry.h"
#include "game/siege/siege_roster.h"
#include "game/siege/siege_state.h"
#include "game/siege/siege_system.h"
#include "game/town/build_state.h"
#include "game/world_events/world_announcement.h"
#include "support/game_data_fixture.h"
#include "support/town_player_fake.h"

namespace {

using game::BuildState;
using game::SiegeSystem;

// Every time in these tests is an offset from this moment, which is also where the fake clock
// starts.
constexpr double T = 1'800'000'000.0;
constexpr const char* CITY = "scenes/GreenCity";
// The player's whereabouts decide how a siege is fought: standing here means absent and settled
// offline, standing in the besieged city allows a live battle.
constexpr const char* ELSEWHERE = "scenes/ForestEdge";

/// The player as the scheduler sees it; its save writes the town to a file of its own.
class SiegePlayer : public TownPlayerFake {
public:
    SiegePlayer() { add_to_group("player"); }
    int saves = 0;
    std::function<void()> on_save;
    // Counts the call first, then runs the hook, which may end the process and never come back.
    // Without a hook nothing is written at all.
    bool save_now() override {
        ++saves;
        if (on_save) on_save();
        return true;
    }
};

// Drives the scheduler by calling tick with chosen times instead of letting frames run. The tree
// owns the town and the board, so the two pointers are only borrowed. The scheduler's state lives
// in the class, not in a node, which is what lets a test act out a restart.
class SiegeScheduler : public GameDataTest {
protected:
    eng::SceneTree tree;
    BuildState* town = nullptr;
    game::WorldAnnounce* board = nullptr;

    void SetUp() override {
        GameDataTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        // tick is handed its time, but the early-start calls are not and read the clock. Tests of
        // those have to move this clock as well.
        eng::clock::set_fake_unix_time(T);
        game::WorldAnnounce::reset_class_state();
        game::WorldAnnounce::POLL_ENABLED = false;
        town = tree.add_shared_node(std::make_unique<BuildState>());
        board = tree.add_shared_node(std::make_unique<game::WorldAnnounce>());
        game::siege_state::get_system(&tree);
    }
    void TearDown() override {
        // The script registry outlives a test, so a fake battle left in it would turn later
        // offline sieges into live ones. It is removed here whether or not a test registered one.
        eng::scripts::unregister_script(std::string(SiegeSystem::LIVE_BATTLE_SCRIPT));
        game::WorldAnnounce::reset_class_state();
        eng::clock::use_real_clock();
        GameDataTest::TearDown();
    }

    /// Enters a scene, with the player standing in it unless `with_player` is false.
    SiegePlayer* enter(const char* path, bool with_player = true) {
        auto scene = std::make_unique<eng::Node3D>("Scene");
        // Fetched before the scene is moved into the tree; the move hands over ownership without
        // moving the node. The player belongs to its scene, so use the pointer only until the next
        // enter.
        SiegePlayer* player = with_player ? scene->add_child(std::make_unique<SiegePlayer>()) : nullptr;
        tree.change_scene_to_node(std::move(scene), path);
        // A step of no length lets the scene change take effect without any game time passing.
        tree.step(0.0);
        return player;
    }
    /// A city with a house and two citizens of levels 5 and 3 (no lord manor).
    void build_city() {
        const std::string house = eng::text(town->add_placed("house_medium", CITY, {0, 0, 0}, 0.0), "uid");
        // The levels average 4 and there are two citizens, so a siege of this town brings 2 x 2 =
        // 4 attackers of level 4 + 5 = 9, numbers the tests below rely on.
        for (auto [name, level] : {std::pair{"老王", 5}, std::pair{"小李", 3}}) {
            const std::string uid = eng::text(
                town->add_citizen(eng::Dict{{"name", name}, {"profession", "blacksmith"}, {"level", level}, {"scene", CITY}}), "uid");
            town->occupy_bed(uid, house);
        }
        // Set by hand, because there is no lord manor here to make this scene the city.
        town->city_scene = CITY;
    }
    // Empties the board, so each call returns only what was pushed since the last one. Every item
    // is also checked to be red and without an id.
    std::vector<std::string> announced() {
        std::vector<std::string> out;
        while (board->has_next()) {
            const eng::Dict item = board->take_next();
            EXPECT_EQ(game::WorldAnnounce::item_color(item), game::WorldAnnounce::color_of("red"));
            EXPECT_EQ(eng::text(item, "id"), "");
            out.push_back(eng::text(item, "text"));
        }
        return out;
    }
    static std::string state_path() { return eng::paths::resolve(SiegeSystem::DEFAULT_STATE_PATH); }
    // Reads the disk and not the class, to show what a restart would find. A missing or unreadable
    // file gives an empty record.
    static eng::Dict file_state() {
        const auto text = eng::files::read_file(state_path());
        return text ? eng::json::parse_or_null(*text).as_dict() : eng::Dict();
    }
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper; the
    // test itself runs on.
    static void write_file(const eng::Dict& state) { ASSERT_TRUE(eng::files::write_atomic(state_path(), eng::json::print(state))); }
    static void write_file(const std::string& text) { ASSERT_TRUE(eng::files::write_atomic(state_path(), text)); }
    /// A process start: the class state forgotten, then the file read as the node reads it.
    static void restart() {
        // The reset has to come first, or values still in memory could pass for values read from
        // the file.
        SiegeSystem::reset_class_state();
        SiegeSystem::load_state();
    }
};

TEST_F(SiegeScheduler, AFirstTickBuffersAnHourAndATownWithoutBuildingsSkipsItsTurn) {
    enter(ELSEWHERE);
    // With no file there is no due time yet; the first tick sets one an hour ahead, so a new game
    // is not attacked at once.
    SiegeSystem::tick(T);
    EXPECT_EQ(SiegeSystem::phase(), "idle");
    EXPECT_DOUBLE_EQ(SiegeSystem::next_time(), T + 3600);
    EXPECT_DOUBLE_EQ(eng::num(file_state(), "next_time"), T + 3600) << "the blank state is written at once";

    SiegeSystem::tick(T + 3601);
    EXPECT_EQ(SiegeSystem::phase(), "idle");
    EXPECT_TRUE(SiegeSystem::wave().empty());
    // The next turn is counted from the tick that skipped this one, 3601 s, and not from the due
    // time of 3600 s. A skipped turn does not raise siege_count either, so it does not shift which
    // sieges are welfare ones.
    EXPECT_DOUBLE_EQ(SiegeSystem::next_time(), T + 3601 + 28800);
    EXPECT_EQ(eng::whole(SiegeSystem::state(), "siege_count"), 0);
    EXPECT_TRUE(announced().empty());
}

TEST_F(SiegeScheduler, AWarningAnnouncesThreeTimesAndAnAbsentPlayersSiegeIsSettledOffline) {
    build_city();
    SiegePlayer* player = enter(ELSEWHERE);
    SiegeSystem::tick(T);
    // Exactly on the due time, which already counts as due.
    SiegeSystem::tick(T + 3600);
    ASSERT_EQ(SiegeSystem::phase(), "warn");
    const eng::Array wave = SiegeSystem::wave();
    ASSERT_EQ(wave.size(), 4);
    for (const eng::Var& e : wave) EXPECT_EQ(eng::whole(e.as_dict(), "level"), 9);
    EXPECT_EQ(eng::whole(SiegeSystem::state(), "siege_count"), 1);
    EXPECT_FALSE(SiegeSystem::is_welfare());
    EXPECT_EQ(SiegeSystem::target_scene(), CITY);
    // One bit per announcement sent: 1 for the first, 3 after the second, 7 after all three. It is
    // saved with the state, so a restart does not repeat any.
    EXPECT_EQ(eng::whole(SiegeSystem::state(), "announce_mask"), 1);
    EXPECT_DOUBLE_EQ(SiegeSystem::countdown_left(T + 3600), 180);
    EXPECT_EQ(announced(), std::vector<std::string>{"大批怪物正在向【绿缘城】集结，3 分钟后发起进攻！"});

    // The second announcement is due 90 s into the warning and the third at 150 s; 45 s shows that
    // a tick in between sends nothing. What is left is always 180 minus the time passed.
    struct Step {
        double at;
        int64_t mask;
        double left;
    } steps[] = {{45, 1, 135}, {90, 3, 90}, {150, 7, 30}};
    for (const Step& s : steps) {
        SiegeSystem::tick(T + 3600 + s.at);
        EXPECT_EQ(eng::whole(SiegeSystem::state(), "announce_mask"), s.mask) << s.at;
        EXPECT_DOUBLE_EQ(SiegeSystem::countdown_left(T + 3600 + s.at), s.left);
        EXPECT_EQ(SiegeSystem::wave(), wave) << "the wave is fixed at the warning's start";
    }
    EXPECT_EQ(eng::whole(file_state(), "announce_mask"), 7);
    EXPECT_EQ(announced(), (std::vector<std::string>{"怪物已抵达城外，1 分 30 秒后攻城！（回城可参战：回城卷轴）",
                                                     "30 秒！【绿缘城】保卫战即将打响！"}));

    // 3600 + 180: the warning is over. The player is elsewhere, so the same tick fights and
    // settles the siege and goes straight back to idle, with no battle phase to be seen from
    // outside.
    SiegeSystem::tick(T + 3780);
    EXPECT_EQ(SiegeSystem::phase(), "idle");
    const eng::Dict report = SiegeSystem::last_report();
    EXPECT_TRUE(eng::text(report, "text").starts_with("【攻城战报】"));
    EXPECT_EQ(eng::whole(report, "attackers"), 4);
    EXPECT_EQ(eng::text(report, "mode"), "live_fallback");
    EXPECT_DOUBLE_EQ(SiegeSystem::next_time(), T + 3780 + 28800) << "8 h after the end";
    // The report is on disk as well as in memory, so it can still be read after a restart.
    EXPECT_EQ(file_state().get("last_report"), eng::Var(report));
    // The settlement changes the town, which is kept in the player's save, so it asks for exactly
    // one save.
    EXPECT_EQ(player->saves, 1);
    ASSERT_EQ(player->notices.size(), 1u);
    EXPECT_TRUE(player->notices[0].starts_with("【攻城战报】绿缘城 · "));
}

TEST_F(SiegeScheduler, EverySecondSiegeIsAWelfareSiegeAndResetCountdownKeepsTheCount) {
    build_city();
    enter(ELSEWHERE);
    SiegeSystem::tick(T);
    // Carried from siege to siege: each next due time is read from the system, since it depends on
    // when the previous siege ended.
    double due = T + 3600;
    for (int siege = 1; siege <= 3; ++siege) {
        SiegeSystem::tick(due);
        ASSERT_EQ(SiegeSystem::phase(), "warn") << siege;
        // The count goes up when the warning starts, so the even siege, number 2 of these three,
        // is the welfare one.
        EXPECT_EQ(SiegeSystem::is_welfare(), siege == 2) << siege;
        const std::vector<std::string> first = announced();
        ASSERT_EQ(first.size(), 1u);
        if (siege == 2) {
            EXPECT_EQ(first[0], "福利攻城！一群经验小鸡正朝【绿缘城】跑来，击杀可获得大量经验！");
            // Four chicks stand for two citizens, so both have come through the first siege; a
            // single one would give a wave of 3.
            ASSERT_EQ(SiegeSystem::wave().size(), 4);
            for (const eng::Var& e : SiegeSystem::wave()) EXPECT_EQ(eng::text(e.as_dict(), "type"), "exp_chick");
        }
        // One long step over the rest of the warning: both outstanding announcements must still go
        // out before the siege is settled.
        SiegeSystem::tick(due + 180);
        ASSERT_EQ(SiegeSystem::phase(), "idle");
        EXPECT_EQ(announced().size(), 2u) << "the two left go out together before the battle";
        due = SiegeSystem::next_time();
    }
    restart();
    EXPECT_EQ(eng::whole(SiegeSystem::state(), "siege_count"), 3);
    SiegeSystem::reset_countdown(T + 100000);
    EXPECT_EQ(eng::whole(SiegeSystem::state(), "siege_count"), 3);
    EXPECT_FALSE(SiegeSystem::is_welfare());
    EXPECT_DOUBLE_EQ(SiegeSystem::next_time(), T + 100000 + 28800);
    // The keys are gone, not just emptied: the next warning must roll a new wave with a new seed.
    // The count and the last report stay.
    EXPECT_FALSE(SiegeSystem::state().has("wave"));
    EXPECT_FALSE(SiegeSystem::state().has("seed"));
    EXPECT_FALSE(SiegeSystem::last_report().empty());
}

TEST_F(SiegeScheduler, NothingStartsBeforeTheWorldIsReady) {
    build_city();
    enter("scenes/MainMenu");
    SiegeSystem::tick(T);
    // 400 s overdue, yet nothing starts in the main menu and the due time does not move. The siege
    // waits instead of being skipped.
    SiegeSystem::tick(T + 4000);
    EXPECT_EQ(SiegeSystem::phase(), "idle");
    EXPECT_DOUBLE_EQ(SiegeSystem::next_time(), T + 3600);
    EXPECT_FALSE(SiegeSystem::can_force_start());
    EXPECT_EQ(eng::text(SiegeSystem::force_start_now(false), "reason"), SiegeSystem::REFUSE_NO_WORLD);
    enter(ELSEWHERE, false);
    SiegeSystem::tick(T + 4001);
    EXPECT_EQ(SiegeSystem::phase(), "idle") << "no player yet";
    enter(ELSEWHERE);
    // The warning is counted from this tick and not from the time it fell due, or a player who
    // loads late would find it already over.
    SiegeSystem::tick(T + 4002);
    EXPECT_EQ(SiegeSystem::phase(), "warn");
    EXPECT_DOUBLE_EQ(eng::num(SiegeSystem::state(), "warn_start"), T + 4002) << "a full warning from the first ready tick";
}

TEST_F(SiegeScheduler, AnEarlyStartIsRefusedInOrderAndAcceptedWithTheStoredWave) {
    build_city();
    enter(ELSEWHERE);
    SiegeSystem::tick(T);
    eng::clock::set_fake_unix_time(T - 2 * 3600);                  // 3 h left
    EXPECT_FALSE(SiegeSystem::can_force_start());
    EXPECT_EQ(eng::text(SiegeSystem::force_start_now(false), "reason"), SiegeSystem::REFUSE_TOO_EARLY);
    eng::clock::set_fake_unix_time(T + 3000);  // 10 minutes left
    EXPECT_TRUE(SiegeSystem::can_force_start());
    // A deep copy, so that the comparison after the refusal is with the state as it was and not
    // with the same record.
    const eng::Dict before = SiegeSystem::state().duplicate(true);
    // The argument true demands that the player stands in the besieged city; false starts the
    // siege wherever the player is.
    EXPECT_EQ(SiegeSystem::force_start_now(true), (eng::Dict{{"ok", false}, {"reason", SiegeSystem::REFUSE_ABSENT}}));
    EXPECT_EQ(SiegeSystem::state(), before) << "a refusal changes nothing";
    EXPECT_TRUE(announced().empty());

    // An accepted start does not wait for the warning: no live battle is registered, so the siege
    // is fought offline and settled before the call returns.
    EXPECT_EQ(SiegeSystem::force_start_now(false), (eng::Dict{{"ok", true}, {"reason", ""}}));
    EXPECT_EQ(SiegeSystem::phase(), "idle") << "settled at once";
    EXPECT_EQ(eng::whole(SiegeSystem::last_report(), "attackers"), 4);
    EXPECT_EQ(announced().size(), 1u) << "the first announcement only";

    // During a warning the stored wave is fought: one entry, one attacker.
    eng::Dict warn = SiegeSystem::state().duplicate(true);
    warn.set("phase", "warn");
    // 10 s before the fake clock's present time of T + 3000, so the warning is still running when
    // the start is forced.
    warn.set("warn_start", T + 2990);
    warn.set("target_scene", CITY);
    // One entry is fewer than any fresh roll gives, as 3 is the least, so a report of 1 attacker
    // proves that the stored wave was fought.
    warn.set("wave", eng::Array{eng::Dict{{"type", "green_blob"}, {"level", 3}}});
    warn.set("announce_mask", 1);
    write_file(warn);
    restart();
    EXPECT_TRUE(SiegeSystem::can_force_start());
    enter(CITY);
    EXPECT_TRUE(eng::flag(SiegeSystem::force_start_now(true), "ok"));
    EXPECT_EQ(eng::whole(SiegeSystem::last_report(), "attackers"), 1);
    EXPECT_TRUE(announced().empty()) << "the announcements not yet pushed are dropped";
    EXPECT_EQ(eng::text(SiegeSystem::force_start_now(false), "reason"), SiegeSystem::REFUSE_TOO_EARLY) << "8 h away again";
}

TEST_F(SiegeScheduler, OnlyTheBesiegedCityCountsAsUnderSiege) {
    enter(CITY);
    // The target is compared by its last path part: "other/GreenCity" matches the city,
    // "x/GreenCity.json" does not because its ending is kept, and an empty target matches nothing.
    struct Case {
        const char* phase;
        const char* target;
        const char* asked;
        bool for_scene;
    } cases[] = {
        {"idle", CITY, CITY, false},          {"warn", CITY, CITY, true},         {"battle", CITY, CITY, true},
        {"warn", CITY, "scenes/MapleCity", false}, {"warn", "", CITY, false},      {"battle", "x/GreenCity.json", CITY, false},
        {"battle", "other/GreenCity", CITY, true},
    };
    for (const Case& c : cases) {
        SiegeSystem::set_phase(c.phase, c.target);
        EXPECT_EQ(SiegeSystem::is_siege_active_for_scene(c.asked), c.for_scene) << c.phase << " " << c.target << " " << c.asked;
    }
    SiegeSystem::set_phase("warn", CITY);
    // Asks about the scene the tree is in, the city entered at the top, where the calls above name
    // a scene.
    EXPECT_TRUE(game::siege_state::is_siege_active_here(&tree));
    SiegeSystem::set_phase("idle", CITY);
    EXPECT_FALSE(game::siege_state::is_siege_active_here(&tree));
    SiegeSystem::set_phase("battle", "scenes/MapleCity");
    EXPECT_FALSE(game::siege_state::is_siege_active_here(&tree));
    // The phase still says that another city is under siege, so the yes below can only come from
    // the override.
    SiegeSystem::set_world_ready_override(true);
    EXPECT_TRUE(game::siege_state::is_siege_active_here(&tree)) << "the override answers for any scene";
    EXPECT_TRUE(SiegeSystem::is_siege_active_for_scene("scenes/ForestEdge"));
}

// ---- the state file -----------------------------------------------------------------------

TEST_F(SiegeScheduler, AWarningComesBackFromTheFileAsItWas) {
    const eng::Dict report{{"text", "【攻城战报】旧"}, {"attackers", 2}};
    const eng::Array wave{eng::Dict{{"type", "green_blob"}, {"level", 4}}, eng::Dict{{"type", "pigeon"}, {"level", 4}}};
    // The warning has run for 100 of its 180 s, and mask 3 says two announcements are out. The
    // past next_time must not start a second siege, and mod_key is there to be dropped.
    write_file(eng::Dict{{"version", 2}, {"saved_at", T}, {"next_time", T - 10}, {"phase", "warn"}, {"warn_start", T - 100},
                         {"battle_start", 0.0}, {"target_scene", CITY}, {"wave", wave}, {"seed", 7}, {"announce_mask", 3},
                         {"siege_count", 5}, {"welfare", false}, {"last_report", report}, {"mod_key", "kept"}});
    restart();
    EXPECT_EQ(SiegeSystem::phase(), "warn");
    EXPECT_EQ(SiegeSystem::wave(), wave);
    EXPECT_EQ(SiegeSystem::last_report(), report);
    enter(ELSEWHERE);
    // 105 s into the warning, past the second announcement's 90 s; only the mask keeps it from
    // being sent again.
    SiegeSystem::tick(T + 5);
    EXPECT_TRUE(announced().empty()) << "mask 3: nothing is pushed again";
    EXPECT_EQ(eng::whole(file_state(), "announce_mask"), 3);
    // 150 s into the warning, when the third announcement falls due: one is pushed and the mask
    // goes from 3 to 7.
    SiegeSystem::tick(T + 50);
    EXPECT_EQ(announced().size(), 1u);
    EXPECT_EQ(eng::whole(file_state(), "announce_mask"), 7);
    EXPECT_FALSE(file_state().has("mod_key")) << "a key the schedule does not know is not written again";
}

TEST_F(SiegeScheduler, FutureOldAndBrokenFilesLoadWithTheDefaults) {
    {
        eng::log::Capture log;
        write_file(eng::Dict{{"version", 2}, {"saved_at", T + 86400}, {"phase", "warn"}, {"siege_count", 9}, {"target_scene", CITY}});
        restart();
        EXPECT_TRUE(log.contains(SiegeSystem::FUTURE_FILE_WARNING, eng::log::Level::Warning));
        EXPECT_EQ(SiegeSystem::phase(), "idle");
        EXPECT_DOUBLE_EQ(SiegeSystem::next_time(), T + 3600);
        EXPECT_EQ(eng::whole(file_state(), "siege_count"), 0) << "rewritten blank";
    }
    // An old file's long idle wait is cut to an hour after its stamp.
    write_file(eng::Dict{{"version", 1}, {"saved_at", T - 100}, {"next_time", T + 20000}, {"phase", "idle"}});
    restart();
    // The hour counts from the file's stamp and not from now: T - 100 + 3600 leaves 3500 s to
    // wait. The file is written back as version 2, so the cut is made once.
    EXPECT_DOUBLE_EQ(SiegeSystem::next_time(), T - 100 + 3600);
    EXPECT_EQ(eng::whole(file_state(), "version"), 2);
    // No version either, but a report shows that sieges have already run on this schedule, so its
    // long wait is kept.
    write_file(eng::Dict{{"saved_at", T - 100}, {"next_time", T + 20000}, {"phase", "idle"}, {"last_report", eng::Dict{{"text", "x"}}}});
    restart();
    EXPECT_DOUBLE_EQ(SiegeSystem::next_time(), T + 20000) << "a file with a report keeps its due time";

    // Every field has a wrong type or an impossible value, in JSON that itself parses. Such a file
    // is not refused: each field is repaired alone, and the good ones would survive.
    std::string huge = R"({"version": 2, "saved_at": "NaN", "next_time": "soon", "phase": "attack", "warn_start": [1],
                           "target_scene": 5, "seed": -3, "announce_mask": 99, "siege_count": "many", "welfare": 1,
                           "last_report": ["not", "a", "record"], "wave": [)";
    for (int i = 0; i < 2000; ++i) huge += i ? R"(,{"type": "no_such_type", "level": 1e300})" : R"({"type": 3})";
    write_file(huge + "]}");
    restart();
    const eng::Dict s = SiegeSystem::state();
    EXPECT_EQ(SiegeSystem::phase(), "idle");
    EXPECT_EQ(SiegeSystem::target_scene(), "");
    EXPECT_EQ(SiegeSystem::wave().size(), SiegeSystem::STORED_WAVE_MAX);
    // An entry with a numeric type and no level becomes the default monster at level 1, so the
    // wave keeps its length.
    EXPECT_EQ(SiegeSystem::wave()[0], eng::Var(eng::Dict{{"type", "green_blob"}, {"level", 1}}));
    EXPECT_EQ(eng::whole(SiegeSystem::wave()[1].as_dict(), "level"), 999);
    EXPECT_TRUE(std::isfinite(SiegeSystem::next_time()));
    // 99 is cut to the highest value, 7. Keeping just its low three bits would give 3 and send the
    // third announcement again.
    EXPECT_EQ(eng::whole(s, "announce_mask"), 7);
    EXPECT_FALSE(SiegeSystem::is_welfare());
    EXPECT_TRUE(SiegeSystem::last_report().empty());

    // What cannot be read, or is far larger than any schedule (a million wave entries), is
    // set aside unread: the schedule starts blank and the next start reads nothing of it.
    std::string million = R"({"version": 2, "wave": [)";
    for (int i = 0; i < 1000000; ++i) million += i ? R"(,{"type": "pigeon", "level": 1})" : R"({"type": "pigeon", "level": 1})";
    // In turn an empty file, a list where a record belongs, a file cut off in the middle, plain
    // text, and valid JSON that is too large.
    for (const std::string& broken : {std::string(), std::string("[1, 2]"), std::string("{\"phase\": "), std::string("not json"),
                                      million + "]}"}) {
        // A new capture for each file, so the count of 1 belongs to this file alone.
        eng::log::Capture log;
        write_file(broken);
        restart();
        EXPECT_TRUE(SiegeSystem::state().empty()) << broken.substr(0, 20);
        EXPECT_TRUE(log.contains("siege_state.json 无法读取")) << broken.substr(0, 20);
        EXPECT_EQ(log.count(eng::log::Level::Warning), 1);
        restart();
        EXPECT_EQ(log.count(eng::log::Level::Warning), 1) << "set aside: the next start reads nothing of it";
    }
}

// ---- the live battle --------------------------------------------------------------------

/// A live battle that fights nothing: it records what the scheduler asks of it.
class FakeBattle : public eng::Node, public game::SiegeBattleController {
public:
    FakeBattle() : eng::Node("SiegeBattle") {}
    // The scheduler creates the battle itself through the script registry, so a test never holds
    // the object. The counters are therefore shared by the class and have to be zeroed at the
    // start of a test.
    static inline int starts = 0, ended = 0;
    static inline bool accept = true;
    // The answer decides what the scheduler does next: true leaves the siege to this controller,
    // false makes it settle offline at once.
    bool start(const eng::Array&, const eng::Array&, std::string_view, double) override {
        ++starts;
        return accept;
    }
    void end_without_report() override { ++ended; }
};

TEST_F(SiegeScheduler, APresentPlayerGetsTheLiveBattleAndItsReportOrTheTimeout) {
    FakeBattle::starts = FakeBattle::ended = 0;
    FakeBattle::accept = true;
    eng::scripts::register_script(std::string(SiegeSystem::LIVE_BATTLE_SCRIPT),
                                  [](const eng::Dict&) { return std::make_unique<FakeBattle>(); });
    build_city();
    SiegePlayer* player = enter(CITY);
    SiegeSystem::tick(T);
    SiegeSystem::tick(T + 3600);
    SiegeSystem::tick(T + 3780);
    ASSERT_EQ(SiegeSystem::phase(), "battle");
    EXPECT_EQ(FakeBattle::starts, 1);
    EXPECT_TRUE(game::siege_state::is_siege_active_here(&tree));
    // The test takes the battle's part and hands over the result. Two indices in dead_monsters
    // become the 2 killed in the report.
    SiegeSystem::finish_live_battle(eng::Dict{{"victory", true}, {"dead_monsters", eng::Array{0, 1}}},
                                    game::siege_roster::citizen_units(town, CITY), SiegeSystem::wave());
    EXPECT_EQ(SiegeSystem::phase(), "idle");
    EXPECT_EQ(eng::text(SiegeSystem::last_report(), "mode"), "live");
    EXPECT_EQ(eng::whole(SiegeSystem::last_report(), "killed"), 2);
    EXPECT_EQ(player->saves, 1);

    // A battle that never reports: the timeout ends the controller first and settles offline.
    const double due = SiegeSystem::next_time();
    SiegeSystem::tick(due);
    SiegeSystem::tick(due + 180);
    ASSERT_EQ(SiegeSystem::phase(), "battle");
    // The battle began at due + 180, so this is its 179th second and it still runs; one second
    // later its 180 s are up.
    SiegeSystem::tick(due + 359);
    EXPECT_EQ(SiegeSystem::phase(), "battle");
    SiegeSystem::tick(due + 360);
    EXPECT_EQ(FakeBattle::ended, 1);
    EXPECT_EQ(eng::text(SiegeSystem::last_report(), "mode"), "timeout_fallback");
    const eng::Dict settled = SiegeSystem::last_report();
    // The siege is already settled and the phase idle. Accepting this result would settle it a
    // second time and turn it into a defeat.
    SiegeSystem::finish_live_battle(eng::Dict{{"victory", false}}, eng::Array(), eng::Array());
    EXPECT_EQ(SiegeSystem::last_report(), settled) << "a late report is ignored";

    // A controller that refuses: offline at once.
    FakeBattle::accept = false;
    const double next = SiegeSystem::next_time();
    SiegeSystem::tick(next);
    SiegeSystem::tick(next + 180);
    EXPECT_EQ(SiegeSystem::phase(), "idle");
    EXPECT_EQ(eng::text(SiegeSystem::last_report(), "mode"), "live_fallback");
}

// ---- a settlement killed half-way ----------------------------------------------------------

/// Runs `body` in a child process that ends itself where the body says; the child's exit code.
template <class F>
int in_child(F body) {
    // The child works on its own copy of memory, so the parent's town and scheduler stay as they
    // were. Only files reach the parent, as with a process that really died.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A body that returns here is followed by _exit, which skips destructors and the test
        // runner's own end, so the child never goes on to run further tests.
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and gives -1, which no test mistakes for a
    // planned stop.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SiegeScheduler, ASettlementKilledAfterItsStateOrItsSaveIsNeverAppliedTwice) {
    build_city();
    const std::string save_path = user_dir() + "/town_save.json";
    const auto save_town = [&] { eng::files::write_atomic(save_path, eng::json::print(town->collect_save_state())); };
    // A siege about to be settled by a wave the citizens and the hall cannot stand against.
    town->add_placed("lord_manor", CITY, {0, 0, 30}, 0.0).set("hp", 1.0);
    eng::Array strong;
    for (int i = 0; i < 10; ++i) strong.push_back(eng::Dict{{"type", "green_blob"}, {"level", 60}});
    // The warning is 200 s old and lasts 180 s, so the very first tick settles it; mask 7 leaves
    // nothing to announce.
    eng::Dict warn{{"version", 2}, {"saved_at", T}, {"phase", "warn"}, {"warn_start", T - 200}, {"target_scene", CITY},
                   {"wave", strong}, {"announce_mask", 7}, {"siege_count", 1}};

    // The order matters: the first round never saves the beaten town, so both citizens are still
    // there to be saved afresh for the second.
    for (const bool killed_after_save : {false, true}) {
        write_file(warn);
        save_town();
        const int code = in_child([&] {
            restart();
            SiegePlayer* player = enter(ELSEWHERE);
            // Stops the child inside its save, either before or after the town reaches the disk.
            // If the settlement never saved, the child would leave with 0 and the check for 7
            // would fail.
            player->on_save = [&] {
                if (killed_after_save) save_town();
                ::_exit(7);
            };
            SiegeSystem::tick(T);
        });
        ASSERT_EQ(code, 7) << "the child stopped in the save";

        // The restart: the town from its save, the scheduler from its file.
        const auto saved = eng::files::read_file(save_path);
        ASSERT_TRUE(saved);
        town->apply_saved_state(eng::json::parse_or_null(*saved).as_dict());
        restart();
        // Idle in both rounds: the scheduler writes the ended siege before asking for the save.
        // The other way round, a stop in between would bring the warning back and settle the saved
        // town again.
        EXPECT_EQ(SiegeSystem::phase(), "idle") << "the ended siege was written before the save";
        EXPECT_FALSE(SiegeSystem::last_report().empty());
        const int64_t citizens = town->citizens.size();
        if (killed_after_save) EXPECT_LT(citizens, 2) << "the town as saved after the siege";
        else EXPECT_EQ(citizens, 2) << "the town as before the siege";
        enter(ELSEWHERE);
        SiegeSystem::tick(T + 1);
        // More than twice a warning's length later; a siege picked up again would have been
        // settled by now.
        SiegeSystem::tick(T + 400);
        EXPECT_EQ(town->citizens.size(), citizens) << "nothing is settled again";
    }
}

}  // namespace
