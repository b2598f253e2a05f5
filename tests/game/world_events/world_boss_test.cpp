// The world-boss scheduler on the fake wall clock: four independent regions, levels,
// announcements, defeats, the state file in both layouts, the board text, and bodies in
// a real scene at a searched standing place.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/node3d.h"
#include "game/base/combat_unit.h"
#include "game/base/drop_placement.h"
#include "game/codex/codex_state.h"
#include "game/game_setup.h"
#include "game/world_events/world_announcement.h"
#include "game/world_events/world_boss.h"
#include "support/game_data_fixture.h"

namespace {

using game::WorldBoss;

// The fake wall clock's start in Unix seconds. The tests write times as offsets from it, and the
// literals in the JSON below use it too: 1800002000 is T + 2000.
constexpr double T = 1'800'000'000.0;

/// The player as the scheduler sees it: a level.
class LevelledPlayer : public eng::Node3D, public game::CombatUnit {
public:
    explicit LevelledPlayer(int64_t level) : eng::Node3D("Player"), level(level) { add_to_group("player"); }
    // Open to the tests, so that a player can gain levels in the middle of a boss's turn.
    int64_t level;
    int64_t unit_level() const override { return level; }
    // Takes no damage, so a boss near the player cannot change the outcome.
    double take_damage(double, eng::Node*, bool, std::string_view) override { return 0.0; }
};

// Fixture with one scheduler and one announcement queue in a shared tree. boss and player are
// borrowed pointers: restart() replaces the first, and a scene change ends the life of the second.
class WorldBossTest : public GameDataTest {
protected:
    eng::SceneTree tree;
    WorldBoss* boss = nullptr;
    game::WorldAnnounce* queue = nullptr;
    LevelledPlayer* player = nullptr;

