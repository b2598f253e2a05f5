// The four city lords' screens on a real player body standing in their cities: a new
// game at the green city lord, the teleport rows of every lord by registration and gold,
// registering in two cities without a lord manor and with one, the quest entry that hands
// over to the quest dialog and comes back, the frost lord's manor grant, quest data of
// the wrong shapes, and every lord silent while his own city is under siege.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/test_driver.h"
#include "game/player_screens/city_lord_ui.h"
#include "game/player_screens/quest_dialog.h"
#include "game/quests/quest_system.h"
#include "game/siege/siege_system.h"
#include "game/town/build_state.h"
#include "game/world/teleport_manager.h"
#include "support/inventory_fixture.h"

namespace {

using game::Player;
using game::player_screens::CityLordUI;
using game::player_screens::Lord;
namespace quests = game::quest_system;
using State = quests::State;

// Drives the lords' screens through a real player body: a test stands the body in a city, opens a
// lord through a table of member pointers, then presses and reads the widgets of that screen.
// stand_in() has to come first, because it creates both the body and the UI driver that open()
// uses. Registrations, gold, quests, buildings and the siege phase are set directly, and a screen
// picks them up when it is opened or refreshed. To travel, the old body's save record is handed to
// the body of the next city.
constexpr const char* GREEN = "scenes/GreenCity";
constexpr const char* MAPLE = "scenes/MapleCity";
constexpr const char* NORTH = "scenes/NorthWasteCity";
constexpr const char* FROST = "scenes/FrostCity";

// Each lord has separately named members on Player; pointers to them let one piece of test code
// serve all four.
struct LordRow {
    Lord lord;
    // An untyped reference, which is why lord() casts what it finds.
    eng::NodeRef<> Player::*ui;
    // Returns whether the screen opened; a siege of the lord's own city makes it false.
    bool (Player::*open)(eng::Node*);
    bool Player::*is_open;
};

// row_of() indexes this table with the enum's value, so the rows must stay in the order of Lord; a
// swapped row would open another lord's screen.
const LordRow LORDS[] = {
    {Lord::Green, &Player::_city_lord_ui, &Player::show_city_lord, &Player::_city_lord_open},
    {Lord::Maple, &Player::_maple_lord_ui, &Player::show_maple_city_lord, &Player::_maple_lord_open},
    {Lord::NorthWaste, &Player::_north_waste_lord_ui, &Player::show_north_waste_city_lord, &Player::_north_waste_lord_open},
    {Lord::Frost, &Player::_frost_lord_ui, &Player::show_frost_city_lord, &Player::_frost_lord_open},
};

// Has no range check: each Lord value needs its row at that index.
const LordRow& row_of(Lord lord) { return LORDS[int(lord)]; }

// Owns the UI driver besides the base fixture's body and world, and replaces all three whenever a
// test moves to another city.
class LordScreens : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        use_data_with({});
        // Fixed here instead of left to the environment the tests run in; TearDown() gives the
        // choice back with nullopt.
        game::teleport_manager::set_headless_override(true);
    }
    void TearDown() override {
        // The driver works on the tree, so it goes before the base class takes its part down.
        ui.reset();
        game::teleport_manager::set_headless_override(std::nullopt);
        InventoryTest::TearDown();
    }

    /// A fresh body standing in the scene `path`, carrying the record an earlier body left.
    void stand_in(const std::string& path, const eng::Dict& record = {}) {
        // Dropped first, so the old driver does not outlast the scene it was made for.
        ui.reset();
        auto scene = std::make_unique<eng::Node3D>("World");
        // The plain pointer is taken before the move, after which the tree owns the scene and the
        // local pointer is null.
        world = scene.get();
        tree.change_scene_to_node(std::move(scene), path);
        // A step of no time puts the new scene in place before nodes and a body are added to it.
        tree.step(0.0);
        auto* ground = world->make_child<eng::StaticBody3D>("Ground");
        // A box 1 high centred at y −0.5 has its top at y 0.
        ground->set_position({0.0f, -0.5f, 0.0f});
        ground->make_child<eng::CollisionShape3D>(eng::Shape::box({400.0f, 1.0f, 400.0f}));
        p = spawn();
        step();
        // The body's state sits under "player" in a save, so the bare record is wrapped the same
        // way. An empty record leaves the body new.
        if (!record.empty()) p->apply_saved_state(eng::Dict{{"player", record}}, false);
        ui = std::make_unique<eng::ui::UiDriver>(tree);
    }
    /// Leaves the current city: what the body carries to the next scene.
    eng::Dict record() const { return p->collect_save_state(); }

    // Member pointers are applied to a local body: the sanitizers' build misreads them
    // through the fixture's member.
    CityLordUI* lord(Lord which) const {
        game::Player& body = *p;
        // Null when the screen is absent or of another type, so tests that go on to use it assert
        // first.
        return dynamic_cast<CityLordUI*>(body._screen(row_of(which).ui));
    }
    CityLordUI* open(Lord which) {
        game::Player& body = *p;
        // EXPECT rather than ASSERT, since the ASSERT macros return without a value and do not
        // compile in a function that returns a pointer.
        EXPECT_TRUE((body.*row_of(which).open)(nullptr));
        ui->step();
        return lord(which);
    }
    static std::vector<std::string> row_names(const CityLordUI& screen) {
        // Collects the rows from top to bottom. Hidden rows stay children of the container, so
        // visibility is tested for each, and the result is what the player sees.
        std::vector<std::string> out;
        for (eng::Node* row : screen.rows->children())
            if (auto* c = dynamic_cast<eng::ui::Control*>(row); c && c->is_visible()) out.push_back(row->name());
        return out;
    }
    static bool enabled(const CityLordUI& screen, const std::string& button) {
        // A missing button counts as not enabled, so a false result alone does not prove that the
        // row is there.
        const eng::ui::Button* b = screen.row_button(button);
        return b && !b->is_disabled();
    }
    game::BuildState& town() const { return game::build_state_ref::get_state(&tree); }

    std::unique_ptr<eng::ui::UiDriver> ui;
};

