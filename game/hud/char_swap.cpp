/*
 * Builds the two modal dialogs for changing the hero, and the rich-text strings that describe a
 * hero. Both constructors create their widgets once and read nothing from the player, so the owner
 * has to set `player` and then call `refresh()` on the popup or `open()` on the selection before
 * the contents mean anything. In the selection, one index ties together the id list, the cards and
 * the chosen hero; a press on a card goes through `select()`, which redraws the cards, the
 * exchange button and the details. The player decides whether a swap happens, and the dialogs
 * report the outcome through signals.
 */
#include "game/hud/char_swap.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture_rect.h"
#include "game/base/character_catalog.h"
#include "game/combat/skill_db.h"
#include "game/hud/hud_images.h"
#include "game/hud/settings_ui.h"
#include "game/hud/ui_widgets.h"
#include "game/items/item_db.h"
#include "game/player/player.h"

namespace game {

namespace {

constexpr eng::ui::Color CARD_BG{0.1f, 0.12f, 0.16f, 0.98f};
constexpr eng::ui::Color CARD_BORDER{0.45f, 0.52f, 0.65f, 1.0f};
// HERO_BG and HERO_BORDER also style the detail panel, so a change here alters more than the
// unselected cards.
constexpr eng::ui::Color HERO_BG{0.12f, 0.13f, 0.17f, 1.0f};
constexpr eng::ui::Color HERO_BG_SELECTED{0.22f, 0.24f, 0.3f, 1.0f};
constexpr eng::ui::Color HERO_BORDER{0.42f, 0.44f, 0.5f, 1.0f};
constexpr eng::ui::Color HERO_BORDER_SELECTED{1.0f, 0.82f, 0.3f, 1.0f};
constexpr float HERO_BORDER_W = 1;
constexpr float HERO_BORDER_SELECTED_W = 3;
constexpr int TITLE_SIZE = 22;
constexpr int TEXT_SIZE = 15;
constexpr int NAME_SIZE = 15;
constexpr int DETAIL_SIZE = 14;
constexpr float BUTTON_H = 42;

eng::ui::Label* add_label(eng::ui::Control& parent, const std::string& text, int size, eng::ui::Color colour,
                          bool wrap = false) {
    auto* label = ui_widgets::add_label(parent, "", text, size, colour);
    if (wrap) label->set_autowrap_mode(eng::ui::AutowrapMode::Word);
    return label;
}

eng::ui::Button* add_button(eng::ui::Control& parent, const char* name, const char* text) {
    auto* button = parent.make_child<eng::ui::Button>(name, text);
    ui_widgets::apply_action_button_style(*button);
    button->set_custom_minimum_size({0, BUTTON_H});
    return button;
}

// Shared by both dialogs, which differ in the vertical padding alone: 16 for the popup, 10 for the
// selection.
void style_card(eng::ui::PanelContainer& card, float pad_v) {
    card.add_theme_stylebox_override("panel", eng::ui::make_flat_style(CARD_BG, 10, 2, CARD_BORDER, 18, pad_v));
}

std::string coloured(eng::ui::Color c, const std::string& text) {
    return "[color=#" + char_swap::hex_rgb(c) + "]" + text + "[/color]";
}

std::string heading(const char* title, const std::string& rest) {
    return coloured(SettingsUI::SECTION_COLOR, title) + "  " + rest;
}

// The separator goes in front of a part once there is text before it, so {"a", "b"} gives "a  b"
// with no blanks at either end, and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += "  ";
        out += part;
    }
    return out;
}

}  // namespace

