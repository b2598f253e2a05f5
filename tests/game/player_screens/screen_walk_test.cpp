// The walk over every screen the game has, with the launcher unfolded and a world
// announcement scrolling: at 1280 × 720, 960 × 540 and in mobile mode, every control of the
// open screen that takes a press is what is drawn at its centre and what the UI's own hit
// test finds there, a press anywhere on the screen reaches nothing beneath it, and a toast
// shows above the screen and its dimming.

#include "game/player_screens/screen_walk.h"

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

struct View {
    const char* name;
    glm::vec2 size;
    bool mobile;
};
constexpr View VIEWS[] = {{"1280×720", {1280, 720}, false}, {"960×540", {960, 540}, false}, {"mobile", {1280, 720}, true}};

TEST_F(ScreenWalk, NothingAboveAnOpenScreenCoversOrTakesItsControls) {
    std::vector<std::string> faults;
    for (const View& view : VIEWS) {
        eng::os::set_mobile_override(view.mobile);
        ui = std::make_unique<eng::ui::UiDriver>(tree, view.size);
        for (const Way& way : ways()) {
            fresh_view();
            Control* screen = way.open(*this, *body);
            step(2);
            run_for(1.5);  // the banner's line is well on its way
            const std::string where = std::string(view.name) + " " + way.name + ": ";
            if (!screen || !screen->is_visible_in_tree()) {
                faults.push_back(where + "did not open");
                continue;
            }
            for (const std::string& f : faults_of(tree, *screen)) faults.push_back(where + f);
            // On the view the screens are made for, each keeps its own size.
            for (const Control* c = screen; c && view.size == glm::vec2(1280, 720); c = c->parent_control())
                if (c->get_scale() != glm::vec2(1.0f)) faults.push_back(where + "drawn at " + std::to_string(c->get_scale().x));

            // A toast shows above the screen and any dimming.
            body->_show_toast("等级提升！当前等级 5");
            step();
            const eng::ui::Rect2 t = body->_toast_label->get_global_rect();
            if (Control* painted = drawn_at(tree, t.position + t.size * 0.5f); painted != body->_toast_label.get())
                faults.push_back(where + "the toast lies under " + describe(painted));
        }
    }
    for (const std::string& f : faults) ADD_FAILURE() << f;
}

}  // namespace

namespace {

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
        {"宠物商店", "", "买10", 4},
        {"锻造", "", "购买装备", 1},            // the quest log's button lay over it
        {"赠予装备", "CloseButton", "", 1},      // the codex button lay over it
        {"背包", "", "", 0, {20, 20}},           // the dimmed margin over the hero's portrait
        {"宠物", "", "", 0, {20, 700}},          // the dimmed margin over the joystick
    };
    for (const View& view : VIEWS) {
        eng::os::set_mobile_override(view.mobile);
        ui = std::make_unique<eng::ui::UiDriver>(tree, view.size);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(view.name) + " " + c.way + " " + std::string(c.prefix) + std::string(c.text));
            const auto way = std::find_if(ways().begin(), ways().end(), [&c](const Way& w) { return std::string_view(w.name) == c.way; });
            ASSERT_NE(way, ways().end());
            fresh_view();
            Control* screen = way->open(*this, *body);
            frames(2);
            ASSERT_TRUE(screen && screen->is_visible_in_tree());
            std::vector<glm::vec2> points;
            if (c.point.x >= 0) points.push_back(c.point * (view.size / glm::vec2(1280, 720)));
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
