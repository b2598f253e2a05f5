#pragma once
// Every screen the game has, each opened the way a player opens it (a character's touch, a
// launcher button, a key, the settings' buttons), over a player body with what the screens
// show (a bag, a pet, a citizen); and what a player sees and presses on an open screen: the
// paint on top at a point, the UI's own hit test, the controls that take a press. The list
// of screens follows the HUD's row table: a screen without its way in here fails the walk.

#include <gtest/gtest.h>

#include <tuple>

#include <algorithm>
#include <cstring>
#include <memory>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <SDL_keycode.h>

#include "engine/core/format.h"
#include "engine/platform/os.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/range.h"
#include "engine/ui/test_driver.h"
#include "game/hud/action_buttons.h"
#include "game/hud/auto_combat_ui.h"
#include "game/hud/skill_order_dialog.h"
#include "game/hud/char_swap.h"
#include "game/hud/hud_bars.h"
#include "game/hud/message_log.h"
#include "game/hud/settings_ui.h"
#include "game/hud/side_buttons.h"
#include "game/hud/world_banner.h"
#include "game/inventory/quest_turnin.h"
#include "game/item_screens/slot_control.h"
#include "game/player_screens/hud_rows.h"
#include "game/quests/quest_giver.h"
#include "game/quests/quest_system.h"
#include "game/town_bodies/build_placer.h"
#include "game/town/build_state.h"
#include "game/town_screens/citizen_gift_ui.h"
#include "game/town_screens/citizen_ui.h"
#include "game/world/scene_bodies.h"
#include "game/world_events/world_announcement.h"
#include "game/game_setup.h"
#include "game/items/item_db.h"
#include "game/items/shop_system.h"
#include "support/player_fixture.h"

