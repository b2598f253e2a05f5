// The world map screen: its views, scales, doors, dots and marker, its buttons and check
// boxes, and how it copes with a missing or broken map file.

#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <cmath>
#include <set>

#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/text/text_layout.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/test_driver.h"
#include "game/base/data_loader.h"
#include "game/hud/world_map_ui.h"
#include "game/item_screens/modal_dialog.h"
#include "game/world/forest_camp.h"
#include "game/hud/hud_compass.h"
#include "hud_fixture.h"
#include "support/game_data_fixture.h"
#include "support/test_unit.h"
#include "support/typing_field.h"

namespace game::testing {
namespace {

// Most tests here put a player and a map screen into a bare scene, feed the map a small JSON text
// or the shipped file, and compare the geometry it reports with sums worked out from that JSON.
// Clicks and steps go through the UI driver, and a change of view, filter or size makes the map
// rebuild its cards, doors and dots, so results are fetched again after it. The marker is updated
// by stepping, without a rebuild. The last tests use the real player's HUD instead, to check keys,
// buttons and how the map shares the screen with other screens.
constexpr double PI = 3.14159265358979323846;

// A player whose model is built half a turn away from its facing, as model_y_offset() reports.
// face() adds that half turn and the map has to take it off again: face(-PI / 2) turns the model
// to +PI / 2, and the marker's yaw must still read -PI / 2.
struct FacingPlayer : testing_support::TestUnit {
    FacingPlayer() : testing_support::TestUnit(testing_support::UnitKind::Player, "Player") {}
    eng::Node3D* model = make_child<eng::Node3D>("Model");
    eng::Node3D* facing_model() const override { return model; }
    double model_y_offset() const override { return PI; }
    void face(double yaw) { model->set_rotation({0.0f, float(yaw + PI), 0.0f}); }
};


// Three regions, a deep forest and a small cave network, just big enough to show each rule.
constexpr const char* FIXTURE = R"({
  "regions": [{"id": "a", "title": "甲地", "scenes": ["One", "Two"]},
              {"id": "b", "title": "乙地", "scenes": ["Three", "ForestDeep"]},
              {"id": "c", "title": "丙地", "scenes": []}],
  "world": {"min": [-10, -10], "max": [10, 30]},
  "scenes": {
    "One": {"title": "一号", "region": "a", "pos": [0, 0], "size": [100, 50], "center": [0, 0], "half": [50, 25],
            "portals": [{"pos": [-50, 0], "label": "去二"}, {"pos": [60, 0], "label": "远门"},
                        {"pos": [49, 24], "label": "很长很长很长很长很长很长很长很长的门牌"}],
            "monsters": ["甲怪", "乙怪"], "npcs": ["hunter", "blacksmith", "nobody"]},
    "Two": {"region": "a", "pos": [150, 0], "size": [50, 50], "center": [10, 10], "half": [20, 20]},
    "Broken": {"region": "a", "size": [50, 50]},
    "Three": {"title": "三号", "region": "b", "pos": [0, 200], "size": [80, 80], "center": [0, 0], "half": [40, 40]},
    "ForestDeep": {"title": "森林深处", "region": "b", "pos": [300, 200], "size": [288, 288], "center": [0, 0],
                   "half": [144, 144], "portals": [{"pos": [130, 143.5], "label": "森林营地"}],
                   "cells": {"NE": {"r": 0, "c": 2, "title": "东北角"}, "SE": {"r": 2, "c": 2}}, "cell_half": 48}
  },
  "npc_pos": {"hunter": [0, -5], "blacksmith": [50, 25]},
  "mine": {"size": [400, 200], "node_size": [100, 50],
           "nodes": {"Cave01": {"pos": [0, 0], "exit": true, "monsters": ["甲", "乙"]},
                     "Cave02": {"pos": [300, 150], "title": "二号洞", "size": [100, 50]},
                     "Cave03": {"title": "无位置"}},
           "edges": [["Cave01", "Cave02"], ["Cave01", "Nowhere"]]}
})";

// Shared set-up for the map tests. open_scene() may be called several times in one test; each call
// replaces the scene and points map and player at new nodes, so nothing fetched from the old map
// may be kept across it.
class WorldMapTest : public GameDataTest {
protected:
    eng::SceneTree tree;
    eng::ui::UiDriver ui{tree};
    WorldMapUI* map = nullptr;
    FacingPlayer* player = nullptr;

    /// A scene of that path with a player and a shown map reading `config` (the shipped file when empty).
    void open_scene(const std::string& path, const char* config = FIXTURE, std::unique_ptr<eng::Node3D> root = nullptr) {
        // The step of no time lets the change of scene settle before current_scene() is asked for
        // the node that the player and the map are hung on.
        tree.change_scene_to_node(root ? std::move(root) : std::make_unique<eng::Node3D>("Scene"), path);
        tree.step(0.0);
        player = tree.current_scene()->add_child(std::make_unique<FacingPlayer>());
        map = tree.current_scene()->add_child(std::make_unique<WorldMapUI>());
        // The player and the config are set before show(), so the first build already has them.
        // With a null config _config stays as it is and the map reads its file.
        map->player = player;
        if (config) map->_config = eng::json::parse_or_null(config).as_dict();
        map->show();
        // This step lays the controls out, which gives map_area() the size that the scales are
        // worked out from. The default view is chosen after it, so the tests start from a view
        // built at the final size.
        ui.step();
        map->reset_to_default_view();
    }
    glm::vec2 area() const { return map->map_area()->get_size(); }
    // Gives null for a scene that has no card in the present view. The pointer leads into the
    // map's own list, so call this again after a rebuild rather than keeping it.
    const WorldMapUI::CardView* card(const std::string& scene) const {
        for (const auto& c : map->cards())
            if (c.scene == scene) return &c;
        return nullptr;
    }
    std::vector<std::string> card_names() const {
        std::vector<std::string> out;
        for (const auto& c : map->cards()) out.push_back(c.scene);
        return out;
    }
    eng::ui::Control* control(const char* name) const { return dynamic_cast<eng::ui::Control*>(map->find_child(name)); }
    eng::ui::Button* button(const char* name) const { return dynamic_cast<eng::ui::Button*>(map->find_child(name)); }
    std::string title() const { return dynamic_cast<eng::ui::Label*>(map->find_child("Title"))->get_text(); }
    std::string hint() const { return dynamic_cast<eng::ui::Label*>(map->find_child("Hint"))->get_text(); }
};

