#include "game/npc/steering.h"

#include <vector>

#include <glm/geometric.hpp>

#include "engine/physics/character_body_3d.h"
#include "game/base/unit_table.h"

namespace game::steering {

namespace {

/// Bodies sliding along a wall at once that the side table keeps records for from the start,
/// so a chase that first meets a wall mid-fight makes none.
constexpr size_t SIDE_RECORDS = 64;
/// Room for a step's wall normals: more than a body's slide reports (four push-outs and a
/// contact for each of its slides).
constexpr size_t KEPT_NORMALS = 16;

// Body id -> the side it slides toward: +1 or −1 along the base tangent of the wall.
UnitTable<int> g_side_cache = [] {
    UnitTable<int> made;
    made.reserve(SIDE_RECORDS);
    return made;
}();

// A step's wall normals, kept between calls with their room made at start: a chase that
// leans on a wall asks every step, and the first wall may come mid-fight. Like the side table,
// it belongs to the thread that steps the game. (A block-scope list would be made at the
// first call that gets this far, which can fall mid-fight too.)
std::vector<glm::vec3> g_normals = [] {
    std::vector<glm::vec3> made;
    made.reserve(KEPT_NORMALS);
    return made;
}();

// Whether a kept wall normal stands against a slide along `tangent`.
bool blocked(const std::vector<glm::vec3>& normals, const glm::vec3& tangent) {
    for (const glm::vec3& n : normals)
        if (glm::dot(n, tangent) < -0.5f) return true;
    return false;
}

}  // namespace

glm::vec3 avoid_wall(const eng::CharacterBody3D& body, const glm::vec3& desired) {
    if (desired == glm::vec3(0.0f)) return desired;
    glm::vec3 flat(desired.x, 0.0f, desired.z);
    if (glm::dot(flat, flat) < 0.0001f) return desired;
    flat = glm::normalize(flat);

    // Floors and ceilings drop out; sloped ground keeps its horizontal part.
    std::vector<glm::vec3>& normals = g_normals;
    const std::vector<eng::SlideCollision>& contacts = body.slide_collisions();
    if (contacts.empty()) {
        g_side_cache.erase(body.id());
        return desired;
    }
    normals.clear();
    for (const eng::SlideCollision& c : contacts) {
        glm::vec3 n(c.normal.x, 0.0f, c.normal.z);
        if (glm::dot(n, n) > 0.0001f) normals.push_back(glm::normalize(n));
    }
    if (normals.empty()) return desired;

    const glm::vec3* main = nullptr;
    float most_against = 0.0f;
    for (const glm::vec3& n : normals) {
        const float d = glm::dot(n, flat);
        if (d < most_against) most_against = d, main = &n;
    }
    if (!main) return desired;

    const glm::vec3 t0(-main->z, 0.0f, main->x);
    const int* cached = g_side_cache.find(body.id());
    int side = cached ? *cached : (glm::dot(flat, t0) >= 0.0f ? 1 : -1);
    if (blocked(normals, t0 * float(side)) && !blocked(normals, t0 * float(-side))) side = -side;
    g_side_cache[body.id()] = side;
    return glm::normalize(flat + t0 * float(side) * SLIDE_WEIGHT);
}

int side_of(const eng::CharacterBody3D& body) {
    const int* side = g_side_cache.find(body.id());
    return side ? *side : 0;
}

void reset() { g_side_cache.clear(); }

}  // namespace game::steering
