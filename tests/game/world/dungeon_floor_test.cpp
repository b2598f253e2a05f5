// The endless dungeon with the game's own data and bodies: which floor a start builds, the
// monsters it spawns and remembers, the victory with its well, exit and prompt, the saves
// made inside, and the way down the well walked by the joystick.

#include <cmath>
#include <set>

#include "engine/core/json.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/static_body_3d.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/base/drop_placement.h"
#include "game/base/game_state.h"
#include "game/base/save_system.h"
#include "game/npc/npc.h"
#include "game/npc/npc_config.h"
#include "game/player/player.h"
#include "game/startup/menu_flow.h"
#include "game/world/dungeon_descend_portal.h"
#include "game/world/dungeon_floor.h"
#include "game/world/scene_bodies.h"
#include "world_fixture.h"

namespace game::testing {
namespace {

using D = DungeonFloor;

// Leaves out height, because a hero who has been through some frames of physics need not stand at
// the exact y of the arrival point.
float flat_distance(const glm::vec3& a, const glm::vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Checks the pure arithmetic without a scene. A floor above 0 is taken as it is, otherwise the
// record plus one; the kind and level come from the floor's place in laps of 156; the remembered
// count applies only if it belongs to that same floor.
TEST(DungeonFloorResolution, FloorKindLevelAndStartingCount) {
    struct Case {
        int64_t record, floor, left, left_floor;
        int64_t want_floor;
        std::string_view type;
        int64_t level;
        int count;
    };
    // The level is ((floor - 1) / 156 + 1) * 10 in whole numbers: floor 156 gives 155 / 156 = 0
    // and level 10, floor 157 gives 1 and level 20, floor 313 gives 2 and level 30. The kind is
    // entry (floor - 1) % 156, so 157 and 313 are pigeons again. A count of 0 is a real memory of
    // a cleared floor, while -1 means none.
    const Case cases[] = {
        {0, 0, -1, 0, 1, "pigeon", 10, 10},                  // a new game: the floor after the record
        {5, -3, -1, 0, 6, "chicken_elite", 10, 10},          // 0 or less: record + 1
        {0, 156, -1, 0, 156, "dragon_evolved_boss", 10, 10}, // the last floor of the first lap
        {0, 157, -1, 0, 157, "pigeon", 20, 10},              // the second lap, ten levels higher
        {0, 313, -1, 0, 313, "pigeon", 30, 10},
        {0, 1, 6, 1, 1, "pigeon", 10, 6},                    // the survivors of this floor
        {0, 5, 6, 99, 5, "pink_blob", 10, 10},               // a memory of another floor counts nothing
        {6, 7, 0, 7, 7, "green_blob_big", 10, 0},                     // remembered as cleared
        {0, 2, 15, 2, 2, "birb", 10, 10},                    // a tampered count is clamped to ten
        {0, 2, -1, 2, 2, "birb", 10, 10},                    // -1: nothing remembered
        // Tampered numbers give a sound floor whose level and next floor cannot overflow.
        {0, INT64_MAX, -1, 0, D::MAX_FLOOR, D::FLOOR_ORDER[(D::MAX_FLOOR - 1) % 156],
         ((D::MAX_FLOOR - 1) / 156 + 1) * 10, 10},
        {INT64_MAX, 0, -1, 0, D::MAX_FLOOR, D::FLOOR_ORDER[(D::MAX_FLOOR - 1) % 156],
         ((D::MAX_FLOOR - 1) / 156 + 1) * 10, 10},
        {-40, INT64_MIN, -1, 0, 1, "pigeon", 10, 10},
    };
    for (const Case& c : cases) {
        // Names the failing row by its inputs, as all rows share the same four checks.
        SCOPED_TRACE(::testing::Message() << c.record << "/" << c.floor << " memory " << c.left << "@" << c.left_floor);
        const D::Resolved r = D::resolve_floor(c.record, c.floor, c.left, c.left_floor);
        EXPECT_EQ(r.floor, c.want_floor);
        EXPECT_EQ(r.monster_type, c.type);
        EXPECT_EQ(r.monster_level, c.level);
        EXPECT_EQ(r.monsters_to_spawn, c.count);
    }
}

// Runs the real dungeon scene on a new game. Tests set the dungeon numbers in game_state, enter,
// then thin out the monsters and let time pass, because a victory is found by a check every half
// second and not at the moment the last monster goes.
class DungeonFloorTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        menu_flow::prepare_new_game(&tree, "male_a");
    }

