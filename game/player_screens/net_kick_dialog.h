#pragma once
// The network-error dialog ("NetKickDialog" on its own layer "NetKickLayer", above every
// other screen layer): shown when a save is asked for while an earlier cloud upload is
// still unconfirmed. It takes every press; the world runs on beneath it, and its one
// button sends the player back to log in.

namespace game {
class Player;
}

namespace game::player_screens {

constexpr const char* NET_KICK_LAYER_NAME = "NetKickLayer";
constexpr int NET_KICK_LAYER = 300;
constexpr const char* NET_KICK_TITLE = "网络异常";
constexpr const char* NET_KICK_TEXT = "云端存档上传失败，进度暂时无法同步。\n请检查网络后重新登录。";
constexpr const char* NET_KICK_BUTTON = "返回登录";
constexpr float NET_KICK_MASK_ALPHA = 0.74f;

/// Builds the layer under the body with the dialog in it and fills `_net_kick_dialog`.
void build_net_kick_dialog(Player& player);

}  // namespace game::player_screens
