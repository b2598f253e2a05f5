// Rearranging the time capsule from its screen: two cells trade places.

#include "game/player/player.h"
#include "game/player/player_hud.h"
#include "game/store_platform/time_capsule.h"

namespace game {

bool Player::capsule_swap(int64_t cap_a, int64_t cap_b) {
    if (cap_a == cap_b) return false;
    // The capsule itself ignores a cell outside it; saying so keeps the screen from
    // believing something moved.
    const int64_t cells = time_capsule::capacity();
    if (cap_a < 0 || cap_b < 0 || cap_a >= cells || cap_b >= cells) return false;
    if (time_capsule::entry_at(cap_a).empty() && time_capsule::entry_at(cap_b).empty()) return false;
    time_capsule::swap(cap_a, cap_b);
    _refresh_capsule_ui();
    return true;
}

void Player::_refresh_capsule_ui() {
    if (auto* screen = dynamic_cast<TimeCapsuleView*>(_capsule_ui.get())) screen->refresh();
}

}  // namespace game
