#include "game/player_screens/player_hud_layer.h"

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/style_box.h"
#include "game/hud/line_edit_longpress.h"
#include "game/hud/message_log.h"
#include "game/hud/operation_guide.h"
#include "game/hud/ui_widgets.h"
#include "game/inventory/player_panels.h"
#include "game/player/player.h"
#include "game/player_screens/death_dialog.h"
#include "game/player_screens/hud_rows.h"

namespace game::player_screens {

namespace {

constexpr eng::ui::Color TOAST_COLOR{1.0f, 0.85f, 0.4f, 1.0f};
constexpr eng::ui::Color MINOR_TIMER_COLOR{1.0f, 0.9f, 0.4f, 1.0f};
constexpr eng::ui::Color GOLD_COLOR{1.0f, 0.85f, 0.35f, 1.0f};
constexpr eng::ui::Color SHADOW{0.0f, 0.0f, 0.0f, 1.0f};
constexpr float MINOR_TIMER_MARGIN = 18.0f;
constexpr float MINOR_TIMER_W = 200.0f;
constexpr float MINOR_TIMER_H = 26.0f;
static_assert(TOAST_TOP == MessageLog::BOTTOM_MARGIN + MessageLog::COLLAPSED_H + Player::TOAST_LOG_GAP + Player::TOAST_LINE_H);

eng::ui::Label* add_hud_label(Player&, eng::ui::Control& root) {
    auto* label = root.make_child<eng::ui::Label>("HUDLabel");
    label->mouse_filter = eng::ui::MouseFilter::Ignore;
    label->hide();
    return label;
}

// Anchored at the bottom centre with no height of its own: a toast grows down from
// TOAST_TOP above the screen's bottom and ends TOAST_LOG_GAP above the collapsed log.
eng::ui::Label* add_toast(Player& player, eng::ui::Control& root) {
    auto* toast = root.make_child<eng::ui::Label>("ToastLabel");
    for (eng::ui::Side side : {eng::ui::SIDE_LEFT, eng::ui::SIDE_RIGHT}) toast->set_anchor(side, 0.5f);
    for (eng::ui::Side side : {eng::ui::SIDE_TOP, eng::ui::SIDE_BOTTOM}) {
        toast->set_anchor(side, 1.0f);
        toast->set_offset(side, -TOAST_TOP);
    }
    toast->set_offset(eng::ui::SIDE_LEFT, 0.0f);
    toast->set_offset(eng::ui::SIDE_RIGHT, 0.0f);
    toast->grow_horizontal = eng::ui::GrowDirection::Both;
    toast->grow_vertical = eng::ui::GrowDirection::End;
    toast->set_horizontal_alignment(eng::ui::HAlign::Center);
    toast->set_vertical_alignment(eng::ui::VAlign::Center);
    toast->set_font_size(TOAST_FONT_SIZE);
    toast->set_font_color(TOAST_COLOR);
    toast->set_shadow(SHADOW, {1, 1});
    // A toast is read over whatever lies beneath it (a shop's dim, a dialog's buttons, the
    // world): a dark backing a little wider than its text keeps it apart from them.
    auto backing = std::make_shared<eng::ui::StyleBoxFlat>();
    backing->bg_color = TOAST_BACKING;
    backing->set_corner_radius_all(6);
    backing->expand_margin[eng::ui::SIDE_LEFT] = backing->expand_margin[eng::ui::SIDE_RIGHT] = TOAST_BACKING_PAD_X;
    backing->expand_margin[eng::ui::SIDE_TOP] = backing->expand_margin[eng::ui::SIDE_BOTTOM] = TOAST_BACKING_PAD_Y;
    toast->add_theme_stylebox_override("normal", backing);
    toast->mouse_filter = eng::ui::MouseFilter::Ignore;
    toast->modulate.a = 0.0f;
    player._toast_label = toast;
    return toast;
}

eng::ui::Label* add_minor_timer(Player& player, eng::ui::Control& root) {
    auto* minor = root.make_child<eng::ui::Label>("MinorTimer");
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
    return minor;
}

eng::ui::Label* add_gold(Player& player, eng::ui::Control& root) {
    auto* gold = root.make_child<eng::ui::Label>("GoldLabel");
    gold->set_position(Player::GOLD_LABEL_POS);
    gold->set_custom_minimum_size({Player::GOLD_LABEL_W, 0});
    gold->set_font_size(GOLD_FONT_SIZE);
    gold->set_font_color(GOLD_COLOR);
    gold->set_shadow(SHADOW, {1, 1});
    gold->mouse_filter = eng::ui::MouseFilter::Ignore;
    player._gold_label = gold;
    // The new body's gold until the save is applied.
    player._update_gold_label();
    return gold;
}

/// A layer beside the running scene (it leaves with the scene), made once per scene.
eng::ui::CanvasLayer* scene_layer(Player& player, const char* name, int order) {
    eng::Node* scene_root = player.tree() ? player.tree()->current_scene() : nullptr;
    if (!scene_root) return nullptr;
    if (auto* existing = dynamic_cast<eng::ui::CanvasLayer*>(scene_root->find_child(name, false))) return existing;
    return scene_root->make_child<eng::ui::CanvasLayer>(name, order);
}

/// Builds row `index` of the table into `root`: its own label for the layer's rows, else
/// its factory's control (none: skipped). The body's field follows the built control.
void add_row(Player& player, eng::ui::Control& root, int index) {
    const HudRow& row = hud_rows()[size_t(index)];
    if (row.key == ROW_HUD_LABEL) {
        add_hud_label(player, root);
        return;
    }
    if (row.key == ROW_TOAST) {
        add_toast(player, root);
        return;
    }
    if (row.key == ROW_MINOR_TIMER) {
        add_minor_timer(player, root);
        return;
    }
    if (row.key == ROW_GOLD) {
        add_gold(player, root);
        return;
    }
    if (row.key == ROW_DEATH_DIALOG) {
        build_death_dialog(player, root);
        return;
    }
    const RowFactory* factory = row_factory(row.key);
    if (!factory) return;
    std::unique_ptr<eng::ui::Control> control = (*factory)(player);
    if (!control) return;
    if (!row.node_name.empty()) control->set_name(std::string(row.node_name));
    eng::ui::Control* added = root.add_child(std::move(control));
    if (row.field) player.*row.field = added;
}

void add_rows(Player& player, eng::ui::Control& root, std::string_view first, std::string_view last) {
    for (int i = row_index(first); i <= row_index(last); ++i)
        if (!hud_rows()[size_t(i)].at_first_open) add_row(player, root, i);
}

eng::ui::Control* hud_root(Player& player) {
    eng::Node* layer = player._hud_layer.get();
    return layer ? dynamic_cast<eng::ui::Control*>(layer->find_child(HUD_ROOT_NAME, false)) : nullptr;
}

/// The world map covers the buttons too: it lies just above the side buttons, and only the
/// death dialog and the action buttons (kept just below the death dialog) lie above it.
constexpr std::string_view ROW_WORLD_MAP = "WorldMapUI";
constexpr std::string_view ROW_UNDER_WORLD_MAP = "SideButtons";

/// Where row `index` goes under `root`: below the lowest control of a later row built so
/// far (the world map and the action panel move, so the lowest, not the next), else on top.
int row_place(Player& player, const eng::ui::Control& root, size_t index) {
    if (hud_rows()[index].key == ROW_WORLD_MAP) {
        const HudRow& under = hud_rows()[size_t(row_index(ROW_UNDER_WORLD_MAP))];
        const eng::Node* built = (player.*under.field).get();
        if (built && built->parent() == &root) return built->get_index() + 1;
    }
    int place = root.child_count();
    for (size_t later = index + 1; later < hud_rows().size(); ++later) {
        const HudRow& row = hud_rows()[later];
        const eng::Node* built = row.field ? (player.*row.field).get() : nullptr;
        if (built && built->parent() == &root) place = std::min(place, built->get_index());
    }
    return place;
}

/// The build bar, hidden, on its layer beside the scene; null without the layer or a factory.
eng::Node* build_bar_at_open(Player& player) {
    if (!player._hud_layer) return nullptr;
    eng::ui::CanvasLayer* layer = scene_layer(player, BUILD_BAR_LAYER_NAME, BUILD_BAR_LAYER);
    const RowFactory* factory = row_factory(ROW_BUILD_BAG);
    if (!layer || !factory) return nullptr;
    std::unique_ptr<eng::ui::Control> bar = (*factory)(player);
    if (!bar) return nullptr;
    bar->hide();
    player._build_bag_ui = layer->add_child(std::move(bar));
    return player._build_bag_ui.get();
}

}  // namespace

void build_hud(Player& player) {
    register_landed_rows();

    auto* layer = player.make_child<eng::ui::CanvasLayer>(HUD_LAYER_NAME, HUD_LAYER);
    player._hud_layer = layer;
    auto* root = layer->make_child<eng::ui::Control>(HUD_ROOT_NAME);
    root->set_full_rect();
    root->mouse_filter = eng::ui::MouseFilter::Ignore;

    // Drag previews draw above every screen.
    scene_layer(player, eng::ui::GuiService::DRAG_PREVIEW_LAYER, DRAG_PREVIEW_LAYER);

    add_rows(player, *root, ROW_HUD_LABEL, ROW_INVENTORY);

    // The build bar's layer is in place from the start; the bar joins it at the first build edit.
    scene_layer(player, BUILD_BAR_LAYER_NAME, BUILD_BAR_LAYER);

    add_rows(player, *root, "CitizenUI", "SideButtons");
    if (auto* bindings = dynamic_cast<QuickBindingsView*>(player._action_buttons.get()))
        bindings->apply_external_bindings(player.quick_bindings);

    add_rows(player, *root, ROW_DEATH_DIALOG, ROW_DEATH_DIALOG);

    auto* guide_layer = player.make_child<eng::ui::CanvasLayer>(OperationGuide::LAYER_NAME, OperationGuide::LAYER);
    player._guide_layer = guide_layer;
    player._guide_ui = guide_layer->add_child(std::make_unique<OperationGuide>());

    player.died.connect([&player] { player._on_died(); }, &player);

    // The keyboard walks the hero and fires its keys; a clicked HUD control must not keep it.
    ui_widgets::drop_keyboard_focus(*root);
    // Every text field of the body's screens, the town's too, gets the one long-press menu.
    if (player.is_inside_tree()) LineEditLongpress::serve(eng::ui::GuiService::of(*player.tree()), &player);

    if (auto* bars = dynamic_cast<StatusBarsView*>(player._hud_bars.get())) bars->refresh();
}

eng::Node* build_screen_at_open(Player& player, eng::NodeRef<> Player::*field) {
    if (eng::Node* built = (player.*field).get()) return built;
    if (field == &Player::_build_bag_ui) return build_bar_at_open(player);
    eng::ui::Control* root = hud_root(player);
    if (!root) return nullptr;
    const std::span<const HudRow> rows = hud_rows();
    const auto row = std::find_if(rows.begin(), rows.end(), [field](const HudRow& r) { return r.field == field; });
    if (row == rows.end() || !row->at_first_open) return nullptr;

    // The screen starts on top; what it adds beside itself at its start (its dialogs) moves
    // down with it, in the order it was added.
    const size_t index = size_t(row - rows.begin());
    const int place = row_place(player, *root, index);
    const int before = root->child_count();
    add_row(player, *root, int(index));
    const int added = root->child_count() - before;
    for (int i = 0; i < added; ++i) {
        eng::Node* piece = root->child(before + i);
        root->move_child(piece, place + i);
        // Like the rest of the HUD: a pressed control must not keep the keyboard from the hero.
        ui_widgets::drop_keyboard_focus(*piece);
    }
    return (player.*field).get();
}

}  // namespace game::player_screens
