// The town's people as bodies in a running world: refugees with their quest givers,
// citizens at their doors with their touch trigger, the three ways a citizen leaves, and
// the one companion, citizen or apprentice knight, who follows the player everywhere.
#include <gtest/gtest.h>

#include <cmath>

#include "game/base/game_state.h"
#include "game/citizens/apprentice_knight_spawner.h"
#include "game/citizens/citizen_interact.h"
#include "game/citizens/citizen_system.h"
#include "game/citizens/citizen_team.h"
#include "game/citizens/refugee_system.h"
#include "game/npc/npc.h"
#include "game/quests/quest_giver.h"
#include "game/town_bodies/building_body.h"
#include "support/player_fixture.h"
#include "tests/game/citizens/citizen_fixture.h"

namespace {

namespace citizens = game::citizen_system;
namespace team = game::citizen_team;
namespace knight = game::apprentice_knight_spawner;
namespace refugees = game::refugee_system;
using game::BuildState;
using game::Npc;

// quest_system is reached through free functions and lives outside the tree, so it is reset on
// both sides of a test. BuildState is a node in the tree, so town() works only after SetUp has
// added it. The world owns player; the raw pointer is good for as long as the world keeps that
// node.
class CitizenWorldTest : public testing_support::PlayerTest {
protected:
    CitizenPlayerFake* player = nullptr;

    void SetUp() override {
        PlayerTest::SetUp();
        tree.add_shared_node(std::make_unique<BuildState>());
        game::quest_system::reset();
        player = world->add_child(std::make_unique<CitizenPlayerFake>());
        town().set_city(WORLD_SCENE);
    }
    void TearDown() override {
        game::quest_system::reset();
        PlayerTest::TearDown();
    }
    BuildState& town() { return game::build_state_ref::get_state(&tree); }