    void SetUp() override {
        GameDataTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        // The clock and the random seed are fixed before the scheduler is made, so whatever it
        // reads or draws from its start on is the same in each run.
        eng::clock::set_fake_unix_time(T);
        eng::random::seed(11);
        game::WorldAnnounce::reset_class_state();
        game::WorldAnnounce::POLL_ENABLED = false;
        queue = tree.add_shared_node(std::make_unique<game::WorldAnnounce>());
        boss = tree.add_shared_node(std::make_unique<WorldBoss>());
        enter("scenes/GreenCity", 20);
    }
    void TearDown() override {
        WorldBoss::reset_class_state();
        game::WorldAnnounce::reset_class_state();
        // The fake time is set for the whole process, so it has to be taken back before another
        // test runs.
        eng::clock::use_real_clock();
        GameDataTest::TearDown();
    }
    void enter(const char* path, int64_t level) {
        auto scene = std::make_unique<eng::Node3D>("Scene");
        // A negative level means a scene without a player. The scene owns the player it gets.
        player = level >= 0 ? scene->add_child(std::make_unique<LevelledPlayer>(level)) : nullptr;
        tree.change_scene_to_node(std::move(scene), path);
        // Carries out the scene change, so the new scene is in place when enter() returns.
        tree.step(0.0);
    }
    /// A new scheduler reading the file, as at the next start.
    WorldBoss* restart() {
        // The old scheduler must be gone before the new one is added, or two would stand in the
        // tree and share one file. The clock is left alone, so a test moves it first to play a
        // later start.
        boss->queue_free();
        tree.step(0.0);
        boss = tree.add_shared_node(std::make_unique<WorldBoss>());
        boss->load_state();
        return boss;
    }
    static std::string path() { return eng::paths::resolve(WorldBoss::DEFAULT_STATE_PATH); }
    // A missing file gives an empty Dict, the same as a file without entries.
    static eng::Dict file() {
        const auto text = eng::files::read_file(path());
        return text ? eng::json::parse_or_null(*text).as_dict() : eng::Dict();
    }
    // Empties the queue as it reads, so each call returns only what was announced since the last
    // one.
    std::vector<std::string> pushed() {
        std::vector<std::string> out;
        while (queue->has_next()) out.push_back(eng::text(queue->take_next(), "text"));
        return out;
    }
    // Tells whether a scene belongs to a region's own pool. Only the first count entries of scenes
    // are valid, and an unknown region gives false.
    static bool in_pool(std::string_view region, const std::string& scene) {
        for (const WorldBoss::Region& r : WorldBoss::SPAWN_REGIONS)
            if (r.id == region)
                for (size_t i = 0; i < r.count; ++i)
                    if (r.scenes[i] == scene) return true;
        return false;
    }
};

TEST_F(WorldBossTest, ABossComesForAPlayerAboveLevelTenFiveLevelsAbove) {
    // The edge lies between 10 and 11: level 10 brings nothing, 11 brings a boss of 16. A level of
    // -1 stands for no player, and a region without a boss reports level 0.
    struct Case {
        int64_t player_level;
        bool generated;
        int64_t boss_level;
    } cases[] = {{-1, false, 0}, {20, true, 25}, {10, false, 0}, {11, true, 16}};
    for (const Case& c : cases) {
        // Needed in each round, because a running turn keeps its level and would hide the next
        // case.
        boss->reset_state();
        enter("scenes/GreenCity", c.player_level);
        boss->tick();
        EXPECT_EQ(boss->is_active("green"), c.generated) << c.player_level;
        EXPECT_EQ(boss->boss_level("green"), c.boss_level) << c.player_level;
    }
    // The level is locked: a later level-up leaves it.
    player->level = 60;
    boss->tick();
    // The last case left a boss of level 16. Taken anew from the player it would be 65.
    EXPECT_EQ(boss->boss_level("green"), 16);
}

TEST_F(WorldBossTest, RegionsRunOnTheirOwnClocks) {
    boss->reset_state();
    // Green's turn began five hours ago, past the four-hour wait, so the tick starts a new one.
    // Maple's began one hour ago: it has run out as well, but three hours of waiting remain.
    boss->force_spawn("green", "green_blob_worldboss", "scenes/ForestEdge", T - 5 * 3600, 3);
    boss->force_spawn("maple", "green_blob_worldboss", "scenes/MaplePath", T - 3600, 3);
    boss->tick();  // both expire; only green's 4 h are over
    EXPECT_TRUE(boss->is_active("green"));
    EXPECT_FALSE(boss->is_active("maple"));
    EXPECT_TRUE(in_pool("green", boss->current_scene_path("green")));
    // The wait counts from the start of the new turn, now, and not from its end or from the old
    // turn's start.
    EXPECT_DOUBLE_EQ(boss->next_spawn_time("green"), T + 4 * 3600);
    EXPECT_TRUE(boss->is_active("northwaste")) << "never had one: due at once";
    EXPECT_TRUE(in_pool("northwaste", boss->current_scene_path("northwaste")));
    EXPECT_TRUE(game::codex_state::is_world_boss(boss->current_boss_type("frost")));
    // An unknown region is answered and not treated as an error: zero for the time, and the id
    // itself for the title.
    EXPECT_EQ(boss->next_spawn_time("nowhere"), 0.0);
    EXPECT_EQ(boss->region_title("frost"), "极寒之地");
    EXPECT_EQ(boss->region_title("nowhere"), "nowhere");

    // Defeats stay in their region; an empty id needs exactly one candidate.
    boss->mark_defeated("");
    EXPECT_FALSE(boss->is_defeated("green")) << "three are active: nothing to tell them apart";
    // Green, northwaste and frost are active here, so the region has to be named. Northwaste must
    // stay untouched.
    boss->mark_defeated("green");
    EXPECT_TRUE(boss->is_defeated("green"));
    EXPECT_FALSE(boss->is_defeated("northwaste"));
}

TEST_F(WorldBossTest, AnUndefeatedBossIsCalledOutAtOnceAndEveryFiveMinutes) {
    boss->reset_state();
    // Gives the other three regions a turn that has already run out but whose four-hour wait is
    // still on. A tick then neither starts nor announces anything there, and every line in the
    // queue is green's.
    for (const char* r : {"maple", "northwaste", "frost"}) boss->force_spawn(r, "", "", T - 2000, 1);
    for (const char* r : {"maple", "northwaste", "frost"}) boss->mark_defeated(r);
    boss->force_spawn("green", "green_blob_worldboss", "scenes/ForestEdge", T, 30);
    const std::string text = boss->announce_text("green");
    EXPECT_EQ(text, game::codex_state::monster_name("green_blob_worldboss") + " 正在 森林边缘 为非作歹，各位勇士速去围剿！！！");
    // The text begins with the monster's name, so this prefix comes from the name in the codex and
    // not from the sentence around it.
    EXPECT_TRUE(text.starts_with("世界BOSS·"));
    boss->tick();
    EXPECT_EQ(pushed(), std::vector<std::string>{text});
    // One second short of the five minutes, then exactly on them: the interval includes its end.
    eng::clock::set_fake_unix_time(T + 299);
    boss->tick();
    EXPECT_TRUE(pushed().empty());
    eng::clock::set_fake_unix_time(T + 300);
    boss->tick();
    EXPECT_EQ(pushed().size(), 1u);
    boss->mark_defeated("green");
    // 400 s after the last call, so one would be due. The silence can only come from the defeat.
    eng::clock::set_fake_unix_time(T + 700);
    boss->tick();
    EXPECT_TRUE(pushed().empty()) << "a defeated boss is not called out";
    EXPECT_TRUE(boss->is_active("green")) << "active until its time runs out";
}

TEST_F(WorldBossTest, TheFileKeepsLiveTurnsAndEveryRegionsLastTurn) {
    boss->reset_state();
    boss->force_spawn("green", "green_blob_worldboss", "scenes/Cave01", T, 25);
    // One second later than green, so that a mix-up of the two regions' times would show.
    boss->force_spawn("maple", "pigeon_worldboss", "scenes/MaplePath", T + 1, 25);
    restart();
    EXPECT_TRUE(boss->is_active("green"));
    EXPECT_EQ(boss->current_scene_path("green"), "scenes/Cave01");
    EXPECT_EQ(boss->current_boss_type("maple"), "pigeon_worldboss");
    EXPECT_DOUBLE_EQ(boss->last_spawn_time("green"), T);
    EXPECT_EQ(boss->boss_level("green"), 25);

    // Both turns ran out while the game was closed. They do not come back, but their start times
    // do, since the next wait is counted from them.
    eng::clock::set_fake_unix_time(T + 40 * 60);
    restart();
    EXPECT_FALSE(boss->is_active("green"));
    EXPECT_FALSE(boss->is_active("maple"));
    EXPECT_DOUBLE_EQ(boss->last_spawn_time("maple"), T + 1);

    // Tampered entries: odd types, endless or huge places, unknown regions.
    eng::files::write_atomic(path(), R"({"version": 2, "saved_at": 1, "regions": {
        "green": {"active": true, "spawn_time": 1800002000, "expire_time": 1800003000, "boss_type": 7,
                  "boss_level": "x", "spawn_pos": [1e300, 0, 0], "defeated": "yes"},
        "maple": "broken", "moon": {"active": true}}})");
    // The clock stands at T + 2400, inside green's stated turn from T + 2000 to T + 3000, so green
    // stays active. Its bad fields fall back one by one: level "x" to 0, "yes" to not defeated,
    // and the huge position to none.
    restart();
    EXPECT_TRUE(boss->is_active("green"));
    EXPECT_EQ(boss->boss_level("green"), 0);
    EXPECT_FALSE(boss->is_defeated("green"));
    EXPECT_FALSE(boss->spawn_pos("green").has_value());
    EXPECT_FALSE(boss->is_active("maple"));
}

