// The camp's, the cities' and the outskirts gate's residents with real character bodies:
// where each stands, at which level, how it is turned, which trigger it carries; the slain
// left out; the gate guards outside every bucket; a type the data lacks; and the tutorial
// and the operation guide on a new game only.

#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/scene_files.h"
#include "game/base/data_loader.h"
#include "game/base/game_state.h"
#include "game/npc/ghost_npc.h"
#include "game/npc/npc.h"
#include "game/npc/npc_config.h"
#include "game/pets/pet_keeper_interact.h"
#include "game/player/player.h"
#include "game/quests/quest_giver.h"
#include "game/quests/quest_system.h"
#include "game/world/forest_camp.h"
#include "world_fixture.h"

namespace game::testing {
namespace {

constexpr double PI = 3.14159265358979323846;

// Starts the scene driver on an otherwise empty scene, so the residents found are the ones the
// driver spawned. Quest definitions and progress live outside the scene tree and would carry over
// from test to test, so they are cleared both before and after.
class ResidentsTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        game_state::set_character("male_a");
        quest_system::forget_defs();
        quest_system::reset();
    }
    void TearDown() override {
        quest_system::forget_defs();
        quest_system::reset();
        WorldTest::TearDown();
    }

    /// A scene holding nothing but the driver, named as the scene it stands for.
    ForestCamp* start_bare(const std::string& name) {
        std::string error;
        // The scene text is made in memory with the driver's script on its root. A parse failure
        // shows up through the error text, and the cast at the end gives null if the root is not a
        // ForestCamp.
        std::unique_ptr<eng::Node> scene =
            eng::scene_files::load_text(portal_scene(name, {}, ForestCamp::SCRIPT_PATH), "scenes/" + name, &error);
        EXPECT_TRUE(scene) << error;
        tree.change_scene_to_node(std::move(scene), "scenes/" + name);
        // The zero-length step starts the scene without letting time pass, so nobody has patrolled
        // away from the spot where the tests measure him.
        tree.step(0.0);
        return dynamic_cast<ForestCamp*>(tree.current_scene());
    }

    // Goes by the type id and not by node name. The pointers belong to the running scene and must
    // not be used after the next start_bare. Dead characters still in the group are returned as
    // well, so callers that care have to ask is_dead.
    std::vector<Npc*> of_type(std::string_view type) {
        std::vector<Npc*> out;
        for (eng::Node* n : tree.get_nodes_in_group("npc"))
            if (auto* npc = dynamic_cast<Npc*>(n); npc && npc->self_type_id() == type) out.push_back(npc);
        return out;
    }
    // Looks at direct children and returns the first trigger found, or null for a character
    // without one, such as a gate guard.
    static QuestGiver* trigger_of(Npc* npc) {
        for (eng::Node* c : npc->children())
            if (auto* t = dynamic_cast<QuestGiver*>(c)) return t;
        return nullptr;
    }
};

// How the driver turns a resident after building it: not at all, by setting the model's own yaw to
// 0, or by turning the whole body a quarter circle while the model keeps its offset.
enum class Turn { NONE, MODEL_0, BODY_HALF_PI };

struct Post {
    // Rows of one scene must stand together: the test starts a scene when this name differs from
    // the row before.
    const char* scene;
    const char* type;
    glm::vec3 pos;
    int64_t level;
    double patrol_radius;  // < 0: the data's own
    Turn turn;
    const char* trigger;   // node name; empty: none
    // The giver id on the trigger, which need not match the type: the pet keeper, the auctioneer
    // and the blacksmith carry "hunter". Without a trigger, this and the screen are not compared.
    const char* giver;
    TouchScreen screen;
};