    // Steps by zero seconds, so the scene stands but none of the half second before the first
    // victory check has been used up.
    D* enter() {
        EXPECT_TRUE(tree.change_scene_to_file(std::string(D::SCENE_PATH)));
        tree.step(0.0);
        return floor();
    }
    // Follows the current scene, so after a way down it gives the new floor, and outside the
    // dungeon it gives null.
    D* floor() const { return dynamic_cast<D*>(tree.current_scene()); }
    Player* player() const { return floor() ? dynamic_cast<Player*>(floor()->_player.get()) : nullptr; }
    eng::Node* named(std::string_view n) const { return tree.current_scene()->find_child(n, true); }
    std::string counter() const {
        auto* l = dynamic_cast<eng::ui::Label*>(named("MonsterCount"));
        return l ? l->get_text() : "<none>";
    }
    std::string text_of(std::string_view n) const {
        if (auto* l = dynamic_cast<eng::ui::Label*>(named(n))) return l->get_text();
        if (auto* b = dynamic_cast<eng::ui::Button*>(named(n))) return b->get_text();
        return "<none>";
    }
    /// Removes `n` of the floor's monsters silently.
    void remove_monsters(int n) {
        // Skips handles whose monster is already gone, so a second call still removes n living
        // ones. The frame afterwards lets the floor count the survivors and write them to
        // game_state.
        for (auto& m : floor()->_monsters)
            if (n > 0 && m.get()) {
                scene_bodies::despawn(m.get());
                --n;
            }
        tree.step(1.0 / 60.0);
    }
    // Adds 0.5 before cutting to whole frames, so a product that falls just under a whole number
    // loses no frame: 0.6 s gives 36.
    void seconds(double s) { frames(int(s * 60.0 + 0.5)); }
    eng::Dict saved() const {
        return eng::json::parse(eng::files::read_file(eng::paths::user_dir() + "/save.json").value_or("{}")).value.as_dict();
    }
    // Every save made inside must look like this: the outskirts as scene, an empty cell and the
    // checkpoint's position. A save that named the dungeon would make a continue start in there.
    // The ASSERT leaves only this helper, not the calling test.
    static void expect_at_checkpoint(const eng::Dict& record) {
        EXPECT_EQ(eng::text(record, "scene"), "scenes/GreenOutskirts");
        EXPECT_EQ(eng::text(record, "cell"), "");
        const eng::Array p = eng::array_of(eng::dict_of(record, "player"), "position");
        ASSERT_EQ(p.size(), 3);
        EXPECT_NEAR(p[0].as_real(), 44.0, 1e-4);
        EXPECT_NEAR(p[1].as_real(), 0.1, 1e-4);
        EXPECT_NEAR(p[2].as_real(), -31.5, 1e-4);
    }
};

// A kind missing from the character data would give a floor without monsters, and a repeated one
// would make two floors of a lap alike.
TEST_F(DungeonFloorTest, EveryKindOfTheLapIsDistinctAndInTheCharacterData) {
    const eng::Dict types = eng::dict_of(npc::load_npc_config(), "types");
    std::set<std::string_view> seen;
    for (std::string_view id : D::FLOOR_ORDER) {
        EXPECT_TRUE(types.has(std::string(id))) << id;
        EXPECT_TRUE(seen.insert(id).second) << id << " twice";
    }
}

// Entering alone already writes the floor and its ten monsters to game_state, so leaving at once
// loses nothing. Monsters keep 6 m from the entry and the exit and stay off the well, and the
// exit, the way down and the prompt do not exist until the floor is cleared.
TEST_F(DungeonFloorTest, ANewGameEntersFloorOneWithTenPigeonsAwayFromTheWaysInAndOut) {
    D* d = enter();
    ASSERT_TRUE(d && player());
    EXPECT_EQ(d->floor_n, 1);
    EXPECT_NEAR(glm::distance(player()->global_position(), D::ENTRY_POS), 0.0f, 1e-3f);
    ASSERT_EQ(d->_monsters.size(), 10u);
    for (const auto& m : d->_monsters) {
        auto* npc = dynamic_cast<Npc*>(m.get());
        ASSERT_TRUE(npc);
        EXPECT_EQ(npc->self_type_id(), "pigeon");
        EXPECT_EQ(npc->level, 10);
        const glm::vec3 p = npc->global_position();
        EXPECT_GE(glm::distance(p, D::ENTRY_POS), 6.0f);
        EXPECT_GE(glm::distance(p, D::EXIT_POS), 6.0f);
        EXPECT_FALSE(D::_in_well(p));
    }
    EXPECT_EQ(game_state::dungeon_floor(), 1);
    EXPECT_EQ(game_state::dungeon_left(), 10);
    EXPECT_EQ(game_state::dungeon_left_floor(), 1);
    EXPECT_EQ(counter(), "剩余怪物 10");
    EXPECT_EQ(text_of("SceneName"), "无限地牢第1层");
    EXPECT_TRUE(named("WellCover"));
    EXPECT_FALSE(named("ExitPortal"));
    EXPECT_FALSE(named("DescendPortal"));
    EXPECT_FALSE(named("NextFloorPrompt"));
}

TEST_F(DungeonFloorTest, SurvivorsAreRememberedAndADeathSavesThemAtTheCheckpoint) {
    D* d = enter();
    ASSERT_TRUE(d && player());
    remove_monsters(4);
    EXPECT_EQ(d->_alive_count(), 6);
    EXPECT_EQ(game_state::dungeon_left(), 6);
    EXPECT_EQ(game_state::dungeon_left_floor(), 1);

    // Emitting the signal runs the death handling directly, without a fight. The save must be on
    // disk by the time emit returns, as it is read with no frame between.
    player()->died.emit();
    const eng::Dict record = saved();
    expect_at_checkpoint(record);
    const eng::Dict dungeon = eng::dict_of(record, "dungeon");
    EXPECT_EQ(eng::whole(dungeon, "left"), 6);
    EXPECT_EQ(eng::whole(dungeon, "left_floor"), 1);
    EXPECT_EQ(eng::whole(dungeon, "floor"), 1);
    EXPECT_EQ(eng::whole(dungeon, "record"), 0);

    // A continue of that save, back into the pit: only the survivors come.
    game_state::dungeon_restore(dungeon);
    // Floor 0 makes the entry choose record + 1, here 0 + 1 = 1. That matches the remembered floor
    // 1, so the six survivors are used instead of a fresh ten.
    game_state::set_dungeon_floor(0);
    D* again = enter();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->monsters_to_spawn, 6);
    EXPECT_EQ(again->_monsters.size(), 6u);
    EXPECT_EQ(counter(), "剩余怪物 6");
    EXPECT_EQ(game_state::dungeon_record(), 0);
}

