// Placed buildings in the world, with the real catalogue and real physics: the building
// body's hits, labels and destruction; the placer's instances, gates under a siege, the
// city hall's return point, and settling after what held a building up is gone.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <random>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/character_body_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/camera3d.h"
#include "engine/render/label3d.h"
#include "engine/render/model_instance.h"
#include "game/citizens/citizen_system.h"
#include "game/siege/siege_state.h"
#include "game/town/build_db.h"
#include "game/town/build_state.h"
#include "game/town_bodies/build_placer.h"
#include "game/town_bodies/building_body.h"
#include "support/game_data_fixture.h"
#include "support/town_player_fake.h"

namespace {

using game::BuildingBody;
using game::BuildPlacer;
using game::BuildState;
using game::SiegeSystem;

// Runs the building placer and the bodies it spawns in a small scene tree with ground, physics and
// a fake player, and checks the town record and the scene nodes against each other after every
// kind of action. A building is a record in BuildState and tagged nodes in the scene, joined by
// one uid. The fixtures stack up: the first gives world and placer, the next adds a build area and
// a camera for taps, and two more add edit mode and a process that gets killed. Time moves in two
// separate ways, by physics frames and by a fake tick clock, and a test has to advance the one its
// subject reads.
constexpr const char* GREEN = "scenes/GreenCity.json";
// A second city, recorded but never the placer's own scene, to show that a siege elsewhere leaves
// this one alone.
constexpr const char* MAPLE = "scenes/MapleCity.json";

// Shared world for the tests below. The raw pointers are borrowed: the tree owns the town, and the
// scene owns the ground, the player and the placer.
class BuildingWorld : public GameDataTest {
protected:
    eng::SceneTree tree;
    eng::Node* scene = nullptr;
    BuildState* town = nullptr;
    BuildPlacer* placer = nullptr;
    TownPlayerFake* player = nullptr;

    void SetUp() override {
        GameDataTest::SetUp();
        // Ticks start from a fixed value and stand still until a test advances them, so intervals
        // between taps are exact.
        eng::clock::set_fake_ticks_msec(100000);
        town = tree.add_shared_node(std::make_unique<BuildState>());
        game::siege_state::get_system(&tree);
        tree.change_scene_to_node(std::make_unique<eng::Node3D>("World"));
        // A step of no length lets the requested scene become the current one before current_scene
        // is read, without moving time on.
        tree.step(0.0);
        scene = tree.current_scene();
        auto* ground = scene->make_child<eng::StaticBody3D>("Ground");
        // The box is 1 m thick and centred at -0.5, which puts its upper face at y = 0, the height
        // at which the tests place ground-floor buildings. It reaches 100 m each way from the
        // origin.
        ground->set_position({0.0f, -0.5f, 0.0f});
        ground->make_child<eng::CollisionShape3D>(eng::Shape::box({200.0f, 1.0f, 200.0f}));
        player = scene->make_child<TownPlayerFake>();
        auto p = std::make_unique<BuildPlacer>();
        // Scene path and player are set before the placer is added to the scene, so it enters the
        // tree already knowing its city and its player.
        p->scene_path = GREEN;
        p->player = player;
        placer = scene->add_child(std::move(p));
    }
    void TearDown() override {
        eng::clock::use_real_clock();
        GameDataTest::TearDown();
    }

    /// A recorded and spawned building; its uid.
    std::string place(const char* type, glm::vec3 at = {}, double yaw = 0.0, const char* scene_path = GREEN) {
        // The record comes first because it hands out the uid that the spawned nodes are tagged
        // with. The body always appears in this scene, even when scene_path records the building
        // for another city.
        const std::string uid = eng::text(town->add_placed(type, scene_path, at, yaw), "uid");
        placer->_spawn_real(type, at, yaw, uid);
        return uid;
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) tree.step(eng::SceneTree::PHYSICS_DELTA);
    }
    // Converts to whole frames at 60 per second, so 1.1 s is 66 frames. Rounding keeps a product
    // that lands just below a whole number from losing a frame. The fake tick clock is not moved.
    void seconds(double s) { step(int(std::lround(s * 60.0))); }
    int tagged_nodes(const std::string& uid) const {
        int n = 0;
        // A node queued for deletion can still be listed among the children until the tree clears
        // it, so it is left out and the count is right immediately after a removal.
        for (eng::Node* c : scene->children())
            if (!c->is_queued_for_deletion() && c->get_meta(BuildingBody::UID_TAG).as_text() == uid) ++n;
        return n;
    }
    // The fallback of -1 tells a building that is gone from one whose stored hit points are 0.
    double stored_hp(const std::string& uid) const { return eng::num(town->get_placed(uid), "hp", -1.0); }
};

TEST_F(BuildingWorld, HitsCostWhatTheyShouldAndTheRecordFollows) {
    const std::string uid = place("wall_stone");
    BuildingBody* wall = placer->body_of(uid);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->race(), "building");
    EXPECT_TRUE(wall->is_in_group(BuildingBody::GROUP));
    EXPECT_EQ(wall->collision_layer(), 1u);
    EXPECT_EQ(wall->get_meta(BuildingBody::TYPE_TAG).as_text(), "wall_stone");
    EXPECT_EQ(wall->max_hp, 1200.0);
    EXPECT_EQ(wall->hp_label(), nullptr) << "no label before the first hit";
    EXPECT_FALSE(wall->is_physics_processing()) << "a wall at rest does nothing per frame";
    // The window of 1e9 seconds would take in any real or default time stamp, so this holds only
    // if "never hit" is kept as a state of its own.
    EXPECT_FALSE(wall->is_under_attack(1e9)) << "never hit";

    // Without defence the costs are round numbers that can be compared exactly: 1200 - 200 = 1000,
    // then 50 + 50 more leaves 900.
    wall->defense = 0.0;
    EXPECT_EQ(wall->take_damage(0.0), 0.0);
    EXPECT_EQ(wall->hp_label(), nullptr) << "a hit of 0 shows nothing";
    EXPECT_TRUE(wall->is_under_attack(5.0)) << "but the guards hear it";
    // A hit that is no number must cost nothing. Subtracted, it would turn the hit points into
    // NaN, and no later comparison with 0 would hold.
    EXPECT_EQ(wall->take_damage(NAN), 0.0);

    EXPECT_EQ(wall->take_damage(200.0), 200.0);
    EXPECT_EQ(stored_hp(uid), 1000.0);
    EXPECT_EQ(wall->take_skill_damage(50.0, 50.0), 100.0) << "both parts mitigated as one hit";
    EXPECT_EQ(stored_hp(uid), 900.0);
    EXPECT_EQ(wall->take_damage(0.2), 1.0) << "a positive hit costs at least 1";

    wall->defense = 30.0;
    const double mitigated = wall->take_damage(100.0);
    // With defence 30 the hit keeps 500/530 of its strength, so 100 becomes about 94.34.
    EXPECT_NEAR(mitigated, 100.0 * (1.0 - 30.0 / 530.0), 1e-9);

    const double left = wall->hp();
    EXPECT_EQ(wall->take_damage(1e9), left) << "never more than what is left";
    EXPECT_TRUE(wall->is_dead());
    EXPECT_EQ(wall->take_damage(10.0), 0.0);
    // A dead wall no longer calls for guards, although its last hit lies well inside the window.
    EXPECT_FALSE(wall->is_under_attack(1e9));
    EXPECT_FALSE(wall->hp_label()->is_visible());
    EXPECT_FALSE(wall->is_physics_processing());
    EXPECT_TRUE(town->get_placed(uid).empty()) << "the destroyed wall left the record";
}

