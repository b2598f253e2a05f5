// The main menu's home screen: continue, new game, the leaderboards, the legal
// documents and quit, with the dialogs they open and the warm-up that the scene
// change waits for.

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/texture_rect.h"
#include "game/base/save_sections.h"
#include "game/base/save_system.h"
#include "game/netcode/announcement.h"
#include "game/startup/character_select.h"
#include "game/startup/main_menu.h"
#include "game/startup/menu_flow.h"
#include "game/startup/menu_widgets.h"
#include "game/startup/warmup.h"
#include "game/store_platform/taptap_config.h"
#include "game/store_platform/taptap_sdk.h"

namespace game {

using namespace eng::ui;
using namespace game::menu_ui;

namespace {

// An empty GAME_VERSION falls back to the constant, giving 版本 1.1.0.
std::string home_version_text() {
    std::string_view version = GAME_VERSION;
    return "版本 " + std::string(version.empty() ? MainMenu::HOME_VERSION_FALLBACK : version);
}

// Returns the pointer it was given, so it can wrap an add_child call and the result can still be
// stored. Ownership stays with the parent.
template <class T>
T* centred(T* c) {
    c->set_h_size_flags(SIZE_SHRINK_CENTER);
    return c;
}

}  // namespace

void MainMenu::_build_home() {
    auto* home = make_child<Control>("Home");
    home->set_full_rect();
    home->mouse_filter = MouseFilter::Pass;
    // Set before anything else is built, because _build_overwrite_dialog below dereferences it to
    // find its parent.
    _home = home;

    auto* bg = home->make_child<ColorRect>("Background", COLOR_BG);
    bg->set_full_rect();
    bg->mouse_filter = MouseFilter::Ignore;

    auto* center = home->make_child<CenterContainer>("Center");
    center->set_full_rect();
    center->mouse_filter = MouseFilter::Ignore;
    auto* column = center->make_child<VBoxContainer>("Column");
    column->set_separation(16);
    column->mouse_filter = MouseFilter::Ignore;

    column->add_child(_make_label("夜巡手札", 72, COLOR_GOLD));
    column->add_child(_make_label("选择你的英雄，进入这片大陆", 20, COLOR_DIM));
    column->add_child(make_gap({0, 28}));

    auto cont = _make_button("继续游戏", 260, 58, 24);
    cont->set_name("ContinueButton");
    set_gold_text(*cont);
    cont->pressed.connect([this] { _continue_game(); }, this);
    // The button has already moved into the column; the reference only serves to show or hide it
    // later.
    _continue_btn = centred(column->add_child(std::move(cont)));

    auto start = _make_button("开始游戏", 260, 58, 24);
    start->pressed.connect([this] { _on_start_new_pressed(); }, this);
    centred(column->add_child(std::move(start)));

    auto boards = _make_button("排行榜", 260, 44, 20);
    boards->pressed.connect([this] { _open_leaderboard(); }, this);
    centred(column->add_child(std::move(boards)));

    auto quit = _make_button("退出游戏", 260, 44, 18);
    quit->pressed.connect([this] { quit_game(); }, this);
    centred(column->add_child(std::move(quit)));

    // Only takes a line of the column; it is never seen.
    auto tip = _make_label("按 ← → 或滑动卡片切换角色", 15, COLOR_DIM);
    // Made transparent instead of hidden, since a hidden child would drop out of the layout and
    // the centred column would shift.
    tip->modulate.a = 0.0f;
    column->add_child(std::move(tip));

    auto badge = _make_label("适龄 12+", 14, COLOR_GOLD);
    badge->set_name("AgeRatingBadge");
    Label* b = home->add_child(std::move(badge));
    b->set_anchors_and_offsets_preset(LayoutPreset::BottomRight, 12);
    // Grows left and up from the corner, so a longer text stays inside the window.
    b->grow_horizontal = GrowDirection::Begin;
    b->grow_vertical = GrowDirection::Begin;

    auto version = _make_label(home_version_text(), 14, COLOR_DIM);
    version->set_name("VersionLabel");
    version->set_horizontal_alignment(HAlign::Right);
    Label* v = home->add_child(std::move(version));
    // With all anchors at 1, the offsets count from the bottom right corner. The box runs from 220
    // to 12 left of the edge, so 208 wide, and from 54 to 32 above the bottom, so 22 high.
    for (Side s : {SIDE_LEFT, SIDE_TOP, SIDE_RIGHT, SIDE_BOTTOM}) v->set_anchor(s, 1.0f);
    v->set_offset(SIDE_LEFT, -220);
    v->set_offset(SIDE_RIGHT, -12);
    v->set_offset(SIDE_TOP, -54);
    v->set_offset(SIDE_BOTTOM, -32);

    auto* links = home->make_child<HBoxContainer>("LegalLinksRow");
    links->set_separation(10);
    links->mouse_filter = MouseFilter::Ignore;
    links->set_anchors_and_offsets_preset(LayoutPreset::BottomLeft, 16);
    links->grow_vertical = GrowDirection::Begin;
    // The titles are also the keys _open_legal_overlay compares, so they must match its strings
    // exactly.
    for (const char* title : {"用户协议", "隐私政策"}) {
        auto* button = links->add_child(_make_button(title, 110, 34, 14));
        std::string t = title;
        button->pressed.connect([this, t] { _open_legal_overlay(t); }, this);
    }

    _build_overwrite_dialog();

    // The stored connection id keeps a second build of this screen from connecting the handler
    // twice. Without an SDK node the button simply reflects the local save.
    if (TapTapSDK* sdk = _ttsdk(); sdk && !sdk->cloud_save_ready.is_connected(_cloud_ready_conn))
        _cloud_ready_conn = sdk->cloud_save_ready.connect([this] {
            // The download replaced the save this visit read.
            _save.forget();
            _refresh_continue_button();
        }, this);
    _refresh_continue_button();
}

// Also the way back from the character select, which stays in memory, hidden, for the next visit.
void MainMenu::_show_home() {
    if (Control* h = _home.get()) h->show();
    if (CharacterSelect* s = select()) s->hide();
}

// Runs at build time, after a cloud download and whenever the store gate asks for it. Besides the
// button it queues the saved scene for warming, so a newly arrived save is prepared as well.
void MainMenu::_refresh_continue_button() {
    if (Button* b = _continue_btn.get()) b->set_visible(save_system::has_save());
    _warm_continue_scene();
}

void MainMenu::_continue_game() {
    // The store gate has the first say, then a change already under way turns the press away.
    if (!_gate._ensure_can_play()) return;
    if (_switching) return;

    menu_flow::ContinueResult result = menu_flow::restore_saved_game(tree(), _save.get());
    // A rejected save gets a dialog with the reason. Any other result but Ready leaves the player
    // on the menu, with _switching still false so the buttons keep working.
    if (result.kind == menu_flow::ContinueResult::Kind::Rejected) {
        _rejected_save_dialog(result.reason);
        return;
    }
    if (result.kind != menu_flow::ContinueResult::Kind::Ready) return;

    // Set before the task starts: the warm-up may take several frames, and a second press in that
    // time must not start another change.
    _switching = true;
    announcement::prepare_auto_show();
    start(switch_scene_when_warm(result.scene));
}

void MainMenu::_rejected_save_dialog(const std::string& reason) {
    Control* home = _home.get();
    if (!home) return;
    // Attached to the home screen, so it is hidden along with it.
    ModalLayer m = make_modal_layer(*home, "RejectedSaveDialog", 0.7f, {480, 0}, 14);
    m.column->add_child(_make_label("无法读取存档", 24, COLOR_GOLD));
    const save_system::LoadedSave& read = _save.get();
    // For an unreadable save the message gets the read error's detail; for other reasons it gets
    // the version stored in the save.
    const std::string& saved = reason == "unreadable" ? read.detail : read.save_version;
    auto message = _make_label(menu_flow::_rejected_save_message(reason, saved), 16, COLOR_TEXT, false);
    message->set_name("RejectedSaveMessage");
    message->set_autowrap_mode(AutowrapMode::Word);
    m.column->add_child(std::move(message));

    auto* row = m.column->make_child<HBoxContainer>("Buttons");
    row->alignment = BoxAlignment::Center;
    row->set_separation(12);
    row->mouse_filter = MouseFilter::Ignore;
    eng::NodeRef<Control> dialog(m.layer);
    auto* fresh = row->add_child(_make_button("开始新游戏", 180, 44, 17));
    // Closes this dialog and takes the normal new-game route, so a save still on disk brings up
    // the overwrite question first.
    fresh->pressed.connect([this, dialog] {
        if (Control* d = dialog.get()) d->queue_free();
        _on_start_new_pressed();
    }, this);
    auto* back = row->add_child(_make_button("返回主菜单", 180, 44, 17));
    back->pressed.connect([dialog] {
        if (Control* d = dialog.get()) d->queue_free();
    }, this);
}

void MainMenu::_on_start_new_pressed() {
    if (!_gate._ensure_can_play()) return;
    // With a save present nothing is reset yet; that waits for _confirm_overwrite. Without one the
    // sections are cleared and the character select opens directly.
    if (save_system::has_save()) {
        if (Control* d = _dialog.get()) d->show();
        return;
    }
    save_sections::reset_all(tree());
    _show_select();
}

// Built once with the home screen and then only shown and hidden, unlike the rejected-save dialog,
// which is made anew each time.
void MainMenu::_build_overwrite_dialog() {
    ModalLayer m = make_modal_layer(*_home.get(), "OverwriteDialog", 0.55f, {440, 190}, 16);
    _dialog = m.layer;
    m.layer->hide();
    m.column->add_child(_make_label("已有存档", 24, COLOR_GOLD));
    m.column->add_child(_make_label("开始新游戏将覆盖现有存档，确定要继续吗？", 16, COLOR_TEXT));
    auto* row = m.column->make_child<HBoxContainer>("Buttons");
    row->alignment = BoxAlignment::Center;
    row->set_separation(12);
    row->mouse_filter = MouseFilter::Ignore;
    auto confirm = _make_button("覆盖并新游戏", 190, 44, 17);
    set_gold_text(*confirm);
    confirm->pressed.connect([this] { _confirm_overwrite(); }, this);
    row->add_child(std::move(confirm));
    auto* cancel = row->add_child(_make_button("取消", 140, 44, 17));
    cancel->pressed.connect([this] {
        if (Control* d = _dialog.get()) d->hide();
    }, this);
}

void MainMenu::_confirm_overwrite() {
    // Only the state in memory is reset below, so a player who backs out of the character select
    // still has the old save to continue.
    if (Control* d = _dialog.get()) d->hide();
    // The save stays on disk: the first save in play overwrites it.
    save_sections::reset_all(tree());
    _show_select();
}

void MainMenu::_start_game() {
    // Asked again although _on_start_new_pressed already did, since permission to play may have
    // changed while the player was choosing.
    if (!_gate._ensure_can_play()) return;
    CharacterSelect* s = select();
    // A negative index means no card is selected, and then there is no character to prepare.
    if (_switching || !s || s->selected_index() < 0) return;

    menu_flow::prepare_new_game(tree(), s->selected_id());
    _switching = true;
    announcement::prepare_auto_show();
    start(switch_scene_when_warm(std::string(menu_flow::NEXT_SCENE)));
}

// The path is taken by value because the task outlives its caller: a reference to the caller's
// string would dangle after the first wait.
eng::Task MainMenu::switch_scene_when_warm(std::string path) {
    _switch_target = path;
    // Holds the change back until the queued resources are ready; the menu stays on screen and
    // keeps pumping them from its frame step.
    co_await warmup::wait_until_ready();
    // On success _switching stays true, so no other start gets through while the menu is being
    // replaced. Only a failure clears it.
    if (!tree()->change_scene_to_file(path)) {
        // Nothing else leaves the menu: let the player try again instead of freezing it.
        eng::log::error("[MainMenu] 无法打开场景: " + path);
        _switching = false;
    }
}

// Called on the first frame, before the first pump. Without a save an empty record is passed.
void MainMenu::_start_warmup() {
    warmup::add(menu_flow::start_warmup_paths(save_system::has_save() ? _save.get().record : eng::Dict()));
}

void MainMenu::_warm_continue_scene() {
    if (save_system::has_save()) warmup::add(menu_flow::continue_warmup_paths(_save.get().record));
}

// ---- leaderboards ------------------------------------------------------------

void MainMenu::_open_leaderboard() {
    // The dialog is built on first use, but its buttons are remade on each opening, so they follow
    // the current board configuration.
    if (!_lb_dialog) _build_leaderboard_dialog();
    _rebuild_leaderboard_buttons();
    if (Control* d = _lb_dialog.get()) d->show();
}

void MainMenu::_build_leaderboard_dialog() {
    ModalLayer m = make_modal_layer(*_home.get(), "LeaderboardDialog", 0.55f, {380, 0}, 14);
    // Not hidden after building, because the caller shows it straight away.
    _lb_dialog = m.layer;
    m.column->add_child(_make_label("排行榜", 26, COLOR_GOLD));
    auto* box = m.column->make_child<VBoxContainer>("Boards");
    box->set_separation(10);
    box->mouse_filter = MouseFilter::Ignore;
    _lb_board_box = box;
    auto close = _make_button("关闭", 200, 40, 17);
    close->set_h_size_flags(SIZE_SHRINK_CENTER);
    close->pressed.connect([this] {
        if (Control* d = _lb_dialog.get()) d->hide();
    }, this);
    m.column->add_child(std::move(close));
}

void MainMenu::_rebuild_leaderboard_buttons() {
    VBoxContainer* box = _lb_board_box.get();
    if (!box) return;
    while (box->child_count() > 0) box->remove_child(box->child(0));

    // Boards that are not configured are skipped. With three boards and one configured, one button
    // appears; with none configured, the label below takes their place so the dialog is not empty.
    int shown = 0;
    for (std::string_view key : taptap_config::leaderboard_boards()) {
        if (!taptap_config::leaderboard_configured(key)) continue;
        auto button = _make_button(taptap_config::leaderboard_name_of(key), 300, 44, 18);
        button->set_h_size_flags(SIZE_SHRINK_CENTER);
        // The handler outlives this loop, so it keeps a string of its own instead of the view.
        std::string board(key);
        button->pressed.connect([this, board] { _open_leaderboard_board(board); }, this);
        box->add_child(std::move(button));
        ++shown;
    }
    if (shown == 0) box->add_child(_make_label("榜单尚未开放", 16, COLOR_DIM));
}

void MainMenu::_open_leaderboard_board(std::string_view board) {
    // The dialog closes first in any case; without an SDK node no board opens after it.
    if (Control* d = _lb_dialog.get()) d->hide();
    if (TapTapSDK* sdk = _ttsdk()) sdk->open_leaderboard_board(board);
}

// ---- character select ----------------------------------------------------------

void MainMenu::_build_select() {
    auto select = std::make_unique<CharacterSelect>();
    // Both callbacks hold the menu's pointer, which is fine because the select screen is the
    // menu's own child. Starting goes through _start_game, so its checks apply.
    select->on_back = [this] { _show_home(); };
    select->on_start = [this] { _start_game(); };
    _select = add_child(std::move(select));
    _select->hide();
    // add_child appends at the end, above the other layers. With Home, Splash and ConsentGate
    // present and a slot of 1, this moves the screen to directly after Home. The bound keeps the
    // index within the current children.
    move_child(_select.get(), std::min(_select_slot, child_count() - 1));
}

void MainMenu::_show_select() {
    // Built on the first opening and reused afterwards, which spares players who only continue the
    // cost of its cards and preview.
    if (!_select) _build_select();
    if (Control* h = _home.get()) h->hide();
    if (CharacterSelect* s = select()) s->_show_select();
}

}  // namespace game
