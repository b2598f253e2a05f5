#include "game/citizens/citizen_system.h"

#include "engine/core/format.h"
#include "game/base/notice_target.h"
#include "game/town/build_state.h"

namespace game::citizen_system {

namespace {

void notify(eng::Node* player, const char* format, int64_t count) {
    if (auto* target = dynamic_cast<NoticeTarget*>(player); target && !player->is_queued_for_deletion())
        target->show_notice(eng::format(format, count), "info");
}

}  // namespace

std::vector<eng::Node*> rebuild_for_scene(eng::Node*, eng::Node*, std::string_view) { return {}; }

eng::Array dismiss_house(const eng::SceneTree* tree, std::string_view house_uid, eng::Node* player) {
    if (!tree || house_uid.empty()) return eng::Array();
    BuildState& state = build_state_ref::get_state(tree);
    eng::Array removed = state.dismiss_citizens_of_house(house_uid);
    if (removed.empty()) return removed;
    for (const eng::Var& citizen : removed) {
        // An empty uid would empty the slot of whoever holds it.
        const std::string uid = eng::text(citizen.as_dict(), "uid");
        if (!uid.empty()) state.clear_teamed_uid(uid);
    }
    notify(player, HOUSE_LOST_NOTICE, removed.size());
    return removed;
}

int64_t exile_citizens_in_scene(const eng::SceneTree* tree, std::string_view scene_path, eng::Node* player) {
    if (!tree) return 0;
    BuildState& state = build_state_ref::get_state(tree);
    std::vector<std::string> uids;
    for (const eng::Var& citizen : state.citizens_in_scene(scene_path)) uids.push_back(eng::text(citizen.as_dict(), "uid"));
    int64_t count = 0;
    for (const std::string& uid : uids)
        if (!state.exile_citizen(uid).empty()) ++count;
    if (count > 0) notify(player, CITY_EXILED_NOTICE, count);
    return count;
}

}  // namespace game::citizen_system
