// The ground grid of units: a search around a point, kept to the units within its radius,
// must give exactly what a full scan of the groups gives, in the same order, while units
// stand on cell borders, walk or jump between cells, are carried by a parent, join and
// leave the groups, leave the tree or are freed; a search of the monsters alone gives what a
// scan of their group gives, in the group's order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "engine/core/scene_tree.h"
#include "engine/scene/node3d.h"
#include "game/base/unit_grid.h"

namespace {

using Units = std::vector<eng::Node*>;

double flat_dist(const eng::Node3D& a, const glm::vec3& centre) {
    const glm::vec3 d = a.global_position() - centre;
    return std::sqrt(double(d.x) * d.x + double(d.z) * d.z);
}

/// What a scan of every unit finds: "player" then "npc" members with a place, each once.
Units full_scan(eng::SceneTree& tree, const glm::vec3& centre, double radius) {
    Units out;
    for (const char* group : {"player", "npc"})
        for (eng::Node* n : tree.get_nodes_in_group(group)) {
            auto* placed = dynamic_cast<eng::Node3D*>(n);
            if (placed && std::find(out.begin(), out.end(), n) == out.end() && flat_dist(*placed, centre) <= radius)
                out.push_back(n);
        }
    return out;
}

Units grid_search(eng::SceneTree& tree, const glm::vec3& centre, double radius) {
    Units found;
    game::UnitGrid::of(tree).gather(centre, radius, found);
    Units out;
    for (eng::Node* n : found)
        if (flat_dist(*static_cast<eng::Node3D*>(n), centre) <= radius) out.push_back(n);
    return out;
}

/// What a scan of the group "npc" alone finds, in the group's order.
Units npc_scan(eng::SceneTree& tree, const glm::vec3& centre, double radius) {
    Units out;
    for (eng::Node* n : tree.get_nodes_in_group("npc"))
        if (auto* placed = dynamic_cast<eng::Node3D*>(n); placed && flat_dist(*placed, centre) <= radius) out.push_back(n);
    return out;
}

Units grid_npcs(eng::SceneTree& tree, const glm::vec3& centre, double radius) {
    Units found;
    game::UnitGrid::of(tree).gather_npcs(centre, radius, found);
    Units out;
    for (eng::Node* n : found)
        if (flat_dist(*static_cast<eng::Node3D*>(n), centre) <= radius) out.push_back(n);
    return out;
}

class UnitGridTest : public ::testing::Test {
protected:
    eng::SceneTree tree;
    eng::Node* scene = nullptr;
    std::mt19937 rng{55};

