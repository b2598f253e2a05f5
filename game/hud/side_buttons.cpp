/*
 * Lays out, draws and drives a small grid of icon buttons whose presses flip screens on the
 * player. _layout turns BTN_IDS into cells_ and strip_, and hit and _draw then work from those, so
 * an index into cells_ holds only until the next layout. _process compares a code for the open
 * screens with the last one and lays out again when it differs; a canvas resize and the fold strip
 * do so directly. _gui_input passes presses to _on_press, which acts at once, while _on_release
 * merely ends the pressed look.
 */
#include "game/hud/side_buttons.h"

#include <algorithm>
#include <cmath>

#include "engine/core/input_event.h"
#include "engine/text/text_layout.h"
#include "engine/ui/gui.h"
#include "game/hud/action_buttons.h"
#include "game/hud/hud_images.h"
#include "game/player/player.h"

namespace game {

// The order of the entries matters twice: _layout fills rows and columns in this order, and
// open_code reports the first entry whose flag is set. The last number of an entry must stay
// non-zero, since 0 stands for no open screen.
const std::array<SideButtons::Button, 6> SideButtons::BTN_IDS = {{
    {"背包", "asserts/UI/bag.png", true, &Player::toggle_inventory, &Player::_inv_open, 1},
    {"技能", "asserts/UI/skill.png", true, &Player::toggle_skill_repo, &Player::_skill_open, 2},
    {"任务", "asserts/UI/parchment-checklist-001@512.png", false, &Player::toggle_quest, &Player::_quest_open, 3},
    {"宠物", "asserts/UI/egg.png", false, &Player::toggle_pet_warehouse, &Player::_pet_open, 4},
    {"图鉴", "asserts/UI/tiny-bookshelf-001.png", false, &Player::toggle_codex, &Player::_codex_open, 5},
    {"建造", "asserts/UI/builder-hut-001.png", false, &Player::toggle_build_bag, &Player::_build_bag_open, 6},
}};

namespace {

constexpr eng::ui::Color STRIP_FILL{0.85f, 0.85f, 0.85f, 0.32f};
constexpr eng::ui::Color STRIP_FILL_HOT{0.85f, 0.85f, 0.85f, 0.6f};
constexpr eng::ui::Color STRIP_LINE{0.85f, 0.85f, 0.85f, 0.5f};
/// The caption's baseline below its centre, as a share of the font size.
constexpr float BASELINE_RATIO = 0.35f;

void draw_centered_line(eng::ui::Canvas& canvas, glm::vec2 centre, float box_w, float baseline_dy,
                        std::string_view text, int size, eng::ui::Color colour) {
    const float w = eng::fonts::measure_width(text, eng::fonts::FontSpec{size, false});
    (void)box_w;  // the caption is centred on the box, which is centred on the icon
    // A text 53 wide centred at 225 would start at 198.5 and is floored to 198, so it begins on a
    // whole local pixel.
    const float x = centre.x - w / 2;
    canvas.draw_string({std::floor(x), centre.y + baseline_dy}, text, size, colour);
}

}  // namespace

SideButtons::SideButtons() : eng::ui::Control(NODE_NAME) {
    mouse_filter = eng::ui::MouseFilter::Stop;
    mouse_default_cursor_shape = eng::ui::CursorShape::PointingHand;
}

void SideButtons::_ready() {
    eng::ui::Control::_ready();
    if (eng::ui::GuiService* gui = eng::ui::GuiService::of(this))
        gui->canvas_resized.connect([this](glm::vec2) { _layout(); }, this);
    _layout();
}

int SideButtons::open_code() const {
    const Player* p = player.get();
    if (!p) return 0;
    for (const Button& b : BTN_IDS)
        if (p->*b.open) return b.open_code;
    return 0;
}

bool SideButtons::secondary_available(int code) const {
    // While any screen is open only the first column shows: the others would lie over it.
    if (const Player* p = player.get(); p && p->panel_open()) return false;
    bool any_secondary = false;
    bool open_is_secondary = false;
    for (const Button& b : BTN_IDS) {
        if (b.primary) continue;
        any_secondary = true;
        if (b.open_code == code) open_is_secondary = true;
    }
    // With code 1 or 2 a primary screen is open, no secondary entry matches and the result is
    // false. Code 0 or 3 to 6 gives true, provided that the panel_open check above let it through.
    return any_secondary && (code == 0 || open_is_secondary);
}

float SideButtons::action_panel_top() const {
    eng::ui::GuiService* gui = eng::ui::GuiService::of(this);
    const float h = gui ? gui->canvas_size().y : 0.0f;
    if (eng::Node* up = parent())
        if (auto* panel = dynamic_cast<ActionButtons*>(up->find_child(ActionButtons::NODE_NAME, false))) {
            // The panel is laid out first, so that the position read next is current even if this
            // launcher handles a canvas resize before the panel does.
            panel->_layout();
            return panel->get_position().y;
        }
    return float(h * FALLBACK_ACTION_TOP_RATIO);
}

void SideButtons::_layout() {
    eng::ui::GuiService* gui = eng::ui::GuiService::of(this);
    if (!gui) return;
    const glm::vec2 screen = gui->canvas_size();
    // Without a usable canvas size the earlier cells and strip stay as they are.
    if (screen.x <= 0 || screen.y <= 0) return;
    const float W = screen.x;
    const bool available = secondary_available(open_code());
    const bool secondary_shown = available && !collapsed;

    struct Placed {
        int button, column, row;
    };
    std::vector<Placed> placed;
    int primary_row = 0, secondary_n = 0;
    for (int i = 0; i < int(BTN_IDS.size()); ++i) {
        if (BTN_IDS[size_t(i)].primary) {
            placed.push_back({i, 0, primary_row++});
        } else if (secondary_shown) {
            // The secondary buttons fill column by column, two rows each: the first two get column
            // 1, rows 0 and 1, and the next two column 2.
            placed.push_back({i, 1 + secondary_n / ROWS, secondary_n % ROWS});
            ++secondary_n;
        }
    }
    // Rounds up to whole columns: four secondary buttons give 1 + (4 + 1) / 2 = 3, and none shown
    // gives 1 + 1 / 2 = 1.
    const int columns = 1 + (secondary_n + ROWS - 1) / ROWS;
    auto icon_x = [&](int column) { return W - EDGE_MARGIN - (CELL_W / 2) - COL_PITCH * float(column); };
    const float leftmost_icon_left = icon_x(columns - 1) - ICON_BOX / 2;
    float left = leftmost_icon_left;
    float strip_left = 0;
    if (available) {
        // On a canvas 1280 wide with three columns the leftmost icon starts at 1011.5 and the
        // strip at 1011.5 - 13.5 - 16.5 = 981.5, which also becomes the control's left edge.
        strip_left = leftmost_icon_left - 13.5f - TOGGLE_W / 2;
        left = std::min(left, strip_left);
    }
    const float right = W - EDGE_MARGIN;
    // With the fallback on a canvas 720 high this is 446.4 - 21 - 231 = 194.4. The clamp after it
    // keeps the grid on the canvas when the action panel sits high.
    float top = action_panel_top() - BOTTOM_GAP - GRID_H;
    top = std::max(top, EDGE_MARGIN);
    set_position({left, top});
    set_size({right - left, GRID_H});

    cells_.clear();
    for (const Placed& pl : placed) {
        const float row_top = float(pl.row) * ROW_PITCH;
        // Cells are stored relative to the control, so the left edge set above is taken off.
        // Column 0 rectangles then run on to the right edge, 111 wide, because the captions there
        // are wider than the icon; the other columns are 78 wide.
        const float cx = icon_x(pl.column) - left;
        eng::ui::Rect2 rect;
        if (pl.column == 0)
            rect = eng::ui::Rect2(cx - ICON_BOX / 2, row_top, right - left - (cx - ICON_BOX / 2), CELL_H);
        else
            rect = eng::ui::Rect2(cx - ICON_BOX / 2, row_top, ICON_BOX, CELL_H);
        cells_.push_back({pl.button, rect, {cx, row_top + ICON_DY}, {cx, row_top + CAPTION_DY}});
    }
    strip_ = available ? eng::ui::Rect2(strip_left - left, 0, TOGGLE_W, GRID_H) : eng::ui::Rect2();
    queue_redraw();
}

int SideButtons::hit(glm::vec2 local) const {
    // The strip is tested first because its right edge reaches 3 pixels into the leftmost icon's
    // column. An absent strip has zero width and is passed over.
    if (strip_.size.x > 0 && strip_.has_point(local)) return STRIP;
    for (int i = 0; i < int(cells_.size()); ++i)
        if (cells_[size_t(i)].rect.has_point(local)) return i;
    return -1;
}

void SideButtons::_on_press(int pointer, glm::vec2 local) {
    Player* p = player.get();
    // One item is held at a time: a second finger is ignored until the first is released or
    // _process clears the press.
    if (!p || pressed_pointer_ >= 0 || pressed_ != -1) return;
    const int item = hit(local);
    if (item == -1) return;
    pressed_ = item;
    pressed_pointer_ = pointer;
    queue_redraw();
    if (item == STRIP) {
        collapsed = !collapsed;
        _layout();
        return;
    }
    const Button& b = BTN_IDS[size_t(cells_[size_t(item)].button)];
    if (b.toggle) (p->*b.toggle)();
}

void SideButtons::_on_release(int pointer) {
    if (pointer != pressed_pointer_) return;
    pressed_ = -1;
    pressed_pointer_ = -1;
    queue_redraw();
}

void SideButtons::_gui_input(eng::InputEvent& event) {
    const eng::ui::PointerInfo pi = eng::ui::pointer_of(event);
    if (pi.action == eng::ui::PointerInfo::Action::None) return;
    const int pointer = pi.touch() ? pi.finger : 0;
    // The release of a finger that pressed elsewhere (the joystick's) goes on to its owner.
    if (pi.action == eng::ui::PointerInfo::Action::Release && pointer != pressed_pointer_) return;
    accept_event();
    // A mouse event emulated from a touch is accepted but not acted on, otherwise one tap could be
    // handled twice.
    if (event.kind == eng::InputEvent::Kind::MouseButton && static_cast<eng::MouseButtonEvent&>(event).emulated) return;
    if (pi.action == eng::ui::PointerInfo::Action::Move) {
        if (pi.touch()) return;
        const int h = hit(pi.position);
        if (h != hovered_) {
            hovered_ = h;
            queue_redraw();
        }
        return;
    }
    // Other mouse buttons were accepted above, so they stop here without pressing anything.
    if (!pi.touch() && pi.button != 1) return;
    if (pi.action == eng::ui::PointerInfo::Action::Press)
        _on_press(pointer, pi.position);
    else
        _on_release(pointer);
}

void SideButtons::_notify_hover(bool inside) {
    eng::ui::Control::_notify_hover(inside);
    if (!inside && hovered_ != -1) {
        hovered_ = -1;
        queue_redraw();
    }
}

void SideButtons::_process(double) {
    const Player* p = player.get();
    // Packs two facts into one number: skills open with panel_open true gives 2 * 2 + 1 = 5, and a
    // screen outside the table gives 1. The result is at least 0, so the initial -1 forces a
    // layout on the first frame.
    const int code = open_code() * 2 + (p && p->panel_open() ? 1 : 0);
    if (code == last_open_code_) return;
    last_open_code_ = code;
    // The new layout may renumber the cells, so a held index would point at another button. The
    // later release no longer matches pressed_pointer_ and is left alone.
    pressed_ = -1;
    pressed_pointer_ = -1;
    _layout();
}

eng::ui::Color SideButtons::caption_color(int cell) const {
    const Player* p = player.get();
    const Button& b = BTN_IDS[size_t(cells_[size_t(cell)].button)];
    if (p && p->*b.open) return CAPTION_OPEN;
    if (cell == pressed_ || cell == hovered_) return CAPTION_HOT;
    return CAPTION_REST;
}

const eng::ui::TexturePtr& SideButtons::texture(const std::string& path) {
    // References to elements of an unordered_map survive later insertions, so the returned
    // reference stays valid while other icons are added.
    if (auto it = textures_.find(path); it != textures_.end()) return it->second;
    // A failed load is remembered as an empty entry and not tried again.
    return textures_.emplace(path, hud_images::load(path)).first->second;
}

void SideButtons::_draw(eng::ui::Canvas& canvas) {
    const float dy = pressed_ != -1 ? PRESS_DY : 0.0f;
    for (int i = 0; i < int(cells_.size()); ++i) {
        const Cell& cell = cells_[size_t(i)];
        const Button& b = BTN_IDS[size_t(cell.button)];
        const glm::vec2 ic = cell.icon_centre + glm::vec2(0, dy);
        if (const eng::ui::TexturePtr& tex = texture(b.icon)) {
            const glm::vec2 size = tex->size();
            if (size.x > 0 && size.y > 0) {
                // Scales the longer side to ICON_BOX and keeps the proportions: 512 by 256 becomes
                // 78 by 39.
                const glm::vec2 fit = size * (ICON_BOX / std::max(size.x, size.y));
                canvas.draw_texture_rect(tex, eng::ui::Rect2(ic - fit * 0.5f, fit));
            }
        } else {
            draw_centered_line(canvas, ic, ICON_BOX, FALLBACK_DY, b.caption, FALLBACK_FONT, CAPTION_REST);
        }
        draw_centered_line(canvas, cell.caption_centre + glm::vec2(0, dy), CELL_W, BASELINE_RATIO * LABEL_FONT,
                           b.caption, LABEL_FONT, caption_color(i));
    }
    if (strip_.size.x <= 0) return;
    // The arrow points to the edge (fold away) while the secondary buttons show.
    const glm::vec2 c = strip_.position + strip_.size / 2.0f;
    const float half_h = TOGGLE_DRAW / 2, half_w = TOGGLE_DRAW * 0.4f;
    const bool shown = !collapsed;
    // With dir = 1 the tip lies right of the centre and the base left of it; -1 mirrors the
    // triangle.
    const float dir = shown ? 1.0f : -1.0f;
    const std::vector<glm::vec2> tri = {c + glm::vec2(-dir * half_w, -half_h), c + glm::vec2(dir * half_w, 0),
                                        c + glm::vec2(-dir * half_w, half_h)};
    canvas.draw_colored_polygon(tri, hovered_ == STRIP ? STRIP_FILL_HOT : STRIP_FILL);
    std::vector<glm::vec2> outline = tri;
    outline.push_back(tri.front());
    canvas.draw_polyline(outline, STRIP_LINE, 2.0f, true);
}

}  // namespace game
