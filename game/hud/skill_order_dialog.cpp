/*
 * Shows a player's ordered list of automatic skills beside a pool of those not yet listed, and
 * edits the list by drag and drop. The skill_order functions hold the rules on plain data; the
 * cells turn drags into records and hand drops to the dialog. An edit reads the current config,
 * changes the list and writes it through screen_, after which rebuild replaces the whole card.
 * Cells therefore never update themselves: they show the state at their construction and are
 * thrown away after a change. The player may be absent, so it is fetched and checked anew in each
 * operation.
 */
#include "game/hud/skill_order_dialog.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture_rect.h"
#include "game/combat/passive_skills.h"
#include "game/combat/skill_db.h"
#include "game/hud/action_buttons.h"
#include "game/hud/auto_combat.h"
#include "game/hud/auto_combat_ui.h"
#include "game/hud/hud_images.h"
#include "game/hud/ui_widgets.h"
#include "game/player/player.h"

namespace game {

namespace {

constexpr float PAD = 18;
constexpr float GAP = 12;
constexpr float POOL_STEP = 96;
constexpr float POOL_SPACING = 8;
constexpr int MIN_POOL_COLUMNS = 3;
constexpr int MAX_POOL_COLUMNS = 5;
constexpr float PREVIEW_SIZE = 48;
constexpr float PREVIEW_ALPHA = 0.7f;
constexpr float REMOVE_SIZE = 24;
constexpr int TITLE_FONT = 22;
constexpr int HEADING_FONT = 17;
constexpr int TEXT_FONT = 14;
constexpr eng::ui::Color CARD_FILL{0.1f, 0.12f, 0.16f, 0.98f};
constexpr eng::ui::Color CARD_BORDER{0.45f, 0.55f, 0.72f, 1.0f};
constexpr eng::ui::Color TITLE_COLOR{1.0f, 0.85f, 0.4f, 1.0f};
constexpr eng::ui::Color HEADING_COLOR{0.55f, 0.8f, 1.0f, 1.0f};
constexpr eng::ui::Color TEXT_COLOR{0.94f, 0.95f, 0.97f, 1.0f};
constexpr eng::ui::Color HINT_COLOR{0.66f, 0.7f, 0.76f, 1.0f};
constexpr eng::ui::Color SCROLL_LOCK_COLOR{1.0f, 0.82f, 0.36f, 1.0f};
constexpr eng::ui::Color LEVEL_LOCK_COLOR{0.58f, 0.6f, 0.64f, 1.0f};
constexpr eng::ui::Color ROW_OPEN{0.16f, 0.19f, 0.25f, 1.0f};
constexpr eng::ui::Color ROW_CLOSED{0.07f, 0.08f, 0.1f, 1.0f};
constexpr eng::ui::Color DISC_OPEN{0.22f, 0.27f, 0.36f, 1.0f};
constexpr eng::ui::Color DISC_CLOSED{0.12f, 0.13f, 0.16f, 1.0f};
constexpr eng::ui::Color DISC_RIM{0.55f, 0.65f, 0.82f, 1.0f};
constexpr eng::ui::Color NUMBER_COLOR{0.75f, 0.8f, 0.88f, 1.0f};
constexpr eng::ui::Color DROP_TARGET_COLOR{1.0f, 0.85f, 0.3f, 1.0f};

// Marks a drag record as belonging to this dialog; dragged_skill treats a record of another kind
// as carrying no skill, so drags from elsewhere are refused.
constexpr const char* DRAG_KIND = "skill";
constexpr const char* FROM_POOL = "pool";
constexpr const char* FROM_SLOT = "slot";

bool is_active_skill(const std::string& id) {
    // An empty id, an id without an entry and a passive skill all give false, so none of them is
    // offered in the pool.
    if (id.empty()) return false;
    const eng::Dict entry = skill_db::get_skill_entry(id);
    return !entry.empty() && !passive_skills::is_passive(entry);
}

using ui_widgets::add_label;

eng::ui::Label* add_wrapped(eng::ui::Control& parent, const char* name, std::string text) {
    auto* label = add_label(parent, name, std::move(text), TEXT_FONT, HINT_COLOR);
    label->set_autowrap_mode(eng::ui::AutowrapMode::Word);
    // Filling the column gives the label its width, which decides where the words wrap.
    label->set_h_size_flags(eng::ui::SIZE_EXPAND_FILL);
    return label;
}

eng::ui::TextureRect* add_icon(eng::ui::Control& parent, eng::ui::TexturePtr texture, float size) {
    auto* icon = parent.make_child<eng::ui::TextureRect>("Icon", std::move(texture));
    // The icon takes the size given here rather than the texture's own. It ignores the mouse so
    // that a press on the picture reaches the cell, which starts the drag.
    icon->expand_mode = eng::ui::ExpandMode::IgnoreSize;
    icon->stretch_mode = eng::ui::StretchMode::KeepAspectCentered;
    icon->set_size({size, size});
    icon->mouse_filter = eng::ui::MouseFilter::Ignore;
    return icon;
}

/// The cells keep presses for their drags; the wheel over one still scrolls its column.
void scroll_column(eng::ui::Control& cell, eng::InputEvent& e) {
    if (e.kind != eng::InputEvent::Kind::MouseWheel) return;
    // Walks up to the nearest scroll container and stops there, so an outer one would not move as
    // well. A positive wheel delta lowers the offset, which scrolls towards the top.
    for (eng::ui::Control* c = cell.parent_control(); c; c = c->parent_control())
        if (auto* column = dynamic_cast<eng::ui::ScrollContainer*>(c)) {
            const float dy = static_cast<eng::MouseWheelEvent&>(e).delta.y;
            column->set_v_scroll(column->get_v_scroll() - dy * eng::ui::ScrollContainer::WHEEL_STEP_PX);
            return;
        }
}

}  // namespace

// ---- the list's rules ---------------------------------------------------------------------------

namespace skill_order {

eng::Var drag_record(const std::string& skill_id, const char* from) {
    return eng::Dict{{"kind", DRAG_KIND}, {"skill_id", skill_id}, {"from", from}};
}

std::string dragged_skill(const eng::Var& record) {
    if (!record.is_dict()) return {};
    const eng::Dict d = record.as_dict();
    if (eng::text(d, "kind") != DRAG_KIND) return {};
    return eng::text(d, "skill_id");
}

bool from_slot(const eng::Var& record) {
    // dragged_skill comes first because it also proves that the record is a dictionary, which the
    // second test relies on.
    return !dragged_skill(record).empty() && eng::text(record.as_dict(), "from") == FROM_SLOT;
}

// Translates a slot number into an index of the stored list, which has no gaps for locked slots.
// With slots 0, 1 and 3 open, slot 3 maps to 2, and locked slot 2 has no position.
std::optional<int> compact_position(const Player& player, int slot) {
    if (!player.is_auto_skill_slot_unlocked(slot)) return std::nullopt;
    int position = 0;
    for (int i = 0; i < slot; ++i)
        if (player.is_auto_skill_slot_unlocked(i)) ++position;
    return position;
}

// Works on its own copy of the list. A skill from the pool takes the place of the one it lands on:
// X dropped on position 1 of [A, B] gives [A, X], and B, no longer listed, shows up in the pool
// again.
std::vector<std::string> after_drop(std::vector<std::string> order, const std::string& skill, int position,
                                    int open_slots) {
    if (skill.empty()) return order;
    const auto listed = std::find(order.begin(), order.end(), skill);
    const std::optional<int> src = listed == order.end() ? std::nullopt : std::optional<int>(int(listed - order.begin()));
    std::string occupant;
    // The occupant stays empty when a skill is dropped on its own place or past the end of the
    // list. Past the end the skill is appended: X dropped on position 3 of [A] gives [A, X], so no
    // gap arises.
    if (position >= 0 && position < int(order.size()) && position != src) occupant = order[size_t(position)];
    if (src) order.erase(order.begin() + *src);
    if (!occupant.empty()) order.erase(std::find(order.begin(), order.end(), occupant));
    order.insert(position < int(order.size()) ? order.begin() + position : order.end(), skill);
    // Slot to slot swaps the two; from the pool the occupant goes back to the pool.
    if (!occupant.empty() && src) order.insert(*src < int(order.size()) ? order.begin() + *src : order.end(), occupant);
    // Trims from the end if the list is longer than the number of open slots, as it can be when it
    // was stored with more slots open. A negative count is treated as 0.
    if (int(order.size()) > open_slots) order.resize(size_t(std::max(0, open_slots)));
    return order;
}

std::vector<std::string> order_of(const eng::Dict& config) {
    std::vector<std::string> out;
    for (const eng::Var& v : eng::array_of(config, "skill_order")) out.push_back(v.as_text());
    return out;
}

std::vector<std::string> pool_of(const eng::Array& repository, const std::vector<std::string>& order) {
    std::vector<std::string> out;
    for (const eng::Var& v : repository) {
        const std::string id = v.as_text();
        // Keeps the repository's order and leaves out what is already in the list, so a skill is
        // never offered and listed at once. The last test drops repeated ids.
        if (!is_active_skill(id) || std::find(order.begin(), order.end(), id) != order.end() ||
            std::find(out.begin(), out.end(), id) != out.end())
            continue;
        out.push_back(id);
    }
    return out;
}

int pool_columns(float dialog_w) {
    const int fit = int(std::floor((dialog_w - SkillOrderDialog::RIGHT_MIN_W + POOL_SPACING) / POOL_STEP));
    // However narrow or wide the dialog is, the grid gets 3 to 5 columns: a fit of 1 becomes 3, a
    // fit of 7 becomes 5.
    return std::clamp(fit, MIN_POOL_COLUMNS, MAX_POOL_COLUMNS);
}

}  // namespace skill_order

// ---- the slot cell -----------------------------------------------------------------------------

SlotCell::SlotCell(SkillOrderDialog& dialog, int index)
    : eng::ui::Control(eng::format("SlotCell%d", index)), dialog_(dialog), index_(index) {
    set_custom_minimum_size({0, ROW_H});
    set_h_size_flags(eng::ui::SIZE_EXPAND_FILL);
    mouse_filter = eng::ui::MouseFilter::Stop;
    const Player* p = dialog.player();
    // Without a player the cell stays closed and empty, which also makes it refuse drags and
    // drops.
    if (!p) return;
    open_ = p->is_auto_skill_slot_unlocked(index);
    position_ = skill_order::compact_position(*p, index);
    const std::vector<std::string> order = skill_order::order_of(p->get_auto_combat_config());
    // The list may be shorter than the number of open slots; the open slots past its end stay
    // empty.
    if (position_ && *position_ < int(order.size())) skill_ = order[size_t(*position_)];

    // The round slot sits in the row's middle; the text or the icon is laid over it.
    if (!skill_.empty()) {
        auto* icon = add_icon(*this, dialog.icon(skill_), DISC - 8);
        // Both side anchors sit at the middle, so the icon stays centred when the column stretches
        // the row. The 8 and 4 leave a margin of 4 inside the disc.
        icon->set_anchor(eng::ui::SIDE_LEFT, 0.5f);
        icon->set_anchor(eng::ui::SIDE_RIGHT, 0.5f);
        icon->set_offset(eng::ui::SIDE_LEFT, -(DISC - 8) / 2);
        icon->set_offset(eng::ui::SIDE_RIGHT, (DISC - 8) / 2);
        icon->set_offset(eng::ui::SIDE_TOP, (ROW_H - DISC) / 2 + 4);
        icon->set_offset(eng::ui::SIDE_BOTTOM, (ROW_H + DISC) / 2 - 4);
        icon->tooltip_text = skill_db::get_skill_name(skill_);
        remove_ = make_child<eng::ui::Button>("RemoveSlotButton", "×");
        remove_->tooltip_text = "卸下该技能";
        remove_->focus_mode = eng::ui::FocusMode::None;
        remove_->set_font_size(16);
        remove_->add_theme_stylebox_override("normal", eng::ui::make_flat_style({0.55f, 0.16f, 0.16f, 0.95f}, REMOVE_SIZE / 2));
        remove_->add_theme_stylebox_override("hover", eng::ui::make_flat_style({0.75f, 0.22f, 0.22f, 1.0f}, REMOVE_SIZE / 2));
        remove_->add_theme_stylebox_override("pressed", eng::ui::make_flat_style({0.85f, 0.3f, 0.3f, 1.0f}, REMOVE_SIZE / 2));
        // Both side anchors sit at the right edge: with a size of 24 the button spans from 28 to 4
        // pixels left of it, whatever the row's width.
        remove_->set_anchor(eng::ui::SIDE_LEFT, 1.0f);
        remove_->set_anchor(eng::ui::SIDE_RIGHT, 1.0f);
        remove_->set_offset(eng::ui::SIDE_LEFT, -REMOVE_SIZE - 4);
        remove_->set_offset(eng::ui::SIDE_RIGHT, -4);
        remove_->set_offset(eng::ui::SIDE_TOP, 4);
        remove_->set_offset(eng::ui::SIDE_BOTTOM, 4 + REMOVE_SIZE);
        // The handler carries its own copy of the id and a pointer to the dialog, so it needs
        // nothing from the cell, which the rebuild it sets off discards.
        const std::string id = skill_;
        SkillOrderDialog* owner = &dialog;
        remove_->pressed.connect([owner, id] { owner->remove_skill(id); }, this);
        return;
    }
    // A slot that a scroll opens is gold, one that a level opens grey.
    const eng::ui::Color color = open_                                          ? TEXT_COLOR
                                 : p->auto_skill_slot_level_require(index) > 0 ? LEVEL_LOCK_COLOR
                                                                                : SCROLL_LOCK_COLOR;
    text_ = add_label(*this, "SlotText", slot_text(), TEXT_FONT, color);
    text_->set_full_rect();
    text_->set_horizontal_alignment(eng::ui::HAlign::Center);
    text_->set_vertical_alignment(eng::ui::VAlign::Center);
}

std::string SlotCell::slot_text() const {
    if (!skill_.empty()) return {};
    if (open_) return "拖入技能";
    const Player* p = dialog_.player();
    const int level = p ? p->auto_skill_slot_level_require(index_) : 0;
    // A required level of 30 gives the text for level 30; 0 means that no level opens the slot,
    // and the general locked text is used.
    return level > 0 ? eng::format("%d级解锁", level) : "未解锁";
}

eng::Var SlotCell::_get_drag_data(glm::vec2) {
    // An empty slot hands over an empty record, in which dragged_skill finds no skill.
    if (!open_ || skill_.empty()) return {};
    set_drag_preview(dialog_.make_preview(skill_));
    return skill_order::drag_record(skill_, FROM_SLOT);
}

// Accepts skills from the pool and from other slots alike; a locked slot takes neither.
bool SlotCell::_can_drop_data(glm::vec2, const eng::Var& data) { return open_ && !skill_order::dragged_skill(data).empty(); }

// Passes the slot number, not position_, and leaves the translation to the dialog, which uses the
// player's state at the moment of the drop.
void SlotCell::_drop_data(glm::vec2, const eng::Var& data) { dialog_.drop_on_slot(index_, skill_order::dragged_skill(data)); }

void SlotCell::_gui_input(eng::InputEvent& e) { scroll_column(*this, e); }

void SlotCell::_draw(eng::ui::Canvas& canvas) {
    const glm::vec2 size = get_size();
    const float corners[4] = {8, 8, 8, 8};
    canvas.draw_rounded_rect({{0, 0}, size}, corners, open_ ? ROW_OPEN : ROW_CLOSED);
    canvas.draw_string({10, size.y / 2 + 6}, std::to_string(index_ + 1), TEXT_FONT, NUMBER_COLOR);
    const glm::vec2 centre{size.x / 2, size.y / 2};
    canvas.draw_circle(centre, DISC / 2, DISC_RIM);
    canvas.draw_circle(centre, DISC / 2 - 2, open_ ? DISC_OPEN : DISC_CLOSED);
    // An open slot under a dialog drag is outlined as a drop target.
    const eng::ui::GuiService* gui = eng::ui::GuiService::of(this);
    // The drag is looked up while drawing, so the outline appears or vanishes only with a redraw;
    // redraw_slots asks for one when a drag starts or ends.
    if (open_ && gui && gui->is_drag_under_way() && !skill_order::dragged_skill(gui->drag_data()).empty())
        canvas.draw_arc(centre, DISC / 2 + 2, 0, 6.2832f, 48, DROP_TARGET_COLOR, 2);
}

// ---- the pool cell -----------------------------------------------------------------------------

PoolCell::PoolCell(SkillOrderDialog& dialog, std::string skill_id)
    : eng::ui::Control("PoolCell_" + skill_id), dialog_(dialog), skill_(std::move(skill_id)) {
    // The base class and its name are built before the id is moved into skill_, so the name still
    // gets the full id. From here on the parameter may be empty and skill_ must be used.
    set_custom_minimum_size({CELL_W, CELL_H});
    mouse_filter = eng::ui::MouseFilter::Stop;
    tooltip_text = skill_db::get_skill_name(skill_);
    auto* icon = add_icon(*this, dialog.icon(skill_), ICON);
    icon->set_position({(CELL_W - ICON) / 2, 4});
    auto* name = add_label(*this, "Name", skill_db::get_skill_name(skill_), TEXT_FONT, TEXT_COLOR);
    name->set_position({0, ICON + 10});
    name->set_size({CELL_W, CELL_H - ICON - 10});
    name->set_horizontal_alignment(eng::ui::HAlign::Center);
    // A name too long for the cell is cut with an ellipsis; the tooltip set above keeps it in
    // full.
    name->set_text_overrun_behavior(eng::ui::OverrunBehavior::Ellipsis);
    name->set_clip_text(true);
}

eng::Var PoolCell::_get_drag_data(glm::vec2) {
    set_drag_preview(dialog_.make_preview(skill_));
    return skill_order::drag_record(skill_, FROM_POOL);
}

void PoolCell::_gui_input(eng::InputEvent& e) { scroll_column(*this, e); }

// A slot's skill dropped anywhere on the pool leaves the list, on a cell as well.
bool PoolCell::_can_drop_data(glm::vec2, const eng::Var& data) { return skill_order::from_slot(data); }

void PoolCell::_drop_data(glm::vec2, const eng::Var& data) { dialog_.remove_skill(skill_order::dragged_skill(data)); }

// ---- the dialog --------------------------------------------------------------------------------

SkillOrderDialog::SkillOrderDialog(AutoCombatUI& screen) : eng::ui::Control(NAME), screen_(screen) {
    // Covers the screen and stops the mouse, so clicks beside the card do not reach the controls
    // beneath.
    set_full_rect();
    mouse_filter = eng::ui::MouseFilter::Stop;
}

void SkillOrderDialog::_ready() {
    eng::ui::Control::_ready();
    // The mask is made once and before the first card, so it lies under the cards; rebuild leaves
    // it alone.
    auto* mask = make_child<eng::ui::ColorRect>("Mask", eng::ui::Color(0, 0, 0, MASK_ALPHA));
    mask->set_full_rect();
    if (eng::ui::GuiService* gui = eng::ui::GuiService::of(this)) {
        // The card's sizes and positions are computed from the canvas, so a resize needs a full
        // rebuild.
        gui->canvas_resized.connect([this](glm::vec2) { rebuild(); }, this);
        // Open slots outline themselves while a skill is dragged.
        gui->drag_started.connect([this](const eng::Var&) { redraw_slots(); }, this);
        gui->drag_ended.connect([this](bool) { redraw_slots(); }, this);
    }
    rebuild();
}

void SkillOrderDialog::redraw_slots() {
    for (SlotCell* cell : slots_) cell->queue_redraw();
}

Player* SkillOrderDialog::player() const { return screen_.player.get(); }

float SkillOrderDialog::card_width() const {
    const eng::ui::GuiService* gui = eng::ui::GuiService::of(this);
    const float view_w = gui ? gui->canvas_size().x : 1280.0f;
    return std::clamp(view_w - AutoCombatUI::VIEW_MARGIN_W, CARD_MIN_W, CARD_MAX_W);
}

// The grid is missing when there is no player or nothing to offer, and the count is then 0.
int SkillOrderDialog::pool_column_count() const { return pool_grid_ ? pool_grid_->get_columns() : 0; }

void SkillOrderDialog::rebuild() {
    // The old card may be the one whose cell is handing over a drop right now: it goes at
    // the end of the frame, hidden at once.
    if (card_) {
        card_->hide();
        card_->queue_free();
    }
    // These pointers refer to children of the old card. They are cleared before the player check,
    // so that none outlives the card even when no new one is built.
    card_ = nullptr;
    pool_area_ = nullptr;
    pool_grid_ = nullptr;
    clear_ = done_ = nullptr;
    slots_.clear();
    pool_.clear();
    Player* p = player();
    if (!p) return;
    // Counts the cards really built; write_order and clear_list compare it to learn whether a
    // write has already led to a rebuild.
    ++builds_;

    const eng::ui::GuiService* gui = eng::ui::GuiService::of(this);
    const glm::vec2 view = gui ? gui->canvas_size() : glm::vec2(1280, 720);
    const float w = card_width();
    const float h = std::max(CARD_MIN_H, view.y - AutoCombatUI::VIEW_MARGIN_W);

    auto* card = make_child<eng::ui::Panel>("Card");
    card_ = card;
    card->add_theme_stylebox_override("panel", eng::ui::make_flat_style(CARD_FILL, 10, 2, CARD_BORDER));
    card->set_size({w, h});
    // When the minimum height exceeds the canvas, the y position turns negative and the card
    // overhangs equally above and below, give or take the rounding.
    card->set_position({std::floor((view.x - w) / 2), std::floor((view.y - h) / 2)});

    auto* title = add_label(*card, "Title", TITLE, TITLE_FONT, TITLE_COLOR);
    title->set_position({PAD, PAD});
    title->set_size({w - 2 * PAD - 100, 40});
    title->set_vertical_alignment(eng::ui::VAlign::Center);
    done_ = card->make_child<eng::ui::Button>("DoneButton", "完成");
    ui_widgets::apply_action_button_style(*done_);
    done_->focus_mode = eng::ui::FocusMode::None;
    done_->set_position({w - PAD - 90, PAD});
    done_->set_size({90, 40});
    AutoCombatUI* screen = &screen_;
    done_->pressed.connect([screen] { screen->close_skill_order(); }, card);

    const eng::Dict config = p->get_auto_combat_config();
    const std::vector<std::string> order = skill_order::order_of(config);
    const float columns_top = PAD + 40 + GAP;
    // The columns start at 18 + 40 + 12 = 70 and end PAD above the card's lower edge, so they are
    // h - 88 high unless the minimum is larger.
    const float columns_h = std::max(COLUMN_MIN_H, h - columns_top - PAD);
    const float inner_w = w - 2 * PAD - GAP;
    // A quarter goes to the rotation and the rest to the pool: for w = 900, inner_w is 852 and the
    // split is 213 to 639, as long as neither minimum is larger.
    const float left_w = std::max(LEFT_MIN_W, std::floor(inner_w / 4));
    const float right_w = std::max(RIGHT_MIN_W, inner_w - left_w);

    // Left: the rotation, slot 0 at the top.
    auto* left = card->make_child<eng::ui::ScrollContainer>("RotationColumn");
    left->horizontal_scroll_mode = eng::ui::ScrollMode::Disabled;
    left->set_position({PAD, columns_top});
    left->set_size({left_w, columns_h});
    auto* rotation = left->make_child<eng::ui::VBoxContainer>("Rotation");
    rotation->set_h_size_flags(eng::ui::SIZE_EXPAND_FILL);
    rotation->set_separation(6);
    add_label(*rotation, "RotationHeading", "自动释放列表（按从上到下顺序释放）", HEADING_FONT, HEADING_COLOR)
        ->set_autowrap_mode(eng::ui::AutowrapMode::Word);
    add_wrapped(*rotation, "RotationHint",
                eng::format("最多 %d 个，已开放 %d 个。", p->auto_skill_slot_max(), p->auto_skill_slots_unlocked()));
    // Locked slots get a cell too, so the index in slots_ equals the slot number, as slot()
    // expects. The tree owns the cells; slots_ just points at them.
    for (int i = 0; i < p->auto_skill_slot_max(); ++i) slots_.push_back(rotation->add_child(std::make_unique<SlotCell>(*this, i)));
    clear_ = rotation->make_child<eng::ui::Button>("ClearListButton", "清空列表");
    ui_widgets::apply_action_button_style(*clear_);
    clear_->focus_mode = eng::ui::FocusMode::None;
    clear_->set_disabled(order.empty());
    SkillOrderDialog* self = this;
    clear_->pressed.connect([self] { self->clear_list(); }, card);

    // Right: the pool; a slot's skill dropped anywhere here leaves the list.
    auto* right = card->make_child<eng::ui::ScrollContainer>("PoolColumn");
    right->horizontal_scroll_mode = eng::ui::ScrollMode::Disabled;
    right->set_position({PAD + left_w + GAP, columns_top});
    right->set_size({right_w, columns_h});
    // Takes records that come from a slot; a pool skill let go over the pool is refused, as it has
    // nothing to leave. The cells repeat this rule because they lie on top of this area.
    right->can_drop_fn = [](glm::vec2, const eng::Var& data) { return skill_order::from_slot(data); };
    right->drop_fn = [self](glm::vec2, const eng::Var& data) { self->remove_skill(skill_order::dragged_skill(data)); };
    pool_area_ = right;
    auto* pool_box = right->make_child<eng::ui::VBoxContainer>("Pool");
    pool_box->set_h_size_flags(eng::ui::SIZE_EXPAND_FILL);
    pool_box->set_separation(8);
    add_label(*pool_box, "PoolHeading", "主动技能", HEADING_FONT, HEADING_COLOR);
    add_wrapped(*pool_box, "PoolHint", "拖动技能到左侧释放槽；拖回此处可移除。已填入的技能不会出现在列表中。");
    // Uses the same list as the slots on the left, so a skill removed there appears here with the
    // next rebuild.
    const std::vector<std::string> offered = skill_order::pool_of(p->skill_repo(), order);
    if (offered.empty()) {
        add_wrapped(*pool_box, "EmptyPoolHint", "没有更多可添加的主动技能。");
    } else {
        pool_grid_ = pool_box->make_child<eng::ui::GridContainer>("PoolGrid", skill_order::pool_columns(w));
        pool_grid_->add_theme_constant_override("h_separation", int(POOL_SPACING));
        pool_grid_->add_theme_constant_override("v_separation", int(POOL_SPACING));
        for (const std::string& id : offered) pool_.push_back(pool_grid_->add_child(std::make_unique<PoolCell>(*this, id)));
    }
}

SlotCell* SkillOrderDialog::slot(int index) const {
    return index >= 0 && index < int(slots_.size()) ? slots_[size_t(index)] : nullptr;
}

std::vector<PoolCell*> SkillOrderDialog::pool_cells() const { return pool_; }

PoolCell* SkillOrderDialog::pool_cell(const std::string& skill_id) const {
    // A skill that is in the rotation has no pool cell, so the result is null for it as for an
    // unknown id.
    for (PoolCell* c : pool_)
        if (c->skill() == skill_id) return c;
    return nullptr;
}

void SkillOrderDialog::write_order(const std::vector<std::string>& order) {
    Player* p = player();
    if (!p) return;
    // Starts from the player's current config and replaces one key, so that the other settings are
    // written back unchanged.
    eng::Dict config = p->get_auto_combat_config();
    eng::Array list;
    for (const std::string& id : order) list.push_back(id);
    config.set("skill_order", list);
    // Must be read before the write, because the rebuild can happen inside write_config.
    const int before = builds_;
    screen_.write_config(config);
    // The write reaches the visible screen's sync, which rebuilds; otherwise rebuild here.
    if (builds_ == before) rebuild();
}

void SkillOrderDialog::drop_on_slot(int index, const std::string& skill) {
    Player* p = player();
    if (!p || skill.empty()) return;
    const std::optional<int> position = skill_order::compact_position(*p, index);
    // A locked slot has no position, so the drop changes nothing and no config is written.
    if (!position) return;
    write_order(skill_order::after_drop(skill_order::order_of(p->get_auto_combat_config()), skill, *position,
                                        p->auto_skill_slots_unlocked()));
}

void SkillOrderDialog::remove_skill(const std::string& skill) {
    Player* p = player();
    if (!p || skill.empty()) return;
    std::vector<std::string> order = skill_order::order_of(p->get_auto_combat_config());
    // Removes repeated entries as well. The skills after it move up: [A, B, C] without B is [A,
    // C], and C now shows one open slot higher.
    std::erase(order, skill);
    write_order(order);
}

void SkillOrderDialog::clear_list() {
    Player* p = player();
    if (!p) return;
    eng::Dict config = p->get_auto_combat_config();
    config.set("skill_order", eng::Array{});
    const int before = builds_;
    screen_.write_config(config);
    // Besides the stored list, the running controller's rotation is cleared; a controller of
    // another type, or none, is passed over. This comes after the write, so the config is already
    // empty by then.
    if (auto* controller = dynamic_cast<AutoCombat*>(p->_auto_controller.get())) controller->clear_rotation();
    if (builds_ == before) rebuild();
}

std::unique_ptr<eng::ui::Control> SkillOrderDialog::make_preview(const std::string& skill) const {
    auto preview = std::make_unique<eng::ui::TextureRect>("SkillDragPreview", icon(skill));
    preview->expand_mode = eng::ui::ExpandMode::IgnoreSize;
    preview->stretch_mode = eng::ui::StretchMode::KeepAspectCentered;
    preview->set_size({PREVIEW_SIZE, PREVIEW_SIZE});
    // Shifts the 48-pixel picture by -24 both ways, so that its centre and not its corner lies at
    // the preview's origin.
    preview->set_position({-PREVIEW_SIZE / 2, -PREVIEW_SIZE / 2});
    preview->modulate.a = PREVIEW_ALPHA;
    return preview;
}

eng::ui::TexturePtr SkillOrderDialog::icon(const std::string& skill) const {
    // Pictures are cached by skill id, and a hit returns before loading or masking. A failed load
    // is stored as null, so it counts as a hit too.
    if (auto it = icons_.find(skill); it != icons_.end()) return it->second;
    const std::shared_ptr<eng::ui::ImageTexture> image = hud_images::load(skill_db::get_skill_icon(skill));
    eng::ui::TexturePtr masked = image ? circle_masked(*image) : nullptr;
    // Kept for the dialog's life, blank ones too: every rebuild shows the same pictures.
    icons_.emplace(skill, masked);
    return masked;
}

}  // namespace game
