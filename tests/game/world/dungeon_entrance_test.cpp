// The green outskirts' way down with the game's own scene and bodies: the pit cut into the
// ground, its ramp, the gatekeeper or the record stone, props moved off the hole, the stone's
// touch, and the entry portal walked into from the ramp.

#include <cmath>

#include "engine/core/json.h"
#include "engine/physics/physics_world.h"
#include "game/base/game_state.h"
#include "game/npc/npc.h"
#include "game/player/player.h"
#include "game/startup/menu_flow.h"
#include "game/store_platform/time_capsule_interact.h"
#include "game/world/dungeon_entry_portal.h"
#include "game/world/dungeon_floor.h"
#include "game/world/dungeon_record_stone.h"
#include "game/world/forest_camp.h"
#include "game/world/scene_bodies.h"
#include "world_fixture.h"

namespace game::testing {
namespace {

// Runs each test on a new game in the real outskirts scene. The helpers look the scene, hero and
// gatekeeper up again on every call, so they stay right after a scene change. A test therefore
// prepares game_state first and calls enter() after that, because the scene chooses between
// gatekeeper and stone while it is built.
class DungeonEntranceTest : public WorldTest {
protected:
    // The data root is set before the new game is prepared, so the scene and character data come
    // from the source tree.
    void SetUp() override {
        WorldTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        menu_flow::prepare_new_game(&tree, "male_a");
    }
    // The zero-length step lets the scene change take effect without game time passing; the second
    // step is a real frame, in which the guide opens and can be closed. The result is null if
    // another scene came up, so callers assert it.
    ForestCamp* enter() {
        EXPECT_TRUE(tree.change_scene_to_file("scenes/GreenOutskirts"));
        tree.step(0.0);
        tree.step(1.0 / 60.0);  // the new game's operation guide opens, and would hold every touch
        if (Player* p = player()) p->close_operation_guide();
        return dynamic_cast<ForestCamp*>(tree.current_scene());
    }
    // Null as soon as the current scene is no ForestCamp, which happens once the portal has taken
    // the hero away.
    Player* player() const {
        auto* d = dynamic_cast<ForestCamp*>(tree.current_scene());
        return d ? dynamic_cast<Player*>(d->_player.get()) : nullptr;
    }
    // Counts living gatekeepers only; one that is dead but still in the group is left out.
    std::vector<Npc*> keepers() const {
        std::vector<Npc*> out;
        for (eng::Node* n : tree.get_nodes_in_group("npc"))
            if (auto* npc = dynamic_cast<Npc*>(n); npc && npc->self_type_id() == "ghost_gatekeeper" && !npc->is_dead())
                out.push_back(npc);
        return out;
    }
    /// The height of the first static body straight down from 2 m, or -100 when none.
    float ground_at(float x, float z) const {
        const eng::PhysicsWorld* world = eng::PhysicsWorld::of(tree.current_scene());
        eng::RayQuery q;
        q.from = {x, 2.0f, z};
        q.to = {x, -6.0f, z};
        q.filter.mask = 1;
        // The hero's own body must not answer for the ground beneath it.
        if (const Player* p = player()) q.filter.exclude.push_back(p);
        const auto hit = world ? world->cast_ray(q) : std::nullopt;
        // The ray ends at -6, so -100 can't be a real hit: a hole without a floor fails the height
        // checks instead of passing as a deep one.
        return hit ? hit->point.y : -100.0f;
    }
};

TEST_F(DungeonEntranceTest, TheGatekeeperGuardsAPitWhoseHoleOnlyThePitFloorAndTheRampCarry) {
    ForestCamp* camp = enter();
    ASSERT_TRUE(camp && player());
    EXPECT_EQ(keepers().size(), 1u);
    EXPECT_FALSE(camp->find_child("DungeonRecordStone", false));
    EXPECT_TRUE(camp->find_child("DungeonStairs", false));
    auto* portal = dynamic_cast<DungeonEntryPortal*>(camp->find_child("DungeonEntryPortal", false));
    ASSERT_TRUE(portal);
    EXPECT_EQ(portal->target_scene, "scenes/DungeonFloor");
    EXPECT_EQ(portal->arrival, DungeonFloor::ENTRY_POS);
    EXPECT_TRUE(camp->find_child("TimeCapsuleTrigger", false));

    struct Probe {
        float x, z, want, tol;
        const char* what;
    };
    // The hole lies between x 47 and 51 and z -44 and -40, centred on (49, -42). Flat ground must
    // match to a millimetre. The ramp falls southward about 1.0 m over 1.9 m, from -0.2 at z -43.6
    // to -1.2 at z -41.7, so its probes allow 0.15.
    const Probe probes[] = {
        {47.0f, -42.0f, 0.0f, 1e-3f, "west of the hole"},      {51.0f, -42.0f, 0.0f, 1e-3f, "east of the hole"},
        {49.0f, -44.0f, 0.0f, 1e-3f, "north of the hole"},     {49.0f, -40.0f, 0.0f, 1e-3f, "south of the hole"},
        {0.0f, 0.0f, 0.0f, 1e-3f, "the middle of the scene"},  {47.6f, -40.6f, -1.4f, 1e-3f, "the pit floor in a corner"},
        {49.0f, -43.6f, -0.2f, 0.15f, "the ramp's high end"},  {49.0f, -41.7f, -1.2f, 0.15f, "the ramp's low end"},
    };
    for (const Probe& p : probes) EXPECT_NEAR(ground_at(p.x, p.z), p.want, p.tol) << p.what;
}

TEST_F(DungeonEntranceTest, ASlainGatekeeperLeavesTheRecordStoneThatOpensWithinTwoPointTwoMetres) {
    // Must come before enter(): the slain mark decides that the stone is built instead of the
    // gatekeeper.
    game_state::register_slain("ghost_gatekeeper");
    ForestCamp* camp = enter();
    ASSERT_TRUE(camp && player());
    EXPECT_TRUE(keepers().empty());
    EXPECT_TRUE(game_state::is_slain("ghost_gatekeeper"));
    auto* stone = dynamic_cast<DungeonRecordStone*>(camp->find_child("DungeonRecordStone", false));
    ASSERT_TRUE(stone);
    EXPECT_EQ(stone->player.get(), player());
    EXPECT_EQ(DungeonRecordStone::topic_key(), "offer");
    EXPECT_TRUE(camp->find_child("DungeonEntryPortal", false)) << "the way down stays";

    const glm::vec3 post = ForestCamp::DUNGEON_GATEKEEPER_POS;
    // Puts the stone back on the post too, so the distance is exactly d along x, then runs one
    // frame for the touch check.
    const auto stand = [&](float d) {
        player()->set_global_position(post + glm::vec3(d, 0.0f, 0.0f));
        stone->set_global_position(post);
        tree.step(1.0 / 60.0);
    };
    stand(2.21f);
    EXPECT_TRUE(stone->_armed) << "beyond the touch";
    // The limit itself counts as a touch: 2.21 m leaves the stone armed, 2.2 m fires it.
    stand(2.2f);
    EXPECT_FALSE(stone->_armed) << "the topic opened at 2.2 m";
    EXPECT_TRUE(player()->_quest_dialog_open) << "the gatekeeper's topic shows";
    // Closing the dialog does not re-arm the stone. At 1.0 m it is still disarmed, and stepping
    // out to 2.3 m arms it again.
    player()->set_quest_dialog_open(false);
    stand(1.0f);
    EXPECT_FALSE(stone->_armed) << "standing by does not open it again";
    stand(2.3f);
    EXPECT_TRUE(stone->_armed) << "re-armed once farther than 2.2 m";
}

TEST_F(DungeonEntranceTest, PropsOverTheHoleMoveToItsRimAndCharactersStay) {
    ForestCamp* camp = enter();
    ASSERT_TRUE(camp);
    // The sweep runs before the way down is built; here it stands already, so it is set aside.
    for (const char* built : {"DungeonPit", "DungeonStairs", "DungeonStairsRamp", "DungeonEntryPortal"})
        if (eng::Node* n = camp->find_child(built, false)) camp->remove_child(n).reset();
    // This prop lies east of the hole's centre yet goes to the west rim, 3 m out at x 46, and the
    // second goes east to x 52 although it lay west. The side does not follow from where a prop
    // lay. Its height of 0.3 is kept.
    auto* prop = camp->make_child<eng::Node3D>("Prop");
    prop->set_global_position({49.5f, 0.3f, -41.0f});
    auto* second = camp->make_child<eng::Node3D>("Prop2");
    second->set_global_position({48.0f, 0.0f, -42.5f});
    // Stands the gatekeeper on the very centre of the hole, where a prop would surely be moved.
    Npc* keeper = keepers().front();
    keeper->set_global_position({49.0f, 0.0f, -42.0f});
    camp->_relocate_pit_strays();
    EXPECT_NEAR(glm::distance(prop->global_position(), glm::vec3(46.0f, 0.3f, -42.0f)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(second->global_position(), glm::vec3(52.0f, 0.0f, -42.0f)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(keeper->global_position(), glm::vec3(49.0f, 0.0f, -42.0f)), 0.0f, 1e-4f);
}

TEST_F(DungeonEntranceTest, WalkedDownTheRampIntoThePitTheHeroEntersTheFloorAfterTheRecord) {
    // With a record of 7 the entry must lead to floor 8.
    game_state::set_dungeon_record(7);
    ForestCamp* camp = enter();
    ASSERT_TRUE(camp && player());
    // A gatekeeper near the pit could stop the hero on the way; the loop below clears the group
    // again every frame.
    for (Npc* k : keepers()) scene_bodies::despawn(k);
    // Three metres north of the hole's edge at z -44, in line with the ramp's high end.
    player()->set_global_position({49.0f, 0.2f, -47.0f});
    const eng::Node* start = tree.current_scene();
    float lowest = 1.0f;
    // Gives up after 600 frames, ten seconds of game time, so a blocked hero fails the checks
    // below instead of hanging the test.
    for (int i = 0; i < 60 * 10 && tree.current_scene() == start; ++i) {
        player()->touch_move = {0.0f, 1.0f};  // screen down: south, down the ramp
        lowest = std::min(lowest, player()->global_position().y);
        for (eng::Node* n : tree.get_nodes_in_group("npc")) scene_bodies::despawn(n);
        tree.step(1.0 / 60.0);
    }
    for (int i = 0; i < 5; ++i) tree.step(1.0 / 60.0);
    // The pit floor is at -1.4, so passing -0.8 shows that the hero was well down the ramp before
    // the portal took him, not caught at the rim.
    EXPECT_LT(lowest, -0.8f) << "down the ramp";
    ASSERT_EQ(tree.current_scene_path(), "scenes/DungeonFloor");
    auto* floor = dynamic_cast<DungeonFloor*>(tree.current_scene());
    ASSERT_TRUE(floor);
    EXPECT_EQ(floor->floor_n, 8);
    // A missing save reads as an empty record, which fails the checks below.
    const eng::Dict record =
        eng::json::parse(eng::files::read_file(eng::paths::user_dir() + "/save.json").value_or("{}")).value.as_dict();
    // The hero is already inside the dungeon, but the save names the outskirts and their
    // checkpoint, with floor 8 kept beside it.
    EXPECT_EQ(eng::text(record, "scene"), "scenes/GreenOutskirts");
    EXPECT_EQ(eng::whole(eng::dict_of(record, "dungeon"), "floor"), 8);
    const eng::Array p = eng::array_of(eng::dict_of(record, "player"), "position");
    ASSERT_EQ(p.size(), 3);
    EXPECT_NEAR(p[0].as_real(), 44.0, 1e-4);
    EXPECT_NEAR(p[2].as_real(), -31.5, 1e-4);
}

}  // namespace
}  // namespace game::testing