// Expected state right after the scene starts. The hunter's row, for example, wants him at (0, 0,
// -5.5), level 50, with the patrol radius from the data because his radius here is -1.
const Post POSTS[] = {
    {"ForestCamp", "hunter", {0, 0, -5.5f}, 50, -1, Turn::NONE, "QuestGiver", "hunter", TouchScreen::QUEST_DIALOG},
    {"ForestCamp", "training_mentor", {4, 0, -4}, 50, 2.5, Turn::MODEL_0, "MentorInteract", "training_mentor", TouchScreen::DAILY_DUNGEON},
    {"ForestCamp", "apprentice_knight", {0, 0, 12}, 4, 2.0, Turn::MODEL_0, "QuestGiver", "apprentice_knight", TouchScreen::QUEST_DIALOG},
    {"GreenCity", "pet_keeper", {2.5f, 0, 35}, 1, 2.5, Turn::NONE, "PetKeeperInteract", "hunter", TouchScreen::PET_KEEPER},
    {"GreenCity", "auctioneer", {-2.5f, 0, 32}, 1, 2.0, Turn::NONE, "AuctioneerInteract", "hunter", TouchScreen::MARKET},
    {"GreenCity", "blacksmith", {-8.5f, 0, -13.5f}, 1, 1.5, Turn::NONE, "BlacksmithInteract", "hunter", TouchScreen::FORGE},
    {"GreenCity", "green_city_lord", {12.5f, 0, -48}, 1, 2.5, Turn::MODEL_0, "CityLordInteract", "green_city_lord", TouchScreen::CITY_LORD},
    {"GreenOutskirts", "west_gate_guard_aa", {55, 0, 3}, 199, 2.5, Turn::BODY_HALF_PI, "", "", TouchScreen::QUEST_DIALOG},
    {"GreenOutskirts", "west_gate_guard_bb", {55, 0, -3}, 199, 2.5, Turn::BODY_HALF_PI, "", "", TouchScreen::QUEST_DIALOG},
    {"MapleCity", "maple_city_lord", {0, 0, -6.5f}, 1, 2.0, Turn::MODEL_0, "MapleCityLordInteract", "maple_city_lord", TouchScreen::MAPLE_CITY_LORD},
    {"MapleCity", "ghost_wizard", {5, 0, -3}, 50, 2.0, Turn::MODEL_0, "QuestGiver", "ghost_wizard", TouchScreen::QUEST_DIALOG},
    {"NorthWasteCity", "north_waste_city_lord", {40, 0, -30}, 1, 2.0, Turn::MODEL_0, "NorthWasteCityLordInteract", "north_waste_city_lord",
     TouchScreen::NORTH_WASTE_CITY_LORD},
    {"FrostCity", "frost_city_lord", {-40, 0, 50}, 1, 2.0, Turn::MODEL_0, "FrostCityLordInteract", "frost_city_lord", TouchScreen::FROST_CITY_LORD},
};

