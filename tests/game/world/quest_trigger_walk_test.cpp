// The touch trigger with real bodies in the camp and the green city: the player body walked
// up to a real character from the front, behind and the side, at the edge of the circle,
// while either of them fights, while a screen is open; the green lord's turned model; the
// hunter's shop once his quests are done; and the naming dialog at a new game disarming
// the hunter until the player has walked away.

#include <cmath>

#include "engine/scene/scene_files.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "game/base/game_state.h"
#include "game/npc/npc.h"
#include "game/player/player.h"
#include "game/player_screens/hud_rows.h"
#include "game/player_screens/quest_dialog.h"
#include "game/town/build_state.h"
#include "game/quests/quest_giver.h"
#include "game/quests/quest_system.h"
#include "game/world/forest_camp.h"
#include "world_fixture.h"

namespace game::testing {
namespace {

// Opens a scene with the real driver, finds one character and its quest trigger, and places the
// player around it one frame at a time to see when a screen opens. The trigger carries its armed
// state from probe to probe: firing disarms it, and so does standing in front under an open
// screen; walking far enough away arms it again. The steps inside a test therefore depend on their
// order. Quest state and the shop's row factory outlive a scene, so they are reset around each
// test.
class TriggerWalk : public WorldTest {
protected:
    // These pointers are filled by start() and point into the tree, which owns the nodes; they
    // hold only while that scene is open.
    ForestCamp* driver = nullptr;
    Player* body = nullptr;
    Npc* npc = nullptr;
    QuestGiver* trigger = nullptr;
    // The character's place when the scene opened. The probes put it back there, so distances stay
    // exact even if it has moved.
    glm::vec3 post{};