namespace char_swap {

std::string hex_rgb(eng::ui::Color c) {
    // Clamping first keeps the result within 0 to 255, so both digit lookups below stay inside
    // DIGITS. For example 0.82 becomes 209, which is 13 * 16 + 1 and is written "d1".
    const auto channel = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (float v : {c.r, c.g, c.b}) {
        const int n = channel(v);
        out += DIGITS[n / 16];
        out += DIGITS[n % 16];
    }
    return out;
}

// The constructor passes the clamped card width, not the view's: a view 700 wide leaves 660 and
// gets four columns, one 699 wide leaves 659 and gets three.
int grid_columns(float w) {
    if (w >= 660) return 4;
    if (w >= 470) return 3;
    return 2;
}

std::string stats_at_level(const std::string& id, int level) {
    const eng::Dict base = character_catalog::base_stats(id);
    eng::Dict stats;
    // A base value that is not a number is entered as 0, so its key still reaches the stat line
    // and growth can be added to it.
    for (const auto& [key, value] : base) stats.set(key, value.is_num() ? value.as_real() : 0.0);
    // Level 1 is the base itself, so growth counts from level 2. A base of 100 with a growth of 12
    // gives 100 + 12 * 4 = 148 at level 5. A stat found in the growth table alone starts from 0.
    if (level > 1) {
        for (const auto& [key, gain] : character_catalog::growth_stats(id)) {
            if (!gain.is_num()) continue;
            stats.set(key, eng::num(stats, key, 0.0) + gain.as_real() * double(level - 1));
        }
    }
    return character_catalog::format_stats(stats);
}

std::string skills_text(const std::string& id) {
    const eng::Array skills = character_catalog::skills(id);
    if (skills.empty()) return "无（靠拾取装备/技能书习得）";
    std::vector<std::string> parts;
    for (const eng::Var& skill : skills) {
        const std::string skill_id = skill.as_text();
        parts.push_back(eng::format("%s（%s）", skill_db::get_skill_name(skill_id),
                                    eng::text(skill_db::get_skill_entry(skill_id), "desc")));
    }
    return joined(parts);
}

std::string items_text(const std::string& id) {
    std::vector<std::string> parts;
    for (const eng::Var& item : character_catalog::items(id)) {
        // Entries that are not dictionaries or have no type are passed over, and a missing count
        // is read as 1.
        if (!item.is_dict()) continue;
        const std::string type = eng::text(item.as_dict(), "type");
        if (type.empty()) continue;
        parts.push_back(eng::format("%s ×%d", item_db::get_equip_name(type), eng::whole(item.as_dict(), "count", 1)));
    }
    // Tests the collected parts and not the catalogue's list, so a list whose entries were all
    // passed over also gives the "none" text.
    return parts.empty() ? std::string("无") : joined(parts);
}

std::string details_text(const std::string& id, int level) {
    // Raised here so that the level in the heading and the level used for the stats agree: a level
    // of 0 is shown and calculated as 1.
    level = std::max(level, 1);
    const eng::Dict growth = character_catalog::growth_stats(id);
    std::vector<std::string> lines;
    lines.push_back("[b]" + coloured(SettingsUI::SECTION_COLOR, character_catalog::display_name(id)) + "[/b]  " +
                    coloured(SettingsUI::HINT_COLOR, character_catalog::title(id)));
    lines.push_back(coloured(SettingsUI::TEXT_COLOR, character_catalog::description(id)));
    lines.push_back(heading("初始属性", character_catalog::format_stats(character_catalog::base_stats(id))));
    lines.push_back(heading("每级成长", growth.empty() ? std::string("无") : character_catalog::format_stats(growth)));
    // The formatted string is a temporary that lives until the end of this statement, so the
    // pointer stays valid while `heading` copies the text. Storing the `c_str()` in a variable
    // first would leave it dangling.
    lines.push_back(heading(eng::format("交换后属性（Lv.%d）", level).c_str(), stats_at_level(id, level)));
    lines.push_back(heading("初始技能", skills_text(id)));
    lines.push_back(heading("初始物品", items_text(id)));
    std::string out;
    for (const std::string& line : lines) {
        if (!out.empty()) out += "\n";
        out += line;
    }
    return out;
}

}  // namespace char_swap

// ---- the popup ------------------------------------------------------------------------------

