#include "game/world/scene_portal.h"

#include <utility>

#include "engine/core/clock.h"

namespace game::scene_portal {

namespace {

std::string g_pending_cell;
bool g_has_pending_arrival = false;
glm::vec3 g_pending_arrival{0.0f};
int64_t g_arrival_suppress_ms = 0;

}  // namespace

const std::string& pending_cell() { return g_pending_cell; }
void set_pending_cell(std::string cell) { g_pending_cell = std::move(cell); }
bool has_pending_arrival() { return g_has_pending_arrival; }
void set_has_pending_arrival(bool waiting) { g_has_pending_arrival = waiting; }
glm::vec3 pending_arrival() { return g_pending_arrival; }
void set_pending_arrival(const glm::vec3& point) { g_pending_arrival = point; }
int64_t arrival_suppress_ms() { return g_arrival_suppress_ms; }
void suppress_arrival(int64_t duration_ms) { g_arrival_suppress_ms = eng::clock::ticks_msec() + duration_ms; }

void reset() {
    g_pending_cell.clear();
    g_has_pending_arrival = false;
    g_pending_arrival = glm::vec3(0.0f);
    g_arrival_suppress_ms = 0;
}

}  // namespace game::scene_portal
