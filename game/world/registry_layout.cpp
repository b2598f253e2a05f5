/*
 * Compares a scene's portals with its registry row in both directions and tests the landing spots
 * the random teleport would use there. register_rules hands check_registry_row to the scene
 * checker, which runs it on the scenes it loads, so registration has to come before the check.
 * Findings are appended to the caller's list and do not stop the rule, so one run can report
 * several faults of a scene.
 */
#include "game/world/registry_layout.h"

#include <cmath>
#include <cstdio>

#include "engine/core/format.h"
#include "game/world/portal_registry.h"
#include "game/world/scene_check.h"
#include "game/world/scene_layout.h"
#include "game/world/scene_portal.h"

namespace game::registry_layout {

namespace {

// %g drops trailing zeros, giving "(60, 0)" or "(-16.638, -32)", close to how the table is
// written.
std::string point_text(float x, float z) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%g, %g)", double(x), double(z));
    return buf;
}

// Excuses a point from the missing-portal report only. With AWAITED empty the answer is false for
// every point.
bool awaited(std::string_view scene, float x, float z) {
    for (const AwaitedPortal& a : AWAITED)
        if (a.scene == scene && std::abs(a.x - x) <= POINT_TOLERANCE && std::abs(a.z - z) <= POINT_TOLERANCE) return true;
    return false;
}

}  // namespace

void check_registry_row(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems) {
    const portal_registry::Row* row = nullptr;
    for (const portal_registry::Row& r : portal_registry::REGISTRY)
        if (r.scene == scene_path) row = &r;
    // A scene without a row is left alone, even if it has portals.
    if (!row) return;
    const std::string file = scene_path + ".json";
    const std::vector<const ScenePortal*> portals = scene_layout::portals_of(root);
    // Runs parallel to `portals`. A portal can satisfy one point only, so a point listed twice
    // needs two portals.
    std::vector<bool> matched(portals.size(), false);
    for (int i = 0; i < row->count; ++i) {
        const auto& [x, z] = row->points[size_t(i)];
        bool found = false;
        for (size_t k = 0; k < portals.size() && !found; ++k) {
            const glm::vec3 p = portals[k]->global_position();
            // The tolerance applies to each axis separately and height is ignored: a portal at x
            // 59.995 matches 60, one at 59.98 does not.
            if (!matched[k] && std::abs(p.x - x) <= POINT_TOLERANCE && std::abs(p.z - z) <= POINT_TOLERANCE)
                matched[k] = found = true;
        }
        if (!found && !awaited(scene_path, x, z)) problems.push_back(file + ": the portal registry's point " + point_text(x, z) + " has no portal there");

        // Where the random teleport sets the player down.
        const glm::vec3 pulled = portal_registry::pulled_inward({x, portal_registry::POINT_HEIGHT, z});
        for (const ScenePortal* other : portals)
            if (!scene_layout::outside_portal_from_above(*other, pulled))
                problems.push_back(file + ": the random teleport's landing " + point_text(pulled.x, pulled.z) +
                                   " lies inside the portal \"" + scene_layout::path_in_scene(root, *other) + "\"");
        if (std::string body = scene_layout::static_body_at(root, pulled); !body.empty())
            problems.push_back(file + ": the random teleport's landing " + point_text(pulled.x, pulled.z) + " lies in the body \"" +
                               body + "\"");
    }
    // This has to follow the loop over all points, since only then is an unmatched portal truly
    // left over.
    for (size_t k = 0; k < portals.size(); ++k)
        if (!matched[k])
            problems.push_back(file + ": portal \"" + scene_layout::path_in_scene(root, *portals[k]) +
                               "\" is missing from the portal registry's row");
}

// The checker's list does not filter duplicates: registering twice would report every problem
// twice.
void register_rules() { scene_check::add_rule(check_registry_row); }

}  // namespace game::registry_layout
