/*
 * Builds the cell's child controls, keeps their look in step with its state, and turns drags and
 * presses into calls on the player and the owning screen. `set_item` stores the item in the
 * `_current_*` fields, and drag records, presses and the information card read from those. A drop
 * passes through `accepts`, which only answers, and then `receive_drop`, which makes its own
 * checks and asks the player to move the item. Colours and borders go through `_make_panel_style`,
 * so a change to the selected, drop-target or locked flags has to be followed by `_refresh_style`.
 * The cooldown wedge polls the player and redraws itself apart from that.
 */
#include "game/item_screens/slot_control.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/texture_rect.h"
#include "game/hud/hud_images.h"
#include "game/items/forge_system.h"
#include "game/items/item_db.h"
#include "game/player/player.h"

namespace game {

namespace {

using eng::ui::Color;

constexpr double PI = 3.14159265358979323846;
constexpr int COUNT_FONT_SIZE = 14;
constexpr int LOCK_MARK_FONT_SIZE = 13;
constexpr int HINT_FONT_SIZE = 10;
// Height of the strip at the top for the glyph. In a 64 high cell it leaves 8 units between the
// glyph and the hint, whose band begins 30 above the bottom edge.
constexpr float GLYPH_BAND_H = 26;
constexpr float HINT_BAND_H = 30;
constexpr float HINT_SIDE = 2;

/// The locked cell's glyph and hint, front cell against waiting cell.
struct LockedLook {
    int glyph_size;
    Color glyph_color;
    Color hint_color;
};
constexpr LockedLook FRONT_LOOK{20, {1.0f, 0.82f, 0.35f, 1.0f}, {1.0f, 0.88f, 0.62f, 1.0f}};
constexpr LockedLook WAITING_LOOK{17, {0.52f, 0.52f, 0.58f, 1.0f}, {0.62f, 0.62f, 0.68f, 1.0f}};
constexpr const char* HINT_VIP = "VIP\n点击领取";
constexpr const char* HINT_AD = "看广告\n解锁";
constexpr const char* HINT_WAITING = "需先解锁\n前一格";

// Works on two kinds of words: the place a cell stands for and the equip slot of an item type. For
// these four places both use the same text, which lets `accepts` compare them directly.
bool is_gear_hand(std::string_view hand) {
    return hand == "boots" || hand == "hat" || hand == "armor" || hand == "accessory";
}
bool is_weapon_hand(std::string_view hand) { return hand == "right" || hand == "left"; }

// The label fills the parent with an inset of 2, and the caller's alignment is what moves the text
// into a corner. It ignores the mouse so that a press on the text still reaches the cell.
eng::ui::Label* corner_label(eng::ui::Control& parent, const char* name, int font_size, Color color) {
    auto* label = parent.make_child<eng::ui::Label>(name);
    label->set_full_rect(2);
    label->set_font_size(font_size);
    label->set_font_color(color);
    label->set_shadow(Color(0, 0, 0, 1), {1, 1});
    label->mouse_filter = eng::ui::MouseFilter::Ignore;
    return label;
}

}  // namespace

// ---- the cooldown wedge -------------------------------------------------------------------------

SlotControl::CooldownOverlay::CooldownOverlay() : eng::ui::Control("Cooldown") {
    mouse_filter = eng::ui::MouseFilter::Ignore;
}

// With 3 left of a total of 12 this gives 0.25. The total is tested before the division, so a type
// without a cooldown yields 0, and the clamp holds the result at 1 if more is left than the stored
// total.
double SlotControl::CooldownOverlay::ratio() const {
    const Player* p = player_ref.get();
    if (!is_consume || !p || item_type.empty() || cd_total <= 0.0) return 0.0;
    return std::clamp(p->item_cooldown_left(item_type) / cd_total, 0.0, 1.0);
}

void SlotControl::CooldownOverlay::_process(double) {
    const Player* p = player_ref.get();
    if (!is_consume || !p || item_type.empty() || cd_total <= 0.0) {
        // Forgets the earlier cooldown, so that a cell refilled with another item does not start
        // from a stale flag.
        _was_cooling = false;
        return;
    }
    const bool cooling = p->item_cooldown_left(item_type) > 0.001;
    // Redrawn while cooling and once more on the frame it ends, so the last wedge goes.
    if (cooling || _was_cooling) queue_redraw();
    _was_cooling = cooling;
}

void SlotControl::CooldownOverlay::_draw(eng::ui::Canvas& canvas) {
    const double r = ratio();
    if (r <= 0.001) return;
    const glm::vec2 size = get_size();
    // Angle 0 points to 3 o'clock, so a quarter turn back starts the wedge at 12. With r = 0.25 it
    // runs from -90 to 0 degrees, the upper right quarter; as r falls, the far edge moves back
    // towards 12.
    const float start = float(-PI / 2);
    canvas.draw_fan(size * 0.5f, std::min(size.x, size.y) * 0.5f, start, start + float(r * 2 * PI), WEDGE_COLOR,
                    WEDGE_SEGMENTS);
}

// ---- the cell -----------------------------------------------------------------------------------

SlotControl::SlotControl(std::string kind, int64_t index, std::string hand, Player* player, SlotHost* host)
    : eng::ui::Control("Slot"), slot_kind(std::move(kind)), slot_index(index), slot_hand(std::move(hand)),
      player_ref(player), ui_ref(host) {
    using namespace eng::ui;
    set_custom_minimum_size({SIZE, SIZE});
    // The cell itself takes the pointer, while its frame, icon, labels and layers are set to
    // ignore it. A child that took the pointer would keep presses and drags from the cell.
    mouse_filter = MouseFilter::Stop;

    frame_ = make_child<Panel>("Frame");
    frame_->set_full_rect();
    frame_->mouse_filter = MouseFilter::Ignore;

    icon_ = make_child<TextureRect>("Icon");
    // Inset by the border and one more, 4 in all, so the picture does not touch the frame's
    // border.
    icon_->set_full_rect(FRAME_BORDER + 1);
    icon_->expand_mode = ExpandMode::IgnoreSize;
    icon_->stretch_mode = StretchMode::KeepAspectCentered;
    icon_->mouse_filter = MouseFilter::Ignore;

    cooldown_ = add_child(std::make_unique<CooldownOverlay>());
    cooldown_->set_full_rect();
    cooldown_->player_ref = player;

    count_label_ = corner_label(*this, "Count", COUNT_FONT_SIZE, Color(1, 1, 1, 1));
    count_label_->set_horizontal_alignment(HAlign::Right);
    count_label_->set_vertical_alignment(VAlign::Bottom);
    enh_label_ = corner_label(*this, "Enhance", COUNT_FONT_SIZE, Color(1, 0.9f, 0.5f, 1));
    enh_label_->set_horizontal_alignment(HAlign::Right);
    enh_label_->hide();
    lock_mark_ = corner_label(*this, "LockMark", LOCK_MARK_FONT_SIZE, LOCK_MARK_COLOR);
    lock_mark_->set_text("锁");
    lock_mark_->hide();

    // The locked layer: the glyph in a band at the top, the two-line hint in a band at the bottom.
    locked_layer_ = make_child<Control>("LockedLayer");
    locked_layer_->set_full_rect();
    locked_layer_->mouse_filter = MouseFilter::Ignore;
    locked_glyph_ = locked_layer_->make_child<Label>("Glyph", "锁");
    // Anchored to the right edge and given a bottom offset, the glyph spans the cell's width and
    // 26 units down from the top.
    locked_glyph_->set_anchor(SIDE_RIGHT, 1.0f);
    locked_glyph_->set_offset(SIDE_BOTTOM, GLYPH_BAND_H);
    locked_glyph_->set_horizontal_alignment(HAlign::Center);
    locked_glyph_->set_vertical_alignment(VAlign::Center);
    locked_glyph_->mouse_filter = MouseFilter::Ignore;
    locked_hint_ = locked_layer_->make_child<Label>("Hint");
    // Left stays at the left edge while the other three anchors move to the far side, so the
    // offsets below count from the right and bottom edges. In a 64 by 64 cell the hint covers x 2
    // to 62 and y 34 to 62.
    locked_hint_->set_anchor(SIDE_RIGHT, 1.0f);
    locked_hint_->set_anchor(SIDE_TOP, 1.0f);
    locked_hint_->set_anchor(SIDE_BOTTOM, 1.0f);
    locked_hint_->set_offset(SIDE_LEFT, HINT_SIDE);
    locked_hint_->set_offset(SIDE_RIGHT, -HINT_SIDE);
    locked_hint_->set_offset(SIDE_TOP, -HINT_BAND_H);
    locked_hint_->set_offset(SIDE_BOTTOM, -HINT_SIDE);
    locked_hint_->set_font_size(HINT_FONT_SIZE);
    locked_hint_->set_horizontal_alignment(HAlign::Center);
    // The hints hold runs of Chinese text without spaces, so a line that is too wide has to break
    // between characters.
    locked_hint_->set_autowrap_mode(AutowrapMode::Char);
    locked_hint_->mouse_filter = MouseFilter::Ignore;
    locked_layer_->hide();

    // The frame has no style of its own until this first call.
    _refresh_style();
}

// Takes both looks as arguments instead of reading the fields, so a style can be made for a state
// the cell is not in. Selection changes only the border, whereas a drop target replaces the fill
// as well.
std::shared_ptr<eng::ui::StyleBoxFlat> SlotControl::_make_panel_style(bool selected, bool drop_target) const {
    Color fill = FILL, border = BORDER;
    if (_locked_ad_mode) {
        fill = _locked_ad_next ? LOCKED_NEXT_FILL : LOCKED_WAIT_FILL;
        border = _locked_ad_next ? LOCKED_NEXT_BORDER : LOCKED_WAIT_BORDER;
    }
    if (selected) border = SELECTED_BORDER;
    if (drop_target) {
        fill = Player::DRAG_TARGET_BG;
        border = Player::DRAG_TARGET_COLOR;
    }
    return eng::ui::make_flat_style(fill, FRAME_RADIUS, FRAME_BORDER, border);
}

void SlotControl::set_locked_slot(bool on, bool vip, bool is_next) {
    _locked_ad_mode = on;
    // A cell that is not locked can't be the front one, so turning the look off clears this flag
    // whatever `is_next` says.
    _locked_ad_next = on && is_next;
    locked_layer_->set_visible(on);
    const LockedLook& look = _locked_ad_next ? FRONT_LOOK : WAITING_LOOK;
    locked_glyph_->set_font_size(look.glyph_size);
    locked_glyph_->set_font_color(look.glyph_color);
    locked_hint_->set_font_color(look.hint_color);
    // Waiting is tested first, so `vip` matters only for the front cell: on with vip true and
    // is_next false still shows the waiting hint.
    locked_hint_->set_text(!_locked_ad_next ? HINT_WAITING : vip ? HINT_VIP : HINT_AD);
    _refresh_style();
}

void SlotControl::set_selected(bool selected) {
    // Unchanged state returns early, which spares building a new style box when a screen sets the
    // flag on many cells.
    if (selected == _selected) return;
    _selected = selected;
    _refresh_style();
}

void SlotControl::set_drop_target(bool on) {
    if (on == _drop_target) return;
    _drop_target = on;
    _refresh_style();
}

void SlotControl::_refresh_style() {
    frame_->add_theme_stylebox_override("panel", _make_panel_style(_selected, _drop_target));
    frame_->queue_redraw();
}

void SlotControl::set_item(const std::string& type, const eng::Dict& stats, int64_t count, bool locked) {
    // Compared before the field is overwritten; afterwards the two would always be equal and the
    // icon would not be reloaded for a new type.
    const bool type_changed = type != _current_type;
    _current_type = type;
    _current_stats = stats;
    _current_count = count;
    // Either source is enough: the caller's flag or a lock recorded in the item's stats.
    _current_locked = locked || item_db::is_stats_locked(stats);
    _is_consume = !type.empty() && item_db::get_equip_slot(type) == "consume";

    // The overlay keeps its own copies and reads nothing from the cell, so they are renewed on
    // each refill, for an empty cell too.
    cooldown_->item_type = type;
    cooldown_->is_consume = _is_consume;
    cooldown_->cd_total = item_db::get_use_cooldown(type);
    cooldown_->player_ref = player_ref;
    // `_process` asks for a redraw only around a running cooldown, so the wedge of the previous
    // item is cleared by this call.
    cooldown_->queue_redraw();

    lock_mark_->set_visible(locked && !type.empty());
    const int64_t enh = forge_system::get_enhance(stats);
    enh_label_->set_visible(enh > 0);
    if (enh > 0) enh_label_->set_text(eng::format("+%d", enh));

    // An empty type means an empty cell. The fields and the overlay are already updated by now, so
    // only the picture and the count remain to be cleared.
    if (type.empty()) {
        icon_->set_texture(nullptr);
        count_label_->set_text("");
        return;
    }
    // The picture is read again only when the type changes: a refresh refills every cell.
    if (type_changed || !icon_->get_texture()) icon_->set_texture(hud_images::load(item_db::get_equip_icon(type)));
    // A single item shows no number: 1 gives an empty text, 5 gives "×5".
    count_label_->set_text(count > 1 ? eng::format("×%d", count) : std::string());
}

eng::Var SlotControl::_get_drag_data(glm::vec2) {
    // An empty Var means there is nothing to drag, which covers locked and empty cells.
    if (_locked_ad_mode || _current_type.empty()) return eng::Var();
    // Only the part that names the source place is filled in: a bag cell gives its index and an
    // empty hand, an equipment cell gives index -1 and its hand. `accepts` and `receive_drop` rely
    // on these keys.
    const eng::Dict data{{"type", _current_type},       {"stats", _current_stats},
                         {"count", _current_count},     {"source_kind", slot_kind},
                         {"source_index", slot_kind == "inventory" ? slot_index : int64_t(-1)},
                         {"source_hand", slot_kind == "equip" ? slot_hand : std::string()}};

    auto preview = std::make_unique<eng::ui::Control>("DragPreview");
    preview->mouse_filter = eng::ui::MouseFilter::Ignore;
    auto* picture = preview->make_child<eng::ui::TextureRect>("Icon", icon_->get_texture());
    picture->expand_mode = eng::ui::ExpandMode::IgnoreSize;
    picture->stretch_mode = eng::ui::StretchMode::KeepAspectCentered;
    picture->set_size({DRAG_PREVIEW_SIZE, DRAG_PREVIEW_SIZE});
    // Half the size to the left and up, here -24 each way, centres the picture on the preview's
    // origin.
    picture->set_position({-DRAG_PREVIEW_SIZE / 2, -DRAG_PREVIEW_SIZE / 2});
    picture->modulate.a = DRAG_PREVIEW_ALPHA;
    picture->mouse_filter = eng::ui::MouseFilter::Ignore;
    set_drag_preview(std::move(preview));
    return data;
}

// Goes through the virtual `accepts`, so a derived cell changes the drop check by replacing that
// method alone.
bool SlotControl::_can_drop_data(glm::vec2, const eng::Var& data) { return accepts(data); }

void SlotControl::_drop_data(glm::vec2, const eng::Var& data) { receive_drop(data); }

bool SlotControl::accepts(const eng::Var& data) const {
    if (!data.is_dict()) return false;
    // Both tests are needed, because `set_locked_slot` changes the flag and leaves `slot_kind` as
    // it was.
    if (_locked_ad_mode || slot_kind == "locked") return false;
    const eng::Dict d = data.as_dict();
    if (!d.has("source_kind")) return false;
    const std::string source = eng::text(d, "source_kind");
    if (source == "skill") return false;

    if (slot_kind == "equip") {
        const std::string type = eng::text(d, "type");
        if (type.empty()) return false;
        const std::string slot = item_db::get_equip_slot(type);
        // A gear cell takes only its own slot: a hat dropped on the boots cell is refused.
        if (is_gear_hand(slot_hand) && slot != slot_hand) return false;
        // A weapon cell is defined by what it refuses, namely gear and consumables; an item with
        // any other slot value passes.
        if (is_weapon_hand(slot_hand) && (is_gear_hand(slot) || slot == "consume")) return false;
        if (source == "inventory") {
            const Player* p = player_ref.get();
            const eng::Var stats = d.get("stats");
            // The requirement is worked out from the item's stats, with an empty record if there
            // are none. A player of level 5 is refused an item that needs 8. Without a player the
            // level is not tested.
            if (p && p->level < p->effective_required_level(stats.is_dict() ? stats.as_dict() : eng::Dict()))
                return false;
            return true;
        }
        if (source == "equip") {
            const std::string from = eng::text(d, "source_hand");
            if (from == slot_hand) return false;
            // Between equipment cells only right and left may trade, so a gear cell refuses
            // whatever comes from another equipment cell.
            return is_weapon_hand(slot_hand) && is_weapon_hand(from);
        }
        return true;
    }
    // A bag cell takes everything but itself; what it cannot use, the drop ignores.
    if (source == "inventory") {
        const eng::Var index = d.get("source_index");
        // A whole number and a real both count as an index here, while a record without a numeric
        // index is not taken for this cell.
        if (index.is_num() && index.as_int() == slot_index) return false;
    }
    return true;
}

// Checks the record, finds out whether the dragged item was the selected one, makes one call on
// the player that fits the source and target, and then moves the selection along. Each combination
// it does not handle returns before the selection is touched.
void SlotControl::receive_drop(const eng::Var& data) {
    if (!data.is_dict()) return;
    Player* p = player_ref.get();
    if (!p) return;
    const eng::Dict d = data.as_dict();
    const std::string source = eng::text(d, "source_kind");
    const eng::Var index_var = d.get("source_index");
    // A text or a real in place of the index names no cell.
    if (source == "inventory" && !index_var.is_int() && !(index_var.is_real() && index_var.as_real() == std::floor(index_var.as_real())))
        return;
    // A real with a whole value has passed the test above, so 3.0 becomes 3. Sources other than
    // the bag may carry no index and get -1, which they don't use.
    const int64_t from_index = index_var.is_num() ? index_var.as_int() : -1;
    const std::string from_hand = eng::text(d, "source_hand");
    // A drop on the cell it came from changes nothing. Bag cells are told apart by index and
    // equipment cells by hand.
    if (source == slot_kind && ((slot_kind == "inventory" && from_index == slot_index) ||
                                (slot_kind == "equip" && from_hand == slot_hand)))
        return;
    // With 30 places the valid indices are 0 to 29. The check applies to bag sources only, since
    // an equipment record carries -1.
    if (source == "inventory" && (from_index < 0 || from_index >= p->inventory.size())) return;

    // Settled before the player is called, so it speaks of the selection as it stood when the drop
    // landed. The cells are matched by kind and place, because the record holds no pointer to its
    // source.
    bool from_selected = false;
    if (SlotControl* sel = ui_ref ? ui_ref->selected_slot() : nullptr) {
        if (source == "inventory") from_selected = sel->slot_kind == "inventory" && sel->slot_index == from_index;
        if (source == "equip") from_selected = sel->slot_kind == "equip" && sel->slot_hand == from_hand;
    }

    if (slot_kind == "equip") {
        // The four gear places each have their own call on the player and accept only from the
        // bag. The last branch needs no test, as `is_gear_hand` lets through nothing else but the
        // accessory.
        if (is_gear_hand(slot_hand)) {
            if (source != "inventory") return;
            if (slot_hand == "boots") p->equip_boots_from_inventory(from_index);
            else if (slot_hand == "hat") p->equip_hat_from_inventory(from_index);
            else if (slot_hand == "armor") p->equip_armor_from_inventory(from_index);
            else p->equip_accessory_from_inventory(from_index);
        } else if (source == "inventory") {
            p->equip_from_inventory(from_index, slot_hand);
        } else if (source == "equip" && is_weapon_hand(from_hand)) {
            // Both ends are weapon hands here: gear cells were handled above and the source is
            // tested in the condition.
            p->swap_equipment_slots(from_hand, slot_hand);
        } else {
            return;
        }
    } else if (slot_kind == "inventory") {
        if (source == "equip") {
            // The item goes to this cell's own index. Gear has one call per place, while the two
            // weapon hands share a call that takes the hand.
            if (from_hand == "boots") p->unequip_boots_to_slot(slot_index);
            else if (from_hand == "hat") p->unequip_hat_to_slot(slot_index);
            else if (from_hand == "armor") p->unequip_armor_to_slot(slot_index);
            else if (from_hand == "accessory") p->unequip_accessory_to_slot(slot_index);
            else if (is_weapon_hand(from_hand)) p->unequip_to_inventory_slot(from_hand, slot_index);
            else return;
        } else if (source == "inventory") {
            p->inventory_swap(from_index, slot_index);
        } else {
            return;
        }
    } else {
        return;
    }

    // The selection follows the moved item to this cell; if another cell was selected, it stays
    // there. The card receives this cell's stored fields as they stand after the move.
    if (from_selected && ui_ref) {
        ui_ref->select_slot(this);
        ui_ref->show_item_info(_current_type, _current_stats, _current_count, _current_locked);
    }
}

void SlotControl::_gui_input(eng::InputEvent& event) {
    if (!eng::ui::is_primary_press(event)) return;
    const eng::ui::PointerInfo info = eng::ui::pointer_of(event);
    // A touch has no button to compare, so the button test applies to the mouse alone, where 1 is
    // the left one.
    if (!info.touch() && info.button != 1) return;
    on_pressed();
}

// Selecting comes first for every kind of cell, locked or empty, so the screen knows the cell
// before it is asked to show anything. An empty cell reports an empty type.
void SlotControl::on_pressed() {
    if (!ui_ref) return;
    ui_ref->select_slot(this);
    if (_locked_ad_mode) {
        ui_ref->show_locked_slot_info();
        // The front cell offers the unlocking, and a waiting one only leads to the notice about
        // the order. These calls do nothing on a host that does not override them.
        if (_locked_ad_next) ui_ref->show_unlock_dialog();
        else ui_ref->notify_locked_slot_order();
        return;
    }
    ui_ref->show_item_info(_current_type, _current_stats, _current_count, _current_locked);
}

}  // namespace game