    void SetUp() override {
        WorldTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        game_state::set_character("male_a");
        quest_system::forget_defs();
        quest_system::reset();
    }
    void TearDown() override {
        player_screens::set_row_factory("ShopUI", nullptr);
        quest_system::forget_defs();
        quest_system::reset();
        WorldTest::TearDown();
    }
    /// Opens the scene (a continued game unless `new_game`) and finds the character of the type.
    void start(const std::string& scene, std::string_view type, bool new_game = false) {
        // Having a pending save is what makes the game a continued one; without it the new-game
        // dialogs open.
        if (!new_game) game_state::set_pending_save(eng::Dict{{"level", 3}});
        std::string error;
        std::unique_ptr<eng::Node> root =
            eng::scene_files::load_text(portal_scene(scene, {}, ForestCamp::SCRIPT_PATH), "scenes/" + scene, &error);
        ASSERT_TRUE(root) << error;
        tree.change_scene_to_node(std::move(root), "scenes/" + scene);
        // The scene change takes effect in this step; before it the current scene would not be the
        // new driver.
        tree.step(0.0);
        driver = dynamic_cast<ForestCamp*>(tree.current_scene());
        ASSERT_TRUE(driver);
        body = dynamic_cast<Player*>(driver->_player.get());
        ASSERT_TRUE(body);
        // If several characters have the type, the last one found is used.
        for (eng::Node* n : tree.get_nodes_in_group("npc"))
            if (auto* c = dynamic_cast<Npc*>(n); c && c->self_type_id() == type) npc = c;
        ASSERT_TRUE(npc);
        for (eng::Node* c : npc->children())
            if (auto* t = dynamic_cast<QuestGiver*>(c)) trigger = t;
        ASSERT_TRUE(trigger);
        post = npc->global_position();
        // With no patrol radius the character does not wander off between probes.
        npc->patrol_radius = 0;
        // A new game keeps its first screens, since those are what its tests look at.
        if (!new_game) close_all();
    }
    // Closes the quest dialog, the shop and the guide only. The inventory and the lord's screen
    // are left to the tests that open them.
    void close_all() {
        if (body->_quest_dialog_open) body->set_quest_dialog_open(false);
        if (body->_shop_open) body->set_shop_open(false);
        if (body->operation_guide_open()) body->close_operation_guide();
        tree.step(0.0);
    }
    /// The player at `metres` from the character, `degrees` off its facing (90: its right),
    /// for one physics frame; true when a screen opened.
    bool probe(double degrees, double metres) {
        npc->set_global_position(post);
        const double yaw = npc->facing_yaw() + degrees * 3.14159265358979323846 / 180.0;
        // A yaw of 0 looks along -z. With that yaw, 180 degrees at 1.5 m puts the player at z +
        // 1.5, behind the character.
        const glm::vec3 at = post + glm::vec3(float(-std::sin(yaw) * metres), 0.0f, float(-std::cos(yaw) * metres));
        return probe_at(at);
    }
    bool probe_at(glm::vec3 at) {
        // Only the change from no screen to a screen counts, so a probe made while one is already
        // open returns false whatever the trigger does.
        const bool was_open = body->panel_open();
        npc->set_global_position(post);
        body->set_global_position(at);
        tree.step(1.0 / 60.0);
        return !was_open && body->panel_open();
    }
};

TEST_F(TriggerWalk, TheHuntersTouchFollowsTheFrontTheCircleAndTheGuards) {
    start("ForestCamp", "hunter");
    struct Step {
        const char* what;
        double degrees, metres;
        std::function<void()> before;
        bool opens;
        bool close_after = true;
    };
    const auto noop = [] {};
    // The rows are one continuous walk and cannot be reordered. After a firing, 2.0 m is not far
    // enough to arm the trigger again, while 2.5 m is.
    const Step steps[] = {
        {"behind at 1.5 m", 180, 1.5, noop, false},
        {"exactly to the side at 1.5 m", 90, 1.5, noop, false},
        {"straight in front at 3 m", 0, 3.0, noop, false},
        {"in front at 1.5 m", 0, 1.5, noop, true},
        {"the same spot once more", 0, 1.5, noop, false},
        {"exactly 2.0 m does not re-arm", 0, 2.0, noop, false},
        {"back at 1.0 m after 2.0 m", 0, 1.0, noop, false},
        {"2.5 m re-arms", 0, 2.5, noop, false},
        {"1.0 m fires at once", 0, 1.0, noop, true},
        {"staying at 1.5 m", 0, 1.5, noop, false},
        {"4 m re-arms", 0, 4.0, noop, false},
        {"the player attacking", 0, 1.5, [this] { body->_attacking = true; }, false},
        {"the character going after the player", 0, 1.5,
         [this] {
             // The attack is ended here so that the character's target is the only thing left to
             // hold the trigger back.
             body->_attacking = false;
             npc->_target = eng::NodeRef<>(body);
         },
         false},
        {"the character busy elsewhere", 0, 1.5,
         [this] {
             // Again one guard replaces the other: the target is dropped, and a place 20 m away
             // keeps the character on its errand during the frame.
             npc->_target.reset();
             npc->_state = Npc::S::INVESTIGATE;
             npc->_investigate_target = post + glm::vec3(20, 0, 0);
         },
         false},
        {"both calm again, without leaving", 0, 1.5, [this] { npc->_state = Npc::S::IDLE; }, true},
    };
    // The three rows held back by a guard do not use up the arming gained at 4 m, so the last row
    // fires without the player leaving.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.before();
        EXPECT_EQ(probe(s.degrees, s.metres), s.opens);
        if (s.opens) {
            EXPECT_TRUE(body->_quest_dialog_open) << "the hunter's dialog";
        }
        // A dialog left open would make the next probe return false for the wrong reason.
        if (s.close_after) close_all();
    }
}

TEST_F(TriggerWalk, AnOpenScreenHoldsTheCharacterAndFiresNothingUntilThePlayerLeaves) {
    start("ForestCamp", "hunter");
    body->toggle_inventory();
    ASSERT_TRUE(body->panel_open());
    // The result is not checked, as the open inventory makes it false in any case; the hold on the
    // patrol is what counts.
    probe(0, 1.5);
    EXPECT_TRUE(npc->patrol_hold) << "the character waits beside the player";
    EXPECT_TRUE(body->_inv_open) << "nothing else opened";
    probe(0, 6.0);
    EXPECT_FALSE(npc->patrol_hold);
    // Coming back in front under the open inventory uses up the arming, unlike a fight, so closing
    // it on the spot opens nothing.
    probe(0, 1.5);
    body->toggle_inventory();
    EXPECT_FALSE(probe(0, 1.5)) << "closing in front fires nothing";
    EXPECT_FALSE(npc->patrol_hold) << "and releases the hold";
    EXPECT_FALSE(probe(0, 1.0));
    // 1.5 m and 1.0 m were both too near to arm the trigger again; 2.5 m does it.
    probe(0, 2.5);
    EXPECT_TRUE(probe(0, 1.5)) << "after walking away and back";
}

TEST_F(TriggerWalk, TheGreenLordFacesPlusZ) {
    start("GreenCity", "green_city_lord");
    // The facing makes up for the turn of the model, so the front checked below is the side the
    // lord is seen to look toward.
    ASSERT_NEAR(npc->facing_yaw(), -npc->model_y_offset(), 1e-5);
    struct Case {
        const char* what;
        glm::vec3 offset;
        bool in_front;
    } cases[] = {
        {"1.5 m at +z", {0, 0, 1.5f}, true},
        {"(+1.0, +1.2)", {1.0f, 0, 1.2f}, true},
        {"1.5 m at -z", {0, 0, -1.5f}, false},
        {"1.5 m at +x", {1.5f, 0, 0}, false},
    };
    // The front is not just a line: (1.0, 1.2) lies about 40 degrees off +z at about 1.56 m and
    // still fires, while 90 degrees does not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        probe_at(post + glm::vec3(0, 0, 6));  // re-arms
        EXPECT_TRUE(trigger->armed);
        probe_at(post + c.offset);
        // The arming is read instead of the probe's result, so the check rests on the trigger and
        // not on a screen.
        EXPECT_EQ(!trigger->armed, c.in_front) << "fired (the lord's screen may not have landed)";
        close_all();
        // close_all() does not cover the lord's screen, and leaving it open would hold back the
        // next case.
        if (body->_city_lord_open) body->set_city_lord_open(false);
    }
}