TEST_F(WorldBossTest, FutureAndLegacyFiles) {
    {
        eng::log::Capture log;
        // Says it was saved 100000 s after the present clock, as happens when the system clock is
        // set back.
        eng::files::write_atomic(path(), eng::json::print(eng::Dict{{"saved_at", T + 100000}, {"version", 2}, {"regions", eng::Dict()}}));
        restart();
        EXPECT_TRUE(log.contains("[WorldBoss] 存档时间戳异常（写档时刻 1800100000 晚于本地时间）", eng::log::Level::Warning));
        // The stored times cannot be used, so every region counts from now. Each waits its full
        // four hours, where a time of zero would make all of them due at once.
        for (const WorldBoss::Region& r : WorldBoss::SPAWN_REGIONS) EXPECT_DOUBLE_EQ(boss->last_spawn_time(r.id), T);
        // The file has been written again with the present time, so the next start does not find
        // the same future date.
        EXPECT_LE(eng::num(file(), "saved_at"), T + 5);
    }
    // The flat layout knows a single boss, with no version and no regions. Its turn has 600 s
    // left.
    const eng::Dict legacy{{"active", true}, {"boss_type", "green_blob_worldboss"}, {"scene_path", "scenes/Cave05"},
                           {"spawn_time", T - 1200}, {"expire_time", T + 600}, {"last_spawn_time", T - 1200},
                           {"boss_level", 33}, {"defeated", false}, {"spawn_pos", eng::Array{1.0, 2.0, 3.0}}, {"saved_at", T - 10}};
    eng::files::write_atomic(path(), eng::json::print(legacy));
    restart();
    EXPECT_TRUE(boss->is_active("green"));
    EXPECT_EQ(boss->boss_level("green"), 33);
    EXPECT_EQ(boss->spawn_pos("green"), glm::vec3(1, 2, 3));
    EXPECT_DOUBLE_EQ(boss->last_spawn_time("green"), T - 1200);
    // The flat boss becomes green's turn. The regions the old file knew nothing about begin their
    // wait now, so updating does not bring three bosses at once.
    for (const char* r : {"maple", "northwaste", "frost"}) EXPECT_DOUBLE_EQ(boss->last_spawn_time(r), T);
    EXPECT_EQ(eng::whole(file(), "version"), 2);
    EXPECT_TRUE(file().get("regions").is_dict());

    // A deep copy, so the original entry stays as it was.
    eng::Dict ran_out = legacy.duplicate(true);
    // Ended one second ago. Such a turn is dropped whole: green too counts from now and not from
    // the T - 1200 in the file.
    ran_out.set("expire_time", T - 1);
    eng::files::write_atomic(path(), eng::json::print(ran_out));
    restart();
    for (const WorldBoss::Region& r : WorldBoss::SPAWN_REGIONS) {
        EXPECT_FALSE(boss->is_active(r.id));
        EXPECT_DOUBLE_EQ(boss->last_spawn_time(r.id), T);
    }
}