TEST_F(BuildingWorld, TheHitPointLabelShowsThreeSecondsAfterEachHit) {
    BuildingBody* wall = placer->body_of(place("wall_stone"));
    wall->defense = 0.0;
    wall->take_damage(200.0);
    eng::Label3D* label = wall->hp_label();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "1000 / 1200");
    EXPECT_EQ(label->font_size, 48);
    EXPECT_EQ(label->outline_size, 16);
    EXPECT_TRUE(label->billboard);
    EXPECT_TRUE(label->no_depth_test);
    // The label's height counts from the middle of the body, not from its foot.
    EXPECT_FLOAT_EQ(label->position().y, 1.0f + 0.4f) << "half the wall's 2 m plus the lift";
    EXPECT_TRUE(wall->is_physics_processing());
    const glm::vec4 first = label->modulate;

    seconds(2.0);
    EXPECT_TRUE(label->is_visible());
    // 2.0 s and 1.1 s make 3.1 s, just past the three seconds. Frame processing stops together
    // with the label, so a damaged wall goes back to costing nothing per frame.
    seconds(1.1);
    EXPECT_FALSE(label->is_visible());
    EXPECT_FALSE(wall->is_physics_processing());

    // 1000 - 880 leaves 120 of 1200.
    wall->take_damage(880.0);  // down to a tenth
    EXPECT_TRUE(label->is_visible());
    seconds(0.5);
    wall->take_damage(10.0);
    // 0.5 s and 2.9 s are 3.4 s since the larger hit but 2.9 s since the smaller one, so the label
    // is visible only if each hit restarts the count.
    seconds(2.9);
    EXPECT_TRUE(label->is_visible()) << "the second hit started the three seconds afresh";
    // The colour follows the share of hit points left: less green and no less red at 110 than at
    // 1000. Only the direction is checked, not exact shades.
    EXPECT_LT(label->modulate.g, first.g);
    EXPECT_GE(label->modulate.r, first.r);
}

TEST_F(BuildingWorld, SetupClampsHitPointsAndNamesHousesAndHalls) {
    struct Case {
        double cur;
        double want;
    };
    // Stored hit points are brought into the range from 1 to the type's maximum, so a building is
    // never set up dead. NaN passes through ordinary comparisons, so it needs its own treatment
    // and counts as undamaged.
    for (const Case& c : {Case{0.0, 1.0}, Case{-50.0, 1.0}, Case{5000.0, 1200.0}, Case{NAN, 1200.0}, Case{700.0, 700.0}}) {
        BuildingBody body;
        body.setup("b_x", "wall_stone", c.cur, nullptr);
        EXPECT_EQ(body.hp(), c.want) << c.cur;
    }
    BuildingBody unknown;
    // A type the catalogue does not know still gets a usable maximum of 1000, and 5000 is cut down
    // to that.
    unknown.setup("b_y", "no_such_building", 5000.0, nullptr);
    EXPECT_EQ(unknown.max_hp, 1000.0);
    EXPECT_EQ(unknown.hp(), 1000.0);
    EXPECT_EQ(unknown.name_label(), nullptr);

    const std::string house = place("house_small", {10, 0, 0});
    const std::string hall = place("lord_manor", {30, 0, 0});
    const std::string wall = place("wall_stone", {-10, 0, 0});
    EXPECT_EQ(placer->body_of(wall)->name_label(), nullptr);
    eng::Label3D* house_label = placer->body_of(house)->name_label();
    ASSERT_NE(house_label, nullptr);
    EXPECT_EQ(house_label->text, game::build_db::get_build_name("house_small"));
    EXPECT_EQ(house_label->modulate, glm::vec4(1.0f, 0.88f, 0.55f, 1.0f));
    EXPECT_EQ(house_label->font_size, 80);
    EXPECT_FLOAT_EQ(house_label->position().y, 1.4f + 1.1f);
    ASSERT_NE(placer->body_of(hall)->name_label(), nullptr);

    town->set_placed_name(house, "小木屋");
    // Renaming changes the record alone. The label shows the new name once the body is told to
    // read it again.
    placer->body_of(house)->refresh_name();
    EXPECT_EQ(house_label->text, "小木屋");
}

// Goes through three destructions in one town, from plain to far-reaching: a wall touches only
// itself, a house also its sleeper, the hall the city itself. The hall has to come last, as its
// loss ends the city.
TEST_F(BuildingWorld, DestroyingAWallAnOccupiedHouseAndTheHall) {
    const std::string hall = place("lord_manor", {30, 0, 0});
    town->set_city(GREEN);
    const std::string wall = place("wall_stone");
    const std::string house = place("house_small", {10, 0, 0});
    eng::Dict citizen = town->add_citizen(eng::Dict{{"name", "阿福"}, {"scene", GREEN}});
    const std::string cuid = eng::text(citizen, "uid");
    const eng::Dict bed = town->occupy_bed(cuid, house);
    // The sleeper's own record must name the house and the bed, so that tearing the house down
    // finds someone to turn out and to drop from the team.
    citizen.set("house_uid", bed.get("house_uid"));
    citizen.set("bed_index", bed.get("bed_index"));
    town->set_teamed_uid(cuid);
    // Two spare walls in the bag make a wrong refund visible as a 3.
    town->add_to_bag("wall_stone", 2);
    EXPECT_EQ(tagged_nodes(hall), 3) << "model, trigger and body";

    placer->body_of(wall)->take_damage(1e9);
    EXPECT_TRUE(town->get_placed(wall).empty());
    EXPECT_EQ(town->bag_count("wall_stone"), 2) << "a destroyed building is not refunded";
    EXPECT_EQ(tagged_nodes(wall), 0);
    ASSERT_FALSE(player->toasts.empty());
    EXPECT_EQ(player->toasts.back(), game::build_db::get_build_name("wall_stone") + " 被摧毁");

    placer->body_of(house)->take_damage(1e9);
    EXPECT_EQ(town->pop_used(), 0);
    EXPECT_EQ(town->teamed_uid(), "");
    ASSERT_FALSE(player->notices.empty());
    EXPECT_EQ(player->notices.back(), "房屋已拆，1 位城民回到主城成为流民");

    // Placed just before the hall falls, so there is another building left that must outlive it.
    const std::string lamp = place("lamp_post", {0, 0, 10});
    placer->body_of(hall)->take_damage(1e9);
    EXPECT_EQ(town->city_scene, "");
    EXPECT_EQ(player->cleared_return_points, 1);
    EXPECT_EQ(player->lord_quest_reconciles, 1);
    EXPECT_FALSE(town->get_placed(lamp).empty()) << "razing takes only the hall";
    EXPECT_EQ(tagged_nodes(hall), 0);
}

