// Slain unique characters brought back by the revival: which marks each scope clears, what
// the count says, and who stands at their post again, with the game's own scenes and bodies.

#include "engine/ui/label.h"
#include "game/base/game_state.h"
#include "game/npc/npc.h"
#include "game/npc/npc_config.h"
#include "game/player/player.h"
#include "game/startup/menu_flow.h"
#include "game/world/forest_camp.h"
#include "world_fixture.h"

namespace game::testing {
namespace {

// Slain marks are set in game_state, a shipped scene is opened, and the revival is then judged
// three ways: by the count it returns, by the marks still registered, and by the living bodies in
// the npc group. The tests mark a character before entering its scene, so that it starts out
// absent and its later presence is the revival's doing. The first test compares the table of
// unique types with the character data, and the last reaches the revival through an inventory item
// instead of a direct call.
class UniqueRevivalTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Has to follow the base SetUp, which switches to a data root of the test's own; in the
        // other order the shipped scenes and character data would not be found.
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        menu_flow::prepare_new_game(&tree, "male_a");
    }
    // A failed scene change does not stop the test here, and a root of another class gives null,
    // so callers assert the pointer before using it.
    ForestCamp* enter(const std::string& scene) {
        EXPECT_TRUE(tree.change_scene_to_file("scenes/" + scene));
        tree.step(0.0);
        return dynamic_cast<ForestCamp*>(tree.current_scene());
    }
    // Dead bodies still in the group are left out, so 1 means a single living character and a
    // double revival would show as 2.
    int standing(std::string_view type) const {
        int n = 0;
        for (eng::Node* node : tree.get_nodes_in_group("npc"))
            if (auto* npc = dynamic_cast<Npc*>(node); npc && npc->self_type_id() == type && !npc->is_dead()) ++n;
        return n;
    }
    static void mark(std::initializer_list<const char*> types) {
        for (const char* t : types) game_state::register_slain(t);
    }
};

TEST_F(UniqueRevivalTest, TheTableIsExactlyTheTypesTheCharacterDataFlagsUnique) {
    const eng::Dict defs = ForestCamp::unique_npc_defs();
    EXPECT_EQ(defs.size(), 14);
    EXPECT_EQ(eng::text(defs, "ghost_gatekeeper"), "GreenOutskirts");
    EXPECT_EQ(eng::text(defs, "frost_city_lord"), "FrostCity");
    int flagged = 0;
    for (const auto& [id, entry] : eng::dict_of(npc::load_npc_config(), "types"))
        if (entry.is_dict() && eng::flag(entry.as_dict(), "unique")) {
            ++flagged;
            EXPECT_TRUE(defs.has(id)) << id.as_text();
        }
    // Each flagged type is in the table and both sides number 14, which leaves no room for a table
    // entry the data does not flag.
    EXPECT_EQ(flagged, 14);
}

TEST_F(UniqueRevivalTest, TheSceneScopeBringsBackThisScenesResidentsAndTheAllScopeClearsEveryMark) {
    mark({"pet_keeper", "auctioneer", "blacksmith", "green_city_lord"});
    ForestCamp* city = enter("GreenCity");
    ASSERT_TRUE(city);
    for (const char* t : {"pet_keeper", "auctioneer", "blacksmith", "green_city_lord"}) EXPECT_EQ(standing(t), 0) << t;
    EXPECT_EQ(city->revive_unique_npcs(false), 4);
    for (const char* t : {"pet_keeper", "auctioneer", "blacksmith", "green_city_lord"}) {
        EXPECT_EQ(standing(t), 1) << t;
        EXPECT_FALSE(game_state::is_slain(t)) << t;
    }
    EXPECT_EQ(city->revive_unique_npcs(false), 0) << "nothing left to revive";

    mark({"maple_city_lord"});
    EXPECT_EQ(city->revive_unique_npcs(false), 0);
    EXPECT_TRUE(game_state::is_slain("maple_city_lord")) << "another scene's mark stays";
    EXPECT_EQ(standing("maple_city_lord"), 0);

    // The maple lord's mark is still set from the step above, so the wide scope finds 1 + 3 = 4.
    // The count is of marks cleared, not bodies placed: even a type unknown to the table adds one.
    mark({"hunter", "apprentice_knight", "no_such_type"});
    EXPECT_EQ(city->revive_unique_npcs(true), 4) << "the maple lord, the hunter, the knight and the stray mark";
    EXPECT_TRUE(game_state::slain_list().empty());
    EXPECT_EQ(standing("hunter"), 0) << "placed only in its own scene";
    EXPECT_EQ(standing("apprentice_knight"), 0);
    EXPECT_EQ(standing("maple_city_lord"), 0);
}