CharSwapPopup::CharSwapPopup(glm::vec2 view)
    : eng::ui::ModalDialog(NODE_NAME, MASK_ALPHA,
                           {std::clamp(view.x - VIEW_MARGIN, CARD_MIN_W, CARD_MAX_W), 0}, 14) {
    // The base was given the view's width less 48, held between 280 and 440: a view 360 wide gives
    // a card of 312, one 1280 wide gives 440.
    card_ = panel();
    style_card(*card_, 16);
    eng::ui::VBoxContainer& column = *content();
    add_label(column, "更换角色", TITLE_SIZE, SettingsUI::TEXT_COLOR)->set_horizontal_alignment(eng::ui::HAlign::Center);
    // The 1 is a starting text; `refresh()` puts in the real count.
    count_ = add_label(column, eng::format(char_swap::COUNT_FORMAT, 1), TEXT_SIZE + 2, SettingsUI::SECTION_COLOR);
    // The local `add_label` creates its labels with an empty name, so the name is set afterwards.
    count_->set_name("CountLabel");
    add_label(column, "交换后仅替换主角的外观与基础属性，等级、经验、物品、装备、技能等全部保留。", TEXT_SIZE,
              SettingsUI::HINT_COLOR, true);
    ad_ = add_button(column, "AdButton", char_swap::AD_TEXT);
    ad_->pressed.connect([this] { on_ad(); }, this);
    confirm_ = add_button(column, "ConfirmButton", char_swap::CONFIRM_TEXT);
    confirm_->pressed.connect([this] { on_confirm(); }, this);
    add_button(column, "CloseButton", "关闭")->pressed.connect([this] { hide(); }, this);
    ui_widgets::drop_keyboard_focus(*this);
}

// Without a player the answer is 0, which keeps the confirm button disabled.
int64_t CharSwapPopup::swaps_left() const {
    const Player* p = player.get();
    return p ? p->get_char_swap_left() : 0;
}

// Takes a snapshot: a later change in the player's count or ad state shows at the next call.
// Without a player the ad button is shown and enabled, and confirming is disabled.
void CharSwapPopup::refresh() {
    const Player* p = player.get();
    const int64_t left = swaps_left();
    const bool used = p && p->char_swap_ad_is_used();
    const bool loading = p && p->char_swap_ad_loading();
    count_->set_text(eng::format(char_swap::COUNT_FORMAT, left));
    ad_->set_visible(!used);
    ad_->set_disabled(loading);
    ad_->set_text(loading ? char_swap::AD_LOADING_TEXT : char_swap::AD_TEXT);
    confirm_->set_disabled(left <= 0);
    confirm_->set_text(left > 0 ? char_swap::CONFIRM_TEXT : char_swap::CONFIRM_EMPTY_TEXT);
}

// The refresh straight after the request lets a loading state that began with it show at once on
// the button.
void CharSwapPopup::on_ad() {
    if (Player* p = player.get()) p->request_char_swap_ad();
    refresh();
}

void CharSwapPopup::on_confirm() {
    // The button's state dates from the last `refresh()`, so the count is asked for again before
    // going on.
    if (swaps_left() <= 0) return;
    // Hidden before the signal goes out, so a handler that opens another dialog finds this one
    // already closed. No swap is spent here.
    hide();
    confirmed.emit();
}

// ---- the selection --------------------------------------------------------------------------