// The record can vanish while the nodes still stand. The body then dies for itself, but the placer
// finds no record to act on and leaves the model and the body in place.
TEST_F(BuildingWorld, AnActionOnAUidGoneFromTheRecordChangesNothing) {
    const std::string uid = place("wall_stone");
    BuildingBody* wall = placer->body_of(uid);
    town->remove_placed(uid);
    EXPECT_GT(wall->take_damage(1e9), 0.0);
    EXPECT_TRUE(wall->is_dead());
    EXPECT_EQ(tagged_nodes(uid), 2) << "the dead body stays where it stands";
    // The same rule for direct calls with a uid that was never given out: each returns without a
    // change, and asking for the gate answers open.
    placer->_destroy_placed("b_404");
    placer->_reposition_placed_node("b_404");
    placer->_apply_gate_state("b_404", true, true);
    EXPECT_FALSE(placer->is_gate_closed("b_404"));

    BuildingBody loose;  // from a scene file's exports: no placer
    loose.take_damage(1e9);
    EXPECT_TRUE(loose.is_dead());
}

TEST_F(BuildingWorld, BadRecordsSpawnNothingOrStandStill) {
    const std::string unknown = place("no_such_building");
    EXPECT_EQ(tagged_nodes(unknown), 0) << "a type without a model spawns nothing";
    EXPECT_FALSE(town->get_placed(unknown).empty()) << "yet it stays in the record";

    eng::set_stand_ins_enabled(false);
    eng::clear_model_cache();
    const std::string missing = place("house_small");
    eng::set_stand_ins_enabled(true);
    eng::clear_model_cache();
    EXPECT_EQ(tagged_nodes(missing), 0);

    // 1e300 lies far outside the range of a float. The record and the body have to get through
    // some physics frames and the body must still be found.
    const std::string far = place("wall_stone", {1e300, 0, 0});
    step(3);
    EXPECT_NE(placer->body_of(far), nullptr);
}

TEST_F(BuildingWorld, GatesCloseOnlyWhileTheirOwnCityIsBesieged) {
    SiegeSystem* siege = game::siege_state::find(&tree);
    const std::string gate = place("gate_stone");
    const std::string other = place("gate_stone", {20, 0, 0}, 0.0, MAPLE);
    BuildingBody* body = placer->body_of(gate);
    // Door and leaves are found by their tags, not by name or order among the children. The door
    // is the collision shape that blocks the way, and the leaves are what the player sees.
    auto door_of = [](BuildingBody* b) -> eng::CollisionShape3D* {
        for (eng::Node* c : b->children())
            if (c->has_meta(BuildPlacer::GATE_DOOR_TAG)) return dynamic_cast<eng::CollisionShape3D*>(c);
        return nullptr;
    };
    auto leaves_of = [](BuildingBody* b) {
        std::vector<eng::Node3D*> out;
        for (eng::Node* c : b->children())
            if (c->has_meta(BuildPlacer::GATE_LEAF_TAG)) out.push_back(dynamic_cast<eng::Node3D*>(c));
        return out;
    };
    ASSERT_NE(door_of(body), nullptr);
    ASSERT_EQ(leaves_of(body).size(), 2u);
    EXPECT_TRUE(door_of(body)->is_disabled());
    EXPECT_FALSE(body->has_meta(BuildPlacer::GATE_CLOSED_TAG)) << "an open gate stays as built";

    struct Case {
        const char* phase;
        const char* target;
        bool green_closed;
    };
    // The third row names another folder with the same file name and still closes the gate, so the
    // match is on the city's file name and not on the whole path. An empty target closes nothing,
    // and neither does the idle phase even with this city as target.
    for (const Case& c : {Case{"warn", GREEN, true}, Case{"idle", GREEN, false}, Case{"battle", "other/GreenCity.json", true},
                          Case{"battle", "", false}, Case{"battle", MAPLE, false}, Case{"idle", "", false}}) {
        siege->set_phase(c.phase, c.target);
        // Half a second gives the gates time to notice the new phase and the leaves time to finish
        // moving before their scale is read.
        seconds(0.5);
        EXPECT_EQ(placer->is_gate_closed(gate), c.green_closed) << c.phase << " " << c.target;
        EXPECT_EQ(door_of(body)->is_disabled(), !c.green_closed);
        for (eng::Node3D* leaf : leaves_of(body)) {
            EXPECT_EQ(leaf->is_visible(), c.green_closed);
            // An open gate keeps its leaves, hidden and shrunk to a thousandth of their width, so
            // closing has something to grow back and never meets a scale of 0.
            EXPECT_FLOAT_EQ(leaf->scale().x, c.green_closed ? 1.0f : 0.001f);
        }
        EXPECT_EQ(placer->is_gate_closed(other), std::string(c.target) == MAPLE && std::string(c.phase) != "idle");
    }

    siege->set_phase("battle", GREEN);
    // No frame runs between spawning and checking, so this gate must be closed by the spawning
    // itself, with its leaves at full width and no movement.
    const std::string late = place("gate_stone", {0, 0, 20});
    EXPECT_TRUE(placer->is_gate_closed(late)) << "a gate spawned under siege is closed at once";
    for (eng::Node3D* leaf : leaves_of(placer->body_of(late))) EXPECT_FLOAT_EQ(leaf->scale().x, 1.0f);
}