// ---- the views and their scales --------------------------------------------------------------

TEST_F(WorldMapTest, TheSingleViewFills98PercentAndTheRegionViewFitsItsCardsWithAMargin) {
    open_scene("scenes/One");
    ASSERT_GT(area().x, 1.0f);
    ASSERT_TRUE(map->_single_mode) << "opened where the map lists the scene";
    ASSERT_EQ(card_names(), std::vector<std::string>{"One"});
    // The tighter side decides the scale. In an area of 1000 by 600 the 100 by 50 card gives
    // min(10, 12) * 0.98 = 9.8 pixels a unit, so it is 980 wide with 10 left free on either side.
    const float single = std::min(area().x / 100.0f, area().y / 50.0f) * 0.98f;
    EXPECT_FLOAT_EQ(map->layout_scale(), single);
    EXPECT_NEAR(card("One")->rect.size.x, 100 * single, 1e-3);
    EXPECT_NEAR(card("One")->rect.position.x, (area().x - 100 * single) / 2, 1e-3) << "centred";
    EXPECT_EQ(button("ViewButton")->get_text(), "返回地区地图");
    EXPECT_EQ(title(), "甲地");

    ASSERT_TRUE(ui.click(button("ViewButton")));
    EXPECT_FALSE(map->_single_mode);
    EXPECT_EQ(button("ViewButton")->get_text(), "切为当前场景");
    // Bounds of One and Two (0..200 by 0..50), 24 more on every side; the entry without a place is left off.
    EXPECT_EQ(card_names(), (std::vector<std::string>{"One", "Two"}));
    // Two starts at x 150 and is 50 wide, so the cards end at 200; both are 50 high. With the
    // margin on both sides the bounds are 248 by 98 units.
    const glm::vec2 bounds(200 + 48, 50 + 48);
    const float region = std::min(area().x / bounds.x, area().y / bounds.y) * 0.96f;
    EXPECT_FLOAT_EQ(map->layout_scale(), region);
    const glm::vec2 origin = (area() - bounds * region) / 2.0f;
    // Card positions are counted from the corner of the margin, not of the cards: Two's 150
    // becomes 174 units from the origin, and its y of 0 becomes 24.
    EXPECT_NEAR(card("Two")->rect.position.x, origin.x + (150 + 24) * region, 1e-3);
    EXPECT_NEAR(card("Two")->rect.position.y, origin.y + 24 * region, 1e-3);
}

TEST_F(WorldMapTest, WithoutACurrentSceneTheButtonsWalkTheRegionsAndAnEmptyListShowsEveryScene) {
    // FIXTURE has no scene named TestWorld, neither among its scenes nor in its mine, so the map
    // has no current scene to show alone or to put a marker on.
    open_scene("scenes/TestWorld");
    EXPECT_FALSE(map->_single_mode);
    EXPECT_EQ(title(), "甲地") << "the first region";
    EXPECT_EQ(hint(), WorldMapUI::HINT_OFF_MAP);
    EXPECT_TRUE(button("ViewButton")->is_disabled());
    EXPECT_FALSE(map->has_marker());
    ui.click(button("ViewButton"));
    EXPECT_FALSE(map->_single_mode) << "no current scene to show alone";

    ui.click(button("RegionButton"));
    EXPECT_EQ(title(), "乙地");
    ui.click(button("RegionButton"));
    EXPECT_EQ(title(), "丙地");
    // Region "c" has an empty scene list, which stands for all scenes. Broken is still missing
    // from the four, because it has no "pos" to be placed at.
    EXPECT_EQ(card_names(), (std::vector<std::string>{"One", "Two", "Three", "ForestDeep"})) << "file order";
    ui.click(button("RegionButton"));
    EXPECT_EQ(title(), "甲地") << "after the last the first";

    // One region: the button is disabled and does nothing.
    eng::Dict one = eng::json::parse_or_null(FIXTURE).as_dict();
    one.set("regions", eng::Array{eng::Dict{{"id", "a"}}});
    map->_config = one;
    // Changing _config builds nothing by itself; refresh() makes the map read the new regions and
    // set its buttons to match.
    map->refresh();
    EXPECT_TRUE(button("RegionButton")->is_disabled());
    // The handler is called directly because a click would stop at the disabled button. It has to
    // cope with a single region by itself and leave _region_id alone.
    map->_on_toggle_region();
    EXPECT_EQ(map->_region_id, "a");
    EXPECT_EQ(title(), "a") << "a region without a title is named by its id";
}

