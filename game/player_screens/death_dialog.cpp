/*
 * Assembles the death dialog once, hidden, and gives the player the pointers needed to work it
 * later. The three buttons call straight into Player methods, and no state is kept here. Showing
 * the dialog, and showing the advert button, is left to code that uses those pointers.
 */
#include "game/player_screens/death_dialog.h"

#include "engine/ui/containers.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/modal_dialog.h"

#include "engine/ui/style_box.h"
#include "game/hud/ui_widgets.h"
#include "game/player/player.h"

namespace game::player_screens {

namespace {

constexpr eng::ui::Color PANEL_FILL{0.1f, 0.08f, 0.09f, 0.96f};
constexpr eng::ui::Color PANEL_BORDER{0.78f, 0.2f, 0.2f, 1.0f};
constexpr eng::ui::Color TITLE_COLOR{1.0f, 0.35f, 0.35f, 1.0f};
constexpr eng::ui::Color TEXT_COLOR{0.75f, 0.75f, 0.78f, 1.0f};
constexpr int TITLE_SIZE = 30;
constexpr int TEXT_SIZE = 18;
constexpr float PANEL_W = 460.0f;
constexpr float BUTTON_W = 180.0f;
constexpr float BUTTON_H = 46.0f;

eng::ui::Button* add_button(eng::ui::Control& row, const char* name, const char* text) {
    auto* button = row.make_child<eng::ui::Button>(name);
    button->set_text(text);
    button->set_custom_minimum_size({BUTTON_W, BUTTON_H});
    apply_action_button_style(*button);
    return button;
}

}  // namespace

void build_death_dialog(Player& player, eng::ui::Control& layer) {
    // Owned locally until the add_child at the end. The reference taken next stays good across
    // that move, since only the pointer changes hands. Height 0 sets no minimum, so the content
    // decides how tall the panel is.
    auto dialog = std::make_unique<eng::ui::ModalDialog>("DeathDialog", DEATH_MASK_ALPHA, glm::vec2{PANEL_W, 0}, 16);
    eng::ui::ModalDialog& d = *dialog;

    auto card = std::make_shared<eng::ui::StyleBoxFlat>();
    card->bg_color = PANEL_FILL;
    card->set_border_width_all(2);
    card->border_color = PANEL_BORDER;
    card->set_corner_radius_all(10);
    card->set_content_margin_all(22);
    d.panel()->add_theme_stylebox_override("panel", card);

    eng::ui::VBoxContainer& column = *d.content();
    auto* title = ui_widgets::add_label(column, "Title", DEATH_TITLE, TITLE_SIZE, TITLE_COLOR);
    title->set_horizontal_alignment(eng::ui::HAlign::Center);
    auto* text = ui_widgets::add_label(column, "Text", DEATH_TEXT, TEXT_SIZE, TEXT_COLOR);
    text->set_autowrap_mode(eng::ui::AutowrapMode::Char);
    text->set_horizontal_alignment(eng::ui::HAlign::Center);

    auto* row = column.make_child<eng::ui::HBoxContainer>("Buttons");
    row->alignment = eng::ui::BoxAlignment::Center;
    row->set_separation(16);
    auto* revive = add_button(*row, "ReviveButton", "原地复活");
    auto* confirm = add_button(*row, "ConfirmButton", DEATH_CONFIRM_TEXT);

    auto* ad_row = column.make_child<eng::ui::HBoxContainer>("AdRow");
    ad_row->alignment = eng::ui::BoxAlignment::Center;
    auto* ad = add_button(*ad_row, "AdClearCdButton", DEATH_AD_TEXT);
    // Hidden apart from the dialog itself, so showing the dialog does not bring this button up
    // with it.
    ad->hide();

    // The handlers keep a bare pointer, so the player must still exist whenever one of these
    // buttons can be pressed.
    Player* p = &player;
    revive->pressed.connect([p] { p->_on_revive_in_place_pressed(); }, &d);
    confirm->pressed.connect([p] { p->_on_death_confirm(); }, &d);
    ad->pressed.connect([p] { p->_on_ad_clear_cd_pressed(); }, &d);

    ui_widgets::drop_keyboard_focus(d);
    d.hide();
    player._revive_btn = revive;
    player._ad_clear_cd_btn = ad;
    // Last step, as the move leaves the local pointer empty. From here the layer owns the dialog
    // and its buttons.
    player._death_dialog = layer.add_child(std::move(dialog));
}

}  // namespace game::player_screens