CharSwapSelect::CharSwapSelect(glm::vec2 view)
    : eng::ui::ModalDialog(NODE_NAME, MASK_ALPHA, {0, 0}, 8) {
    // Kept in a member because it sets both the panel's width and the number of grid columns.
    card_w_ = std::clamp(view.x - VIEW_MARGIN, CARD_MIN_W, CARD_MAX_W);
    panel()->set_custom_minimum_size({card_w_, 0});
    // Tight margins: the scroll area's height leaves the title, hint, details and footer 310 px.
    style_card(*panel(), 10);
    eng::ui::VBoxContainer& column = *content();

    add_label(column, "选择角色", TITLE_SIZE, SettingsUI::TEXT_COLOR)->set_horizontal_alignment(eng::ui::HAlign::Center);
    add_label(column, "选定后点击「交换」：只替换外观与基础属性，其余信息全部保留。", TEXT_SIZE,
              SettingsUI::HINT_COLOR, true);

    grid_scroll_ = column.make_child<eng::ui::ScrollContainer>("CardScroll");
    grid_scroll_->horizontal_scroll_mode = eng::ui::ScrollMode::Disabled;
    // The view's height less 310, held between 160 and 440: a view 720 high gives a scroll area of
    // 410, one 400 high gives 160.
    grid_scroll_->set_custom_minimum_size({0, std::clamp(view.y - SCROLL_VIEW_MARGIN, SCROLL_MIN_H, SCROLL_MAX_H)});
    grid_ = grid_scroll_->make_child<eng::ui::GridContainer>("CardGrid", char_swap::grid_columns(card_w_));
    grid_->set_h_size_flags(eng::ui::SIZE_EXPAND_FILL);
    grid_->add_theme_constant_override("h_separation", int(GRID_GAP));
    grid_->add_theme_constant_override("v_separation", int(GRID_GAP));

    ids_ = character_catalog::ids();
    // `cards_` runs parallel to `ids_`, so index i means the same hero in both. Neither is
    // reordered or resized afterwards, which the indices captured by the press handlers rely on.
    cards_.resize(ids_.size());
    for (size_t i = 0; i < ids_.size(); ++i) {
        const std::string& id = ids_[i];
        auto* card = grid_->make_child<eng::ui::PanelContainer>("HeroCard_" + id);
        card->set_custom_minimum_size(HERO_CARD_MIN);
        card->set_h_size_flags(eng::ui::SIZE_EXPAND_FILL);
        // The card takes the press itself; the column and the picture inside it ignore the mouse,
        // so a press on them still reaches the card.
        card->mouse_filter = eng::ui::MouseFilter::Stop;
        card->mouse_default_cursor_shape = eng::ui::CursorShape::PointingHand;
        card->gui_input.connect(
            [this, i](eng::InputEvent& e) {
                if (!eng::ui::is_primary_press(e)) return;
                if (eng::ui::Control* c = cards_[i].root) c->accept_event();
                select(int(i));
            },
            this);
        auto* column_in_card = card->make_child<eng::ui::VBoxContainer>("Column");
        column_in_card->mouse_filter = eng::ui::MouseFilter::Ignore;
        column_in_card->set_separation(4);
        auto* picture = column_in_card->make_child<eng::ui::TextureRect>("Picture");
        picture->set_custom_minimum_size({0, PICTURE_H});
        picture->expand_mode = eng::ui::ExpandMode::IgnoreSize;
        picture->stretch_mode = eng::ui::StretchMode::KeepAspectCentered;
        picture->mouse_filter = eng::ui::MouseFilter::Ignore;
        picture->set_texture(hud_images::load(character_catalog::icon_path(id)));
        auto* name = add_label(*column_in_card, character_catalog::display_name(id), NAME_SIZE,
                               SettingsUI::TEXT_COLOR, true);
        name->set_horizontal_alignment(eng::ui::HAlign::Center);
        auto* current = add_label(*column_in_card, char_swap::CURRENT_MARK, NAME_SIZE - 2, SettingsUI::SECTION_COLOR);
        current->set_horizontal_alignment(eng::ui::HAlign::Center);
        current->hide();
        // Has to come before `draw_card`, which styles the root stored in this entry.
        cards_[i] = {card, current, false};
        draw_card(i, false);
    }

    auto* detail_panel = column.make_child<eng::ui::PanelContainer>("DetailPanel");
    detail_panel->set_custom_minimum_size({0, DETAIL_MIN_H});
    detail_panel->add_theme_stylebox_override("panel", eng::ui::make_flat_style(HERO_BG, 6, 1, HERO_BORDER, 10, 8));
    details_ = detail_panel->make_child<eng::ui::RichTextLabel>("Details");
    details_->set_font_size(DETAIL_SIZE);
    details_->set_default_color(SettingsUI::TEXT_COLOR);
    // 16 less than the panel's minimum height, for the 8 of padding above and below.
    details_->set_custom_minimum_size({0, DETAIL_MIN_H - 16});

    auto* footer = column.make_child<eng::ui::HBoxContainer>("Footer");
    footer->set_separation(12);
    auto* back_button = add_button(*footer, "BackButton", "返回");
    back_button->set_h_size_flags(eng::ui::SIZE_EXPAND_FILL);
    // Leaves the dialog open; closing it is up to whoever listens to `back`.
    back_button->pressed.connect([this] { back.emit(); }, this);
    exchange_ = add_button(*footer, "ExchangeButton", "交换");
    exchange_->set_h_size_flags(eng::ui::SIZE_EXPAND_FILL);
    exchange_->set_disabled(true);
    exchange_->pressed.connect([this] { exchange(); }, this);
    ui_widgets::drop_keyboard_focus(*this);
}

