/*
 * Holds a fixed table of scenes and the ground points of their portals, and draws one random
 * destination from it. random_portal narrows the table to a list of candidates, picks a row, then
 * a point of that row, and sends the point through pulled_inward before packing the result into a
 * dictionary. pulled_inward depends on its argument alone, so the layout check can call it with
 * the same height and test the very spots a draw may return. The table is constant, and a draw
 * leaves nothing behind here except the advance of the shared random generator.
 */
#include "game/world/portal_registry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/random.h"

namespace game::portal_registry {

// Outdoor doors mostly stand 60 units out on one axis (north is -z, east +x); cave doors
// stand on the walls, 32 units out.
const std::array<Row, 71> REGISTRY = {{
    {"scenes/ForestCamp", 3, {{{0.0f, -67.5f}, {67.5f, 0.0f}, {-67.5f, 0.0f}}}},
    {"scenes/ForestEdge", 4, {{{-1.938f, 15.744f}, {-42.0f, -27.0f}, {45.0f, 0.0f}, {0.0f, 48.0f}}}},
    {"scenes/GreenCity", 2, {{{-68.0f, 0.0f}, {68.0f, 0.0f}}}},
    {"scenes/GreenOutskirts", 2, {{{-60.0f, 0.0f}, {60.0f, 0.0f}}}},
    {"scenes/GreenEastSuburb", 2, {{{-60.0f, 0.0f}, {0.0f, -60.0f}}}},
    {"scenes/MaplePath", 2, {{{0.0f, 76.0f}, {0.0f, -76.0f}}}},
    {"scenes/MapleSouthSuburb", 3, {{{0.0f, 60.0f}, {0.0f, -60.0f}, {-60.0f, 0.0f}}}},
    {"scenes/MapleCity", 4, {{{0.0f, 60.0f}, {0.0f, -60.0f}, {60.0f, 0.0f}, {-60.0f, 0.0f}}}},
    {"scenes/MapleWestSuburb", 3, {{{60.0f, 0.0f}, {-60.0f, 0.0f}, {0.0f, 60.0f}}}},
    {"scenes/MapleEastSuburb", 1, {{{-60.0f, 0.0f}}}},
    {"scenes/MapleNorthSuburb", 1, {{{0.0f, 60.0f}}}},
    {"scenes/RedMapleEdge", 2, {{{60.0f, 0.0f}, {-60.0f, 0.0f}}}},
    {"scenes/RedMapleForestEast", 2, {{{60.0f, 0.0f}, {-60.0f, 0.0f}}}},
    {"scenes/RedMapleForestSouth", 1, {{{0.0f, -60.0f}}}},
    {"scenes/RedMapleForestWest", 1, {{{60.0f, 0.0f}}}},
    {"scenes/RedMapleForestNorth", 1, {{{0.0f, 60.0f}}}},
    {"scenes/RedMapleForestCenter", 4, {{{60.0f, 0.0f}, {0.0f, 60.0f}, {-60.0f, 0.0f}, {0.0f, -60.0f}}}},
    {"scenes/SandPath", 2, {{{0.0f, 60.0f}, {0.0f, -60.0f}}}},
    {"scenes/GobiSW", 3, {{{0.0f, 60.0f}, {0.0f, -60.0f}, {60.0f, 0.0f}}}},
    {"scenes/GobiS", 3, {{{-60.0f, 0.0f}, {60.0f, 0.0f}, {0.0f, -60.0f}}}},
    {"scenes/GobiSE", 2, {{{-60.0f, 0.0f}, {0.0f, -60.0f}}}},
    {"scenes/GobiW", 3, {{{0.0f, 60.0f}, {0.0f, -60.0f}, {60.0f, 0.0f}}}},
    {"scenes/GobiC", 4, {{{0.0f, 60.0f}, {0.0f, -60.0f}, {60.0f, 0.0f}, {-60.0f, 0.0f}}}},
    {"scenes/GobiE", 4, {{{0.0f, 60.0f}, {0.0f, -60.0f}, {-60.0f, 0.0f}, {60.0f, 0.0f}}}},
    {"scenes/GobiNW", 2, {{{0.0f, 60.0f}, {60.0f, 0.0f}}}},
    {"scenes/GobiN", 3, {{{0.0f, 60.0f}, {-60.0f, 0.0f}, {60.0f, 0.0f}}}},
    {"scenes/GobiNE", 2, {{{0.0f, 60.0f}, {-60.0f, 0.0f}}}},
    {"scenes/NorthWasteCityWestSuburb", 2, {{{60.0f, 0.0f}, {-60.0f, 0.0f}}}},
    {"scenes/NorthWasteCityNorthSuburb", 3, {{{0.0f, 60.0f}, {0.0f, -60.0f}, {60.0f, 0.0f}}}},
    {"scenes/NorthWasteCityEastSuburb", 2, {{{-60.0f, 0.0f}, {0.0f, -60.0f}}}},
    {"scenes/NorthWasteCitySouthSuburb", 1, {{{0.0f, -60.0f}}}},
    {"scenes/NorthWasteCity", 4, {{{-60.0f, 0.0f}, {0.0f, -60.0f}, {60.0f, 0.0f}, {0.0f, 60.0f}}}},
    {"scenes/FrostPass", 2, {{{0.0f, 60.0f}, {0.0f, -60.0f}}}},
    {"scenes/Snowfield", 2, {{{0.0f, 60.0f}, {0.0f, -60.0f}}}},
    {"scenes/FrostGlade", 3, {{{60.0f, 0.0f}, {-60.0f, 0.0f}, {0.0f, -60.0f}}}},
    {"scenes/IceCanyon", 3, {{{0.0f, 60.0f}, {0.0f, -60.0f}, {-60.0f, 0.0f}}}},
    {"scenes/GlacierRim", 2, {{{-60.0f, 0.0f}, {60.0f, 0.0f}}}},
    {"scenes/BlizzardSteppe", 2, {{{60.0f, 0.0f}, {-60.0f, 0.0f}}}},
    {"scenes/FrozenLake", 2, {{{60.0f, 0.0f}, {-60.0f, 0.0f}}}},
    {"scenes/FrostPeak", 1, {{{60.0f, 0.0f}}}},
    {"scenes/AuroraPlain", 2, {{{0.0f, 60.0f}, {0.0f, -60.0f}}}},
    {"scenes/RimeValley", 2, {{{0.0f, 60.0f}, {0.0f, -60.0f}}}},
    {"scenes/Permafrost", 1, {{{0.0f, 60.0f}}}},
    {"scenes/FrostGorge", 2, {{{-60.0f, 0.0f}, {60.0f, 0.0f}}}},
    {"scenes/SnowRidge", 2, {{{-60.0f, 0.0f}, {60.0f, 0.0f}}}},
    {"scenes/IceCave", 1, {{{-60.0f, 0.0f}}}},
    {"scenes/FrostCity", 4, {{{0.0f, 60.0f}, {-60.0f, 0.0f}, {0.0f, -60.0f}, {60.0f, 0.0f}}}},
    {"scenes/GreenEmpty", 2, {{{60.0f, 0.0f}, {0.0f, -60.0f}}}},
    {"scenes/MapleEmpty", 2, {{{0.0f, -60.0f}, {60.0f, 0.0f}}}},
    {"scenes/NorthWasteEmpty", 2, {{{0.0f, 60.0f}, {-60.0f, 0.0f}}}},
    {"scenes/FrostEmpty", 2, {{{0.0f, 60.0f}, {60.0f, 0.0f}}}},
    {"scenes/Cave01", 3, {{{-16.638f, -32.0f}, {32.0f, -7.051f}, {-1.444f, 32.0f}}}},
    {"scenes/Cave02", 2, {{{0.117f, -32.0f}, {32.0f, 22.302f}}}},
    {"scenes/Cave03", 3, {{{-21.901f, -32.0f}, {32.0f, -11.506f}, {-7.629f, 32.0f}}}},
    {"scenes/Cave04", 2, {{{-19.916f, -32.0f}, {32.0f, -23.6f}}}},
    {"scenes/Cave05", 3, {{{-12.307f, -32.0f}, {32.0f, 9.763f}, {-15.004f, 32.0f}}}},
    {"scenes/Cave06", 2, {{{-17.5f, -32.0f}, {32.0f, -4.974f}}}},
    {"scenes/Cave07", 2, {{{-12.698f, -32.0f}, {32.0f, 13.18f}}}},
    {"scenes/Cave08", 4, {{{-5.059f, -32.0f}, {32.0f, -6.123f}, {-19.785f, 32.0f}, {-32.0f, 14.8f}}}},
    {"scenes/Cave09", 2, {{{-5.322f, -32.0f}, {32.0f, 2.672f}}}},
    {"scenes/Cave10", 2, {{{0.148f, -32.0f}, {32.0f, 6.127f}}}},
    {"scenes/Cave11", 1, {{{-17.762f, -32.0f}}}},
    {"scenes/Cave12", 4, {{{17.063f, -32.0f}, {32.0f, -13.409f}, {-13.786f, 32.0f}, {-32.0f, 0.941f}}}},
    {"scenes/Cave13", 1, {{{-22.288f, -32.0f}}}},
    {"scenes/Cave14", 4, {{{-0.952f, -32.0f}, {32.0f, -24.888f}, {7.223f, 32.0f}, {-32.0f, -5.45f}}}},
    {"scenes/Cave15", 1, {{{-17.76f, -32.0f}}}},
    {"scenes/Cave16", 2, {{{17.237f, -32.0f}, {32.0f, -2.046f}}}},
    {"scenes/Cave17", 3, {{{-0.393f, -32.0f}, {32.0f, -0.072f}, {13.398f, 32.0f}}}},
    {"scenes/Cave18", 1, {{{8.916f, -32.0f}}}},
    {"scenes/Cave19", 2, {{{24.05f, -32.0f}, {32.0f, 16.892f}}}},
    {"scenes/Cave20", 3, {{{-17.596f, -32.0f}, {32.0f, 13.554f}, {2.282f, 32.0f}}}},}};

namespace {

// Shrinks the magnitude whatever the sign: 60 becomes 55, -60 becomes -55, and 0 fails both tests
// and stays. Nothing clamps the result at 0, so `v` has to lie at least `by` out. The table keeps
// well clear of that: the smallest coordinate ever pulled is 15.744, in ForestEdge.
float toward_zero(float v, float by) { return v > 0.0f ? v - by : v < 0.0f ? v + by : v; }

}  // namespace

// Moves one axis only and passes the height through. The cave point (-16.638, -32) is farther out
// on z and becomes (-16.638, -27), so it steps straight off its wall instead of sliding along it.
glm::vec3 pulled_inward(const glm::vec3& point) {
    glm::vec3 p = point;
    // Magnitudes are compared, not signed values. For (-60, 0) a signed test would choose z, which
    // is 0, and the point would not move at all.
    if (std::fabs(p.x) > std::fabs(p.z)) p.x = toward_zero(p.x, SAFE_OFFSET);
    else p.z = toward_zero(p.z, SAFE_OFFSET);
    return p;
}

eng::Dict random_portal(std::string_view exclude_scene) {
    // Pointers are enough: the rows live in a constant with static storage, so they outlast the
    // list.
    std::vector<const Row*> candidates;
    for (const Row& row : REGISTRY) {
        // The whole path must match, written as in the table, without ".json". A name found in no
        // row excludes nothing.
        if (row.scene == exclude_scene) continue;
        // The forbidden scene has no row at present, so this drops nothing yet; it takes effect as
        // soon as such a row is added.
        if (std::find(FORBIDDEN.begin(), FORBIDDEN.end(), row.scene) != FORBIDDEN.end()) continue;
        candidates.push_back(&row);
    }
    // Leaving before the draw means pick_index is never asked to choose among zero rows. Callers
    // must test for the empty dictionary before they read `scene` or `pos`.
    if (candidates.empty()) return eng::Dict();

    const Row& row = *candidates[size_t(eng::random::pick_index(int64_t(candidates.size())))];
    glm::vec3 pos(0.0f);
    // A row without points would give the origin at height 0, with no pull. Every row now has at
    // least one.
    if (row.count > 0) {
        // The draw is bounded by `count`, not by the array's size of 4. GreenCity fills two slots,
        // and the other two hold (0, 0), which is no portal.
        const auto& [x, z] = row.points[size_t(eng::random::pick_index(row.count))];
        // The second number of a table point is z, not height. FrostPeak's (60, 0) becomes (60,
        // 1.5, 0) and, once pulled, (55, 1.5, 0).
        pos = pulled_inward({x, POINT_HEIGHT, z});
    }
    return eng::Dict{{"scene", std::string(row.scene)}, {"pos", eng::Array{double(pos.x), double(pos.y), double(pos.z)}}};
}

}  // namespace game::portal_registry
