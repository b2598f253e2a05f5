// The touch trigger's rule with a scene of its own: a host that records what it is asked to
// open, a plain character facing north and a plain player set down around it.

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "game/pets/pet_keeper_interact.h"
#include "game/quests/quest_giver.h"

namespace game {
namespace {

// Stands in for the scene that the trigger looks to for answers. The three flags are what it
// reports to the trigger, while opened and hold_asks keep the trigger's requests in order, so a
// test can check repeats as well as outcomes.
class Host : public eng::Node3D, public TouchHost {
public:
    Host() : eng::Node3D("Scene") {}
    bool panel = false, fighting = false, idle = true;
    std::map<TouchScreen, Opened> answers;
    std::vector<TouchScreen> opened;
    bool held = false;
    std::vector<bool> hold_asks;
    bool touch_panel_open(const eng::Node*) const override { return panel; }
    bool touch_fighting(const eng::Node*) const override { return fighting; }
    bool touch_idle(const eng::Node*) const override { return idle; }
    // held is the latest request and hold_asks the whole history; the history is what reveals a
    // request repeated without a change.
    void touch_hold_patrol(eng::Node*, bool hold) override {
        held = hold;
        hold_asks.push_back(hold);
    }
    Opened touch_open(eng::Node*, TouchScreen screen, eng::Node*, const std::string&) override {
        opened.push_back(screen);
        // A screen with no entry in answers opens, so a test lists only the screens that should
        // respond differently.
        auto it = answers.find(screen);
        return it == answers.end() ? Opened::YES : it->second;
    }
};

class QuestGiverTest : public ::testing::Test {
protected:
    eng::SceneTree tree;
    Host* host = nullptr;
    eng::Node3D* npc = nullptr;
    eng::Node3D* player = nullptr;
    QuestGiver* trigger = nullptr;
    std::unique_ptr<eng::Node> taken_out;