TEST_F(ResidentsTest, EachResidentStandsAtItsPostTurnedWithItsLevelRadiusAndTrigger) {
    std::string scene;
    ForestCamp* driver = nullptr;
    for (const Post& p : POSTS) {
        SCOPED_TRACE(std::string(p.scene) + " " + p.type);
        // The assignment inside the call remembers the scene just started, so the 13 rows need six
        // starts. A start replaces the former scene, which is why the driver pointer is renewed
        // with it.
        if (scene != p.scene) driver = start_bare(scene = p.scene);
        ASSERT_TRUE(driver);
        const std::vector<Npc*> found = of_type(p.type);
        // Exactly one: this catches a resident spawned twice as well as a missing one.
        ASSERT_EQ(found.size(), 1u);
        Npc* npc = found[0];
        EXPECT_NEAR(glm::distance(npc->global_position(), p.pos), 0.0f, 0.01f);
        EXPECT_EQ(npc->level, p.level);
        // A type entry without a patrol radius counts as 12, so the comparison still has a value
        // when the data leaves it out.
        const double data_radius = eng::num(eng::dict_of(eng::dict_of(npc::load_npc_config(), "types"), p.type), "patrol_radius", 12.0);
        EXPECT_DOUBLE_EQ(npc->patrol_radius, p.patrol_radius < 0 ? data_radius : p.patrol_radius);
        eng::Node3D* model = npc->facing_model();
        ASSERT_TRUE(model);
        switch (p.turn) {
            case Turn::NONE:
                EXPECT_NEAR(model->rotation().y, npc->model_y_offset(), 1e-5) << "kept as built";
                break;
            case Turn::MODEL_0:
                EXPECT_NEAR(model->rotation().y, 0.0, 1e-5);
                // Yaw 0 looks along -z. With a model offset of pi, for example, a model yaw of 0
                // gives a facing of -pi, which is +z.
                EXPECT_NEAR(npc->facing_yaw(), -npc->model_y_offset(), 1e-5) << "faces +z";
                break;
            case Turn::BODY_HALF_PI:
                // A yaw of pi/2 looks along (-sin, -cos) = (-1, 0) in x and z. The guards stand at
                // x = 55, so that is back towards the middle of the scene.
                EXPECT_NEAR(npc->rotation().y, PI / 2, 1e-5) << "the body turned to face -x, into the scene";
                EXPECT_NEAR(model->rotation().y, npc->model_y_offset(), 1e-5);
                break;
        }
        QuestGiver* t = trigger_of(npc);
        if (std::string(p.trigger).empty()) {
            EXPECT_FALSE(t) << "no trigger";
            continue;
        }
        ASSERT_TRUE(t);
        EXPECT_EQ(t->name(), p.trigger);
        EXPECT_EQ(t->giver_id, p.giver);
        EXPECT_EQ(t->screen(), p.screen);
        // The trigger must point at its own character and at this scene's player, since it needs
        // both to answer a touch.
        EXPECT_EQ(t->npc.get(), npc);
        EXPECT_EQ(t->player.get(), driver->_player.get());
        // A giver with something to say opens the quest dialog, the blacksmith his forge, the
        // lords, the mentor and the pet keeper their screens; the screens still to come answer
        // "not opened".
        const bool talks = p.screen == TouchScreen::QUEST_DIALOG &&
                           !eng::text(game::quest_system::dialogue_target(p.giver), "quest_id").empty();
        // Of the screens in the table, the market alone falls under neither flag, so the
        // auctioneer's row expects NO. A quest dialog row depends on whether the quest data gives
        // that giver something to say.
        const bool built = p.screen == TouchScreen::FORGE || p.screen == TouchScreen::DAILY_DUNGEON ||
                           p.screen == TouchScreen::CITY_LORD || p.screen == TouchScreen::MAPLE_CITY_LORD ||
                           p.screen == TouchScreen::NORTH_WASTE_CITY_LORD || p.screen == TouchScreen::FROST_CITY_LORD ||
                           p.screen == TouchScreen::PET_KEEPER;
        // This really opens the screen on the player, not just a query, hence the closing below.
        EXPECT_EQ(t->_fire(), talks || built ? Opened::YES : Opened::NO);
        // The next row may use the same player, so whatever this row opened is shut first. The
        // quest dialog has its own switch and is closed separately from the other panels.
        if (auto* body = dynamic_cast<game::Player*>(driver->_player.get())) {
            if (body->_quest_dialog_open) body->set_quest_dialog_open(false);
            body->_close_other_panels("");
        }
    }
}

TEST_F(ResidentsTest, TheGhostWizardTakesTheGhostBodyAndTheHunterIsKeptForTheTutorial) {
    start_bare("MapleCity");
    ASSERT_EQ(of_type("ghost_wizard").size(), 1u);
    // The type decides which class is built; the city lord of the same scene is the counter-check
    // that an ordinary resident stays a plain Npc.
    EXPECT_TRUE(dynamic_cast<GhostNpc*>(of_type("ghost_wizard")[0]));
    EXPECT_FALSE(dynamic_cast<GhostNpc*>(of_type("maple_city_lord")[0]));
    ForestCamp* camp = start_bare("ForestCamp");
    ASSERT_EQ(of_type("hunter").size(), 1u);
    // The driver's handle must be the very node in the group, not a second hunter.
    EXPECT_EQ(camp->_camp_hunter.get(), of_type("hunter")[0]);
    EXPECT_FALSE(of_type("hunter")[0]->is_aggressive) << "the hunter's data makes it peaceful";
}

