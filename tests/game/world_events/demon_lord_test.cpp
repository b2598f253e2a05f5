// The demon-lord scheduler on the fake wall clock: its empty plots, levels, the once-only
// call, expiry and defeat, its state file, and its lines on the world-boss board.

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/node3d.h"
#include "engine/scene/scene_files.h"
#include "game/base/combat_unit.h"
#include "game/codex/codex_state.h"
#include "game/game_setup.h"
#include "game/town/build_state.h"
#include "game/world_events/demon_lord.h"
#include "game/world_events/world_announcement.h"
#include "game/world_events/world_boss.h"
#include "support/game_data_fixture.h"

namespace {

using game::DemonLord;

// All times in these tests are offsets from this fixed moment, at which SetUp stops the wall
// clock. A forced spawn sets the scheduler's state, tick moves it on, spawn_now_if_here puts the
// body into the current scene, and restart shows what survives in the state file. The town and the
// announcement queue are shared nodes of the same tree, through which the tests set the player's
// city and read the calls. TearDown resets the class state so that nothing reaches the next test.
constexpr double T = 1'800'000'000.0;

// Stands in for the player with no more than a group and a level. The level is a public field, so
// a test can raise it while the scheduler is running.
class LevelledPlayer : public eng::Node3D, public game::CombatUnit {
public:
    explicit LevelledPlayer(int64_t level) : eng::Node3D("Player"), level(level) { add_to_group("player"); }
    int64_t level;
    int64_t unit_level() const override { return level; }
    double take_damage(double, eng::Node*, bool, std::string_view) override { return 0.0; }
};

class DemonLordTest : public GameDataTest {
protected:
    eng::SceneTree tree;
    DemonLord* lord = nullptr;
    game::WorldAnnounce* queue = nullptr;
    game::BuildState* town = nullptr;
    LevelledPlayer* player = nullptr;