TEST_F(DungeonFloorTest, ClearingAFloorRaisesTheRecordOpensTheWellAndAsks) {
    D* d = enter();
    ASSERT_TRUE(d);
    remove_monsters(10);
    EXPECT_FALSE(named("ExitPortal")) << "the check runs every half second";
    // Thirty frames on top of the one in remove_monsters take the floor past its first check.
    seconds(0.5);
    EXPECT_TRUE(d->_victory);
    EXPECT_EQ(game_state::dungeon_record(), 1);
    EXPECT_EQ(game_state::dungeon_left(), 0);
    EXPECT_EQ(counter(), "本层已清空");
    // The toast says that floor 1 is cleared and that the record has risen to floor 1; the second
    // half appears only when the record really rises.
    EXPECT_EQ(player()->_toast_label.get()->get_text(), "无限地牢第1层已清空！纪录刷新为第1层");
    // Looks just for the two floor numbers, so the rest of the question may be reworded.
    EXPECT_NE(text_of("Question").find("第1层已清空"), std::string::npos);
    EXPECT_NE(text_of("Question").find("第2层"), std::string::npos);
    EXPECT_EQ(text_of("NextFloorYes"), "直接进入第2层");
    EXPECT_FALSE(named("WellCover"));
    ASSERT_TRUE(named("ExitStairs"));
    auto* exit = dynamic_cast<ScenePortal*>(named("ExitPortal"));
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->target_scene, "scenes/GreenOutskirts");
    EXPECT_EQ(exit->arrival, D::RETURN_POS);
    auto* well = dynamic_cast<DungeonDescendPortal*>(named("DescendPortal"));
    ASSERT_TRUE(well);
    EXPECT_EQ(well->floor_n, 1);
    EXPECT_EQ(well->target_scene, "scenes/DungeonFloor");
    EXPECT_EQ(well->hint, "无限地牢第1层 → 第2层（井底）");
    // Its trigger lies wholly below the floor.
    auto* shape = dynamic_cast<eng::CollisionShape3D*>(well->find_child("Shape"));
    ASSERT_TRUE(shape);
    // The centre's height plus half the box's height is the trigger's top. Were it at 0 or above,
    // a hero at the well's edge could be sent down without walking the ramp.
    EXPECT_LT(well->global_position().y + shape->shape().size.y / 2, 0.0f);

    // Staying: the prompt goes, the ways down and out stay; the check runs on quietly.
    dynamic_cast<eng::ui::Button*>(named("NextFloorNo"))->pressed.emit();
    // Long enough for further checks to run on the cleared floor; they must not bring the prompt
    // back or raise the record again.
    seconds(1.0);
    EXPECT_FALSE(named("NextFloorPrompt"));
    EXPECT_TRUE(named("DescendPortal") && named("ExitPortal"));
    EXPECT_EQ(game_state::dungeon_record(), 1);
}

