/*
 * Puts up a modal notice with a single button, and ends the run with the exit code handed over
 * when the notice was opened. The code is stored before the scene change, and the button's handler
 * reads it only when pressed.
 */
#include "game/startup/folder_in_use.h"

#include "engine/core/scene_tree.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/startup/menu_widgets.h"

namespace game {

using namespace eng::ui;
using namespace game::menu_ui;

namespace {

// Held outside the node, whose constructor takes just the message; a later opening overwrites it,
// and it is 0 until the first one.
int g_exit_code = 0;

}  // namespace

FolderInUseNotice::FolderInUseNotice(std::string message) : _message(std::move(message)) { set_name("FolderInUseNotice"); }

void FolderInUseNotice::_ready() {
    set_full_rect();
    ModalLayer m = make_modal_layer(*this, "FolderInUseDialog", 0.7f, {520, 0}, 14);
    m.column->add_child(_make_label("存档文件夹正在使用中", 24, COLOR_GOLD));
    auto message = _make_label(_message, 16, COLOR_TEXT, false);
    message->set_name("FolderInUseMessage");
    message->set_autowrap_mode(AutowrapMode::Word);
    m.column->add_child(std::move(message));

    auto* row = m.column->make_child<HBoxContainer>("Buttons");
    row->alignment = BoxAlignment::Center;
    row->mouse_filter = MouseFilter::Ignore;
    auto* quit = row->add_child(_make_button("退出游戏", 180, 44, 17));
    quit->pressed.connect([this] { tree()->quit(g_exit_code); }, this);
}

void open_folder_in_use_notice(eng::SceneTree& tree, const std::string& message, int exit_code) {
    g_exit_code = exit_code;
    tree.change_scene_to_node(std::make_unique<FolderInUseNotice>(message));
}

}  // namespace game