TEST_F(WorldBossTest, TheBoardListsPresentBossesThenTheWaits) {
    boss->reset_state();
    std::string text = boss->board_text();
    // After a reset no region has had a turn, so each is due at once and the list opens with
    // green.
    EXPECT_TRUE(text.starts_with("当前没有世界BOSS降临。\n\n【待降临】\n· 绿缘地区 世界BOSS降临剩余时间：即将降临"));
    boss->force_spawn("green", "green_blob_worldboss", "scenes/ForestEdge", T, 25);
    // Began an hour ago and has run out, so maple goes to the waiting list with four hours less
    // one: 3小时0分钟.
    boss->force_spawn("maple", "green_blob_worldboss", "scenes/MaplePath", T - 3600, 25);
    boss->mark_defeated("maple");
    text = boss->board_text();
    EXPECT_TRUE(text.starts_with("【当前降临的世界BOSS】\n· 【绿缘地区】")) << text;
    EXPECT_NE(text.find("降临于 森林边缘"), std::string::npos);
    EXPECT_NE(text.find("· 枫叶地区 世界BOSS降临剩余时间：3小时0分钟"), std::string::npos) << text;
    EXPECT_FALSE(text.ends_with("\n"));
    struct Case {
        // Seconds are cut off and not rounded: 2 h 5 min 59 s reads as 5 minutes. Under an hour
        // the hour part is left out, a full hour still shows its 0分钟, and a negative time counts
        // as zero.
        double seconds;
        const char* text;
    } durations[] = {{2 * 3600 + 5 * 60 + 59, "2小时5分钟"}, {59, "0分钟"}, {3600, "1小时0分钟"}, {-5, "0分钟"}};
    for (const Case& c : durations) EXPECT_EQ(WorldBoss::_format_duration(c.seconds), c.text);
}

// ---- bodies in a real scene ---------------------------------------------------------------

class WorldBossBodyTest : public WorldBossTest {
protected:
    void SetUp() override {
        WorldBossTest::SetUp();
        game::game_setup::install_scene_files(tree);
    }
    eng::Node* open_forest_edge() {
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so do
        // not compile in a function that returns a pointer.
        EXPECT_TRUE(tree.change_scene_to_file("scenes/ForestEdge"));
        tree.step(0.0);
        // The first step puts the scene in place, this one gives it an ordinary frame before the
        // player joins and a body is asked for.
        tree.step(1.0 / 60);
        player = tree.current_scene()->add_child(std::make_unique<LevelledPlayer>(20));
        return tree.current_scene();
    }
};

