#pragma once
// What an outdoor scene file must hold so that the driver, the portals, the props and
// the spawners work on it, and the pairing of every portal with its arrival point in
// the target scene, written as rules of the scene checker. `tools/check-scenes`, the
// scene generator and the tests run them. The geometry helpers below are the ones the
// rules judge by, so the generator places things by the same measure.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "game/world/scene_check.h"

namespace eng {
class CollisionShape3D;
class Node3D;
}  // namespace eng

namespace game {
class ScenePortal;
}

namespace game::scene_layout {

/// A portal of the green and maple regions: where it leads and where it sets the player down.
/// An open arrival (`fixed_arrival` false) is the scene files' own choice within the rules.
struct PortalLink {
    std::string_view scene;
    std::string_view portal;
    std::string_view target;
    glm::vec3 arrival;
    bool fixed_arrival;
};
extern const std::array<PortalLink, 117> PORTAL_LINKS;
/// The link of a scene's portal, or null when the table has none.
const PortalLink* link_of(std::string_view scene, std::string_view portal);

/// The twelve scenes from the maple path to the red maple forest's centre.
constexpr std::array<std::string_view, 12> MAPLE_REGION_SCENES = {
    "MaplePath",          "MapleSouthSuburb",    "MapleCity",          "MapleWestSuburb",
    "MapleEastSuburb",    "MapleNorthSuburb",    "RedMapleEdge",       "RedMapleForestEast",
    "RedMapleForestSouth", "RedMapleForestWest", "RedMapleForestNorth", "RedMapleForestCenter"};
/// The sixteen scenes from the sand path through the Gobi to the north-waste city and its plot.
constexpr std::array<std::string_view, 16> NORTH_WASTE_REGION_SCENES = {
    "SandPath", "GobiSW", "GobiS", "GobiSE", "GobiW", "GobiC", "GobiE", "GobiNW", "GobiN", "GobiNE",
    "NorthWasteCityWestSuburb", "NorthWasteCityNorthSuburb", "NorthWasteCityEastSuburb", "NorthWasteCitySouthSuburb",
    "NorthWasteCity", "NorthWasteEmpty"};
/// The sixteen scenes of the frost lands, from the frost pass to the frost city, its plot and the ice cave.
constexpr std::array<std::string_view, 16> FROST_REGION_SCENES = {
    "FrostPass", "Snowfield", "FrostGlade", "IceCanyon", "GlacierRim", "BlizzardSteppe", "FrozenLake", "FrostPeak",
    "AuroraPlain", "RimeValley", "Permafrost", "FrostGorge", "SnowRidge", "IceCave", "FrostCity", "FrostEmpty"};
/// The four empty plots, where the demon lord comes down on the spawn marker at the origin.
constexpr std::array<std::string_view, 4> EMPTY_PLOTS = {"GreenEmpty", "MapleEmpty", "NorthWasteEmpty", "FrostEmpty"};
/// A scene of the north waste or the frost lands.
bool is_far_scene(std::string_view scene);
/// The scenes of the green and maple regions (their portals keep clear of bodies).
bool is_region_scene(std::string_view scene);
/// The scenes whose portals are thin gates across the way out.
bool binds_narrow_portals(std::string_view scene);
/// The scenes that lift their decor, lay path stones and keep four air walls.
bool binds_walls_and_stones(std::string_view scene);

/// The narrow-gate limits: the thinner half-size across the ground at most this, the longer at least that.
constexpr float NARROW_HALF_MAX = 2.0f;
constexpr float NARROW_HALF_LONG_MIN = 6.0f;
/// Decor laid this high at least does not flicker against the ground.
constexpr float DECOR_LIFT = 0.01f;
constexpr float PORTAL_HEIGHT = 1.5f;
/// The four air walls along the borders.
constexpr std::array<std::string_view, 4> AIR_WALLS = {"AirNorth", "AirSouth", "AirWest", "AirEast"};
/// A gap narrower than this lets no walking body through.
constexpr float BODY_GAP_MAX = 0.5f;
/// A portal whose back lies within this of the edge wall behind it is a gate in that border:
/// the room between them must be closed at the gate's ends (its wings), or a player walks
/// round the gate and stands behind it without firing it.
constexpr float GATE_REACH = 12.0f;
/// The wings' thickness along the gate.
constexpr float GATE_WING_THICK = 1.0f;
/// A gate in a border, seen from above: which axis it is thin along (0 x, 2 z), the side of
/// the border (+1 or −1 along that axis) and the edge wall's name there.
struct BorderGate {
    int thin = 0;
    float side = 1.0f;
    std::string_view wall;
};
/// The border a portal box of `size` at `position` faces: the one its thin axis points to.
BorderGate border_gate(const glm::vec3& position, const glm::vec3& size);

/// The ring of ground laid round an outdoor scene's playable ground, out to where its fog
/// hides the rim: from a border the camera sees ground to the horizon, not the sky under an edge.
constexpr std::string_view GROUND_APRON = "GroundApron";
/// The ring lies this much lower than the ground and this far under its edge, so the two
/// never fight for a pixel and no seam opens between them.
constexpr float APRON_DROP = 0.05f;
constexpr float APRON_UNDERLAP = 1.0f;
/// The share of the ground's colour the fog leaves at the rim: past it the rim is not seen.
constexpr float FOG_LEFT_AT_RIM = 0.02f;
/// Without fog the ground reaches this far.
constexpr float GROUND_REACH_MAX = 600.0f;
/// How far the ground must reach past everything standing in a scene of this fog density
/// for the fog to hide its rim (FOG_LEFT_AT_RIM left), at most GROUND_REACH_MAX.
float ground_reach(float fog_density);
/// The obstacle groups whose bodies the spawners keep away from.
constexpr std::array<std::string_view, 3> OBSTACLE_GROUPS = {"Trees", "Graveyard", "Homes"};

/// Where the green east suburb's autumn edge begins (its trees north of this z).
constexpr float EDGE_OF_AUTUMN_Z = -12.0f;
/// The fewest trees of the one kind that makes a look (autumn edge, green trees in all).
constexpr int MIN_TREES_OF_A_LOOK = 10;
constexpr int MIN_MAPLE_TREES = 20;
/// The cities' notice boards and their world-boss regions.
struct CityBoard {
    std::string_view scene;
    std::string_view region;
};
constexpr std::array<CityBoard, 3> CITY_BOARDS = {{{"GreenCity", "green"}, {"MapleCity", "maple"}, {"NorthWasteCity", "northwaste"}}};
/// Where the paid city teleport sets the player down, and the gate it lands beside.
struct TeleportPoint {
    std::string_view scene;
    glm::vec3 point;
    std::string_view beside;
};
constexpr std::array<TeleportPoint, 2> CITY_TELEPORT_POINTS = {{
    {"GreenCity", {-62.0f, 0.2f, 0.0f}, "PortalWest"},
    {"MapleCity", {0.0f, 0.2f, 52.0f}, "PortalSouth"},
}};
/// What a model file is, by its name: a tree, an autumn tree, a house, a yellow-roofed house.
bool is_tree_model(std::string_view file);
bool is_autumn_tree_model(std::string_view file);
bool is_house_model(std::string_view file);
bool is_yellow_house_model(std::string_view file);

// ---- geometry ------------------------------------------------------------------------------
/// A scene driven by the outdoor scene driver.
bool is_outdoor_scene(const eng::Node& root);
/// Every portal of the scene, depth first.
std::vector<const ScenePortal*> portals_of(const eng::Node& root);
/// The portal's one box shape, or null when it has none or more than one shape.
const eng::CollisionShape3D* portal_box(const ScenePortal& portal);
/// The name of the first static body (not `Ground`) one of whose shapes holds the point, or empty.
std::string static_body_at(const eng::Node& root, const glm::vec3& point);
/// Seen from above, the point lies outside the portal's box (outside its half-size along x or z).
bool outside_portal_from_above(const ScenePortal& portal, const glm::vec3& point);
/// The box's centre and the points (half-size − 0.25) from it both ways along each axis.
std::array<glm::vec3, 7> portal_probe_points(const ScenePortal& portal);
/// The node's path below the root ("Portals/PortalEast").
std::string path_in_scene(const eng::Node& root, const eng::Node& node);

// ---- the rules ---------------------------------------------------------------------------------
/// Root named as its file, spawn marker, portal boxes, obstacle bodies and their groups.
void check_structure(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems);
/// No portal box point lies in a static body of its own scene.
void check_portals_clear(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems);
/// Portals are thin gates at least 12 long.
void check_narrow_portals(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems);
/// Decor lifted off the ground, three path stones per portal, four air walls.
void check_decor_stones_walls(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems);
/// How the regions look: autumn trees at the green east suburb's north edge and only autumn
/// trees in the maple region, yellow roofs in the maple city and its south suburb, the city
/// lord's hall, the cities' notice boards, the empty plots' spawn at the origin and the
/// residents' posts free of bodies.
void check_looks(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems);
/// A gate in a border cannot be walked round: its back lies against the edge wall behind it
/// (closer than BODY_GAP_MAX), or bodies close the room between them at both of its ends.
void check_gates_closed(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems);
/// The city teleport's landing points lie outside every gate, in no body and nearest their gate.
void check_teleport_points(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems);
/// The ground's planes (the ground's and its apron's) reach `ground_reach` of the scene's fog
/// past every body and portal on each side.
void check_ground_reach(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems);
/// Every portal leads to a scene file and sets the player down outside that scene's portals,
/// clear of its bodies and nearest to the portal that leads back.
void check_links(const scene_check::SceneSet& scenes, std::vector<std::string>& problems);

/// Adds every rule above to the scene checker.
void register_rules();

}  // namespace game::scene_layout
