/*
 * Draws the world map from a JSON config: scene cards with doors and NPCs, or a node graph when
 * the player is in a cave. The constructor builds the fixed frame and head row once; refresh()
 * then empties the map area and rebuilds it whenever a check box, a view button or the size
 * changes. Within a rebuild the region is settled first, then the layout and scale, then the
 * cards, and the player marker last so that it lies on top. Between rebuilds _process moves just
 * the marker, which reads its position from shared members.
 */
#include "game/hud/world_map_ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/node3d.h"
#include "engine/text/text_layout.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture_rect.h"
#include "game/base/action_button_style.h"
#include "game/base/data_loader.h"
#include "game/hud/side_buttons.h"
#include "game/npc/npc_config.h"
#include "game/player/player.h"
#include "game/world/forest_camp.h"
#include "game/world/scene_bodies.h"
#include "game/hud/screen_frame.h"

namespace game {

namespace {

using eng::ui::Color;
using eng::ui::Rect2;

constexpr Color DIM{0.0f, 0.0f, 0.0f, 0.35f};
// Opaque: the message log and the banner lie beneath the map and must not read through it.
constexpr Color PANEL_BG{0.06f, 0.08f, 0.11f, 1.0f};
constexpr Color PANEL_RIM{0.4f, 0.5f, 0.65f, 0.9f};
constexpr Color HINT_COLOR{0.62f, 0.64f, 0.68f, 1.0f};
constexpr Color SHADOW{0.0f, 0.0f, 0.0f, 0.9f};
constexpr Color DOOR_FRAME{0.14f, 0.09f, 0.05f, 1.0f};
constexpr Color DOOR_LEAF{0.55f, 0.34f, 0.16f, 1.0f};
constexpr Color DOOR_KNOB{1.0f, 0.86f, 0.3f, 1.0f};
constexpr Color NPC_OUTLINE{0.0f, 0.0f, 0.0f, 0.85f};
constexpr Color MARKER_RING{1.0f, 1.0f, 1.0f, 0.9f};
constexpr const char* CELL_SEP = " · ";

// The part after the last slash, with any extension kept: "maps/Town" gives "Town". The result is
// compared with the scene keys of the config, so those must have the same form.
std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// Two numbers of a [x, y] value, or nothing.
std::optional<glm::vec2> vec2_of(const eng::Dict& d, const char* key) {
    const eng::Array a = eng::array_of(d, key);
    if (a.size() < 2 || !a[0].is_num() || !a[1].is_num()) return std::nullopt;
    return glm::vec2(float(a[0].as_real()), float(a[1].as_real()));
}

/// The low end wins when the range is empty (text wider or taller than its box).
float clamp_low_first(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

float text_width(const std::string& text, int size) { return eng::fonts::measure_width(text, {size, false}); }

// The dark copy goes down first, one pixel right and below, so the coloured text covers all but
// its edge and stays readable on any card.
void shadowed_string(eng::ui::Canvas& c, glm::vec2 baseline, const std::string& text, int size, Color color) {
    c.draw_string(baseline + glm::vec2(1.0f, 1.0f), text, size, SHADOW);
    c.draw_string(baseline, text, size, color);
}

std::string joined(const eng::Array& items) {
    std::string out;
    for (const eng::Var& v : items) {
        if (!v.is_text()) continue;
        out += (out.empty() ? "" : "、") + v.as_text();
    }
    return out;
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& s : items)
        if (!s.empty()) out += (out.empty() ? "" : "、") + s;
    return out;
}

/// The depicted rectangle's corner and size of a card's entry, or nothing without `center` and `half`.
struct Depicted {
    glm::vec2 min, size;
};
std::optional<Depicted> depicted_of(const eng::Dict& entry) {
    const auto center = vec2_of(entry, "center");
    const auto half = vec2_of(entry, "half");
    if (!center || !half) return std::nullopt;
    // The size is floored at 1 because on_card and _player_rel_in_card divide by it. A centre of
    // (10, 20) with a half of (30, 15) gives the corner (-20, 5) and the size (60, 30).
    return Depicted{*center - *half, glm::max(2.0f * *half, glm::vec2(1.0f))};
}

/// A point in scene units on a card of `size` pixels (not clamped).
glm::vec2 on_card(const Depicted& d, glm::vec2 scene_point, glm::vec2 size) { return (scene_point - d.min) / d.size * size; }

/// A check box image of 16 × 16: a rounded square frame, filled inside when ticked.
eng::ui::TexturePtr box_image(bool ticked) {
    constexpr int N = 16;
    std::vector<uint8_t> px(N * N * 4, 0);
    const auto set = [&](int x, int y) {
        uint8_t* p = &px[size_t((y * N + x) * 4)];
        p[0] = p[1] = p[2] = 235;
        p[3] = 255;
    };
    // With both coordinates near an end the pixel is left out, which rounds the frame: the edges
    // at 1 and 14 are drawn from 3 to 12 only. The tick fills 3 to 12 as well, so a transparent
    // ring at 2 and 13 separates it from the frame.
    const auto corner = [](int v) { return v <= 2 || v >= 13; };
    for (int i = 1; i <= 14; ++i) {
        for (int edge : {1, 14}) {
            if (!(corner(i) && corner(edge))) {
                set(i, edge);
                set(edge, i);
            }
        }
    }
    if (ticked)
        for (int y = 3; y <= 12; ++y)
            for (int x = 3; x <= 12; ++x) set(x, y);
    return std::make_shared<eng::ui::ImageTexture>(N, N, std::move(px));
}

template <class C>
C* pass_through(C* c) {
    c->mouse_filter = eng::ui::MouseFilter::Ignore;
    return c;
}

void draw_marker(eng::ui::Canvas& c, glm::vec2 centre, double yaw) {
    c.draw_arc(centre, 7.0f, 0.0f, 6.2831853f, 32, MARKER_RING, 2.0f, true);
    // The arrow is built from the facing and its perpendicular: the tip lies 9 px ahead of the
    // centre, past the 7 px ring, and the 8 px wide base 3 px behind it.
    const glm::vec2 d = WorldMapUI::facing_dir(yaw);
    const glm::vec2 side(-d.y, d.x);
    const glm::vec2 base = centre - 3.0f * d;
    c.draw_triangle(centre + 9.0f * d, base + 4.0f * side, base - 4.0f * side, WorldMapUI::C_PLAYER);
    c.draw_circle(centre, 3.0f, WorldMapUI::C_PLAYER);
}

}  // namespace

WorldMapUI::WorldMapUI() : eng::ui::Control(NODE_NAME) {
    set_full_rect();
    mouse_filter = eng::ui::MouseFilter::Ignore;
    hide();
    // The controls are built here and not in _ready, so refresh() and reset_to_default_view() have
    // them to work on as soon as the object exists.
    build_screen();
}

void WorldMapUI::build_screen() {
    pass_through(add_child(std::make_unique<eng::ui::ColorRect>("Dim", DIM)))->set_full_rect();

    // The panel takes the presses that land on it: a press on a card must not reach the
    // message log or the touch controls beneath the map.
    auto* panel = make_child<eng::ui::Control>("Panel");
    panel->mouse_filter = eng::ui::MouseFilter::Stop;
    panel->set_full_rect();
    panel_ = panel;
    panel->set_offset(eng::ui::SIDE_LEFT, PANEL_LEFT);
    panel->set_offset(eng::ui::SIDE_TOP, PANEL_TOP);
    // A starting value: refresh() replaces this offset by the free area's edge once a GUI service
    // is reachable.
    panel->set_offset(eng::ui::SIDE_RIGHT, -screen_frame::right_inset());
    panel->set_offset(eng::ui::SIDE_BOTTOM, -PANEL_BOTTOM);
    const auto panel_style = eng::ui::make_flat_style(PANEL_BG, 8, 1, PANEL_RIM);
    // The size is read at draw time, so the background follows the panel when its offsets change.
    panel->draw_fn = [panel, panel_style](eng::ui::Canvas& c) { panel_style->draw(c, Rect2({0, 0}, panel->get_size())); };

    auto* column = pass_through(panel->make_child<eng::ui::VBoxContainer>("Column"));
    column->set_full_rect(12.0f);
    column->set_separation(6);

    auto* head = pass_through(column->make_child<eng::ui::HBoxContainer>("Head"));
    head->set_separation(10);
    title_ = pass_through(head->make_child<eng::ui::Label>("Title"));
    title_->set_font_size(TITLE_FONT);
    title_->set_font_color(C_TEXT);
    title_->set_shadow(SHADOW, {1, 1});
    title_->set_h_size_flags(eng::ui::SIZE_EXPAND_FILL);
    title_->set_vertical_alignment(eng::ui::VAlign::Center);

    box_off_ = box_image(false);
    box_on_ = box_image(true);
    // One handler serves the three boxes: the pointer to member names the flag that the box
    // switches. The starting tick is set without a signal, so building the row does not ask for a
    // rebuild.
    const auto check = [&](const char* name, const char* text, bool on, bool WorldMapUI::*flag) {
        auto* box = head->make_child<eng::ui::CheckBox>(name, text);
        box->checked_icon = box_on_;
        box->unchecked_icon = box_off_;
        box->set_font_size(HINT_FONT);
        box->focus_mode = eng::ui::FocusMode::None;
        box->set_pressed_no_signal(on);
        box->toggled.connect(
            [this, flag](bool ticked) {
                this->*flag = ticked;
                refresh();
            },
            this);
        return box;
    };
    npc_check_ = check("ShowNpcs", "显示NPC", _show_npcs, &WorldMapUI::_show_npcs);
    monster_check_ = check("ShowMonsters", "显示怪物", _show_monsters, &WorldMapUI::_show_monsters);
    portal_check_ = check("ShowPortals", "显示入口", _show_portals, &WorldMapUI::_show_portals);

    const auto button = [&](const char* name, const char* text, glm::vec2 min_size, void (WorldMapUI::*action)()) {
        auto* b = head->make_child<eng::ui::Button>(name, text);
        b->set_custom_minimum_size(min_size);
        // Without focus a button cannot take the keys that the game itself needs while the map is
        // open.
        b->focus_mode = eng::ui::FocusMode::None;
        apply_action_button_style(*b);
        b->pressed.connect([this, action] { (this->*action)(); }, this);
        return b;
    };
    region_btn_ = button("RegionButton", "切换地区地图", {116, 34}, &WorldMapUI::_on_toggle_region);
    view_btn_ = button("ViewButton", TEXT_SINGLE, {100, 34}, &WorldMapUI::_on_toggle_single);
    close_btn_ = button("CloseButton", "关闭", {72, 34}, &WorldMapUI::_on_close);

    hint_ = pass_through(column->make_child<eng::ui::Label>("Hint"));
    hint_->set_font_size(HINT_FONT);
    hint_->set_font_color(HINT_COLOR);
    hint_->set_custom_minimum_size({0, float(HINT_FONT) + 4});
    pass_through(column->make_child<eng::ui::HSeparator>("Separator"));

    area_ = pass_through(column->make_child<eng::ui::Control>("MapArea"));
    area_->set_v_size_flags(eng::ui::SIZE_EXPAND_FILL);
    area_->set_h_size_flags(eng::ui::SIZE_EXPAND_FILL);
    // Whatever the layout places beyond the map area is cut off instead of running over the head
    // row.
    area_->clip_contents = true;

    read_config();
}

void WorldMapUI::_ready() {
    // A canvas resize also moves the panel's right edge, which refresh() recomputes. If the area
    // itself gets its new size later, the comparison in _process brings a second rebuild.
    if (eng::ui::GuiService* g = gui()) g->canvas_resized.connect([this](glm::vec2) { refresh(); }, this);
}

void WorldMapUI::read_config() {
    const eng::Var file = DataLoader::load_json(MAP_PATH);
    // A file that does not hold a dictionary leaves the config empty, and refresh() and
    // reset_to_default_view() read it again whenever they find it empty.
    _config = file.is_dict() ? file.as_dict() : eng::Dict();
}

// ---- where the player is ------------------------------------------------------------------------

std::string WorldMapUI::_current_scene_base() const {
    const eng::SceneTree* t = tree();
    return t && t->current_scene() ? base_name(t->current_scene_path()) : std::string();
}

// The current scene's key, given only when its entry has both a place and a size and can therefore
// be laid out as a card. An empty result means "not on the map" to the callers: it turns off the
// single view and brings up the hint.
std::string WorldMapUI::_current_scene_id() const {
    const std::string base = _current_scene_base();
    if (base.empty()) return {};
    const eng::Var entry = eng::dict_of(_config, "scenes").get(base);
    if (!entry.is_dict() || !vec2_of(entry.as_dict(), "pos") || !vec2_of(entry.as_dict(), "size")) return {};
    return base;
}

// The cells of the deep forest share one scene, so the scene name cannot tell them apart and the
// cell id is asked of the scene's root. The tree pointer needs no check here, as a non-empty base
// name already proves there is one.
std::string WorldMapUI::_current_deep_cell() const {
    if (_current_scene_base() != "ForestDeep") return {};
    const auto* driver = dynamic_cast<const ForestCamp*>(tree()->current_scene());
    return driver ? driver->cell_id : std::string();
}

bool WorldMapUI::_in_mine_view() const {
    const eng::Dict mine = eng::dict_of(_config, "mine");
    // The name prefix alone decides, not the list of nodes: a cave scene without a node of its own
    // still shows the mine, but no box is highlighted and there is no marker.
    return _current_scene_base().starts_with("Cave") && vec2_of(mine, "size").has_value();
}

eng::Node3D* WorldMapUI::valid_player() const {
    // Looked up anew at each use, so a player that is gone or outside the tree gives null and the
    // marker code simply stops.
    auto* body = dynamic_cast<eng::Node3D*>(player.get());
    return body && body->is_inside_tree() ? body : nullptr;
}

// ---- the rules of the pieces ------------------------------------------------------------------

std::vector<std::string> WorldMapUI::_npc_display_names(const eng::Array& types, const eng::Dict& npc_types,
                                                        const eng::Dict& npc_pos) {
    // The result has one entry per type in the same order, even for entries that are not text,
    // because make_npc_overlay pairs names and positions by index. A type without a configured
    // name shows its id.
    std::vector<std::string> names;
    for (const eng::Var& t : types) {
        const std::string id = t.is_text() ? t.as_text() : std::string();
        const std::string name = eng::text(eng::dict_of(npc_types, id), "name");
        names.push_back(name.empty() ? id : name);
    }
    std::vector<std::string> out = names;
    for (size_t i = 0; i < names.size(); ++i) {
        // Counted in the untouched names and not in the output; otherwise the suffix on the first
        // of two equal names would make the second look unique. Two NPCs called "A" at (12.4, -5)
        // and (30, 8) become "A(12,-5)" and "A(30,8)".
        if (std::count(names.begin(), names.end(), names[i]) < 2) continue;
        const std::string id = types[int64_t(i)].is_text() ? types[int64_t(i)].as_text() : std::string();
        if (const auto at = vec2_of(npc_pos, id.c_str()))
            out[i] += eng::format("(%d,%d)", int(std::lround(at->x)), int(std::lround(at->y)));
    }
    return out;
}

glm::vec2 WorldMapUI::_player_rel_in_card(const eng::Dict& entry, const std::string& scene, const std::string& cell,
                                          glm::vec3 player_pos) {
    // World x runs to the right on the card and world z runs down; the height is ignored.
    glm::vec2 point(player_pos.x, player_pos.z);
    if (scene == "ForestDeep") {
        const eng::Var c = eng::dict_of(entry, "cells").get(cell);
        if (!c.is_dict()) return glm::vec2(0.5f);
        const float half = float(eng::num(entry, "cell_half", DEFAULT_CELL_HALF));
        // Positions in the forest are local to a cell, so the cell's column and row, counted from
        // 1, shift them into the card's common space. With a half of 40, column 3 adds 2 × 80 =
        // 160, and a player at x = 10 is placed at 170. On a card that depicts -40 to 200 this is
        // 210 / 240 = 0.875, in the right-hand third.
        point += glm::vec2(float(eng::num(c.as_dict(), "c", 1.0) - 1.0), float(eng::num(c.as_dict(), "r", 1.0) - 1.0)) * 2.0f * half;
    }
    const auto d = depicted_of(entry);
    if (!d) return glm::vec2(0.5f);
    // Clamped so that a player outside the depicted rectangle is shown on the card's edge instead
    // of vanishing.
    return glm::clamp((point - d->min) / d->size, glm::vec2(0.0f), glm::vec2(1.0f));
}

glm::vec2 WorldMapUI::_mine_rel(glm::vec3 p) {
    // Maps -CAVE_HALF to CAVE_HALF onto 0 to 1, with the cave's centre at 0.5. The clamp then
    // keeps the marker off the border of its box.
    const glm::vec2 rel((p.x + CAVE_HALF) / (2 * CAVE_HALF), (p.z + CAVE_HALF) / (2 * CAVE_HALF));
    return glm::clamp(rel, glm::vec2(MINE_REL_MIN), glm::vec2(MINE_REL_MAX));
}

// Breaks between characters rather than words, since the joined names may have no spaces to break
// at. The limit is in pixels, and the text is measured again with each added character.
std::vector<std::string> WorldMapUI::_wrap_chars(const std::string& text, int font_size, float limit) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size();) {
        // One UTF-8 character.
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length: 0xE6 shifted right by 4 is 14, hence three bytes. A byte
        // that fits no pattern counts as one, so the loop advances on malformed text too.
        const size_t len = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
        const std::string ch = text.substr(i, len);
        i += len;
        // The test for an empty line lets a character wider than the limit have a line to itself;
        // without it an empty line would be pushed first.
        if (!line.empty() && text_width(line + ch, font_size) > limit) {
            lines.push_back(line);
            line.clear();
        }
        line += ch;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Turns the yaw into a direction on the map, where y grows downwards: yaw 0 gives (0, -1), up, and
// a quarter turn (π/2) gives (-1, 0), left.
glm::vec2 WorldMapUI::facing_dir(double yaw) { return {float(std::sin(-yaw)), float(-std::cos(-yaw))}; }

const std::vector<WorldMapUI::DoorMark>& WorldMapUI::doors_of(const std::string& scene) const {
    // Static because the function returns a reference, which must outlive the call when the scene
    // has no entry.
    static const std::vector<DoorMark> none;
    for (const auto& [id, marks] : doors_)
        if (id == scene) return marks;
    return none;
}

Rect2 WorldMapUI::marker_box() const { return marker_ ? marker_->get_rect() : Rect2(); }

// ---- the head row --------------------------------------------------------------------------------

void WorldMapUI::reset_to_default_view() {
    if (_config.empty()) read_config();
    // Opens on the current scene's card if it has one, else on the region. The flag makes the
    // coming refresh() take the region from the scene, dropping one picked earlier with the
    // button.
    _single_mode = !_current_scene_id().empty();
    take_current_region_ = true;
    refresh();
}

void WorldMapUI::_on_toggle_region() {
    const eng::Array regions = eng::array_of(_config, "regions");
    if (regions.size() < 2) return;
    int64_t at = -1;
    for (int64_t i = 0; i < regions.size(); ++i)
        if (regions[i].is_dict() && eng::text(regions[i].as_dict(), "id") == _region_id) at = i;
    // Steps to the next region and wraps round: with three regions, index 2 leads to (2 + 1) % 3 =
    // 0. An id that is not in the list starts again at the first.
    const eng::Var next = regions[at < 0 ? 0 : (at + 1) % regions.size()];
    _region_id = next.is_dict() ? eng::text(next.as_dict(), "id") : std::string();
    // Cleared so that sync_region() does not put the scene's own region back over the choice just
    // made. The single view is left as well, because it shows the current scene whatever the
    // region.
    take_current_region_ = false;
    _single_mode = false;
    refresh();
}

void WorldMapUI::_on_toggle_single() {
    // Without a card for the current scene the single view cannot be entered, though it can still
    // be left.
    if (!_single_mode && _current_scene_id().empty()) return;
    _single_mode = !_single_mode;
    // The current scene's card names its own region.
    if (_single_mode) take_current_region_ = true;
    refresh();
}

void WorldMapUI::_on_close() {
    // The map does not hide itself: the player is told, so the open state is changed in one place.
    if (auto* p = dynamic_cast<Player*>(player.get())) p->set_world_map_open(false);
}

// ---- the rebuild ------------------------------------------------------------------------------

void WorldMapUI::sync_region() {
    const eng::Array regions = eng::array_of(_config, "regions");
    if (regions.empty()) {
        _region_id.clear();
        return;
    }
    // The current scene's region when the map opens (or the single view is chosen); a region
    // picked with the button stays until then.
    if (take_current_region_) {
        // The request holds for one rebuild. If it stayed set, each later refresh, even one from a
        // check box, would undo the region picked with the button.
        take_current_region_ = false;
        const std::string id = _current_scene_id();
        const eng::Var entry = eng::dict_of(_config, "scenes").get(id);
        const std::string region = entry.is_dict() ? eng::text(entry.as_dict(), "region") : std::string();
        // A scene off the map, or one without a region, keeps the region shown so far.
        if (!region.empty()) _region_id = region;
    }
    // The id is checked against the list each time, so an empty or unknown one falls back to the
    // first region and the lookup in refresh() has something to find.
    bool listed = false;
    for (const eng::Var& r : regions) listed = listed || (r.is_dict() && eng::text(r.as_dict(), "id") == _region_id);
    if (_region_id.empty() || !listed) _region_id = regions[0].is_dict() ? eng::text(regions[0].as_dict(), "id") : std::string();
}

// Empties the map area and drops the records that describe it. The head row lies outside the area,
// so a button's handler can rebuild the map without removing the button it was called from. The
// marker pointer must be reset with the rest, as update_marker() and marker_box() would otherwise
// read a removed control.
void WorldMapUI::clear_area() {
    while (!area_->children().empty()) area_->remove_child(area_->children().back());
    cards_.clear();
    doors_.clear();
    npc_dots_.clear();
    mine_nodes_.clear();
    marker_ = nullptr;
}

void WorldMapUI::refresh() {
    if (!area_) return;
    // The action panel stays above the map: the map keeps clear of it.
    if (const eng::ui::GuiService* g = gui()) {
        const glm::vec2 view = g->canvas_size();
        // The offset counts from the right edge, hence the subtraction: a view 1280 wide whose
        // free area ends at 1000 gives -280.
        panel_->set_offset(eng::ui::SIDE_RIGHT, screen_frame::free_area(view, NODE_NAME, MIN_PANEL_W).end().x - view.x);
    }
    const glm::vec2 area = area_->get_size();
    // Before the first layout the area has no size and there is nothing to scale to. The rebuild
    // is noted as due, and _process runs it once the size is there.
    if (area.x <= 1.0f || area.y <= 1.0f) {
        _dirty = true;
        return;
    }
    _dirty = false;
    _last_area_size = area;
    clear_area();
    ++rebuilds_;
    if (_config.empty()) read_config();

    const std::string current = _current_scene_id();
    const std::string cell = _current_deep_cell();
    const bool mine = _in_mine_view();
    // Must run before the region is looked up below, since it may replace the id that the lookup
    // uses.
    sync_region();

    const eng::Array regions = eng::array_of(_config, "regions");
    eng::Dict region;
    for (const eng::Var& r : regions)
        if (r.is_dict() && eng::text(r.as_dict(), "id") == _region_id) region = r.as_dict();
    title_->set_text(mine ? TITLE_MINE : region.empty() ? TITLE_WORLD : eng::text(region, "title", _region_id));

    // The mine has neither NPCs, doors nor regions to switch, so their controls go; the monster
    // box stays because the mine's boxes list monsters too.
    npc_check_->set_visible(!mine);
    portal_check_->set_visible(!mine);
    region_btn_->set_visible(!mine);
    view_btn_->set_visible(!mine);
    region_btn_->set_disabled(regions.size() < 2);

    if (mine) {
        hint_->set_text("");
        build_mine();
        return;
    }
    // The player may have moved to a scene without a card while the single view was on; the region
    // is shown then instead of an empty area.
    if (_single_mode && current.empty()) _single_mode = false;
    view_btn_->set_text(_single_mode ? TEXT_REGION : TEXT_SINGLE);
    view_btn_->set_disabled(!_single_mode && current.empty());
    hint_->set_text(current.empty() ? HINT_OFF_MAP : "");

    // The scenes in view, in the file's order; an entry without its place is left off.
    const eng::Dict scenes = eng::dict_of(_config, "scenes");
    const eng::Array listed = eng::array_of(region, "scenes");
    struct InView {
        std::string id;
        eng::Dict entry;
        glm::vec2 pos, size;
    };
    std::vector<InView> in_view;
    for (const auto& [key, value] : scenes) {
        if (!key.is_text() || !value.is_dict()) continue;
        const std::string id = key.as_text();
        // The single view keeps the current scene alone. Otherwise the region's list decides, and
        // a region with no list, or no region at all, shows every scene that has a place.
        if (_single_mode ? id != current : (!listed.empty() && !listed.has(id))) continue;
        const auto pos = vec2_of(value.as_dict(), "pos");
        const auto size = vec2_of(value.as_dict(), "size");
        if (!pos || !size) continue;
        in_view.push_back({id, value.as_dict(), *pos, *size});
    }

    // The layout.
    std::vector<std::pair<const InView*, Rect2>> laid;
    // The layout keeps pointers into in_view, so nothing may be added to that vector from here on.
    if (_single_mode && !in_view.empty()) {
        const InView& v = in_view.front();
        // The tighter direction sets the scale, so the card fits without distortion: a 100 × 100
        // scene in an 800 × 500 area gets min(8, 5) = 5, times the fill factor. The floor of 1
        // prevents a division by zero.
        scale_ = std::min(area.x / std::max(v.size.x, 1.0f), area.y / std::max(v.size.y, 1.0f)) * SINGLE_FILL;
        const glm::vec2 size = v.size * scale_;
        laid.push_back({&v, Rect2((area - size) / 2.0f, size)});
    } else {
        glm::vec2 lo(0.0f), hi(0.0f);
        // With no scene to show, the world's bounds, or ±80 by default, still give a usable scale;
        // no card is laid out.
        if (in_view.empty()) {
            const eng::Dict world = eng::dict_of(_config, "world");
            lo = vec2_of(world, "min").value_or(glm::vec2(-80.0f));
            hi = vec2_of(world, "max").value_or(glm::vec2(80.0f));
        } else {
            // Starting values beyond any real position, so the first scene replaces both corners.
            lo = glm::vec2(1e30f), hi = glm::vec2(-1e30f);
            for (const InView& v : in_view) {
                lo = glm::min(lo, v.pos);
                hi = glm::max(hi, v.pos + v.size);
            }
        }
        lo -= glm::vec2(REGION_PAD);
        hi += glm::vec2(REGION_PAD);
        const glm::vec2 bounds = hi - lo;
        scale_ = std::min(area.x / std::max(bounds.x, 1.0f), area.y / std::max(bounds.y, 1.0f)) * REGION_FILL;
        const glm::vec2 origin = (area - bounds * scale_) / 2.0f;
        // The origin centres the padded bounds in the area, and each scene keeps its place
        // relative to their low corner. With lo = -10, a scale of 4 and an origin of 20, a scene
        // at 15 starts at 20 + 25 × 4 = 120.
        for (const InView& v : in_view) laid.push_back({&v, Rect2(origin + (v.pos - lo) * scale_, v.size * scale_)});
    }

    Rect2 current_rect;
    const eng::Dict* current_entry = nullptr;
    for (const auto& [v, rect] : laid) {
        cards_.push_back({v->id, rect});
        make_card(v->id, v->entry, rect, v->id == current, cell);
        make_portal_overlay(v->id, v->entry, rect);
        if (v->id == current) {
            current_rect = rect;
            current_entry = &v->entry;
        }
    }
    // The current scene may belong to another region than the one shown; then there is no card to
    // put the marker or the NPC dots on.
    if (!current_entry) return;
    if (_single_mode && _show_npcs) make_npc_overlay(*current_entry, current_rect);
    // For an unknown cell _player_rel_in_card() would answer with the middle of the card, which
    // would show a false position, so the marker is left out.
    const bool unknown_cell = current == "ForestDeep" && !eng::dict_of(*current_entry, "cells").get(cell).is_dict();
    if (!unknown_cell && depicted_of(*current_entry)) make_player_dot(current_rect, current, cell, false);
}

void WorldMapUI::make_card(const std::string& scene, const eng::Dict& entry, const Rect2& rect, bool current,
                           const std::string& cell) {
    auto* card = pass_through(area_->make_child<eng::ui::Control>("Card_" + scene));
    card->set_position(rect.position);
    card->set_size(rect.size);
    card->clip_contents = true;
    const auto style = eng::ui::make_flat_style(C_CARD_BG, 6, current ? 3.0f : 1.0f, current ? C_CARD_RIM_CUR : C_CARD_RIM);
    card->draw_fn = [card, style](eng::ui::Canvas& c) { style->draw(c, Rect2({0, 0}, card->get_size())); };

    auto* column = pass_through(card->make_child<eng::ui::VBoxContainer>("Lines"));
    column->set_full_rect();
    column->set_offset(eng::ui::SIDE_LEFT, CARD_PAD_X);
    column->set_offset(eng::ui::SIDE_RIGHT, -CARD_PAD_X);
    column->set_offset(eng::ui::SIDE_TOP, 6);
    column->set_offset(eng::ui::SIDE_BOTTOM, -6);
    column->set_separation(2);

    std::string name = eng::text(entry, "title", scene);
    if (current && scene == "ForestDeep") {
        const eng::Var c = eng::dict_of(entry, "cells").get(cell);
        // The current forest card also names the cell the player stands in, falling back to the
        // cell's id when it has no title.
        if (!cell.empty() && c.is_dict()) name += CELL_SEP + eng::text(c.as_dict(), "title", cell);
    }
    const auto line = [&](const char* node, const std::string& text, int size, Color color) {
        auto* label = pass_through(column->make_child<eng::ui::Label>(node));
        label->set_text(text);
        label->set_font_size(size);
        label->set_font_color(color);
        label->set_shadow(SHADOW, {1, 1});
        label->set_autowrap_mode(eng::ui::AutowrapMode::Word);
    };
    // The whole name, on one line at a smaller size where the card is narrow, else on two: the
    // cards of one forest differ only at their ends.
    const float room = rect.size.x - 2 * CARD_PAD_X;
    int name_font = SCENE_FONT;
    while (name_font > NAME_MIN_FONT && text_width(name, name_font) > room) --name_font;
    line("Name", name, name_font, current ? C_CARD_RIM_CUR : C_TEXT);
    const eng::Array monsters = eng::array_of(entry, "monsters");
    if (_show_monsters && !monsters.empty()) line("Monsters", "怪：" + joined(monsters), LIST_FONT, C_MONSTER);
    const eng::Array npcs = eng::array_of(entry, "npcs");
    if (_show_npcs && !npcs.empty()) {
        const auto names = _npc_display_names(npcs, eng::dict_of(npc::load_npc_config(), "types"), eng::dict_of(_config, "npc_pos"));
        line("Npcs", "NPC：" + joined(names), LIST_FONT, C_NPC);
    }
}

void WorldMapUI::make_portal_overlay(const std::string& scene, const eng::Dict& entry, const Rect2& rect) {
    std::vector<DoorMark> marks;
    const auto d = depicted_of(entry);
    if (_show_portals && d) {
        for (const eng::Var& p : eng::array_of(entry, "portals")) {
            if (!p.is_dict()) continue;
            const auto pos = vec2_of(p.as_dict(), "pos");
            if (!pos) continue;
            // Labels are kept for the single view; on a region's small cards the doors are drawn
            // without text.
            DoorMark mark{on_card(*d, *pos, rect.size), _single_mode ? eng::text(p.as_dict(), "label") : std::string(), {}};
            if (!mark.label.empty()) {
                const float w = text_width(mark.label, PORTAL_FONT);
                // A door on the card's edge keeps its label inside the card's frame.
                mark.text_pos = {clamp_low_first(mark.point.x - w / 2, DOOR_LABEL_INSET, rect.size.x - w - DOOR_LABEL_INSET),
                                 clamp_low_first(mark.point.y + 20, 12.0f + DOOR_LABEL_INSET, rect.size.y - DOOR_LABEL_INSET)};
            }
            marks.push_back(std::move(mark));
        }
    }
    // This card stands for several cells, so lines at one and two thirds divide it into a 3 × 3
    // grid.
    const bool grid = scene == "ForestDeep";
    auto* overlay = pass_through(area_->make_child<eng::ui::Control>("Doors_" + scene));
    overlay->set_position(rect.position);
    overlay->set_size(rect.size);
    // The marks are copied into the closure here, before they are moved into doors_ below; in the
    // reverse order the overlay would draw no doors.
    overlay->draw_fn = [marks, grid, size = rect.size](eng::ui::Canvas& c) {
        if (grid)
            for (float t : {1.0f / 3.0f, 2.0f / 3.0f}) {
                c.draw_line({size.x * t, 0}, {size.x * t, size.y}, C_GRID, 1.0f);
                c.draw_line({0, size.y * t}, {size.x, size.y * t}, C_GRID, 1.0f);
            }
        for (const DoorMark& m : marks) {
            c.draw_rect(Rect2(m.point + glm::vec2(-6, -8), {12, 16}), DOOR_FRAME);
            // The leaf shares its lower edge with the frame (both end 8 px below the point), so
            // the frame shows at the top and sides like a doorway.
            c.draw_rect(Rect2(m.point + glm::vec2(-4, -6), {8, 14}), DOOR_LEAF);
            c.draw_circle(m.point + glm::vec2(2, 1), 1.2f, DOOR_KNOB);
            if (!m.label.empty()) shadowed_string(c, m.text_pos, m.label, PORTAL_FONT, C_DOOR_TEXT);
        }
    };
    doors_.emplace_back(scene, std::move(marks));
}

void WorldMapUI::make_npc_overlay(const eng::Dict& entry, const Rect2& rect) {
    const auto d = depicted_of(entry);
    if (!d) return;
    const eng::Array npcs = eng::array_of(entry, "npcs");
    const eng::Dict npc_pos = eng::dict_of(_config, "npc_pos");
    const auto names = _npc_display_names(npcs, eng::dict_of(npc::load_npc_config(), "types"), npc_pos);
    for (int64_t i = 0; i < npcs.size(); ++i) {
        // An NPC without a position is skipped here although the card's text still lists it. The
        // loop index therefore runs over the config's list and not over the dots, which keeps the
        // names matched.
        const auto at = npcs[i].is_text() ? vec2_of(npc_pos, npcs[i].as_text().c_str()) : std::nullopt;
        if (!at) continue;
        NpcDot dot{on_card(*d, *at, rect.size), names[size_t(i)], {}};
        const float w = text_width(dot.name, NPC_DOT_FONT);
        // The name starts 8 px right of the dot but is pushed back at the card's edge: with a 300
        // px card, a dot at 280 and a 60 px name, it starts at 240 instead of 288.
        dot.text_pos = {clamp_low_first(dot.point.x + 8, 0.0f, rect.size.x - w),
                        clamp_low_first(dot.point.y + 0.35f * NPC_DOT_FONT, 12.0f, rect.size.y - 2)};
        npc_dots_.push_back(std::move(dot));
    }
    auto* overlay = pass_through(area_->make_child<eng::ui::Control>("NpcDots"));
    overlay->set_position(rect.position);
    overlay->set_size(rect.size);
    overlay->draw_fn = [dots = npc_dots_](eng::ui::Canvas& c) {
        for (const NpcDot& dot : dots) {
            c.draw_circle(dot.point, NPC_DOT_R, C_NPC);
            c.draw_arc(dot.point, NPC_DOT_R, 0.0f, 6.2831853f, 24, NPC_OUTLINE, 1.5f, true);
            shadowed_string(c, dot.text_pos, dot.name, NPC_DOT_FONT, C_NPC);
        }
    };
}

void WorldMapUI::build_mine() {
    const eng::Dict mine = eng::dict_of(_config, "mine");
    const glm::vec2 area = area_->get_size();
    const glm::vec2 size = vec2_of(mine, "size").value_or(glm::vec2(1.0f));
    const glm::vec2 node_size = vec2_of(mine, "node_size").value_or(glm::vec2(150.0f, 64.0f));
    scale_ = std::min(area.x / std::max(size.x, 1.0f), area.y / std::max(size.y, 1.0f)) * MINE_FILL;
    const glm::vec2 origin = (area - size * scale_) / 2.0f;
    const std::string base = _current_scene_base();

    for (const auto& [key, value] : eng::dict_of(mine, "nodes")) {
        if (!key.is_text() || !value.is_dict()) continue;
        const auto pos = vec2_of(value.as_dict(), "pos");
        if (!pos) continue;
        // A node's position is its top left corner in the mine's own units, and a node without a
        // size takes the common one.
        const Rect2 box(origin + *pos * scale_, vec2_of(value.as_dict(), "size").value_or(node_size) * scale_);
        MineNode node{key.as_text(), box, key.as_text() == base, {}};
        const eng::Array monsters = eng::array_of(value.as_dict(), "monsters");
        if (_show_monsters && !monsters.empty()) node.monster_lines = _wrap_chars(joined(monsters), MINE_MON_FONT, box.size.x - 12);
        mine_nodes_.push_back(std::move(node));
    }
    struct Edge {
        glm::vec2 a, b;
    };
    std::vector<Edge> edges;
    // Runs after all nodes are placed, so an edge may name them in any order; an edge with an
    // unknown end is dropped.
    const auto centre_of = [&](const eng::Var& id) -> std::optional<glm::vec2> {
        for (const MineNode& n : mine_nodes_)
            if (id.is_text() && n.id == id.as_text()) return n.box.position + n.box.size / 2.0f;
        return std::nullopt;
    };
    for (const eng::Var& e : eng::array_of(mine, "edges")) {
        if (!e.is_array() || e.as_array().size() < 2) continue;
        const auto a = centre_of(e.as_array()[0]), b = centre_of(e.as_array()[1]);
        if (a && b) edges.push_back({*a, *b});
    }
    struct Caption {
        std::string title;
        bool exit;
    };
    std::vector<Caption> captions;
    // Built in the order of mine_nodes_, because the drawing code finds a node's caption by the
    // same index.
    for (const MineNode& n : mine_nodes_) {
        const eng::Dict node = eng::dict_of(eng::dict_of(mine, "nodes"), n.id);
        captions.push_back({eng::text(node, "title", n.id), eng::flag(node, "exit")});
    }

    auto* view = pass_through(area_->make_child<eng::ui::Control>("MineView"));
    view->set_full_rect();
    view->draw_fn = [edges, nodes = mine_nodes_, captions](eng::ui::Canvas& c) {
        for (const Edge& e : edges) c.draw_line(e.a, e.b, MINE_EDGE, 3.0f);
        for (size_t i = 0; i < nodes.size(); ++i) {
            const MineNode& n = nodes[i];
            eng::ui::make_flat_style(MINE_BG, 8, n.current ? 3.0f : 1.0f, n.current ? C_CARD_RIM_CUR : MINE_RIM)->draw(c, n.box);
            const int lines = int(n.monster_lines.size());
            // The height of title, monster lines and exit text together, used to centre them in
            // the box; the parts a node lacks add nothing.
            const float block = float(MINE_FONT) + (lines ? 4.0f + float(MINE_MON_LH * lines) : 0.0f) + (captions[i].exit ? MINE_EXIT_FONT + 3.0f : 0.0f);
            const float top = n.box.position.y + (n.box.size.y - block) / 2.0f;
            const auto centred = [&](const std::string& text, float baseline, int size, Color color) {
                const float x = n.box.position.x + (n.box.size.x - text_width(text, size)) / 2.0f;
                shadowed_string(c, {x, baseline}, text, size, color);
            };
            centred(captions[i].title, top + 11, MINE_FONT, n.current ? C_CARD_RIM_CUR : MINE_TEXT);
            // Baselines count down from the block's top: with two monster lines the title sits at
            // 11, the lines at 28 and 43, and the exit text at 55. This 15 px step is separate
            // from MINE_MON_LH in the block height, so a change to one calls for the other.
            for (int l = 0; l < lines; ++l) centred(n.monster_lines[size_t(l)], top + 13 + 15 + 15.0f * l, MINE_MON_FONT, C_MONSTER);
            if (captions[i].exit) centred("出口", top + 13 + 15.0f * lines + 12, MINE_EXIT_FONT, MINE_EXIT_TEXT);
        }
    };
    if (!valid_player()) return;
    for (const MineNode& n : mine_nodes_)
        if (n.current) make_player_dot(n.box, n.id, "", true);
}

// ---- the marker --------------------------------------------------------------------------------

void WorldMapUI::make_player_dot(const Rect2& box, const std::string& scene, const std::string& cell, bool mine) {
    eng::Node3D* body = valid_player();
    if (!body) return;
    // The control covers the whole card or box, and the arrow is drawn at a fraction of its size,
    // so a walking player needs a redraw but no new layout.
    marker_ = pass_through(area_->make_child<eng::ui::Control>("PlayerMarker"));
    marker_->set_position(box.position);
    marker_->set_size(box.size);
    marker_in_mine_ = mine;
    marker_scene_ = scene;
    marker_cell_ = cell;
    // Reads the members at draw time instead of copying them; update_marker() can so move the
    // arrow without replacing this function.
    marker_->draw_fn = [this](eng::ui::Canvas& c) {
        ++marker_draws_;
        draw_marker(c, marker_rel_ * marker_->get_size(), marker_yaw_);
    };
    update_marker();
}

void WorldMapUI::update_marker() {
    eng::Node3D* body = valid_player();
    if (!marker_ || !body) return;
    const glm::vec3 at = body->global_position();
    glm::vec2 rel = marker_rel_;
    if (marker_in_mine_) {
        rel = _mine_rel(at);
    } else {
        if (marker_scene_.empty()) return;
        const eng::Var entry = eng::dict_of(_config, "scenes").get(marker_scene_);
        if (!entry.is_dict()) return;
        rel = _player_rel_in_card(entry.as_dict(), marker_scene_, marker_cell_, at);
    }
    const double yaw = scene_bodies::facing_yaw(body);
    // A player standing still costs no redraw. The draw count lets a marker just created by a
    // rebuild through, although its position and yaw may equal the old ones.
    if (rel == marker_rel_ && yaw == marker_yaw_ && marker_->draw_count() > 0) return;
    marker_rel_ = rel;
    marker_yaw_ = yaw;
    marker_->queue_redraw();
}

void WorldMapUI::_process(double) {
    if (!is_visible_in_tree() || !area_) return;
    const glm::vec2 area = area_->get_size();
    // Picks up both a rebuild put off for lack of a size and a size that changed since the last
    // one, including while the map was hidden, as nothing runs here until it is visible.
    if (area.x > 1.0f && area.y > 1.0f && (_dirty || area != _last_area_size)) refresh();
    update_marker();
}

}  // namespace game
