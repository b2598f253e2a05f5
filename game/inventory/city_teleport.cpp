// The paid teleport between registered cities: the lords sell it at CITY_TELEPORT_COST, the
// town screen gives it for nothing. The save is written before the scene changes, so the
// gold paid is on disk whatever happens next; the next scene takes the player from the
// transition save.

#include <algorithm>
#include <array>
#include <utility>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "game/base/scene_travel.h"
#include "game/base/transfer_steps.h"
#include "game/player/player.h"

namespace game {

namespace {

/// Arrival points of the four main cities, by the scene file's base name.
constexpr std::array<std::pair<std::string_view, glm::vec3>, 4> ARRIVALS = {{
    {"GreenCity", {-62.0f, 0.2f, 0.0f}},
    {"MapleCity", {0.0f, 0.2f, 52.0f}},
    {"NorthWasteCity", {0.0f, 0.2f, 40.0f}},
    {"FrostCity", {0.0f, 0.2f, 40.0f}},
}};

std::string_view base_name(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

glm::vec3 Player::city_teleport_arrival(std::string_view target_scene) {
    // The lords pass "scenes/MapleCity", the table knows "MapleCity": one key for both.
    const std::string_view key = base_name(target_scene);
    for (const auto& [city, point] : ARRIVALS)
        if (city == key) return point;
    return glm::vec3(0.0f);
}

bool Player::teleport_to_city(const std::string& target_scene, const std::string& label, int64_t cost) {
    if (_dead) {
        _show_toast("已阵亡，无法传送");
        return false;
    }
    // Only a scene the game knows opens: the town row's target comes from the saved city list.
    SceneTravel* travel = is_inside_tree() ? scene_travel_of(tree()) : nullptr;
    if (target_scene.empty() || !travel || !travel->is_scene_target(target_scene)) {
        _show_toast("传送目标不可用");
        return false;
    }
    // A departure already under way would drop this one after it was paid for.
    if (travel->is_busy()) return false;
    cost = std::max<int64_t>(0, cost);
    if (gold < cost) {
        _show_toast(eng::format("金币不足（需要 %d）", cost));
        return false;
    }

    gold -= cost;
    _update_gold_label();

    travel->arrive_at(city_teleport_arrival(target_scene), 2000);

    const std::string name = label.empty() ? std::string(base_name(target_scene)) : label;
    travel->teleport_deferred(*tree(), target_scene, "前往" + name);

    _show_toast(eng::format("缴纳 %d 金币，传送前往%s", cost, name));
    _log_message("level", eng::format("城市传送：缴纳 %d 金币前往%s", cost, name));

    transfer_steps::reached("teleport_paid");
    save_now();
    transfer_steps::reached("teleport_saved");
    return true;
}

bool Player::maple_teleport_unlocked() const { return is_city_registered("MapleCity"); }
bool Player::north_waste_teleport_unlocked() const { return is_city_registered("NorthWasteCity"); }
bool Player::green_teleport_unlocked() const { return is_city_registered("GreenCity"); }
bool Player::frost_teleport_unlocked() const { return is_city_registered("FrostCity"); }

}  // namespace game