TEST_F(LordScreens, ANewGameAtTheGreenLordRegistersAndLeaves) {
    stand_in(GREEN);
    CityLordUI* screen = open(Lord::Green);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->is_visible());
    EXPECT_TRUE(p->_city_lord_open);
    EXPECT_EQ(screen->title_label->get_text(), "绿缘城主");
    EXPECT_EQ(screen->line_label->get_text(), "新来的冒险者？城外的巨型绿史莱姆挡了商路，去清理五只。");
    // Compares the order as well as the set of rows.
    EXPECT_EQ(row_names(*screen),
              (std::vector<std::string>{"RegisterButtonRow", "QuestButtonRow", "TeleportButton0Row", "TeleportButton1Row",
                                        "TeleportButton2Row", "ShopButtonRow", "LeaveSeparator", "LeaveButtonRow"}));
    EXPECT_TRUE(ui->shows("登记回城点"));
    EXPECT_EQ(screen->row_text("QuestButton")->get_text(), "「城主的见面礼」：清理城外的巨型绿史莱姆");
    EXPECT_EQ(screen->row_text("TeleportButton0")->get_text(), "需先在枫叶城城主那里登记一次回城点，本城主才敢放你过去");
    for (const char* b : {"TeleportButton0", "TeleportButton1", "TeleportButton2"}) EXPECT_FALSE(enabled(*screen, b)) << b;
    // The shop asks for neither a registration nor gold; this new body has none of either.
    EXPECT_TRUE(enabled(*screen, "ShopButton"));

    ASSERT_TRUE(ui->click("登记回城点"));
    EXPECT_EQ(toast(), "已登记回城点：绿缘城");
    // Without a manor a registration does two things: it unlocks travel and moves the return point
    // here.
    EXPECT_EQ(p->bound_return_scene, GREEN);
    EXPECT_EQ(screen->row_button("RegisterButton")->get_text(), "已登记回城点");
    EXPECT_FALSE(enabled(*screen, "RegisterButton"));

    ASSERT_TRUE(ui->click("离开"));
    EXPECT_FALSE(screen->is_visible());
    EXPECT_FALSE(p->_city_lord_open);
    // The body's general flag has to fall together with the lord's own one.
    EXPECT_FALSE(p->panel_open());
}