// The mend: the current scene's region is taken when the map opens, so a region chosen with the
// button stays through later rebuilds; the single view still shows the current scene.
TEST_F(WorldMapTest, AChosenRegionStaysThroughRebuildsUntilTheMapOpensAgain) {
    // Three belongs to region "b", so the map starts on the second region and one press leads to
    // the third. A rebuild that took the current scene's region again would show up as a title
    // jumping back.
    open_scene("scenes/Three");
    EXPECT_EQ(title(), "乙地");
    ui.click(button("RegionButton"));
    EXPECT_EQ(title(), "丙地");
    ui.click(control("ShowMonsters"));
    EXPECT_EQ(title(), "丙地") << "a check box rebuilds without taking the region back";
    ui.gui().set_viewport_size({1000, 700});
    ui.step(2);
    EXPECT_EQ(title(), "丙地") << "so does a resize";
    ui.click(button("ViewButton"));
    EXPECT_TRUE(map->_single_mode);
    EXPECT_EQ(card_names(), std::vector<std::string>{"Three"});
    EXPECT_EQ(title(), "乙地") << "the current scene's card under its region's title";
    ui.click(button("RegionButton"));
    // This is the call open_scene() makes after showing the map. It drops whatever the buttons
    // chose and returns to the current scene alone, under its own region.
    map->reset_to_default_view();
    EXPECT_TRUE(map->_single_mode);
    EXPECT_EQ(title(), "乙地");
}

TEST_F(WorldMapTest, AResizeRebuildsAtTheNewScaleAndTheCheckBoxesRebuild) {
    open_scene("scenes/One");
    const float before = map->layout_scale();
    int rebuilds = map->rebuilds();
    ui.gui().set_viewport_size({960, 540});
    ui.step(2);
    // A resize may rebuild more than once while the layout settles, so only growth is checked
    // here. The clicks further down are counted exactly.
    EXPECT_GT(map->rebuilds(), rebuilds);
    EXPECT_LT(map->layout_scale(), before);
    EXPECT_FLOAT_EQ(map->layout_scale(), std::min(area().x / 100.0f, area().y / 50.0f) * 0.98f);

    // Each filter rebuilds; the lists show on the card as their filters say.
    rebuilds = map->rebuilds();
    // Looks the card up afresh on each call, since a rebuild replaces the controls. A missing card
    // and a missing label both give an empty text, which is how a list that is switched off reads.
    const auto card_label = [&](const char* name) {
        auto* c = map->map_area()->find_child("Card_One");
        auto* label = c ? dynamic_cast<eng::ui::Label*>(c->find_child(name)) : nullptr;
        return label ? label->get_text() : std::string();
    };
    EXPECT_EQ(card_label("Monsters"), "");
    EXPECT_EQ(card_label("Npcs"), "");
    ui.click(control("ShowMonsters"));
    EXPECT_EQ(card_label("Monsters"), "怪：甲怪、乙怪");
    ui.click(control("ShowNpcs"));
    // The config holds type ids; the shown names come from the game's own NPC data. "nobody" is
    // not known there, so its id is shown instead.
    EXPECT_EQ(card_label("Npcs"), "NPC：老猎人、铁匠、nobody");
    EXPECT_EQ(map->npc_dots().size(), 2u) << "a type without a post gets no dot";
    ASSERT_EQ(map->doors_of("One").size(), 3u);
    // The door filter starts switched on, unlike the two clicked before it, so this click takes
    // the doors away.
    ui.click(control("ShowPortals"));
    EXPECT_TRUE(map->doors_of("One").empty());
    // One rebuild for each of the three clicks since the counter was read again, no more and no
    // less.
    EXPECT_EQ(map->rebuilds(), rebuilds + 3);
}

// ---- doors, dots and names -----------------------------------------------------------------------

TEST_F(WorldMapTest, DoorsSitWhereTheirScenePointFallsAndTheirLabelsKeepToTheCard) {
    open_scene("scenes/One");
    // The size is copied, so it stays valid when the click at the end of the test rebuilds the
    // cards.
    const glm::vec2 size = card("One")->rect.size;
    const auto& doors = map->doors_of("One");
    ASSERT_EQ(doors.size(), 3u);
    // The depicted rectangle is 100 m wide and the card 100 units, so one factor serves both axes.
    // A door's point is its offset from the rectangle's corner: x 60 gives 60 + 50 = 110, and (49,
    // 24) gives (99, 49).
    const float w = size.x / 100.0f;  // pixels per scene metre
    const struct {
        glm::vec2 point;
        const char* label;
    } cases[] = {
        {{0, size.y / 2}, "去二"},
        {{110 * w, size.y / 2}, "远门"},  // beyond the depicted rectangle: drawn outside the card
        {{99 * w, 49 * w}, "很长很长很长很长很长很长很长很长的门牌"},
    };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(doors[i].point.x, cases[i].point.x, 1e-3) << i;
        EXPECT_NEAR(doors[i].point.y, cases[i].point.y, 1e-3) << i;
        EXPECT_EQ(doors[i].label, cases[i].label);
    }
    const float text_w = eng::fonts::measure_width(doors[0].label, {WorldMapUI::PORTAL_FONT, false});
    // The first door lies on the card's left edge, so a label placed around it would stick out and
    // is pushed in to the inset.
    const float inset = WorldMapUI::DOOR_LABEL_INSET;
    EXPECT_FLOAT_EQ(doors[0].text_pos.x, inset) << "a label at the left edge keeps off the card's frame";
    // The door itself lies outside the card, yet its label is held back so that it ends one inset
    // before the right edge.
    EXPECT_FLOAT_EQ(doors[1].text_pos.x, size.x - inset - eng::fonts::measure_width("远门", {WorldMapUI::PORTAL_FONT, false}));
    // A label's baseline normally lies 20 px below its door. The third door is too near the bottom
    // for that, so its baseline is held at the inset instead.
    EXPECT_FLOAT_EQ(doors[0].text_pos.y, size.y / 2 + 20);
    EXPECT_FLOAT_EQ(doors[2].text_pos.y, size.y - inset) << "the baseline keeps inside the card's frame";
    EXPECT_GT(text_w, 0.0f);

    // In the region view the doors carry no labels.
    ui.click(button("ViewButton"));
    for (const auto& d : map->doors_of("One")) EXPECT_TRUE(d.label.empty());
}

