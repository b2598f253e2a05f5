// The practice ground with the game's own data and bodies: ten chicks counted down, the
// clear with its quest report, daily mark and golden exit, the clearing's bounds and
// ground, and the saves and the exit that lead back to the camp.

#include <cmath>

#include "engine/core/json.h"
#include "engine/physics/physics_world.h"
#include "engine/ui/label.h"
#include "game/base/game_state.h"
#include "game/npc/npc.h"
#include "game/npc/npc_config.h"
#include "game/player/player.h"
#include "game/quests/daily_system.h"
#include "game/quests/quest_system.h"
#include "game/startup/menu_flow.h"
#include "game/world/jungle_practice.h"
#include "game/world/scene_bodies.h"
#include "world_fixture.h"

namespace game::testing {
namespace {

using J = JunglePractice;

// Runs the practice ground on shipped data with a freshly begun game. The helpers look up the
// current scene on each call, so they stay usable after the exit has changed it.
class JunglePracticeTest : public WorldTest {
protected:
    // The base set-up comes first and the data root after it, so the shipped files are the ones in
    // force when the new game is prepared.
    void SetUp() override {
        WorldTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        menu_flow::prepare_new_game(&tree, "male_a");
    }
    // Uses EXPECT because ASSERT can't be used in a function that returns a value. Callers
    // therefore assert the returned pointer, which is null when another scene is current.
    J* enter() {
        EXPECT_TRUE(tree.change_scene_to_file("scenes/JunglePractice"));
        tree.step(0.0);
        return ground();
    }
    J* ground() const { return dynamic_cast<J*>(tree.current_scene()); }
    Player* player() const { return ground() ? dynamic_cast<Player*>(ground()->_player.get()) : nullptr; }
    eng::Node* named(std::string_view n) const { return tree.current_scene()->find_child(n, true); }
    std::string counter() const {
        auto* l = dynamic_cast<eng::ui::Label*>(named("MonsterCount"));
        return l ? l->get_text() : "<none>";
    }
    // Sets the state directly, without dealing damage, so the ground learns of the deaths only at
    // its next check. Entries whose body is gone are skipped.
    void kill_all() {
        for (auto& m : ground()->_monsters)
            if (auto* npc = dynamic_cast<Npc*>(m.get())) npc->_state = Npc::S::DEAD;
    }
    // Adds a half before truncating, so a product just under a whole number doesn't lose a frame:
    // 0.5 s gives 30 frames, 1.5 s gives 90.
    void seconds(double s) { frames(int(s * 60.0 + 0.5)); }
    // Reads the record back from disk. A missing file becomes an empty record, so the scene
    // comparison fails instead of the reading.
    eng::Dict saved() const {
        return eng::json::parse(eng::files::read_file(eng::paths::user_dir() + "/save.json").value_or("{}")).value.as_dict();
    }
};

TEST_F(JunglePracticeTest, TenChicksAreCountedDownAndTheClearIsReportedOnce) {
    quest_system::register_runtime_def("daily_jungle_practice",
                                 eng::Dict{{"name", "丛林练习"},
                                           {"objective", eng::Dict{{"kind", "dungeon_clear"}, {"target", "JunglePractice"}}}});
    // The quest may already have left NONE once it is registered, so it is accepted only when
    // needed. The next assertion demands ACTIVE either way.
    if (quest_system::state_of("daily_jungle_practice") == quest_system::State::NONE)
        ASSERT_TRUE(quest_system::accept("daily_jungle_practice"));
    ASSERT_EQ(quest_system::state_of("daily_jungle_practice"), quest_system::State::ACTIVE);
    J* j = enter();
    ASSERT_TRUE(j && player());
    EXPECT_NEAR(glm::distance(player()->global_position(), J::ENTRY_POS), 0.0f, 1e-3f);
    ASSERT_EQ(j->_monsters.size(), 10u);
    for (const auto& m : j->_monsters) {
        auto* npc = dynamic_cast<Npc*>(m.get());
        ASSERT_TRUE(npc);
        EXPECT_EQ(npc->self_type_id(), "exp_chick");
        EXPECT_EQ(npc->level, 1);
        EXPECT_GE(glm::distance(npc->global_position(), J::ENTRY_POS), 6.0f);
    }
    EXPECT_EQ(counter(), "剩余经验小鸡 10");
    auto* label = dynamic_cast<eng::ui::Label*>(named("SceneName"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->get_text(), "丛林练习（每日副本）");

    kill_all();
    EXPECT_EQ(counter(), "剩余经验小鸡 10") << "the counter changes only at the checks";
    seconds(0.5);
    EXPECT_EQ(counter(), "副本已清空");
    EXPECT_TRUE(daily_system::dungeon_cleared());
    EXPECT_EQ(quest_system::state_of("daily_jungle_practice"), quest_system::State::READY);
    // One label carries the toasts and keeps the latest text, so this also pins the order: clear
    // first, quest second.
    EXPECT_EQ(player()->_toast_label.get()->get_text(), "任务达成：丛林练习") << "the quest's toast follows the clear's";
    auto* exit = dynamic_cast<ScenePortal*>(named("ExitPortal"));
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->target_scene, "scenes/ForestCamp");
    EXPECT_EQ(exit->arrival, J::RETURN_POS);
    EXPECT_NEAR(exit->global_position().x, 0.0f, 1e-4f);
    EXPECT_NEAR(exit->global_position().z, -14.0f, 1e-4f);

    // Later checks only refresh the counter.
    player()->_toast_label.get()->set_text("");
    // Three times the wait that was enough for the clear. The label was blanked, so a repeated
    // toast would be visible.
    seconds(1.5);
    EXPECT_EQ(player()->_toast_label.get()->get_text(), "");
    // Counts among the children, because a search by name returns a single node and would hide a
    // second exit.
    int exits = 0;
    for (eng::Node* n : tree.current_scene()->children()) exits += n->name() == "ExitPortal";
    EXPECT_EQ(exits, 1);
}

TEST_F(JunglePracticeTest, NoChickSpawnedIsNoClearButTheExitStillRises) {
    // Removes the type from the loaded configuration, not from the file. It has to happen before
    // entering, since the chicks are spawned on entry.
    eng::dict_of(npc::load_npc_config(), "types").erase("exp_chick");
    eng::log::Capture log;
    J* j = enter();
    ASSERT_TRUE(j);
    EXPECT_TRUE(log.contains("生成副本怪物失败：未知类型 exp_chick", eng::log::Level::Warning));
    EXPECT_TRUE(log.contains("没有生成任何经验小鸡", eng::log::Level::Error));
    seconds(0.5);
    // With no monsters at all, "none left alive" holds trivially. The ground must not take that
    // for a clear, or the daily would be credited without a fight.
    EXPECT_FALSE(daily_system::dungeon_cleared());
    EXPECT_NE(player()->_toast_label.get()->get_text(), "丛林练习已清空！");
    EXPECT_TRUE(named("ExitPortal")) << "never shut in";
}

TEST_F(JunglePracticeTest, PlayerAndChicksStayInsideTheClearingOnSolidGround) {
    J* j = enter();
    ASSERT_TRUE(j && player());
    // Both are put well outside their limits in different directions, and a single frame has to
    // bring them back. The player is held to an upper bound, while the chick must end near the
    // boundary itself, with half a metre of slack.
    player()->set_global_position({30.0f, 0.1f, 0.0f});
    auto* chick = j->_monsters.front().get();
    chick->set_global_position({0.0f, 0.0f, -40.0f});
    tree.step(1.0 / 60.0);
    EXPECT_LE(std::hypot(player()->global_position().x, player()->global_position().z), J::PLAYER_BOUND + 1e-3f);
    EXPECT_NEAR(std::hypot(chick->global_position().x, chick->global_position().z), J::BOUNDARY_RADIUS, 0.5f);
    // The distance alone would also accept a chick moved to the opposite side of the clearing.
    EXPECT_LT(chick->global_position().z, 0.0f) << "set back along the same direction";

    const eng::PhysicsWorld* world = eng::PhysicsWorld::of(j);
    ASSERT_TRUE(world);
    // Casts 25 rays on a 4 m grid, each from 5 above to 5 below, so a hole in the middle of the
    // ground is noticed.
    for (float x = -8; x <= 8; x += 4)
        for (float z = -8; z <= 8; z += 4) {
            eng::RayQuery q;
            q.from = {x, 5.0f, z};
            q.to = {x, -5.0f, z};
            q.filter.mask = 1;
            const auto hit = world->cast_ray(q);
            ASSERT_TRUE(hit) << x << ", " << z;
        }
    // Decoration keeps 5 m away from both ends, so the hero neither arrives inside it nor finds
    // the exit blocked. The walk in the next test relies on this.
    for (const glm::vec3& p : j->_decor_points) {
        EXPECT_GE(glm::distance(p, J::ENTRY_POS), 5.0f);
        EXPECT_GE(glm::distance(p, J::EXIT_POS), 5.0f);
    }
}

TEST_F(JunglePracticeTest, ASaveInsideAndTheExitBothLeadToTheCamp) {
    J* j = enter();
    ASSERT_TRUE(j && player());
    player()->set_global_position({5.0f, 0.1f, 3.0f});
    // Saved while still inside, yet the record must name the camp with no cell, so continuing the
    // game does not lead back into the practice ground.
    ASSERT_TRUE(player()->save_now());
    eng::Dict record = saved();
    EXPECT_EQ(eng::text(record, "scene"), "scenes/ForestCamp");
    EXPECT_EQ(eng::text(record, "cell"), "");

    // The order matters: the deaths are seen at a check, which raises the exit, and only then are
    // the bodies removed so that none stands in the hero's way.
    kill_all();
    seconds(0.5);
    for (eng::Node* n : tree.get_nodes_in_group("npc")) scene_bodies::despawn(n);
    // The last steps: no decoration stands within 5 m of the exit.
    player()->set_global_position({0.0f, 0.1f, -9.5f});
    // Kept only for comparing addresses. The old scene may be gone after the change, so this
    // pointer must not be followed.
    const eng::Node* inside = tree.current_scene();
    // Ends when the scene changes or after 720 frames, twelve seconds, so a blocked hero fails the
    // test instead of hanging it. The walk is short: from z = -9.5 to -14 is 4.5 m.
    for (int i = 0; i < 60 * 12 && tree.current_scene() == inside; ++i) {
        Player* hero = player();
        const glm::vec2 at(hero->global_position().x, hero->global_position().z);
        const glm::vec2 to(0.0f, -14.0f);
        // The direction is renewed each frame until the hero is within 0.1 m. Normalizing a
        // zero-length vector would give no valid direction, hence the distance test.
        if (glm::distance(at, to) > 0.1f) hero->touch_move = glm::normalize(to - at);
        tree.step(1.0 / 60.0);
    }
    // Gives the arrival in the camp ten frames to settle before the position is measured.
    for (int i = 0; i < 10; ++i) tree.step(1.0 / 60.0);
    if (tree.current_scene() == inside) {
        const glm::vec3 at = player()->global_position();
        ADD_FAILURE() << "stopped at " << at.x << ", " << at.y << ", " << at.z;
    }
    ASSERT_EQ(tree.current_scene_path(), "scenes/ForestCamp");
    auto* camp = dynamic_cast<ForestCamp*>(tree.current_scene());
    ASSERT_TRUE(camp && camp->_player.get());
    const glm::vec3 at = camp->_player.get()->global_position();
    // Compares x and z only; the height is left to the camp's ground.
    EXPECT_NEAR(std::hypot(at.x - J::RETURN_POS.x, at.z - J::RETURN_POS.z), 0.0f, 0.05f) << "on the ground at the arrival";
}

}  // namespace
}  // namespace game::testing
