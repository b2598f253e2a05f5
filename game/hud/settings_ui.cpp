/*
 * Builds the settings card in code and ties its controls to the settings store, the account ids,
 * the legal texts and the character swap. _ready builds the rows once and then calls sync_ui,
 * which reads the stored values into the controls; later openings repeat only the reading. A
 * user's change takes the other way: a control's signal reaches a handler, which stores the value,
 * updates the text beside it and, for some settings, asks the player's HUD to refresh. The
 * syncing_ flag keeps the two directions apart, so filling the controls cannot write back. The
 * overlays and swap layers are made on demand as children of this screen.
 */
#include "game/hud/settings_ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/files.h"
#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/platform/os.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/range.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box.h"
#include "game/base/cloud_buffer.h"
#include "game/base/save_system.h"
#include "game/hud/action_buttons.h"
#include "game/hud/char_swap.h"
#include "game/hud/side_buttons.h"
#include "game/hud/ui_widgets.h"
#include "game/player/player.h"
#include "game/settings/settings.h"
#include "game/startup/legal_consent.h"
#include "game/startup/legal_doc.h"
#include "game/store_platform/cloud_save.h"
#include "game/store_platform/taptap_sdk.h"
#include "game/store_platform/time_capsule.h"

#ifndef GAME_VERSION
// An empty version is a valid build: the version row then shows VERSION_FALLBACK.
#define GAME_VERSION ""
#endif