    /// A citizen recorded in the world's scene, in a bed of the house.
    eng::Dict citizen(const std::string& name, const std::string& house, int64_t bed = -1, const char* scene = WORLD_SCENE) {
        eng::Dict c = town().add_citizen(eng::Dict{{"name", name}, {"template", "refugee_grocer"}, {"level", 3},
                                                   {"profession", "grocer"}, {"scene", scene}});
        const std::string uid = eng::text(c, "uid");
        // With no bed given, occupy_bed picks one, and the house and index it returns are copied
        // into the record. A given bed is written straight into the house's list with no check
        // that it is free, so the test has to name an empty one.
        if (bed < 0) {
            const eng::Dict got = town().occupy_bed(uid, house);
            c.set("house_uid", eng::text(got, "house_uid"));
            c.set("bed_index", eng::whole(got, "bed_index"));
        } else {
            eng::array_of(town().get_placed(house), "beds")[bed] = uid;
            c.set("house_uid", house);
            c.set("bed_index", bed);
        }
        return c;
    }
    Npc* body_of(const std::string& uid) { return dynamic_cast<Npc*>(team::live_citizen(&tree, uid)); }
    static double flat(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
};

TEST_F(CitizenWorldTest, RefugeesOfAMainCityStandWithTheirQuestGiversAndARecruitedOneIsGone) {
    refugees::ensure_pool(&tree, "GreenCity", 1);
    // Marked before the spawn, so that two of the city's three slots get a body.
    town().refugee_pool.get("refugee_GreenCity#2").as_dict().set("recruited", true);
    refugees::spawn_for_scene(world, player, "GreenCity");
    refugees::spawn_for_scene(world, player, "ForestCamp");  // not a city: nothing

    std::vector<Npc*> found;
    for (eng::Node* n : tree.get_nodes_in_group("npc"))
        if (auto* npc = dynamic_cast<Npc*>(n)) found.push_back(npc);
    ASSERT_EQ(found.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const std::string key = refugees::slot_key("GreenCity", i);
        Npc* npc = found[i];
        EXPECT_EQ(npc->get_meta("refugee_slot").as_text(), key);
        EXPECT_EQ(npc->level, 1);
        EXPECT_TRUE(npc->no_equip_drop);
        EXPECT_EQ(flat(npc->global_position(), refugees::CITIES[0].anchors[i]), 0.0);
        auto* giver = dynamic_cast<game::QuestGiver*>(npc->find_child("QuestGiver", false));
        ASSERT_NE(giver, nullptr);
        EXPECT_EQ(giver->giver_id, key);
        EXPECT_EQ(game::quest_system::giver_of(key), key) << "registered on entry";
    }

    // Recruiting removes the refugee's body and places the citizen at its door.
    eng::NodeRef<Npc> first(found[0]);
    // This is the one house in town, so the recruited citizen's bed is in it and the new body is
    // expected at its door.
    const std::string house = place_house(town(), WORLD_SCENE, {10.0f, 0.0f, 10.0f});
    finish_chain(&tree, "refugee_GreenCity#0", game::quest_system::State::DONE);
    const eng::Dict done = refugees::recruit(&tree, "refugee_GreenCity#0", player);
    ASSERT_TRUE(eng::flag(done, "ok")) << eng::text(done, "reason");
    // After this step the refugee's node is gone. found[0] would dangle by now, while the NodeRef
    // made from it reads null.
    step();
    EXPECT_EQ(first.get(), nullptr);
    Npc* c = body_of(eng::text(done, "uid"));
    ASSERT_NE(c, nullptr);
    EXPECT_NEAR(flat(c->global_position(), citizens::door_world_pos(&tree, house)), 0.0, 1e-4);
}

TEST_F(CitizenWorldTest, StandPointsFollowTheDoorTurnedByTheHouseAndPairUpOutward) {
    // The door lies 2.2 m from the middle of the house, toward +z when the house is not turned. A
    // quarter turn swings that to +x: 10 + 2.2 = 12.2, with z back at 0.
    const std::string turned = place_house(town(), WORLD_SCENE, {10.0f, 0.0f, 0.0f}, M_PI / 2);
    const std::string straight = place_house(town(), WORLD_SCENE, {10.0f, 0.0f, 10.0f});
    const glm::vec3 door = citizens::door_world_pos(&tree, turned);
    EXPECT_NEAR(door.x, 12.2, 1e-4);
    EXPECT_NEAR(door.y, 0.1, 1e-4);
    EXPECT_NEAR(door.z, 0.0, 1e-4);
    // Bed 0 stands at the door itself. Beds 1 and 2 stand 1.6 m to either side of it, beds 3 and 4
    // stand 3.2 m to either side and 1.1 m further out, at 12.2 + 1.1 = 13.3.
    const glm::vec3 expected[] = {{10.0f, 0.1f, 12.2f}, {11.6f, 0.1f, 12.2f}, {8.4f, 0.1f, 12.2f}, {13.2f, 0.1f, 13.3f}, {6.8f, 0.1f, 13.3f}};
    for (int bed = 0; bed < 5; ++bed) {
        const glm::vec3 p = citizens::stand_world_pos(&tree, straight, bed);
        EXPECT_NEAR(glm::length(p - expected[bed]), 0.0, 1e-4) << "bed " << bed;
    }
    // A quarter turn sends bed 1 toward -z.
    EXPECT_LT(citizens::stand_world_pos(&tree, turned, 1).z, door.z - 1.0f);
    // An unknown house gives the same fixed point for both beds, so no sideways offset is added to
    // it.
    for (int bed : {0, 1}) EXPECT_EQ(citizens::stand_world_pos(&tree, "b_404", bed), glm::vec3(0.0f, 0.1f, 0.0f));
}

TEST_F(CitizenWorldTest, SceneEntryPlacesEachCitizenOnceAtItsBedAndABedChangeMovesAllButTheCompanion) {
    const std::string house = place_house(town(), WORLD_SCENE, {10.0f, 0.0f, 10.0f}, 0.0, "house_large");
    const std::string other = place_house(town(), WORLD_SCENE, {-10.0f, 0.0f, 10.0f}, 0.0, "house_large");
    const std::string a = eng::text(citizen("阿桂", house, 2), "uid");
    const std::string b = eng::text(citizen("小铁", house, 0), "uid");
    citizen("远客", house, 1, "scenes/MapleCity");

    // Three citizens sleep in this house, but the scene in the record decides who gets a body, and
    // 远客 is recorded in another one. The return value holds the bodies made by this call, so a
    // repeat returns none.
    EXPECT_EQ(citizens::rebuild_for_scene(world, player, WORLD_SCENE).size(), 2u);
    EXPECT_TRUE(citizens::rebuild_for_scene(world, player, WORLD_SCENE).empty()) << "no second body";
    Npc* body = body_of(a);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->global_position(), citizens::stand_world_pos(&tree, house, 2));
    EXPECT_EQ(body->level, 3);
    EXPECT_TRUE(body->_is_citizen);
    EXPECT_NE(body->find_child(game::CitizenInteract::NODE_NAME, false), nullptr);