TEST_F(WorldMapTest, ANameGivenTwiceCarriesItsTypesRoundedPost) {
    const eng::Dict types = eng::json::parse_or_null(R"({"guard_a": {"name": "守卫"}, "guard_b": {"name": "守卫"},
        "guard_c": {"name": "守卫"}, "cook": {"name": "厨师"}})").as_dict();
    // The posts round to the nearest whole number with halves going away from zero: 12.4 gives 12,
    // -29.6 gives -30, -0.5 gives -1 and 3.5 gives 4. guard_c has no post on purpose.
    const eng::Dict posts = eng::json::parse_or_null(R"({"guard_a": [12.4, -29.6], "guard_b": [-0.5, 3.5], "cook": [1, 1]})").as_dict();
    const struct {
        eng::Array list;
        std::vector<std::string> names;
    } cases[] = {
        {{"guard_a", "guard_b"}, {"守卫(12,-30)", "守卫(-1,4)"}},
        {{"guard_a", "cook"}, {"守卫", "厨师"}},
        {{"guard_c", "guard_a"}, {"守卫", "守卫(12,-30)"}},  // without a post the bare name
        {{"stranger"}, {"stranger"}},                          // a type the data lacks keeps its id
        {{}, {}},
    };
    // Whether a name is given twice is judged within the list passed in, not within the data:
    // guard_a beside the cook stays bare although the data knows three types of that name. Names
    // come back in the order of the list.
    for (const auto& c : cases) EXPECT_EQ(WorldMapUI::_npc_display_names(c.list, types, posts), c.names) << c.list;
}

TEST_F(WorldMapTest, ResidentDotsShowInTheSingleViewOnlyWithTheirNamesKeptOnTheCard) {
    open_scene("scenes/One");
    ui.click(control("ShowNpcs"));
    const glm::vec2 size = card("One")->rect.size;
    ASSERT_EQ(map->npc_dots().size(), 2u);
    // The hunter's post (0, -5) lies in the middle of the 100 m width and at (-5 + 25) / 50 = 0.4
    // of the height. Its name starts 8 px right of the dot, with the baseline lowered by 0.35 of
    // the font size so that the text sits level with it.
    const auto& hunter = map->npc_dots()[0];
    EXPECT_EQ(hunter.name, "老猎人");
    EXPECT_NEAR(hunter.point.x, size.x / 2, 1e-3);
    EXPECT_NEAR(hunter.text_pos.x, size.x / 2 + 8, 1e-3);
    EXPECT_NEAR(hunter.text_pos.y, hunter.point.y + 0.35f * WorldMapUI::NPC_DOT_FONT, 1e-3);
    const auto& smith = map->npc_dots()[1];  // at the card's bottom-right corner
    // The post (50, 25) falls exactly on the corner, where a name written to the right would leave
    // the card. It is moved left until it ends at the card's edge, and its baseline is held 2 px
    // above the bottom.
    EXPECT_FLOAT_EQ(smith.text_pos.x, size.x - eng::fonts::measure_width(smith.name, {WorldMapUI::NPC_DOT_FONT, false}));
    EXPECT_FLOAT_EQ(smith.text_pos.y, size.y - 2);
    ui.click(button("ViewButton"));
    EXPECT_TRUE(map->npc_dots().empty()) << "no dots in the region view";
}

// ---- the marker ----------------------------------------------------------------------------------