    void SetUp() override {
        GameDataTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        eng::clock::set_fake_unix_time(T);
        game::WorldAnnounce::reset_class_state();
        // With polling off, the calls stay in the queue until a test takes them out itself.
        game::WorldAnnounce::POLL_ENABLED = false;
        game::game_setup::install_scene_files(tree);
        town = tree.add_shared_node(std::make_unique<game::BuildState>());
        queue = tree.add_shared_node(std::make_unique<game::WorldAnnounce>());
        lord = tree.add_shared_node(std::make_unique<DemonLord>());
    }
    void TearDown() override {
        DemonLord::reset_class_state();
        game::WorldAnnounce::reset_class_state();
        eng::clock::use_real_clock();
        GameDataTest::TearDown();
    }
    // A negative level opens the scene without a player and leaves the pointer null. The assertion
    // returns from this helper alone, so the calling test goes on after a failed change.
    void enter(const std::string& path, int64_t level) {
        ASSERT_TRUE(tree.change_scene_to_file(path));
        tree.step(0.0);
        player = level >= 0 ? tree.current_scene()->add_child(std::make_unique<LevelledPlayer>(level)) : nullptr;
    }
    // Plays a fresh start of the game: the step carries out the queued removal before the new node
    // is added, so whatever the new scheduler knows after load_state has come from the file.
    DemonLord* restart() {
        lord->queue_free();
        tree.step(0.0);
        lord = tree.add_shared_node(std::make_unique<DemonLord>());
        lord->load_state();
        return lord;
    }
    // A file that does not exist yet reads as an empty dictionary.
    static eng::Dict file() {
        const auto text = eng::files::read_file(eng::paths::resolve(DemonLord::DEFAULT_STATE_PATH));
        return text ? eng::json::parse_or_null(*text).as_dict() : eng::Dict();
    }
};

TEST_F(DemonLordTest, TheEmptyPlotsAndTheCityLeftOutOfThem) {
    const eng::Array scenes = lord->empty_scenes();
    ASSERT_EQ(scenes.size(), 4);
    for (const eng::Var& s : scenes) {
        enter(s.as_text(), -1);
        const auto* marker = dynamic_cast<eng::Node3D*>(tree.current_scene()->find_child("PlayerSpawn", false));
        ASSERT_NE(marker, nullptr) << s.as_text();
        EXPECT_EQ(marker->global_position(), glm::vec3(0.0f)) << s.as_text();
    }
    // Making one of the four plots the player's city leaves three to choose from.
    town->city_scene = "scenes/GreenEmpty";
    EXPECT_EQ(lord->available_scenes(), (eng::Array{"scenes/MapleEmpty", "scenes/NorthWasteEmpty", "scenes/FrostEmpty"}));
    // Repeated, since a single pick could miss the city by chance.
    for (int i = 0; i < 10; ++i) {
        // A spawn 25 hours ago puts the next one at T - 24 h - 1 h + 24 h, an hour overdue, so the
        // tick has to replace the made-up type at once.
        lord->force_spawn("x", "", T - 25 * 3600);
        lord->tick();
        EXPECT_TRUE(game::codex_state::is_demon_lord(lord->current_lord_type()));
        EXPECT_NE(lord->current_scene_path(), "scenes/GreenEmpty");
        EXPECT_NEAR(lord->last_spawn_time(), T, 3.0);
    }
}

TEST_F(DemonLordTest, LevelsCallsExpiryAndTheFile) {
    // A first start without a file: due at once, even without a player.
    lord->tick();
    EXPECT_TRUE(lord->is_active());
    ASSERT_TRUE(queue->has_next());
    EXPECT_TRUE(eng::text(queue->take_next(), "text").starts_with("魔王【"));
    lord->tick();
    EXPECT_FALSE(queue->has_next()) << "called out once";
    EXPECT_EQ(lord->lord_level(), 0) << "no player: left for the body";
    // A lord stays for 7200 seconds, two hours from its spawn.
    EXPECT_DOUBLE_EQ(eng::num(file(), "expire_time") - eng::num(file(), "spawn_time"), 7200.0);

    tree.change_scene_to_node(std::make_unique<eng::Node3D>("Plain"), "scenes/Plain");
    tree.step(0.0);
    player = tree.current_scene()->add_child(std::make_unique<LevelledPlayer>(37));
    EXPECT_EQ(lord->_resolve_lord_level(), 42);
    player->level = 60;
    EXPECT_EQ(lord->_resolve_lord_level(), 42);

    lord->force_spawn(lord->current_lord_type(), "scenes/MapleEmpty", T, 42);
    // The day is counted from the spawn, not from the expiry or the defeat.
    EXPECT_DOUBLE_EQ(lord->next_spawn_time(), T + 24 * 3600);
    restart();
    EXPECT_TRUE(lord->is_active());
    EXPECT_EQ(lord->lord_level(), 42);
    EXPECT_EQ(lord->current_scene_path(), "scenes/MapleEmpty");
    lord->mark_defeated();
    EXPECT_TRUE(lord->is_defeated());

    // Three hours on: expired, and not restored from the file.
    lord->force_spawn(lord->current_lord_type(), "scenes/MapleEmpty", T - 3 * 3600, 42);
    // Spawned at T - 3 h, the lord expired at T - 1 h, but the next is due at T + 21 h. The tick
    // therefore ends this one without bringing another.
    lord->tick();
    EXPECT_FALSE(lord->is_active());
    restart();
    EXPECT_FALSE(lord->is_active());

    // From the future: nothing restored, the next one a day away.
    eng::files::write_atomic(eng::paths::resolve(DemonLord::DEFAULT_STATE_PATH),
                             eng::json::print(eng::Dict{{"saved_at", T + 60}, {"active", true}, {"spawn_time", T}}));
    // The file claims to have been saved a minute after the present clock, so its active lord is
    // refused. With T as the last spawn, the next falls at T + 24 h.
    restart();
    EXPECT_FALSE(lord->is_active());
    EXPECT_DOUBLE_EQ(lord->last_spawn_time(), T);
}

TEST_F(DemonLordTest, TheLordStandsAtThePlotsCentreUntilItDies) {
    const std::string type = game::codex_state::all_demon_lord_ids()[0].as_text();
    lord->force_spawn(type, "scenes/MapleEmpty", T, 42);
    enter("scenes/MapleEmpty", 20);
    // Called after the scene is entered, because the body is placed only when the lord's scene is
    // the current one.
    lord->spawn_now_if_here();
    auto* body = dynamic_cast<eng::Node3D*>(lord->spawned_node());
    ASSERT_NE(body, nullptr);
    EXPECT_NEAR(body->global_position().x, 0.0f, 0.01f);
    EXPECT_NEAR(body->global_position().z, 0.0f, 0.01f);
    EXPECT_TRUE(body->get_meta(DemonLord::DEMON_LORD_META).truthy());

    // The world-boss board tells of it.
    auto* boss = tree.add_shared_node(std::make_unique<game::WorldBoss>());
    EXPECT_NE(boss->board_text().find("\n【魔王】\n· 魔王【" + game::codex_state::monster_name(type) + "】降临于 "), std::string::npos)
        << boss->board_text();

    // Health goes to zero before the body leaves the tree, and the step then carries out the
    // removal; after both, the scheduler must count the lord as defeated.
    dynamic_cast<game::CombatUnit*>(body)->set_hp(0.0);
    body->queue_free();
    tree.step(1.0 / 60);
    EXPECT_TRUE(lord->is_defeated());
    lord->spawn_now_if_here();
    // The two hours are not over, yet a defeated lord is not placed again.
    EXPECT_EQ(lord->spawned_node(), nullptr);
    // The clock has stood at T throughout, so the full 24 hours are still left.
    EXPECT_NE(boss->board_text().find("· 魔王下次降临剩余时间：24小时0分钟"), std::string::npos) << boss->board_text();

    // The player's city keeps a lord out.
    lord->force_spawn(type, "scenes/MapleEmpty", T, 42);
    // The spawn just forced replaces the defeated lord with a new one, so the city is what keeps
    // the body away here and not the earlier defeat.
    town->city_scene = "scenes/MapleEmpty";
    lord->spawn_now_if_here();
    EXPECT_EQ(lord->spawned_node(), nullptr);
}

}  // namespace
