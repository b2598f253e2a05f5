// The walk over every screen the game has, with the launcher unfolded and a world
// announcement scrolling, in every window of the table: every control of the open screen,
// of each dialog it holds and of each pop-up it opens that takes a press is what is drawn
// at its centre and what the UI's own hit test finds at its centre and its corners, a press
// anywhere on the screen reaches nothing beneath it, and a toast shows above the screen and
// its dimming. The same holds for the HUD with no screen open in each kind of scene.

#include "game/player_screens/screen_walk.h"

#include <set>

#include "engine/ui/popup_menu.h"
#include "game/hud/camera_distance_slider.h"
#include "game/game_setup.h"
#include "game/item_screens/modal_dialog.h"
#include "support/inventory_fixture.h"

namespace {

using namespace screen_walk;

using ScreenWalk = ScreenWalkOn<testing_support::InventoryTest>;

TEST_F(ScreenWalk, EveryScreenOfTheRowTableHasAWayIn) {
    std::vector<std::string_view> screens{ps::ROW_BUILD_BAG, ps::ROW_DEATH_DIALOG};
    for (const ps::HudRow& row : ps::hud_rows())
        if (row.at_first_open) screens.push_back(row.key);
    for (std::string_view key : screens) {
        SCOPED_TRACE(std::string(key));
        EXPECT_TRUE(std::any_of(ways().begin(), ways().end(), [key](const Way& w) { return w.row == key; }))
            << "a new screen: give it its opener in this walk";
    }
}

TEST(ScreenWalkProbe, FindsAThinStripOfAScreenThatLetsPressesThrough) {
    // A screen whose panel ends at y 100, with a decoration 8 px tall hanging below it that
    // takes no press, over a button of the HUD drawn beneath: pressed there, the button
    // answers though the screen is what shows.
    eng::SceneTree tree;
    eng::ui::UiDriver ui(tree);
    auto* beneath = tree.root()->make_child<eng::ui::Button>("Beneath", "展开");
    beneath->set_position({100, 100});
    beneath->set_size({200, 60});
    auto* screen = tree.root()->make_child<Control>("Screen");
    screen->set_full_rect();
    screen->mouse_filter = eng::ui::MouseFilter::Ignore;
    auto* panel = screen->make_child<eng::ui::ColorRect>("Panel", eng::ui::Color(0.1f, 0.1f, 0.1f, 1));
    panel->set_position({0, 0});
    panel->set_size({1280, 100});
    auto* fringe = screen->make_child<eng::ui::ColorRect>("Fringe", eng::ui::Color(0.8f, 0.6f, 0.2f, 1));
    fringe->mouse_filter = eng::ui::MouseFilter::Ignore;
    fringe->set_position({120, 100});
    fringe->set_size({60, 8});
    ui.step(1);
    const std::vector<std::string> faults = faults_of(tree, screen);
    ASSERT_EQ(faults.size(), 1u) << testing::PrintToString(faults);
    EXPECT_NE(faults[0].find("reaches Beneath(Button)"), std::string::npos) << faults[0];

    // Taking presses, the fringe leaves no hole.
    fringe->mouse_filter = eng::ui::MouseFilter::Stop;
    ui.step(1);
    EXPECT_TRUE(faults_of(tree, screen).empty()) << testing::PrintToString(faults_of(tree, screen));
}

/// Every game dialog in the tree, shown or not.
void dialogs_under(eng::Node& n, std::vector<game::ModalDialog*>& out) {
    if (auto* d = dynamic_cast<game::ModalDialog*>(&n)) out.push_back(d);
    for (eng::Node* child : n.children()) dialogs_under(*child, out);
}

/// Every shown button under `c` that opens a pop-up list of its own.
void popup_buttons_under(Control& c, std::vector<eng::ui::Button*>& out) {
    if (!c.is_visible()) return;
    if (dynamic_cast<eng::ui::OptionButton*>(&c) || dynamic_cast<eng::ui::MenuButton*>(&c))
        out.push_back(static_cast<eng::ui::Button*>(&c));
    for (eng::Node* n : c.children())
        if (auto* child = dynamic_cast<Control*>(n)) popup_buttons_under(*child, out);
}

eng::ui::PopupMenu* popup_of(eng::ui::Button* b) {
    if (auto* o = dynamic_cast<eng::ui::OptionButton*>(b)) return o->get_popup();
    if (auto* m = dynamic_cast<eng::ui::MenuButton*>(b)) return m->get_popup();
    return nullptr;
}

/// The kinds of the controls the walk counts as pressable under `c`.
std::set<std::string> pressable_kinds(Control& c) {
    std::vector<Pressable> found;
    pressable_under(c, eng::ui::Rect2({-1e5f, -1e5f}, {2e5f, 2e5f}), found);
    std::set<std::string> out;
    for (const Pressable& p : found) out.insert(p.control->kind());
    return out;
}

TEST_F(ScreenWalk, SeesControlsThatReadTheirOwnPressesAndPopupsAsCovers) {
    // The sliders and the skill screen's slots read presses in their own handlers: no signal,
    // no button, no slot of the bag's kind.
    struct Case {
        const char* way;
        const char* kind;
    };
    for (const Case& c : {Case{"设置", "HSlider"}, Case{"自动战斗设置", "HSlider"}, Case{"技能", "SkillSlot"}}) {
        SCOPED_TRACE(c.way);
        fresh_view();
        const auto way = std::find_if(ways().begin(), ways().end(), [&c](const Way& w) { return w.name == c.way; });
        ASSERT_NE(way, ways().end());
        Control* screen = way->open(*this, *body);
        step(2);
        ASSERT_TRUE(screen && screen->is_visible_in_tree());
        EXPECT_TRUE(pressable_kinds(*screen).count(c.kind));
    }
    fresh_view();
    auto* camera = dynamic_cast<Control*>(body->_hud_layer->find_child(game::CameraDistanceSlider::NODE_NAME));
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(pressable_kinds(*camera).count("HSlider")) << "the camera distance slider of the bare HUD";

    // An open pop-up list draws above every layer: the walk sees it on top where it lies.
    const auto way = std::find_if(ways().begin(), ways().end(), [](const Way& w) { return w.name == "宠物"; });
    Control* pets = way->open(*this, *body);
    step(2);
    std::vector<eng::ui::Button*> openers;
    popup_buttons_under(*pets, openers);
    ASSERT_FALSE(openers.empty());
    ASSERT_TRUE(ui->click(openers[0]));
    step();
    eng::ui::PopupMenu* popup = popup_of(openers[0]);
    ASSERT_TRUE(popup && popup->is_open());
    const glm::vec2 at = popup->get_global_rect().center();
    EXPECT_TRUE(inside(drawn_at(tree, at), popup)) << describe(drawn_at(tree, at));
    EXPECT_TRUE(inside(ui->gui().control_at(at), popup));
}

class ScreenWalkAt : public ScreenWalk, public testing::WithParamInterface<View> {};

TEST_P(ScreenWalkAt, NothingAboveAnOpenScreenCoversOrTakesItsControls) {
    const View& view = GetParam();
    ui = open_window(tree, view);
    std::vector<std::string> faults;
    std::set<eng::NodeId> dialogs_walked;
    for (const Way& way : ways()) {
        fresh_view();
        std::vector<game::ModalDialog*> dialogs;
        dialogs_under(*tree.root(), dialogs);
        std::set<eng::NodeId> before;
        for (game::ModalDialog* d : dialogs) before.insert(d->id());
        Control* screen = way.open(*this, *body);
        step(2);
        run_for(1.5);  // the banner's line is well on its way
        const std::string where = way.name + ": ";
        if (!screen || !screen->is_visible_in_tree()) {
            faults.push_back(where + "did not open");
            continue;
        }
        for (const std::string& f : faults_of(tree, screen)) faults.push_back(where + f);
        // On the view the screens are made for, each keeps its own size.
        for (const Control* c = screen; c && view.size == glm::vec2(1280, 720) && !view.mobile; c = c->parent_control())
            if (c->get_scale() != glm::vec2(1.0f)) faults.push_back(where + "drawn at " + std::to_string(c->get_scale().x));

        // Each pop-up list the screen opens lies above it with every row in reach.
        std::vector<eng::ui::Button*> openers;
        popup_buttons_under(*screen, openers);
        for (eng::ui::Button* opener : openers) {
            const std::string what = where + describe(opener) + "'s list: ";
            if (!ui->click(opener)) continue;  // a covered button is a fault of the screen's own, told above
            step();
            eng::ui::PopupMenu* popup = popup_of(opener);
            if (popup && popup->get_item_count() == 0) continue;  // nothing to choose from yet: no list opens
            if (!popup || !popup->is_open()) {
                faults.push_back(what + "did not open");
                continue;
            }
            for (const std::string& f : faults_of(tree, popup)) faults.push_back(what + f);
            popup->close();
            step();
        }

        // Each dialog the screen holds hidden (inside it, or made when it was), shown as its
        // own button would show it: a dialog built with a screen is found here by itself.
        dialogs.clear();
        dialogs_under(*tree.root(), dialogs);
        for (game::ModalDialog* d : dialogs) {
            if (d == screen || d->is_open() || (!inside(d, screen) && before.count(d->id()))) continue;
            if (!dialogs_walked.insert(d->id()).second) continue;
            d->open_modal();
            step();
            if (d->is_visible_in_tree()) {
                const std::string what = where + "dialog " + d->name() + ": ";
                for (const std::string& f : faults_of(tree, d)) faults.push_back(what + f);
            } else {
                dialogs_walked.erase(d->id());  // its screen is closed: a later opener shows it
            }
            d->close_modal();
            step();
        }

        // A toast shows above the screen and any dimming; a dialog on a layer above the HUD's
        // own (the network error) covers the toasts too.
        const auto layer_of = [](const Control* c) { return c->canvas_layer() ? c->canvas_layer()->get_layer() : 0; };
        if (layer_of(screen) > layer_of(body->_toast_label.get())) continue;
        body->_show_toast("等级提升！当前等级 5");
        step();
        const eng::ui::Rect2 t = body->_toast_label->get_global_rect();
        if (Control* painted = drawn_at(tree, t.center()); painted != body->_toast_label.get())
            faults.push_back(where + "the toast lies under " + describe(painted));
    }
    for (const std::string& f : faults) ADD_FAILURE() << view.name << " " << f;
}

INSTANTIATE_TEST_SUITE_P(Windows, ScreenWalkAt, testing::ValuesIn(VIEWS), view_name);

}  // namespace

