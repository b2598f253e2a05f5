/*
 * Builds two small scenes, Camp and Edge, whose gates lead to each other, and drives the gates by
 * calling their body-entered handler directly instead of walking a body into them. A touch that
 * takes effect records the arrival, and the tests read that record, and in one case the save file,
 * while the old scene still stands. The following tree.step(0.0) then carries out the scene
 * change. The pending arrival, the pending cell and the teleport flags live in namespaces outside
 * the scenes, so they outlast a change and carry over between crossings until something resets
 * them.
 */
#include <cmath>

#include "engine/core/json.h"
#include "engine/physics/physics_world.h"
#include "game/base/game_state.h"
#include "game/base/save_system.h"
#include "game/store_platform/cloud_save.h"
#include "world_fixture.h"

namespace game::testing {
namespace {

class ScenePortalTest : public WorldTest {
protected:
    // Both files have to be written before Camp is opened. Each row gives a gate's name, its x and
    // z, the target scene and the arrival's x and z; a row may end with the size of the gate's
    // box.
    void SetUp() override {
        WorldTest::SetUp();
        write_scene("scenes/Camp", portal_scene("Camp", {{"PortalEast", 60, 0, "scenes/Edge", -35, -27},
                                                          {"PortalNorth", 0, -60, "scenes/Edge", 0, 0}}));
        write_scene("scenes/Edge", portal_scene("Edge", {{"PortalBack", -42, -27, "scenes/Camp", 56, 0}}));
        open("scenes/Camp");
    }
    // Looks in the current scene only, so the pointer is good until the next scene change. A
    // missing gate, or a node of another type, gives null.
    ScenePortal* portal(const std::string& name) {
        return dynamic_cast<ScenePortal*>(tree.current_scene()->get_node("Portals/" + name));
    }
    // Reads the file back from disk, so the checks see what was really written and not a copy held
    // in memory.
    eng::Dict saved() { return eng::json::parse(eng::files::read_file(eng::paths::user_dir() + "/save.json").value_or("")).value.as_dict(); }
};

TEST_F(ScenePortalTest, TheSavePointLiesJustOutsideATwelveByThreeGate) {
    // A gate 12 × 3 × 1.8 at the origin, and bodies in it at three places.
    write_scene("scenes/Gate", portal_scene("Gate", {{"PortalGate", 0, 0, "scenes/Edge", 1, 1, {12, 3, 1.8f}}}));
    open("scenes/Gate");
    ScenePortal* gate = portal("PortalGate");
    // With the centre at the origin, the faces lie at x ±6, y ±1.5 and z ±0.9, which are the
    // numbers the checks below rely on.
    gate->set_global_position({0.0f, 0.0f, 0.0f});
    // The gate has just been moved, so one physics step runs before the point queries ask where it
    // is.
    tree.step_physics_once();
    const eng::PhysicsWorld* world = eng::PhysicsWorld::of(gate);
    // The first body is 0.4 off the centre plane, the second is 1 m from the gate's end at x 6,
    // and the third has no sideways offset at all, so its position gives no direction to push it
    // in.
    for (const glm::vec3& at : {glm::vec3(0, 0.5f, -0.4f), glm::vec3(5, 0.5f, 0), glm::vec3(0, 1.5f, 0)}) {
        RecordedPlayer* body = add_player(at);
        const glm::vec3 p = gate->_save_pos_clear_of_gate(*body);
        eng::PointQuery q;
        q.point = p;
        std::vector<eng::CollisionObject3D*> inside = world->intersect_point(q);
        EXPECT_EQ(std::find(inside.begin(), inside.end(), gate), inside.end()) << "outside the gate's area";
        const float d = glm::distance(p, at);
        // The bounds keep the push useful: far enough to leave the box, yet never so far that the
        // saved place has nothing to do with where the player stood.
        EXPECT_GE(d, 0.5f);
        EXPECT_LE(d, 9.0f);
        EXPECT_FLOAT_EQ(p.y, at.y) << "at the body's height";
        // Half the depth of 1.8 is 0.9, so a greater z is past the front face.
        if (at == glm::vec3(0, 1.5f, 0)) EXPECT_GT(p.z, 0.9f) << "from the very centre, pushed toward +z";
        // The step empties the deletion queue, so the next position is tried without this body
        // standing in the gate.
        body->queue_free();
        tree.step(0.0);
    }
}

TEST_F(ScenePortalTest, TheArrivalIsTheGatesPointOrTheMirroredCrossing) {
    struct Case {
        const char* what;
        std::string mirror;
        // With a mirror axis set, arrive_in becomes the coordinate on that axis, and the
        // crossing's other horizontal coordinate is kept within plus or minus clamp. In the second
        // case x becomes 36 and z 40 is cut to 34; in the third z becomes -50 and x 3 is inside
        // 17, so it stays. The height is the crossing's own 0.1.
        float arrive_in, clamp;
        glm::vec3 arrival, crossing;
        bool pending;
        glm::vec3 expected;
    } cases[] = {
        {"a fixed point", "", 0, 17, {-35, 0.2f, -27}, {60, 0.1f, 2}, true, {-35, 0.2f, -27}},
        {"mirrored across x, clamped along the edge", "x", 36, 34, {0, 0, 0}, {-47.5f, 0.1f, 40}, true, {36, 0.1f, 34}},
        {"mirrored across z", "z", -50, 17, {0, 0, 0}, {3, 0.1f, 48}, true, {3, 0.1f, -50}},
        {"no point: the target's spawn marker", "", 0, 17, {0, 0, 0}, {60, 0.1f, 0}, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case ended in Edge, so Camp is opened again, which also gives a gate that
        // has not fired.
        open("scenes/Camp");
        scene_portal::reset();
        teleport_manager::reset();
        ScenePortal* gate = portal("PortalEast");
        gate->mirror_axis = c.mirror;
        gate->arrive_in = c.arrive_in;
        gate->along_clamp = c.clamp;
        gate->arrival = c.arrival;
        RecordedPlayer* body = add_player(c.crossing);
        gate->_on_body_entered(body);
        EXPECT_TRUE(gate->_fired);
        EXPECT_EQ(scene_portal::has_pending_arrival(), c.pending);
        if (c.pending)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(scene_portal::pending_arrival()[k], c.expected[k], 1e-5f);
        // The handler only asks for the change; this step performs it.
        tree.step(0.0);
        EXPECT_EQ(tree.current_scene_path(), "scenes/Edge");
    }
}

TEST_F(ScenePortalTest, ACrossingSavesTheSceneLeftWithThePlayerOutsideTheGateThenChanges) {
    // A cell set beforehand lets the test tell the two apart: the save must carry this one, while
    // the pending cell must already be the gate's.
    scene_portal::set_pending_cell("NE");
    // Just inside the gate's box, come from the camp's side.
    RecordedPlayer* body = add_player({59.3f, 0.5f, 0.2f});
    portal("PortalEast")->_on_body_entered(body);

    // The save and the arrival are there before the change; the change waits for the frame's end.
    EXPECT_EQ(tree.current_scene_path(), "scenes/Camp");
    eng::Dict record = saved();
    EXPECT_EQ(eng::text(record, "scene"), "scenes/Camp") << "the save names the scene being left";
    EXPECT_EQ(eng::text(record, "cell"), "NE") << "and the cell being left";
    eng::Array pos = eng::dict_of(record, "player").get("position").as_array();
    // The box is 1.8 deep along x here, so its near face is at 59.1. The body touched at 59.3,
    // which is inside, and the saved x must have moved back over that face.
    EXPECT_LE(pos[0].as_real(), 60.0 - 0.9) << "on the camp's side of the gate, out of its box";
    // The touch was only about 0.73 m from the centre (0.7 in x, 0.2 in z), so the position as
    // touched would fail this.
    EXPECT_GE(std::hypot(pos[0].as_real() - 60.0, pos[2].as_real()), 1.5) << "at least 1.5 m from the gate's centre";
    EXPECT_NEAR(pos[1].as_real(), 0.5, 1e-6);
    EXPECT_TRUE(game_state::has_transition_save()) << "the next scene restores from it";
    EXPECT_EQ(scene_portal::pending_cell(), "") << "the gate's own target cell";
    EXPECT_TRUE(cloud_save::upload_queued()) << "the upload waits for an account";

    tree.step(0.0);
    EXPECT_EQ(tree.current_scene_path(), "scenes/Edge");
    EXPECT_FALSE(teleport_manager::is_teleporting());
}

TEST_F(ScenePortalTest, AGateFiresOnceForThePlayerAndNotInsideTheSuppressionOrAnotherChange) {
    RecordedPlayer* body = add_player({60.0f, 0.5f, 0.0f});
    ScenePortal* east = portal("PortalEast");
    ScenePortal* north = portal("PortalNorth");

    // A teleport that set an arrival holds the gates off for 2000 ms.
    scene_portal::suppress_arrival(2000);
    // Counted from tick 100000, the hold still applies at 101999 and is over at exactly 102000.
    eng::clock::set_fake_ticks_msec(100000 + 1999);
    east->_on_body_entered(body);
    EXPECT_FALSE(east->_fired);
    eng::clock::set_fake_ticks_msec(100000 + 2000);
    east->_on_body_entered(body);
    EXPECT_TRUE(east->_fired);

    // Touched in the same frame, the second gate keeps its hands off the running change.
    north->_on_body_entered(body);
    EXPECT_FALSE(north->_fired);
    // The arrival is still the east gate's, so the second touch has not overwritten it.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(scene_portal::pending_arrival()[k], glm::vec3(-35, 0.2f, -27)[k], 1e-5f);
    tree.step(0.0);
    EXPECT_EQ(tree.current_scene_path(), "scenes/Edge");
}

// Each case is touched twice and must warn twice: a refused crossing leaves the gate unfired, so
// it stays ready for a later touch.
TEST_F(ScenePortalTest, AGateThatLeadsNowhereWarnsAtEveryTouchAndKeepsThePlayer) {
    struct Case {
        std::string target;
        std::string warning;
    } cases[] = {{"", "Portal PortalEast: 未配置 target_scene（PortalEast gate）"},
                 {"scenes/Nowhere", "Portal PortalEast: 目标场景不存在 scenes/Nowhere"},
                 {"data/npc_types", "Portal PortalEast: 目标场景不存在 data/npc_types"}};
    for (const Case& c : cases) {
        ScenePortal* gate = portal("PortalEast");
        gate->target_scene = c.target;
        RecordedPlayer* body = add_player({60.0f, 0.5f, 0.0f});
        // Capturing starts after the player is added, so only lines logged from the touches on are
        // counted.
        eng::log::Capture log;
        gate->_on_body_entered(body);
        gate->_on_body_entered(body);
        EXPECT_EQ(log.count(eng::log::Level::Warning), 2) << c.target;
        EXPECT_TRUE(log.contains(c.warning, eng::log::Level::Warning)) << c.target;
        EXPECT_FALSE(gate->_fired);
        EXPECT_FALSE(scene_portal::has_pending_arrival());
        tree.step(0.0);
        EXPECT_EQ(tree.current_scene_path(), "scenes/Camp");
    }
}

TEST_F(ScenePortalTest, ABrokenTargetLogsTheLoadersReasonAndLeavesNothingPending) {
    // Camp is already open, so replacing Edge with cut-off JSON affects only the crossing to come.
    write_scene("scenes/Edge", "{\"root\": ");
    scene_portal::set_pending_cell("SE");
    RecordedPlayer* body = add_player({60.0f, 0.5f, 0.0f});
    eng::log::Capture log;
    portal("PortalEast")->_on_body_entered(body);
    tree.step(0.0);
    EXPECT_TRUE(log.contains("scenes/Edge.json: not valid JSON", eng::log::Level::Error));
    EXPECT_EQ(tree.current_scene_path(), "scenes/Camp") << "the player stays where they are";
    // The failed load must not have taken the old scene down, so the body is still part of the
    // tree.
    EXPECT_EQ(body->tree(), &tree);
    EXPECT_FALSE(scene_portal::has_pending_arrival());
    EXPECT_EQ(scene_portal::pending_cell(), "SE") << "the cell the gate replaced comes back";
    EXPECT_FALSE(teleport_manager::is_busy());
}

TEST_F(ScenePortalTest, AnArrivingPlayerTurnsAwayFromTheNearestGate) {
    // The forest edge's way back stands at x −42, z −27; the camp's arrival lands 7 east of it.
    open("scenes/Edge");
    // A player with a model turned by half a circle. The expected yaws below contain no such half
    // turn, so the offset must not show up in facing_yaw.
    struct Facing : RecordedPlayer {
        eng::Node3D* model = make_child<eng::Node3D>("Model");
        eng::Node3D* facing_model() const override { return model; }
        double model_y_offset() const override { return 3.14159265358979; }
    };
    auto* body = tree.current_scene()->add_child(std::make_unique<Facing>());
    for (const glm::vec3& at : {glm::vec3(-35, 0.2f, -27), glm::vec3(-40, 0.2f, -20), glm::vec3(-50, 0.2f, -27)}) {
        body->set_global_position(at);
        scene_portal::apply_arrival_facing(body, tree.current_scene());
        const glm::vec3 away = at - glm::vec3(-42, 1.5f, -27);
        // Yaw 0 looks along -z. From (-40, -20) the way out is (2, 7), so the yaw is atan2(-2,
        // -7), about -2.86. The height difference plays no part.
        EXPECT_NEAR(body->facing_yaw(), std::atan2(-away.x, -away.z), 0.01) << at.x << ", " << at.z;
    }
    // The first position again, now against a plain number, so that a sign error in the formula
    // above could not hide on both sides of the comparison.
    body->set_global_position({-35, 0.2f, -27});
    scene_portal::apply_arrival_facing(body, tree.current_scene());
    EXPECT_NEAR(body->facing_yaw(), -3.14159265 / 2, 0.01) << "due east of the gate, facing east";
}

}  // namespace
}  // namespace game::testing
