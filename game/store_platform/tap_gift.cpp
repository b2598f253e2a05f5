/*
 * Looks up the gift-code client under the tree's root and implements the scripted one, whose
 * answers come from a table filled beforehand by code.
 */
#include "game/store_platform/tap_gift.h"

#include "engine/core/scene_tree.h"

namespace game {

void FakeTapGift::script_prizes(std::string code, eng::Array prizes) {
    _answers[std::move(code)] = eng::Dict{{"status", "ok"}, {"prizes", std::move(prizes)}};
}

void FakeTapGift::script_status(std::string code, std::string status, std::string message) {
    _answers[std::move(code)] = eng::Dict{{"status", std::move(status)}, {"message", std::move(message)}};
}

eng::Dict FakeTapGift::redeem(std::string_view code, std::string_view player_id) {
    // Recorded before the lookup, so unknown codes count as calls too.
    _calls.push_back({std::string(code), std::string(player_id)});
    const auto it = _answers.find(code);
    if (it == _answers.end()) return eng::Dict{{"status", "not_found"}, {"message", "礼包码不存在"}};
    // A deep copy keeps the table intact if the caller edits the answer.
    return it->second.duplicate(true);
}

TapGift* tap_gift(const eng::SceneTree* tree) {
    if (!tree) return nullptr;
    return dynamic_cast<TapGift*>(tree->shared_node(TapGift::NODE_NAME));
}

}  // namespace game