TEST_F(LordScreens, EachTeleportRowFollowsItsRegistrationAndTheGold) {
    stand_in(GREEN);
    struct Case {
        Lord lord;
        std::vector<const char*> registered;
        int64_t gold;
        std::vector<bool> enabled;
    };
    // The price is 10000, so 9999 fails and 10000 passes. The green lord asks for the target
    // city's registration; so does the maple lord, except on the way home. At the north lord, rows
    // 0 and 1 need his own city registered and row 2 needs the frost city. The frost lord asks for
    // his own city in all three rows.
    const std::vector<Case> cases = {
        {Lord::Green, {}, 20000, {false, false, false}},
        {Lord::Green, {MAPLE}, 9999, {false, false, false}},
        {Lord::Green, {MAPLE}, 10000, {true, false, false}},
        {Lord::Green, {MAPLE, NORTH, FROST}, 10000, {true, true, true}},
        {Lord::Maple, {}, 10000, {true, false, false}},  // home to the green city needs only gold
        {Lord::Maple, {}, 9999, {false, false, false}},
        {Lord::Maple, {NORTH, FROST}, 10000, {true, true, true}},
        {Lord::NorthWaste, {GREEN, MAPLE, FROST}, 10000, {false, false, true}},  // out only once registered here
        {Lord::NorthWaste, {NORTH}, 10000, {true, true, false}},
        {Lord::Frost, {GREEN, MAPLE, NORTH}, 10000, {false, false, false}},
        {Lord::Frost, {FROST}, 10000, {true, true, true}},
        {Lord::Frost, {FROST}, 9999, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lord " << int(c.lord) << ", gold " << c.gold << ", registered "
                                        << c.registered.size());
        // One body serves all the cases, so the list is replaced rather than added to.
        p->_city_registered = eng::Array();
        for (const char* city : c.registered) p->_city_registered.push_back(city);
        p->gold = c.gold;
        // Opened after registrations and gold are set, so that the rows are built from this case's
        // values.
        CityLordUI* screen = open(c.lord);
        ASSERT_NE(screen, nullptr);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(enabled(*screen, "TeleportButton" + std::to_string(i)), c.enabled[size_t(i)]) << "row " << i;
        // Closes the screen through the setter named in its own profile, so the next case opens it
        // afresh.
        game::Player& body = *p;
        (body.*screen->profile().set_open)(false);
    }

    // Only the green lord words a locked row differently; the others keep their one line.
    p->_city_registered = eng::Array();
    EXPECT_EQ(open(Lord::NorthWaste)->row_text("TeleportButton0")->get_text(),
              "缴纳 10000 金币，直接传送到绿缘城（金币不足或尚未登记回城点则不可用）");
    EXPECT_EQ(open(Lord::Maple)->row_text("TeleportButton2")->get_text(),
              "缴纳 10000 金币，直接传送到极寒之城（需先在极寒城主处登记回城点）");
    // Once the row is unlocked, the green lord too gives the plain price line without a condition.
    p->_city_registered = eng::Array{MAPLE};
    EXPECT_EQ(open(Lord::Green)->row_text("TeleportButton0")->get_text(), "缴纳 10000 金币，直接传送到枫叶城");
}