TEST_F(DungeonFloorTest, ARememberedClearedFloorIsWonAtTheFirstCheckWithoutARecordToast) {
    // All four numbers are needed before entering. Floor 7 with 0 left on floor 7 resolves to no
    // monsters at all, which counts as cleared because none were asked for. With a record of 7
    // already held, the toast drops its record part.
    game_state::set_dungeon_record(7);
    game_state::set_dungeon_floor(7);
    game_state::set_dungeon_left(0);
    game_state::set_dungeon_left_floor(7);
    D* d = enter();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->_monsters.empty());
    seconds(0.5);
    EXPECT_TRUE(named("NextFloorPrompt"));
    EXPECT_TRUE(named("ExitStairs"));
    EXPECT_EQ(game_state::dungeon_record(), 7);
    EXPECT_EQ(game_state::dungeon_left(), 0);
    EXPECT_EQ(game_state::dungeon_left_floor(), 7);
    EXPECT_EQ(player()->_toast_label.get()->get_text(), "无限地牢第7层已清空！") << "not a first clear";
}

TEST_F(DungeonFloorTest, GoingDownAtOnceSavesTheNextFloorAtTheCheckpointAndBuildsIt) {
    D* d = enter();
    remove_monsters(10);
    seconds(0.5);
    // The handler sets the floor and saves before the scene changes, as the checks below run
    // without a frame between. A game closed during the change thus still continues with floor 2.
    dynamic_cast<eng::ui::Button*>(named("NextFloorYes"))->pressed.emit();
    EXPECT_EQ(game_state::dungeon_floor(), 2);
    const eng::Dict record = saved();
    expect_at_checkpoint(record);
    EXPECT_EQ(eng::whole(eng::dict_of(record, "dungeon"), "floor"), 2);
    EXPECT_EQ(eng::whole(eng::dict_of(record, "dungeon"), "record"), 1);
    // This frame brings in the new scene; the five after it let the hero settle at the entry.
    tree.step(1.0 / 60.0);
    frames(5);
    D* next = floor();
    ASSERT_TRUE(next && next != d);
    EXPECT_EQ(next->floor_n, 2);
    EXPECT_EQ(text_of("SceneName"), "无限地牢第2层");
    // The memory holds 0 left on floor 1. Floor 2 does not match it, so a full ten come; without
    // the floor number beside the count, the new floor would begin empty.
    EXPECT_EQ(next->_monsters.size(), 10u) << "the memory belonged to floor 1";
    EXPECT_FALSE(named("NextFloorPrompt"));
    EXPECT_NEAR(flat_distance(player()->global_position(), D::ENTRY_POS), 0.0f, 0.05f);
}

