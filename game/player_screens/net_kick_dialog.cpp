/*
 * Puts a modal notice on its own canvas layer under the player, with one button that sends the
 * player back to the main menu. The player keeps a reference to the dialog while it is up.
 * Pressing the button drops that reference, queues the layer for deletion and then starts the
 * kick.
 */
#include "game/player_screens/net_kick_dialog.h"

#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/modal_dialog.h"
#include "engine/ui/style_box.h"
#include "game/hud/ui_widgets.h"
#include "game/player/player.h"

namespace game::player_screens {

namespace {

constexpr eng::ui::Color PANEL_FILL{0.1f, 0.11f, 0.14f, 0.97f};
constexpr eng::ui::Color PANEL_BORDER{0.9f, 0.55f, 0.25f, 1.0f};
constexpr eng::ui::Color TITLE_COLOR{1.0f, 0.7f, 0.35f, 1.0f};
constexpr eng::ui::Color TEXT_COLOR{0.86f, 0.87f, 0.9f, 1.0f};

}  // namespace

// Builds a new layer on every call without consulting `_net_kick_dialog`, so the caller must know
// that no dialog is already up.
void build_net_kick_dialog(Player& player) {
    auto* layer = player.make_child<eng::ui::CanvasLayer>(NET_KICK_LAYER_NAME, NET_KICK_LAYER);
    auto* dialog = layer->make_child<eng::ui::ModalDialog>("NetKickDialog", NET_KICK_MASK_ALPHA, glm::vec2{440, 0}, 16);

    auto card = std::make_shared<eng::ui::StyleBoxFlat>();
    card->bg_color = PANEL_FILL;
    card->set_border_width_all(2);
    card->border_color = PANEL_BORDER;
    card->set_corner_radius_all(10);
    card->set_content_margin_all(22);
    dialog->panel()->add_theme_stylebox_override("panel", card);

    eng::ui::VBoxContainer& column = *dialog->content();
    ui_widgets::add_label(column, "Title", NET_KICK_TITLE, 28, TITLE_COLOR)
        ->set_horizontal_alignment(eng::ui::HAlign::Center);
    auto* text = ui_widgets::add_label(column, "Text", NET_KICK_TEXT, 18, TEXT_COLOR);
    // Char wrapping may break between any two characters, so text written without spaces still
    // wraps.
    text->set_autowrap_mode(eng::ui::AutowrapMode::Char);
    text->set_horizontal_alignment(eng::ui::HAlign::Center);
    auto* button = column.make_child<eng::ui::Button>("BackButton");
    button->set_text(NET_KICK_BUTTON);
    button->set_custom_minimum_size({200, 48});
    apply_action_button_style(*button);
    ui_widgets::drop_keyboard_focus(*dialog);

    // The handler holds node references instead of raw pointers, so it can test whether the player
    // or layer still exists when the press arrives.
    const eng::NodeRef<Player> self(&player);
    const eng::NodeRef<eng::ui::CanvasLayer> layer_ref(layer);
    button->pressed.connect(
        [self, layer_ref] {
            Player* p = self.get();
            if (!p) return;
            p->_net_kick_dialog.reset();
            // The pressed button sits under this layer, hence a queued deletion and not an
            // immediate one inside its own callback.
            if (eng::ui::CanvasLayer* l = layer_ref.get()) l->queue_free();
            p->_kick_to_main_menu("云档上传未确认（断网防护）");
        },
        dialog);
    player._net_kick_dialog = dialog;
}

}  // namespace game::player_screens
