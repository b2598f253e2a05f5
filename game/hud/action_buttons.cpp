/*
 * Draws a round attack button with two arcs of quick slots around it, and turns presses, digit
 * keys and drops on them into attacks, item uses and skill casts. Bindings are small records in
 * _quick_bindings, read through binding_at and copied to the player by _sync_to_player after the
 * panel changes them. _layout stores the disc centres that both hit testing and drawing use, so it
 * must run before either gives sensible results. Pointer presses go through _gui_input and
 * _handle, keys through _poll_quick_keys and _trigger_quick, and both end in _use_quick. _process
 * ends key flashes and asks for redraws while something visible changes.
 */
#include "game/hud/action_buttons.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/input_event.h"
#include "engine/input/input_map.h"
#include "engine/text/text_layout.h"
#include "engine/ui/gui.h"
#include "game/combat/skill_db.h"
#include "game/hud/hud_images.h"
#include "game/items/item_db.h"
#include "game/player/player.h"
#include "game/settings/settings.h"

namespace game {

namespace {

constexpr double PI = std::numbers::pi;
constexpr double DEG = PI / 180.0;
constexpr int ATTACK_FONT = 33;
constexpr int EMPTY_FONT = 24;
constexpr int COUNT_FONT = 21;
// A cooldown at or below this counts as finished for redrawing only; _quick_clickable still
// compares with zero.
constexpr double COOLING_EPS = 0.001;

// Keys count from 1, so key 3 gives "quick_slot_3". Registering and polling both build the name
// here and so cannot drift apart.
std::string action_name(int key) { return "quick_slot_" + std::to_string(key); }

/// Draws a text centred on a point.
void draw_centered(eng::ui::Canvas& canvas, glm::vec2 centre, std::string_view text, int size, eng::ui::Color colour) {
    const eng::fonts::TextLayout l = eng::fonts::layout(text, eng::fonts::FontSpec{size, false});
    // Flooring puts the text's top left corner on whole pixels, whatever the centre and the text
    // size.
    canvas.draw_text(l, glm::floor(centre - glm::vec2(l.width, l.height) * 0.5f), {colour});
}

// An unbound slot holds no dictionary and reads as an empty record, so callers can ask for "kind"
// without a check. The index itself is not checked: it must lie within the list.
eng::Dict binding_at(const eng::Array& list, int i) {
    const eng::Var& v = list[i];
    return v.is_dict() ? v.as_dict() : eng::Dict();
}

/// The item record of a backpack slot, or an empty record.
eng::Dict backpack_item(const Player& p, int64_t slot) {
    // Bindings use -1 for an unknown slot, and a stored slot may lie past the end of the backpack;
    // both come back as an empty record.
    if (slot < 0 || slot >= p.inventory.size()) return {};
    const eng::Var& v = p.inventory[slot];
    return v.is_dict() ? v.as_dict() : eng::Dict();
}

/// One entry of an outside list as the panel keeps it, or null.
eng::Var normalized_binding(const eng::Var& raw, const Player* p) {
    // Anything malformed becomes an unbound slot rather than an error, so lists from outside need
    // no checks before they are passed in.
    if (!raw.is_dict()) return nullptr;
    const eng::Dict d = raw.as_dict();
    const std::string kind = eng::text(d, "kind");
    if (kind == "item") {
        const int64_t slot = eng::whole(d, "slot", -1);
        std::string type = eng::text(d, "type");
        // A record that names only a slot learns its type from what lies there now, so that the
        // item can still be found after it moves.
        if (type.empty() && p) type = eng::text(backpack_item(*p, slot), "type");
        // Either a slot or a type is enough to keep the binding: {slot: -1, type: "x"} stays and
        // is searched for by type, while {slot: -1} with no type is dropped.
        if (slot < 0 && type.empty()) return nullptr;
        return eng::Dict{{"kind", "item"}, {"slot", slot}, {"type", type}};
    }
    if (kind == "skill") {
        const std::string id = eng::text(d, "id");
        if (id.empty()) return nullptr;
        return eng::Dict{{"kind", "skill"}, {"id", id}};
    }
    return nullptr;
}

// Shared by the drop handlers and by the highlight in _process, so the slots light up for the same
// kinds of drag that they accept.
bool droppable_kind(const eng::Var& data) {
    if (!data.is_dict()) return false;
    const std::string kind = eng::text(data.as_dict(), "source_kind");
    return kind == "inventory" || kind == "skill";
}

}  // namespace

// ---- what the panel asks of the player ------------------------------------------------------------

namespace {

double item_cooldown_left(const Player& p, const std::string& type) { return p.item_cooldown_left(type); }
void use_item(Player& p, int64_t slot) { p.use_potion(slot); }
void cast(Player& p, const std::string& id) { p.cast_skill(id); }
void attack(Player& p) { p.request_attack(); }
// Called from _drop_data alone: a binding applied through apply_external_bindings does not count
// as the quest action.
void report_bind(Player& p) { p.notify_quest_action("bind_quick"); }

}  // namespace

// ---- the panel --------------------------------------------------------------------------------------

ActionButtons::ActionButtons() : eng::ui::Control(NODE_NAME) {
    // _process treats Ignore as the panel being closed to input and then lets go of held presses.
    mouse_filter = eng::ui::MouseFilter::Stop;
    // Gives every slot index an entry from the start, which binding_at relies on.
    _quick_bindings.resize(QUICK_COUNT);
}

void ActionButtons::register_quick_actions() {
    eng::InputMap& map = eng::InputMap::instance();
    for (int k = 1; k <= QUICK_COUNT; ++k) {
        const std::string action = action_name(k);
        // An action that already exists keeps the keys it has; this also makes repeated calls
        // harmless.
        if (map.has_action(action)) continue;
        map.add_action(action);
        // SDL's digit key codes are consecutive, so SDLK_0 + 3 is SDLK_3. This holds for keys 1 to
        // 9 only.
        map.action_add_key(action, SDLK_0 + k);
    }
}

void ActionButtons::_ready() {
    eng::ui::Control::_ready();
    if (eng::ui::GuiService* gui = eng::ui::GuiService::of(this)) {
        gui->canvas_resized.connect([this](glm::vec2) { _layout(); }, this);
        // Over the bag and the skills the panel shows for a drag: at once, so that a drag
        // that ends before the next frame still finds the slots.
        gui->drag_started.connect([this](const eng::Var&) {
            if (Player* p = player.get()) p->_update_ui_stack();
        }, this);
    }
    // The player has to be set before the panel becomes ready: these connections are made nowhere
    // else here, and without them bag and skill changes would not reach the panel.
    if (Player* p = player.get()) {
        p->inventory_changed.connect([this] { redraw(); }, this);
        p->skill_repo_changed.connect([this] { _on_skill_repo_changed(); }, this);
    }
    _layout();
}

// Works in canvas coordinates first, then returns the panel's box on the canvas and the disc
// centres relative to that box. It reads the player's offset from the settings on each call, so a
// changed offset shows at the next _layout.
ActionButtons::Geometry ActionButtons::geometry(glm::vec2 screen) {
    Geometry g;
    const glm::dvec2 a = glm::dvec2(screen) - glm::dvec2(ATTACK_INSET) +
                         glm::dvec2(settings::action_offset_x(), settings::action_offset_y());
    const glm::dvec2 to_centre = glm::dvec2(screen) * 0.5 - a;
    // The inner arc is centred on the direction from the attack button to the middle of the
    // screen, so it keeps facing inwards when the offset moves the button. The outer arc has a
    // fixed centre angle instead.
    const double base = std::atan2(to_centre.y, to_centre.x);
    std::array<glm::dvec2, QUICK_COUNT> centres;
    for (int i = 0; i < INNER_COUNT; ++i) {
        // The fraction runs from -0.5 to 0.5 along the arc: with five discs and a 120 degree
        // spread the angles would be -60, -30, 0, 30 and 60 degrees around the base. It needs at
        // least two discs, as one would divide by zero.
        const double ang = base + (double(i) / (INNER_COUNT - 1) - 0.5) * INNER_SPREAD_DEG * DEG;
        centres[size_t(i)] = a + double(INNER_RING_DIST) * glm::dvec2(std::cos(ang), std::sin(ang));
    }
    for (int j = 0; j < OUTER_COUNT; ++j) {
        const double ang = (OUTER_CENTER_DEG + (double(j) / (OUTER_COUNT - 1) - 0.5) * OUTER_SPREAD_DEG) * DEG;
        centres[size_t(INNER_COUNT + j)] = a + double(OUTER_RING_DIST) * glm::dvec2(std::cos(ang), std::sin(ang));
    }
    // Grows a box around the attack disc and every quick disc, so that the panel covers all that
    // it draws and can be pressed on.
    glm::dvec2 lo = a - double(ATTACK_RADIUS), hi = a + double(ATTACK_RADIUS);
    for (int i = 0; i < QUICK_COUNT; ++i) {
        lo = glm::min(lo, centres[size_t(i)] - double(quick_radius(i)));
        hi = glm::max(hi, centres[size_t(i)] + double(quick_radius(i)));
    }
    lo -= double(BOX_MARGIN);
    hi += double(BOX_MARGIN);
    glm::dvec2 shift(0.0);
    for (int axis = 0; axis < 2; ++axis) {
        // Pushes the box back inside the screen on each axis. With a pad of 10 on a 1000 wide
        // canvas, a right edge at 1005 gives a shift of 990 - 1005 = -15. When a box overruns both
        // sides, the far edge wins.
        const double far = double(screen[axis]) - EDGE_PAD;
        if (hi[axis] > far)
            shift[axis] = far - hi[axis];
        else if (lo[axis] < EDGE_PAD)
            shift[axis] = EDGE_PAD - lo[axis];
    }
    lo += shift;
    hi += shift;
    g.box = eng::ui::Rect2(glm::vec2(lo), glm::vec2(hi - lo));
    // lo already contains the shift, so adding the shift to the centre as well cancels it: the
    // discs keep their places within the box however far the box was pushed.
    g.attack = glm::vec2(a + shift - lo);
    for (int i = 0; i < QUICK_COUNT; ++i) g.quick[size_t(i)] = glm::vec2(centres[size_t(i)] + shift - lo);
    return g;
}

void ActionButtons::_layout() {
    eng::ui::GuiService* gui = eng::ui::GuiService::of(this);
    // Without a GUI service or a usable canvas size the old layout stays; a later canvas_resized
    // signal brings another try.
    if (!gui) return;
    const glm::vec2 screen = gui->canvas_size();
    if (screen.x <= 0 || screen.y <= 0) return;
    const Geometry g = geometry(screen);
    set_position(g.box.position);
    set_size(g.box.size);
    attack_center_ = g.attack;
    quick_centers_ = g.quick;
    redraw();
}

bool ActionButtons::_hit_attack(glm::vec2 local) const { return glm::distance(local, attack_center_) <= ATTACK_RADIUS; }

// Returns the first slot whose disc holds the point, or -1 for a point between the discs. Points
// are local to the panel, like the stored centres.
int ActionButtons::_hit_quick(glm::vec2 local) const {
    for (int i = 0; i < QUICK_COUNT; ++i)
        if (glm::distance(local, quick_centers_[size_t(i)]) <= quick_radius(i)) return i;
    return -1;
}

// The inverse of QUICK_KEY_ORDER, which lists the button for each key. If its first entry is 4,
// button 4 gives key 1; a button that is not listed gives 0.
int ActionButtons::_key_of_button(int button) {
    for (int k = 0; k < QUICK_COUNT; ++k)
        if (QUICK_KEY_ORDER[size_t(k)] == button) return k + 1;
    return 0;
}

// ---- bindings ---------------------------------------------------------------------------------------

std::string ActionButtons::bound_item_type(int i) const {
    // Unlike _resolve_quick_item_slot this only reads: the recorded type is enough to ask for a
    // cooldown, wherever the item lies.
    const eng::Dict b = binding_at(_quick_bindings, i);
    std::string type = eng::text(b, "type");
    if (type.empty())
        if (const Player* p = player.get()) type = eng::text(backpack_item(*p, eng::whole(b, "slot", -1)), "type");
    return type;
}

// Finds the backpack slot a binding means now. The stored slot is tried first, then the whole bag
// is searched by type: an item bound at slot 4 and since moved to slot 9 is found at 9. No result
// means that the item is gone or the slot is not an item binding.
std::optional<int64_t> ActionButtons::_resolve_quick_item_slot(int i) {
    const Player* p = player.get();
    eng::Dict b = binding_at(_quick_bindings, i);
    if (!p || eng::text(b, "kind") != "item") return std::nullopt;
    const int64_t hint = eng::whole(b, "slot", -1);
    const std::string type = eng::text(b, "type");
    // With no type to search for, the stored slot is the only clue, and whatever item lies there
    // is taken.
    if (type.empty()) {
        if (!backpack_item(*p, hint).empty()) return hint;
        return std::nullopt;
    }
    if (eng::text(backpack_item(*p, hint), "type") == type) return hint;
    for (int64_t s = 0; s < p->inventory.size(); ++s) {
        if (eng::text(backpack_item(*p, s), "type") != type) continue;
        // Syncs only when the item was found elsewhere, because drawing and click checks call this
        // often.
        if (s != hint) {
            b.set("slot", s);
            _sync_to_player();
        }
        return s;
    }
    return std::nullopt;
}

bool ActionButtons::_skill_mana_short(const std::string& skill_id) const {
    const Player* p = player.get();
    if (!p || skill_id.empty()) return false;
    const eng::Dict entry = skill_db::get_skill_entry(skill_id);
    // A skill without an entry has no known cost and so is never reported as short of mana.
    if (entry.empty()) return false;
    // A percentage cost asks only for some mana to be left. A flat cost needs the full amount: 30
    // mana is enough for a cost of 30, and 29 is not.
    if (eng::num(entry, "mana_cost_percent") > 0.0) return p->_mana <= 0.0;
    return p->_mana < eng::num(entry, "mana_cost");
}

bool ActionButtons::_quick_mana_short(int i) const {
    const eng::Dict b = binding_at(_quick_bindings, i);
    return eng::text(b, "kind") == "skill" && _skill_mana_short(eng::text(b, "id"));
}

// Decides whether a press may act at all: an item must still be in the bag and off cooldown, a
// skill must be affordable and off cooldown. Not const, because resolving an item may update its
// stored slot.
bool ActionButtons::_quick_clickable(int i) {
    const Player* p = player.get();
    if (!p || i < 0 || i >= QUICK_COUNT) return false;
    const eng::Dict b = binding_at(_quick_bindings, i);
    const std::string kind = eng::text(b, "kind");
    if (kind == "item") {
        const std::optional<int64_t> slot = _resolve_quick_item_slot(i);
        if (!slot) return false;
        return item_cooldown_left(*p, eng::text(backpack_item(*p, *slot), "type")) <= 0.0;
    }
    if (kind == "skill") {
        const std::string id = eng::text(b, "id");
        return !_skill_mana_short(id) && eng::num(p->_skill_cooldowns, id, 0.0) <= 0.0;
    }
    return false;
}

void ActionButtons::_use_quick(int i) {
    Player* p = player.get();
    if (!p) return;
    const eng::Dict b = binding_at(_quick_bindings, i);
    const std::string kind = eng::text(b, "kind");
    if (kind == "item") {
        const std::optional<int64_t> slot = _resolve_quick_item_slot(i);
        if (!slot) return;
        const std::string type = eng::text(backpack_item(*p, *slot), "type");
        // Only items whose equip slot is "consume" are used; other gear can be bound, but pressing
        // its slot does nothing to it.
        if (type.empty() || item_db::get_equip_slot(type) != "consume") return;
        use_item(*p, *slot);
    } else if (kind == "skill") {
        const std::string id = eng::text(b, "id");
        if (!id.empty()) cast(*p, id);
    }
}

void ActionButtons::_report_quick_blocked(int i) {
    // Only a lack of mana is explained to the player; a cooldown, an empty slot or a missing item
    // stays silent.
    if (Player* p = player.get(); p && _quick_mana_short(i)) p->_show_toast(MANA_SHORT_TOAST);
}

void ActionButtons::_flash_quick(int i) {
    // While a finger holds a slot, quick_pressed_ belongs to that finger, and a key press must not
    // move the highlight away from it.
    if (quick_finger_ >= 0) return;
    quick_pressed_ = i;
    key_flash_ = QUICK_KEY_FLASH;
    redraw();
}

// The keyboard's way into a slot. Unlike a touch, a key is refused outright while gameplay is
// locked or text is being typed, so digits entered in a text field do not fire skills.
bool ActionButtons::_trigger_quick(int i) {
    Player* p = player.get();
    if (!p || p->gameplay_locked() || p->text_input_active()) return false;
    if (!_quick_clickable(i)) {
        _report_quick_blocked(i);
        return false;
    }
    _use_quick(i);
    _flash_quick(i);
    return true;
}

void ActionButtons::_sync_to_player() {
    // Hands over a duplicate, so that the player's list is not the one this panel goes on editing.
    if (Player* p = player.get()) p->quick_bindings = _quick_bindings.duplicate(true);
}

void ActionButtons::apply_external_bindings(const eng::Array& list) {
    // An empty list leaves the current bindings alone. Otherwise the whole set is replaced:
    // entries past QUICK_COUNT are dropped, and slots the list does not reach end up unbound.
    if (list.size() == 0) return;
    eng::Array next;
    next.resize(QUICK_COUNT);
    for (int i = 0; i < QUICK_COUNT && i < list.size(); ++i) next[i] = normalized_binding(list[i], player.get());
    _quick_bindings = next;
    redraw();
}

// Unbinds skills the player no longer has. Item bindings are skipped, and without a change nothing
// is synced or redrawn.
void ActionButtons::_on_skill_repo_changed() {
    const Player* p = player.get();
    if (!p) return;
    const eng::Array repo = p->skill_repo();
    bool cleared = false;
    for (int i = 0; i < QUICK_COUNT; ++i) {
        const eng::Dict b = binding_at(_quick_bindings, i);
        if (eng::text(b, "kind") != "skill") continue;
        const eng::Var id(eng::text(b, "id"));
        bool known = false;
        for (int64_t r = 0; r < repo.size() && !known; ++r) known = repo[r] == id;
        if (known) continue;
        _quick_bindings[i] = nullptr;
        cleared = true;
    }
    if (!cleared) return;
    _sync_to_player();
    redraw();
}

// ---- drag and drop ------------------------------------------------------------------------------

bool ActionButtons::_can_drop_data(glm::vec2 pos, const eng::Var& data) {
    return droppable_kind(data) && _hit_quick(pos) >= 0;
}

void ActionButtons::_drop_data(glm::vec2 pos, const eng::Var& data) {
    const int i = _hit_quick(pos);
    if (i < 0 || !droppable_kind(data)) return;
    const eng::Dict d = data.as_dict();
    if (eng::text(d, "source_kind") == "inventory") {
        const int64_t slot = eng::whole(d, "source_index", -1);
        const Player* p = player.get();
        // The type is recorded at the moment of the drop, while the item is known to lie in the
        // slot, so that the binding can follow it later.
        const std::string type = p ? eng::text(backpack_item(*p, slot), "type") : std::string();
        _quick_bindings[i] = eng::Dict{{"kind", "item"}, {"slot", slot}, {"type", type}};
    } else {
        _quick_bindings[i] = eng::Dict{{"kind", "skill"}, {"id", eng::text(d, "skill_id")}};
    }
    _sync_to_player();
    if (Player* p = player.get()) report_bind(*p);
    redraw();
}

// ---- input ----------------------------------------------------------------------------------------

void ActionButtons::_gui_input(eng::InputEvent& event) {
    const eng::ui::PointerInfo pi = eng::ui::pointer_of(event);
    if (pi.action != eng::ui::PointerInfo::Action::Press && pi.action != eng::ui::PointerInfo::Action::Release) return;
    if (pi.button != 1) return;
    // A touch and the mouse copy of it are one press: the copy is not a second finger.
    if (event.kind == eng::InputEvent::Kind::MouseButton && static_cast<eng::MouseButtonEvent&>(event).emulated) return;
    // The mouse counts as finger 0, so both kinds of pointer share the same holding rules.
    const int finger = pi.touch() ? pi.finger : 0;
    const bool press = pi.action == eng::ui::PointerInfo::Action::Press;
    // The release of a finger the panel does not hold (the joystick's, lifted over the panel)
    // goes on to its owner.
    if (!press && finger != attack_finger_ && finger != quick_finger_) return;
    // Accepted before any disc is tested, so a press that lands between the discs also ends at
    // this panel.
    accept_event();
    _handle(finger, pi.position, press);
}

// Acts on the press; the release only frees the finger. Attack and quick slots hold separate
// fingers, so both can be down at once, but a second finger on the same group is ignored.
void ActionButtons::_handle(int finger, glm::vec2 local, bool pressed) {
    Player* p = player.get();
    if (!p) return;
    // A locked player still gets the pressed look, but the attack or slot use behind it is held
    // back.
    const bool locked = p->gameplay_locked();
    if (pressed) {
        if (_hit_attack(local)) {
            if (p->_cooldown > 0.0) return;
            if (attack_finger_ >= 0) return;
            attack_finger_ = finger;
            redraw();
            if (!locked) attack(*p);
            return;
        }
        const int i = _hit_quick(local);
        if (i < 0) return;
        if (!_quick_clickable(i)) {
            _report_quick_blocked(i);
            return;
        }
        if (quick_finger_ >= 0) return;
        quick_finger_ = finger;
        quick_pressed_ = i;
        // The finger takes the highlight over from any running key flash.
        key_flash_ = 0.0;
        redraw();
        if (!locked) _use_quick(i);
        return;
    }
    if (finger == attack_finger_) {
        attack_finger_ = -1;
        redraw();
    } else if (finger == quick_finger_) {
        quick_finger_ = -1;
        quick_pressed_ = -1;
        redraw();
    }
}

void ActionButtons::clear_presses() {
    // The early return lets callers use this freely without causing needless redraws.
    if (attack_finger_ < 0 && quick_finger_ < 0 && quick_pressed_ < 0) return;
    attack_finger_ = quick_finger_ = quick_pressed_ = -1;
    key_flash_ = 0.0;
    redraw();
}

void ActionButtons::_poll_quick_keys() {
    if (!tree()) return;
    const eng::InputMap& map = eng::InputMap::instance();
    const eng::InputState& input = eng::InputState::of(*tree());
    for (int k = 1; k <= QUICK_COUNT; ++k) {
        const std::string action = action_name(k);
        if (!map.has_action(action) || !input.is_action_just_pressed(action)) continue;
        _trigger_quick(QUICK_KEY_ORDER[size_t(k - 1)]);
        // One key per frame: the lowest digit pressed wins, even when its slot turns out to be
        // blocked.
        return;
    }
}

// ---- per frame --------------------------------------------------------------------------------------

bool ActionButtons::anything_cooling() const {
    const Player* p = player.get();
    if (!p) return false;
    if (p->_cooldown > COOLING_EPS) return true;
    for (int i = 0; i < QUICK_COUNT; ++i) {
        const eng::Dict b = binding_at(_quick_bindings, i);
        const std::string kind = eng::text(b, "kind");
        if (kind == "skill" && eng::num(p->_skill_cooldowns, eng::text(b, "id"), 0.0) > COOLING_EPS) return true;
        if (kind == "item") {
            const std::string type = bound_item_type(i);
            if (!type.empty() && item_cooldown_left(*p, type) > COOLING_EPS) return true;
        }
    }
    return false;
}

std::string ActionButtons::current_mana_signature() const {
    // One character per slot, '1' where mana is short. _process compares it with the last one, so
    // mana that changes without crossing a skill's cost causes no redraw.
    std::string sig(QUICK_COUNT, '0');
    for (int i = 0; i < QUICK_COUNT; ++i)
        if (_quick_mana_short(i)) sig[size_t(i)] = '1';
    return sig;
}

void ActionButtons::_process(double delta) {
    eng::ui::GuiService* gui = eng::ui::GuiService::of(this);
    const bool droppable = gui && gui->is_drag_under_way() && droppable_kind(gui->drag_data());
    if (droppable != drag_droppable_) {
        drag_droppable_ = droppable;
        redraw();
    }
    // A hidden panel, or one that lets pointer input through, never hears the release of a
    // finger that held a disc: its highlight goes with it.
    const bool taking_input = is_visible_in_tree() && mouse_filter != eng::ui::MouseFilter::Ignore;
    // Acts only on the change from open to closed, not on every frame the panel stays hidden. It
    // comes before the player check, so presses are let go even without a player.
    if (!taking_input && was_taking_input_) clear_presses();
    was_taking_input_ = taking_input;

    if (!player) return;
    _poll_quick_keys();
    if (key_flash_ > 0.0) {
        key_flash_ -= delta;
        if (key_flash_ <= 0.0) {
            key_flash_ = 0.0;
            // A finger that has taken a slot meanwhile keeps its highlight; only its release
            // clears it.
            if (quick_finger_ < 0 && quick_pressed_ >= 0) {
                quick_pressed_ = -1;
                redraw();
            }
        }
    }
    const bool cooling = anything_cooling();
    if (std::string sig = current_mana_signature(); sig != mana_sig_) {
        mana_sig_ = std::move(sig);
        redraw();
    }
    // The extra redraw on the frame after cooling ends wipes away the last sliver of the wedge.
    if (cooling || was_cooling_) redraw();
    was_cooling_ = cooling;
}

// ---- drawing --------------------------------------------------------------------------------------

void ActionButtons::redraw() {
    // Counts requests for a redraw, not frames actually drawn.
    ++redraws_;
    queue_redraw();
}

eng::ui::TexturePtr circle_masked(const eng::ui::Texture& source) {
    const std::vector<uint8_t>* px = source.pixels();
    const int w = source.width(), h = source.height();
    // Needs four bytes per pixel with alpha last; a texture with no pixels or too few of them
    // gives null.
    if (!px || w <= 0 || h <= 0 || px->size() < size_t(w) * size_t(h) * 4) return nullptr;
    std::vector<uint8_t> out(*px);
    const double r = std::min(w, h) / 2.0;
    const glm::dvec2 c(w / 2.0, h / 2.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Measured from the pixel's middle. In a 64 by 64 image, pixel (63, 32) is about 31.5
            // from the centre with a radius of 32, so its alpha is scaled by about 0.5 / 1.5, and
            // 255 becomes 84. This fade over 1.5 pixels keeps the rim from looking jagged.
            const double d = glm::distance(glm::dvec2(x + 0.5, y + 0.5), c);
            uint8_t& a = out[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3];
            if (d >= r)
                a = 0;
            else if (d > r - 1.5)
                a = uint8_t(std::lround(a * (r - d) / 1.5));
        }
    return std::make_shared<eng::ui::ImageTexture>(w, h, std::move(out));
}

const eng::ui::TexturePtr& ActionButtons::icon(const std::string& key, const std::string& path) {
    // The function returns a reference, so the "no picture" answer has to outlive the call.
    static const eng::ui::TexturePtr none;
    if (auto it = icons_.find(key); it != icons_.end()) return it->second;
    // A failed load is not remembered: the next redraw tries again.
    const std::shared_ptr<eng::ui::ImageTexture> image = hud_images::load(path);
    if (!image) return none;
    eng::ui::TexturePtr masked = circle_masked(*image);
    if (!masked) return none;
    return icons_.emplace(key, std::move(masked)).first->second;
}

// Shades the part of the cooldown still to run. A ratio of 0.25 covers the quarter from -90 to 0
// degrees. Ratios outside 0 to 1 are clamped, and nearly full ones become a plain circle.
void ActionButtons::draw_wedge(eng::ui::Canvas& canvas, glm::vec2 centre, float radius, double ratio) const {
    ratio = std::clamp(ratio, 0.0, 1.0);
    if (ratio <= 0.001) return;
    if (ratio >= 0.999) {
        canvas.draw_circle(centre, radius, COLOR_COOLDOWN);
        return;
    }
    const float start = float(-PI / 2);
    canvas.draw_fan(centre, radius, start, start + float(ratio * 2 * PI), COLOR_COOLDOWN, WEDGE_STEPS);
}

// Drawing also looks after the bindings: resolving an item may update its stored slot, and an item
// that has left the bag is unbound here.
void ActionButtons::draw_slot(eng::ui::Canvas& canvas, int i) {
    Player* p = player.get();
    const glm::vec2 c = quick_centers_[size_t(i)];
    const float r = quick_radius(i);
    const eng::Dict b = binding_at(_quick_bindings, i);
    const std::string kind = eng::text(b, "kind");
    eng::ui::Color fill = COLOR_REST;
    if (quick_pressed_ == i)
        fill = COLOR_PRESSED;
    else if (kind == "item")
        fill = COLOR_ITEM;
    else if (kind == "skill")
        fill = COLOR_SKILL;
    canvas.draw_circle(c, r, fill);
    if (drag_droppable_)
        canvas.draw_circle(c, r, COLOR_DRAG_TARGET, false, 3.0f);
    else
        canvas.draw_circle(c, r, COLOR_OUTLINE, false, 2.0f);

    bool empty = kind != "item" && kind != "skill";
    if (kind == "skill") {
        const std::string id = eng::text(b, "id");
        const float side = 2 * (r - 4);
        // The "skill:" prefix keeps a skill and an item type of the same name from sharing one
        // cached icon.
        if (const eng::ui::TexturePtr& tex = icon("skill:" + id, skill_db::get_skill_icon(id)))
            canvas.draw_texture_rect(tex, eng::ui::Rect2(c - side / 2, glm::vec2(side)));
        // Lack of mana covers the whole disc and takes the place of the cooldown wedge, since the
        // skill cannot be used either way.
        if (_skill_mana_short(id)) {
            draw_wedge(canvas, c, r, 1.0);
        } else if (const double cd = eng::num(skill_db::get_skill_entry(id), "cooldown"); cd > 0.0 && p) {
            draw_wedge(canvas, c, r, eng::num(p->_skill_cooldowns, id, 0.0) / cd);
        }
    } else if (kind == "item" && p) {
        // Reached only with a player: without one the bag cannot be searched, and the binding must
        // not be mistaken for a lost item.
        const std::optional<int64_t> slot = _resolve_quick_item_slot(i);
        if (slot) {
            const eng::Dict item = backpack_item(*p, *slot);
            const std::string type = eng::text(item, "type");
            const float side = 2 * (r - 5);
            if (const eng::ui::TexturePtr& tex = icon(type, item_db::get_equip_icon(type)))
                canvas.draw_texture_rect(tex, eng::ui::Rect2(c - side / 2, glm::vec2(side)));
            if (const double use_cd = item_db::get_use_cooldown(type); use_cd > 0.0)
                draw_wedge(canvas, c, r, item_cooldown_left(*p, type) / use_cd);
            // A missing count reads as 1, and single items show no number.
            if (const int64_t count = eng::whole(item, "count", 1); count > 1)
                draw_centered(canvas, c + glm::vec2(0.5f, 0.55f) * r, std::to_string(count), COUNT_FONT, COLOR_LABEL);
        } else {
            // The item is gone: the binding does not wait for it to come back.
            _quick_bindings[i] = nullptr;
            _sync_to_player();
            empty = true;
        }
    }
    if (empty) draw_centered(canvas, c, EMPTY_TEXT, EMPTY_FONT, COLOR_EMPTY);
    if (SHOW_KEY_HINT) {
        // The hint grows with its disc: a radius of 40 gives a font size of 16.
        const int size = int(std::floor(0.4f * r));
        const glm::vec2 at = c + glm::vec2(-0.58f, -0.6f) * r;
        const std::string key = std::to_string(_key_of_button(i));
        // The shadow goes first, one pixel down and to the right, so that the digit lies on top of
        // it.
        draw_centered(canvas, at + glm::vec2(1, 1), key, size, COLOR_KEY_SHADOW);
        draw_centered(canvas, at, key, size, COLOR_KEY);
    }
}

void ActionButtons::_draw(eng::ui::Canvas& canvas) {
    canvas.draw_circle(attack_center_, ATTACK_RADIUS, attack_finger_ >= 0 ? COLOR_PRESSED : COLOR_REST);
    canvas.draw_circle(attack_center_, ATTACK_RADIUS, COLOR_OUTLINE, false, 2.0f);
    draw_centered(canvas, attack_center_, ATTACK_TEXT, ATTACK_FONT, COLOR_LABEL);
    // The check for a positive attack_cooldown also guards the division below.
    if (const Player* p = player.get(); p && p->attack_cooldown > 0.0)
        draw_wedge(canvas, attack_center_, ATTACK_RADIUS, p->_cooldown / p->attack_cooldown);
    for (int i = 0; i < QUICK_COUNT; ++i) draw_slot(canvas, i);
}

}  // namespace game