TEST_F(UniqueRevivalTest, TheGatekeeperRevivedInTheOutskirtsTakesTheRecordStonesPlace) {
    mark({"ghost_gatekeeper"});
    ForestCamp* outskirts = enter("GreenOutskirts");
    ASSERT_TRUE(outskirts);
    EXPECT_EQ(standing("ghost_gatekeeper"), 0);
    // Asserted beforehand, because the stone's absence after the revival would prove nothing if it
    // had never stood here.
    ASSERT_TRUE(outskirts->find_child("DungeonRecordStone", false));
    EXPECT_EQ(outskirts->revive_unique_npcs(false), 1);
    frames(3);
    EXPECT_EQ(standing("ghost_gatekeeper"), 1);
    EXPECT_FALSE(outskirts->find_child("DungeonRecordStone", false));
    bool giver = false;
    for (eng::Node* n : tree.get_nodes_in_group("npc"))
        if (auto* npc = dynamic_cast<Npc*>(n); npc && npc->self_type_id() == "ghost_gatekeeper") giver = npc->find_child("QuestGiver", false);
    EXPECT_TRUE(giver);
}

TEST_F(UniqueRevivalTest, AFrostLordAndAKnightComeBackOnlyAtHome) {
    mark({"frost_city_lord"});
    ForestCamp* frost = enter("FrostCity");
    ASSERT_TRUE(frost);
    EXPECT_EQ(standing("frost_city_lord"), 0);
    EXPECT_EQ(frost->revive_unique_npcs(false), 1);
    EXPECT_EQ(standing("frost_city_lord"), 1);

    // Registered before the camp is entered, so the knight is missing when the scene opens.
    mark({"apprentice_knight"});
    ForestCamp* camp = enter("ForestCamp");
    ASSERT_TRUE(camp);
    EXPECT_EQ(standing("apprentice_knight"), 0);
    EXPECT_EQ(camp->revive_unique_npcs(false), 1);
    EXPECT_EQ(standing("apprentice_knight"), 1);
    EXPECT_FALSE(game_state::is_slain("apprentice_knight"));
}

// Caves, dungeon floors and the practice ground run on the outdoor driver's code but bring
// nobody back: a realm-wide talisman there clears the apprentice knight's mark alone.
TEST_F(UniqueRevivalTest, ATalismanOutsideTheOutdoorScenesBringsBackOnlyTheKnight) {
    for (const char* scene : {"Cave01", "DungeonFloor", "JunglePractice"}) {
        SCOPED_TRACE(scene);
        mark({"apprentice_knight", "hunter", "green_city_lord", "orc"});
        ForestCamp* driver = enter(scene);
        ASSERT_TRUE(driver);
        auto* p = dynamic_cast<Player*>(driver->_player.get());
        ASSERT_TRUE(p);
        // The slot is filled again for each scene with a single talisman, and use_potion(0) then
        // uses that slot.
        p->inventory[0] = eng::Dict{{"type", "npc_revive_all"}, {"stats", eng::Dict()}, {"count", 1}};
        p->_item_cooldowns = eng::Dict();  // the last scene's use carried over
        EXPECT_TRUE(p->use_potion(0));
        // Four marks were set but the message counts 1, so it reports what was revived, not what
        // was marked.
        EXPECT_EQ(p->_toast_label->get_text(), "使用唤魂符·全域，复活了 1 个NPC");
        EXPECT_FALSE(game_state::is_slain("apprentice_knight"));
        for (const char* kept : {"hunter", "green_city_lord", "orc"}) EXPECT_TRUE(game_state::is_slain(kept)) << kept;
        // The marks that stayed are removed by hand so that the next scene starts from the same
        // four; the talisman has already cleared the knight's.
        for (const char* t : {"hunter", "green_city_lord", "orc"}) game_state::clear_slain(t);
    }
}

}  // namespace
}  // namespace game::testing