namespace {

using namespace screen_walk;

/// What lies beneath the screens: the message log, the launcher, the HUD's own screens and
/// the hero's attack.
struct Beneath {
    bool log_expanded, launcher_collapsed, settings, quest, codex, pets, attacking;
    bool operator==(const Beneath&) const = default;
};

Beneath beneath_of(const WalkDriver& w) {
    const Player& p = *w.body;
    return {w.log()->is_expanded(), w.launcher()->collapsed, p._settings_open, p._quest_open, p._codex_open,
            p._pet_open, p._attacking};
}

/// The shown controls under `root` whose names start with `prefix`, or that are buttons showing `text`.
void collect(Control& root, std::string_view prefix, std::string_view text, size_t most, std::vector<Control*>& out) {
    for (eng::Node* n : root.children()) {
        auto* c = dynamic_cast<Control*>(n);
        if (!c || !c->is_visible() || out.size() >= most) continue;
        const bool named = !prefix.empty() && c->name().rfind(std::string(prefix), 0) == 0;
        const bool shows = !text.empty() && dynamic_cast<eng::ui::BaseButton*>(c) && c->display_text() == text;
        if (named || shows) out.push_back(c);
        collect(*c, prefix, text, most, out);
    }
}

TEST_F(ScreenWalk, APressOnAnOpenScreenChangesNothingBeneathIt) {
    struct Case {
        const char* way;
        /// Where the finger lands: controls of the screen (their centres), or a point of its backdrop.
        std::string_view prefix, text;
        size_t most;
        glm::vec2 point{-1, -1};
    };
    const std::vector<Case> cases = {
        {"地图", "Card_", "", 20},               // each region card: the message log lies beneath
        {"铁匠铺", "", "购买", 4},               // the first rows' buttons: the launcher lay over them
        {"铁匠铺", "", "买10", 4},
        {"宠物管家的货架", "", "买10", 4},
        {"锻造", "", "购买装备", 1},            // the quest log's button lay over it
        {"赠予装备", "CloseButton", "", 1},      // the codex button lay over it
        {"背包", "", "", 0, {20, 20}},           // the dimmed margin over the hero's portrait
        {"宠物", "", "", 0, {20, 700}},          // the dimmed margin over the joystick
    };
    for (const View& view : {VIEWS[0], VIEWS[3], VIEWS[7]}) {
        ui = open_window(tree, view);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(view.name) + " " + c.way + " " + std::string(c.prefix) + std::string(c.text));
            const auto way = std::find_if(ways().begin(), ways().end(), [&c](const Way& w) { return w.name == c.way; });
            ASSERT_NE(way, ways().end());
            fresh_view();
            Control* screen = way->open(*this, *body);
            frames(2);
            ASSERT_TRUE(screen && screen->is_visible_in_tree());
            std::vector<glm::vec2> points;
            if (c.point.x >= 0) points.push_back(c.point * (ui->gui().canvas_size() / glm::vec2(1280, 720)));
            std::vector<Control*> targets;
            collect(*screen, c.prefix, c.text, c.most, targets);
            for (Control* t : targets) points.push_back(ui->centre_of(t));
            ASSERT_FALSE(points.empty());
            for (glm::vec2 at : points) {
                SCOPED_TRACE(eng::format("%d,%d", int(at.x), int(at.y)));
                const Beneath before = beneath_of(*this);
                if (view.mobile) {
                    ui->touch(at, true, 0);
                    ui->touch(at, false, 0);
                } else {
                    ui->mouse_button(at, 1, true);
                    ui->mouse_button(at, 1, false);
                }
                frames(1);
                EXPECT_TRUE(beneath_of(*this) == before);
                if (!screen->is_visible_in_tree()) break;  // the screen's own press moved on (the forge's shop)
            }
        }
    }
}

}  // namespace

