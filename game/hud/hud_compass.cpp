/*
 * Draws a north-up dial with a turning needle and a map button, redrawing on demand instead of
 * every frame. `_process` polls the scene kind and the player's facing, stores what changed and
 * calls `redraw`; `_draw` paints from those stored values. Pointer events run through
 * `_handle_map_btn`, which keeps the hover and press state that `_draw` reads and toggles the
 * world map. The scene kind gates both sides: in a dungeon the button is neither painted nor
 * answers.
 */
#include "game/hud/hud_compass.h"

#include <cmath>

#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"
#include "engine/text/text_layout.h"
#include "engine/ui/draw_list.h"
#include "game/world/scene_bodies.h"

namespace game {

namespace {

constexpr double PI = 3.14159265358979323846;

// Maps an angle to [−π, π). `fmod` keeps the sign of its dividend, so a negative remainder is
// first lifted by a full turn: −4 gives −0.858, then 5.425, then 2.283.
double wrap_angle(double a) {
    a = std::fmod(a + PI, 2.0 * PI);
    if (a < 0) a += 2.0 * PI;
    return a - PI;
}

std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

HudCompass::HudCompass() : eng::ui::Control(NODE_NAME) {
    // Top-right, 12 px in from the right and top edges.
    set_anchor(eng::ui::SIDE_LEFT, 1.0f);
    set_anchor(eng::ui::SIDE_RIGHT, 1.0f);
    // Both side anchors sit on the parent's right edge, so the offsets are negative: −256 and −12
    // for a width of 244.
    set_offset(eng::ui::SIDE_LEFT, -(WIDTH + EDGE_MARGIN.x));
    set_offset(eng::ui::SIDE_RIGHT, -EDGE_MARGIN.x);
    set_offset(eng::ui::SIDE_TOP, EDGE_MARGIN.y);
    set_offset(eng::ui::SIDE_BOTTOM, EDGE_MARGIN.y + HEIGHT);
    // It sees pointer input first; what it does not take goes on to the game.
    mouse_filter = eng::ui::MouseFilter::Pass;
}

void HudCompass::_ready() {
    mouse_exited.connect(
        [this] {
            // Motion over the control is what updates the hover, so leaving the control has to
            // clear it here or the highlight would stay.
            if (!_map_hover) return;
            _map_hover = false;
            redraw();
        },
        this);
}

// The base name keeps an extension if the path has one: "Cave" need only begin it, while
// "DungeonFloor" must match whole. Without a tree or a scene path the result is "surface".
std::string HudCompass::_scene_kind_now() const {
    eng::SceneTree* t = tree();
    const std::string name = t ? base_name(t->current_scene_path()) : std::string();
    if (name.starts_with("Cave")) return "cave";
    if (name == "DungeonFloor") return "dungeon";
    return "surface";
}

double HudCompass::_read_angle() const {
    eng::Node* p = player.get();
    return p ? -scene_bodies::facing_yaw(p) : 0.0;
}

// With the present sizes x comes to 244 − 80 − 24 − 140 = 0, so the button starts at the control's
// left edge and spans y 34 to 73 of its 80. Drawing and hit test share this rectangle.
eng::ui::Rect2 HudCompass::map_button_rect() {
    return eng::ui::Rect2({WIDTH - 2 * DIAL_R - MAP_BTN_GAP_X - MAP_BTN_W, MAP_BTN_TOP}, {MAP_BTN_W, MAP_BTN_H});
}

void HudCompass::redraw() {
    ++redraws_;
    queue_redraw();
}

void HudCompass::_process(double) {
    // 1. The kind is found again every frame; a new one clears the button's state.
    if (std::string kind = _scene_kind_now(); kind != _scene_kind) {
        _scene_kind = kind;
        _map_hover = false;
        _map_pressed = false;
        redraw();
    }
    // 2, 3. A player standing still costs one comparison.
    const double target = _read_angle();
    // Wrapping keeps a crossing of ±π from counting as a full turn: 3.141 against −3.142 differs
    // by about −0.0002. `_angle` moves only when a redraw is due, so slow turns add up until they
    // reach the threshold.
    if (std::abs(wrap_angle(target - _angle)) < REDRAW_EPS) return;
    _angle = target;
    redraw();
}

void HudCompass::_draw(eng::ui::Canvas& canvas) {
    const glm::vec2 c(WIDTH - DIAL_R, HEIGHT / 2);
    canvas.draw_circle(c, DIAL_R, COLOR_DIAL, true);
    canvas.draw_arc(c, DIAL_R - 1.0f, 0.0f, float(2 * PI), 48, COLOR_RIM, 2.0f);

    // The needle on a screen whose y grows downward: up for north, right for east.
    const glm::vec2 d(float(std::sin(_angle)), float(-std::cos(_angle)));
    const glm::vec2 s(float(std::cos(_angle)), float(std::sin(_angle)));
    const glm::vec2 b = c - 3.0f * d;
    canvas.draw_triangle(c - TAIL_LEN * d, b + 2.4f * s, b - 2.4f * s, COLOR_TAIL);
    canvas.draw_triangle(c + NEEDLE_LEN * d, b + (NEEDLE_W / 2) * s, b - (NEEDLE_W / 2) * s, COLOR_NEEDLE);
    canvas.draw_circle(c, 2.5f, COLOR_HUB, true);

    // The north mark never turns.
    const float apex = c.y - DIAL_R + 6.0f;
    canvas.draw_triangle({c.x, apex}, {c.x - N_ARROW_HALF, apex + 8.0f}, {c.x + N_ARROW_HALF, apex + 8.0f}, COLOR_NORTH);
    const float n_half = eng::fonts::measure_width("N", eng::fonts::FontSpec{N_FONT_SIZE}) / 2.0f;
    canvas.draw_string({c.x - n_half + 1.0f, apex + 21.0f + 1.0f}, "N", N_FONT_SIZE, {0.0f, 0.0f, 0.0f, 0.9f});
    canvas.draw_string({c.x - n_half, apex + 21.0f}, "N", N_FONT_SIZE, COLOR_NORTH);

    if (_scene_kind == "dungeon") return;
    const eng::ui::Rect2 r = map_button_rect();
    canvas.draw_rect(r, _map_hover || _map_pressed ? COLOR_BTN_BG_HOT : COLOR_BTN_BG, true);
    canvas.draw_rect(r, COLOR_RIM, false, 1.5f);
    const float baseline = r.position.y + (MAP_BTN_H + float(MAP_BTN_FONT)) / 2.0f - 2.0f;
    const float text_x = r.position.x + (MAP_BTN_W - eng::fonts::measure_width(MAP_BTN_TEXT, eng::fonts::FontSpec{MAP_BTN_FONT})) / 2.0f;
    canvas.draw_string({text_x + 1.0f, baseline + 1.0f}, MAP_BTN_TEXT, MAP_BTN_FONT, {0.0f, 0.0f, 0.0f, 0.9f});
    canvas.draw_string({text_x, baseline}, MAP_BTN_TEXT, MAP_BTN_FONT, COLOR_BTN_TEXT);
}

void HudCompass::_gui_input(eng::InputEvent& event) { _handle_map_btn(event); }

void HudCompass::_handle_map_btn(eng::InputEvent& event) {
    // On a dungeon floor there is no button: everything passes on to the game.
    if (_scene_kind == "dungeon") return;
    const eng::ui::Rect2 button = map_button_rect();

    if (event.kind == eng::InputEvent::Kind::MouseMotion) {
        const bool over = button.has_point(static_cast<eng::MouseMotionEvent&>(event).position);
        if (over != _map_hover) {
            _map_hover = over;
            redraw();
        }
        return;
    }

    int pointer = -1;
    bool pressed = false;
    glm::vec2 at(0.0f);
    if (event.kind == eng::InputEvent::Kind::MouseButton) {
        auto& e = static_cast<eng::MouseButtonEvent&>(event);
        if (e.button != 1) return;
        pointer = 0, pressed = e.pressed, at = e.position;
    } else if (event.kind == eng::InputEvent::Kind::Touch) {
        auto& e = static_cast<eng::TouchEvent&>(event);
        pointer = e.index, pressed = e.pressed, at = e.position;
    } else {
        return;
    }

    if (pressed) {
        // Every press that reaches the compass is taken, the dial's too; the button acts on the press.
        accept_event();
        // A second pointer pressing while the first still holds the button is swallowed without
        // toggling the map again.
        if (!button.has_point(at) || _map_btn_pointer != -1) return;
        _map_btn_pointer = pointer;
        _map_pressed = true;
        redraw();
        _activate_map();
        return;
    }
    // Releases are not taken.
    if (pointer == _map_btn_pointer) {
        // The pointer is compared, not the position, so a release outside the button ends the
        // press too.
        _map_btn_pointer = -1;
        _map_pressed = false;
        redraw();
    }
}

void HudCompass::_activate_map() {
    if (eng::Node* p = player.get()) scene_bodies::toggle_world_map(p);
}

}  // namespace game