    void SetUp() override { scene = tree.root()->make_child<eng::Node>("Scene"); }
    /// A point on a cell border, just beside one, or anywhere in the field.
    float coordinate() {
        const float cell = game::UnitGrid::CELL;
        const float border = cell * float(int(rng() % 11) - 5);
        switch (rng() % 4) {
            case 0: return border;
            case 1: return std::nextafter(border, -1e9f);
            case 2: return border + 1e-3f * (rng() % 2 ? 1.0f : -1.0f);
            default: return std::uniform_real_distribution<float>(-44.0f, 44.0f)(rng);
        }
    }
    glm::vec3 point() { return {coordinate(), std::uniform_real_distribution<float>(-3, 3)(rng), coordinate()}; }
    eng::Node3D* unit(const glm::vec3& at, bool hero, bool monster, eng::Node* parent = nullptr) {
        auto* n = (parent ? parent : scene)->add_child(std::make_unique<eng::Node3D>("Unit"));
        n->set_global_position(at);
        if (hero) n->add_to_group("player");
        if (monster) n->add_to_group("npc");
        return n;
    }
    void expect_same_as_scan(const char* when) {
        const double radii[] = {0.0, 0.5, 3.0, 7.999, 8.0, 8.001, 16.0, 40.0, 1e7};
        for (int q = 0; q < 12; ++q) {
            const glm::vec3 centre = point();
            for (double r : radii) {
                ASSERT_EQ(grid_search(tree, centre, r), full_scan(tree, centre, r))
                    << when << ": centre " << centre.x << "," << centre.z << " radius " << r;
                // The monsters' group alone, in its own order, heroes that are members included.
                ASSERT_EQ(grid_npcs(tree, centre, r), npc_scan(tree, centre, r))
                    << when << ": monsters around " << centre.x << "," << centre.z << " radius " << r;
            }
        }
    }
};

TEST_F(UnitGridTest, FindsWhatAFullScanFindsInScanOrderAsUnitsMoveJoinAndLeave) {
    std::vector<eng::NodeRef<eng::Node3D>> units;
    for (int i = 0; i < 40; ++i) units.emplace_back(unit(point(), i % 9 == 0, i % 9 != 0 || i % 2 == 0));
    // A unit carried by a moving parent, a group member without a place, and far-off units.
    auto* cart = scene->add_child(std::make_unique<eng::Node3D>("Cart"));
    units.emplace_back(unit(glm::vec3(1, 0, 1), false, true, cart));
    scene->add_child(std::make_unique<eng::Node>("Banner"))->add_to_group("npc");
    unit(glm::vec3(2.5e6f, 0, 0), false, true);
    unit(glm::vec3(std::numeric_limits<float>::quiet_NaN(), 0, 0), false, true);
    expect_same_as_scan("at the start");

    for (int round = 0; round < 30; ++round) {
        for (auto& ref : units) {
            eng::Node3D* n = ref.get();
            if (!n) continue;
            // Most rounds only move units, so the grid files them again instead of starting over.
            const bool regroup = round % 3 == 2;
            switch (rng() % 6) {
                case 0: n->set_global_position(point()); break;  // a jump, maybe across the field
                case 1: n->translate(glm::vec3(0.7f, 0, -0.7f)); break;  // a step, maybe over a border
                case 2:
                    if (regroup) n->is_in_group("npc") ? n->remove_from_group("npc") : n->add_to_group("npc");
                    break;
                default: break;
            }
        }
        cart->set_global_position(point());
        if (round % 7 == 5) {
            for (auto& ref : units)
                if (eng::Node3D* n = ref.get(); n && rng() % 10 == 0) {
                    n->parent()->remove_child(n).reset();  // freed on the spot
                }
            units.emplace_back(unit(point(), true, rng() % 2 == 0));
        }
        expect_same_as_scan(("round " + std::to_string(round)).c_str());
    }
}

TEST_F(UnitGridTest, ACrowdWalkingOverManyCellsIsFoundAsItGoesInCellsThatEmptyAndFill) {
    // Hundreds of units, most in cells of their own, walking so that cells empty and fill
    // all the time: cells that share a run in the grid's table lose and regain neighbours.
    std::uniform_real_distribution<float> field(-400.0f, 400.0f);
    std::vector<eng::Node3D*> crowd;
    for (int i = 0; i < 300; ++i) crowd.push_back(unit({field(rng), 0.0f, field(rng)}, i == 0, i != 0));
    for (int round = 0; round < 20; ++round) {
        for (eng::Node3D* n : crowd) {
            if (rng() % 3 == 0) n->translate(glm::vec3(float(int(rng() % 3) - 1) * 8.0f, 0, float(int(rng() % 3) - 1) * 8.0f));
            if (rng() % 50 == 0) n->set_global_position({field(rng), 0.0f, field(rng)});
        }
        if (round == 10)  // everyone gathers in a few cells, leaving the rest empty
            for (eng::Node3D* n : crowd) n->set_global_position({float(rng() % 3) * 8.0f + 1.0f, 0.0f, 1.0f});
        for (int q = 0; q < 8; ++q) {
            const glm::vec3 centre = crowd[rng() % crowd.size()]->global_position();
            for (double r : {0.5, 8.0, 20.0, 60.0})
                ASSERT_EQ(grid_search(tree, centre, r), full_scan(tree, centre, r)) << "round " << round << " radius " << r;
        }
    }
}

TEST_F(UnitGridTest, AnOddSearchGivesEveryUnitForTheCallerToJudge) {
    eng::Node3D* a = unit(glm::vec3(0, 0, 0), true, false);
    eng::Node3D* b = unit(glm::vec3(300, 0, 0), false, true);
    eng::Node3D* c = unit(glm::vec3(-5, 0, 90), true, true);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (auto [centre, radius] : std::vector<std::pair<glm::vec3, double>>{
             {glm::vec3(0), std::nan("")}, {glm::vec3(0), -1.0}, {glm::vec3(nan, 0, 0), 2.0},
             {glm::vec3(0), std::numeric_limits<double>::infinity()}}) {
        Units all;
        game::UnitGrid::of(tree).gather(centre, radius, all);
        EXPECT_EQ(all, (Units{a, c, b})) << "the heroes' side first, a unit in both groups once";
        Units monsters;
        game::UnitGrid::of(tree).gather_npcs(centre, radius, monsters);
        EXPECT_EQ(monsters, (Units{b, c})) << "the monsters' group in its own order";
    }
}

}  // namespace