TEST_F(WorldMapTest, TheMarkerFollowsThePlayerOnItsCardAndStopsAtTheEdge) {
    open_scene("scenes/One");
    ASSERT_TRUE(map->has_marker());
    // rel is the marker's place as a share of the card, from 0 to 1. World x runs across and world
    // z runs down: (25, -12.5) gives (25 + 50) / 100 = 0.75 and (-12.5 + 25) / 50 = 0.25. At x 80
    // the share would be 1.3 and is cut to 1.
    const struct {
        glm::vec3 at;
        glm::vec2 rel;
    } cases[] = {
        {{0, 0, 0}, {0.5f, 0.5f}},
        {{25, 0, -12.5f}, {0.75f, 0.25f}},
        {{80, 0, 40}, {1.0f, 1.0f}},  // beyond the rectangle: on the card's edge
        {{-51, 0, -26}, {0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        player->set_global_position(c.at);
        // The marker is brought up to date by a step, so moving the player alone changes nothing
        // that could be read here.
        ui.step();
        EXPECT_NEAR(map->marker_rel().x, c.rel.x, 1e-4) << c.at.x;
        EXPECT_NEAR(map->marker_rel().y, c.rel.y, 1e-4) << c.at.z;
    }
    EXPECT_EQ(map->marker_box().position, card("One")->rect.position);
    // The marker moves without a rebuild, and a still player costs no redraw.
    const int rebuilds = map->rebuilds();
    player->set_global_position({10, 0, 5});
    ui.step();
    // The draw count is taken after the step that shows the move, so the three steps that follow
    // have a player who neither moves nor turns.
    const int draws = map->marker_draws();
    ui.step(3);
    EXPECT_EQ(map->rebuilds(), rebuilds);
    EXPECT_EQ(map->marker_draws(), draws);
    player->face(-PI / 2);
    ui.step();
    EXPECT_NEAR(map->marker_yaw(), -PI / 2, 1e-5);

    // The facing on screen: north up, east right, west left.
    const struct {
        double yaw;
        glm::vec2 dir;
    } facings[] = {{0.0, {0, -1}}, {-PI / 2, {1, 0}}, {PI / 2, {-1, 0}}, {PI, {0, 1}}};
    // The expected pairs are (-sin yaw, -cos yaw), with screen y growing downwards: yaw 0 points
    // up at (0, -1) and -PI / 2 points right at (1, 0).
    for (const auto& f : facings) {
        EXPECT_NEAR(WorldMapUI::facing_dir(f.yaw).x, f.dir.x, 1e-6) << f.yaw;
        EXPECT_NEAR(WorldMapUI::facing_dir(f.yaw).y, f.dir.y, 1e-6) << f.yaw;
    }
}

TEST_F(WorldMapTest, InTheDeepForestTheCellShiftsThePlayerAndNamesTheCard) {
    // The scene shows one cell of a 3 by 3 grid at a time, with the player's position counted from
    // that cell's centre. cell_half 48 makes a cell 96 m wide, so NE, at row 0 and column 2,
    // shifts by (+96, -96). On the 288 m card that is 240 / 288 = 0.833 across and 48 / 288 =
    // 0.167 down.
    const struct {
        const char* cell;
        bool marker;
        const char* name;
        glm::vec2 rel;  // of a player at the cell's centre
    } cases[] = {
        {"NE", true, "森林深处 · 东北角", {(96.0f + 144) / 288, (-96.0f + 144) / 288}},
        {"SE", true, "森林深处 · SE", {(96.0f + 144) / 288, (96.0f + 144) / 288}},  // a cell without a title: its id
        {"", false, "森林深处", {}},
        {"W", false, "森林深处", {}},  // not among the cells
    };
    for (const auto& c : cases) {
        // The deep forest's driver, which holds the cell it shows.
        auto root = std::make_unique<ForestCamp>();
        root->set_name("ForestDeep");
        // The cell has to be set before open_scene() takes the root over, since the map is built
        // inside that call and asks the scene for its cell.
        root->cell_id = c.cell;
        open_scene("scenes/ForestDeep", FIXTURE, std::move(root));
        auto* name = dynamic_cast<eng::ui::Label*>(map->map_area()->find_child("Card_ForestDeep")->find_child("Name"));
        EXPECT_EQ(name->get_text(), c.name) << c.cell;
        // Without a known cell the player's position can't be turned into a place in the whole
        // forest, so the map shows no marker rather than a wrong one.
        EXPECT_EQ(map->has_marker(), c.marker) << c.cell;
        if (c.marker) {
            EXPECT_NEAR(map->marker_rel().x, c.rel.x, 1e-4) << c.cell;
            EXPECT_NEAR(map->marker_rel().y, c.rel.y, 1e-4) << c.cell;
        }
        // Doors off: the cell grid stays, the camp gate goes.
        EXPECT_EQ(map->doors_of("ForestDeep").size(), 1u);
    }
    // An empty scene entry has no cells to find "NE" in and no rectangle to divide by; the answer
    // is then the middle of the card.
    EXPECT_EQ(WorldMapUI::_player_rel_in_card(eng::Dict(), "ForestDeep", "NE", {0, 0, 0}), glm::vec2(0.5f)) << "unknown cell";
    // The map opened for the last case is still showing, so this switches the doors off on that
    // one.
    ui.click(control("ShowPortals"));
    EXPECT_TRUE(map->doors_of("ForestDeep").empty());
    EXPECT_NE(map->map_area()->find_child("Doors_ForestDeep"), nullptr) << "the overlay still draws the grid";
}

// ---- the mine view -------------------------------------------------------------------------------

TEST_F(WorldMapTest, InACaveTheNetworkShowsWithTheCurrentCaveAndTheMarkerInsideItsBox) {
    open_scene("scenes/Cave02");
    EXPECT_EQ(title(), "矿洞地图");
    EXPECT_EQ(hint(), "");
    EXPECT_TRUE(control("ShowMonsters")->is_visible_in_tree());
    for (const char* hidden : {"ShowNpcs", "ShowPortals", "RegionButton", "ViewButton"})
        EXPECT_FALSE(dynamic_cast<eng::ui::Control*>(map->find_child(hidden))->is_visible_in_tree()) << hidden;
    ASSERT_EQ(map->mine_nodes().size(), 2u) << "a node without a place is left off";
    // The network is fitted like a card, with a factor of 0.94. An area of 1000 by 600 gives
    // min(2.5, 3) * 0.94 = 2.35, so the 400 by 200 network takes 940 by 470 and is centred.
    const float scale = std::min(area().x / 400.0f, area().y / 200.0f) * 0.94f;
    EXPECT_FLOAT_EQ(map->layout_scale(), scale);
    // Nodes keep the order of the config, so index 1 is Cave02. It has its own size, while Cave01
    // falls back on the network's node_size. The edge to a cave that is not listed must do no
    // harm.
    const auto& cave2 = map->mine_nodes()[1];
    EXPECT_TRUE(cave2.current);
    EXPECT_FALSE(map->mine_nodes()[0].current);
    const glm::vec2 origin = (area() - glm::vec2(400, 200) * scale) / 2.0f;
    EXPECT_NEAR(cave2.box.position.x, origin.x + 300 * scale, 1e-3);
    EXPECT_NEAR(cave2.box.size.y, 50 * scale, 1e-3);

    // In a cave the marker stays off the rim of its box: the share is held between 0.05 and 0.95
    // instead of 0 and 1. 16 m east of the centre lies a quarter of the box to the right, at 0.75,
    // while 40 m is past the range and stops at the limit. Height plays no part, as the last case
    // shows.
    const struct {
        glm::vec3 at;
        glm::vec2 rel;
    } cases[] = {{{-40, 0, 0}, {0.05f, 0.5f}}, {{16, 0, 40}, {0.75f, 0.95f}}, {{0, 3, 0}, {0.5f, 0.5f}}};
    for (const auto& c : cases) {
        player->set_global_position(c.at);
        ui.step();
        EXPECT_NEAR(map->marker_rel().x, c.rel.x, 1e-5) << c.at.x;
        EXPECT_NEAR(map->marker_rel().y, c.rel.y, 1e-5) << c.at.z;
    }
    EXPECT_EQ(map->marker_box().position, cave2.box.position);

    EXPECT_TRUE(map->mine_nodes()[0].monster_lines.empty());
    ui.click(control("ShowMonsters"));
    // The names are joined into one text first and then broken into lines, so two short names
    // share a line.
    EXPECT_EQ(map->mine_nodes()[0].monster_lines, std::vector<std::string>{"甲、乙"});
}

TEST_F(WorldMapTest, WrappingByCharactersKeepsEachLineWithinItsWidth) {
    // Widths are given as multiples of one measured character, so the cases hold whatever the
    // font's real size: 2.5 characters fit two on a line and 4.5 fit all four.
    const float one = eng::fonts::measure_width("矿", {11, false});
    const struct {
        std::string text;
        float limit;
        size_t lines;
    } cases[] = {
        {"矿矿矿矿", one * 2.5f, 2}, {"矿矿矿矿", one * 4.5f, 1}, {"矿矿", 1.0f, 2},  // one character a line at least
        {"", 100.0f, 0},
    };
    for (const auto& c : cases) {
        const auto lines = WorldMapUI::_wrap_chars(c.text, 11, c.limit);
        EXPECT_EQ(lines.size(), c.lines) << c.text << " in " << c.limit;
        std::string joined;
        for (const auto& l : lines) {
            joined += l;
            // The character used here takes three bytes in UTF-8, so a longer line holds more than
            // one. A line of a single character may be wider than the limit, as with the limit of
            // 1.0, and is not measured.
            if (l.size() > 3) EXPECT_LE(eng::fonts::measure_width(l, {11, false}), c.limit + 1e-3) << l;
        }
        // Joining the lines must give the text back byte for byte, so no character is lost,
        // doubled or cut in the middle.
        EXPECT_EQ(joined, c.text);
    }
}

// ---- the shipped map and bad input ---------------------------------------------------------------

TEST_F(WorldMapTest, TheShippedMapOpensInGreenCityOnItsCardAndInACaveOnTheNetwork) {
    // The data root points at the source tree, and the cache is emptied after the change so that
    // nothing loaded from another root is served. It is emptied again at the end for the tests
    // that follow.
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    DataLoader::clear_cache_for_tests();
    open_scene("scenes/GreenCity", nullptr);
    EXPECT_TRUE(map->_single_mode);
    EXPECT_EQ(title(), "绿缘地区");
    ASSERT_EQ(map->doors_of("GreenCity").size(), 2u);
    EXPECT_EQ(map->doors_of("GreenCity")[0].label, "绿缘城郊");
    // The door labels lie inside the city card's frame, off its 3 px rim.
    ASSERT_EQ(map->cards().size(), 1u);
    // The size is copied before the loop and the doors are checked against it; both belong to the
    // single view that is showing now.
    const glm::vec2 card_size = map->cards()[0].rect.size;
    for (const auto& door : map->doors_of("GreenCity")) {
        const float w = eng::fonts::measure_width(door.label, {WorldMapUI::PORTAL_FONT, false});
        EXPECT_GE(door.text_pos.x, 3.0f) << door.label;
        EXPECT_LE(door.text_pos.x + w, card_size.x - 3.0f) << door.label << " runs over the frame";
        EXPECT_LE(door.text_pos.y, card_size.y - 3.0f) << door.label;
    }
    ui.click(button("ViewButton"));
    EXPECT_EQ(map->cards().size(), 7u) << "the green region's seven cards";
    open_scene("scenes/Cave13", nullptr);
    EXPECT_EQ(map->mine_nodes().size(), 20u);
    EXPECT_TRUE(map->has_marker());
    DataLoader::clear_cache_for_tests();
}

TEST_F(WorldMapTest, EveryRegionCardOfTheShippedMapShowsItsWholeName) {
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    DataLoader::clear_cache_for_tests();
    // A scene the map does not list opens the region view on the first region, which is where the
    // walk through the regions has to start.
    open_scene("scenes/TestWorld", nullptr);
    ASSERT_FALSE(map->_single_mode);
    const size_t regions = eng::array_of(map->_config, "regions").size();
    // With a single region the button would be disabled and the loop could not move on.
    ASSERT_GE(regions, 2u);
    // Kept outside the loop, so a name has to be unique over all regions and not just within one.
    std::set<std::string> names_seen;
    // The click at the end of each round moves on to the next region. As many rounds as there are
    // regions visit each one once, and the last click wraps round to the first.
    for (size_t r = 0; r < regions; ++r, ui.click(button("RegionButton"))) {
        SCOPED_TRACE(title());
        // The labels need a layout at this region's scale before their lines and sizes can be
        // measured.
        ui.step();
        ASSERT_FALSE(map->cards().empty());
        for (const auto& c : map->cards()) {
            auto* card = dynamic_cast<eng::ui::Control*>(map->map_area()->find_child("Card_" + c.scene));
            auto* name = card ? dynamic_cast<eng::ui::Label*>(card->find_child("Name")) : nullptr;
            ASSERT_NE(name, nullptr) << c.scene;
            // The label's box is taken relative to its card, so it can be compared with the card's
            // size directly. The half pixel allowed below covers rounding.
            const eng::ui::Rect2 box(name->get_global_position() - card->get_global_position(), name->get_size());
            // The whole name in lines that each fit the label, and the label inside its card.
            EXPECT_EQ(name->get_visible_line_count(), name->get_line_count()) << name->get_text();
            for (const auto& line : name->text_layout().lines)
                EXPECT_LE(line.width, box.size.x + 0.5f) << name->get_text() << " is clipped on " << c.scene << " (" << box.size.x << " wide, card " << c.rect.size.x << ")";
            EXPECT_GE(box.position.x, 0.0f) << c.scene;
            EXPECT_LE(box.end().x, c.rect.size.x + 0.5f) << c.scene;
            EXPECT_LE(box.end().y, c.rect.size.y + 0.5f) << name->get_text() << " runs out of its card";
            EXPECT_TRUE(names_seen.insert(name->get_text()).second) << "two cards named " << name->get_text();
        }
    }
    DataLoader::clear_cache_for_tests();
}

TEST_F(WorldMapTest, AMissingOrBrokenMapFileGivesTheEmptyMapAndItsHint) {
    // The test writes and removes the map file, so it works in a data root of its own and leaves
    // the shipped file alone.
    use_own_data_root();
    const struct {
        const char* what;
        const char* bytes;  // null: no file
    } cases[] = {{"missing", nullptr}, {"a list", "[1, 2]"}, {"not JSON", "{\"regions\": ["}, {"a number", "7"}};
    for (const auto& c : cases) {
        DataLoader::clear_cache_for_tests();
        if (c.bytes) write_data(WorldMapUI::MAP_PATH, c.bytes);
        else remove_data(WorldMapUI::MAP_PATH);
        // A listed scene and a cave take different paths to their view, so both have to arrive at
        // the empty map.
        for (const char* scene : {"scenes/GreenCity", "scenes/Cave01"}) {
            open_scene(scene, nullptr);
            EXPECT_TRUE(map->_config.empty()) << c.what;
            EXPECT_EQ(title(), "世界地图") << c.what << " " << scene;
            EXPECT_EQ(hint(), WorldMapUI::HINT_OFF_MAP) << c.what;
            EXPECT_TRUE(button("RegionButton")->is_disabled());
            EXPECT_TRUE(button("ViewButton")->is_disabled());
            EXPECT_TRUE(map->cards().empty());
            EXPECT_FALSE(map->has_marker());
            // Both buttons are disabled at this point; pressing them and stepping on must simply
            // do nothing.
            ui.click(button("RegionButton"));
            ui.click(button("ViewButton"));
            ui.step();
        }
    }
    // A file that appears later is read at the next rebuild.
    DataLoader::clear_cache_for_tests();
    write_data(WorldMapUI::MAP_PATH, FIXTURE);
    // The map left open by the last round is used again, so refresh() alone has to pick the file
    // up, without the screen being opened anew.
    map->refresh();
    EXPECT_EQ(title(), "矿洞地图") << "in Cave01, with the network";
    DataLoader::clear_cache_for_tests();
}

TEST_F(WorldMapTest, EntriesLackingTheirKeysAreLeftOffOrLoseOnlyWhatNeedsThem) {
    eng::Dict config = eng::json::parse_or_null(FIXTURE).as_dict();
    // This is a second handle on the table inside config, not a copy: the entries set below appear
    // in the text printed from config. Removing the mine's size near the end of the test works the
    // same way.
    eng::Dict scenes = eng::dict_of(config, "scenes");
    // One without its depicted rectangle: a card, but no doors and no marker.
    scenes.set("One", eng::json::parse_or_null(R"({"region": "a", "pos": [0, 0], "size": [100, 50],
        "portals": [{"pos": [1, 1]}, {"label": "无位置"}, 5], "npcs": [3, "hunter"], "monsters": [1, "怪"]})"));
    // The first half of "pos" is a string. An entry with a key of the wrong kind is treated like
    // one that lacks the key.
    scenes.set("Two", eng::Dict{{"region", "a"}, {"pos", eng::Array{"x", 0}}, {"size", eng::Array{50, 50}}});
    const std::string text = eng::json::print(config);
    open_scene("scenes/One", text.c_str());
    EXPECT_EQ(card_names(), std::vector<std::string>{"One"});
    EXPECT_TRUE(map->doors_of("One").empty());
    EXPECT_FALSE(map->has_marker());
    ui.click(control("ShowNpcs"));
    ui.click(control("ShowMonsters"));
    // A dot needs the depicted rectangle to find its place on the card, just as doors and the
    // marker do. The lists of names checked below don't need it and still appear.
    EXPECT_TRUE(map->npc_dots().empty());
    const auto line = [&](const char* name) {
        auto* label = dynamic_cast<eng::ui::Label*>(map->map_area()->find_child("Card_One")->find_child(name));
        return label ? label->get_text() : std::string();
    };
    EXPECT_EQ(line("Npcs"), "NPC：老猎人") << "an item that is no type id is skipped";
    EXPECT_EQ(line("Monsters"), "怪：怪");
    // The region view is needed to see that Two is left out, since the single view would not show
    // it anyway.
    ui.click(button("ViewButton"));
    EXPECT_EQ(card_names(), std::vector<std::string>{"One"}) << "Two's place is no pair of numbers";
    // A mine without its size is no mine view.
    eng::Dict mine = eng::dict_of(config, "mine");
    mine.erase("size");
    open_scene("scenes/Cave01", eng::json::print(config).c_str());
    // Cave01 appears in the mine and not among the scenes. Without the mine view it counts as off
    // the map, and the first region is shown.
    EXPECT_EQ(title(), "甲地");
    EXPECT_TRUE(map->mine_nodes().empty());
}

// ---- on the player's HUD ------------------------------------------------------------------------

class WorldMapOnTheHud : public testing_support::HudTest {
protected:
    // Looked up on each call instead of being stored, because a test may replace p with a player
    // in another scene.
    WorldMapUI* map() const { return dynamic_cast<WorldMapUI*>(p->_screen(&game::Player::_world_map_ui)); }
    glm::vec2 compass_button() const {
        auto* compass = dynamic_cast<HudCompass*>(p->_compass.get());
        const eng::ui::Rect2 r = HudCompass::map_button_rect();
        // map_button_rect() is relative to the compass, so the compass's place on the screen is
        // added to get a point the mouse can press.
        return compass->get_global_rect().position + r.position + r.size / 2.0f;
    }
    /// Key M held for a frame, as a player presses it.
    void press_m() {
        eng::KeyEvent down;
        down.keycode = SDLK_m;
        down.pressed = true;
        eng::input::dispatch(tree, down);
        ui->step();
        // The release follows in a step of its own. Without it the key would still count as held,
        // and a second call could not be told from the first press going on.
        eng::KeyEvent up = down;
        up.pressed = false;
        eng::input::dispatch(tree, up);
        ui->step();
    }
    void press_compass_button() {
        ui->mouse_button(compass_button(), 1, true);
        ui->mouse_button(compass_button(), 1, false);
        ui->step();
    }
};

TEST_F(WorldMapOnTheHud, KeyMAndTheCompassOpenAndCloseItAboveTheOtherScreens) {
    ASSERT_TRUE(map());
    EXPECT_FALSE(map()->is_visible()) << "built hidden";
    EXPECT_GT(map()->get_index(), side()->get_index()) << "moved above the side buttons";
    // Only the banner, the action panel (kept usable by the stacking rule), the death
    // dialog and the inventory's dialogs, hidden, which close whenever another screen
    // opens, lie above it.
    for (int i = map()->get_index() + 1; i < hud_root()->child_count(); ++i) {
        // A child with a higher index lies above its siblings, so walking up from the map's index
        // meets everything that could cover it.
        eng::Node* above = hud_root()->children()[size_t(i)];
        if (auto* dialog = dynamic_cast<game::ModalDialog*>(above)) {
            EXPECT_FALSE(dialog->is_visible()) << i;
            // A hidden dialog may lie above the map, and its name doesn't matter. Anything else
            // found up here must be one of the three nodes allowed below.
            continue;
        }
        EXPECT_TRUE(above == actions() || above == p->_death_dialog.get() || above->name() == "WorldBanner") << i;
    }

    press_m();
    EXPECT_TRUE(p->_world_map_open);
    EXPECT_TRUE(map()->is_visible());
    EXPECT_FALSE(p->gameplay_locked()) << "the game runs on under the map";
    press_m();
    EXPECT_FALSE(p->_world_map_open);
    EXPECT_FALSE(map()->is_visible());

    press_compass_button();
    EXPECT_TRUE(p->_world_map_open) << "the compass's button";
    ASSERT_TRUE(ui->click(dynamic_cast<eng::ui::Control*>(map()->find_child("CloseButton"))));
    EXPECT_FALSE(p->_world_map_open) << "its own close button";

    // Opening another screen closes it; opening it closes the other.
    auto* bag = stand_in_screen(&Player::_inv_ui, "InventoryUI");
    // The pair is tried in both directions, map first and then bag first, since each setter has to
    // close the other's screen.
    p->set_world_map_open(true);
    p->set_inventory_open(true);
    EXPECT_FALSE(p->_world_map_open);
    EXPECT_FALSE(map()->is_visible());
    p->set_world_map_open(true);
    EXPECT_FALSE(p->_inv_open);
    EXPECT_FALSE(bag->is_visible());
}

TEST_F(WorldMapOnTheHud, ItsKeyTypesIntoAFieldAndItStaysShutOnTheDungeonFloor) {
    eng::ui::LineEdit* field = testing_support::focus_a_text_field(tree);
    // Both the press and the release are sent, so the key is not left held when the field is gone
    // and M is pressed again.
    for (bool down : {true, false}) {
        eng::KeyEvent m;
        m.keycode = SDLK_m;
        m.pressed = down;
        eng::input::dispatch(tree, m);
        step();
    }
    EXPECT_FALSE(p->_world_map_open) << "the map key while text is typed";
    // The field has to be gone before the second half: while it took the typing, M would leave the
    // map shut for that reason and prove nothing about the dungeon floor. queue_free() works
    // later, hence the step.
    field->queue_free();
    step();

    auto scene = std::make_unique<eng::Node3D>("DungeonFloor");
    // The pointer is taken before the scene is moved into the tree. world and p both belong to the
    // old scene, so both are replaced before the test goes on.
    world = scene.get();
    tree.change_scene_to_node(std::move(scene), "scenes/DungeonFloor");
    tree.step(0.0);
    p = spawn();
    step();
    // Opening is tried through the player's own method and then with the key, so the refusal can't
    // rest on the key handling alone.
    p->toggle_world_map();
    EXPECT_FALSE(p->_world_map_open) << "never on the dungeon floor";
    press_m();
    EXPECT_FALSE(p->_world_map_open);
}

}  // namespace
}  // namespace game::testing