namespace screen_walk {

using eng::ui::Control;
using game::Player;
namespace ps = game::player_screens;

// ---- the windows a player opens the game in ---------------------------------------------------

/// A window the walk lays the UI out in: desktop windows of common sizes and a phone.
struct View {
    const char* name;
    glm::vec2 size;
    bool mobile;
};
inline constexpr View VIEWS[] = {
    {"desktop_1280x720", {1280, 720}, false},  {"desktop_1229x691", {1229, 691}, false},
    {"desktop_1024x768", {1024, 768}, false},  {"desktop_960x540", {960, 540}, false},
    {"desktop_800x600", {800, 600}, false},    {"desktop_1920x1080", {1920, 1080}, false},
    {"desktop_2560x1080", {2560, 1080}, false}, {"mobile_1280x720", {1280, 720}, true},
    {"mobile_2400x1080", {2400, 1080}, true},
};
inline std::string view_name(const testing::TestParamInfo<View>& info) { return info.param.name; }

/// The game's window at this size: the platform's mode first (a phone lays some widgets
/// out otherwise), then a driver on a window of that many pixels, its screens fitted to it
/// as the game fits them.
inline std::unique_ptr<eng::ui::UiDriver> open_window(eng::SceneTree& tree, const View& view) {
    eng::os::set_mobile_override(view.mobile);
    auto driver = std::make_unique<eng::ui::UiDriver>(tree, view.size);
    game::game_setup::fit_screens_to_window(tree);
    return driver;
}

// ---- what a player sees and presses ---------------------------------------------------------

inline bool inside(const Control* c, const Control* root) { return c && root && (c == root || root->is_ancestor_of(c)); }

namespace detail {
/// Reaches the engine's protected input hook to compare it across classes.
struct InputHook : Control {
    static constexpr auto hook = &InputHook::_gui_input;
};
/// The function a control's class runs for `_gui_input`, read from its virtual table
/// (the Itanium C++ ABI both compilers here follow: a pointer to a virtual member holds
/// one more than the entry's byte offset in the table).
inline const void* input_hook_of(const Control& c) {
    const auto member = InputHook::hook;
    std::ptrdiff_t raw = 0;
    static_assert(sizeof(member) >= sizeof(raw));
    std::memcpy(&raw, &member, sizeof(raw));
    const void* const* table = *reinterpret_cast<const void* const* const*>(&c);
    return table[(raw - 1) / std::ptrdiff_t(sizeof(void*))];
}
}  // namespace detail

/// Whether the control's class reads its own presses (a slider's drag, a skill slot, a
/// dialog's backdrop), whatever it is named.
inline bool has_own_input(const Control& c) {
    static const void* const plain = [] {
        const Control control;
        return detail::input_hook_of(control);
    }();
    return detail::input_hook_of(c) != plain;
}

/// A control a press does something on: an enabled button or slider, a field, any control
/// that reads presses through its own input handler, or one whose owner listens to its
/// presses (cards, tabs, rows).
inline bool takes_press(const Control& c) {
    if (c.mouse_filter == eng::ui::MouseFilter::Ignore) return false;
    if (auto* b = dynamic_cast<const eng::ui::BaseButton*>(&c)) return !b->is_disabled();
    if (auto* s = dynamic_cast<const eng::ui::HSlider*>(&c)) return s->editable;
    if (c.wants_text_input() || has_own_input(c)) return true;
    return c.gui_input.connection_count() > 0 || c.long_pressed.connection_count() > 0 || bool(c.drag_data_fn);
}

/// A shown control that takes presses, with the part of it a scrolling parent lets be seen.
struct Pressable {
    Control* control;
    eng::ui::Rect2 seen;
};

/// Every shown control under `c` that takes a press, unless a scrolling parent has it out
/// of sight (one off the view itself is kept: a player cannot reach it either).
inline void pressable_under(Control& c, eng::ui::Rect2 clip, std::vector<Pressable>& out) {
    if (!c.is_visible()) return;
    const eng::ui::Rect2 r = c.get_global_rect();
    if (takes_press(c) && r.size.x >= 1 && r.size.y >= 1 && clip.has_point(r.center()))
        out.push_back({&c, r.intersection(clip)});
    if (c.clip_contents) clip = clip.intersection(r);
    for (eng::Node* n : c.children())
        if (auto* child = dynamic_cast<Control*>(n); child && !child->top_level) pressable_under(*child, clip, out);
}

/// The controls the GUI draws and hit-tests on their own, in the order it draws them: each
/// control without a parent control (a layer's screens, top-level controls, tooltips),
/// layer by layer, and open pop-ups above everything.
inline std::vector<Control*> roots_in_order(eng::SceneTree& tree) {
    const eng::ui::GuiService& gui = eng::ui::GuiService::of(tree);
    struct Root {
        Control* control;
        int layer;
        bool popup;
    };
    std::vector<Root> roots;
    std::function<void(eng::Node&)> walk = [&](eng::Node& n) {
        for (eng::Node* child : n.children()) {
            if (auto* c = dynamic_cast<Control*>(child); c && !c->parent_control()) {
                eng::ui::CanvasLayer* layer = c->canvas_layer();
                if (!layer || layer->is_visible()) roots.push_back({c, layer ? layer->get_layer() : 0, gui.is_popup_open(c)});
            }
            walk(*child);
        }
    };
    walk(*tree.root());
    std::stable_sort(roots.begin(), roots.end(), [](const Root& a, const Root& b) {
        if (a.popup != b.popup) return !a.popup;
        return a.layer < b.layer;
    });
    std::vector<Control*> out;
    for (const Root& r : roots) out.push_back(r.control);
    return out;
}

/// Whether `c` puts paint at canvas point `p`: the HUD's drawn widgets by their own shapes,
/// any other control by its rectangle when it draws anything.
inline bool paints_at(Control& c, glm::vec2 p) {
    const glm::vec2 local = p - c.get_global_position();
    if (auto* a = dynamic_cast<game::ActionButtons*>(&c)) return a->_hit_attack(local) || a->_hit_quick(local) >= 0;
    if (auto* s = dynamic_cast<game::SideButtons*>(&c)) return s->hit(local) != -1;
    return c.get_global_rect().has_point(p) && !c.canvas().empty();
}

inline void topmost_paint(Control& c, float alpha, glm::vec2 p, Control*& top) {
    if (!c.is_visible()) return;
    alpha *= c.modulate.a;
    if (alpha < 0.02f) return;
    if (alpha * c.self_modulate.a >= 0.02f && paints_at(c, p)) top = &c;
    if (c.clip_contents && !c.get_global_rect().has_point(p)) return;
    for (eng::Node* n : c.children())
        if (auto* child = dynamic_cast<Control*>(n); child && !child->top_level) topmost_paint(*child, alpha, p, top);
}

inline void rank_under(const Control& c, std::map<const Control*, int>& out) {
    out[&c] = int(out.size());
    for (eng::Node* n : c.children())
        if (auto* child = dynamic_cast<Control*>(n); child && !child->top_level) rank_under(*child, out);
}

/// Every control's place in the drawing order (a higher one draws later, above).
inline std::map<const Control*, int> draw_ranks(eng::SceneTree& tree) {
    std::map<const Control*, int> out;
    for (Control* root : roots_in_order(tree)) rank_under(*root, out);
    return out;
}

/// The control whose paint is on top at a canvas point, over every layer of the tree.
inline Control* drawn_at(eng::SceneTree& tree, glm::vec2 p) {
    Control* top = nullptr;
    for (Control* root : roots_in_order(tree)) topmost_paint(*root, 1.0f, p, top);
    return top;
}

inline std::string describe(const Control* c) {
    if (!c) return "nothing";
    std::string out = c->name() + "(" + c->kind() + ")";
    if (const std::string text = c->display_text(); !text.empty()) out += " \"" + text + "\"";
    for (const eng::Node* up = c->parent(); up; up = up->parent())
        if (up->name() == "HudRoot" || dynamic_cast<const eng::ui::CanvasLayer*>(up)) break;
        else if (!dynamic_cast<const Control*>(up->parent()) || up->parent()->name() == "HudRoot") {
            out += " in " + up->name();
            break;
        }
    return out;
}

/// The widget a control belongs to: its ancestor that the HUD's root or a layer holds.
inline const Control* widget_of(const Control* c) {
    while (c && c->parent_control() && c->parent_control()->name() != "HudRoot") c = c->parent_control();
    return c;
}

/// A toast lies above everything for its two seconds and lets every press through.
inline bool is_toast(const Control* c) { return c && c->name() == "ToastLabel"; }

/// Where a finger can land on a control: its centre and its corners 2 px in, of the part a
/// scrolling parent shows, each where the control's own shape holds it.
inline std::vector<std::pair<const char*, glm::vec2>> press_points(const Pressable& p) {
    const eng::ui::Rect2 r = p.seen;
    const glm::vec2 a = r.position + glm::vec2(2), b = r.end() - glm::vec2(2);
    std::vector<std::pair<const char*, glm::vec2>> out = {{"centre", r.center()}};
    if (b.x > a.x && b.y > a.y)
        for (const auto& corner : {std::pair{"top-left corner", a}, {"top-right corner", glm::vec2(b.x, a.y)},
                                   {"bottom-left corner", glm::vec2(a.x, b.y)}, {"bottom-right corner", b}})
            out.push_back(corner);
    const eng::ui::Xform xf = p.control->global_xform();
    std::erase_if(out, [&](const auto& point) { return !p.control->has_point(xf.inverse(point.second)); });
    return out;
}

/// The parts of `a` that none of `cuts` covers.
inline std::vector<eng::ui::Rect2> uncovered(eng::ui::Rect2 a, const std::vector<eng::ui::Rect2>& cuts) {
    std::vector<eng::ui::Rect2> pieces{a};
    for (const eng::ui::Rect2& cut : cuts) {
        std::vector<eng::ui::Rect2> next;
        for (const eng::ui::Rect2& r : pieces) {
            const eng::ui::Rect2 i = r.intersection(cut);
            if (!i.has_area()) {
                next.push_back(r);
                continue;
            }
            const glm::vec2 re = r.end(), ie = i.end();
            for (const eng::ui::Rect2& part :
                 {eng::ui::Rect2(r.position, {r.size.x, i.position.y - r.position.y}),   // above
                  eng::ui::Rect2({r.position.x, ie.y}, {r.size.x, re.y - ie.y}),        // below
                  eng::ui::Rect2({r.position.x, i.position.y}, {i.position.x - r.position.x, i.size.y}),  // left
                  eng::ui::Rect2({ie.x, i.position.y}, {re.x - ie.x, i.size.y})})      // right
                if (part.size.x >= 1 && part.size.y >= 1) next.push_back(part);
        }
        pieces = std::move(next);
    }
    return pieces;
}

/// Panels whose background (and what is written on it) lets presses through to the world, as
/// the game wants: the placer's option card floats over its building, and a tap beside its
/// buttons still picks in the world.
inline bool passes_presses_by_design(const Control& c) { return c.name() == "OptionCard"; }

/// Each control's rectangle as the GUI sees it (cut by clipping parents), split into what
/// paints and what takes pointer input, inside `screen` and elsewhere.
struct Rects {
    std::vector<eng::ui::Rect2> screen_paint, screen_hits, other_hits;
};

inline void rects_under(Control& c, eng::ui::Rect2 clip, float alpha, bool in_screen, Control* screen, Rects& out,
                        bool passing = false) {
    if (!c.is_visible()) return;
    in_screen = in_screen || &c == screen;
    passing = passing || passes_presses_by_design(c);
    alpha *= c.modulate.a;
    const eng::ui::Rect2 r = c.get_global_rect().intersection(clip);
    if (r.has_area()) {
        const bool hits = c.mouse_filter != eng::ui::MouseFilter::Ignore;
        if (in_screen && alpha * c.self_modulate.a >= 0.02f && !c.canvas().empty() && !passing)
            out.screen_paint.push_back(r);
        if (hits) (in_screen ? out.screen_hits : out.other_hits).push_back(r);
    }
    if (c.clip_contents) clip = clip.intersection(c.get_global_rect());
    for (eng::Node* n : c.children())
        if (auto* child = dynamic_cast<Control*>(n); child && !child->top_level) rects_under(*child, clip, alpha, in_screen, screen, out, passing);
}

/// The points where a press could fall through a cover: every piece of its paint that none
/// of its own controls takes, and every piece of its paint that a control outside it takes
/// (a control drawn beneath but hit first). Within each piece the paint on top and the hit
/// test give one answer, so its centre stands for all of it.
inline std::vector<glm::vec2> fall_through_probes(eng::SceneTree& tree, Control& screen, eng::ui::Rect2 view) {
    Rects rects;
    for (Control* root : roots_in_order(tree)) rects_under(*root, view, 1.0f, false, &screen, rects);
    std::vector<glm::vec2> out;
    for (const eng::ui::Rect2& paint : rects.screen_paint) {
        for (const eng::ui::Rect2& piece : uncovered(paint, rects.screen_hits)) out.push_back(piece.center());
        for (const eng::ui::Rect2& other : rects.other_hits)
            if (const eng::ui::Rect2 i = paint.intersection(other); i.size.x >= 1 && i.size.y >= 1)
                for (glm::vec2 at : {i.center(), i.position + glm::vec2(0.5f), i.end() - glm::vec2(0.5f)}) out.push_back(at);
    }
    std::sort(out.begin(), out.end(), [](glm::vec2 a, glm::vec2 b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

/// What lies wrong with the controls a player presses under `scope` (the open screen, or
/// the whole view when it is null): each control off the view, covered by another's paint,
/// or whose press at its centre or a corner the hit test gives to another control; and for
/// a screen, each place where it is drawn on top but a press reaches what lies beneath it.
inline std::vector<std::string> faults_of(eng::SceneTree& tree, Control* scope) {
    eng::ui::GuiService& gui = eng::ui::GuiService::of(tree);
    gui.ensure_layout();
    const eng::ui::Rect2 view({0, 0}, gui.canvas_size());
    const eng::ui::Rect2 everywhere({-1e5f, -1e5f}, {2e5f, 2e5f});
    std::vector<Pressable> controls;
    if (scope) pressable_under(*scope, everywhere, controls);
    else
        for (Control* root : roots_in_order(tree)) pressable_under(*root, everywhere, controls);
    std::vector<std::string> out;
    // The world map's cards take no press of their own, but a player reads them: nothing lies over one.
    if (scope) {
        std::vector<Control*> cards;
        std::function<void(Control&)> find_cards = [&](Control& c) {
            for (eng::Node* n : c.children())
                if (auto* child = dynamic_cast<Control*>(n); child && child->is_visible()) {
                    if (child->name().rfind("Card_", 0) == 0) cards.push_back(child);
                    find_cards(*child);
                }
        };
        find_cards(*scope);
        for (Control* card : cards) {
            const glm::vec2 at = card->get_global_rect().center();
            if (Control* painted = drawn_at(tree, at); painted && !inside(painted, scope) && !is_toast(painted))
                out.push_back(describe(card) + " lies under " + describe(painted));
        }
    }
    for (const Pressable& p : controls) {
        Control* c = p.control;
        const eng::ui::Rect2 r = p.seen;
        if (!view.has_point(r.center())) {
            out.push_back(describe(c) + " lies off the view");
            continue;
        }
        if (!view.has_point(r.position) || !view.has_point(r.end() - glm::vec2(1))) {
            out.push_back(describe(c) + eng::format(" reaches past the view's edge (%d,%d %dx%d)", int(r.position.x),
                                                    int(r.position.y), int(r.size.x), int(r.size.y)));
            continue;
        }
        for (const auto& [where, at] : press_points(p)) {
            Control* painted = drawn_at(tree, at);
            // Paint of the open screen's own over its control is the screen's layout; the hit test below still judges it.
            const bool own_paint = !painted || inside(painted, c) || (scope && inside(painted, scope)) || is_toast(painted) ||
                                   // a widget's own badge that lets presses through (the level over the portrait)
                                   (widget_of(painted) == widget_of(c) && painted->mouse_filter == eng::ui::MouseFilter::Ignore);
            if (!own_paint) {
                out.push_back(describe(c) + " lies under " + describe(painted) + " at its " + where);
                break;
            }
            if (Control* hit = gui.control_at(at); !inside(hit, c)) {
                out.push_back(describe(c) + " gives its press at its " + where + " to " + describe(hit));
                break;
            }
        }
    }
    if (!scope) return out;
    // Wherever the screen is what is drawn on top (its dimmed backdrop too), a press never
    // reaches what lies beneath it: a control drawn before it, or the world.
    const std::map<const Control*, int> ranks = draw_ranks(tree);
    std::vector<const Control*> reported;
    for (glm::vec2 at : fall_through_probes(tree, *scope, view)) {
        if (!view.has_point(at) || !inside(drawn_at(tree, at), scope)) continue;
        Control* hit = gui.control_at(at);
        if (hit && ranks.at(hit) >= ranks.at(scope)) continue;
        if (std::find(reported.begin(), reported.end(), hit) != reported.end()) continue;
        reported.push_back(hit);
        out.push_back(eng::format("a press at %d,%d on the screen reaches %s beneath", int(at.x), int(at.y), describe(hit)));
    }
    return out;
}

// ---- the walk -----------------------------------------------------------------------------

/// What the ways into the screens use of the fixture that walks them.
class WalkDriver {
public:
    virtual ~WalkDriver() = default;
    virtual void frames(int n) = 0;
    virtual void seconds(double s) = 0;
    std::unique_ptr<eng::ui::UiDriver> ui;
    game::Player* body = nullptr;
    game::WorldAnnounce* queue = nullptr;
    std::string citizen_uid;
    /// The citizen's house, a building of the town the placer can pick.
    std::string house_uid;

    game::SideButtons* launcher() const { return dynamic_cast<game::SideButtons*>(body->_side_buttons.get()); }
    game::MessageLog* log() const { return dynamic_cast<game::MessageLog*>(body->_msg_log.get()); }
    game::WorldBanner* banner() const { return dynamic_cast<game::WorldBanner*>(body->_world_banner.get()); }

    /// A finger on the launcher's button with this caption, as a player presses it.
    void press_launcher(const char* caption) {
        game::SideButtons* side = launcher();
        ASSERT_NE(side, nullptr);
        for (const game::SideButtons::Cell& cell : side->cells())
            if (std::string_view(game::SideButtons::BTN_IDS[size_t(cell.button)].caption) == caption) {
                const glm::vec2 at = side->get_global_position() + cell.icon_centre;
                ui->touch(at, true, 0);
                ui->touch(at, false, 0);
                return;
            }
        ADD_FAILURE() << "no launcher button " << caption;
    }
    /// The shown button under `under` with this text, pressed as its screen's own press would.
    static bool press_text(eng::Node* under, std::string_view text) {
        if (!under) return false;
        if (auto* b = dynamic_cast<eng::ui::BaseButton*>(under);
            b && b->display_text() == text && b->is_visible_in_tree() && !b->is_disabled()) {
            b->pressed.emit();
            return true;
        }
        for (eng::Node* child : under->children())
            if (press_text(child, text)) return true;
        return false;
    }
    /// Every screen closed, the launcher unfolded, the banner's line running.
    void fresh_view() {
        auto step = [this](int n) { frames(n); };
        if (body->_dead) {
            body->_revive_in_place_cd = 0.0;
            body->revive_in_place();
        }
        body->_close_other_panels("");
        if (auto* dialog = dynamic_cast<Control*>(body->_death_dialog.get())) dialog->hide();
        // The network-error dialog's only way out ends the run: the walk takes it away by hand.
        if (eng::Node* kick = body->_net_kick_dialog.get()) {
            kick->parent()->queue_free();
            body->_net_kick_dialog.reset();
        }
        step(2);
        if (game::SideButtons* side = launcher()) {
            side->collapsed = false;
            side->_layout();
        }
        keep_banner_running();
    }
    /// A world announcement on the banner now (a line that ended starts again).
    void keep_banner_running() {
        if (banner()->is_playing()) return;
        queue->clear_queue();
        queue->push("世界公告：魔王军团正在进攻北境，勇士们快去支援！魔王军团正在进攻北境，勇士们快去支援！");
        for (int i = 0; i < 30 && !banner()->is_playing(); ++i) frames(1);
    }
};

/// A walk over the screens on top of a player fixture: the body with a bag, a pet, a placer
/// and a citizen in a house of the town, every screen opened from there.
template <class Base>
class ScreenWalkOn : public Base, public WalkDriver {
public:
    void frames(int n) override { this->step(n); }
    void seconds(double s) override { this->run_for(s); }

protected:
    void SetUp() override {
        Base::SetUp();
        if (this->IsSkipped()) return;
        queue = game::world_announce(&this->tree);
        if (!queue) queue = this->tree.add_shared_node(std::make_unique<game::WorldAnnounce>());
        queue->clear_queue();
        ui = std::make_unique<eng::ui::UiDriver>(this->tree);
        body = this->spawn();
        body->close_operation_guide();
        for (int64_t i = 0; i < body->inventory.size(); ++i) body->inventory[i] = eng::Var();
        for (const auto& [slot, type, count] : {std::tuple<int, const char*, int>{0, "potion", 5}, {1, "iron_sword", 1}}) {
            eng::Dict stats = game::item_db::gen_item_stats(type, 1);
            stats.set("type", type);
            body->inventory[slot] = eng::Dict{{"type", type}, {"stats", stats}, {"count", count}};
        }
        body->add_pet_to_warehouse("cat", 3);
        auto placer = std::make_unique<game::BuildPlacer>();
        placer->player = body;
        this->world->add_child(std::move(placer));

        // A citizen in a house of the town, for the citizen's card and its gift screen.
        const char* scene = testing_support::PlayerTest::WORLD_SCENE;
        game::BuildState& town = game::build_state_ref::get_state(&this->tree);
        town.set_city(scene);
        const std::string home = eng::text(town.add_placed("house_small", scene, {0, 0, -20}, 0.0), "uid");
        house_uid = home;
        eng::Dict c = town.add_citizen(eng::Dict{{"name", "阿桂"}, {"profession", "alchemist"}, {"profession_label", "药剂师"},
                                                 {"level", 12}, {"scene", scene}});
        citizen_uid = eng::text(c, "uid");
        const eng::Dict bed = town.occupy_bed(citizen_uid, home);
        c.set("house_uid", eng::text(bed, "house_uid"));
        c.set("bed_index", eng::whole(bed, "bed_index"));
        this->step(2);
    }
    void TearDown() override {
        eng::os::set_mobile_override(std::nullopt);
        if (queue) queue->clear_queue();
        ui.reset();
        Base::TearDown();
    }
};

struct Way {
    /// The row of the HUD's table whose screen this opens (or the build bar's).
    std::string_view row;
    std::string name;
    /// Opens it as a player does; returns the control that is the open screen.
    std::function<Control*(WalkDriver&, Player&)> open;
};

inline Control* field(Player& p, eng::NodeRef<> Player::*f) { return dynamic_cast<Control*>((p.*f).get()); }

inline const std::vector<Way>& ways() {
    using game::TouchScreen;
    const auto touch = [](TouchScreen screen, eng::NodeRef<> Player::*f, const char* giver = "") {
        return [=](WalkDriver&, Player& p) {
            EXPECT_EQ(game::scene_bodies::show_screen(&p, screen, nullptr, giver), game::Opened::YES);
            return field(p, f);
        };
    };
    const auto side = [](const char* caption, eng::NodeRef<> Player::*f) {
        return [=](WalkDriver& w, Player& p) {
            w.press_launcher(caption);
            return field(p, f);
        };
    };
    // A dialog the settings screen makes when one of its buttons is pressed.
    const auto settings_dialog = [](const char* button, const char* dialog) {
        return [=](WalkDriver&, Player& p) -> Control* {
            p.set_settings_open(true);
            EXPECT_TRUE(WalkDriver::press_text(p._settings_ui.get(), button));
            return p._settings_ui ? dynamic_cast<Control*>(p._settings_ui->find_child(dialog, false)) : nullptr;
        };
    };
    // The placer's screen over a building of the town picked in edit mode, or the dialog a
    // button of its option card opens (收回 asks first for a house with a citizen in it).
    const auto building = [](const char* option, Control* (game::BuildPlacer::*dialog)() const) {
        return [=](WalkDriver& w, Player& p) -> Control* {
            w.press_launcher("建造");
            auto* placer = dynamic_cast<game::BuildPlacer*>(p.tree()->get_first_node_in_group(game::BuildPlacer::GROUP));
            if (!placer) return nullptr;
            placer->_select_building(w.house_uid);
            if (!dialog) return placer->ui_root();
            EXPECT_TRUE(WalkDriver::press_text(placer->option_card(), option)) << option;
            return (placer->*dialog)();
        };
    };
    static const std::vector<Way> table = [&] {
    std::vector<Way> table = {
        {ps::ROW_INVENTORY, "背包", side("背包", &Player::_inv_ui)},
        {"SkillRepoUI", "技能", side("技能", &Player::_skill_ui)},
        {"QuestUI", "任务", side("任务", &Player::_quest_ui)},
        {"PetWarehouseUI", "宠物", side("宠物", &Player::_pet_ui)},
        {"CodexUI", "图鉴", side("图鉴", &Player::_codex_ui)},
        {ps::ROW_BUILD_BAG, "建造", side("建造", &Player::_build_bag_ui)},
        {"SettingsUI", "设置",
         [](WalkDriver& w, Player& p) {
             auto* bars = dynamic_cast<game::HudBars*>(p._hud_bars.get());
             EXPECT_TRUE(bars && w.ui->tap(bars->avatar_frame()));
             return field(p, &Player::_settings_ui);
         }},
        {"SettingsUI", "更换角色",
         [](WalkDriver&, Player& p) -> Control* {
             p.set_settings_open(true);
             EXPECT_TRUE(WalkDriver::press_text(p._settings_ui.get(), "更换角色"));
             auto* settings = dynamic_cast<game::SettingsUI*>(p._settings_ui.get());
             return settings ? static_cast<Control*>(settings->swap_popup()) : nullptr;
         }},
        {"SettingsUI", "选择角色",
         [](WalkDriver&, Player& p) -> Control* {
             p.set_settings_open(true);
             EXPECT_TRUE(WalkDriver::press_text(p._settings_ui.get(), "更换角色"));
             auto* settings = dynamic_cast<game::SettingsUI*>(p._settings_ui.get());
             EXPECT_TRUE(settings && WalkDriver::press_text(settings->swap_popup(), game::char_swap::CONFIRM_TEXT));
             return settings ? static_cast<Control*>(settings->swap_select()) : nullptr;
         }},
        {"SettingsUI", "用户协议", settings_dialog("用户协议", "LegalTextPanel")},
        {"SettingsUI", "删除我的数据", settings_dialog("删除我的数据", "DeleteDataDialog")},
        {"AutoCombatUI", "自动战斗设置",
         [](WalkDriver& w, Player& p) {
             auto* bars = dynamic_cast<game::HudBars*>(p._hud_bars.get());
             EXPECT_TRUE(bars && w.ui->tap(bars->auto_settings_button()));
             return field(p, &Player::_auto_ui);
         }},
        {"WorldMapUI", "地图",
         [](WalkDriver& w, Player& p) {
             w.ui->key(SDLK_m);
             w.frames(1);
             return field(p, &Player::_world_map_ui);
         }},
        {"CitizenUI", "城民",
         [](WalkDriver& w, Player& p) {
             EXPECT_TRUE(p.show_citizen_panel(nullptr, w.citizen_uid));
             return field(p, &Player::_citizen_ui);
         }},
        {"CitizenUI", "赠予装备",
         [](WalkDriver& w, Player& p) -> Control* {
             EXPECT_TRUE(p.show_citizen_panel(nullptr, w.citizen_uid));
             w.frames(1);
             EXPECT_TRUE(WalkDriver::press_text(p._citizen_ui.get(), "赠予装备"));
             auto* card = dynamic_cast<game::CitizenUI*>(p._citizen_ui.get());
             return card ? static_cast<Control*>(card->gift_screen()) : nullptr;
         }},
        {"TownUI", "城邦", [](WalkDriver&, Player& p) {
             EXPECT_TRUE(p.show_town_panel());
             return field(p, &Player::_town_ui);
         }},
        {"PetKeeperUI", "宠物管理员", [](WalkDriver&, Player& p) {
             EXPECT_TRUE(p.show_pet_keeper(nullptr));
             return field(p, &Player::_pet_keeper_ui);
         }},
        {"CityLordUI", "绿缘城主", touch(TouchScreen::CITY_LORD, &Player::_city_lord_ui)},
        {"MapleCityLordUI", "枫城主", touch(TouchScreen::MAPLE_CITY_LORD, &Player::_maple_lord_ui)},
        {"NorthWasteCityLordUI", "北荒城主", touch(TouchScreen::NORTH_WASTE_CITY_LORD, &Player::_north_waste_lord_ui)},
        {"FrostCityLordUI", "霜城主", touch(TouchScreen::FROST_CITY_LORD, &Player::_frost_lord_ui)},
        {"WorldBossBoardUI", "世界首领", [](WalkDriver&, Player& p) {
             EXPECT_TRUE(game::scene_bodies::show_world_boss_board(&p, "", ""));
             return field(p, &Player::_world_boss_board_ui);
         }},
        {"TimeCapsuleUI", "时光胶囊", [](WalkDriver&, Player& p) {
             p.show_time_capsule();
             return field(p, &Player::_capsule_ui);
         }},
        {"ForgeUI", "锻造", touch(TouchScreen::FORGE, &Player::_forge_ui)},
        {"ForgeUI", "锻造装备页",
         [](WalkDriver& w, Player& p) {
             EXPECT_EQ(game::scene_bodies::show_screen(&p, TouchScreen::FORGE, nullptr, ""), game::Opened::YES);
             w.frames(1);
             EXPECT_TRUE(WalkDriver::press_text(p._forge_ui.get(), "锻造装备"));
             return field(p, &Player::_forge_ui);
         }},
        {"QuestTurnInUI", "上交", [](WalkDriver&, Player& p) {
             game::quest_system::from_save(eng::Dict{{"pk_slot2", eng::Dict{{"state", 1}, {"stage", 3}}}});
             EXPECT_TRUE(game::quest_turnin::show(p));
             return field(p, &Player::_turnin_ui);
         }},
        {"DailyDungeonUI", "每日副本", touch(TouchScreen::DAILY_DUNGEON, &Player::_daily_dungeon_ui)},
        {"ApprenticeKnightUI", "见习骑士", [](WalkDriver&, Player& p) {
             EXPECT_TRUE(p.show_apprentice_knight(nullptr));
             return field(p, &Player::_apprentice_knight_ui);
         }},
        {"QuestDialog", "对话", touch(TouchScreen::QUEST_DIALOG, &Player::_quest_dialog, "hunter")},
        {"RedeemUI", "兑换码", [](WalkDriver&, Player& p) {
             EXPECT_TRUE(p.show_redeem());
             return field(p, &Player::_redeem_ui);
         }},
        {"MarketUI", "交易行", touch(TouchScreen::MARKET, &Player::_market_ui)},
        {"AnnouncementUI", "更新公告", [](WalkDriver&, Player& p) {
             EXPECT_TRUE(p.show_announcement());
             return field(p, &Player::_announce_ui);
         }},
        {"PetDetailUI", "宠物详情", [](WalkDriver&, Player& p) {
             p.open_pet_detail(eng::text(p._pet_warehouse[0].as_dict(), "uid"));
             return field(p, &Player::_pet_detail_ui);
         }},
        {ps::ROW_BUILD_BAG, "建造放置",
         [](WalkDriver&, Player& p) -> Control* {
             game::BuildState& town = game::build_state_ref::get_state(p.tree());
             if (town.bag_count("house_small") <= 0) town.bag.push_back(eng::Dict{{"type", "house_small"}, {"count", 1}});
             p.start_build_placing("house_small");
             auto* placer = dynamic_cast<game::BuildPlacer*>(p.tree()->get_first_node_in_group(game::BuildPlacer::GROUP));
             return placer ? placer->ui_root() : nullptr;
         }},
        {ps::ROW_BUILD_BAG, "建筑选项", building("", nullptr)},
        {ps::ROW_BUILD_BAG, "收回建筑", building("收回", &game::BuildPlacer::confirm_dialog)},
        {ps::ROW_BUILD_BAG, "建筑改名", building("改名", &game::BuildPlacer::rename_dialog)},
        {"AutoCombatUI", "技能释放列表",
         [](WalkDriver& w, Player& p) -> Control* {
             auto* bars = dynamic_cast<game::HudBars*>(p._hud_bars.get());
             EXPECT_TRUE(bars && w.ui->tap(bars->auto_settings_button()));
             w.frames(1);
             EXPECT_TRUE(WalkDriver::press_text(p._auto_ui.get(), game::AutoCombatUI::SKILL_CONFIG_TEXT));
             auto* screen = dynamic_cast<game::AutoCombatUI*>(p._auto_ui.get());
             return screen ? static_cast<Control*>(screen->skill_order_dialog()) : nullptr;
         }},
        {"NetKickLayer", "网络异常",
         [](WalkDriver&, Player& p) -> Control* {
             p._on_cloud_upload_kick();
             return field(p, &Player::_net_kick_dialog);
         }},
        {ps::ROW_DEATH_DIALOG, "死亡", [](WalkDriver& w, Player& p) {
             p._die();
             w.seconds(1.3);
             return field(p, &Player::_death_dialog);
         }},
    };
    // Every shop of the shop table, each as a player who has opened it finds it.
    for (const eng::Var& giver : game::shop_system::load_config().get("shops").as_dict().keys()) {
        const std::string id = giver.as_text();
        table.push_back({"ShopUI", game::shop_system::title(id), [id](WalkDriver&, Player& p) {
                             if (const std::string quest = eng::text(game::shop_system::shop_entry(id), "unlock_quest"); !quest.empty())
                                 game::quest_system::complete(quest);
                             EXPECT_TRUE(p.show_shop(nullptr, id)) << id;
                             return field(p, &Player::_shop_ui);
                         }});
    }
    return table;
    }();
    return table;
}

}  // namespace screen_walk