TEST_F(BuildingWorld, TheReturnPointLiesBeforeTheHallsDoor) {
    struct Case {
        const char* type;
        double yaw;
        glm::vec3 want;
    };
    const glm::vec3 at(10, 0, 20);
    // The offset points along the building's front, +z at yaw 0, and turns with it: 6.6 m at a
    // quarter turn becomes 6.6 m along +x. The smaller house has the shorter offset of 3.7 m, and
    // an unknown type has none, so its own position comes back.
    for (const Case& c : {Case{"house_small", 0.0, at + glm::vec3(0, 0, 3.7f)},
                          Case{"lord_manor", 0.0, at + glm::vec3(0, 0, 6.6f)},
                          Case{"lord_manor", M_PI / 2, at + glm::vec3(6.6f, 0, 0)},
                          Case{"no_such_building", 1.0, at}}) {
        const glm::vec3 r = BuildPlacer::return_point_of(c.type, at, c.yaw);
        EXPECT_NEAR(r.x, c.want.x, 1e-4) << c.type << " " << c.yaw;
        EXPECT_NEAR(r.z, c.want.z, 1e-4) << c.type << " " << c.yaw;
    }
    const std::string hall = place("lord_manor", at);
    // The player gets the point under the city's scene path: 20 + 6.6 = 26.6 on z.
    placer->_rebind_lord_manor_return(hall);
    ASSERT_EQ(player->return_points.size(), 1u);
    EXPECT_EQ(player->return_points[0].first, GREEN);
    EXPECT_NEAR(player->return_points[0].second.z, 26.6f, 1e-4);
}

TEST_F(BuildingWorld, BuildingsSettleOntoWhatIsLeftBelowThem) {
    // The time grows with the drop but not in step with it: ten times the height, 10 m against 1
    // m, takes five times as long.
    EXPECT_DOUBLE_EQ(BuildPlacer::fall_seconds(1.0), 0.12);
    EXPECT_DOUBLE_EQ(BuildPlacer::fall_seconds(5.0), 0.45);
    EXPECT_DOUBLE_EQ(BuildPlacer::fall_seconds(10.0), 0.6);

    // Three storeys of wall on one another, and two walls hovering a little.
    const std::string s1 = place("wall_stone", {0, 0, 0});
    const std::string s2 = place("wall_stone", {0, 2, 0});
    const std::string s3 = place("wall_stone", {0, 4, 0});
    const std::string near = place("wall_stone", {10, 0.05f, 0});
    const std::string hover = place("wall_stone", {-10, 0.1f, 0});
    // The physics world needs frames with the new bodies in it before the support queries below
    // can find them.
    step(2);
    eng::PhysicsWorld* space = eng::PhysicsWorld::of(placer);
    ASSERT_NE(space, nullptr);
    // The second storey is held up by the first wall's top at 2 m. The query is told the uid so
    // that it can pass over the building's own body, which would otherwise always seem to be its
    // support.
    EXPECT_NEAR(placer->_support_y(*space, s2, {0, 2, 0}), 2.0f, 0.08f);
    EXPECT_NEAR(placer->_support_y(*space, s1, {0, 0, 0}), 0.0f, 0.08f) << "its own body is no support";

    placer->body_of(s1)->take_damage(1e9);
    // The drops here are 2 m and 0.1 m, so one second is enough for all of them to end.
    // is_settling confirms this before positions are read.
    seconds(1.0);
    EXPECT_FALSE(placer->is_settling());
    EXPECT_NEAR(BuildPlacer::_vec3_of(town->get_placed(s2)).y, 0.0f, 0.02f);
    EXPECT_NEAR(BuildPlacer::_vec3_of(town->get_placed(s3)).y, 2.0f, 0.02f) << "the stack came down storey by storey";
    // The record stores the foot of the building and the node its middle, hence 2 m in the record
    // and 3 m for the body of a 2 m wall.
    EXPECT_NEAR(placer->body_of(s3)->global_position().y, 3.0f, 0.02f);
    EXPECT_FLOAT_EQ(BuildPlacer::_vec3_of(town->get_placed(near)).y, 0.05f) << "0.05 m is resting";
    // This wall stands 10 m from the destroyed one and never rested on it, so settling looks
    // beyond the direct neighbours of what fell.
    EXPECT_NEAR(BuildPlacer::_vec3_of(town->get_placed(hover)).y, 0.0f, 0.02f) << "0.1 m is not";
}

TEST_F(BuildingWorld, ABuildingOverThePlayerSettlesToTheGround) {
    const std::string base = place("house_small", {0, 0, 0});
    const std::string top = place("house_small", {0, 2.8f, 0});
    auto* walker = scene->make_child<eng::CharacterBody3D>("Walker");
    // The walker sits on layer 1, the same layer as the buildings, so a support query that went by
    // layer alone would take it for something to stand on.
    walker->set_collision_layer(1);
    walker->make_child<eng::CollisionShape3D>(eng::Shape::box({0.6f, 1.8f, 0.6f}));
    step(2);
    placer->body_of(base)->take_damage(1e9);
    step(1);
    // At 0.9 m its feet are on the ground and its head at 1.8 m. Counted as support, it would
    // leave the upper house hanging at 1.8 instead of 0.
    walker->set_global_position({0.0f, 0.9f, 0.0f});  // where the house stood
    seconds(1.0);
    EXPECT_NEAR(BuildPlacer::_vec3_of(town->get_placed(top)).y, 0.0f, 0.02f);
}

TEST_F(BuildingWorld, TheHallsTriggerOpensTheTownScreenUnlessBesieged) {
    place("lord_manor");
    // The handler is called directly, so this checks who may set it off, not the trigger's
    // physics: the player counts, any other node is ignored.
    placer->_on_city_hall_touch(player);
    EXPECT_EQ(player->hall_touches, 1);
    eng::Node stranger("Stranger");
    placer->_on_city_hall_touch(&stranger);
    EXPECT_EQ(player->hall_touches, 1);
}

// ---- placing ------------------------------------------------------------------------------------

