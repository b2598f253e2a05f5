#include "game/player_screens/player_hud_layer.h"

#include "engine/core/format.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box.h"
#include "game/hud/action_buttons.h"
#include "game/hud/auto_combat_ui.h"
#include "game/hud/camera_distance_slider.h"
#include "game/hud/hud_bars.h"
#include "game/hud/hud_compass.h"
#include "game/hud/message_log.h"
#include "game/hud/operation_guide.h"
#include "game/hud/perf_hud.h"
#include "game/hud/settings_ui.h"
#include "game/hud/side_buttons.h"
#include "game/hud/touch_controls.h"
#include "game/hud/world_banner.h"
#include "game/hud/world_map_ui.h"
#include "game/player/player.h"

namespace game::player_screens {

namespace {

constexpr eng::ui::Color TOAST_COLOR{1.0f, 0.85f, 0.4f, 1.0f};
constexpr eng::ui::Color MINOR_TIMER_COLOR{1.0f, 0.9f, 0.4f, 1.0f};
constexpr eng::ui::Color GOLD_COLOR{1.0f, 0.85f, 0.35f, 1.0f};
constexpr eng::ui::Color SHADOW{0.0f, 0.0f, 0.0f, 1.0f};
constexpr float MINOR_TIMER_MARGIN = 18.0f;
constexpr float MINOR_TIMER_W = 200.0f;
constexpr float MINOR_TIMER_H = 26.0f;

/// A widget with its player set before it joins the HUD (its start-up reads the player).
template <class W>
std::unique_ptr<W> with_player(Player& player) {
    auto widget = std::make_unique<W>();
    widget->player = &player;
    return widget;
}

}  // namespace

void build_hud(Player& player) {
    auto* layer = player.make_child<eng::ui::CanvasLayer>(HUD_LAYER_NAME, HUD_LAYER);
    player._hud_layer = layer;

    auto* root = layer->make_child<eng::ui::Control>("HudRoot");
    root->set_full_rect();
    root->mouse_filter = eng::ui::MouseFilter::Ignore;

    // One line just above the collapsed message log, invisible until the first toast.
    auto* toast = root->make_child<eng::ui::Label>("Toast");
    const float top = MessageLog::BOTTOM_MARGIN + MessageLog::COLLAPSED_H + Player::TOAST_LOG_GAP + Player::TOAST_LINE_H;
    toast->set_anchor(eng::ui::SIDE_LEFT, 0.0f);
    toast->set_anchor(eng::ui::SIDE_RIGHT, 1.0f);
    toast->set_anchor(eng::ui::SIDE_TOP, 1.0f);
    toast->set_anchor(eng::ui::SIDE_BOTTOM, 1.0f);
    toast->set_offset(eng::ui::SIDE_LEFT, 0.0f);
    toast->set_offset(eng::ui::SIDE_RIGHT, 0.0f);
    toast->set_offset(eng::ui::SIDE_TOP, -top);
    toast->set_offset(eng::ui::SIDE_BOTTOM, -top + Player::TOAST_LINE_H);
    toast->set_horizontal_alignment(eng::ui::HAlign::Center);
    toast->set_vertical_alignment(eng::ui::VAlign::Center);
    toast->set_font_size(TOAST_FONT_SIZE);
    toast->set_font_color(TOAST_COLOR);
    toast->set_shadow(SHADOW, {1, 1});
    toast->mouse_filter = eng::ui::MouseFilter::Ignore;
    toast->modulate.a = 0.0f;
    player._toast_label = toast;

    auto* minor = root->make_child<eng::ui::Label>("MinorTimer");
    minor->set_anchor(eng::ui::SIDE_LEFT, 1.0f);
    minor->set_anchor(eng::ui::SIDE_RIGHT, 1.0f);
    minor->set_offset(eng::ui::SIDE_LEFT, -MINOR_TIMER_MARGIN - MINOR_TIMER_W);
    minor->set_offset(eng::ui::SIDE_RIGHT, -MINOR_TIMER_MARGIN);
    minor->set_offset(eng::ui::SIDE_TOP, MINOR_TIMER_MARGIN);
    minor->set_offset(eng::ui::SIDE_BOTTOM, MINOR_TIMER_MARGIN + MINOR_TIMER_H);
    minor->set_horizontal_alignment(eng::ui::HAlign::Right);
    minor->set_font_size(MINOR_TIMER_FONT_SIZE);
    minor->set_font_color(MINOR_TIMER_COLOR);
    minor->set_shadow(SHADOW, {1, 1});
    minor->mouse_filter = eng::ui::MouseFilter::Ignore;
    minor->hide();
    player._minor_timer_label = minor;

    // The joystick and the camera drag: everything after them lies above and takes presses first.
    root->add_child(with_player<TouchControls>(player));

    auto* bars = root->add_child(with_player<HudBars>(player));
    player._hud_bars = bars;

    auto* compass = root->add_child(with_player<HudCompass>(player));
    player._compass = compass;

    root->add_child(std::make_unique<CameraDistanceSlider>());

    auto* gold = root->make_child<eng::ui::Label>("GoldLabel");
    gold->set_position(Player::GOLD_LABEL_POS);
    gold->set_custom_minimum_size({Player::GOLD_LABEL_W, 0});
    gold->set_font_size(GOLD_FONT_SIZE);
    gold->set_font_color(GOLD_COLOR);
    gold->set_shadow(SHADOW, {1, 1});
    gold->mouse_filter = eng::ui::MouseFilter::Ignore;
    gold->set_text(eng::format("金币 %d", player.gold));
    player._gold_label = gold;

    player._perf_hud = root->add_child(std::make_unique<PerfHud>());

    auto* log = root->add_child(std::make_unique<MessageLog>());
    player._msg_log = log;

    // The screens join here, each hidden with its player set, as their subsystems arrive.
    player._settings_ui = root->add_child(with_player<SettingsUI>(player));
    auto auto_ui = with_player<AutoCombatUI>(player);
    auto_ui->hide();
    player._auto_ui = root->add_child(std::move(auto_ui));
    auto* world_map = root->add_child(with_player<WorldMapUI>(player));
    player._world_map_ui = world_map;

    auto* actions = root->add_child(with_player<ActionButtons>(player));
    actions->apply_external_bindings(player.quick_bindings);
    player._action_buttons = actions;

    player._side_buttons = root->add_child(with_player<SideButtons>(player));
    // The world map covers the buttons too: only the banner and the death dialog, added later, lie above it.
    root->move_child(world_map, root->child_count() - 1);
    // The world banner scrolls above every screen of the layer; the death dialog, when it
    // joins, goes after it and covers it.
    root->add_child(std::make_unique<WorldBanner>());

    // Drag previews draw above every screen: one layer under the scene root.
    if (eng::Node* scene_root = player.tree() ? player.tree()->current_scene() : nullptr;
        scene_root && !scene_root->find_child(eng::ui::GuiService::DRAG_PREVIEW_LAYER, false))
        scene_root->make_child<eng::ui::CanvasLayer>(eng::ui::GuiService::DRAG_PREVIEW_LAYER, DRAG_PREVIEW_LAYER);

    auto* guide_layer = player.make_child<eng::ui::CanvasLayer>(OperationGuide::LAYER_NAME, OperationGuide::LAYER);
    player._guide_layer = guide_layer;
    player._guide_ui = guide_layer->add_child(std::make_unique<OperationGuide>());
    // A death closes the guide before anything of the death is shown.
    player.died.connect([&player] { player.close_operation_guide(); }, &player);

    bars->refresh();
}

}  // namespace game::player_screens