// Probes the same column of the room before and after the victory, since the cover is solid ground
// at height 0 until the floor is cleared, and the ramp and the well's bottom are reached only
// after it.
TEST_F(DungeonFloorTest, TheRoomLeavesTheWellTileOpenUnderItsCoverAndDecorationKeepsItsDistance) {
    D* d = enter();
    ASSERT_TRUE(d);
    const eng::PhysicsWorld* world = eng::PhysicsWorld::of(d);
    ASSERT_TRUE(world);
    // Gives the height of the first body below 1 m, or -100 when the ray meets nothing down to -6.
    const auto ground_at = [&](float x, float z) {
        eng::RayQuery q;
        q.from = {x, 1.0f, z};
        q.to = {x, -6.0f, z};
        q.filter.mask = 1;
        const auto hit = world->cast_ray(q);
        return hit ? hit->point.y : -100.0f;
    };
    EXPECT_NEAR(ground_at(6, -14), 0.0f, 1e-3f) << "the cover closes the well";
    EXPECT_NEAR(ground_at(0, 0), 0.0f, 1e-3f);
    remove_monsters(10);
    seconds(0.5);
    frames(2);
    EXPECT_NEAR(ground_at(6, -15.7f), -2.6f, 0.05f) << "the well bottom";
    // The ramp: about 0.07 above the floor at the front edge, sloping down to the back.
    EXPECT_NEAR(ground_at(6, -12.05f), 0.03f, 0.06f);
    // The ramp runs 3.4 m from the front edge at z -12 and falls 2.6 m. At z -13.7 it has covered
    // 1.7 m, half its length, so the height is -1.3.
    EXPECT_NEAR(ground_at(6, -13.7f), -2.6f * 1.7f / 3.4f, 0.1f);
    // Three metres along, the ramp is at about -2.3, hence the limit of -2.0.
    EXPECT_LT(ground_at(6, -15.0f), -2.0f);
    EXPECT_LT(ground_at(4.5f, -15.8f), -2.0f) << "no floor slab over the hole";

    // Without at least one piece of decoration the loop would pass having checked nothing.
    ASSERT_GE(d->_decor_points.size(), 1u);
    for (size_t i = 0; i < d->_decor_points.size(); ++i) {
        const glm::vec3 p = d->_decor_points[i];
        EXPECT_GE(glm::distance(p, D::ENTRY_POS), 5.0f);
        EXPECT_GE(glm::distance(p, D::EXIT_POS), 5.0f);
        EXPECT_FALSE(D::_in_well(p));
        // Going through the earlier points only compares each pair once and never a point with
        // itself.
        for (size_t j = 0; j < i; ++j) EXPECT_GE(glm::distance(p, d->_decor_points[j]), 2.5f);
    }
    // Loot dropped at the exit or the well lands outside both rectangles.
    for (const glm::vec3 want : {glm::vec3(0, 0, -14), glm::vec3(6, 0, -14)}) {
        const glm::vec3 got = drop_placement::resolve(d, want);
        EXPECT_FALSE(drop_placement::_in_avoid_zone(d, got)) << got.x << ", " << got.z;
    }
}

TEST_F(DungeonFloorTest, AFloorWhoseMonstersCannotBeBuiltIsNotWonButLetsThePlayerOut) {
    // A kind the character data lacks: the floor order is fixed, so the data is what breaks.
    eng::Dict config = npc::load_npc_config();
    // The test depends on this erase reaching the data the floor reads when it spawns, so it comes
    // before enter().
    eng::dict_of(config, "types").erase("pigeon");
    // Must exist before the scene is built, because the warning about the unknown kind is logged
    // while spawning.
    eng::log::Capture log;
    D* d = enter();
    ASSERT_TRUE(d);
    EXPECT_TRUE(log.contains("生成地牢怪物失败：未知类型 pigeon", eng::log::Level::Warning));
    seconds(0.5);
    // The check tells this floor from a remembered cleared one: ten monsters were asked for and
    // none came. It logs an error, leaves the record and the well's cover alone and gives no
    // prompt, but still opens the exit.
    EXPECT_TRUE(log.contains("第1层没有生成任何怪物", eng::log::Level::Error));
    EXPECT_EQ(game_state::dungeon_record(), 0);
    EXPECT_TRUE(named("ExitPortal")) << "never shut in";
    EXPECT_FALSE(named("DescendPortal"));
    EXPECT_TRUE(named("WellCover"));
    EXPECT_FALSE(named("NextFloorPrompt"));
}

