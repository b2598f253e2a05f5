// The start screens walked in every window of the screen walk's table, as a new player
// meets them: the consent with both documents opened from it, the phone's log-in gate, the
// home screen with its two documents, the question before a new game over a save and the
// character select. On each, every control that takes a press is in the view, drawn on top
// and found by the UI's hit test at its centre and its corners, and no press on the screen
// reaches what lies beneath it.

#include "game/player_screens/screen_walk.h"

#include "main_menu_fixture.h"

namespace game {
namespace {

using namespace screen_walk;

class StartScreensWalk : public MainMenuTest, public testing::WithParamInterface<View> {
protected:
    void TearDown() override {
        eng::os::set_mobile_override(std::nullopt);
        MainMenuTest::TearDown();
    }
    /// The screen a player sees and presses: the menu's child drawn last, and within it the
    /// dialog drawn last while one covers the view.
    eng::ui::Control* top_screen() const {
        const auto last_shown = [](eng::ui::Control& c) -> eng::ui::Control* {
            eng::ui::Control* last = nullptr;
            for (eng::Node* n : c.children())
                if (auto* child = dynamic_cast<eng::ui::Control*>(n); child && child->is_visible() && !child->is_queued_for_deletion())
                    last = child;
            return last;
        };
        eng::ui::Control* top = last_shown(*menu());
        const eng::ui::Rect2 view({0, 0}, ui->gui().canvas_size());
        while (top) {
            eng::ui::Control* next = last_shown(*top);
            if (!next || next->mouse_filter != eng::ui::MouseFilter::Stop || next->get_global_rect() != view) break;
            top = next;
        }
        return top;
    }
    void walk(const std::string& what) {
        step(2);
        eng::ui::Control* screen = top_screen();
        if (!screen) {
            faults.push_back(what + ": nothing shows");
            return;
        }
        for (const std::string& f : faults_of(*tree, screen)) faults.push_back(what + " (" + screen->name() + "): " + f);
    }
    /// Opens a document from the screen on top, walks it and closes it again.
    void walk_document(const std::string& from, const char* link) {
        if (!click(link)) {
            faults.push_back(from + ": " + link + " cannot be pressed");
            return;
        }
        walk(from + " " + link);
        if (!click("关 闭")) faults.push_back(from + " " + link + ": 关 闭 cannot be pressed");
        step();
    }
    std::vector<std::string> faults;
};

TEST_P(StartScreensWalk, EveryControlOfTheStartScreensIsInReach) {
    const View& view = GetParam();
    eng::os::set_mobile_override(view.mobile);
    // A returning player's save, so the home screen shows its continue and a new game asks first.
    write_save(eng::Dict{{"character_id", "male_a"}, {"scene", "scenes/ForestCamp"}});
    if (view.mobile) open(FakeStoreScript{});
    else open();
    ui = open_window(*tree, view);
    step(180);
    ASSERT_TRUE(menu() && menu()->consent_visible()) << visible();
    walk("consent");
    walk_document("consent", "《用户协议》全文");
    walk_document("consent", "《隐私政策》全文");
    if (!click("同意并继续")) faults.push_back("consent: 同意并继续 cannot be pressed");
    step();
    if (view.mobile) {
        walk("log-in gate");
        step(3);  // the fake store's log-in and verdict
        ASSERT_EQ(menu()->gate().state(), StoreGate::GATE_OPEN) << visible();
    }
    walk("home");
    walk_document("home", "用户协议");
    walk_document("home", "隐私政策");
    if (!click("开始游戏")) faults.push_back("home: 开始游戏 cannot be pressed");
    step();
    // A phone keeps its save in the cloud's memory, not in the file: it asks nothing.
    if (!view.mobile) {
        walk("overwrite question");
        if (!click("覆盖并新游戏")) faults.push_back("overwrite question: 覆盖并新游戏 cannot be pressed");
        step();
    }
    ASSERT_TRUE(select() && select()->is_visible_in_tree()) << visible();
    walk("character select");
    for (const std::string& f : faults) ADD_FAILURE() << view.name << " " << f;
}

INSTANTIATE_TEST_SUITE_P(Windows, StartScreensWalk, testing::ValuesIn(VIEWS), view_name);

}  // namespace
}  // namespace game