TEST_F(ResidentsTest, SlainResidentsStayAwayWithNoTriggerAndTheOthersStand) {
    // Marked before any scene starts, because the driver decides at the start whom to leave out.
    // The hunter is marked along with the city's residents for the camp visit further down.
    for (const char* t : {"pet_keeper", "auctioneer", "blacksmith", "green_city_lord", "hunter"}) game_state::register_slain(t);
    start_bare("GreenCity");
    // Triggers are children of their characters, so a resident who is not built leaves no trigger
    // behind either.
    for (eng::Node* n : tree.get_nodes_in_group("npc"))
        EXPECT_TRUE(n->has_meta("refugee_slot")) << "only the city's refugees stand";
    ForestCamp* camp = start_bare("ForestCamp");
    EXPECT_TRUE(of_type("hunter").empty());
    // With the hunter slain the handle stays empty, so code using it has to cope with null.
    EXPECT_FALSE(camp->_camp_hunter.get());
    EXPECT_EQ(of_type("training_mentor").size(), 1u);
    EXPECT_EQ(of_type("apprentice_knight").size(), 1u);
    // The marks are not part of a scene, as they lasted through two starts here, so the test takes
    // them off itself.
    for (const char* t : {"pet_keeper", "auctioneer", "blacksmith", "green_city_lord", "hunter"}) game_state::clear_slain(t);
}

TEST_F(ResidentsTest, AResidentKilledDuringAVisitIsNotReplacedAndIsAbsentNextTime) {
    start_bare("FrostCity");
    std::vector<Npc*> lords = of_type("frost_city_lord");
    ASSERT_EQ(lords.size(), 1u);
    lords[0]->take_damage(1e9);
    frames(60 * 25);  // past the 20 s of a refill tick: residents join no bucket
    // The body may still lie there or be gone already; an empty list passes too. What must not
    // appear is a living lord.
    for (Npc* n : of_type("frost_city_lord")) EXPECT_TRUE(n->is_dead()) << "no living replacement";
    EXPECT_TRUE(game_state::is_slain("frost_city_lord")) << "a unique character's death marks it";
    // Nothing is registered by hand here: the mark left by the death itself keeps the lord out of
    // the second visit.
    start_bare("FrostCity");
    EXPECT_TRUE(of_type("frost_city_lord").empty());
    game_state::clear_slain("frost_city_lord");
}

TEST_F(ResidentsTest, TheGateGuardsAreInNoBucketAndTheAnimalsFollowThem) {
    ForestCamp* outskirts = start_bare("GreenOutskirts");
    // Kept as plain nodes so they can be compared by address with the bucket entries.
    std::vector<eng::Node*> guards;
    for (const char* t : {"west_gate_guard_aa", "west_gate_guard_bb"})
        for (Npc* g : of_type(t)) guards.push_back(g);
    ASSERT_EQ(guards.size(), 2u);
    // The loop runs over the addresses of two members that are themselves pointer-like, hence the
    // double dereference below. The check that a bucket is not empty matters: without animals in
    // it, the search for guards would pass without testing anything.
    for (const auto* bucket : {&outskirts->_outskirts_pets, &outskirts->_outskirts_elites}) {
        EXPECT_FALSE((*bucket)->empty());
        for (const auto& m : **bucket)
            for (eng::Node* g : guards) EXPECT_NE(m.get(), g);
    }
}