TEST_F(WorldBossBodyTest, TheBodyStandsOnGoodGroundNearTheSpawnAndComesBackUntilKilled) {
    boss->reset_state();
    for (const char* r : {"maple", "northwaste", "frost"}) boss->force_spawn(r, "", "", T - 2000, 1);
    for (const char* r : {"maple", "northwaste", "frost"}) boss->mark_defeated(r);
    boss->force_spawn("green", "green_blob_worldboss", "scenes/ForestEdge", T, 25);
    eng::Node* scene = open_forest_edge();
    // Places the body at once if the open scene is the one of green's turn. The scene must
    // therefore be open and the turn set beforehand.
    boss->spawn_now_if_here();
    auto* body = dynamic_cast<eng::Node3D*>(boss->spawned_node("green"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->get_meta("world_boss_region").as_text(), "green");
    const glm::vec3 at = body->global_position();
    const auto* marker = dynamic_cast<eng::Node3D*>(scene->find_child("PlayerSpawn", false));
    ASSERT_NE(marker, nullptr);
    const float dist = std::hypot(at.x - marker->global_position().x, at.z - marker->global_position().z);
    const eng::PhysicsWorld* space = eng::PhysicsWorld::of(scene);
    ASSERT_NE(space, nullptr);
    // Looks for the ground from one metre above the body. The check below takes off 1.5, the
    // height at which the body is placed over the ground, and allows a metre either way.
    const float ground = game::drop_placement::_ground_y(*space, at.x, at.z, at.y + 1.0f);
    EXPECT_NEAR(at.y - 1.5f, ground, 1.0f) << "ground within 1 m";
    // A body right on the marker is accepted as well. Anywhere else it must lie in the ring from
    // 10 to 28 around it, measured flat, without height.
    if (dist > 0.01f) {
        EXPECT_GE(dist, 10.0f);
        EXPECT_LE(dist, 28.0f);
    }
    ASSERT_TRUE(boss->spawn_pos("green").has_value());
    EXPECT_EQ(*boss->spawn_pos("green"), at) << "remembered, and in the file";
    // The file carries its own mark that a place was chosen, so a restart can tell a real place
    // from none.
    EXPECT_EQ(eng::dict_of(eng::dict_of(file(), "regions"), "green").get("has_spawn_pos"), eng::Var(true));

    // Leaving alive marks nothing; the boss comes again at the same place.
    body->queue_free();
    tree.step(1.0 / 60);
    EXPECT_FALSE(boss->is_defeated("green"));
    boss->spawn_now_if_here();
    auto* again = dynamic_cast<eng::Node3D*>(boss->spawned_node("green"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->global_position(), at);

    // A forced new turn takes the standing body away; the old one leaving cannot touch the new turn.
    auto* unit = dynamic_cast<game::CombatUnit*>(again);
    // With no hit points left, this body's leaving would count as a defeat. That makes it the
    // hardest case for the new turn forced in the next line, which must not inherit it.
    unit->set_hp(0.0);
    boss->force_spawn("green", "green_blob_worldboss", "scenes/ForestEdge", T + 1, 25);
    tree.step(1.0 / 60);
    EXPECT_FALSE(boss->is_defeated("green"));
    boss->spawn_now_if_here();
    auto* third = dynamic_cast<game::CombatUnit*>(boss->spawned_node("green"));
    ASSERT_NE(third, nullptr);
    int standing = 0;
    // Counts by the region mark and skips bodies already queued for deletion, which can stay in
    // the group until the step that frees them.
    for (eng::Node* n : tree.get_nodes_in_group("npc")) standing += n->has_meta("world_boss_region") && !n->is_queued_for_deletion();
    EXPECT_EQ(standing, 1) << "never two bosses of one region";

    // Freed with no hit points: defeated, and no new body.
    third->set_hp(0.0);
    // A defeat is noticed when the body leaves the tree: zero hit points as it goes means killed,
    // while the first body above left alive and marked nothing.
    boss->spawned_node("green")->queue_free();
    tree.step(1.0 / 60);
    EXPECT_TRUE(boss->is_defeated("green"));
    // The turn still has time left and its scene is open, so only the defeat keeps a new body
    // away.
    boss->spawn_now_if_here();
    EXPECT_EQ(boss->spawned_node("green"), nullptr);
}

}  // namespace

namespace {

TEST_F(WorldBossBodyTest, AnUnknownTypeIsReportedAndStandsNowhere) {
    boss->reset_state();
    // The turn itself accepts any type name. The type is looked up only when a body is to be made.
    boss->force_spawn("green", "no_such_worldboss", "scenes/ForestEdge", T, 25);
    open_forest_edge();
    // Capture starts after the turn was forced, so the warning must come from the attempt to place
    // the body.
    eng::log::Capture log;
    boss->spawn_now_if_here();
    EXPECT_TRUE(log.contains("[WorldBoss] 未知世界 boss 类型: no_such_worldboss", eng::log::Level::Warning));
    EXPECT_EQ(boss->spawned_node("green"), nullptr);
}

}  // namespace