std::string CharSwapSelect::current_id() const {
    const Player* p = player.get();
    return p ? p->character_id() : std::string();
}

int CharSwapSelect::columns() const { return grid_ ? grid_->get_columns() : 0; }

eng::ui::PanelContainer* CharSwapSelect::hero_card(int index) const {
    // The sign is tested before the cast, because a negative index would turn into a huge
    // `size_t`. The two queries below use this result as their range check.
    return index >= 0 && size_t(index) < cards_.size() ? cards_[size_t(index)].root : nullptr;
}

bool CharSwapSelect::marked_current(int index) const {
    return hero_card(index) && cards_[size_t(index)].current->is_visible();
}

bool CharSwapSelect::drawn_selected(int index) const { return hero_card(index) && cards_[size_t(index)].selected; }

// Sets the flag and the look together, so `drawn_selected` reports what was last drawn.
void CharSwapSelect::draw_card(size_t i, bool selected) {
    HeroCard& card = cards_[i];
    card.selected = selected;
    card.root->add_theme_stylebox_override(
        "panel", selected ? eng::ui::make_flat_style(HERO_BG_SELECTED, 8, HERO_BORDER_SELECTED_W, HERO_BORDER_SELECTED, 8, 8)
                          : eng::ui::make_flat_style(HERO_BG, 8, HERO_BORDER_W, HERO_BORDER, 8, 8));
}

void CharSwapSelect::open() {
    // Drops the choice left from an earlier showing, since the dialog object can be opened again.
    selected_ = -1;
    const std::string current = current_id();
    for (size_t i = 0; i < cards_.size(); ++i) {
        draw_card(i, false);
        // Marks follow the hero in play at this moment and are not touched by `select()`.
        cards_[i].current->set_visible(ids_[i] == current);
    }
    const auto found = std::find(ids_.begin(), ids_.end(), current);
    if (found != ids_.end()) {
        // The pre-selected hero is the one in play, so its details appear while the exchange
        // button stays disabled until another card is chosen.
        select(int(found - ids_.begin()));
    } else {
        // With no player, or a hero missing from the list, nothing is chosen, and the button and
        // hint are brought up to date here instead of by `select()`.
        update_exchange_button();
        show_details();
    }
    show();
}

void CharSwapSelect::select(int index) {
    // With five heroes, 0 to 4 are kept, while 5 or -3 becomes -1, the value for no choice.
    selected_ = index >= 0 && size_t(index) < ids_.size() ? index : -1;
    for (size_t i = 0; i < cards_.size(); ++i) draw_card(i, int(i) == selected_);
    update_exchange_button();
    show_details();
}

void CharSwapSelect::update_exchange_button() {
    // The test for no choice must stay first, as it guards the index into `ids_`.
    exchange_->set_disabled(selected_ < 0 || ids_[size_t(selected_)] == current_id());
}

void CharSwapSelect::show_details() {
    if (selected_ < 0) {
        details_->set_text(coloured(SettingsUI::HINT_COLOR, char_swap::PICK_HINT));
    } else {
        const Player* p = player.get();
        // Without a player the details are worked out for level 1.
        details_->set_text(char_swap::details_text(ids_[size_t(selected_)], p ? p->get_level() : 1));
    }
    // A longer text may have been scrolled down, so the new one starts from its top.
    details_->scroll_to_line(0);
}

void CharSwapSelect::exchange() {
    Player* p = player.get();
    if (!p || selected_ < 0) return;
    // On a refusal the dialog stays as it is and no signal is sent. On success it does not hide
    // itself either; the listener to `exchanged` has to do that.
    if (!p->swap_character(ids_[size_t(selected_)])) return;
    exchanged.emit();
}

}  // namespace game