TEST_F(LordScreens, ATeleportPaysThePriceOnceAndALockedRowIsAskedAgain) {
    stand_in(MAPLE);
    // A press that reaches a locked row (its button was enabled a moment ago) changes nothing.
    p->gold = 50000;
    // The body stands in the maple city: opening a lord's screen does not depend on where the body
    // is.
    CityLordUI* north = open(Lord::NorthWaste);
    // Called directly, because a disabled button takes no click. Row 0 is locked in spite of the
    // 50000 gold, since the north city is not registered, and row 7 does not exist.
    north->press_teleport(0);
    north->press_teleport(7);
    EXPECT_EQ(p->gold, 50000);
    EXPECT_FALSE(game::teleport_manager::is_busy());
    p->set_north_waste_city_lord_open(false);

    // Exactly the price: a single payment leaves 0. The way home from the maple lord needs no
    // registration.
    p->gold = 10000;
    CityLordUI* screen = open(Lord::Maple);
    ASSERT_TRUE(ui->click("传送绿缘城"));
    EXPECT_EQ(p->gold, 0);
    EXPECT_EQ(toast(), "缴纳 10000 金币，传送前往绿缘城");
    // The teleport is under way after the click, but the scene changes in the step below.
    EXPECT_TRUE(game::teleport_manager::is_busy());
    // Refreshed at once: the lower gold disables the row until the scene changes.
    EXPECT_FALSE(enabled(*screen, "TeleportButton0"));
    step();
    EXPECT_EQ(tree.current_scene_path(), GREEN);
}

TEST_F(LordScreens, WithoutAManorTheReturnPointMovesToTheLatestCity) {
    stand_in(GREEN);
    // The green city is now both registered and the return point; the maple lord below takes over
    // the second role alone.
    open(Lord::Green)->press_register();
    // The argument is evaluated before stand_in() begins, while p is still the old body.
    stand_in(MAPLE, record());
    ASSERT_TRUE(ui->click(open(Lord::Maple)->row_button("RegisterButton")));
    EXPECT_EQ(p->bound_return_scene, MAPLE);
    EXPECT_EQ(lord(Lord::Maple)->row_button("RegisterButton")->get_text(), "已登记回城点");
    EXPECT_FALSE(enabled(*lord(Lord::Maple), "RegisterButton"));
    p->set_maple_city_lord_open(false);

    stand_in(GREEN, record());
    // With the price at hand, registration alone decides: row 0 leads to the maple city, while the
    // city of row 1 was not registered.
    p->gold = 10000;
    CityLordUI* green = open(Lord::Green);
    // The register row follows bound_return_scene, not the list of registered cities, so it is on
    // offer again.
    EXPECT_EQ(green->row_button("RegisterButton")->get_text(), "登记回城点");
    EXPECT_TRUE(enabled(*green, "RegisterButton")) << "the return point went on to the maple city";
    EXPECT_TRUE(enabled(*green, "TeleportButton0")) << "the maple city stays registered";
    EXPECT_FALSE(enabled(*green, "TeleportButton1"));
}

TEST_F(LordScreens, WithAPlacedManorARegisterOnlyOpensTheCity) {
    stand_in(GREEN);
    // The manor stands in a third scene, and the return point is set there by hand to match it.
    town().add_placed("lord_manor", "scenes/ForestCamp", glm::vec3(0.0f), 0.0);
    p->bound_return_scene = "scenes/ForestCamp";
    CityLordUI* screen = open(Lord::Green);
    EXPECT_EQ(screen->row_text("RegisterButton")->get_text(), "你已拥有城主府，回城点固定在家；此处登记仅解锁前往本城的传送");
    ASSERT_TRUE(ui->click("登记回城点"));
    EXPECT_EQ(toast(), "已解锁前往本城的传送（回城点仍在家中的城主府）");
    // With a manor placed, registering must leave the return point alone and just add the city to
    // those the body may travel to.
    EXPECT_EQ(p->bound_return_scene, "scenes/ForestCamp");
    EXPECT_EQ(screen->row_button("RegisterButton")->get_text(), "已解锁传送");
    EXPECT_FALSE(enabled(*screen, "RegisterButton"));

    // A manor only in the build bag leaves the register row as without one.
    town().reset();
    town().add_to_bag("lord_manor");
    // The town's state changed behind the open screen, so the screen is told to read it again.
    screen->refresh();
    EXPECT_EQ(screen->row_text("RegisterButton")->get_text(), "把当前所在的位置记为回城点：之后用回城卷轴直接传送回来");
    // The city is registered by now, but without a placed manor the row goes by the return point,
    // which is still the forest camp, so registering is offered again.
    EXPECT_EQ(screen->row_button("RegisterButton")->get_text(), "登记回城点");
}

