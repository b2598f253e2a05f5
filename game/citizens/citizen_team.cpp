#include "game/citizens/citizen_team.h"

#include "engine/core/format.h"
#include "game/base/game_state.h"
#include "game/base/notice_target.h"
#include "game/town/build_state.h"

namespace game::citizen_team {

namespace {

// Empties the slot when it holds the uid.
void clear_teamed_uid(BuildState& town, std::string_view uid) {
    if (town.team_slot == uid) town.team_slot.clear();
}

// In the citizen's house, the first bed that holds its uid becomes free.
void release_bed(BuildState& town, std::string_view house_uid, std::string_view uid) {
    for (const eng::Var& placed : town.placed) {
        const eng::Dict house = placed.as_dict();
        if (eng::text(house, "uid") != house_uid) continue;
        eng::Array beds = house.get("beds").as_array();
        for (eng::Var& bed : beds) {
            if (bed.is_text() && bed.text_ref() == uid) {
                bed = eng::Var();
                return;
            }
        }
    }
}

}  // namespace

eng::Dict citizen_by_uid(const eng::SceneTree* tree, std::string_view uid) {
    if (uid.empty()) return eng::Dict();
    for (const eng::Var& c : build_state_ref::get_state(tree).citizens)
        if (c.is_dict() && eng::text(c.as_dict(), "uid") == uid) return c.as_dict();
    return eng::Dict();
}

std::string effective_teamed_uid(const eng::SceneTree* tree) {
    const std::string& slot = build_state_ref::get_state(tree).team_slot;
    if (!slot.empty()) return slot;
    if (eng::flag(game_state::get_unique_state(KNIGHT_SLOT), "teamed")) return std::string(KNIGHT_SLOT);
    return {};
}

void on_citizen_died(const eng::SceneTree* tree, std::string_view uid, std::string_view name, eng::Node* player) {
    if (uid.empty()) return;
    BuildState& town = build_state_ref::get_state(tree);

    bool removed = false;
    for (int64_t i = 0; i < town.citizens.size(); ++i) {
        const eng::Dict c = town.citizens[i].as_dict();
        if (eng::text(c, "uid") != uid) continue;
        const std::string house = eng::text(c, "house_uid");
        town.citizens.remove_at(i);
        if (!house.empty()) release_bed(town, house, uid);
        removed = true;
        break;
    }
    clear_teamed_uid(town, uid);

    if (!removed) return;
    if (auto* target = dynamic_cast<NoticeTarget*>(player))
        target->show_notice(eng::format(CITIZEN_DIED_NOTICE, name.empty() ? std::string(DEFAULT_CITIZEN_NAME) : std::string(name)));
}

void on_follow_changed(const eng::SceneTree* tree, std::string_view uid, bool on) {
    BuildState& town = build_state_ref::get_state(tree);
    if (!on) {
        clear_teamed_uid(town, uid);
        return;
    }
    const std::string current = effective_teamed_uid(tree);
    if (current.empty() || current == uid) town.team_slot = std::string(uid);
}

void on_knight_follow_changed(const eng::SceneTree* tree, bool on) {
    BuildState& town = build_state_ref::get_state(tree);
    if (on) town.team_slot = std::string(KNIGHT_SLOT);
    else clear_teamed_uid(town, KNIGHT_SLOT);
}

void spawn_if_teamed(eng::Node*, eng::Node*) {}

}  // namespace game::citizen_team