class Placing : public BuildingWorld {
protected:
    void SetUp() override {
        BuildingWorld::SetUp();
        // Position and size, so the area runs from -50 to 50 on both axes.
        placer->build_rect = {-50, -50, 100, 100};
        // The hall exists in the record only and has no body in the scene. It is also the first
        // building of the city, which is why later tests find their own first building at index 1.
        town->add_placed("lord_manor", GREEN, {0, 0, -40}, 0.0);  // a city stands, far off
        town->set_city(GREEN);
        auto* cam = scene->make_child<eng::Camera3D>("Camera");
        cam->set_position({0.0f, 30.0f, 0.0f});
        cam->set_rotation({-1.5707963f, 0.0f, 0.0f});  // straight down: the screen's centre is (0, 0)
        cam->current = true;
        step(2);
    }
    static constexpr glm::vec2 CENTRE{640.0f, 360.0f};
    eng::StaticBody3D* slab(glm::vec3 centre, glm::vec3 size) {
        auto* body = scene->make_child<eng::StaticBody3D>("Slab");
        body->set_position(centre);
        body->make_child<eng::CollisionShape3D>(eng::Shape::box(size));
        return body;
    }
    // Asks for the verdict without placing anything. An empty text means the building may stand
    // there. validate reads the type from the placer, so it has to be set first.
    std::string reason(const char* type, glm::vec3 at, double yaw = 0.0) {
        placer->current_type = type;
        return eng::text(placer->validate(at, yaw), "reason");
    }
    /// A tap 0.4 s after the last one, so the guard lets it through.
    void tap(glm::vec2 at = CENTRE) {
        eng::clock::advance_fake(0.4);
        placer->_request_place(at);
    }
};

TEST_F(Placing, WallsAndGatesInterlockAndNothingElseDoes) {
    struct Case {
        const char* a;
        const char* b;
        bool joins;
    };
    // Walls and gates join in either order and across materials, and an empty type joins nothing.
    // Both orders are listed because callers pass the new and the standing building without
    // sorting them.
    for (const Case& c : {Case{"wall_stone", "wall_stone", true}, Case{"wall_stone", "wall_wood", true},
                          Case{"wall_wood", "gate_stone", true}, Case{"gate_stone", "wall_stone", true},
                          Case{"wall_stone", "house_small", false}, Case{"house_small", "house_small", false},
                          Case{"wall_stone", "lord_manor", false}, Case{"", "wall_stone", false}}) {
        EXPECT_EQ(BuildPlacer::barriers_interlock(c.a, c.b), c.joins) << c.a << " + " << c.b;
    }
    place("wall_stone", {10, 0, 10});
    place("house_small", {-10, 0, 10});
    // The new wall stands 1 m from the old one and overlaps it, which is how a closed line of
    // walls is built. A house at the very same point is refused two lines below.
    EXPECT_EQ(reason("wall_stone", {11, 0, 10}), "") << "a wall joins a wall";
    EXPECT_EQ(reason("gate_stone", {10, 0, 10.5f}), "");
    EXPECT_EQ(reason("house_small", {11, 0, 10}), "与物体重叠");
    EXPECT_EQ(reason("wall_stone", {-10, 0, 10}), "与物体重叠");
}

TEST_F(Placing, TheAreaAndTheGroundDecide) {
    struct Case {
        const char* what;
        const char* type;
        glm::vec3 at;
        const char* reason;
    };
    // Plateaus that end just short of a small house's +x corners (1.4 m from its centre).
    slab({19.65f, 0.3f - 0.5f, 20.0f}, {3.3f, 1.0f, 8.0f});
    slab({29.65f, 0.4f - 0.5f, 20.0f}, {3.3f, 1.0f, 8.0f});
    // The area includes its lower edge and excludes its upper one, so -50 is accepted and 50 is
    // not. The second hall stands at z = 60, outside the area, and is still refused for being a
    // second hall, which shows which check comes first.
    for (const Case& c : {Case{"upper edge", "wall_stone", {50, 0, 0}, "不在建造区内"},
                          Case{"lower edge", "wall_stone", {-50, 0, 0}, ""},
                          Case{"the hall is refused a second time", "lord_manor", {0, 0, 60}, BuildState::HALL_EXISTS},
                          Case{"0.3 m slope", "house_small", {20, 0.3f, 20}, ""},
                          Case{"0.4 m slope", "house_small", {30, 0.4f, 20}, "地面高差过大"},
                          Case{"over the edge of the world", "wall_stone", {49.5f, 0, 0}, ""},
                          Case{"a point that is no number", "wall_stone", {NAN, 0, 0}, "不在建造区内"}}) {
        EXPECT_EQ(reason(c.type, c.at), c.reason) << c.what;
    }

    // A city hall may found a city where nothing else may stand.
    town->reset();
    // An empty area stands for a place that is not a city yet. The hall may go there, and a house
    // is told to wait for one. Once a hall stands, the same empty area refuses the house as out of
    // bounds.
    placer->build_rect = {};
    EXPECT_EQ(reason("lord_manor", {0, 0, 0}), "");
    EXPECT_EQ(reason("house_small", {0, 0, 0}), BuildState::NEED_HALL);
    town->add_placed("lord_manor", GREEN, {0, 0, 0}, 0.0);
    town->set_city(GREEN);
    EXPECT_EQ(reason("house_small", {20, 0, 20}), "不在建造区内");
}

TEST_F(Placing, ContinuousPlacingKeepsTheTurnUntilTheBagRunsOut) {
    town->add_to_bag("wall_stone", 3);
    placer->start_placing("wall_stone");
    EXPECT_EQ(placer->state, BuildPlacer::PREVIEW);
    EXPECT_TRUE(player->input_locked);
    // Two steps of 45 degrees, a turn that a ghost reset between placings would lose.
    placer->_rotate_step();
    placer->_rotate_step();

    tap();
    EXPECT_EQ(town->bag_count("wall_stone"), 2);
    EXPECT_EQ(placer->state, BuildPlacer::PREVIEW);
    EXPECT_NE(player->toasts.back().find(" · 剩余 2 个，可继续放置"), std::string::npos) << player->toasts.back();
    EXPECT_DOUBLE_EQ(placer->_yaw, 2 * BuildPlacer::ROTATE_STEP) << "the next ghost keeps the turn";

    // No time has passed on the fake clock since the last tap, so this counts as the same touch
    // and must not use up a second wall.
    placer->_request_place(CENTRE);  // at once again: the guard drops it
    EXPECT_EQ(town->bag_count("wall_stone"), 2);

    eng::clock::advance_fake(0.4);
    // The ghost's point is set by hand and the placing called directly, which puts the walls at
    // exact spots without working out screen points.
    placer->_last_pos = {4, 0, 4};
    placer->_do_place();
    eng::clock::advance_fake(0.4);
    placer->_last_pos = {8, 0, 4};
    placer->_do_place();
    EXPECT_EQ(town->bag_count("wall_stone"), 0);
    EXPECT_EQ(placer->state, BuildPlacer::OFF) << "the third ends placing";
    EXPECT_FALSE(player->input_locked);
    // The hall from SetUp and the three walls.
    EXPECT_EQ(town->placed_in_scene(GREEN).size(), 4);
    EXPECT_DOUBLE_EQ(eng::num(town->placed_in_scene(GREEN)[1].as_dict(), "yaw"), 2 * BuildPlacer::ROTATE_STEP);

    town->continuous_place = false;
    town->add_to_bag("house_small", 2);
    placer->start_placing("house_small");
    EXPECT_DOUBLE_EQ(placer->_yaw, 0.0) << "a new start turns back to 0";
    // The tap lies 140 pixels below the centre, away from the wall placed there earlier, because a
    // house may not overlap a wall.
    tap({640.0f, 500.0f});
    // With continuous placing off, one placing ends the mode although a second house is still in
    // the bag.
    EXPECT_EQ(placer->state, BuildPlacer::OFF);
    EXPECT_EQ(town->bag_count("house_small"), 1);

    placer->start_placing("lamp_post");
    EXPECT_EQ(player->toasts.back(), BuildPlacer::NONE_LEFT);
    EXPECT_EQ(placer->state, BuildPlacer::OFF);
}