TEST_F(LordScreens, TheQuestEntryHandsOverToTheDialogAndComesBack) {
    stand_in(GREEN);
    CityLordUI* screen = open(Lord::Green);
    ASSERT_TRUE(ui->click("谈谈委托"));
    // Looked up after the click and asserted, because the following lines dereference it.
    auto* dialog = dynamic_cast<game::player_screens::QuestDialog*>(p->_screen(&game::Player::_quest_dialog));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->is_visible());
    EXPECT_EQ(dialog->quest_id(), "guide_1");
    // The lord's screen gives way while the dialog is open, although the lord is not dismissed.
    EXPECT_FALSE(screen->is_visible());
    ASSERT_TRUE(ui->click(dialog->action_btn));  // 接受任务
    EXPECT_EQ(quests::state_of("guide_1"), State::ACTIVE);
    ASSERT_TRUE(ui->click(dialog->close_button()));
    // Gives the lord's screen a frame to return before it is checked.
    ui->step();
    EXPECT_FALSE(dialog->is_visible());
    EXPECT_TRUE(screen->is_visible()) << "closing the dialog brings the lord back";
    EXPECT_TRUE(p->_city_lord_open);
    EXPECT_EQ(screen->line_label->get_text(), "商路还没通。");
    // An active quest shows its objective where an offered one shows its summary.
    EXPECT_EQ(screen->row_text("QuestButton")->get_text(), "「城主的见面礼」：" + quests::objective_text("guide_1"));

    // In saved data state 2 is a quest that is fulfilled but not yet rewarded, 1 an active one and
    // 3 a done one.
    quests::from_save(eng::Dict{{"guide_1", eng::Dict{{"state", 2}}}});
    screen->refresh();
    EXPECT_EQ(screen->row_text("QuestButton")->get_text(), "「城主的见面礼」：达成啦，来领奖励");
}

TEST_F(LordScreens, TheFrostLordPutsTheManorBackOnOfferAndHidesItWhileOneExists) {
    stand_in(FROST);
    // Loaded before the screen opens, because opening is what takes a done grant back to NONE when
    // no manor exists.
    quests::from_save(eng::Dict{{"frost_manor_grant", eng::Dict{{"state", 3}}}});
    CityLordUI* screen = open(Lord::Frost);
    EXPECT_EQ(quests::state_of("frost_manor_grant"), State::NONE) << "granted once, the manor was lost";
    EXPECT_EQ(row_names(*screen),
              (std::vector<std::string>{"RegisterButtonRow", "TeleportButton0Row", "TeleportButton1Row",
                                        "TeleportButton2Row", "QuestButtonRow", "LeaveSeparator", "LeaveButtonRow"}));
    EXPECT_EQ(screen->row_text("QuestButton")->get_text(), "「城主府的地契」：缴纳金币，换取城主府");

    p->set_frost_city_lord_open(false);
    // A manor in the bag counts for the grant, unlike in the register row, where it has to be
    // placed.
    town().add_to_bag("lord_manor");
    screen = open(Lord::Frost);
    EXPECT_FALSE(ui->shows("谈谈委托")) << "a manor in the build bag hides the entry";
}

