#include "game/world/scene_portal.h"

#include <utility>

namespace game::scene_portal {

namespace {

std::string g_pending_cell;
bool g_has_pending_arrival = false;

}  // namespace

const std::string& pending_cell() { return g_pending_cell; }
void set_pending_cell(std::string cell) { g_pending_cell = std::move(cell); }
bool has_pending_arrival() { return g_has_pending_arrival; }
void set_has_pending_arrival(bool waiting) { g_has_pending_arrival = waiting; }

void reset() {
    g_pending_cell.clear();
    g_has_pending_arrival = false;
}

}  // namespace game::scene_portal
