/*
 * Opens outdoor scenes headless and checks what their ForestCamp driver makes of the scene's name:
 * title, build area, music, and where creatures may stand. Several tests write a bare scene under
 * a chosen name, so the name alone decides the outcome and no player can be spawned. Tests that
 * need real trees, houses or music point the data root at the shipped files before opening a
 * scene. The placement rules are checked twice over: by many random draws, and by hand-placed
 * points exactly on a limit.
 */
#include <cmath>

#include "engine/audio/audio_stream_player.h"
#include "engine/core/json.h"
#include "engine/render/camera3d.h"
#include "engine/ui/label.h"
#include "game/base/game_state.h"
#include "game/town/build_state.h"
#include "game/world/forest_camp.h"
#include "game/world/spawn_tables.h"
#include "support/audio_fixture.h"
#include "world_fixture.h"

namespace game::testing {
namespace {

using spawn_tables::SpawnRect;

// An outdoor scene of the given name with nothing but its driver, a spawn marker and ground.
std::string bare_scene(const std::string& name) { return portal_scene(name, {}, ForestCamp::SCRIPT_PATH); }

class ForestCampTest : public WorldTest {
protected:
    // Writes the scene file first, then opens it by the same name. The result is null when the
    // root that opened is not a ForestCamp.
    ForestCamp* open_bare(const std::string& name) {
        write_scene("scenes/" + name, bare_scene(name));
        return dynamic_cast<ForestCamp*>(open("scenes/" + name));
    }
};

TEST_F(ForestCampTest, WithoutAPlayerSceneTheSceneSaysWhyAndRunsOn) {
    // The capture has to exist before the scene opens, because the missing player is reported
    // during the opening.
    eng::log::Capture log;
    ForestCamp* camp = open_bare("GobiC");
    ASSERT_TRUE(camp);
    EXPECT_TRUE(log.contains("[ForestCamp] 无法生成玩家: scenes/Player.json: file not found", eng::log::Level::Error));
    EXPECT_FALSE(camp->_player.get());
    EXPECT_TRUE(camp->_camera.get()) << "the camera is built, without a place";
    EXPECT_FALSE(camp->find_child("BuildPlacer", false)) << "no build system without a player";
    // The dispatch ran: nobody stands, yet the bucket's timer keeps trying.
    EXPECT_EQ(camp->refill_timer_count(), 1);
    // Presence is asserted first, since indexing a map with a missing name would insert an entry
    // with no bucket behind it.
    ASSERT_TRUE(camp->_nw_buckets.count("GobiC"));
    EXPECT_TRUE(camp->_nw_buckets["GobiC"]->empty());
    // Drops the expected player error, so the count below covers only the 600 frames that follow.
    log.clear();
    frames(600);
    EXPECT_EQ(log.count(eng::log::Level::Error), 0) << "ten seconds on, nothing more to say";
    EXPECT_EQ(tree.current_scene(), camp);
}

TEST_F(ForestCampTest, TheLabelShowsTheTitleOfTheRootNameBesideTheCompass) {
    const struct {
        const char* scene;
        const char* title;
    } cases[] = {{"ForestCamp", "森林营地"}, {"GreenCity", "绿缘城"}, {"RedMapleForestCenter", "红枫森林·中"},
                 {"FrostEmpty", "极寒空地"}, {"Workshop", "Workshop"}};
    // The last case has no separate title: "Workshop" is shown as it stands, so an untitled scene
    // still gets a label.
    for (const auto& c : cases) {
        ForestCamp* camp = open_bare(c.scene);
        auto* label = dynamic_cast<eng::ui::Label*>(camp->get_node("SceneNameLayer/SceneName"));
        ASSERT_TRUE(label) << c.scene;
        EXPECT_EQ(label->get_text(), c.title);
        // Where opposite anchors coincide, -316 to -56 makes the label 260 wide and 10 to 40 makes
        // it 30 high. The right edge stops 56 short of its anchor.
        EXPECT_EQ(label->get_offset(eng::ui::SIDE_LEFT), -316.0f);
        EXPECT_EQ(label->get_offset(eng::ui::SIDE_RIGHT), -56.0f);
        EXPECT_EQ(label->get_offset(eng::ui::SIDE_TOP), 10.0f);
        EXPECT_EQ(label->get_offset(eng::ui::SIDE_BOTTOM), 40.0f);
    }
    EXPECT_EQ(ForestCamp::SCENE_TITLES.size(), 52u);
}

// A rectangle is corner then size: the camp's reaches from -50 to 50 on both axes, a city's from
// -48 to 48. An all-zero one means nothing can be built. "greencity" gets none, so matching is
// case-sensitive.
TEST_F(ForestCampTest, BuildAreasGoToTheCampAndToNamesOfCitiesSuburbsOutskirtsAndPlots) {
    const BuildPlacer::Rect camp{-50, -50, 100, 100}, city{-48, -48, 96, 96}, none{};
    const struct {
        const char* scene;
        BuildPlacer::Rect rect;
    } cases[] = {{"ForestCamp", camp},      {"GreenCity", city},   {"NorthWasteCityWestSuburb", city},
                 {"FrostEmpty", city},      {"GreenOutskirts", city}, {"ForestEdge", none},
                 {"GobiC", none},           {"RedMapleForestCenter", none}, {"IceCave", none},
                 {"greencity", none}};
    for (const auto& c : cases) EXPECT_EQ(ForestCamp::_build_rect_for_scene(c.scene), c.rect) << c.scene;
    int with_area = 0;
    // Sweeps the whole title table, so a scene that gains or loses its area by accident shows up
    // even when it is not among the cases above.
    for (const ForestCamp::SceneTitle& t : ForestCamp::SCENE_TITLES)
        with_area += !(ForestCamp::_build_rect_for_scene(t.scene) == none);
    EXPECT_EQ(with_area, 19);
}

// Class outranks model: the boss keeps the boss body although its model is a kenney one. The
// "chick" entry ends in the same body as the glb model without a class, and an empty entry falls
// back to the NPC body.
TEST_F(ForestCampTest, ACharacterTypesBodySceneFollowsItsClassThenItsModel) {
    const struct {
        const char* entry;
        const char* scene;
    } cases[] = {{R"({"monster_class": "flying", "model": "glb/bat.glb"})", "scenes/MonsterFlying"},
                 {R"({"monster_class": "boss", "model": "kenney/knight.glb"})", "scenes/MonsterBoss"},
                 {R"({"monster_class": "humanoid", "model": "glb/orc.glb"})", "scenes/MonsterHumanoid"},
                 {R"({"model": "glb/green_blob.glb"})", "scenes/Monster"},
                 {R"({"monster_class": "chick", "model": "glb/chicken.glb"})", "scenes/Monster"},
                 {R"({"model": "kenney_mini-characters/character-male-a.glb"})", "scenes/NPC"},
                 {R"({})", "scenes/NPC"}};
    for (const auto& c : cases) EXPECT_EQ(ForestCamp::body_scene_for(eng::json::parse(c.entry).value.as_dict()), c.scene) << c.entry;
}

TEST_F(ForestCampTest, AShakeKeepsTheStrongerStrengthAndFadesByTheLongestShakeOfTheScene) {
    ForestCamp* camp = open_bare("ForestEdge");
    // No frame runs between the two calls, so neither strength nor time has faded when they are
    // compared.
    camp->shake_camera(0.5, 0.4);
    camp->shake_camera(0.3, 0.4);
    EXPECT_EQ(camp->_shake_strength, 0.5) << "a weaker shake during a stronger one";
    EXPECT_GE(camp->_shake_left, 0.4);
    camp->_shake_left = 0.0;  // as the frames leave it once the shake has run out
    // After the earlier ones ended: its own strength, and a fade that starts at 0.3 / 0.4.
    camp->shake_camera(0.2, 0.3);
    // Once no time is left, the old 0.5 no longer competes and the weaker 0.2 is taken. The total
    // stays at the longest duration, 0.4, so this shake starts at 0.3 / 0.4 = 0.75 of its
    // strength.
    EXPECT_EQ(camp->_shake_strength, 0.2);
    EXPECT_EQ(camp->_shake_total, 0.4);
    EXPECT_NEAR(camp->_shake_left / camp->_shake_total, 0.75, 1e-9);
}

TEST_F(ForestCampTest, CampAndEdgePointsKeepTheirRulesOverManySeededDraws) {
    ForestCamp* camp = open_bare("ForestCamp");
    for (int i = 0; i < 2000; ++i) {
        const glm::vec3 p = camp->_random_camp_pos();
        // The allowed area is a square with a round hole of radius 30. (25, 10) lies about 26.9
        // from the centre and is refused, while (30, 10) at about 31.6 clears the hole. The small
        // tolerance absorbs float rounding.
        EXPECT_GE(std::hypot(p.x, p.z), spawn_tables::CAMP_CLEAR_RADIUS - 1e-4f);
        EXPECT_LE(std::max(std::abs(p.x), std::abs(p.z)), spawn_tables::CAMP_SPAWN_HALF);
        EXPECT_EQ(p.y, 0.0f);
        const glm::vec3 e = camp->_random_edge_pos();
        EXPECT_TRUE(spawn_tables::EDGE_SPAWN_RECT.has_point(e.x, e.z));
        EXPECT_FALSE(spawn_tables::EDGE_MTN_RECT.has_point(e.x, e.z));
        EXPECT_FALSE(spawn_tables::EDGE_GATE_CLEAR.has_point(e.x, e.z));
    }
    // The fallbacks: the camp's lies on the ring; the edge's in the rectangle and outside both holes.
    EXPECT_EQ(std::hypot(0.0f, -30.0f), spawn_tables::CAMP_CLEAR_RADIUS);
    // The fallback is handed out without being tested, so the constant itself must satisfy the
    // rules.
    EXPECT_TRUE(spawn_tables::EDGE_SPAWN_RECT.has_point(0, 0));
    EXPECT_FALSE(spawn_tables::EDGE_MTN_RECT.has_point(0, 0) || spawn_tables::EDGE_GATE_CLEAR.has_point(0, 0));
}

TEST_F(ForestCampTest, OutskirtsPointsLieInTheirRectangleClearOfEveryTreeGraveAndHouse) {
    // The shipped scene is needed here because the obstacles come from its own trees, graves,
    // lamps and houses.
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    auto* outskirts = dynamic_cast<ForestCamp*>(open("scenes/GreenOutskirts"));
    ASSERT_TRUE(outskirts);
    for (int i = 0; i < 60; ++i) {
        const glm::vec3 p = outskirts->_random_outskirts_pos();
        EXPECT_TRUE(spawn_tables::OUTSKIRTS_SPAWN_RECT.has_point(p.x, p.z)) << p.x << ", " << p.z;
        // Obstacles are flat points: their y holds the world's z. A draw that ended in the
        // fallback would be held to the same clearance.
        for (const glm::vec2& o : outskirts->_outskirts_obstacles)
            EXPECT_GE(std::hypot(o.x - p.x, o.y - p.z), spawn_tables::OUTSKIRTS_OBSTACLE_CLEAR);
    }
    // Trees, graves, lamps and houses: one point each.
    EXPECT_GT(outskirts->_outskirts_obstacles.size(), 150u);
}

TEST_F(ForestCampTest, TheGapAndTheClearanceAreStrictAndTheFallbackIsTakenUntested) {
    ForestCamp* camp = open_bare("GreenOutskirts");
    auto* member = camp->make_child<eng::Node3D>("Member");
    member->set_position({2.0f, 0.0f, 0.0f});
    // The member stands at x = 2. From 0 the gap is 2.0 and passes; from 0.01 it is 1.99 and
    // counts as crowded. The obstacle at 2.5 is tried the same way with 2.5 and 2.49.
    EXPECT_FALSE(camp->_crowded(0.0f, 0.0f, {member})) << "exactly 2.0 from a member is allowed";
    EXPECT_TRUE(camp->_crowded(0.01f, 0.0f, {member}));
    camp->_outskirts_obstacles = {{2.5f, 0.0f}};
    EXPECT_FALSE(camp->_outskirts_blocked(0.0f, 0.0f)) << "exactly 2.5 from an obstacle is allowed";
    EXPECT_TRUE(camp->_outskirts_blocked(0.01f, 0.0f));
    // A rectangle that no draw can leave clear: the fallback, on the obstacle itself.
    camp->_outskirts_obstacles = {{0.5f, 0.5f}};
    // No point of the unit square is further than about 0.71 from its centre, where the obstacle
    // stands, so each draw falls short of 2.5 and the fallback is returned, with y at zero.
    const glm::vec3 p = camp->_spawn_pos_in(SpawnRect{0, 0, 1, 1}, {}, {0.5f, 0.5f});
    EXPECT_EQ(p, glm::vec3(0.5f, 0.0f, 0.5f));
}

// The lookup has two steps, scene to rectangle name and name to rectangle, so renaming a rectangle
// on one side only breaks the link. The outskirts' numbers span x from -34 to 12 and z from -40 to
// 30.
TEST_F(ForestCampTest, TheRectanglesByNameAreTheOnesTheWorldBossLooksFor) {
    EXPECT_EQ(spawn_tables::rect_name_for_scene("GreenOutskirts"), "OUTSKIRTS_SPAWN_RECT");
    EXPECT_EQ(spawn_tables::rect_named("OUTSKIRTS_SPAWN_RECT"), (SpawnRect{-34, -40, 46, 70}));
    EXPECT_EQ(spawn_tables::rect_name_for_scene("ForestEdge"), "EDGE_SPAWN_RECT");
    EXPECT_EQ(spawn_tables::rect_named(spawn_tables::rect_name_for_scene("MaplePath")), (SpawnRect{-30, -70, 60, 140}));
    EXPECT_EQ(spawn_tables::rect_name_for_scene("GobiNE"), "NORTH_WASTE_RECT");
    EXPECT_EQ(spawn_tables::rect_name_for_scene("IceCave"), "FROST_RECT");
    EXPECT_EQ(spawn_tables::rect_name_for_scene("RedMapleForestSouth"), "RED_MAPLE_RECT");
    // A scene without a rectangle yields an empty name, and an unknown name yields no rectangle;
    // callers have to handle both.
    EXPECT_EQ(spawn_tables::rect_name_for_scene("GreenCity"), "");
    EXPECT_FALSE(spawn_tables::rect_named("CAMP_RECT"));
}

class ForestCampMusicTest : public AudioTest {};

TEST_F(ForestCampMusicTest, EachOutdoorSceneStartsItsTrackOnTheMusicBus) {
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    eng::SceneTree tree;
    game_setup::install(tree);
    // Run state outlives a tree, so it is reset before the scenes open and again at the end, for
    // whatever test comes next.
    testing_support::reset_run(&tree);
    for (const char* scene : {"scenes/ForestCamp", "scenes/GreenCity"}) {
        ASSERT_TRUE(tree.change_scene_to_file(scene));
        tree.step(0.0);
        auto* bgm = dynamic_cast<eng::AudioStreamPlayer*>(tree.current_scene()->find_child("Bgm", false));
        ASSERT_TRUE(bgm) << scene;
        EXPECT_EQ(bgm->bus(), "Music");
        EXPECT_TRUE(bgm->is_playing());
        EXPECT_EQ(bgm->stream()->resource_path(), std::string(scene) == "scenes/GreenCity" ? "audio/bgm_city.wav" : "audio/bgm_forest.wav");
    }
    testing_support::reset_run(&tree);
}

}  // namespace
}  // namespace game::testing