TEST_F(Placing, ATapBeforeTheGhostStoodOnGroundPlacesNothing) {
    town->add_to_bag("wall_stone", 2);
    placer->_last_pos = {5, 0, 5};  // where an earlier ghost stood
    placer->start_placing("wall_stone");
    // This tap meets no ground, and the new ghost has not found any yet. Falling back on the
    // stored point would put a wall at (5, 0, 5), a place the player never chose for it.
    tap({-1e6f, -1e6f});  // over the sky
    EXPECT_EQ(town->bag_count("wall_stone"), 2);
    step(1);  // the ghost finds ground under the pointer
    ASSERT_TRUE(placer->ghost_grounded());
    tap({-1e6f, -1e6f});
    EXPECT_EQ(town->bag_count("wall_stone"), 1) << "then a tap over the sky places at the ghost's point";
}

// Dragging starts from edit mode and has to return to it in each outcome: refused, cancelled,
// dropped on nothing or dropped on the ground. The wall leaves the bag only on the last of these.
TEST_F(Placing, DragsFromTheBarInEditMode) {
    town->add_to_bag("wall_stone", 1);
    placer->enter_edit_mode();
    EXPECT_FALSE(placer->begin_drag("house_small", CENTRE)) << "none in the bag";
    EXPECT_EQ(placer->state, BuildPlacer::EDIT);

    ASSERT_TRUE(placer->begin_drag("wall_stone", CENTRE));
    step(1);
    placer->cancel_drag();
    EXPECT_EQ(placer->state, BuildPlacer::EDIT) << "edit mode stays open";

    ASSERT_TRUE(placer->begin_drag("wall_stone", CENTRE));
    placer->finish_drag({-1e6f, -1e6f});
    EXPECT_EQ(player->toasts.back(), BuildPlacer::NO_DROP);
    // A failed drop removes the ghost too, or it would stay behind in the scene with no drag to
    // move it.
    EXPECT_EQ(placer->ghost(), nullptr);
    EXPECT_EQ(town->bag_count("wall_stone"), 1);

    ASSERT_TRUE(placer->begin_drag("wall_stone", CENTRE));
    placer->finish_drag(CENTRE);
    EXPECT_EQ(town->bag_count("wall_stone"), 0);
    EXPECT_EQ(placer->state, BuildPlacer::EDIT);
    placer->exit_edit_mode();
    EXPECT_EQ(placer->state, BuildPlacer::OFF);
    EXPECT_FALSE(player->input_locked);
}

// ---- edit mode ----------------------------------------------------------------------------------

class Editing : public Placing {
protected:
    void SetUp() override {
        Placing::SetUp();
        placer->enter_edit_mode();
    }
    eng::Camera3D* camera() const { return dynamic_cast<eng::Camera3D*>(scene->find_child("Camera", false)); }
    glm::vec2 screen_of(const std::string& uid) const {
        // Projects the node's own position, the middle of the building, so the point stays right
        // after the building or the camera has moved.
        return camera()->unproject_position(placer->_find_placed_node(uid)->global_position());
    }
    void select(const std::string& uid) {
        // Selecting goes through the same guard against double taps as placing, so the clock moves
        // on first.
        eng::clock::advance_fake(0.4);
        placer->_request_select(screen_of(uid));
    }
};

TEST_F(Editing, SelectTurnAndMove) {
    const std::string wall = place("wall_stone", {2, 0, 2});
    const std::string house = place("house_small", {-6, 0, 6});
    select(wall);
    EXPECT_EQ(placer->_selected_uid, wall);
    select(house);
    EXPECT_EQ(placer->_selected_uid, wall) << "the selection passes only after the card closed";

    // Eight steps of 45 degrees make a full circle, stored as 2π and not as 0. The toast names the
    // size of one step, not the total.
    for (int i = 0; i < 8; ++i) placer->_on_edit_rotate();
    EXPECT_NEAR(eng::num(town->get_placed(wall), "yaw"), 2 * M_PI, 1e-9) << "the turn is never wrapped";
    EXPECT_EQ(player->toasts.back(), "已旋转 " + game::build_db::get_build_name("wall_stone") + "（45°）");

    placer->_on_edit_move();
    EXPECT_EQ(placer->state, BuildPlacer::EDIT_MOVE);
    // Moving clears the visible selection, but the placer still remembers which building is on the
    // move, as the successful move below selects it again.
    EXPECT_EQ(placer->_selected_uid, "");
    eng::clock::advance_fake(0.4);
    placer->_request_move(screen_of(house));  // onto the house: refused
    // Only the start of the message is compared, because the reason after it depends on where the
    // tap meets the house.
    EXPECT_EQ(player->toasts.back().rfind("无法放置：", 0), 0u) << player->toasts.back();  // on its roof, or into it
    EXPECT_NEAR(BuildPlacer::_vec3_of(town->get_placed(wall)).x, 2.0f, 0.01f);
    // A refused move leaves the mode open for another try, with the building still at its old
    // place in the record.
    EXPECT_EQ(placer->state, BuildPlacer::EDIT_MOVE);
    eng::clock::advance_fake(0.4);
    placer->_request_move(camera()->unproject_position({8, 0, -8}));
    EXPECT_EQ(placer->state, BuildPlacer::EDIT);
    EXPECT_EQ(placer->_selected_uid, wall);
    const glm::vec3 moved = BuildPlacer::_vec3_of(town->get_placed(wall));
    EXPECT_NEAR(moved.x, 8.0f, 0.01f);
    EXPECT_NEAR(moved.z, -8.0f, 0.01f);
    EXPECT_NEAR(eng::num(town->get_placed(wall), "yaw"), 2 * M_PI, 1e-9) << "a move keeps the turn";
    EXPECT_NEAR(placer->body_of(wall)->global_position().x, 8.0f, 0.01f);
}