TEST_F(DungeonFloorTest, WalkedDownTheWellToFloorTwoAndOutByTheExit) {
    enter();
    remove_monsters(10);
    seconds(0.5);
    // Declines the prompt, so that the floor change below can come only from walking into the
    // well.
    dynamic_cast<eng::ui::Button*>(named("NextFloorNo"))->pressed.emit();
    frames(2);
    Player* p = player();
    // One metre in front of the well's edge at z -12 and on its middle line, so pushing straight
    // north leads down the ramp.
    p->set_global_position({6.0f, 0.2f, -11.0f});
    const eng::Node* first = tree.current_scene();
    float lowest = 1.0f;
    // Sets the stick anew every frame for at most ten seconds, and notes the hero's height before
    // each step, while the first scene is still the current one.
    for (int i = 0; i < 60 * 10 && tree.current_scene() == first; ++i) {
        player()->touch_move = {0.0f, -1.0f};  // screen up: north, toward the back wall
        lowest = std::min(lowest, player()->global_position().y);
        tree.step(1.0 / 60.0);
    }
    for (int i = 0; i < 10; ++i) tree.step(1.0 / 60.0);
    ASSERT_NE(tree.current_scene(), first);
    // The well's bottom is at -2.6, so -1.0 can be reached only on the ramp and not on the room's
    // floor.
    EXPECT_LT(lowest, -1.0f) << "down the ramp";
    ASSERT_TRUE(floor());
    EXPECT_EQ(floor()->floor_n, 2);
    EXPECT_EQ(text_of("SceneName"), "无限地牢第2层");
    // Walking into the well must save at the checkpoint just as the prompt's button does.
    expect_at_checkpoint(saved());

    // Floor 2 cleared, the hero walks out by the exit to the outskirts' checkpoint.
    eng::clock::set_fake_ticks_msec(200000);
    for (eng::Node* n : tree.get_nodes_in_group("npc")) scene_bodies::despawn(n);
    // 36 frames, a little over the half second between two checks; unlike remove_monsters, the
    // despawning above has run no frame of its own.
    seconds(0.6);
    ASSERT_TRUE(named("ExitPortal"));
    dynamic_cast<eng::ui::Button*>(named("NextFloorNo"))->pressed.emit();
    const eng::Node* second = tree.current_scene();
    for (int i = 0; i < 60 * 10 && tree.current_scene() == second; ++i) {
        // Fetched again each frame, and never null here, because the loop ends as soon as the
        // scene is no longer floor 2.
        Player* hero = player();
        const glm::vec2 at(hero->global_position().x, hero->global_position().z);
        const glm::vec2 to(0.0f, -14.8f);
        // The stick's x and y stand for world x and z, so the difference on the ground is already
        // a stick direction. Close to the target it is not set again, as a vector of almost no
        // length has no usable direction.
        if (glm::distance(at, to) > 0.1f) hero->touch_move = glm::normalize(to - at);
        tree.step(1.0 / 60.0);
    }
    for (int i = 0; i < 10; ++i) tree.step(1.0 / 60.0);
    EXPECT_EQ(tree.current_scene_path(), "scenes/GreenOutskirts");
    auto* outside = dynamic_cast<ForestCamp*>(tree.current_scene());
    ASSERT_TRUE(outside && outside->_player.get());
    // The exit must bring the hero to its return point, the same place the saves made inside point
    // to.
    EXPECT_NEAR(flat_distance(outside->_player.get()->global_position(), D::RETURN_POS), 0.0f, 0.05f);
    EXPECT_EQ(game_state::dungeon_record(), 2);
    // Leaving by the exit does not move the floor on: it stays 2 although the record is now 2 as
    // well.
    EXPECT_EQ(game_state::dungeon_floor(), 2);
}

}  // namespace
}  // namespace game::testing