namespace {

using namespace screen_walk;

/// A scene of the game's own as a player enters it, with the HUD its player body builds.
class SceneHudWalk : public GameDataTest, public testing::WithParamInterface<const char*> {
protected:
    std::unique_ptr<eng::SceneTree> tree;
    std::unique_ptr<eng::ui::UiDriver> ui;

    void SetUp() override {
        GameDataTest::SetUp();
        eng::clock::set_fake_unix_time(1'800'000'000.0);
        eng::clock::set_fake_ticks_msec(100000);
        eng::random::seed(7);
    }
    void TearDown() override {
        ui.reset();
        tree.reset();
        testing_support::reset_run();
        eng::os::set_mobile_override(std::nullopt);
        eng::clock::use_real_clock();
        GameDataTest::TearDown();
    }
    /// The scene opened afresh in the platform's mode of the view.
    Player* enter(const View& view) {
        ui.reset();
        tree.reset();
        eng::os::set_mobile_override(view.mobile);
        tree = std::make_unique<eng::SceneTree>();
        game::game_setup::install(*tree);
        testing_support::reset_run(tree.get());
        ui = open_window(*tree, view);
        if (!tree->change_scene_to_file(GetParam())) return nullptr;
        step(10);
        for (eng::Node* n : tree->get_nodes_in_group("player"))
            if (auto* p = dynamic_cast<Player*>(n)) return p;
        return nullptr;
    }
    void step(int frames) { ui->step(frames); }
};

TEST_P(SceneHudWalk, NoControlOfTheHudLiesOverAnotherOrTakesItsPresses) {
    std::vector<std::string> faults;
    Player* p = nullptr;
    for (const View& view : VIEWS) {
        // One scene for the desktop's windows and one for the phone's, each laid out again at every size.
        if (!p || view.mobile != eng::os::is_mobile()) p = enter(view);
        ASSERT_NE(p, nullptr) << GetParam();
        ui = open_window(*tree, view);
        p->close_operation_guide();
        p->_close_other_panels("");
        step(60);  // the guide fades out
        for (bool unfolded : {false, true}) {
            if (auto* side = dynamic_cast<game::SideButtons*>(p->_side_buttons.get()); side && unfolded) {
                side->collapsed = false;
                side->_layout();
                step(1);
            }
            for (const std::string& f : faults_of(*tree, nullptr))
                faults.push_back(std::string(view.name) + (unfolded ? " unfolded: " : ": ") + f);
        }
    }
    for (const std::string& f : faults) ADD_FAILURE() << GetParam() << " " << f;
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneHudWalk,
                         testing::Values("scenes/ForestCamp", "scenes/GreenCity", "scenes/TownDemo", "scenes/DungeonFloor"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(std::string("scenes/").size());
                         });

}  // namespace
