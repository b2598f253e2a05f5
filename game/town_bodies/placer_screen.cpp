// The placer's own screen on layer 50: the top row while a preview runs, the option card
// over a selected building, the question before taking a building back and the rename
// dialog. All built once in code, hidden; the placer's operations show and hide them.
#include <algorithm>

#include "engine/core/scene_tree.h"
#include "engine/render/camera3d.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture_rect.h"
#include "game/base/action_button_style.h"
#include "game/town/build_db.h"
#include "game/town/build_state.h"
#include "game/town_bodies/build_placer.h"

namespace game {

namespace {

constexpr int UI_LAYER = 50;
constexpr glm::vec2 CARD_SIZE{264.0f, 100.0f};
constexpr glm::vec2 CONFIRM_SIZE{360.0f, 150.0f};
// Gap between the card's bottom edge and the point it is anchored to.
constexpr float CARD_LIFT = 20.0f;
constexpr float EDGE = 8.0f;
/// Room inside a panel's border: the rename dialog's title keeps off the edge.
constexpr float PANEL_PADDING = 10.0f;

// The row owns the new button and the returned pointer is borrowed. Focus is switched off so that
// pressing a button does not take keyboard focus.
eng::ui::Button* mk_btn(eng::ui::Control& row, const char* name, const char* text, bool small) {
    auto* b = row.make_child<eng::ui::Button>(name, text);
    b->set_custom_minimum_size(small ? glm::vec2(54.0f, 32.0f) : glm::vec2(96.0f, 38.0f));
    b->add_theme_font_size_override("font_size", small ? 13 : 16);
    b->focus_mode = eng::ui::FocusMode::None;
    apply_action_button_style(*b);
    return b;
}

// The filter decides what happens to taps on the panel's background: the dialogs stop them, while
// the option card lets them through. The panel starts hidden and its owner shows it when needed.
eng::ui::PanelContainer* mk_panel(eng::ui::Control& parent, const char* name, glm::vec2 min, eng::ui::Color border,
                                  eng::ui::MouseFilter filter) {
    auto* panel = parent.make_child<eng::ui::PanelContainer>(name);
    panel->set_custom_minimum_size(min);
    // Opaque, with room inside its border: the HUD's siege line lies beneath the build
    // layer and must not read through a card's title.
    auto style = eng::ui::make_flat_style({0.08f, 0.09f, 0.12f, 1.0f}, 6.0f, 2.0f, border);
    style->set_content_margin_all(PANEL_PADDING);
    panel->add_theme_stylebox_override("panel", style);
    panel->mouse_filter = filter;
    panel->hide();
    return panel;
}

eng::ui::ColorRect* mk_dimmer(eng::ui::Control& parent, const char* name) {
    auto* dim = parent.make_child<eng::ui::ColorRect>(name, eng::ui::Color{0.0f, 0.0f, 0.0f, 0.45f});
    dim->set_full_rect();
    // While the dimmer is visible it catches presses across the whole screen, so nothing beneath
    // it can be used until the question is answered.
    dim->mouse_filter = eng::ui::MouseFilter::Stop;
    dim->hide();
    return dim;
}

eng::ui::HBoxContainer* centred_row(eng::ui::Control& parent, const char* name, int gap) {
    auto* row = parent.make_child<eng::ui::HBoxContainer>(name);
    row->alignment = eng::ui::BoxAlignment::Center;
    row->set_separation(gap);
    row->mouse_filter = eng::ui::MouseFilter::Ignore;
    return row;
}

glm::vec2 screen_size(const eng::Node* node) {
    const eng::ui::GuiService* gui = eng::ui::GuiService::of(node);
    // Without a GUI service the layout assumes a 1280 by 720 canvas.
    return gui ? gui->canvas_size() : glm::vec2(1280.0f, 720.0f);
}

glm::vec2 size_of(const eng::ui::Control* c, glm::vec2 fallback) {
    // A control that has not been laid out yet can report a zero size, which would put the card
    // off its mark, so the caller's design size stands in.
    const glm::vec2 s = c->get_rect().size;
    return s.x > 0.0f && s.y > 0.0f ? s : fallback;
}

}  // namespace

void BuildPlacer::_ensure_ui() {
    // The screen is built once; later calls find the root and leave the existing controls and
    // their connections as they are.
    if (ui_root_) return;
    auto* layer = make_child<eng::ui::CanvasLayer>("BuildPlacerUI", UI_LAYER);
    auto* root = layer->make_child<eng::ui::Control>("Root");
    root->set_full_rect();
    // The root covers the whole screen, so it must ignore the mouse, or it would swallow the taps
    // meant for the ground and the buildings.
    root->mouse_filter = eng::ui::MouseFilter::Ignore;
    ui_root_ = root;

    auto* top = root->make_child<eng::ui::HBoxContainer>("TopRow");
    top->set_anchors_and_offsets_preset(eng::ui::LayoutPreset::CenterTop);
    // Top and bottom share one offset, so the row starts with no height of its own and takes it
    // from its buttons. Growing both ways keeps it centred as buttons appear and disappear.
    top->set_offset(eng::ui::SIDE_TOP, 54.0f);
    top->set_offset(eng::ui::SIDE_BOTTOM, 54.0f);
    top->grow_horizontal = eng::ui::GrowDirection::Both;
    top->set_separation(14);
    top->mouse_filter = eng::ui::MouseFilter::Ignore;
    auto* rotate = mk_btn(*top, "RotateButton", "旋转", false);
    rotate->pressed.connect([this] { _on_ui_rotate(); }, this);
    auto* cancel = mk_btn(*top, "CancelButton", "取消", false);
    cancel->pressed.connect([this] { _on_ui_cancel(); }, this);
    auto* exit = mk_btn(*top, "ExitButton", "退出编辑", false);
    // Replaces the 96 unit width from mk_btn() to make room for the longer text.
    exit->set_custom_minimum_size({112.0f, 38.0f});
    exit->pressed.connect([this] { _on_ui_exit(); }, this);
    // The three pointers are set together, which is why _refresh_top_buttons() tests just the
    // first.
    rotate_btn_ = rotate;
    cancel_btn_ = cancel;
    exit_btn_ = exit;

    // The card lets taps through its background; only its buttons take them.
    auto* card = mk_panel(*root, "OptionCard", CARD_SIZE, {0.35f, 0.6f, 1.0f, 1.0f}, eng::ui::MouseFilter::Ignore);
    auto* card_col = card->make_child<eng::ui::VBoxContainer>("Column");
    card_col->mouse_filter = eng::ui::MouseFilter::Ignore;
    option_card_name_ = card_col->make_child<eng::ui::Label>("Title");
    option_card_name_->set_horizontal_alignment(eng::ui::HAlign::Center);
    option_card_name_->mouse_filter = eng::ui::MouseFilter::Ignore;
    auto* card_row = centred_row(*card_col, "Buttons", 6);
    mk_btn(*card_row, "RotateOption", "旋转", true)->pressed.connect([this] { _on_edit_rotate(); }, this);
    mk_btn(*card_row, "MoveOption", "移动", true)->pressed.connect([this] { _on_edit_move(); }, this);
    mk_btn(*card_row, "RecycleOption", "收回", true)->pressed.connect([this] { _on_edit_recycle(); }, this);
    mk_btn(*card_row, "RenameOption", "改名", true)->pressed.connect([this] { _on_edit_rename(); }, this);
    // Closing hides the card and leaves the placer's state alone, so editing goes on.
    mk_btn(*card_row, "CloseOption", "关闭", true)->pressed.connect([this] { _hide_option_card(); }, this);
    option_card_ = card;

    confirm_bg_ = mk_dimmer(*root, "ConfirmDimmer");
    auto* dialog = mk_panel(*root, "ConfirmDialog", CONFIRM_SIZE, {0.85f, 0.35f, 0.3f, 1.0f}, eng::ui::MouseFilter::Stop);
    auto* dialog_col = dialog->make_child<eng::ui::VBoxContainer>("Column");
    confirm_label_ = dialog_col->make_child<eng::ui::Label>("Question");
    confirm_label_->set_horizontal_alignment(eng::ui::HAlign::Center);
    confirm_label_->set_autowrap_mode(eng::ui::AutowrapMode::Word);
    auto* dialog_row = centred_row(*dialog_col, "Buttons", 14);
    mk_btn(*dialog_row, "ConfirmOk", "确认", false)->pressed.connect([this] { _on_confirm_ok(); }, this);
    mk_btn(*dialog_row, "ConfirmCancel", "取消", false)->pressed.connect([this] { _on_confirm_cancel(); }, this);
    confirm_dialog_ = dialog;

    rename_bg_ = mk_dimmer(*root, "RenameDimmer");
    auto* rename = mk_panel(*root, "RenameDialog", {380.0f, 168.0f}, {0.35f, 0.8f, 0.45f, 1.0f}, eng::ui::MouseFilter::Stop);
    auto* rename_col = rename->make_child<eng::ui::VBoxContainer>("Column");
    auto* hint = rename_col->make_child<eng::ui::Label>("Hint", "输入建筑名称（留空则还原默认名）");
    hint->set_autowrap_mode(eng::ui::AutowrapMode::Word);
    rename_line_ = rename_col->make_child<eng::ui::LineEdit>("NameLine");
    rename_line_->placeholder_text = "建筑名称";
    // Typing is held to the same limit the town uses for the name of a placed building.
    rename_line_->set_max_length(int(BuildState::PLACED_NAME_MAX));
    // Unlike the buttons, this line must be able to take focus to receive typed text.
    rename_line_->focus_mode = eng::ui::FocusMode::All;
    auto* rename_row = centred_row(*rename_col, "Buttons", 8);
    mk_btn(*rename_row, "RenameOk", "确认", true)->pressed.connect([this] { _on_rename_confirm(); }, this);
    mk_btn(*rename_row, "RenameClear", "清空还原", true)->pressed.connect([this] { _on_rename_clear(); }, this);
    mk_btn(*rename_row, "RenameCancel", "取消", true)->pressed.connect([this] { _on_rename_cancel(); }, this);
    rename_dialog_ = rename;

    // Gives the buttons a visibility that fits the current state before the whole screen is hidden
    // until _show_ui(true).
    _refresh_top_buttons();
    root->hide();
}

// Callers set the state first, because the top buttons are chosen from it here. Before
// _ensure_ui() has run there is nothing to show and the call does nothing.
void BuildPlacer::_show_ui(bool show) {
    if (!ui_root_) return;
    ui_root_->set_visible(show);
    _refresh_top_buttons();
}

void BuildPlacer::_refresh_top_buttons() {
    if (!rotate_btn_) return;
    // Turning and cancelling are offered for a preview alone. A drag ends with its release, so it
    // shows neither.
    rotate_btn_->set_visible(state == PREVIEW);
    cancel_btn_->set_visible(state == PREVIEW);
    exit_btn_->set_visible((state == EDIT || state == EDIT_MOVE) && !_edit_session);
}

void BuildPlacer::_on_ui_rotate() {
    // The state is tested again at the press, so one that comes when no preview is running has no
    // effect.
    if (state == PREVIEW) _rotate_step();
}

void BuildPlacer::_on_ui_cancel() {
    if (state == PREVIEW) stop();
}

void BuildPlacer::_on_ui_exit() {
    if (state == EDIT || state == EDIT_MOVE) _exit_edit_via_player();
}

// Centres the card above the building and keeps it within the screen. If the building or the
// camera is missing, or the building lies behind the camera, the card is anchored to the middle of
// the canvas instead.
void BuildPlacer::_position_option_card(std::string_view uid) {
    if (!option_card_) return;
    const glm::vec2 screen = screen_size(this);
    glm::vec2 anchor = screen * 0.5f;
    eng::Camera3D* cam = active_camera();
    // The camera gives window pixels; the card stands on the UI's canvas, which is scaled on a
    // window smaller than the design and on a phone.
    const eng::ui::GuiService* gui = eng::ui::GuiService::of(this);
    // The behind test is needed because a point behind the camera has no meaningful place on
    // screen. As an example of the scaling, window pixel (600, 300) at a UI scale of 0.5 becomes
    // canvas point (1200, 600).
    if (eng::Node3D* node = _find_placed_node(uid); node && cam && !cam->is_position_behind(node->global_position()))
        anchor = cam->unproject_position(node->global_position()) / (gui ? gui->ui_scale() : 1.0f);
    const glm::vec2 size = size_of(option_card_, CARD_SIZE);
    // With a 264 by 100 card and an anchor at (640, 360), the top left corner lands at (508, 240):
    // half the width to the left, and the height plus 20 up.
    glm::vec2 at = anchor - glm::vec2(size.x * 0.5f, size.y + CARD_LIFT);
    // On a 1280 wide canvas a 264 wide card may start anywhere from 8 to 1008. The inner max keeps
    // the upper bound from falling below the lower one on a canvas narrower than the card, which
    // std::clamp does not allow.
    at.x = std::clamp(at.x, EDGE, std::max(EDGE, screen.x - size.x - EDGE));
    at.y = std::clamp(at.y, EDGE, std::max(EDGE, screen.y - size.y - EDGE));
    option_card_->set_position(at);
}

void BuildPlacer::_hide_rename() {
    // Forgets which building was being renamed, so the handlers below apply the name first and
    // hide the dialog afterwards.
    _rename_uid.clear();
    if (rename_bg_) rename_bg_->hide();
    if (rename_dialog_) rename_dialog_->hide();
}

void BuildPlacer::_on_rename_confirm() {
    if (rename_line_) _apply_rename(rename_line_->get_text());
    _hide_rename();
}

void BuildPlacer::_on_rename_clear() {
    // An empty name stands for the default one, as the hint in the dialog tells the player.
    _apply_rename("");
    _hide_rename();
}

}  // namespace game
