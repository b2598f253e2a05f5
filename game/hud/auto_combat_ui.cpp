/*
 * Builds the settings card once, then carries values both ways between its widgets and the
 * player's config. `sync_ui` fills the widgets from a config copy. A user's change goes through
 * `on_flag` or `on_threshold`, which take a fresh copy, set one key and hand it to `write_config`.
 * That raises `dirty_`, which `close` turns into a save. While `syncing_` is set those two
 * handlers do nothing, and `fit` lays the card out again after a sync or a canvas resize.
 */
#include "game/hud/auto_combat_ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/range.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture_rect.h"
#include "game/hud/skill_order_dialog.h"
#include "game/hud/ui_widgets.h"
#include "game/player/player.h"

namespace game {

namespace {

constexpr float PAD = 20;
constexpr float HEADER_GAP = 10;
constexpr int TITLE_FONT = 24;
constexpr int HEADING_FONT = 20;
constexpr int TEXT_FONT = 17;
constexpr int TIP_FONT = 14;
constexpr float SLIDER_W = 260;
constexpr float VALUE_W = 56;
constexpr eng::ui::Color CARD_FILL{0.1f, 0.12f, 0.16f, 0.97f};
constexpr eng::ui::Color CARD_BORDER{0.45f, 0.55f, 0.72f, 1.0f};
constexpr eng::ui::Color TITLE_COLOR{1.0f, 0.85f, 0.4f, 1.0f};
constexpr eng::ui::Color HEADING_COLOR{0.55f, 0.8f, 1.0f, 1.0f};
constexpr eng::ui::Color TEXT_COLOR{0.94f, 0.95f, 0.97f, 1.0f};
constexpr eng::ui::Color TIP_COLOR{0.66f, 0.7f, 0.76f, 1.0f};
constexpr eng::ui::Color ON_COLOR{0.42f, 0.87f, 0.5f, 1.0f};
constexpr eng::ui::Color OFF_COLOR{1.0f, 0.55f, 0.5f, 1.0f};

constexpr const char* HINT_MASTER =
    "总开关由 HUD 血条右侧的“自动：关/开”按钮控制；这里决定开启后具体执行哪些行为。手动移动会临时接管角色，松手后自动继续。";
constexpr const char* HINT_POTION = "药品有冷却时间，冷却中或背包没有对应药水时不会消耗；数值按当前值占上限的比例判断。";
constexpr const char* HINT_SAFETY = "安全规则：自动索敌、普攻、箭矢和自动技能均不会把 human（人类）种族作为攻击目标。";

struct FlagRow {
    const char* text;
    const char* tip;
};
/// Texts of the switches, in the order of `FLAG_KEYS`.
constexpr std::array<FlagRow, 4> FLAG_ROWS = {{
    {"自动普攻", "追击目标并使用当前武器普攻"},
    {"自动技能", "开启后按技能释放列表循环释放技能"},
    {"自动巡逻", "无目标时复用 NPC 巡逻逻辑，在开启位置附近随机走动"},
    {"自动喝药", "生命/魔法低于下方设定比例时，自动使用背包内红蓝药"},
}};

// Wrapping needs the expand flag as well: the label then takes the column's width, which is what
// its text is broken against.
eng::ui::Label* add_label(eng::ui::Control& parent, const char* name, std::string text, int font, eng::ui::Color color,
                          bool wrap = false) {
    auto* label = ui_widgets::add_label(parent, name, std::move(text), font, color);
    if (wrap) {
        label->set_autowrap_mode(eng::ui::AutowrapMode::Word);
        label->set_h_size_flags(eng::ui::SIZE_EXPAND_FILL);
    }
    return label;
}

// Rounds to the nearest whole number, so 39.6 reads "40%".
std::string percent_text(double value) { return eng::format("%d%%", int(std::lround(value))); }

// The finite check comes before the clamp because NaN would pass through `std::clamp` unchanged.
// The range matches the sliders': 0 becomes 1, 250 becomes 100, and NaN becomes the fallback.
double clamped_threshold(const eng::Dict& config, const char* key, double fallback) {
    const double v = eng::num(config, key, fallback);
    return std::clamp(std::isfinite(v) ? v : fallback, 1.0, 100.0);
}

}  // namespace

AutoCombatUI::AutoCombatUI() : eng::ui::Control(NAME) {
    set_full_rect();
    mouse_filter = eng::ui::MouseFilter::Stop;
}

// The lower limit is applied last and so wins over the margin: a view 1280 wide gives 640, 600
// gives 552, and 320 gives 300 rather than 272.
float AutoCombatUI::card_width(float view_w) { return std::max(CARD_MIN_W, std::min(CARD_MAX_W, view_w - VIEW_MARGIN_W)); }

// The floor applies to the room, not to the result, so short content is not stretched. At a view
// height of 720 the room is 572: content of 900 is shown at 572, content of 200 at 200. At 360 the
// room is 260, not 212.
float AutoCombatUI::scroll_height(float content_h, float view_h) {
    const float room = std::max(SCROLL_MIN_H, view_h - VIEW_MARGIN_H);
    return std::min(content_h, room);
}

void AutoCombatUI::_ready() {
    eng::ui::Control::_ready();
    // A second `_ready` must not build again, or every child and signal connection would be
    // doubled.
    if (built_) return;
    built_ = true;
    build();
    if (eng::ui::GuiService* gui = eng::ui::GuiService::of(this))
        gui->canvas_resized.connect([this](glm::vec2) { fit(); }, this);
    if (Player* p = player.get())
        p->skill_repo_changed.connect(
            [this] {
                // A hidden screen can skip this, since `open_panel` runs the full `sync_ui`.
                if (!is_visible_in_tree()) return;
                refresh_lines();
                if (SkillOrderDialog* d = skill_order_dialog()) d->rebuild();
            },
            this);
    fit();
}

// Reads nothing from the player: the texts and slider values set here are placeholders until
// `sync_ui` runs. Sizes that depend on the view are left to `fit`.
void AutoCombatUI::build() {
    // The dimmed backdrop keeps presses from the game behind the card.
    auto* backdrop = make_child<eng::ui::ColorRect>("Backdrop", eng::ui::Color(0, 0, 0, BACKDROP_ALPHA));
    backdrop->set_full_rect();

    card_ = make_child<eng::ui::Panel>("Card");
    card_->add_theme_stylebox_override("panel", eng::ui::make_flat_style(CARD_FILL, 10, 2, CARD_BORDER));
    card_->mouse_filter = eng::ui::MouseFilter::Stop;

    title_ = add_label(*card_, "Title", TITLE, TITLE_FONT, TITLE_COLOR);
    // Sized for the widest card; `fit` narrows it to the real width.
    title_->set_position({PAD, PAD});
    title_->set_size({CARD_MAX_W - 2 * PAD - ui_widgets::CLOSE_SIZE, ui_widgets::CLOSE_SIZE});
    title_->set_vertical_alignment(eng::ui::VAlign::Center);
    close_ = card_->add_child(ui_widgets::make_close_button());
    close_->pressed.connect([this] { close(); }, this);

    scroll_ = card_->make_child<eng::ui::ScrollContainer>("Scroll");
    scroll_->horizontal_scroll_mode = eng::ui::ScrollMode::Disabled;
    scroll_->vertical_scroll_mode = eng::ui::ScrollMode::Auto;
    content_ = scroll_->make_child<eng::ui::VBoxContainer>("Content");
    content_->set_h_size_flags(eng::ui::SIZE_EXPAND_FILL);
    content_->set_separation(8);

    status_ = add_label(*content_, "StatusLine", "自动功能当前：关闭", TEXT_FONT, OFF_COLOR);
    add_label(*content_, "EntriesHeading", "自动条目", HEADING_FONT, HEADING_COLOR);
    add_label(*content_, "MasterHint", HINT_MASTER, TIP_FONT, TIP_COLOR, true);

    // Switch, text and key are matched by index alone, so `FLAG_KEYS` and `FLAG_ROWS` must keep
    // the same order and length.
    for (size_t i = 0; i < FLAG_KEYS.size(); ++i) {
        const std::string_view key = FLAG_KEYS[i];
        // The heading goes in before the switch, so the potion switch opens its own section, with
        // the hint and both threshold rows below it.
        if (key == "auto_potion") {
            add_label(*content_, "PotionHeading", "自动喝药", HEADING_FONT, HEADING_COLOR);
        }
        auto* sw = content_->make_child<eng::ui::CheckBox>(eng::format("Switch_%s", std::string(key).c_str()),
                                                           FLAG_ROWS[i].text, true);
        sw->set_font_size(TEXT_FONT);
        sw->focus_mode = eng::ui::FocusMode::None;
        sw->alignment = eng::ui::HAlign::Left;
        // `key` can be captured as a view because it points at a string literal in `FLAG_KEYS`,
        // which outlives the screen.
        sw->toggled.connect([this, key](bool on) { on_flag(key, on); }, this);
        switches_[i] = sw;
        add_label(*content_, "Tip", FLAG_ROWS[i].tip, TIP_FONT, TIP_COLOR, true);
        if (key == "auto_skill") {
            auto* row = content_->make_child<eng::ui::HBoxContainer>("SkillConfigRow");
            row->set_separation(12);
            auto* open = row->make_child<eng::ui::Button>("SkillConfigButton", SKILL_CONFIG_TEXT);
            ui_widgets::apply_action_button_style(*open);
            open->set_font_size(TEXT_FONT);
            open->focus_mode = eng::ui::FocusMode::None;
            open->pressed.connect([this] { open_skill_order(); }, this);
            summary_ = add_label(*row, "SkillSummary", "", TIP_FONT, TEXT_COLOR);
            summary_->set_v_size_flags(eng::ui::SIZE_SHRINK_CENTER);
        }
    }
    add_label(*content_, "PotionHint", HINT_POTION, TIP_FONT, TIP_COLOR, true);

    // Builds one threshold row and returns its slider and value label through the two reference
    // parameters, which are bound to members. `key` must be a literal, as the handler keeps only
    // the pointer.
    auto slider_row = [this](const char* name, const char* text, double initial, const char* key,
                             eng::ui::HSlider*& slider, eng::ui::Label*& value_label) {
        auto* row = content_->make_child<eng::ui::HBoxContainer>(name);
        row->set_separation(12);
        auto* caption = add_label(*row, "Caption", text, TEXT_FONT, TEXT_COLOR);
        caption->set_v_size_flags(eng::ui::SIZE_SHRINK_CENTER);
        slider = row->make_child<eng::ui::HSlider>("Slider");
        slider->set_min(1);
        slider->set_max(100);
        slider->set_step(1);
        slider->set_value_no_signal(initial);
        slider->focus_mode = eng::ui::FocusMode::None;
        slider->set_custom_minimum_size({SLIDER_W, 28});
        slider->set_h_size_flags(eng::ui::SIZE_EXPAND_FILL);
        slider->set_v_size_flags(eng::ui::SIZE_SHRINK_CENTER);
        value_label = add_label(*row, "Value", percent_text(initial), TEXT_FONT, TITLE_COLOR);
        value_label->set_custom_minimum_size({VALUE_W, 0});
        value_label->set_horizontal_alignment(eng::ui::HAlign::Right);
        value_label->set_v_size_flags(eng::ui::SIZE_SHRINK_CENTER);
        eng::ui::Label* shown = value_label;
        // Connected after the initial value is in place, so building a row writes no config.
        slider->value_changed.connect([this, key, shown](double v) { on_threshold(key, shown, v); }, this);
    };
    // The starting values 40 and 30 are also the fallbacks in `sync_ui`; change both places
    // together.
    slider_row("HpThresholdRow", "红药触发", 40.0, "hp_threshold", hp_slider_, hp_value_);
    slider_row("ManaThresholdRow", "蓝药触发", 30.0, "mana_threshold", mana_slider_, mana_value_);
    add_label(*content_, "SafetyHint", HINT_SAFETY, TIP_FONT, TIP_COLOR, true);
}

// Works from the width to the height: the card's width fixes the wrapping, the wrapping fixes the
// content height, and that fixes the card's height. For a view 1280 wide the card is 640 and the
// content 600.
void AutoCombatUI::fit() {
    eng::ui::GuiService* gui = eng::ui::GuiService::of(this);
    if (!card_ || !gui) return;
    const glm::vec2 view = gui->canvas_size();
    const float w = card_width(view.x);
    const float inner_w = w - 2 * PAD;
    const float header_h = ui_widgets::CLOSE_SIZE;
    title_->set_size({inner_w - ui_widgets::CLOSE_SIZE, header_h});
    close_->set_position({w - PAD - ui_widgets::CLOSE_SIZE, PAD});
    scroll_->set_position({PAD, PAD + header_h + HEADER_GAP});
    // Wrapped hints are as tall as the width makes them: lay out at the new width first.
    scroll_->set_size({inner_w, scroll_->get_size().y});
    gui->ensure_layout();
    // Valid only after the layout pass above; before it, this would be the height at the previous
    // width.
    const float content_h = content_->get_combined_minimum_size().y;
    const float shown_h = scroll_height(content_h, view.y);
    scroll_->set_size({inner_w, shown_h});
    const float h = PAD + header_h + HEADER_GAP + shown_h + PAD;
    card_->set_size({w, h});
    // Floored so the card starts on whole units: a free width of 641 gives 320. On a view narrower
    // than the card the position is negative and the card overhangs both sides about equally.
    card_->set_position({std::floor((view.x - w) / 2), std::floor((view.y - h) / 2)});
}

void AutoCombatUI::sync_ui() {
    // The widget pointers are null until `build` has run.
    if (!built_) return;
    Player* p = player.get();
    if (!p) return;
    // The setters below raise no signal themselves; the flag also covers anything else that fires
    // during the sync, the dialog's rebuild included. A return added before it is cleared would
    // leave the switches and sliders without effect.
    syncing_ = true;
    const eng::Dict config = p->get_auto_combat_config();
    for (size_t i = 0; i < FLAG_KEYS.size(); ++i)
        switches_[i]->set_pressed_no_signal(eng::flag_true_only(config, eng::Var(FLAG_KEYS[i])));
    const double hp = clamped_threshold(config, "hp_threshold", 40.0);
    const double mana = clamped_threshold(config, "mana_threshold", 30.0);
    hp_slider_->set_value_no_signal(hp);
    mana_slider_->set_value_no_signal(mana);
    hp_value_->set_text(percent_text(hp));
    mana_value_->set_text(percent_text(mana));
    refresh_lines();
    if (SkillOrderDialog* d = skill_order_dialog()) d->rebuild();
    syncing_ = false;
    // Comes last, since the new texts can change the content's height.
    fit();
}

// Needs the built labels, so callers must run after `build`. The on/off state comes from the
// player's own field, while the count is the length of the config's "skill_order" list.
void AutoCombatUI::refresh_lines() {
    Player* p = player.get();
    if (!p) return;
    const bool on = p->auto_combat_enabled;
    status_->set_text(on ? "自动功能当前：开启" : "自动功能当前：关闭");
    status_->set_font_color(on ? ON_COLOR : OFF_COLOR);
    const int64_t listed = eng::array_of(p->get_auto_combat_config(), "skill_order").size();
    summary_->set_text(eng::format("已填入 %d 个，已解锁 %d/%d 个槽位", int(listed), p->auto_skill_slots_unlocked(),
                                   p->auto_skill_slot_max()));
}

// Null for an unknown key, and for every key before `build` has run.
eng::ui::CheckBox* AutoCombatUI::flag_switch(std::string_view key) const {
    for (size_t i = 0; i < FLAG_KEYS.size(); ++i)
        if (FLAG_KEYS[i] == key) return switches_[i];
    return nullptr;
}

// `config` replaces the whole record, so callers start from a full copy and change their key in
// it. The dirty mark is set even if the values are equal; without a player nothing is written or
// marked.
void AutoCombatUI::write_config(const eng::Dict& config) {
    Player* p = player.get();
    if (!p) return;
    p->set_auto_combat_config(config);
    dirty_ = true;
}

void AutoCombatUI::on_flag(std::string_view key, bool on) {
    Player* p = player.get();
    if (syncing_ || !p) return;
    // Fetched anew on each change, so a skill order written from the dialog in the meantime is not
    // overwritten by an older copy.
    eng::Dict config = p->get_auto_combat_config();
    config.set(key, on);
    write_config(config);
}

void AutoCombatUI::on_threshold(std::string_view key, eng::ui::Label* value_label, double value) {
    Player* p = player.get();
    if (syncing_ || !p) return;
    // The label and the config get the same whole number: 39.7 is shown as 40% and stored as 40.
    const double whole = double(std::lround(value));
    value_label->set_text(percent_text(whole));
    eng::Dict config = p->get_auto_combat_config();
    config.set(key, whole);
    write_config(config);
}

// The dialog goes first, then the save, then the hiding, which is done through the player. With no
// player it returns at once and `dirty_` keeps its value.
void AutoCombatUI::close() {
    Player* p = player.get();
    if (!p) return;
    close_skill_order();
    if (dirty_) p->save_now();
    dirty_ = false;
    p->set_auto_combat_settings_open(false);
}

SkillOrderDialog* AutoCombatUI::skill_order_dialog() const { return dialog_.get(); }

void AutoCombatUI::open_skill_order() {
    if (!player.get()) return;
    // An existing dialog is reused, so there is at most one; its list is rebuilt before it is
    // shown.
    if (SkillOrderDialog* d = skill_order_dialog()) {
        d->rebuild();
        d->show();
        return;
    }
    dialog_ = add_child(std::make_unique<SkillOrderDialog>(*this));
}

void AutoCombatUI::close_skill_order() {
    SkillOrderDialog* d = skill_order_dialog();
    if (!d) return;
    // `queue_free` is deferred, so the dialog is hidden now and the reference cleared.
    // `skill_order_dialog` then returns null immediately, and reopening builds a new dialog.
    d->hide();
    d->queue_free();
    dialog_ = {};
}

}  // namespace game
