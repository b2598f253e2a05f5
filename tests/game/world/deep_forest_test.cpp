// The deep forest with the game's own data and bodies: every cell's sides, portals, signs
// and monsters, one layout on every entry without disturbing the game-wide generator, the
// refill and the sweep, the saves made inside, and the way in from the camp and back,
// walked by the joystick.

#include <cmath>
#include <map>
#include <set>

#include "engine/core/json.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/label3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"
#include "engine/ui/label.h"
#include "game/base/game_state.h"
#include "game/base/save_system.h"
#include "game/npc/npc.h"
#include "game/npc/npc_config.h"
#include "game/player/player.h"
#include "game/startup/menu_flow.h"
#include "game/world/deep_cell_driver.h"
#include "game/world/monster_scenes.h"
#include "game/world/scene_bodies.h"
#include "game/world/scene_layout.h"
#include "game/world/signpost.h"
#include "world_fixture.h"

namespace game::testing {
namespace {

using D = DeepCell;
namespace dc = deep_cell;

// Distance over the ground, from x and z alone, so a body's height does not count in the spawn and
// arrival checks.
float flat_distance(const glm::vec3& a, const glm::vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// ---- the grid and its tables ---------------------------------------------------------------------

TEST(DeepForestGrid, EachCellOpensOntoItsNeighboursAndOnlyTheEntryCellOntoTheCamp) {
    // The columns stand in the order of dc::SIDES, north, south, west, east, because the loop
    // below pairs want[i] with SIDES[i]. Changing either order without the other compares the
    // wrong sides.
    struct Case {
        std::string_view cell, n, s, w, e;
    };
    // "" a closed side, "camp" the gate out of the grid.
    const Case cases[] = {
        {"NW", "", "W", "", "N"},   {"N", "", "C", "NW", "NE"}, {"NE", "", "E", "N", ""},
        {"W", "NW", "SW", "", "C"}, {"C", "N", "S", "W", "E"},  {"E", "NE", "SE", "C", ""},
        {"SW", "W", "", "", "S"},   {"S", "C", "", "SW", "SE"}, {"SE", "E", "camp", "S", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        const dc::Cell* cell = dc::find_cell(c.cell);
        ASSERT_TRUE(cell);
        const std::string_view want[] = {c.n, c.s, c.w, c.e};
        for (size_t i = 0; i < dc::SIDES.size(); ++i) {
            const dc::Side side = dc::SIDES[i];
            // A gate side is settled before neighbor_id is asked, since "camp" is this table's own
            // word and no cell id. A gate on the wrong side fails here, and a gate that is not
            // reported fails in the other branch.
            if (dc::is_camp_gate(*cell, side)) EXPECT_EQ(want[i], "camp");
            else EXPECT_EQ(dc::neighbor_id(side, cell->r, cell->c), want[i]);
        }
    }
    // An empty id marks a closed side, so it must not find a cell. Ids are matched by exact case:
    // "SE" is a cell, "se" is not.
    EXPECT_FALSE(dc::find_cell(""));
    EXPECT_FALSE(dc::find_cell("se"));
    // The map's frame: the centre cell at the grid's centre, NE one cell east and one north.
    EXPECT_EQ(dc::grid_offset(*dc::find_cell("C")), dc::GRID_CENTER);
    // One step on the grid is 96. East adds to the first component and north takes from the
    // second, which is the world's z.
    EXPECT_EQ(dc::grid_offset(*dc::find_cell("NE")), glm::vec2(96.0f, -96.0f));
}

TEST(DeepForestGrid, TheMonsterTableKeepsItsRules) {
    std::map<std::string_view, std::vector<dc::Quota>> by_cell;
    std::map<std::string_view, std::vector<std::string_view>> cells_of_type;
    // The same table is grouped twice: by cell for the sums and the levels, by type for the
    // sharing rule.
    for (const dc::Quota& q : dc::CELL_MONSTERS) {
        by_cell[q.cell].push_back(q);
        cells_of_type[q.type].push_back(q.cell);
    }
    ASSERT_EQ(by_cell.size(), 9u);
    for (const auto& [cell, quotas] : by_cell) {
        SCOPED_TRACE(cell);
        int sum = 0;
        for (const dc::Quota& q : quotas) sum += q.count;
        // Each cell's counts must add up to the same total. SE reaches it with 40 mushnub alone,
        // the centre with 20 mushroom_king and 20 mushroom_king_elite; the centre's boss comes on
        // top and is not in this table.
        EXPECT_EQ(sum, dc::CELL_MONSTER_MAX);
        EXPECT_GE(quotas.size(), 1u);
        EXPECT_LE(quotas.size(), 3u);
    }
    // A shared type is shared by two grid neighbours, never diagonally.
    for (const auto& [type, cells] : cells_of_type) {
        SCOPED_TRACE(type);
        ASSERT_LE(cells.size(), 2u);
        if (cells.size() < 2) continue;
        const dc::Cell *a = dc::find_cell(cells[0]), *b = dc::find_cell(cells[1]);
        // The steps in row and column must add up to 1. N and C give 1 + 0 and pass, N and W give
        // 1 + 1 and fail, and a type listed twice for one cell gives 0 and fails too.
        EXPECT_EQ(std::abs(a->r - b->r) + std::abs(a->c - b->c), 1);
    }
    // Levels never fall along the way from the entry to the centre.
    int lowest = 0;
    // The order of the names is the way being checked. Equal levels pass, and of each cell just
    // the first quota in the table is looked at, so a lower level in its second or third quota
    // goes unnoticed here.
    for (std::string_view cell : {"SE", "SW", "NW", "NE", "E", "W", "S", "N", "C"}) {
        const int here = by_cell[cell].front().lv_min;
        EXPECT_GE(here, lowest) << cell;
        lowest = here;
    }
}

// ---- scenes ------------------------------------------------------------------------------------------

class DeepForestTest : public WorldTest {
protected:
    // The data root is set after the base class's set-up and before the new game is prepared, so
    // what is read from then on comes from the game's own tables.
    void SetUp() override {
        WorldTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        menu_flow::prepare_new_game(&tree, "male_a");
    }
    // Opens the deep forest at the given cell. The id has to be left with scene_portal before the
    // change, because the scene takes it up while opening; the step of zero seconds lets the
    // change happen without game time passing. The result is null if another scene stands there,
    // and a pointer from an earlier call belongs to the scene this one replaces.
    D* enter(std::string_view cell) {
        scene_portal::set_pending_cell(std::string(cell));
        EXPECT_TRUE(tree.change_scene_to_file(std::string(dc::SCENE_PATH)));
        tree.step(0.0);
        return forest();
    }
    D* forest() const { return dynamic_cast<D*>(tree.current_scene()); }
    // The cast succeeds in the camp and in a deep cell alike, so player() works on both sides of
    // the camp gate. In any other scene both return null.
    ForestCamp* driver() const { return dynamic_cast<ForestCamp*>(tree.current_scene()); }
    Player* player() const { return driver() ? dynamic_cast<Player*>(driver()->_player.get()) : nullptr; }
    eng::Node* named(std::string_view path) const { return tree.current_scene()->get_node(std::string(path)); }
    // Reads the file anew at each call, so it shows the latest save. Without a file it yields an
    // empty record, and the tests then fail on a comparison.
    eng::Dict saved() const {
        return eng::json::parse(eng::files::read_file(eng::paths::user_dir() + "/save.json").value_or("{}")).value.as_dict();
    }
    // Looks at the scene's direct children, boss included, and leaves out bodies already on their
    // way out. This is the scene's own view, apart from the buckets the cell keeps.
    std::vector<Npc*> living_npcs() const {
        std::vector<Npc*> out;
        for (eng::Node* n : tree.current_scene()->children())
            if (auto* npc = dynamic_cast<Npc*>(n); npc && !scene_bodies::is_gone(npc)) out.push_back(npc);
        return out;
    }
    // A child that is not a portal comes back as a null entry instead of being dropped, so a
    // caller can notice it.
    static std::vector<ScenePortal*> portals_of(eng::Node* scene) {
        std::vector<ScenePortal*> out;
        for (eng::Node* n : scene->get_node("Portals")->children()) out.push_back(dynamic_cast<ScenePortal*>(n));
        return out;
    }
    /// The trees and rocks (static bodies with a cylinder) of `Forest`, as (position, radius).
    static std::vector<std::pair<glm::vec3, float>> obstacles_of(eng::Node* scene) {
        std::vector<std::pair<glm::vec3, float>> out;
        for (eng::Node* n : scene->get_node("Forest")->children()) {
            auto* body = dynamic_cast<eng::StaticBody3D*>(n);
            // Flat rocks are told apart by the start of their name, so renaming those nodes would
            // let them into the counts of trees and rocks if their shape is a cylinder.
            if (!body || n->name().starts_with("FlatRock")) continue;
            auto* col = dynamic_cast<eng::CollisionShape3D*>(body->find_child("Col", false));
            if (col && col->shape().type == eng::ShapeType::Cylinder) out.emplace_back(body->global_position(), col->shape().radius);
        }
        return out;
    }
    /// Walks the hero toward a ground point by the joystick until the scene changes (or 20 s pass).
    void walk_into_gate(const glm::vec2& to) {
        // The old scene's pointer is kept for comparing and is not followed after the change. The
        // hero is fetched again in each round for the same reason: he belongs to the scene that
        // stands at that moment.
        const eng::Node* start = tree.current_scene();
        for (int i = 0; i < 60 * 20 && tree.current_scene() == start; ++i) {
            Player* hero = player();
            const glm::vec3 at = hero->global_position();
            glm::vec2 world = to - glm::vec2(at.x, at.z);
            // Within 0.05 of the goal the short vector is used as it is, which avoids dividing by
            // a length near zero. Farther off the stick is pushed fully.
            if (glm::length(world) > 0.05f) world = glm::normalize(world);
            // The joystick is read in the camera's frame.
            const float c = float(std::cos(hero->camera_yaw)), s = float(std::sin(hero->camera_yaw));
            if (hero->_quest_dialog_open) hero->set_quest_dialog_open(false);  // the camp's naming offer
            // Turns the wanted direction by the camera's yaw. At yaw 0 the stick equals the world
            // direction; at a quarter turn c is 0 and s is 1, so world (1, 0) becomes stick (0,
            // 1).
            hero->touch_move = {world.x * c - world.y * s, world.x * s + world.y * c};
            tree.step(1.0 / 60.0);
        }
        for (int i = 0; i < 3; ++i) tree.step(1.0 / 60.0);
        // A failed ASSERT leaves just this helper and not the test that called it, so callers
        // check the scene again before using it.
        ASSERT_NE(tree.current_scene(), start) << "the gate was never crossed";
    }
};

TEST_F(DeepForestTest, EveryCellHasItsSidesPortalsSignsAndMonsters) {
    struct Case {
        std::string_view cell;
        std::map<std::string, std::string> portals;  // portal name -> target cell ("" the camp)
        // One wall for each closed side: NW has 2, C has 0. SE has 3, one along the closed east
        // side and two on the south side, left and right of the camp gate.
        int walls;
        std::set<std::string> signs;
    };
    const Case cases[] = {
        {"NW", {{"PortalSouth", "W"}, {"PortalEast", "N"}}, 2, {"森林深处·西", "森林深处·北"}},
        {"N", {{"PortalSouth", "C"}, {"PortalWest", "NW"}, {"PortalEast", "NE"}}, 1, {"森林深处", "森林深处·西北", "森林深处·东北"}},
        {"NE", {{"PortalSouth", "E"}, {"PortalWest", "N"}}, 2, {"森林深处·东", "森林深处·北"}},
        {"W", {{"PortalNorth", "NW"}, {"PortalSouth", "SW"}, {"PortalEast", "C"}}, 1, {"森林深处·西北", "森林深处·西南", "森林深处"}},
        {"C", {{"PortalNorth", "N"}, {"PortalSouth", "S"}, {"PortalWest", "W"}, {"PortalEast", "E"}}, 0,
         {"森林深处·北", "森林深处·南", "森林深处·西", "森林深处·东"}},
        {"E", {{"PortalNorth", "NE"}, {"PortalSouth", "SE"}, {"PortalWest", "C"}}, 1, {"森林深处·东北", "森林深处·东南", "森林深处"}},
        {"SW", {{"PortalNorth", "W"}, {"PortalEast", "S"}}, 2, {"森林深处·西", "森林深处·南"}},
        {"S", {{"PortalNorth", "C"}, {"PortalWest", "SW"}, {"PortalEast", "SE"}}, 1, {"森林深处", "森林深处·西南", "森林深处·东南"}},
        {"SE", {{"PortalNorth", "E"}, {"PortalWest", "S"}, {"PortalCamp", ""}}, 3, {"森林深处·东", "森林深处·南"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        D* d = enter(c.cell);
        ASSERT_TRUE(d && player());
        EXPECT_EQ(d->cell_id, c.cell);
        // A request left behind would decide the cell of a later entry, so opening the scene has
        // to clear it.
        EXPECT_EQ(scene_portal::pending_cell(), "") << "the request is used up";
        auto* label = dynamic_cast<eng::ui::Label*>(named("SceneNameLayer/SceneName"));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->get_text(), dc::find_cell(c.cell)->title);

        std::map<std::string, std::string> portals;
        for (ScenePortal* p : portals_of(d)) {
            ASSERT_TRUE(p);
            // Without the NPC layer in its mask a portal would not report a monster that walks
            // into it, and the cell could not take that monster out of its bucket.
            EXPECT_TRUE(p->collision_mask() & ScenePortal::NPC_LAYER) << p->name();
            portals[p->name()] = p->target_cell;
            // An empty target cell means the way out to the camp; all other portals lead back into
            // the same scene with another cell.
            EXPECT_EQ(p->target_scene, p->target_cell.empty() ? "scenes/ForestCamp" : "scenes/ForestDeep");
        }
        EXPECT_EQ(portals, c.portals);
        EXPECT_EQ(int(d->get_node("Walls")->children().size()), c.walls);

        std::multiset<std::string> texts;
        for (eng::Node* sign : d->get_node("GroundSigns")->children())
            texts.insert(dynamic_cast<eng::Label3D*>(sign->find_child("Text", false))->text);
        // Compared as multisets, because a plain set would hide a sign put up twice. The camp gate
        // of SE adds no ground sign: it has a signpost in the forest instead.
        EXPECT_EQ(texts, std::multiset<std::string>(c.signs.begin(), c.signs.end()));

        // The quotas in full, at their levels, clear of the player; the boss in the centre only.
        std::map<std::string, int> counts;
        int bosses = 0;
        for (Npc* npc : living_npcs()) {
            // The boss is outside the quota table, so it is counted apart and skipped. Otherwise
            // it would count as an unknown type and spoil the comparison with the quotas.
            if (npc->self_type_id() == dc::DEEP_BOSS) {
                ++bosses;
                EXPECT_EQ(npc->level, dc::DEEP_BOSS_LEVEL);
                continue;
            }
            ++counts[npc->self_type_id()];
            bool known = false;
            for (const dc::Quota& q : dc::quotas_of(c.cell))
                if (q.type == npc->self_type_id()) {
                    known = true;
                    EXPECT_GE(npc->level, q.lv_min);
                    EXPECT_LE(npc->level, q.lv_max);
                }
            EXPECT_TRUE(known) << npc->self_type_id();
            EXPECT_GE(flat_distance(npc->global_position(), player()->global_position()), D::DEEP_SPAWN_PLAYER_CLEAR);
        }
        std::map<std::string, int> want;
        for (const dc::Quota& q : dc::quotas_of(c.cell)) want[std::string(q.type)] = q.count;
        // Whole maps are compared, so a type that did not spawn at all fails just as a surplus one
        // does.
        EXPECT_EQ(counts, want);
        EXPECT_EQ(bosses, c.cell == "C" ? 1 : 0);
        // The cell's own bookkeeping has to agree with the bodies counted in the scene above,
        // since the refill works from it.
        for (const dc::Quota& q : dc::quotas_of(c.cell)) EXPECT_EQ(int(d->_alive_of(q.type).size()), q.count);
    }
}

TEST_F(DeepForestTest, SidesLeaveNoWayOffTheGroundButThroughAPortalAndTheBandStandsOnClosedSidesOnly) {
    D* d = enter("NW");  // closed north and west, open south and east
    ASSERT_TRUE(d);
    // An open side: the edge of the ground lies inside its portal, along the whole side.
    auto* south = dynamic_cast<ScenePortal*>(named("Portals/PortalSouth"));
    auto* east = dynamic_cast<ScenePortal*>(named("Portals/PortalEast"));
    ASSERT_TRUE(south && east);
    // Cells lie 96 apart, so the ground ends at 48. The samples lie 0.5 inside that edge, at the
    // middle and 0.1 short of both corners; a gap there would let the hero walk off the ground
    // without changing cell.
    for (float along : {-47.9f, 0.0f, 47.9f}) {
        EXPECT_FALSE(scene_layout::outside_portal_from_above(*south, {along, 0.5f, 47.5f})) << along;
        EXPECT_FALSE(scene_layout::outside_portal_from_above(*east, {47.5f, 0.5f, along})) << along;
    }
    // The sign is that of the far side: leaving southward puts the hero at z -36, near the north
    // edge of the next cell. along_clamp limits how far to the side he may arrive, so an exit at
    // 40 becomes 34.
    EXPECT_EQ(south->arrive_in, -36.0f);
    EXPECT_EQ(east->mirror_axis, "x");
    EXPECT_EQ(east->along_clamp, 34.0f);
    // The band: along the closed north and west sides, none by the open ones (a band's
    // last obstacle may run past the corner, so the corners are left out).
    int north = 0, west = 0, south_band = 0, east_band = 0;
    for (const auto& [p, r] : obstacles_of(d)) {
        // Each comparison adds 0 or 1. An obstacle belongs to a band when its centre is within
        // 0.81 of the band's centre line, and one in the north-west corner may count for both
        // sides.
        north += std::abs(p.z + D::BAND) <= 0.81f;
        west += std::abs(p.x + D::BAND) <= 0.81f;
        south_band += std::abs(p.z - D::BAND) <= 0.81f && std::abs(p.x) < 40.0f;
        east_band += std::abs(p.x - D::BAND) <= 0.81f && std::abs(p.z) < 40.0f;
    }
    EXPECT_GE(north, 24);
    EXPECT_GE(west, 24);
    EXPECT_EQ(south_band, 0);
    EXPECT_EQ(east_band, 0);
}

TEST_F(DeepForestTest, TheEntryCellsCampGateIsOpenSignedAndWalledBesideIt) {
    D* d = enter("SE");
    ASSERT_TRUE(d);
    auto* gate = dynamic_cast<ScenePortal*>(named("Portals/PortalCamp"));
    ASSERT_TRUE(gate);
    EXPECT_EQ(gate->global_position(), glm::vec3(34.0f, 1.5f, 47.5f));
    auto* shape = dynamic_cast<eng::CollisionShape3D*>(gate->find_child("Shape", false));
    ASSERT_TRUE(shape);
    // Centred on x 34 and z 47.5, the box covers x 26 to 42 and z 46.6 to 48.4. The lane checks
    // below use the same 26 and 42.
    EXPECT_EQ(shape->shape().size, glm::vec3(16.0f, 3.0f, 1.8f));
    EXPECT_EQ(gate->arrive_in, -62.5f);
    EXPECT_EQ(gate->along_clamp, 2.0f);
    // The camp's arrival into this cell lies clear of the gate that would send it back.
    EXPECT_TRUE(scene_layout::outside_portal_from_above(*gate, D::CAMP_ARRIVAL_IN_SE));
    // The point at z 46.7 is just 0.1 past the box's inner face, which shows that the check before
    // it does not pass for every point.
    EXPECT_FALSE(scene_layout::outside_portal_from_above(*gate, {34.0f, 0.2f, 46.7f}));

    // Two walls on the south side, both clear of the opening.
    int south_walls = 0;
    for (eng::Node* n : d->get_node("Walls")->children()) {
        auto* wall = dynamic_cast<eng::StaticBody3D*>(n);
        const glm::vec3 p = wall->global_position();
        if (std::abs(p.z - 47.5f) > 0.01f) continue;
        ++south_walls;
        const float half = dynamic_cast<eng::CollisionShape3D*>(wall->find_child("Col", false))->shape().size.x / 2.0f;
        // A wall may reach 0.5 into the gate's box at either end, which leaves at least 15 of its
        // 16 open.
        EXPECT_TRUE(p.x + half <= 26.5f || p.x - half >= 41.5f) << p.x;
    }
    EXPECT_EQ(south_walls, 2);

    // The lane in from the gate: no trunk within 8 of x 34, a wall of them beside it, no flat rock.
    int beside = 0;
    for (const auto& [p, r] : obstacles_of(d)) {
        // The lane is looked at from z 36 outward. Obstacles farther in are free to stand at x 34,
        // so they are skipped and not counted either.
        if (p.z < 36.0f) continue;
        ++beside;
        EXPECT_GT(std::abs(p.x - 34.0f), 8.0f) << p.x << ", " << p.z;
    }
    EXPECT_GE(beside, 20);
    for (eng::Node* n : d->get_node("Forest")->children())
        if (n->name().starts_with("FlatRock")) {
            const glm::vec3 p = dynamic_cast<eng::Node3D*>(n)->global_position();
            EXPECT_FALSE(p.x >= 26.0f && p.x <= 42.0f && p.z >= 36.0f) << p.x << ", " << p.z;
        }

    auto* sign = dynamic_cast<SignpostHint*>(named("Forest/Sign_Camp"));
    ASSERT_TRUE(sign);
    EXPECT_EQ(sign->hint_text, "前方是森林营地");
    EXPECT_NEAR(flat_distance(sign->global_position(), {34.0f, 0.0f, 47.5f}), 11.5f, 1e-4f);
    ASSERT_TRUE(sign->find_child("Area", false) && sign->find_child("Body", false));
}

// The seed of `SE` happens to put no flat rock in the lane; other seeds do, and the lane stays clear.
TEST_F(DeepForestTest, NoSeedPutsAFlatRockInTheCampGatesLane) {
    int flat_rocks = 0, near_lane = 0;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        // Each cell is built on its own, outside the tree, with a seed given by hand. _build_world
        // is called directly so that the generator seeded here is the one the layout draws from.
        D d;
        d.cell_id = "SE";
        d._layout_rng.seed(seed);
        d._build_world(*dc::find_cell("SE"));
        for (eng::Node* n : d.get_node("Forest")->children()) {
            if (!n->name().starts_with("FlatRock")) continue;
            ++flat_rocks;
            const glm::vec3 p = dynamic_cast<eng::Node3D*>(n)->position();
            EXPECT_FALSE(p.x >= 26.0f && p.x <= 42.0f && p.z >= 36.0f) << "seed " << seed << ": " << p.x << ", " << p.z;
            // Counts flat rocks in the lane or within 6 of it. If none came near, the check above
            // would pass without having shown anything.
            near_lane += p.x >= 20.0f && p.z >= 30.0f;
        }
    }
    // More than 10 a seed on average, so that the lane check rests on many rocks and not on a few.
    EXPECT_GT(flat_rocks, 400);
    EXPECT_GT(near_lane, 0) << "flat rocks do come this way";
}

TEST_F(DeepForestTest, EdgeSignsLieBeyondTheGroundLeaningInWithTwoChevronsOutward) {
    D* d = enter("C");
    ASSERT_TRUE(d);
    // Twelve indices make four triangles, and they share six corner points.
    const auto& chevron = D::_chevron_mesh()->surface_arrays(0);
    EXPECT_EQ(chevron.positions.size(), 6u);
    EXPECT_EQ(chevron.indices.size(), 12u);
    ASSERT_EQ(d->get_node("GroundSigns")->children().size(), 4u);
    for (eng::Node* n : d->get_node("GroundSigns")->children()) {
        SCOPED_TRACE(n->name());
        auto* sign = dynamic_cast<eng::Node3D*>(n);
        const glm::mat3 b = sign->global_basis();
        // The columns of the basis are the sign's own axes in the world: the third is its face,
        // the second points along the sign toward its outer end. They are normalised so that a
        // scale does not bend the angle.
        const glm::vec3 normal = glm::normalize(b[2]), outward = glm::normalize(b[1]);
        // The angle between the face and straight up: 0 would be a sign lying flat, 90 one
        // standing upright.
        EXPECT_NEAR(std::acos(normal.y) * 180.0f / 3.14159265f, 15.0f, 0.5f);
        EXPECT_GT(outward.y, 0.0f) << "the outer end rises";
        const glm::vec3 o = sign->global_position();
        EXPECT_NEAR(std::hypot(o.x, o.z), 63.0f, 0.01f);
        EXPECT_NEAR(o.y, 0.727f, 0.01f);
        // The inner end lies over the void, its outward axis points away from the centre.
        const glm::vec3 inner = sign->to_global({0.0f, -2.5f, 0.0f});
        EXPECT_GT(std::max(std::abs(inner.x), std::abs(inner.z)), 48.0f);
        EXPECT_GT(glm::dot(glm::vec2(outward.x, outward.z), glm::vec2(o.x, o.z)), 0.0f);
        auto* text = dynamic_cast<eng::Label3D*>(sign->find_child("Text", false));
        ASSERT_TRUE(text);
        // A billboard would turn toward the camera and lose the lean checked above.
        EXPECT_FALSE(text->billboard);
        EXPECT_EQ(text->modulate, glm::vec4(1.0f));
        // The text size is in pixels; times pixel_size it becomes a length in the world.
        EXPECT_GE(float(text->text_size().y) * text->pixel_size, 4.0f);
        std::vector<float> at;
        std::set<const eng::Mesh*> meshes;
        for (eng::Node* k : sign->children())
            if (auto* m = dynamic_cast<eng::MeshInstance3D*>(k)) {
                at.push_back(m->position().y);
                meshes.insert(m->mesh.get());
                EXPECT_EQ(std::dynamic_pointer_cast<eng::StandardMaterial>(m->material_override)->albedo_color, glm::vec4(1.0f));
            }
        ASSERT_EQ(at.size(), 2u);
        // Positions are taken in child order, so the chevron nearer the middle has to be added
        // first. Both lie on the outer half of the sign.
        EXPECT_GT(at[0], 0.0f);
        EXPECT_GT(at[1], at[0]);
        EXPECT_EQ(meshes.size(), 1u) << "one mesh for both";
    }
}

// A digest of everything the layout placed: names, places, turns and sizes, in tree order.
std::string layout_digest(eng::Node* scene) {
    std::string out;
    for (const char* group : {"Forest", "Walls", "Portals", "GroundSigns"})
        for (eng::Node* n : scene->get_node(group)->children()) {
            auto* n3 = dynamic_cast<eng::Node3D*>(n);
            const glm::vec3 p = n3->position(), r = n3->rotation(), s = n3->scale();
            char buf[200];
            // Four decimals are kept, so smaller shifts do not show. Of the turn just y is written
            // and of the scale just x, and the last number tells whether the node has children.
            // snprintf cuts an overlong name instead of running past the buffer.
            std::snprintf(buf, sizeof buf, "%s %.4f %.4f %.4f %.4f %.4f %.4f;", n->name().c_str(), p.x, p.y, p.z, r.y,
                          s.x, n->children().empty() ? 0.0f : 1.0f);
            out += buf;
            // A cylinder's radius and height are written too, so a tree that kept its place but
            // changed its thickness still alters the digest.
            if (auto* col = dynamic_cast<eng::CollisionShape3D*>(n->find_child("Col", false))) {
                std::snprintf(buf, sizeof buf, "r%.4f h%.4f;", col->shape().radius, col->shape().height);
                out += buf;
            }
        }
    return out;
}

TEST_F(DeepForestTest, OneLayoutOnEveryEntryWhileTheGameWideGeneratorRunsOn) {
    const std::string first = layout_digest(enter("SE"));
    // This draw is the yardstick for the last check: had entering SE reseeded the game-wide
    // generator, the draw after the second entry would give this same number again.
    const uint32_t after_first = eng::random::randi();
    // Two empty digests would be equal as well, so the first must be of real length.
    EXPECT_GT(first.size(), 1000u);
    // Whatever the game drew meanwhile, the cell comes back the same ...
    for (int i = 0; i < 17; ++i) eng::random::randi();
    const std::string second = layout_digest(enter("SE"));
    EXPECT_EQ(second, first);
    // ... and the game's own numbers do not start over with it.
    EXPECT_NE(eng::random::randi(), after_first);
    EXPECT_NE(layout_digest(enter("S")), first);
}

TEST_F(DeepForestTest, RefillTopsUpTheTypeFurthestBelowItsQuotaOneATime) {
    D* d = enter("SE");
    ASSERT_TRUE(d);
    auto bucket = [&] { return d->_deep_monsters.at("mushnub"); };
    ASSERT_EQ(bucket()->size(), 40u);
    // Marked dead but left in the bucket, as a fallen monster is until the next refill clears it
    // out.
    for (int i = 0; i < 3; ++i) dynamic_cast<Npc*>((*bucket())[size_t(i)].get())->_state = Npc::S::DEAD;
    EXPECT_EQ(d->_alive_of("mushnub").size(), 37u) << "the dead are not counted";
    // The first refill drops the 3 dead and adds one: 40 - 3 + 1 = 38. Two more refills reach the
    // quota of 40, and the fourth finds nothing short and adds nothing.
    const int steps[] = {38, 39, 40, 40};
    for (int want : steps) {
        d->_replenish_deep_monsters();
        EXPECT_EQ(int(bucket()->size()), want);
    }
    tree.step(1.0 / 60.0);
    for (Npc* npc : living_npcs()) EXPECT_EQ(npc->self_type_id(), "mushnub");

    // In the centre a tie goes to the first type, and the boss is never refilled.
    D* c = enter("C");
    ASSERT_TRUE(c && c->_deep_boss.get());
    // Both types drop from 20 to 18, which makes the tie. The first refill lifts mushroom_king to
    // 19; mushroom_king_elite is then 2 short against 1, so the second goes to it.
    for (const char* type : {"mushroom_king", "mushroom_king_elite"})
        for (int i = 0; i < 2; ++i) scene_bodies::despawn((*c->_deep_monsters.at(type))[size_t(i)].get());
    scene_bodies::despawn(c->_deep_boss.get());
    tree.step(1.0 / 60.0);
    c->_replenish_deep_monsters();
    EXPECT_EQ(c->_deep_monsters.at("mushroom_king")->size(), 19u);
    EXPECT_EQ(c->_deep_monsters.at("mushroom_king_elite")->size(), 18u);
    c->_replenish_deep_monsters();
    EXPECT_EQ(c->_deep_monsters.at("mushroom_king_elite")->size(), 19u);
    tree.step(1.0 / 60.0);
    int bosses = 0;
    for (Npc* npc : living_npcs()) bosses += npc->self_type_id() == dc::DEEP_BOSS;
    EXPECT_EQ(bosses, 0);
}

TEST_F(DeepForestTest, ATypeTheCharacterDataLacksIsSaidAndStaysShortWithoutStoppingTheCell) {
    D* d = enter("SE");
    ASSERT_TRUE(d);
    scene_bodies::despawn((*d->_deep_monsters.at("mushnub"))[0].get());
    tree.step(1.0 / 60.0);
    // The erase works on the loaded table that spawning reads, so the very next refill already
    // finds the type unknown.
    eng::dict_of(npc::load_npc_config(), "types").erase("mushnub");
    for (int tick = 0; tick < 2; ++tick) {
        // A fresh capture for each tick, so the second warning cannot be the first one seen again.
        // The bucket stays at 39, the type stays the furthest below its quota, and the refill
        // picks it again.
        eng::log::Capture log;
        d->_replenish_deep_monsters();
        EXPECT_TRUE(log.contains("生成 NPC 失败：未知类型 mushnub", eng::log::Level::Warning)) << "chosen again at every tick";
        EXPECT_EQ(d->_deep_monsters.at("mushnub")->size(), 39u);
    }
    // The centre's boss missing from the data: the cell opens with its quotas alone.
    eng::dict_of(npc::load_npc_config(), "types").erase(std::string(dc::DEEP_BOSS));
    // Capturing starts before the cell is entered, because the boss is spawned while the scene
    // opens.
    eng::log::Capture log;
    D* c = enter("C");
    ASSERT_TRUE(c);
    EXPECT_TRUE(log.contains("生成 NPC 失败：未知类型 mushroom_king_boss", eng::log::Level::Warning));
    EXPECT_FALSE(c->_deep_boss.get());
    EXPECT_EQ(c->_deep_monsters.at("mushroom_king")->size(), 20u);
}

TEST_F(DeepForestTest, CharactersAtAPortalOrPastTheWallsLeaveTheirBucketButThePlayerStays) {
    D* d = enter("SE");
    ASSERT_TRUE(d && player());
    auto& bucket = *d->_deep_monsters.at("mushnub");
    // Node references become null once their node is gone, so they can be asked after the removal,
    // where a plain pointer would dangle.
    eng::NodeRef<eng::Node3D> at_gate(bucket[0].get()), lost(bucket[1].get());

    // Told by the north portal itself: the cell's handler runs first, then the portal's own.
    auto* north = dynamic_cast<ScenePortal*>(named("Portals/PortalNorth"));
    ASSERT_TRUE(north);
    north->body_entered.emit(dynamic_cast<eng::CollisionObject3D*>(at_gate.get()));
    // The player goes straight to the cell's handler. Sent through the signal he would also reach
    // the portal's own handler, which takes him to the next cell.
    d->_on_portal_body_entered(dynamic_cast<eng::CollisionObject3D*>(player()));
    frames(3);
    EXPECT_FALSE(at_gate.get());
    EXPECT_EQ(bucket.size(), 39u);
    d->_replenish_deep_monsters();
    EXPECT_EQ(bucket.size(), 40u);

    // The sweep, on its own timer: the lost one goes, the 39 others and the player stay.
    lost.get()->set_global_position({60.0f, 0.5f, 60.0f});
    // At x 53 the player is past the edge at 48 as well, so this shows that the sweep spares him
    // for who he is and not for where he stands.
    player()->set_global_position({53.0f, 0.5f, 0.0f});
    // Long enough for the sweep to come round. The count of 39 below also needs the refill not to
    // fall due in these frames, or the bucket would be back at 40.
    frames(31);
    EXPECT_FALSE(lost.get());
    EXPECT_EQ(bucket.size(), 39u);
    EXPECT_EQ(d->_alive_of("mushnub").size(), 39u);
    EXPECT_TRUE(player() && !scene_bodies::is_gone(player()));
}

TEST_F(DeepForestTest, ASaveMadeMidCellReopensThatCellWhereThePlayerStood) {
    D* d = enter("E");
    ASSERT_TRUE(d && player());
    player()->set_global_position({-12.0f, 0.1f, 20.0f});
    // Saved straight from the scene. The cell has to come from the cell being shown, since the
    // request that opened it is already used up.
    ASSERT_TRUE(save_system::save(d, player()));
    const eng::Dict record = saved();
    EXPECT_EQ(eng::text(record, "scene"), "scenes/ForestDeep");
    EXPECT_EQ(eng::text(record, "cell"), "E") << "the cell shown, with no portal involved";

    // Continue from the main menu: the same cell, the same place.
    tree.change_scene_to_file("scenes/ForestCamp");
    tree.step(0.0);
    // The hero held in memory and the waiting cell are cleared, so what comes back can be owed to
    // the file alone.
    game_state::reset_hero_and_waiting_saves();
    scene_portal::reset();
    const menu_flow::ContinueResult result = menu_flow::restore_saved_game(&tree);
    ASSERT_EQ(result.kind, menu_flow::ContinueResult::Kind::Ready);
    ASSERT_EQ(result.scene, "scenes/ForestDeep");
    ASSERT_TRUE(tree.change_scene_to_file(result.scene));
    tree.step(0.0);
    ASSERT_TRUE(forest() && player());
    EXPECT_EQ(forest()->cell_id, "E");
    // Measured over the ground, so the height at which the hero settles does not matter.
    EXPECT_NEAR(flat_distance(player()->global_position(), {-12.0f, 0.0f, 20.0f}), 0.0f, 0.05f);
}

TEST_F(DeepForestTest, ATamperedCellInTheSaveOpensTheEntryCell) {
    D* d = enter("E");
    ASSERT_TRUE(d && player());
    ASSERT_TRUE(save_system::save(d, player()));
    // Numbers that are huge, negative or fractional, an id no cell has, an empty one, and a valid
    // id wrapped in an array. The saved cell was E, so falling back on it would show up against
    // the expected SE.
    const eng::Var bad[] = {eng::Var(1e300), eng::Var(-3), eng::Var(2.5), eng::Var("ZZ"), eng::Var(""), eng::Var(eng::Array{"E"})};
    for (const eng::Var& cell : bad) {
        SCOPED_TRACE(eng::json::print(cell));
        eng::Dict record = saved();
        record.set("cell", cell);
        ASSERT_TRUE(eng::files::write_atomic(eng::paths::user_dir() + "/save.json", eng::json::print(record)));
        scene_portal::reset();
        // Cleared in every round, so neither the hero nor the cell of the round before can answer
        // for this file.
        game_state::reset_hero_and_waiting_saves();
        const menu_flow::ContinueResult result = menu_flow::restore_saved_game(&tree);
        ASSERT_EQ(result.kind, menu_flow::ContinueResult::Kind::Ready);
        ASSERT_TRUE(tree.change_scene_to_file(result.scene));
        tree.step(0.0);
        ASSERT_TRUE(forest());
        EXPECT_EQ(forest()->cell_id, "SE");
        EXPECT_EQ(scene_portal::pending_cell(), "");
    }
}

TEST_F(DeepForestTest, WalkedFromTheCampThroughSeEAndCAndBackToTheCamp) {
    ASSERT_TRUE(tree.change_scene_to_file("scenes/ForestCamp"));
    tree.step(0.0);
    ASSERT_TRUE(player());
    player()->set_global_position({0.0f, 0.1f, -60.0f});
    walk_into_gate({0.0f, -70.0f});
    // The save made at a crossing describes the place being left, so after walking into the forest
    // it still names the camp and no cell.
    EXPECT_EQ(eng::text(saved(), "cell"), "") << "the camp is no cell";
    {
        // Saved in the camp, clear of its north gate on the camp side.
        EXPECT_EQ(eng::text(saved(), "scene"), "scenes/ForestCamp");
        const eng::Array p = eng::array_of(eng::dict_of(saved(), "player"), "position");
        ASSERT_EQ(p.size(), 3);
        // The gate's centre is at z -67.5, and -66.6 is 0.9 in from it. A save inside the gate
        // would send the hero through again as soon as the game is continued.
        EXPECT_GT(p[2].as_real(), -66.6);
        EXPECT_GE(std::hypot(p[0].as_real(), p[2].as_real() + 67.5), 1.5);
    }
    ASSERT_TRUE(forest());
    EXPECT_EQ(forest()->cell_id, "SE");
    EXPECT_NEAR(flat_distance(player()->global_position(), D::CAMP_ARRIVAL_IN_SE), 0.0f, 0.3f);

    // start and gate are ground points, x and z. leaving is the cell the save must name after the
    // crossing, arriving the one then shown.
    struct Leg {
        glm::vec2 start, gate;
        std::string_view leaving, arriving;
    };
    // North out of SE at x 40 arrives in E at x 34 (clamped), 36 in from its centre.
    const Leg legs[] = {
        {{40.0f, -38.0f}, {40.0f, -60.0f}, "SE", "E"},
        {{-38.0f, 5.0f}, {-60.0f, 5.0f}, "E", "C"},
        {{38.0f, -3.0f}, {60.0f, -3.0f}, "C", "E"},
        {{20.0f, 38.0f}, {20.0f, 60.0f}, "E", "SE"},
    };
    for (const Leg& leg : legs) {
        SCOPED_TRACE(std::string(leg.leaving) + " -> " + std::string(leg.arriving));
        // The clock here is set by hand, so the 5 seconds pass without running frames for them.
        eng::clock::set_fake_ticks_msec(eng::clock::ticks_msec() + 5000);  // past the arrival's pause
        player()->set_global_position({leg.start.x, 0.1f, leg.start.y});
        walk_into_gate(leg.gate);
        EXPECT_EQ(eng::text(saved(), "cell"), leg.leaving);
        EXPECT_EQ(eng::text(saved(), "scene"), "scenes/ForestDeep");
        ASSERT_TRUE(forest());
        EXPECT_EQ(forest()->cell_id, leg.arriving);
    }
    // The last leg left E southward at x 20, inside the limit of 34, so x is kept. It arrives at z
    // -36, near the north edge of SE.
    EXPECT_NEAR(player()->global_position().x, 20.0f, 0.3f);
    EXPECT_NEAR(player()->global_position().z, -36.0f, 0.3f);

    eng::clock::set_fake_ticks_msec(eng::clock::ticks_msec() + 5000);
    player()->set_global_position({39.0f, 0.1f, 38.0f});
    walk_into_gate({39.0f, 60.0f});
    EXPECT_EQ(tree.current_scene_path(), "scenes/ForestCamp");
    EXPECT_EQ(eng::text(saved(), "cell"), "SE");
    // He left at x 39, 5 to the side of the gate's centre at 34; along_clamp cuts that to 2, and
    // the camp's gate is centred on x 0. The z of -62.5 is the gate's arrive_in.
    EXPECT_NEAR(player()->global_position().x, 2.0f, 0.05f);
    EXPECT_NEAR(player()->global_position().z, -62.5f, 0.05f);
}

TEST_F(DeepForestTest, EveryCellRunsHeadlessWithoutAnError) {
    for (const dc::Cell& cell : dc::CELLS) {
        SCOPED_TRACE(cell.id);
        // Begun before the cell opens, so messages from building and spawning count as well as
        // those of the 240 frames.
        eng::log::Capture log;
        ASSERT_TRUE(enter(cell.id));
        frames(240);
        // An unknown monster type is logged as a mere warning, so its text is looked for besides
        // the error level.
        for (const eng::log::Line& line : log.lines())
            if (line.level == eng::log::Level::Error || line.text.find("未知类型") != std::string::npos) ADD_FAILURE() << line.text;
    }
}

TEST_F(DeepForestTest, TheMonsterIndexNamesTheDeepForestForEachOfItsTypesOnce) {
    std::string why;
    const std::optional<eng::Dict> table = monster_scenes::from_tables(&why);
    ASSERT_TRUE(table) << why;
    // A set, because a type may be shared by two cells and still has to be listed once. The boss
    // is added by hand, as the quota table does not hold it.
    std::set<std::string_view> types = {dc::DEEP_BOSS};
    for (const dc::Quota& q : dc::CELL_MONSTERS) types.insert(q.type);
    for (std::string_view type : types) {
        int listed = 0;
        // Adds 1 for each matching entry, so a scene listed twice gives 2 and fails, as does a
        // type left out with 0.
        for (const eng::Var& scene : eng::array_of(*table, std::string(type))) listed += scene.as_text() == "ForestDeep";
        EXPECT_EQ(listed, 1) << type;
    }
}

}  // namespace
}  // namespace game::testing
