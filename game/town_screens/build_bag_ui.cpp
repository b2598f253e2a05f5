/*
 * Builds the hot bar and carries a build item from a slot to the ground. A slot asks the bar for a
 * payload, and begin_drag() starts the placer's drag along with the bar's own. While it runs,
 * _input() records the pointer and _process() passes it on to the placer. A release on the drop
 * zone reaches drop_build(), which finishes the placement, or cancels it over the bar. The bar's
 * flag and the placer's drag have to end together. Stacks and the placing mode live in the town's
 * BuildState, from which refresh() redraws everything.
 */
#include "game/town_screens/build_bag_ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/command_line.h"
#include "engine/core/format.h"
#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture_rect.h"
#include "game/base/action_button_style.h"
#include "game/hud/hud_images.h"
#include "game/item_screens/slot_control.h"
#include "game/player/player.h"
#include "game/town/build_db.h"
#include "game/town/build_state.h"
#include "game/town_bodies/build_placer.h"

namespace game {

namespace {

// tree() is asked only of a node that is in a tree; otherwise the lookup gets a null tree. The
// result is a reference to shared state, so a change made through it is seen by the other users of
// that state.
BuildState& town_of(const eng::Node* node) {
    return build_state_ref::get_state(node && node->is_inside_tree() ? node->tree() : nullptr);
}

eng::ui::Button* make_button(eng::ui::Control& row, const char* name, const char* text) {
    auto* b = row.make_child<eng::ui::Button>(name, text);
    // Without focus, a click on the button does not take the keyboard away from the game.
    b->focus_mode = eng::ui::FocusMode::None;
    apply_action_button_style(*b);
    return b;
}

}  // namespace

// ---- a slot -----------------------------------------------------------------------------------

BuildSlot::BuildSlot(std::string name) : eng::ui::Control(std::move(name)) {
    mouse_filter = eng::ui::MouseFilter::Stop;
    // Framed like the bag's slots, so that the row shows while the build bag is empty too.
    const auto frame = eng::ui::make_flat_style(SlotControl::FILL, SlotControl::FRAME_RADIUS, 1, SlotControl::BORDER);
    // The size is read at each draw, so the frame follows size_slots() without being rebuilt.
    draw_fn = [this, frame](eng::ui::Canvas& canvas) { frame->draw(canvas, eng::ui::Rect2({0, 0}, get_size())); };
    icon_ = make_child<eng::ui::TextureRect>("Icon");
    icon_->set_full_rect();
    // The icon and the count let the pointer through, so that a drag over them starts on the slot
    // itself.
    icon_->mouse_filter = eng::ui::MouseFilter::Ignore;
    icon_->expand_mode = eng::ui::ExpandMode::IgnoreSize;
    icon_->stretch_mode = eng::ui::StretchMode::KeepAspectCentered;
    count_ = make_child<eng::ui::Label>("Count");
    count_->mouse_filter = eng::ui::MouseFilter::Ignore;
    count_->set_anchors_and_offsets_preset(eng::ui::LayoutPreset::BottomRight);
    // The label is pinned to the bottom right corner and grows left and up, so a longer count
    // stays inside the slot.
    count_->grow_horizontal = eng::ui::GrowDirection::Begin;
    count_->grow_vertical = eng::ui::GrowDirection::Begin;
}

void BuildSlot::set_item(std::string_view id, int64_t count, const std::string& icon_path, const std::string& name) {
    type = std::string(id);
    // An empty id means an empty slot. The stored type must be cleared with the picture, because
    // _get_drag_data() decides by the type whether there is something to drag.
    if (type.empty()) {
        tooltip_text.clear();
        icon_->set_texture(nullptr);
        count_->set_text("");
        return;
    }
    tooltip_text = eng::format("%s ×%d（拖到地面放置）", name, count);
    icon_->set_texture(!icon_path.empty() && hud_images::exists(icon_path) ? hud_images::load(icon_path) : nullptr);
    count_->set_text(count > 1 ? eng::format("×%d", count) : std::string());
}

eng::Var BuildSlot::_get_drag_data(glm::vec2) {
    if (type.empty() || !bar) return eng::Var();
    // The bar goes first, because it may refuse. A null payload means no drag began, so no preview
    // is made either.
    eng::Var payload = bar->begin_drag(type);
    if (payload.is_null()) return payload;
    auto preview = std::make_unique<eng::ui::TextureRect>("DragPreview", icon_->get_texture());
    preview->expand_mode = eng::ui::ExpandMode::IgnoreSize;
    preview->stretch_mode = eng::ui::StretchMode::KeepAspectCentered;
    preview->set_size({44.0f, 44.0f});
    // Half the 44 pixel side, negated, puts the middle of the picture under the pointer.
    preview->set_position({-22.0f, -22.0f});
    preview->modulate.a = 0.55f;
    set_drag_preview(std::move(preview));
    return payload;
}

// ---- the drop zone ----------------------------------------------------------------------------

BuildDropZone::BuildDropZone() : eng::ui::Control("BuildDropZone") {
    set_full_rect();
    mouse_filter = eng::ui::MouseFilter::Ignore;
}

// Asks the bar and not just the payload, so other kinds of drag are turned down, and so is a build
// drag that was already cancelled.
bool BuildDropZone::_can_drop_data(glm::vec2, const eng::Var& data) { return bar && bar->is_build_drag(data); }

void BuildDropZone::_drop_data(glm::vec2 pos, const eng::Var& data) {
    if (bar) bar->drop_build(pos, data);
}

// ---- the bar ----------------------------------------------------------------------------------

BuildBagUI::BuildBagUI() : eng::ui::Control("BuildBagUI") {
    set_full_rect();
    mouse_filter = eng::ui::MouseFilter::Ignore;
    // Made before the bar so that it lies behind it; a release over the bar's panel is then the
    // panel's and not the zone's.
    zone_ = make_child<BuildDropZone>();
    zone_->bar = this;

    auto* bar = make_child<eng::ui::PanelContainer>("BuildBar");
    bar->mouse_filter = eng::ui::MouseFilter::Stop;
    bar->set_anchor(eng::ui::SIDE_LEFT, 0.5f);
    bar->set_anchor(eng::ui::SIDE_RIGHT, 0.5f);
    bar->set_anchor(eng::ui::SIDE_TOP, 1.0f);
    bar->set_anchor(eng::ui::SIDE_BOTTOM, 1.0f);
    // Moving an anchor keeps the old place by shifting the offsets: the bar's centre is set
    // again, or it would stand on the view's left edge.
    bar->set_offset(eng::ui::SIDE_LEFT, 0.0f);
    bar->set_offset(eng::ui::SIDE_RIGHT, 0.0f);
    bar->set_offset(eng::ui::SIDE_TOP, -BAR_BOTTOM);
    bar->set_offset(eng::ui::SIDE_BOTTOM, -BAR_BOTTOM);
    bar->grow_horizontal = eng::ui::GrowDirection::Both;
    bar->grow_vertical = eng::ui::GrowDirection::Begin;
    bar_ = bar;
    auto* column = bar->make_child<eng::ui::VBoxContainer>("BarVBox");
    column->mouse_filter = eng::ui::MouseFilter::Ignore;
    hint_ = column->make_child<eng::ui::Label>("Hint");
    hint_->set_horizontal_alignment(eng::ui::HAlign::Center);
    hint_->mouse_filter = eng::ui::MouseFilter::Ignore;
    auto* slots = column->make_child<eng::ui::HBoxContainer>("SlotsRow");
    slots->alignment = eng::ui::BoxAlignment::Center;
    slots->set_separation(SLOT_GAP);
    slots->mouse_filter = eng::ui::MouseFilter::Ignore;
    for (int i = 0; i < SLOT_COUNT; ++i) {
        slots_[size_t(i)] = slots->make_child<BuildSlot>(eng::format("Slot%d", i));
        slots_[size_t(i)]->setup(this);
    }
    auto* buttons = column->make_child<eng::ui::HBoxContainer>("ButtonsRow");
    buttons->alignment = eng::ui::BoxAlignment::Center;
    buttons->mouse_filter = eng::ui::MouseFilter::Ignore;
    continuous_ = make_button(*buttons, "ContinuousButton", CONTINUOUS_ON);
    continuous_->tooltip_text = "开启时放下一个后若背包仍有同类，会继续带幽灵，可点地面连放";
    continuous_->pressed.connect([this] { _on_mode_toggle(); }, this);
    exit_ = make_button(*buttons, "ExitEditButton", "退出编辑");
    exit_->mouse_filter = eng::ui::MouseFilter::Stop;
    exit_->pressed.connect([this] { _on_exit(); }, this);
    debug_ = make_button(*buttons, "DebugFillButton", "补满建造背包");
    debug_->set_visible(eng::cmdline::has(DEBUG_FLAG));
    debug_->pressed.connect([this] { _on_debug_fill(); }, this);
    // Has to come after the loop above, since it goes through all the slot pointers.
    size_slots();
    set_process(true);
}

void BuildBagUI::_ready() {
    eng::ui::Control::_ready();
    if (eng::ui::GuiService* gui = eng::ui::GuiService::of(this))
        gui->canvas_resized.connect([this](glm::vec2) { size_slots(); }, this);
    // The constructor sized the slots before the bar was in the tree; the real canvas width can be
    // read now.
    size_slots();
    refresh();
}

// The width left after both side reserves, 20 pixels of padding and the eleven gaps is shared by
// twelve slots. A width of 800 leaves 800 - 320 - 20 - 44 = 416, so 34 a slot; 1280 gives 74, cut
// to 52; 720 gives 28, raised to 30. The literals 12 and 11 have to change together with
// SLOT_COUNT.
float BuildBagUI::slot_side(float window_w) {
    // Written as a negated test so that NaN takes the default as well as zero and negative widths.
    if (!(window_w > 0.0f)) window_w = 1280.0f;
    const float side = std::floor((window_w - 2.0f * SIDE_RESERVE - 20.0f - 11.0f * SLOT_GAP) / 12.0f);
    return std::clamp(side, SLOT_MIN, SLOT_SIZE);
}

void BuildBagUI::size_slots() {
    const eng::ui::GuiService* gui = eng::ui::GuiService::of(this);
    const float side = slot_side(gui ? gui->canvas_size().x : 0.0f);
    for (BuildSlot* s : slots_) s->set_custom_minimum_size({side, side});
}

// Looked up at each use, since the placer can be freed while the bar lives on. Null covers a
// missing node, one queued for deletion and one that is not a BuildPlacer.
BuildPlacer* BuildBagUI::bound_placer() const {
    eng::Node* node = placer.get();
    return node && !node->is_queued_for_deletion() ? dynamic_cast<BuildPlacer*>(node) : nullptr;
}

void BuildBagUI::refresh() {
    // The slots are about to change their contents, so a drag begun from the old ones is ended
    // first.
    cancel_drag();
    const BuildState& town = town_of(this);
    continuous_->set_text(town.continuous_place ? CONTINUOUS_ON : CONTINUOUS_OFF);
    int64_t used = 0;
    std::vector<std::pair<std::string, int64_t>> shown;
    for (const eng::Var& v : town.bag) {
        if (v.is_null()) continue;
        // Counted before the checks below: a stack that cannot be shown still takes up room in the
        // bag. The hint can therefore name more stacks than the row displays.
        ++used;
        if (!v.is_dict()) continue;
        const std::string type = eng::text(v.as_dict(), "type");
        const int64_t count = eng::whole(v.as_dict(), "count");
        if (type.empty() || count <= 0 || build_db::get_build_model(type).empty()) continue;
        shown.emplace_back(type, count);
    }
    // The note appears only when stacks are left out: with 14 that can be shown, the row has the
    // first 12 and the hint says so.
    const std::string tail = shown.size() > size_t(SLOT_COUNT) ? eng::format(" · 仅显示前 %d 格", SLOT_COUNT) : std::string();
    hint_->set_text(eng::format("建造背包 %d / %d · 拖动物品到地面放置%s", used, town.bag_capacity, tail));
    for (int i = 0; i < SLOT_COUNT; ++i) {
        if (size_t(i) < shown.size()) {
            const auto& [type, count] = shown[size_t(i)];
            slots_[size_t(i)]->set_item(type, count, build_db::get_build_icon(type), build_db::get_build_name(type));
        } else {
            slots_[size_t(i)]->set_item("", 0, "", "");
        }
    }
}

eng::Var BuildBagUI::begin_drag(std::string_view type) {
    BuildPlacer* p = bound_placer();
    if (type.empty() || !p || town_of(this).bag_count(type) <= 0) return eng::Var();
    // The drag starts from the last recorded pointer position, as the slot does not pass its local
    // one on.
    _drag_pointer = _last_mouse;
    _pointer_from_touch = false;
    // The bar's drag state is set only after the placer agrees, so a refusal leaves no
    // half-started drag behind.
    if (!p->begin_drag(type, _drag_pointer)) return eng::Var();
    _drag_active = true;
    _drag_type = std::string(type);
    // From here the zone catches the release. Outside a drag it must ignore the pointer, or it
    // would block clicks on the world.
    zone_->mouse_filter = eng::ui::MouseFilter::Stop;
    return eng::Dict{{"kind", DRAG_KIND}, {"type", std::string(type)}};
}

bool BuildBagUI::is_build_drag(const eng::Var& data) const {
    return _drag_active && data.is_dict() && eng::text(data.as_dict(), "kind") == DRAG_KIND;
}

void BuildBagUI::drop_build(glm::vec2 pos, const eng::Var& data) {
    if (!data.is_dict() || eng::text(data.as_dict(), "type").empty()) return;
    // The zone reports a position relative to itself, while the bar's rectangle and the placer are
    // given global ones.
    const glm::vec2 at = pos + zone_->get_global_rect().position;
    if (bar_->get_global_rect().has_point(at)) {
        cancel_drag();
        return;
    }
    // The flag is cleared before the placer is called. If placing leads to refresh(), its
    // cancel_drag() then finds no running drag and does not cancel the placement in progress.
    _finish_drag_state();
    if (BuildPlacer* p = bound_placer()) p->finish_drag(at);
}

// Resets the bar's side only. The caller has to tell the placer whether the drag was finished or
// cancelled.
void BuildBagUI::_finish_drag_state() {
    _drag_active = false;
    _drag_type.clear();
    _pointer_from_touch = false;
    zone_->mouse_filter = eng::ui::MouseFilter::Ignore;
}

void BuildBagUI::cancel_drag() {
    // Remembered before the reset, so the placer hears of a cancel only if a drag was running.
    // Repeated calls do no harm.
    const bool was = _drag_active;
    _finish_drag_state();
    if (was)
        if (BuildPlacer* p = bound_placer()) p->cancel_drag();
}

void BuildBagUI::_input(eng::InputEvent& event) {
    switch (event.kind) {
    case eng::InputEvent::Kind::MouseMotion:
        _last_mouse = static_cast<const eng::MouseMotionEvent&>(event).position;
        // Once a finger has moved the drag, mouse motion no longer steers it; otherwise the two
        // sources could pull the pointer back and forth.
        if (_drag_active && !_pointer_from_touch) _drag_pointer = _last_mouse;
        break;
    case eng::InputEvent::Kind::MouseButton:
        // Keeps the press position, so a drag that follows at once does not start from an older
        // motion event.
        _last_mouse = static_cast<const eng::MouseButtonEvent&>(event).position;
        break;
    case eng::InputEvent::Kind::TouchDrag:
        if (_drag_active) {
            _drag_pointer = static_cast<const eng::TouchDragEvent&>(event).position;
            _pointer_from_touch = true;
        }
        break;
    case eng::InputEvent::Kind::Touch:
        _last_mouse = static_cast<const eng::TouchEvent&>(event).position;
        if (_drag_active) {
            _drag_pointer = _last_mouse;
            _pointer_from_touch = true;
        }
        break;
    default:
        break;
    }
}

void BuildBagUI::_process(double) {
    if (!_drag_active) return;
    const eng::ui::GuiService* gui = eng::ui::GuiService::of(this);
    // The drag ended without reaching the drop zone (over the bar, or aborted).
    if (!gui || gui->drag_data().is_null()) {
        cancel_drag();
        return;
    }
    // Sent every frame, even when the pointer rests, so the placer does not depend on new input
    // events.
    if (BuildPlacer* p = bound_placer()) p->set_drag_pointer(_drag_pointer);
}

void BuildBagUI::_on_mode_toggle() {
    BuildState& town = town_of(this);
    town.continuous_place = !town.continuous_place;
    // Only the label is renewed here; a full refresh() would also cancel a running drag.
    continuous_->set_text(town.continuous_place ? CONTINUOUS_ON : CONTINUOUS_OFF);
}

void BuildBagUI::_on_exit() {
    if (Player* p = player.get(); p && !p->is_queued_for_deletion()) p->exit_build_edit();
}

void BuildBagUI::_on_debug_fill() {
    BuildState& town = town_of(this);
    // Adds 20 of each known id on top of what the bag holds. The bar and the player's HUD are
    // redrawn once, after the loop.
    for (const std::string& id : build_db::valid_ids()) town.add_to_bag(id, 20);
    refresh();
    if (Player* p = player.get(); p && !p->is_queued_for_deletion()) p->_update_hud();
}

}  // namespace game