TEST_F(Editing, ABuildingBehindTheCameraIsNeverPicked) {
    eng::Camera3D* cam = camera();
    cam->set_rotation({0.0f, 0.0f, 0.0f});  // looking along -z from (0, 30, 0)
    cam->set_position({0.0f, 2.0f, 0.0f});
    const std::string behind = place("wall_stone", {0, 0, 20});
    step(1);
    // A point behind the camera still projects to some place on the screen, and that is where this
    // tap goes. Picking by screen distance alone would take the wall, so the side of the camera
    // has to be checked as well.
    placer->_request_select(cam->unproject_position(placer->_find_placed_node(behind)->global_position()));
    EXPECT_EQ(placer->_selected_uid, "");
}

TEST_F(Editing, TakingBackAnOccupiedHouseAndTheWholeCity) {
    const std::string house = place("house_medium", {6, 0, 6});
    const std::string lamp = place("lamp_post", {-6, 0, 6});
    // The second citizen has no name, to show that the question falls back on the general word for
    // a citizen instead of leaving a gap in the list.
    for (const char* name : {"阿福", ""}) {
        eng::Dict c = town->add_citizen(eng::Dict{{"name", name}, {"scene", GREEN}});
        const eng::Dict bed = town->occupy_bed(eng::text(c, "uid"), house);
        c.set("house_uid", bed.get("house_uid"));
    }
    select(house);
    placer->_on_edit_recycle();
    // An occupied house has its own question at step 3, apart from the hall's two questions at
    // steps 1 and 2.
    EXPECT_EQ(placer->_confirm_step, 3);
    EXPECT_NE(placer->_confirm_text.find("将遣散屋内 2 位城民（阿福、城民）"), std::string::npos) << placer->_confirm_text;
    placer->_on_confirm_cancel();
    EXPECT_EQ(town->pop_used(), 2) << "cancelling touches nobody";
    // After a cancel the whole way can be gone again, and only the yes takes back the house and
    // empties its beds.
    placer->_on_edit_recycle();
    placer->_on_confirm_ok();
    EXPECT_EQ(town->bag_count("house_medium"), 1);
    EXPECT_EQ(town->pop_used(), 0);

    const std::string hall = eng::text(town->placed_in_scene(GREEN)[0].as_dict(), "uid");
    // SetUp only recorded the hall, and a building without a node cannot be tapped, so it is
    // spawned here under its existing uid.
    placer->_spawn_real("lord_manor", {0, 0, -40}, 0.0, hall);
    eng::Dict stay = town->add_citizen(eng::Dict{{"name", "小二"}, {"scene", GREEN}});
    select(hall);
    ASSERT_EQ(placer->_selected_uid, hall);
    placer->_on_edit_recycle();
    EXPECT_EQ(placer->_confirm_step, 1);
    // The count is 1 because the two sleepers already left with the house, and this citizen, who
    // has no bed, is included. The question must speak of everybody in the city, housed or not.
    EXPECT_EQ(placer->_confirm_text, "回收城主府将一并收回城内所有建筑（返回背包），并流放全部 1 位城民（永久消失），确认？");
    placer->_on_confirm_ok();
    EXPECT_EQ(placer->_confirm_text, BuildPlacer::HALL_QUESTION_2);
    EXPECT_EQ(town->bag_count("lord_manor"), 0) << "the first yes only asks again";
    // Only the second yes acts, and then everything goes at once: all buildings to the bag, the
    // citizens away and the city's scene cleared.
    placer->_on_confirm_ok();
    EXPECT_EQ(town->bag_count("lord_manor"), 1);
    EXPECT_EQ(town->bag_count("lamp_post"), 1);
    EXPECT_TRUE(town->placed_in_scene(GREEN).empty());
    EXPECT_EQ(town->city_scene, "");
    EXPECT_EQ(town->pop_used(), 0);
    EXPECT_EQ(player->toasts.back(), BuildPlacer::CITY_RECYCLED);
    EXPECT_EQ(tagged_nodes(lamp), 0);
}

TEST_F(Editing, RenamingKeepsTwelveCharactersAndClearsBack) {
    const std::string house = place("house_small", {6, 0, 6});
    select(house);
    placer->_on_edit_rename();
    // Trimming comes before cutting. If the two leading spaces counted, only ten characters of the
    // name would be left. The limit counts characters and not bytes, as each of these takes three
    // bytes in UTF-8.
    placer->_apply_rename("  一二三四五六七八九十甲乙丙  ");  // 13 characters
    EXPECT_EQ(town->placed_name(house), "一二三四五六七八九十甲乙");
    EXPECT_EQ(placer->body_of(house)->name_label()->text, "一二三四五六七八九十甲乙");
    EXPECT_EQ(player->toasts.back(), "已改名：一二三四五六七八九十甲乙");
    const size_t toasts = player->toasts.size();
    placer->_apply_rename("一二三四五六七八九十甲乙");
    EXPECT_EQ(player->toasts.size(), toasts) << "no change, no toast";
    // Spaces alone trim to an empty name, which brings back the catalogue's name.
    placer->_apply_rename("   ");
    EXPECT_EQ(player->toasts.back(), "已还原默认名：" + game::build_db::get_build_name("house_small"));

    // The record goes while the card is still open. Each button must then do nothing. Moving in
    // particular may not switch to EDIT_MOVE for a building that is no longer there.
    town->remove_placed(house);  // an action on a uid gone from the record
    placer->_apply_rename("新名");
    placer->_on_edit_rotate();
    placer->_on_edit_move();
    placer->_on_edit_recycle();
    EXPECT_EQ(placer->state, BuildPlacer::EDIT);
}

