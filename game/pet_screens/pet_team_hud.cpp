// The pet team row of the HUD: rows rebuilt by their signature, values written every frame,
// the avatar's press, the recall toggle and the revive button.

#include "game/pet_screens/pet_team_hud.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/input_event.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture.h"
#include "engine/ui/texture_rect.h"
#include "game/base/action_button_style.h"
#include "game/base/hp_display.h"
#include "game/combat/level_system.h"
#include "game/hud/hud_images.h"
#include "game/pet_screens/pet_detail_ui.h"
#include "game/pets/pet.h"
#include "game/pets/pet_db.h"
#include "game/player/player.h"

namespace game {

using namespace eng::ui;

namespace {

/// An avatar that opens the detail window on a left press (a touch arrives as one).
class PetAvatar : public TextureRect {
public:
    PetAvatar(Player* owner, std::string uid) : TextureRect("Avatar"), owner_(owner), uid_(std::move(uid)) {}

protected:
    // Only a press of button 1 is consumed; releases, other buttons and other events return before
    // accept_event(). The press is accepted even when the player is gone, but then it opens
    // nothing.
    void _gui_input(eng::InputEvent& event) override {
        const auto* press = dynamic_cast<const eng::MouseButtonEvent*>(&event);
        if (!press || press->button != 1 || !press->pressed) return;
        accept_event();
        if (Player* p = owner_.get(); p && !uid_.empty()) p->open_pet_detail(uid_);
    }

private:
    // Looked up and tested at each press, because the avatar does not own the player and may
    // outlive it.
    eng::NodeRef<Player> owner_;
    std::string uid_;
};

// The pieces of a bar ignore the pointer, so they cannot catch presses meant for the HUD's
// controls. Without a border the width passed is 0 and the border colour has no effect.
Panel* bar_panel(Control& parent, const char* name, Color fill, bool border) {
    auto* panel = parent.make_child<Panel>(name);
    panel->add_theme_stylebox_override("panel", make_flat_style(fill, PetTeamHud::BAR_RADIUS, border ? 1 : 0,
                                                                 PetTeamHud::COLOR_BORDER));
    panel->mouse_filter = MouseFilter::Ignore;
    return panel;
}

// Focus is switched off so that pressing a row button does not pull the keyboard away from the
// game.
Button* row_button(Control& parent, const char* name, const char* caption) {
    auto* b = parent.make_child<Button>(name, caption);
    apply_action_button_style(*b);
    b->set_custom_minimum_size({PetTeamHud::BTN_W, PetTeamHud::BTN_H});
    b->add_theme_font_size_override("font_size", PetTeamHud::FONT_BTN);
    b->focus_mode = FocusMode::None;
    return b;
}

// A node queued for deletion still has a valid pointer but counts as gone here, so its last values
// are not read as those of a pet on the field.
bool live(const eng::Node* n) { return n && !n->is_queued_for_deletion(); }

}  // namespace

PetTeamHud::PetTeamHud() : eng::ui::Control(NAME) {}

// Builds the fixed frame once; the rows come later from _rebuild(). Until rows_ is set, _process()
// returns early.
void PetTeamHud::_ready() {
    eng::ui::Control::_ready();
    mouse_filter = MouseFilter::Pass;
    set_position(Player::PET_TEAM_HUD_POS);
    auto* frame = make_child<PanelContainer>("Frame");
    auto style = make_flat_style(Color(0.04f, 0.05f, 0.08f, 0.45f), 8);
    style->set_content_margin_all(6);
    frame->add_theme_stylebox_override("panel", style);
    frame->mouse_filter = MouseFilter::Pass;
    rows_ = frame->make_child<VBoxContainer>("Rows");
    rows_->set_separation(6);
    rows_->mouse_filter = MouseFilter::Pass;
    // Stays hidden until _process() finds a filled slot and no open panel.
    hide();
}

// Joins uid, dead, recalled and level of each filled slot: a living, fielded pet "a" of level 5
// gives "a|0|0|5", and a second pet follows after a comma. Hit points, mana and experience are
// left out because they change constantly and _update_values() writes them into the existing rows.
// Without a player the result is "", the same as with no pets.
std::string PetTeamHud::_signature() const {
    const Player* p = player.get();
    if (!p) return "";
    std::string sig;
    for (int i = 0; i < 3 && i < p->pet_slot_count && i < p->pet_slots.size(); ++i) {
        const std::string uid = p->pet_slots[i].as_text();
        if (uid.empty()) continue;
        const eng::Dict e = p->pet_entry_by_uid(uid);
        if (!sig.empty()) sig += ",";
        sig += eng::format("%s|%d|%d|%d", uid, eng::flag(e, "dead") ? 1 : 0, p->is_pet_recalled(i) ? 1 : 0,
                           eng::whole(e, "level", 1));
    }
    return sig;
}

// A type without an icon path or file is cached as null, so rebuilding rows does not search for it
// again. The cache lives as long as the HUD and is not cleared by _rebuild().
std::shared_ptr<ImageTexture> PetTeamHud::avatar_of(const std::string& type) {
    if (const auto it = _tex_cache.find(type); it != _tex_cache.end()) return it->second;
    const std::string path = eng::text(pet_db::get_pet_entry(type), "icon");
    std::shared_ptr<ImageTexture> tex = !path.empty() && hud_images::exists(path) ? hud_images::load(path) : nullptr;
    _tex_cache[type] = tex;
    return tex;
}

PetTeamHud::Bar PetTeamHud::make_bar(Control& parent, const char* name, Color fill) {
    Bar bar;
    bar.box = parent.make_child<Control>(name);
    bar.box->set_custom_minimum_size({BAR_W, BAR_H});
    bar.box->mouse_filter = MouseFilter::Ignore;
    bar.bg = bar_panel(*bar.box, "Bg", COLOR_BG, true);
    bar.bg->set_size({BAR_W, BAR_H});
    bar.fill = bar_panel(*bar.box, "Fill", fill, false);
    bar.fill->set_position({BAR_PAD_X, BAR_PAD_Y});
    // Fill and overlay start with no width and an inner height of 19 - 2 * 3 = 13; _set_bar()
    // gives them their width later.
    bar.fill->set_size({0, BAR_H - 2 * BAR_PAD_Y});
    bar.overlay = bar_panel(*bar.box, "Overlay", COLOR_SHIELD, false);
    bar.overlay->set_position({BAR_PAD_X, BAR_PAD_Y});
    bar.overlay->set_size({0, BAR_H - 2 * BAR_PAD_Y});
    bar.overlay->hide();
    bar.text = bar.box->make_child<Label>("Text");
    bar.text->set_size({BAR_W, BAR_H});
    bar.text->set_horizontal_alignment(HAlign::Center);
    bar.text->set_vertical_alignment(VAlign::Center);
    bar.text->set_font_size(FONT_BAR);
    bar.text->set_font_color(C_TEXT);
    bar.text->mouse_filter = MouseFilter::Ignore;
    return bar;
}

// Discards the old rows and the _members that point into them together, since a Member holds raw
// pointers to widgets of its row. Without a player both stay empty.
void PetTeamHud::_rebuild() {
    discard_children(*rows_, *this);
    _members.clear();
    Player* p = player.get();
    if (!p) return;
    for (int slot = 0; slot < 3 && slot < p->pet_slot_count && slot < p->pet_slots.size(); ++slot) {
        const std::string uid = p->pet_slots[slot].as_text();
        if (uid.empty()) continue;
        const eng::Dict e = p->pet_entry_by_uid(uid);
        // A slot whose uid has no roster entry gets no row, so a position in _members need not
        // equal the slot number; that is why each Member stores its slot.
        if (e.empty()) continue;
        Member m;
        m.slot = slot;
        m.uid = uid;
        m.type = eng::text(e, "type");
        auto* row = rows_->make_child<HBoxContainer>("Row" + std::to_string(slot));
        row->set_separation(8);
        row->mouse_filter = MouseFilter::Pass;
        m.row = row;
        auto* avatar = row->add_child(std::make_unique<PetAvatar>(p, uid));
        avatar->set_custom_minimum_size({AVATAR, AVATAR});
        avatar->expand_mode = ExpandMode::IgnoreSize;
        avatar->stretch_mode = StretchMode::KeepAspectCentered;
        avatar->mouse_filter = MouseFilter::Stop;
        avatar->tooltip_text = "点击查看宠物详情";
        avatar->set_texture(avatar_of(m.type));
        m.avatar = avatar;
        auto* info = row->make_child<VBoxContainer>("Info");
        info->set_separation(2);
        info->mouse_filter = MouseFilter::Ignore;
        m.name = info->make_child<Label>("Name");
        m.name->set_font_size(FONT_NAME);
        m.name->mouse_filter = MouseFilter::Ignore;
        m.hp = make_bar(*info, "Hp", COLOR_HP);
        m.mana = make_bar(*info, "Mana", COLOR_MANA);
        m.exp = make_bar(*info, "Exp", COLOR_EXP);
        auto* actions = row->make_child<VBoxContainer>("Actions");
        actions->alignment = BoxAlignment::Center;
        actions->mouse_filter = MouseFilter::Pass;
        m.toggle = row_button(*actions, "Toggle", "召回");
        // Reads the recalled state at the moment of the press, not when the row was built. The row
        // is not touched here: a changed state alters the signature, and the next shown frame
        // redraws it.
        m.toggle->pressed.connect(
            [this, slot] {
                if (Player* body = player.get()) body->set_pet_recalled(slot, !body->is_pet_recalled(slot));
            },
            this);
        m.revive = row_button(*actions, "Revive", "复活");
        m.revive->tooltip_text = "消耗 1 瓶「宠物复活药水」复活";
        m.revive->pressed.connect(
            [this, uid] {
                if (Player* body = player.get()) body->revive_pet(uid, false);
            },
            this);
        _members.push_back(m);
    }
}

// The inner width is 200 - 2 * 4 = 192, so a ratio of 0.5 draws a fill of 96. Ratios are clamped
// to 0..1, and NaN or infinity counts as 0.
void PetTeamHud::_set_bar(Bar& bar, double ratio, const std::string& text, double shield_ratio) {
    const float W = BAR_W - 2 * BAR_PAD_X;
    const double r = std::isfinite(ratio) ? std::clamp(ratio, 0.0, 1.0) : 0.0;
    bar.fill->set_size({W * float(r), BAR_H - 2 * BAR_PAD_Y});
    bar.text->set_text(text);
    // Reset before the early return below, otherwise a shield that has run out would leave its
    // last overlay on the bar.
    bar.overlay->hide();
    bar.overlay->set_size({0, BAR_H - 2 * BAR_PAD_Y});
    const double s = std::isfinite(shield_ratio) ? std::clamp(shield_ratio, 0.0, 1.0) : 0.0;
    if (s <= 0.0) return;
    // The shield follows the fill and is pushed back at the right end. With r 0.5 and s 0.25 it
    // covers 0.5 to 0.75, starting at x 100 with width 48. With r 0.9 and s 0.3 it covers 0.7 to
    // 1.0, over the end of the fill.
    const double right = std::min(1.0, r + s);
    const double w = std::min(s, right);
    bar.overlay->set_position({BAR_PAD_X + W * float(right - w), BAR_PAD_Y});
    bar.overlay->set_size({W * float(w), BAR_H - 2 * BAR_PAD_Y});
    bar.overlay->show();
}

// Takes each pet's numbers from its body on the field if there is one, otherwise from the roster
// entry, then writes them into the widgets made by _rebuild().
void PetTeamHud::_update_values() {
    Player* p = player.get();
    if (!p) return;
    for (Member& m : _members) {
        const eng::Dict e = p->pet_entry_by_uid(m.uid);
        const bool dead = eng::flag(e, "dead");
        const bool recalled = p->is_pet_recalled(m.slot);
        Pet* body = m.slot < int(p->_active_pets.size()) ? dynamic_cast<Pet*>(p->_active_pets[size_t(m.slot)].get()) : nullptr;
        if (!live(body)) body = nullptr;
        m.pet = eng::NodeRef<>(body);
        double hp_max, hp, shield, mana_max, mana, exp, next;
        if (body) {
            // A maximum of at least 1 keeps the divisions below defined.
            hp_max = std::max(1.0, body->_total_max_hp());
            hp = std::clamp(body->_hp, 0.0, hp_max);
            shield = std::max(0.0, body->_shield);
            mana_max = std::max(1.0, body->_total_max_mana());
            mana = std::clamp(body->_mana, 0.0, mana_max);
            exp = double(std::max<int64_t>(0, body->get_exp()));
            next = double(std::max<int64_t>(0, body->get_exp_to_next()));
        } else {
            // Without a body, a missing "hp" reads as full health, while a dead pet shows 0
            // whatever its entry holds.
            hp_max = std::max(1.0, eng::num(pet_db::display_stats(e), "hp", 1.0));
            hp = dead ? 0.0 : std::clamp(eng::num(e, "hp", hp_max), 0.0, hp_max);
            shield = 0.0;
            // Mana is not read from the entry, so a pet without a body shows an empty bar reading
            // "0/1".
            mana = 0.0;
            mana_max = 1.0;
            exp = double(std::max<int64_t>(0, eng::whole(e, "exp", 0)));
            next = double(level_system::exp_to_next(int(std::max<int64_t>(1, eng::whole(e, "level", 1)))));
        }
        const double h = hp / hp_max;
        const std::string hp_text =
            shield > 0.0 ? eng::format("%d(%d)/%d", ui_widgets::hp_display(hp), ui_widgets::hp_display(shield),
                                       ui_widgets::hp_display(hp_max))
                         : eng::format("%d/%d", ui_widgets::hp_display(hp), ui_widgets::hp_display(hp_max));
        // Health and shield are both divided by hp_max, so they share one scale: 60 with a shield
        // of 30 out of 120 gives 0.5 and 0.25.
        _set_bar(m.hp, h, hp_text, shield / hp_max);
        _set_bar(m.mana, mana / mana_max, eng::format("%d/%d", int64_t(std::llround(mana)), int64_t(std::llround(mana_max))));
        // A requirement of 0 gives an empty bar instead of a division by zero. Experience above
        // the requirement fills the bar, while the text still shows the real numbers.
        _set_bar(m.exp, next > 0.0 ? exp / std::max(1.0, next) : 0.0,
                 eng::format("%d/%d", int64_t(exp), int64_t(next)));
        const bool grey = dead || recalled;
        m.avatar->modulate = grey ? Color(0.5f, 0.5f, 0.5f, 0.85f) : Color(1, 1, 1, 1);
        // Dead takes precedence over recalled, in the suffix here and in the colour below.
        m.name->set_text(eng::format("Lv%d %s%s", eng::whole(e, "level", 1), pet_db::card_name(e, 6),
                                     dead ? "（亡）" : recalled ? "（召）" : ""));
        m.name->set_font_color(dead ? C_DEAD : recalled ? C_RECALL : C_NAME);
        m.toggle->set_text(recalled ? "召出" : "召回");
        m.toggle->tooltip_text = recalled ? "召出：让它回到场上" : "召回：临时收回（仍留在出战栏）";
        m.toggle->set_disabled(dead);
        m.revive->set_visible(dead);
        // Tested on every update, so the button follows the potion entering or leaving the bag
        // without a row rebuild.
        m.revive->set_disabled(!(dead && p->_has_item_type(PET_REVIVE_POTION)));
    }
}

// Visibility is settled first. While hidden, the signature is not compared, so roster changes made
// meanwhile cause one rebuild when the row appears again.
void PetTeamHud::_process(double delta) {
    eng::ui::Control::_process(delta);
    Player* p = player.get();
    if (!p || !rows_) return;
    bool any = false;
    for (int i = 0; i < 3 && i < p->pet_slots.size(); ++i) any = any || !p->pet_slots[i].as_text().empty();
    const bool shown = any && !p->panel_open();
    if (shown != is_visible()) set_visible(shown);
    if (!shown) return;
    // The rebuild has to come before _update_values(), because new rows have no names, numbers or
    // revive state yet.
    if (const std::string sig = _signature(); sig != _sig) {
        _sig = sig;
        _rebuild();
    }
    _update_values();
    // Measured last, since texts and the visibility of the revive button change the minimum size.
    set_size(get_combined_minimum_size());
}

}  // namespace game