TEST_F(ResidentsTest, AResidentTypeTheDataLacksIsWarnedAboutAndTheSpawnerGoesOn) {
    // The test relies on this being the loaded config itself and not a private copy: the erase has
    // to reach what the spawner reads.
    eng::Dict types = eng::dict_of(npc::load_npc_config(), "types");
    const eng::Var keeper = types.get("pet_keeper");
    types.erase("pet_keeper");
    // The capture has to exist before the scene starts, since the warning is written during the
    // spawn.
    eng::log::Capture log;
    start_bare("GreenCity");
    // Put back as soon as the spawn is over, so later scenes find the full config whatever the
    // checks below say.
    types.set("pet_keeper", keeper);
    EXPECT_TRUE(log.contains("生成 NPC 失败：未知类型 pet_keeper", eng::log::Level::Warning));
    EXPECT_TRUE(of_type("pet_keeper").empty());
    // One unknown type must cost just that resident; the others of the city still come, once each.
    for (const char* t : {"auctioneer", "blacksmith", "green_city_lord"}) EXPECT_EQ(of_type(t).size(), 1u) << t;
}

TEST_F(ResidentsTest, TheKnightReportsTheLevelItHasAfterEnteringTheScene) {
    // One quest waits for the knight at its first level, one above it.
    for (const auto& [id, level] : {std::pair{"knight_at_4", 4}, {"knight_at_5", 5}, {"knight_at_14", 14}}) {
        // Each its own giver: a level quest blocks the other quests of its giver.
        quest_system::register_runtime_def(id, eng::Dict{{"giver", id}, {"objective", eng::Dict{{"kind", "npc_reach_level"}, {"npc", "apprentice_knight"},
                                                                           {"level", level}}}});
        // Accepted before the scene starts, so the quests are already waiting when the knight's
        // level is reported.
        ASSERT_TRUE(quest_system::accept(id));
    }
    // A knight raised in earlier play brings its saved level into the camp.
    game_state::set_unique_state("apprentice_knight", eng::Dict{{"level", 14}});
    start_bare("ForestCamp");
    // The knight has taken the saved level by now; left in place, it would raise him in later
    // tests too.
    game_state::clear_unique_state("apprentice_knight");
    ASSERT_EQ(of_type("apprentice_knight").size(), 1u);
    Npc* knight = of_type("apprentice_knight")[0];
    EXPECT_EQ(knight->level, 14);
    // The saved state carries a level but no position, so he still stands at his usual post.
    EXPECT_NEAR(glm::distance(knight->global_position(), glm::vec3(0, 0, 12)), 0.0f, 0.01f);
    // A level of 14 meets the goals of 4, 5 and 14 together. Had the report gone out with the
    // spawn level 4, before the saved one was applied, just the first quest would be ready.
    for (const char* id : {"knight_at_4", "knight_at_5", "knight_at_14"})
        EXPECT_EQ(quest_system::state_of(id), quest_system::State::READY) << id << ": level 14 reported, not 4";
}

// ---- the tutorial ------------------------------------------------------------------------------

class TutorialTest : public ResidentsTest {
protected:
    struct Asked {
        // Pairs of quest id and topic, in the order asked, such as "hunter_naming" with "offer".
        std::vector<std::pair<std::string, std::string>> topics;
        bool guide_shown = false;  ///< the player's operation guide is open on screen
    };
    /// Starts the scene and runs one frame, recording what the driver asked of the player.
    Asked start_and_listen(const std::string& scene) {
        // Shared, because the listener connected to the driver lives on after this function
        // returns; a reference to a local would then dangle.
        auto asked = std::make_shared<Asked>();
        ForestCamp* driver = start_bare_quiet(scene, asked);
        EXPECT_TRUE(driver);
        tree.step(1.0 / 60.0);
        const auto* player = driver ? dynamic_cast<const Player*>(driver->_player.get()) : nullptr;
        asked->guide_shown = player && player->operation_guide_open();
        // A copy, so anything the running scene asks later does not change the result.
        return *asked;
    }
    // Differs from start_bare in its order: the listener is connected while the scene is still
    // outside the tree, so a topic asked during the very first step is not missed.
    ForestCamp* start_bare_quiet(const std::string& name, const std::shared_ptr<Asked>& asked) {
        std::string error;
        std::unique_ptr<eng::Node> scene =
            eng::scene_files::load_text(portal_scene(name, {}, ForestCamp::SCRIPT_PATH), "scenes/" + name, &error);
        auto* driver = dynamic_cast<ForestCamp*>(scene.get());
        if (!driver) return nullptr;
        driver->quest_topic_asked.connect([asked](std::string q, std::string k) { asked->topics.emplace_back(q, k); });
        tree.change_scene_to_node(std::move(scene), "scenes/" + name);
        tree.step(0.0);
        return driver;
    }
    // Just enough of a definition for the tutorial: a name and the link that follows it.
    void with_naming_quest() { quest_system::register_runtime_def("hunter_naming", eng::Dict{{"name", "起名"}, {"next", "hunter_talent"}}); }
};