TEST_F(TriggerWalk, TheOperationGuideOfANewGameHoldsEveryTouchUntilItCloses) {
    start("GreenCity", "green_city_lord", /*new_game=*/true);
    tree.step(1.0 / 60.0);  // the guide opens on the first frame
    ASSERT_TRUE(body->operation_guide_open());
    probe_at(post + glm::vec3(0, 0, 6));
    // Stepping in front under the guide disarms the trigger, which is why closing the guide there
    // opens nothing and a walk to 6 m is needed.
    probe_at(post + glm::vec3(0, 0, 1.5f));
    EXPECT_FALSE(body->_city_lord_open) << "nothing opens under the guide";
    EXPECT_TRUE(npc->patrol_hold) << "the lord waits beside the player";
    body->close_operation_guide();
    EXPECT_FALSE(probe_at(post + glm::vec3(0, 0, 1.5f))) << "closing the guide in front fires nothing";
    probe_at(post + glm::vec3(0, 0, 6));
    EXPECT_TRUE(probe_at(post + glm::vec3(0, 0, 1.5f))) << "after walking away and back";
    EXPECT_TRUE(body->_city_lord_open);
}

TEST_F(TriggerWalk, TheHunterOpensHisShopOnceEveryQuestOfHisIsDone) {
    // A hidden, empty control takes the shop's place, so the open flag can be tested without
    // building the real screen.
    player_screens::set_row_factory("ShopUI", [](Player&) -> std::unique_ptr<eng::ui::Control> {
        auto stand_in = std::make_unique<eng::ui::Control>("ShopUI");
        stand_in->hide();
        return stand_in;
    });
    start("ForestCamp", "hunter");
    eng::Dict done;
    for (const eng::Var& id : quest_system::all_ids())
        if (quest_system::giver_of(id.as_text()) == "hunter") done.set(id, eng::Dict{{"state", 3}});
    // The save built above holds the hunter's quests alone, each with state 3.
    quest_system::from_save(done);
    EXPECT_TRUE(probe(0, 1.5));
    EXPECT_TRUE(body->_shop_open) << "the shop, over the closing chat";
    close_all();

    // With a quest of his under way the dialog opens and not the shop.
    eng::Dict one = quest_system::to_save();
    // One quest is set back while the others stay as they were; that alone must turn the shop into
    // the dialog.
    one.set("hunter_level10", eng::Dict{{"state", 1}});
    quest_system::from_save(one);
    // The first visit disarmed the trigger, so the player has to step away before the second.
    probe(0, 4.0);
    EXPECT_TRUE(probe(0, 1.5));
    EXPECT_TRUE(body->_quest_dialog_open);
    EXPECT_FALSE(body->_shop_open);
}