namespace game {

namespace {

using eng::ui::Button;
using eng::ui::CheckButton;
using eng::ui::Control;
using eng::ui::HBoxContainer;
using eng::ui::Label;
using eng::ui::VBoxContainer;

// The card colours and paddings are shared by the settings card, the legal text overlay and the
// delete dialog, so a change here alters the three together.
constexpr eng::ui::Color CARD_BG{0.09f, 0.11f, 0.15f, 0.97f};
constexpr eng::ui::Color CARD_BORDER{0.45f, 0.52f, 0.65f, 1.0f};
constexpr float CARD_PAD_H = 18;
constexpr float CARD_PAD_V = 14;
constexpr int TITLE_SIZE = 24;
constexpr int SECTION_SIZE = 18;
constexpr int TEXT_SIZE = 15;
constexpr int HINT_SIZE = 13;
constexpr float BUTTON_H = 36;
// Upper bound only: open_text_overlay makes the text area lower when the view is short.
constexpr float LEGAL_SCROLL_H = 420;
constexpr const char* PLACEHOLDER = "—";

Label* add_label(Control& parent, const std::string& text, int size, eng::ui::Color colour) {
    return ui_widgets::add_label(parent, "", text, size, colour);
}

/// A control the layout keeps at its width, not the content's.
void expand(Control& c) { c.set_h_size_flags(eng::ui::SIZE_EXPAND_FILL); }

// The full-width bracket is the mark of a status text such as NOT_LOGGED_IN or NOT_UPLOADED. A new
// status text for an account row must start with it too, or the copy button would put that text on
// the clipboard as if it were an id.
bool is_placeholder(const std::string& value) {
    return value.empty() || value == PLACEHOLDER || value.starts_with("（");
}

// Rounds instead of truncating, because a stored fraction times 100 can land just below the whole
// number: 0.29 * 100.0 gives 28.999..., which must show as 29 and not 28. Halves go away from
// zero, so -2.5 becomes -3.
int64_t nearest(double v) { return int64_t(std::llround(v)); }

}  // namespace

// Only the empty, hidden card is set up here; the rows wait for _ready. Until then the control
// pointers other than card_ are null, which is why sync_ui tests built_ and _resize tests scroll_.
SettingsUI::SettingsUI() : eng::ui::ModalDialog(NODE_NAME, MASK_ALPHA, {CARD_WIDTH, 0}, 10) {
    hide();
    card_ = panel();
    card_->add_theme_stylebox_override("panel",
                                       eng::ui::make_flat_style(CARD_BG, 12, 2, CARD_BORDER, CARD_PAD_H, CARD_PAD_V));
}

SettingsUI::~SettingsUI() = default;

void SettingsUI::_ready() {
    eng::ui::ModalDialog::_ready();
    // A second _ready must not add the rows or connect the signals again.
    if (built_) return;
    // Set before sync_ui runs below, since sync_ui returns at once while this is false.
    built_ = true;
    hide();
    build();
    sync_ui();
    if (eng::ui::GuiService* gui = eng::ui::GuiService::of(this))
        gui->canvas_resized.connect([this](glm::vec2) { _resize(); }, this);
    // The frame's own work may still change the content's height: size once more after it.
    if (eng::SceneTree* t = tree()) t->create_timer(0.0)->timeout.connect([this] { _resize(); }, this);
    // A login can finish after the rows were filled, so the user id is read again. This is a full
    // sync_ui, so it also hides the swap layers and scrolls to the top.
    if (TapTapSDK* sdk = taptap_sdk(tree())) sdk->login_succeeded.connect([this](const std::string&) { sync_ui(); }, this);
}

// ---- building -------------------------------------------------------------------------------

Label* SettingsUI::add_section(const char* title) {
    Label* label = add_label(*content_, title, SECTION_SIZE, SECTION_COLOR);
    // The label is 12 pixels taller than its font size and the text sits at the bottom, so the
    // extra room becomes the gap above the section title.
    label->set_custom_minimum_size({0, SECTION_SIZE + 12});
    label->set_vertical_alignment(eng::ui::VAlign::Bottom);
    return label;
}

Label* SettingsUI::add_hint(Control& parent, const char* text) {
    Label* label = add_label(parent, text, HINT_SIZE, HINT_COLOR);
    // Wrapping makes a long hint grow downward within the card's width. That height depends on the
    // width, one reason why the content is measured again in _resize.
    label->set_autowrap_mode(eng::ui::AutowrapMode::Word);
    expand(*label);
    return label;
}

// Gives the common look and height but connects nothing; the caller attaches the action to the
// returned button.
Button* SettingsUI::add_button(Control& parent, const char* text) {
    auto* button = parent.make_child<Button>("", text);
    ui_widgets::apply_action_button_style(*button);
    button->set_custom_minimum_size({0, BUTTON_H});
    return button;
}

// Makes title, slider and number in one row and returns the two parts that change later. The
// number stays empty until sync_ui fills it, and the caller connects value_changed itself. The
// minimum widths of title and number keep the sliders of different rows in line.
SettingsUI::SliderRow SettingsUI::add_slider_row(const char* name, double min, double max) {
    auto* row = content_->make_child<HBoxContainer>();
    row->set_separation(10);
    Label* title = add_label(*row, name, TEXT_SIZE, TEXT_COLOR);
    title->set_custom_minimum_size({LABEL_MIN_W, SLIDER_H});
    title->set_vertical_alignment(eng::ui::VAlign::Center);
    auto* slider = row->make_child<eng::ui::HSlider>(std::string(name) + "Slider");
    slider->set_min(min);
    slider->set_max(max);
    // Whole steps match the whole numbers shown beside the slider, in percent or in pixels.
    slider->set_step(1);
    slider->rounded = true;
    slider->set_custom_minimum_size({0, SLIDER_H});
    slider->set_v_size_flags(eng::ui::SIZE_SHRINK_CENTER);
    expand(*slider);
    Label* value = add_label(*row, "", TEXT_SIZE, TEXT_COLOR);
    value->set_custom_minimum_size({VALUE_MIN_W, SLIDER_H});
    value->set_horizontal_alignment(eng::ui::HAlign::Right);
    value->set_vertical_alignment(eng::ui::VAlign::Center);
    return {slider, value};
}

SettingsUI::AccountRow SettingsUI::add_account_row(const char* name) {
    auto* row = content_->make_child<HBoxContainer>();
    row->set_separation(10);
    Label* title = add_label(*row, name, TEXT_SIZE, TEXT_COLOR);
    title->set_custom_minimum_size({LABEL_MIN_W, 0});
    title->set_vertical_alignment(eng::ui::VAlign::Center);
    // The dash is a placeholder in the sense of is_placeholder, so copying does nothing before
    // sync_ui has put an id here.
    Label* value = add_label(*row, PLACEHOLDER, TEXT_SIZE, TEXT_COLOR);
    value->set_name(std::string(name) + "Value");
    // An id may hold no spaces to break at, so it wraps between characters instead of pushing the
    // copy button out of the row.
    value->set_autowrap_mode(eng::ui::AutowrapMode::Char);
    value->set_vertical_alignment(eng::ui::VAlign::Center);
    expand(*value);
    Button* copy = add_button(*row, COPY_TEXT);
    copy->set_name(std::string(name) + "Copy");
    copy->set_v_size_flags(eng::ui::SIZE_SHRINK_CENTER);
    AccountRow account{value, copy};
    // The pair of pointers is captured by value because the local is gone once this method
    // returns.
    copy->pressed.connect([this, account] { copy_value(account); }, this);
    return account;
}

// Connects a switch straight to a setter of the settings store. The optional member function runs
// after the setter, so a refresh started there finds the new value already stored; nullptr means
// that storing is enough.
CheckButton* SettingsUI::add_switch(const char* text, void (*setter)(bool), void (SettingsUI::*after)()) {
    auto* button = content_->make_child<CheckButton>(text, text);
    button->set_font_size(TEXT_SIZE);
    button->set_font_color(TEXT_COLOR);
    button->toggled.connect(
        [this, setter, after](bool on) {
            // While sync_ui fills the controls, a toggle is not the user's choice and must not be
            // stored.
            if (syncing_) return;
            setter(on);
            if (after) (this->*after)();
        },
        this);
    return button;
}

// Creates the rows in the order they appear on the card. The title and version rows go straight
// into the dialog's column and stay in place; everything after them goes into content_, inside the
// scroll area. Values are left to sync_ui, so the controls created here do not yet show the stored
// settings.
void SettingsUI::build() {
    VBoxContainer& column = *content();

    // Title row and version row: the card's chrome above the scroll area.
    auto* title_row = column.make_child<HBoxContainer>("TitleRow");
    Label* title = add_label(*title_row, "设置", TITLE_SIZE, TEXT_COLOR);
    title->set_vertical_alignment(eng::ui::VAlign::Center);
    expand(*title);
    std::unique_ptr<Button> close = ui_widgets::make_close_button();
    close->set_name("CloseButton");
    // Connected before the move below, which hands the button to the title row and leaves this
    // pointer empty.
    close->pressed.connect([this] {
        // Closing goes through the player instead of hiding the card directly, so the player takes
        // part in the change of state.
        if (Player* p = player.get()) p->toggle_settings();
    }, this);
    title_row->add_child(std::move(close));

    auto* version_row = column.make_child<HBoxContainer>("VersionRow");
    version_row->set_separation(10);
    const std::string_view version = GAME_VERSION;
    Label* version_label =
        add_label(*version_row, "版本 " + std::string(version.empty() ? VERSION_FALLBACK : version), TEXT_SIZE, HINT_COLOR);
    version_label->set_vertical_alignment(eng::ui::VAlign::Center);
    expand(*version_label);
    announcement_button_ = add_button(*version_row, "更新公告");
    announcement_button_->pressed.connect([this] {
        if (Player* p = player.get()) p->show_announcement();
    }, this);
    guide_button_ = add_button(*version_row, "操作说明");
    guide_button_->pressed.connect([this] {
        if (Player* p = player.get()) p->show_operation_guide();
    }, this);

    scroll_ = column.make_child<eng::ui::ScrollContainer>("Scroll");
    scroll_->horizontal_scroll_mode = eng::ui::ScrollMode::Disabled;
    scroll_->vertical_scroll_mode = eng::ui::ScrollMode::Auto;
    scroll_->add_theme_constant_override("scrollbar_width", int(SCROLLBAR_W));
    // The right margin keeps the rows clear of the scrollbar: a gutter of 22 less a bar of 12
    // leaves 10 pixels between them.
    auto* margin = scroll_->make_child<eng::ui::MarginContainer>("Gutter");
    margin->set_margins(0, 0, int(SCROLLBAR_GUTTER), 0);
    expand(*margin);
    // _resize measures the parent of this column, so the margin container must stay its direct
    // parent.
    content_ = margin->make_child<VBoxContainer>("Rows");
    content_->set_separation(8);
    expand(*content_);

    add_section("账号信息");
    user_id_ = add_account_row("用户ID");
    save_uuid_ = add_account_row("存档UUID");

    add_section("兑换码");
    add_button(*content_, "输入兑换码")->pressed.connect([this] {
        if (Player* p = player.get()) p->show_redeem();
    }, this);

    add_section("角色");
    add_button(*content_, "更换角色")->pressed.connect([this] { _open_char_swap(); }, this);
    add_hint(*content_, "更换后仅替换主角的外观与基础属性，等级、经验、物品、装备、技能等全部保留。");

    add_section("音频");
    music_ = add_slider_row("音乐音量", 0, 100);
    // The flag picks the channel in on_volume: true is music, false is sound effects.
    music_.slider->value_changed.connect([this](double v) { on_volume(true, v); }, this);
    sfx_ = add_slider_row("音效音量", 0, 100);
    sfx_.slider->value_changed.connect([this](double v) { on_volume(false, v); }, this);

    add_section("相机");
    add_label(*content_, "跟随模式", TEXT_SIZE, TEXT_COLOR);
    auto* camera_row = content_->make_child<HBoxContainer>("CameraModes");
    camera_row->set_separation(8);
    // The group lets one mode be pressed at a time. It is a shared pointer handed to each button,
    // so it can outlive this local.
    auto camera_group = std::make_shared<eng::ui::ButtonGroup>();
    for (int mode : {settings::CAMERA_FIXED, settings::CAMERA_FOLLOW}) {
        // The mode doubles as the index into the name table, so a mode added to this list needs a
        // name at that position.
        Button* button = add_button(*camera_row, std::string(settings::CAMERA_MODE_NAMES[size_t(mode)]).c_str());
        button->set_toggle_mode(true);
        button->set_button_group(camera_group);
        expand(*button);
        button->toggled.connect([this, mode](bool on) {
            // Choosing one mode also releases the other button, which reports a toggle as well;
            // only the button that went on may store its mode.
            if (on) on_camera_mode(mode);
        }, this);
        camera_buttons_[mode] = button;
    }
    add_label(*content_, "被障碍物挡住时", TEXT_SIZE, TEXT_COLOR);
    add_hint(*content_,
             "主角被地形/洞壁/建筑挡住时：拉近=镜头自动缩到障碍物前面；虚化=把障碍物变半透明，透过它看到主角。"
             "两项可分别开关，虚化默认开启、拉近默认关闭。");
    occlusion_zoom_ = add_switch("自动拉近镜头", &settings::set_camera_occlusion_zoom, nullptr);
    obstacle_fade_ = add_switch("虚化阻挡物（透视线）", &settings::set_obstacle_fade, nullptr);

    add_section("画质");
    add_hint(*content_,
             "手机端渲染档位：越高越清晰、也越耗电。3D 缩放决定模型与贴图的清晰度，阴影档位决定影子细腻程度；"
             "改完立即生效，桌面端不生效。");
    auto* quality_row = content_->make_child<HBoxContainer>("QualityLevels");
    quality_row->set_separation(8);
    // Works like the camera modes, with a group of its own so that a quality choice does not
    // release a camera button.
    auto quality_group = std::make_shared<eng::ui::ButtonGroup>();
    for (int level : {settings::QUALITY_POWER, settings::QUALITY_BALANCED, settings::QUALITY_HIGH}) {
        Button* button = add_button(*quality_row, std::string(settings::QUALITY_NAMES[size_t(level)]).c_str());
        button->set_toggle_mode(true);
        button->set_button_group(quality_group);
        expand(*button);
        button->toggled.connect([this, level](bool on) {
            if (on) on_quality(level);
        }, this);
        quality_buttons_[level] = button;
    }

    add_section("动作面板");
    add_hint(*content_, "位置偏移（单位像素；正值向右/向下，负值向左/向上）。面板保持可见以便实时预览，即时生效。");
    // The range is symmetric, so the middle of each slider means no offset.
    const double range = settings::ACTION_OFFSET_RANGE;
    offset_x_ = add_slider_row("水平偏移", -range, range);
    offset_x_.slider->value_changed.connect([this](double v) { on_offset(true, v); }, this);
    offset_y_ = add_slider_row("竖直偏移", -range, range);
    offset_y_.slider->value_changed.connect([this](double v) { on_offset(false, v); }, this);

    add_section("战斗");
    add_hint(*content_, "开启后手动远程攻击自动瞄准首个命中的敌人（脚下有瞄准镜标记），目标脱离范围 3 秒后解除锁定。");
    lock_aim_ = add_switch("锁敌瞄准", &settings::set_lock_aim, nullptr);

    add_section("调试");
    add_hint(*content_, "左下角显示 FPS / draw call / 对象数 / 图元数 / CPU 耗时，用于定位卡顿与发热来源。");
    // The switch that needs a follow-up step: once the value is stored, the player is told to
    // refresh the display.
    debug_hud_ = add_switch("显示性能角标", &settings::set_debug_hud, &SettingsUI::refresh_debug_hud);

    add_section("法律与隐私");
    // Each text is both the button's caption and the key that _open_legal compares, so the wording
    // must match there. The captured pointers refer to string literals and stay valid for the
    // whole run.
    for (const char* legal : {"用户协议", "隐私政策", "适龄提示说明"})
        add_button(*content_, legal)->pressed.connect([this, legal] { _open_legal(legal); }, this);
    add_button(*content_, "撤回同意（隐私政策）")->pressed.connect([this] { _revoke_consent(); }, this);
    add_button(*content_, "删除我的数据")->pressed.connect([this] { _ask_delete_data(); }, this);

    add_hint(*content_, "提示：点击左上角头像可随时打开设置；设置即时生效并自动保存。");
    ui_widgets::drop_keyboard_focus(*this);
}

// ---- filling and sizing ---------------------------------------------------------------------

void SettingsUI::sync_ui() {
    // Opening can be asked for before _ready has built the rows, when the control pointers below
    // are still null.
    if (!built_) return;
    // Held until the last line so that the change handlers ignore any signal raised during the
    // filling. The setters used below emit none themselves; the flag covers whatever else might. A
    // return added in between would leave the handlers switched off.
    syncing_ = true;
    if (CharSwapPopup* popup = popup_.get()) popup->hide();
    if (CharSwapSelect* select = select_.get()) select->hide();

    // Slider and number are given the same rounded value so that they cannot disagree: a stored
    // volume of 0.29 puts the slider at 29 and shows 29%.
    const auto set_slider = [](SliderRow& row, double value, const char* format) {
        const int64_t shown = nearest(value);
        row.slider->set_value_no_signal(double(shown));
        row.value->set_text(eng::format(format, shown));
    };
    set_slider(music_, settings::music_volume() * 100.0, "%d%%");
    set_slider(sfx_, settings::sfx_volume() * 100.0, "%d%%");
    set_slider(offset_x_, settings::action_offset_x(), "%d px");
    set_slider(offset_y_, settings::action_offset_y(), "%d px");

    // Each button is set, pressed or not, so the previous choice is cleared too. A stored mode
    // without a button leaves none of them pressed.
    for (auto& [mode, button] : camera_buttons_) button->set_pressed_no_signal(mode == settings::camera_mode());
    for (auto& [level, button] : quality_buttons_) button->set_pressed_no_signal(level == settings::quality());
    debug_hud_->set_pressed_no_signal(settings::debug_hud());
    lock_aim_->set_pressed_no_signal(settings::lock_aim());
    occlusion_zoom_->set_pressed_no_signal(settings::camera_occlusion_zoom());
    obstacle_fade_->set_pressed_no_signal(settings::obstacle_fade());

    // The numeric id is preferred, then the other id if that one is empty. Without an SDK, a login
    // or either id, the bracketed status text remains, which the copy button refuses.
    std::string user_id = NOT_LOGGED_IN;
    if (const TapTapSDK* sdk = taptap_sdk(is_inside_tree() ? tree() : nullptr); sdk && sdk->is_logged_in()) {
        if (std::string numeric = sdk->numeric_user_id(); !numeric.empty()) user_id = numeric;
        else if (!sdk->current_user_id().empty()) user_id = sdk->current_user_id();
    }
    user_id_.value->set_text(user_id);
    const std::string& uuid = cloud_save::save_uuid();
    save_uuid_.value->set_text(uuid.empty() ? std::string(NOT_UPLOADED) : uuid);

    scroll_->set_v_scroll(0);
    // Follows the new texts, since a longer id can wrap and change the height of the content.
    _resize();
    syncing_ = false;
}

glm::vec2 SettingsUI::view_size() const {
    const eng::ui::GuiService* gui = eng::ui::GuiService::of(this);
    const glm::vec2 view = gui ? gui->canvas_size() : glm::vec2(0);
    // One bad side is enough to reject the canvas: 1280 by 1 gives the fallback too, as a layout
    // from such a size would be useless.
    return view.x <= 1 || view.y <= 1 ? FALLBACK_VIEW : view;
}

// Fits the card to the view within fixed limits. A 1280 by 720 view gives a width of 520, capped
// from 1232, and room for 720 - 56 - 104 = 560 pixels of rows. A view 400 wide gives 352; one 300
// wide would give 252 and is held at 260.
void SettingsUI::_resize() {
    if (!scroll_) return;
    const glm::vec2 view = view_size();
    const float card_w = std::clamp(view.x - 2 * CARD_MARGIN_H, CARD_MIN_W, CARD_WIDTH);
    card_->set_custom_minimum_size({card_w, 0});
    // Never below CONTENT_MIN_H, which also keeps the lower bound of the clamp at the end from
    // exceeding its upper bound.
    const float available = std::max(view.y - 2 * CARD_MARGIN_V - CARD_CHROME_H, CONTENT_MIN_H);
    float natural = content_->parent_control()->get_combined_minimum_size().y;
    // A height this small is taken as content not measured yet, and an assumed height replaces it.
    // The clamp still applies: in a view 720 high the 620 becomes 560.
    if (natural < CONTENT_MIN_H) natural = CONTENT_FALLBACK_H;
    scroll_->set_custom_minimum_size({0, std::clamp(natural, CONTENT_MIN_H, available)});
}

// Gives null for a mode that has no button; find is used because operator[] would insert an empty
// entry, which sync_ui would then dereference.
eng::ui::Button* SettingsUI::camera_button(int mode) const {
    const auto it = camera_buttons_.find(mode);
    return it == camera_buttons_.end() ? nullptr : it->second;
}

eng::ui::Button* SettingsUI::quality_button(int level) const {
    const auto it = quality_buttons_.find(level);
    return it == quality_buttons_.end() ? nullptr : it->second;
}

// ---- change handlers ------------------------------------------------------------------------

void SettingsUI::on_volume(bool music, double percent) {
    // Percent is used on the slider and a fraction in the store, so 37 is saved as 0.37 and
    // sync_ui multiplies it back.
    if (syncing_) return;
    (music ? settings::set_music_volume : settings::set_sfx_volume)(percent / 100.0);
    (music ? music_ : sfx_).value->set_text(eng::format("%d%%", nearest(percent)));
}

void SettingsUI::on_offset(bool horizontal, double pixels) {
    if (syncing_) return;
    (horizontal ? settings::set_action_offset_x : settings::set_action_offset_y)(pixels);
    (horizontal ? offset_x_ : offset_y_).value->set_text(eng::format("%d px", nearest(pixels)));
    // Comes after the store so that the buttons are laid out with the new offset already saved,
    // which gives the live preview while dragging.
    relayout_action_panel();
}

void SettingsUI::on_camera_mode(int mode) {
    if (syncing_) return;
    settings::set_camera_mode(mode);
}

void SettingsUI::on_quality(int level) {
    if (syncing_) return;
    settings::set_quality(level);
    // The choice is stored even without a player; only the immediate refresh is skipped then.
    if (Player* p = player.get()) p->refresh_quality();
}

// The casts yield null when a panel is missing or of another type, and that panel is skipped. The
// two are handled independently, so one can be laid out without the other.
void SettingsUI::relayout_action_panel() {
    Player* p = player.get();
    if (!p) return;
    if (auto* actions = dynamic_cast<ActionButtons*>(p->_action_buttons.get())) actions->_layout();
    if (auto* side = dynamic_cast<SideButtons*>(p->_side_buttons.get())) side->_layout();
}

void SettingsUI::refresh_debug_hud() {
    if (Player* p = player.get()) p->refresh_debug_hud();
}

// ---- account rows ---------------------------------------------------------------------------

void SettingsUI::copy_value(const AccountRow& row) {
    const std::string value = row.value->get_text();
    if (is_placeholder(value)) return;
    if (eng::ui::GuiService* gui = eng::ui::GuiService::of(this); gui && gui->set_clipboard) gui->set_clipboard(value);
    row.copy->set_text(COPIED_TEXT);
    // The timer may fire after the button is gone, so it holds a reference that can be checked and
    // not a bare pointer.
    eng::NodeRef<Button> button(row.copy);
    if (eng::SceneTree* t = tree())
        t->create_timer(COPIED_SECONDS)->timeout.connect([button] {
            if (Button* b = button.get()) b->set_text(COPY_TEXT);
        }, this);
}

// ---- legal texts, consent and the local data ------------------------------------------------

eng::ui::ModalDialog* SettingsUI::open_text_overlay(const std::string& title, const std::string& text,
                                                    const std::string& browser_url) {
    // A new overlay is built at each call, with its text and button fixed at that moment, and
    // becomes a child of the settings screen.
    auto* overlay = make_child<eng::ui::ModalDialog>("LegalTextPanel", MASK_ALPHA, glm::vec2(LEGAL_CARD_MIN_W, 0), 12);
    overlay->panel()->add_theme_stylebox_override(
        "panel", eng::ui::make_flat_style(CARD_BG, 12, 2, CARD_BORDER, CARD_PAD_H, CARD_PAD_V));
    VBoxContainer& column = *overlay->content();
    add_label(column, title, SECTION_SIZE + 2, SECTION_COLOR);
    auto* body_scroll = column.make_child<eng::ui::ScrollContainer>("BodyScroll");
    body_scroll->horizontal_scroll_mode = eng::ui::ScrollMode::Disabled;
    // The height is worked out once, at opening; _resize does not touch it. A view 720 high leaves
    // 720 - 56 - 104 - 40 = 520, capped at 420, while one 400 high leaves 200.
    body_scroll->set_custom_minimum_size(
        {0, std::clamp(view_size().y - 2 * CARD_MARGIN_V - CARD_CHROME_H - 40, CONTENT_MIN_H, LEGAL_SCROLL_H)});
    auto* body = body_scroll->make_child<eng::ui::RichTextLabel>("Body");
    body->set_fit_content(true);
    body->set_font_size(TEXT_SIZE);
    body->set_default_color(TEXT_COLOR);
    body->mouse_filter = eng::ui::MouseFilter::Pass;
    expand(*body);
    body->set_text(text);
    // An empty address means no browser button. The handler copies the address, since the
    // parameter is a reference that may not outlast this call.
    if (!browser_url.empty()) {
        add_button(column, BROWSER_TEXT)->pressed.connect([browser_url] { eng::os::open_url(browser_url); }, overlay);
    }
    eng::NodeRef<eng::ui::ModalDialog> ref(overlay);
    add_button(column, "关闭")->pressed.connect([ref] {
        if (eng::ui::ModalDialog* o = ref.get()) o->close();
    }, overlay);
    ui_widgets::drop_keyboard_focus(*overlay);
    return overlay;
}

eng::ui::ModalDialog* SettingsUI::_open_legal(const std::string& title) {
    const LegalDoc* legal = legal_doc(is_inside_tree() ? tree() : nullptr);
    // This message stays when the documents cannot be obtained, so the button still opens an
    // overlay that says so.
    std::string text = LEGAL_MISSING;
    std::string url;
    if (legal) {
        if (title == "用户协议") {
            text = legal->user_agreement();
        } else if (title == "隐私政策") {
            text = legal->privacy_policy();
            url = legal->privacy_policy_url();
        } else {
            // Any title other than the two above ends up here, so a new legal button needs its own
            // branch.
            text = legal->age_rating_desc();
        }
    }
    return open_text_overlay(title, text, url);
}

void SettingsUI::_revoke_consent() {
    // The consent is withdrawn before the overlay opens, so closing the overlay is not a
    // confirmation and cannot undo it.
    legal_consent::revoke();
    open_text_overlay(REVOKED_TITLE, REVOKED_TEXT, "");
}

// Opening the dialog deletes nothing. Confirm leads to _delete_data, while cancel only closes the
// dialog.
eng::ui::ModalDialog* SettingsUI::_ask_delete_data() {
    auto* dialog = make_child<eng::ui::ModalDialog>("DeleteDataDialog", MASK_ALPHA, glm::vec2(420, 0), 14);
    dialog->panel()->add_theme_stylebox_override(
        "panel", eng::ui::make_flat_style(CARD_BG, 12, 2, CARD_BORDER, CARD_PAD_H, CARD_PAD_V));
    VBoxContainer& column = *dialog->content();
    add_label(column, DELETE_TITLE, SECTION_SIZE + 2, SECTION_COLOR);
    add_hint(column, DELETE_TEXT)->set_font_size(TEXT_SIZE);
    auto* buttons = column.make_child<HBoxContainer>("Buttons");
    buttons->set_separation(12);
    eng::NodeRef<eng::ui::ModalDialog> ref(dialog);
    Button* confirm = add_button(*buttons, DELETE_CONFIRM);
    expand(*confirm);
    confirm->pressed.connect([this, ref] {
        // Closed first, because _delete_data can end by sending the player to the main menu.
        if (eng::ui::ModalDialog* d = ref.get()) d->close();
        _delete_data();
    }, dialog);
    Button* cancel = add_button(*buttons, DELETE_CANCEL);
    expand(*cancel);
    cancel->pressed.connect([ref] {
        if (eng::ui::ModalDialog* d = ref.get()) d->close();
    }, dialog);
    ui_widgets::drop_keyboard_focus(*dialog);
    return dialog;
}

void SettingsUI::_delete_data() {
    const std::string save = save_system::save_path();
    // A device without a save file is a normal case, and the remaining steps still run.
    if (eng::files::exists(save)) eng::files::remove(save);
    // The capsule forgets what it holds and its file goes; the memory copies a phone keeps
    // for the cloud go too, so that nothing the running game holds can write them back.
    time_capsule::reset(true);
    cloud_buffer::set_memory_save(eng::Dict());
    cloud_buffer::set_memory_capsule(eng::Dict());
    // The phone's upload copies hold whole records; the pending and queue files would send them again.
    cloud_save::delete_local_files();
    Player* p = player.get();
    // Without a player the data has already been cleared by now; only the message and the return
    // to the menu are left out.
    if (!p) return;
    p->_show_toast(DELETED_TOAST);
    // Back to the main menu without saving: the run in memory would write both files again.
    p->_kick_to_main_menu("本机数据已删除");
}

// ---- the character swap ---------------------------------------------------------------------

CharSwapPopup* SettingsUI::swap_popup() const { return popup_.get(); }
CharSwapSelect* SettingsUI::swap_select() const { return select_.get(); }

void SettingsUI::refresh_char_swap_popup() {
    if (CharSwapPopup* popup = popup_.get()) popup->refresh();
}

// The popup is kept after the first use and refreshed before each showing, so it does not open
// with old contents. If the referenced node is gone, a new one is made.
void SettingsUI::_open_char_swap() {
    CharSwapPopup* popup = popup_.get();
    if (!popup) {
        auto made = std::make_unique<CharSwapPopup>(view_size());
        // The player is handed over before the popup joins the tree, so it is there from the
        // start.
        made->player = player;
        made->confirmed.connect([this] { on_swap_confirm(); }, this);
        // The tree takes over ownership here; popup_ only refers to the node.
        popup = add_child(std::move(made));
        popup_ = popup;
    }
    popup->refresh();
    popup->show();
}

// The second step of the swap, built on first use like the popup. Its two signals are the ways
// out: back returns to the popup, exchanged ends the whole swap.
void SettingsUI::on_swap_confirm() {
    CharSwapSelect* select = select_.get();
    if (!select) {
        auto made = std::make_unique<CharSwapSelect>(view_size());
        made->player = player;
        made->back.connect([this] { on_swap_back(); }, this);
        made->exchanged.connect([this] { on_swap_exchanged(); }, this);
        select = add_child(std::move(made));
        select_ = select;
    }
    select->open();
}

void SettingsUI::on_swap_back() {
    if (CharSwapSelect* select = select_.get()) select->hide();
    if (CharSwapPopup* popup = popup_.get()) {
        popup->show();
        popup->refresh();
    }
}

// After a finished swap both layers are hidden, so neither is still showing at the next opening,
// and the settings are closed through the player. Without a player only the layers go.
void SettingsUI::on_swap_exchanged() {
    if (CharSwapSelect* select = select_.get()) select->hide();
    if (CharSwapPopup* popup = popup_.get()) popup->hide();
    if (Player* p = player.get()) p->set_settings_open(false);
}

}  // namespace game