TEST_F(TutorialTest, ANewGameInTheCampAcceptsTheNamingQuestAndOpensItsDialogThenTheGuide) {
    with_naming_quest();
    // The second link is defined too, so that finding it untouched at the end means it was not
    // started, and not merely that it is unknown.
    quest_system::register_runtime_def("hunter_talent", eng::Dict{{"name", "天赋"}});
    const Asked asked = start_and_listen("ForestCamp");
    EXPECT_EQ(quest_system::state_of("hunter_naming"), quest_system::State::ACTIVE);
    ASSERT_EQ(asked.topics.size(), 1u);
    EXPECT_EQ(asked.topics[0], (std::pair<std::string, std::string>{"hunter_naming", "offer"}));
    EXPECT_TRUE(asked.guide_shown);
    EXPECT_EQ(quest_system::state_of("hunter_talent"), quest_system::State::NONE) << "only the first link is started";
}

TEST_F(TutorialTest, WhenTheTutorialAndTheGuideOpen) {
    struct Case {
        const char* what;
        const char* scene;
        // Runs after the naming quest is defined and before the scene starts, so it can accept
        // that quest, remove it or leave a save waiting.
        std::function<void()> before;
        // Naming is false in all of these cases; the test above covers the true one. The guide is
        // missing just where a save is waiting, that is, on a continue or a crossing.
        bool naming, guide;
    } cases[] = {
        {"a new game elsewhere: the guide alone", "GreenCity", [] {}, false, true},
        {"a continue in the camp", "ForestCamp", [] { game_state::set_pending_save(eng::Dict{{"level", 3}}); }, false, false},
        {"a crossing into the camp", "ForestCamp", [] { game_state::set_transition_save(eng::Dict{{"level", 3}}); }, false, false},
        {"the naming quest already taken", "ForestCamp", [] { quest_system::accept("hunter_naming"); }, false, true},
        {"the naming quest done", "ForestCamp",
         [] {
             quest_system::from_save(eng::Dict{{"hunter_naming", eng::Dict{{"state", 3}}}});
         },
         false, true},
        {"no naming quest in the data", "ForestCamp",
         [] {
             // The shipped file has one: this run's copy of the file loses it.
             quest_system::forget_defs();
             quest_system::load_defs().erase("hunter_naming");
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Progress and definitions go first, then the naming quest is defined again. The case's
        // own setup must come last, as one case accepts that quest and another erases it.
        quest_system::reset();
        quest_system::forget_defs();
        with_naming_quest();
        c.before();
        const Asked asked = start_and_listen(c.scene);
        EXPECT_EQ(!asked.topics.empty(), c.naming);
        EXPECT_EQ(asked.guide_shown, c.guide);
        // The two cases whose setup takes or finishes the quest are recognised by words in their
        // label, so rewording "taken" or "done" changes which cases are checked here.
        if (!c.naming && std::string(c.what).find("taken") == std::string::npos &&
            std::string(c.what).find("done") == std::string::npos)
            EXPECT_NE(quest_system::state_of("hunter_naming"), quest_system::State::ACTIVE) << "not accepted";
        // Takes out a save the scene may have left waiting; otherwise the next case would start as
        // a continue or a crossing instead of a new game.
        game_state::take_pending_save();
        game_state::take_transition_save();
    }
    // The last case erased a quest from the loaded data, so the cache is dropped and later tests
    // read the file afresh.
    DataLoader::clear_cache_for_tests();
}

}  // namespace
}  // namespace game::testing