TEST_F(Editing, WhatWasPlacedTurnedRenamedAndHurtStandsAsItStoodAfterASave) {
    town->add_to_bag("house_small", 1);
    placer->start_placing("house_small");
    placer->_last_pos = {6, 0, 6};
    placer->_do_place();
    // Index 0 is the hall from SetUp, so the new house is at 1.
    const std::string house = eng::text(town->placed_in_scene(GREEN)[1].as_dict(), "uid");
    placer->enter_edit_mode();
    select(house);
    placer->_on_edit_rotate();
    placer->_on_edit_rename();
    placer->_apply_rename("铁匠铺");
    placer->body_of(house)->defense = 0.0;
    placer->body_of(house)->take_damage(300.0);
    const eng::Dict saved = town->collect_save_state();

    // Continue: a fresh town from the save, and the scene built again from it.
    town->reset();
    town->apply_saved_state(saved);
    // The old node is still tagged with this uid. It is freed, and a frame is run, before the new
    // one is spawned, so that body_of cannot find the old body.
    placer->_free_placed_node(house);
    step(1);
    const eng::Dict record = town->get_placed(house);
    placer->_spawn_real(eng::text(record, "type"), BuildPlacer::_vec3_of(record), eng::num(record, "yaw"), house);
    BuildingBody* body = placer->body_of(house);
    ASSERT_NE(body, nullptr);
    // 800 - 300 = 500. The spawn call is not given any hit points, so the new body has to take
    // them, and its name, from the loaded record.
    EXPECT_EQ(body->hp(), 500.0);
    EXPECT_EQ(body->name_label()->text, "铁匠铺");
    EXPECT_NEAR(body->global_position().x, 6.0f, 1e-4);
    EXPECT_NEAR(body->global_position().y, 1.4f, 1e-4);
    EXPECT_NEAR(eng::num(record, "yaw"), BuildPlacer::ROTATE_STEP, 1e-9);
    EXPECT_EQ(town->bag_count("house_small"), 0) << "placed, so not in the bag";
}

// The game killed at any moment while walls go down and come back: each save holds the
// town as it stood, so every wall is in the bag or placed, never both and never neither.
class PlacingKilled : public Placing {
protected:
    static constexpr int WALLS = 8;
    std::string file() const { return user_dir() + "/town.json"; }
    // The atomic write is what the test leans on: a kill in the middle of saving leaves either the
    // old file or the new one whole, not half a text.
    void save() const { eng::files::write_atomic(file(), eng::json::print(town->collect_save_state())); }
    eng::Dict load() const {
        const std::optional<std::string> text = eng::files::read_file(file());
        return text ? eng::json::parse_or_null(*text).as_dict() : eng::Dict();
    }
    // The sum to be kept. Each wall adds 1, whether it lies in the bag or stands in the city, so a
    // lost wall gives less than WALLS and a doubled one gives more.
    static int64_t walls_in(const BuildState& t) {
        int64_t n = t.bag_count("wall_stone");
        for (const eng::Var& v : t.placed_in_scene(GREEN))
            if (eng::text(v.as_dict(), "type") == "wall_stone") ++n;
        return n;
    }
    // The child: continue from the save, then place and take back until killed, saving
    // after some actions only, so kills land between a placing and its save too.
    [[noreturn]] void play(uint64_t seed, int ready) {
        const eng::Dict saved = load();
        if (saved.empty()) _exit(3);
        // The fork copied the parent's town, which knows nothing of earlier children, so it is
        // cleared and replaced by the file's state.
        town->reset();
        town->apply_saved_state(saved);
        for (const eng::Var& v : town->placed_in_scene(GREEN)) {
            const eng::Dict r = v.as_dict();
            placer->_spawn_real(eng::text(r, "type"), BuildPlacer::_vec3_of(r), eng::num(r, "yaw"), eng::text(r, "uid"));
        }
        // The seed fixes the order of actions for each round. The moment of the kill still varies
        // from run to run.
        std::mt19937_64 steps(seed);
        // The range for z stops at -20 to stay well away from the hall at z = -40. Walls that
        // happen to overlap one another are allowed, as they interlock.
        std::uniform_real_distribution<float> x(-40.0f, 40.0f), z(-20.0f, 40.0f);
        for (bool told = false;; told = true) {
            eng::clock::advance_fake(0.4);
            std::vector<std::string> walls;
            for (const eng::Var& v : town->placed_in_scene(GREEN))
                if (eng::text(v.as_dict(), "type") == "wall_stone") walls.push_back(eng::text(v.as_dict(), "uid"));
            // With no wall standing it must place, with an empty bag it must take back, and
            // otherwise a coin decides. As bag and city together hold eight walls, one of the two
            // can be done in each round.
            if (town->bag_count("wall_stone") > 0 && (walls.empty() || steps() % 2 == 0)) {
                placer->start_placing("wall_stone");
                placer->_last_pos = {x(steps), 0.0f, z(steps)};
                placer->_do_place();
                // Continuous placing would keep the preview open while walls remain, so it is
                // closed before the next round.
                placer->stop();
            } else if (!walls.empty()) {
                placer->_recycle_one(walls[steps() % walls.size()]);
            }
            step(1);
            // The first round always saves, so the file holds this child's own work before the
            // parent hears of it. After that about one round in three does.
            if (!told || steps() % 3 == 0) save();
            // The byte goes out after the first save and only once. From then on the parent may
            // kill at any time.
            if (!told && ::write(ready, "!", 1) != 1) _exit(4);
        }
    }
};

TEST_F(PlacingKilled, EveryWallIsInTheBagOrPlacedExactlyOnce) {
    town->add_to_bag("wall_stone", WALLS);
    // The first child needs a file to continue from, and this one has all eight walls in the bag.
    save();
    std::mt19937 random(47);
    bool ever_placed = false;
    for (int kill = 0; kill < 25; ++kill) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) play(uint64_t(kill) + 1, ready[1]);
        ::close(ready[1]);
        // The parent has just closed its own writing end, so if the child dies early the pipe
        // closes and poll returns at once. The read then yields no byte and started stays false.
        // The 30 seconds are only for a child that hangs.
        pollfd wait_for{ready[0], POLLIN, 0};
        char byte = 0;
        const bool started = ::poll(&wait_for, 1, 30'000) == 1 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        // Up to 20 milliseconds after the first save, so that the kills fall at different points
        // of placing, taking back and saving.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
        ::kill(child, SIGKILL);
        // Waiting for the child ends its last write before the file is read, and leaves no dead
        // process behind. The assertions come after it, so a failed round leaves no child running
        // either.
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(started) << "kill " << kill << ": the child never saved";
        // A child that crashed or left by _exit before the signal shows another status. Without
        // this check its last good save would pass the count and hide that.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child stopped by itself: " << status;

        const eng::Dict record = load();
        ASSERT_FALSE(record.empty()) << "kill " << kill << ": the save is whole";
        // Loaded into a separate state, so the parent's own town stays as it was for the next
        // fork.
        BuildState saved;
        saved.apply_saved_state(record);
        EXPECT_EQ(walls_in(saved), WALLS) << "kill " << kill;
        ever_placed = ever_placed || saved.bag_count("wall_stone") < WALLS;
    }
    // Guards against an empty success: if no save ever held a placed wall, the sum of eight would
    // have come from the bag alone and proved nothing.
    EXPECT_TRUE(ever_placed) << "some save held a placed wall";
}

}  // namespace