    // relocate_citizen takes the target from the record, so the new bed has to be written there
    // first. It returns false when it moves nobody, as for an unknown uid or for the companion.
    ASSERT_TRUE(eng::flag(town().move_citizen_bed(a, other, 3), "ok"));
    EXPECT_TRUE(citizens::relocate_citizen(&tree, a));
    EXPECT_EQ(body->global_position(), citizens::stand_world_pos(&tree, other, 3));
    EXPECT_FALSE(citizens::relocate_citizen(&tree, "c_404"));
    ASSERT_TRUE(eng::flag(team::team(&tree, b, nullptr), "ok"));
    const glm::vec3 stays = body_of(b)->global_position();
    ASSERT_TRUE(eng::flag(town().move_citizen_bed(b, other, 0), "ok"));
    EXPECT_FALSE(citizens::relocate_citizen(&tree, b)) << "the companion stays at the player's side";
    EXPECT_EQ(body_of(b)->global_position(), stays);
}

// The trigger fires when the player is within reach and is then spent until the player has been
// seen out of reach. It looks at the distance during steps, so every jump that should count needs
// a step after it; a jump away and back with no step between them would go unseen.
TEST_F(CitizenWorldTest, TheTriggerOpensTheCardOncePerApproach) {
    const std::string house = place_house(town(), WORLD_SCENE, {0.0f, 0.0f, 0.0f});
    const std::string uid = eng::text(citizen("阿桂", house), "uid");
    player->set_global_position({0.0f, 0.0f, 3.0f});  // 0.8 m from the door at z 2.2
    citizens::rebuild_for_scene(world, player, WORLD_SCENE);
    step();
    EXPECT_EQ(player->opened, std::vector<std::string>{uid}) << "made within reach, it fires on its first step";
    step(3);
    EXPECT_EQ(player->opened.size(), 1u);
    player->set_global_position({0.0f, 0.0f, 9.0f});
    step();
    player->set_global_position({0.0f, 0.0f, 3.0f});
    // Coming within reach while a screen is open shows no card and still uses up the approach, so
    // closing the screen on the spot does not bring the card up late.
    player->screen_open = true;
    step();
    EXPECT_EQ(player->opened.size(), 1u) << "not while a screen is open";
    player->screen_open = false;
    step();
    EXPECT_EQ(player->opened.size(), 1u) << "disarmed until the player has walked away";
    player->set_global_position({0.0f, 0.0f, 9.0f});
    step();
    player->set_global_position({0.0f, 0.0f, 3.0f});
    step();
    EXPECT_EQ(player->opened.size(), 2u);
}

TEST_F(CitizenWorldTest, EachEndOfACitizenTakesWhatItShould) {
    const std::string house = place_house(town(), WORLD_SCENE, {10.0f, 0.0f, 10.0f}, 0.0, "house_large");
    const std::string one_bed = place_house(town(), WORLD_SCENE, {-10.0f, 0.0f, 10.0f});
    const std::string a = eng::text(citizen("阿桂", house), "uid");
    const std::string b = eng::text(citizen("小铁", house), "uid");
    const std::string c = eng::text(citizen("阿禾", one_bed), "uid");
    const std::string far = eng::text(citizen("远客", house, -1, "scenes/MapleCity"), "uid");
    // The store holds 3 + 2 + 1 = 6 pieces. The exile of 阿桂 takes that maker's 3 and leaves 3;
    // clearing the city later takes the 2 of 小铁 and leaves the ore.
    town().store_add("herb", {}, 3, a);
    town().store_add("herb", {}, 2, b);
    town().store_add("ore", {}, 1);
    citizens::rebuild_for_scene(world, player, WORLD_SCENE);
    ASSERT_TRUE(eng::flag(team::team(&tree, a, nullptr), "ok"));

    // Exile of the companion: record, slot, its stacks and its body go.
    const eng::Dict exiled = citizens::exile_citizen(&tree, a, player);
    EXPECT_EQ(eng::text(exiled, "uid"), a);
    EXPECT_TRUE(town().team_slot.empty());
    EXPECT_EQ(town().store_count(), 3);
    EXPECT_EQ(player->notices.back(), "城民 阿桂 已被流放");
    step();
    EXPECT_EQ(body_of(a), nullptr);

    // Death: the bed is freed, the store kept, nobody returns.
    Npc* dying = body_of(c);
    ASSERT_NE(dying, nullptr);
    // The record and the bed are checked with no step in between, so the death has to reach the
    // town within this call. bed_free is then 1 because the house has a single bed.
    dying->_die();
    EXPECT_TRUE(town().citizen_by_uid(c).empty());
    EXPECT_EQ(town().bed_free(one_bed), 1);
    EXPECT_EQ(player->notices.back(), "城民 阿禾 阵亡，腾出了床位");

    // The whole city: its one citizen left goes, the other city's stays.
    EXPECT_EQ(citizens::exile_citizens_in_scene(&tree, WORLD_SCENE, player), 1);
    EXPECT_EQ(town().store_count(), 1) << "only the ore without a maker is left";
    EXPECT_FALSE(town().citizen_by_uid(far).empty());
    EXPECT_EQ(player->notices.back(), "城池回收，1 位城民已被流放");
    EXPECT_TRUE(citizens::exile_citizen(&tree, "c_404", player).empty());
}

TEST_F(CitizenWorldTest, ALostHouseSendsItsCitizensBackAsRefugeesWhileTheirCityHasRoom) {
    const std::string house = place_house(town(), WORLD_SCENE, {10.0f, 0.0f, 10.0f}, 0.0, "house_large");
    citizen("小铁", house);
    // Removed last in the list first, 阿桂 takes the free slot.
    eng::Dict last = citizen("阿桂", house);
    // Level and gear go onto the shared record before the house is lost. They are the marks by
    // which the same person is known again, first as a refugee and then as a citizen.
    last.set("level", 9);
    last.set("gear_pool", eng::Array{eng::Dict{{"type", "sword"}, {"level", 1}, {"attack", 5}}});
    citizens::rebuild_for_scene(world, player, WORLD_SCENE);
    // Two slots of the green city hold waiting refugees, the third one is free.
    refugees::ensure_pool(&tree, "GreenCity", 1);
    // Two citizens are about to lose their beds and this opens one slot, so one of them turns
    // refugee and the other leaves for good.
    town().refugee_pool.erase("refugee_GreenCity#1");

    // Citizens are taken from the end of the list, so 阿桂, added second, gets the slot. The call
    // empties the beds but leaves the house on record with all 4 of them free, and the recruit
    // further down can move in again.
    const eng::Array removed = citizens::dismiss_house(&tree, house, player);
    EXPECT_EQ(removed.size(), 2);
    EXPECT_TRUE(town().citizens.empty());
    EXPECT_EQ(town().bed_free(house), 4);
    // The new refugee starts unrecruited with a chain of three stages and is registered as a quest
    // giver by the dismissal itself, with no scene entry in between.
    const eng::Dict back = town().refugee_pool.get("refugee_GreenCity#1").as_dict();
    EXPECT_FALSE(eng::flag(back, "recruited"));
    EXPECT_EQ(eng::array_of(eng::dict_of(back, "quest"), "stages").size(), 3);
    EXPECT_EQ(game::quest_system::giver_of("refugee_GreenCity#1"), "refugee_GreenCity#1");
    ASSERT_EQ(player->notices.size(), 2u);
    EXPECT_EQ(player->notices[0], "房屋已拆，1 位城民回到主城成为流民");
    EXPECT_EQ(player->notices[1], "1 位城民无处安置，已离开城池");
    step();
    EXPECT_TRUE(team::live_citizen(&tree, eng::text(removed[0].as_dict(), "uid")) == nullptr);

    // It comes back with its level and its gear, and brings them into the town again.
    EXPECT_EQ(eng::whole(back, "level"), 9);
    EXPECT_EQ(eng::array_of(back, "gear_pool").size(), 1);
    town().set_city(WORLD_SCENE);
    finish_chain(&tree, "refugee_GreenCity#1", game::quest_system::State::DONE);
    const eng::Dict again = refugees::recruit(&tree, "refugee_GreenCity#1", player);
    ASSERT_TRUE(eng::flag(again, "ok")) << eng::text(again, "reason");
    EXPECT_EQ(eng::whole(eng::dict_of(again, "citizen"), "level"), eng::whole(back, "level"));
    EXPECT_EQ(eng::array_of(eng::dict_of(again, "citizen"), "gear_pool"), eng::array_of(back, "gear_pool"));
}

TEST_F(CitizenWorldTest, OneCompanionAtATimeAndItComesAlongIntoTheNextScene) {
    const std::string house = place_house(town(), WORLD_SCENE, {10.0f, 0.0f, 10.0f}, 0.0, "house_large");
    const std::string a = eng::text(citizen("阿桂", house), "uid");
    const std::string b = eng::text(citizen("小铁", house), "uid");

    EXPECT_TRUE(eng::flag(team::can_team(&tree, a), "ok"));
    EXPECT_TRUE(eng::flag(team::team(&tree, a, nullptr), "ok"));
    const eng::Dict busy = team::team(&tree, b, player);
    EXPECT_FALSE(eng::flag(busy, "ok"));
    EXPECT_NE(eng::text(busy, "reason").find("请先解散前一队"), std::string::npos);
    EXPECT_NE(eng::text(busy, "reason").find("阿桂"), std::string::npos);
    EXPECT_EQ(town().team_slot, a);
    // The unknown uid is reported as gone although 阿桂 holds the slot, so that check comes before
    // the one for a busy slot.
    EXPECT_EQ(eng::text(team::team(&tree, "c_404", nullptr), "reason"), team::REASON_GONE);

    // The next scene: the companion stands 1.6 m ahead of the player and follows.
    player->set_global_position({0.0f, 0.0f, 30.0f});
    // No body has been made for 阿桂 so far, so this call builds it from the slot. Ahead of the
    // player is -z here: 30 − 1.6 = 28.4.
    team::spawn_if_teamed(world, player);
    Npc* follower = body_of(a);
    ASSERT_NE(follower, nullptr);
    EXPECT_NEAR(glm::length(follower->global_position() - glm::vec3(0.0f, 0.0f, 28.4f)), 0.0, 1e-4);
    EXPECT_TRUE(follower->follow_enabled);
    EXPECT_TRUE(game::game_state::get_unique_state("citizen_" + a).empty()) << "a citizen's teaming lives in the slot alone";
    EXPECT_EQ(citizens::rebuild_for_scene(world, player, WORLD_SCENE).size(), 1u) << "only the other citizen";
    // The jump leaves the follower 40 − 28.4 = 11.6 m behind, and it has six seconds to close in
    // to less than 3.3 m.
    player->set_global_position({0.0f, 0.0f, 40.0f});
    run_for(6.0);
    EXPECT_LT(flat(follower->global_position(), player->global_position()), 3.3);

    EXPECT_TRUE(eng::flag(team::disband(&tree, player), "ok"));
    EXPECT_FALSE(follower->follow_enabled);
    EXPECT_EQ(eng::text(team::disband(&tree, player), "reason"), team::REASON_NO_TEAM);
    EXPECT_TRUE(eng::flag(team::can_team(&tree, b), "ok"));

    // A slot outliving its citizen is emptied on the next entry; the label says who left.
    town().team_slot = "c_77";
    EXPECT_EQ(team::teammate_label(&tree, "c_77"), "已离开的队友");
    team::spawn_if_teamed(world, player);
    EXPECT_TRUE(town().team_slot.empty());

    // The knight's stored flag alone makes him the companion.
    game::game_state::set_unique_state("apprentice_knight", eng::Dict{{"teamed", true}, {"level", 15}});
    // The slot was emptied just before, so this answer comes from the knight's stored state. Slot
    // and flag share one place: while the flag is set, a citizen cannot be teamed either.
    EXPECT_EQ(team::effective_teamed_uid(&tree), "apprentice_knight");
    EXPECT_NE(eng::text(team::can_team(&tree, a), "reason").find("见习骑士"), std::string::npos);
}

TEST_F(CitizenWorldTest, AGuardWithNothingToFightGoesToTheWallUnderAttack) {
    const std::string home = place_house(town(), WORLD_SCENE, {0.0f, 0.0f, 0.0f});
    eng::Dict record = citizen("阿铁", home);
    // The record is a shared handle, so these writes reach the town. They have to come before the
    // rebuild, which gives the body its guard role from the record.
    record.set("is_guard", true);
    record.set("profession", "guard");
    citizens::rebuild_for_scene(world, player, WORLD_SCENE);
    Npc* guard = body_of(eng::text(record, "uid"));
    ASSERT_NE(guard, nullptr);
    ASSERT_TRUE(guard->_is_guard);
    auto* wall = world->add_child(std::make_unique<game::BuildingBody>());
    wall->setup("b_wall", "wall_stone", 1200.0, nullptr);
    wall->set_global_position({20.0f, 1.0f, 0.0f});
    step();
    const double before = flat(guard->global_position(), wall->global_position());
    // The wall is hit on every thirtieth step, 8 hits of 5 in all, so it goes on being under
    // attack while the guard is on the way.
    for (int i = 0; i < 240; ++i) {
        if (i % 30 == 0) wall->take_damage(5.0);
        step();
    }
    EXPECT_LT(flat(guard->global_position(), wall->global_position()), before - 3.0) << "the guard went to defend it";
}

TEST_F(CitizenWorldTest, TheTeamedKnightComesAlongAndDiesALevelLowerUnteamedAndSlain) {
    EXPECT_FALSE(knight::knight_teamed());
    knight::spawn_if_teamed(world, player);
    EXPECT_EQ(knight::live_knight(&tree), nullptr) << "unteamed: found only at home";

    game::game_state::set_unique_state("apprentice_knight", eng::Dict{{"teamed", true}, {"level", 15}, {"hp", 500.0}});
    EXPECT_TRUE(team::knight_teamed());
    player->set_global_position({5.0f, 0.0f, 5.0f});
    knight::spawn_if_teamed(world, player);
    // The second call finds the knight already in the world and adds nothing, which the count of
    // npc bodies confirms.
    knight::spawn_if_teamed(world, player);
    auto* k = dynamic_cast<Npc*>(knight::live_knight(&tree));
    ASSERT_NE(k, nullptr);
    int knights = 0;
    for (eng::Node* n : tree.get_nodes_in_group("npc")) knights += dynamic_cast<Npc*>(n) ? 1 : 0;
    EXPECT_EQ(knights, 1);
    EXPECT_EQ(k->level, 15);
    EXPECT_TRUE(k->follow_enabled);
    EXPECT_NEAR(flat(k->global_position(), player->global_position()), 1.6, 1e-4);
    auto* giver = dynamic_cast<game::QuestGiver*>(k->find_child("QuestGiver", false));
    ASSERT_NE(giver, nullptr);
    EXPECT_EQ(giver->giver_id, "apprentice_knight");

    // The player jumps 40 m away. Two steps are too few to walk that far, so the knight has to be
    // moved there at once.
    player->set_global_position({5.0f, 0.0f, 45.0f});
    step(2);
    EXPECT_LT(flat(k->global_position(), player->global_position()), 3.0) << "set down beside the player from 40 m";

    // With the slot filled as well as the stored flag, the death has two places to clear, and both
    // are checked.
    town().team_slot = "apprentice_knight";
    // Read before _die(), while the knight is still level 15. The health stored by the death has
    // to reach this value, with half a point allowed.
    const double full = k->_total_max_hp();
    k->_die();
    const eng::Dict stored = game::game_state::get_unique_state("apprentice_knight");
    EXPECT_EQ(eng::whole(stored, "level"), 14);
    EXPECT_FALSE(eng::flag(stored, "teamed"));
    EXPECT_GE(eng::num(stored, "hp"), full - 0.5);
    EXPECT_TRUE(game::game_state::is_slain("apprentice_knight"));
    EXPECT_TRUE(town().team_slot.empty());
    knight::spawn_if_teamed(world, player);

    // The first call brings the slain knight back, so the second finds nobody to revive and
    // returns false.
    EXPECT_TRUE(knight::revive_knight_anywhere());
    EXPECT_FALSE(knight::revive_knight_anywhere());
}

}  // namespace
