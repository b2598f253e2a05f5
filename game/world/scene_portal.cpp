#include "game/world/scene_portal.h"

namespace game::scene_portal {

namespace {

std::string g_pending_cell;
bool g_has_pending_arrival = false;

}  // namespace

std::string& pending_cell() { return g_pending_cell; }
bool& has_pending_arrival() { return g_has_pending_arrival; }

void reset() {
    g_pending_cell.clear();
    g_has_pending_arrival = false;
}

}  // namespace game::scene_portal