    // Builds a new scene with the trigger under the character. The raw pointers are taken before
    // ownership moves into the tree and stay valid, since moving a unique_ptr does not move the
    // node. Calling it again replaces the host, the nodes and the trigger, so settings made on the
    // old host are lost and must follow the call.
    template <class T = QuestGiver>
    void build(const std::string& giver = "hunter") {
        auto root = std::make_unique<Host>();
        host = root.get();
        npc = host->make_child<eng::Node3D>("Npc");  // yaw 0: faces north, -z
        player = host->make_child<eng::Node3D>("Player");
        auto t = std::make_unique<T>();
        t->npc = npc;
        t->player = player;
        t->giver_id = giver;
        trigger = npc->add_child(std::move(t));
        tree.change_scene_to_node(std::move(root), "scenes/Test");
        tree.step(0.0);
    }
    // Moves the player and runs one frame, so each call gives the trigger one look at the new
    // place. The character is at the origin facing -z, which makes a negative z the side in front
    // of it.
    void stand(float x, float z) {
        player->set_global_position({x, 0.0f, z});
        tree.step(1.0 / 60.0);
    }
};

TEST_F(QuestGiverTest, ItFiresOnceFromTheFrontWithinTwoMetresOnlyWhenAllIsCalm) {
    struct Case {
        const char* what;
        float x, z;
        bool panel, fighting, idle;
        bool fires;
    } cases[] = {
        {"straight in front", 0, -1.5f, false, false, true, true},
        {"a little to the side", 0.5f, -1.5f, false, false, true, true},
        {"at two metres", 0, -2.0f, false, false, true, true},
        {"just past 45 degrees", 1.25f, -1.2f, false, false, true, false},
        {"just inside 45 degrees", 1.15f, -1.2f, false, false, true, true},
        {"behind", 0, 1.5f, false, false, true, false},
        {"out of reach", 0, -2.3f, false, false, true, false},
        {"the height does not count", 0, -1.5f, false, false, true, true},
        {"a screen open", 0, -1.5f, true, false, true, false},
        {"the player fighting", 0, -1.5f, false, true, true, false},
        {"the character busy", 0, -1.5f, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new trigger for each row: one that had already fired would stay disarmed and hide the
        // result of the next row.
        build();
        host->panel = c.panel, host->fighting = c.fighting, host->idle = c.idle;
        // The height row is found by its label. At 5 metres up the straight distance would be
        // about 5.2 metres, so firing shows that only x and z are measured.
        const bool high = std::string(c.what).find("height") != std::string::npos;
        player->set_global_position({c.x, high ? 5.0f : 0.0f, c.z});
        tree.step(1.0 / 60.0);
        EXPECT_EQ(host->opened.size(), c.fires ? 1u : 0u);
        tree.step(1.0 / 60.0);
        EXPECT_EQ(host->opened.size(), c.fires ? 1u : 0u) << "once, not every frame";
    }
}

TEST_F(QuestGiverTest, ItArmsAgainOnlyOnceThePlayerHasWalkedAway) {
    build();
    stand(0, -1.5f);
    ASSERT_EQ(host->opened.size(), 1u);
    // Both places are within reach, so moving about beside the character does not arm the trigger;
    // the step to 2.5 metres does.
    stand(0, -1.9f);
    stand(0, -1.0f);
    EXPECT_EQ(host->opened.size(), 1u) << "still beside the character";
    stand(0, -2.5f);
    stand(0, -1.5f);
    EXPECT_EQ(host->opened.size(), 2u);

    // A screen opened beside the character disarms it and holds the character's patrol.
    stand(0, -2.5f);
    // The screen is already open when the player arrives, so this approach uses up the arming
    // without a request to the host. That is why closing it beside the character opens nothing.
    host->panel = true;
    stand(0, -1.5f);
    EXPECT_TRUE(host->held);
    host->panel = false;
    stand(0, -1.5f);
    EXPECT_FALSE(host->held);
    EXPECT_EQ(host->opened.size(), 2u) << "the screen closing beside the character opens nothing";
    stand(0, -2.5f);
    stand(0, -1.5f);
    EXPECT_EQ(host->opened.size(), 3u);
}

// Follows hold_asks through a visit with no screen, a screen left open while the player walks
// away, and a screen closed beside the character. A change of place while the hold stays the same
// adds no entry.
TEST_F(QuestGiverTest, TheHoldIsAskedOnlyWhenItChanges) {
    build();
    stand(0, -2.5f);
    stand(0, -1.5f);
    stand(0, -2.5f);
    EXPECT_TRUE(host->hold_asks.empty()) << "nothing to free while nothing was held";

    host->panel = true;
    stand(0, -1.5f);
    stand(0, -1.2f);
    stand(0, -1.5f);
    EXPECT_EQ(host->hold_asks, std::vector<bool>{true}) << "once, not every frame";
    stand(0, -2.5f);
    stand(0, -3.0f);
    EXPECT_EQ(host->hold_asks, (std::vector<bool>{true, false})) << "walked away from the open screen";
    // Returning while the screen is still open asks for the hold again, and closing it frees the
    // character. The second frame after closing adds nothing.
    stand(0, -1.5f);
    host->panel = false;
    stand(0, -1.5f);
    stand(0, -1.5f);
    EXPECT_EQ(host->hold_asks, (std::vector<bool>{true, false, true, false}));
}

TEST_F(QuestGiverTest, APlayerGoneWhileAScreenHoldsTheCharacterLetsItWalkOn) {
    // The lambdas capture this and read player when they run, so each acts on the node made by the
    // latest build. Taking the player out hands its ownership to taken_out, which keeps the node
    // alive outside the tree while the trigger runs.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"the player freed", [this] { player->queue_free(); }},
        {"the player taken out of the scene", [this] { taken_out = host->remove_child(player); }},
    };
    for (const auto& [what, go] : ways) {
        SCOPED_TRACE(what);
        build();
        host->panel = true;
        stand(0, -1.5f);
        ASSERT_TRUE(host->held);
        go();
        tree.step(1.0 / 60.0);
        tree.step(1.0 / 60.0);
        EXPECT_FALSE(host->held);
        tree.step(1.0 / 60.0);
        EXPECT_EQ(host->hold_asks, (std::vector<bool>{true, false}));
        taken_out.reset();
    }
}

TEST_F(QuestGiverTest, WhatATouchOpensByGiverAndAnswer) {
    using S = TouchScreen;
    // opened lists the requests in the order tried. A NO moves on to the next screen, and for the
    // dialog CLOSING_CHAT does the same, so a farewell chat does not keep the player from the
    // shop.
    struct Case {
        const char* what;
        const char* giver;
        std::map<S, Opened> answers;
        std::vector<S> opened;
    } cases[] = {
        {"a giver's dialog", "hunter", {}, {S::QUEST_DIALOG}},
        {"no dialog: the shop", "hunter", {{S::QUEST_DIALOG, Opened::NO}}, {S::QUEST_DIALOG, S::SHOP}},
        {"only the closing chat: the shop too", "ghost_wizard", {{S::QUEST_DIALOG, Opened::CLOSING_CHAT}}, {S::QUEST_DIALOG, S::SHOP}},
        {"the knight's own screen first", "apprentice_knight", {}, {S::APPRENTICE_KNIGHT}},
        {"no knight screen: the dialog", "apprentice_knight", {{S::APPRENTICE_KNIGHT, Opened::NO}}, {S::APPRENTICE_KNIGHT, S::QUEST_DIALOG}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build(c.giver);
        host->answers = c.answers;
        // Called directly, so neither the distance nor the arming plays a part in this table.
        trigger->_fire();
        EXPECT_EQ(host->opened, c.opened);
    }
    const std::pair<std::function<void()>, S> variants[] = {
        {[&] { build<PetKeeperInteract>(); }, S::PET_KEEPER},
        {[&] { build<AuctioneerInteract>(); }, S::MARKET},
        {[&] { build<BlacksmithInteract>(); }, S::FORGE},
        {[&] { build<CityLordInteract>(); }, S::CITY_LORD},
        {[&] { build<MapleCityLordInteract>(); }, S::MAPLE_CITY_LORD},
        {[&] { build<NorthWasteCityLordInteract>(); }, S::NORTH_WASTE_CITY_LORD},
        {[&] { build<FrostCityLordInteract>(); }, S::FROST_CITY_LORD},
        {[&] { build<MentorInteract>(); }, S::DAILY_DUNGEON},
    };
    // These triggers are built with the default giver "hunter", yet ask for neither dialog nor
    // shop. The answer is set after make, because make replaces the host.
    for (const auto& [make, screen] : variants) {
        make();
        host->answers = {{screen, Opened::NO}};
        stand(0, -1.5f);
        EXPECT_EQ(host->opened, std::vector<S>{screen}) << "one screen, even when it does not open";
    }
}

TEST_F(QuestGiverTest, WithoutAHostOrAPlayerNothingHappens) {
    build();
    trigger->player = nullptr;
    stand(0, -1.5f);
    // The direct call shows that _fire itself checks for a player and does not rely on the frame
    // step having done so.
    EXPECT_EQ(trigger->_fire(), Opened::NO);
    EXPECT_TRUE(host->opened.empty());
}

}  // namespace
}  // namespace game