TEST_F(TriggerWalk, TheNamingDialogOfANewGameDisarmsTheHunterUntilThePlayerWalksAway) {
    start("ForestCamp", "hunter", true);
    tree.step(1.0 / 60.0);
    ASSERT_TRUE(body->_quest_dialog_open) << "the naming offer";
    // The dialog opened in the frame before; this one lets the trigger see the open screen with
    // the player near and disarm.
    tree.step(1.0 / 60.0);
    EXPECT_FALSE(trigger->armed);
    close_all();
    // With the dialog closed, standing in front must not open it again; only the walk to 9 m arms
    // the trigger.
    probe(0, 1.5);
    EXPECT_FALSE(trigger->armed) << "still disarmed beside him";
    probe(0, 9.0);
    EXPECT_TRUE(trigger->armed);
}

TEST_F(TriggerWalk, AFinishedRefugeeKeepsHisDialogOnItsDoneTopicAndOpensNoShop) {
    player_screens::set_row_factory("ShopUI", [](Player&) -> std::unique_ptr<eng::ui::Control> {
        auto stand_in = std::make_unique<eng::ui::Control>("ShopUI");
        stand_in->hide();
        return stand_in;
    });
    start("ForestCamp", "hunter");
    // The camp's hunter body stands in for a refugee: the touch goes by the giver id.
    quest_system::from_save(eng::Dict{{"refugee_breeder_1", eng::Dict{{"state", 2}, {"stage", 2}}}});  // before the definition: a load forgets run-time ones
    // Both stages share this objective; the save already stands at stage 2, so nothing has to be
    // killed.
    const eng::Dict kill{{"kind", "kill"}, {"target", "green_blob"}, {"count", 1}};
    quest_system::register_runtime_def(
        "refugee_breeder_1",
        eng::Dict{{"name", "饲养员的请求"}, {"giver", "refugee_breeder"}, {"chain", true},
                  {"stages", eng::Array{eng::Dict{{"objective", kill}}, eng::Dict{{"objective", kill}}}},
                  {"dialogue", eng::Dict{{"done", eng::Array{"谢谢你，我愿意跟你走。"}}}}});
    // The pool entry has the quest's own id as its key and names the same type as the giver.
    build_state_ref::get_state(&tree).refugee_pool.set("refugee_breeder_1", eng::Dict{{"type", "refugee_breeder"}});
    // Changed only now, because start() looks the character up by its type and finds the trigger
    // under it.
    trigger->giver_id = "refugee_breeder";
    EXPECT_TRUE(probe(0, 1.5));
    // The quest was loaded with state 2; the touch itself moves it to DONE, without a button being
    // pressed.
    EXPECT_EQ(quest_system::state_of("refugee_breeder_1"), quest_system::State::DONE) << "claimed as it opened";
    ASSERT_TRUE(body->_quest_dialog_open) << "the dialog stays";
    EXPECT_FALSE(body->_shop_open) << "a refugee has no shop";
    EXPECT_TRUE(body->quest_dialog_is_done_chat());
    auto* dialog = dynamic_cast<player_screens::QuestDialog*>(body->_screen(&game::Player::_quest_dialog));
    ASSERT_TRUE(dialog);
    // The done topic is where the refugee can be recruited, so the button has to be showing in
    // this dialog.
    EXPECT_TRUE(dialog->recruit_btn->is_visible());
}

}  // namespace
}  // namespace game::testing