TEST_F(LordScreens, AFinishedOrMissingQuestHidesTheEntry) {
    // Data of the test's own: the maple lord's only quest is done, the north lord has none,
    // and the frost lord's lines and objective come in shapes the game does not write.
    use_data_with({{"data/quests.json", R"({"quests": {
        "maple_only": {"name": "唯一", "giver": "maple_city_lord", "objective": {"kind": "kill", "target": "x", "count": 1},
                       "dialogue": {"offer": ["开始吧。"]}},
        "frost_odd": {"name": 7, "giver": "frost_city_lord", "summary": ["不是文字"], "objective": "kill",
                      "stages": "none", "dialogue": {"offer": 5, "progress": {"a": 1}}}}})"}});
    // The body is made after the test's quest table is in place, and the saved quest state is
    // loaded after that.
    stand_in(MAPLE);
    quests::from_save(eng::Dict{{"maple_only", eng::Dict{{"state", 3}}}});
    CityLordUI* maple = open(Lord::Maple);
    EXPECT_FALSE(ui->shows("谈谈委托"));
    EXPECT_EQ(maple->line_label->get_text(), "开始吧。") << "a done quest without done lines speaks its offer";

    CityLordUI* north = open(Lord::NorthWaste);
    EXPECT_FALSE(ui->shows("谈谈委托"));
    // A lord without a quest speaks the greeting from his profile.
    EXPECT_EQ(north->line_label->get_text(), north->profile().greeting);

    CityLordUI* frost = open(Lord::Frost);
    EXPECT_EQ(frost->line_label->get_text(), frost->profile().greeting) << "no line to speak: the greeting";
    EXPECT_TRUE(ui->shows("谈谈委托"));
    // The exact wording is left open; a summary and an objective of the wrong shape must still
    // yield some text.
    EXPECT_FALSE(frost->row_text("QuestButton")->get_text().empty());
    // State 1 moves the quest from its offer line, a number, to its progress lines, an object
    // where a list belongs. Both must end in the greeting.
    quests::from_save(eng::Dict{{"frost_odd", eng::Dict{{"state", 1}}}});
    frost->refresh();
    EXPECT_EQ(frost->line_label->get_text(), frost->profile().greeting);
}

TEST_F(LordScreens, NoLordTalksWhileHisOwnCityIsUnderSiege) {
    using game::SiegeSystem;
    const struct {
        Lord lord;
        // The lord's own city, where the body stands and whose siege silences him.
        const char* city;
        // Another lord's city; a battle there must not matter.
        const char* elsewhere;
    } cities[] = {{Lord::Green, GREEN, MAPLE}, {Lord::Maple, MAPLE, NORTH}, {Lord::NorthWaste, NORTH, FROST}, {Lord::Frost, FROST, GREEN}};
    for (const auto& c : cities) {
        SCOPED_TRACE(c.city);
        stand_in(c.city);
        const LordRow& row = row_of(c.lord);
        game::Player& hero = *p;  // member pointers through a local body (see above)

        // A siege of another city leaves him talking.
        SiegeSystem::set_phase(SiegeSystem::BATTLE, c.elsewhere);
        ASSERT_TRUE((hero.*row.open)(nullptr));
        ui->step();
        EXPECT_TRUE(lord(c.lord)->is_visible());
        ASSERT_TRUE(ui->click("离开"));
        EXPECT_FALSE(hero.*row.is_open);

        // The phase is the same as before and just the city differs, so a refusal now comes from
        // the place and not from a battle as such.
        SiegeSystem::set_phase(SiegeSystem::BATTLE, c.city);
        // The refusal shows in the return value, a toast, the hidden screen and both open flags; a
        // body left with its panel flag set would count as busy with a screen that is not there.
        EXPECT_FALSE((hero.*row.open)(nullptr));
        ui->step();
        EXPECT_EQ(toast(), "攻城期间无法对话");
        EXPECT_FALSE(lord(c.lord)->is_visible());
        EXPECT_FALSE(hero.*row.is_open);
        EXPECT_FALSE(p->panel_open());
        // The siege phase is static and outlives the body, so it is set back before the next city
        // or test.
        SiegeSystem::set_phase(SiegeSystem::IDLE, "");
    }
}

}  // namespace
