// data/world_map.json is what the scenes and the tables make, and keeps what the map screen relies on.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "game/world/cave_layout.h"
#include "game/world/forest_camp.h"
#include "game/world/scene_layout.h"
#include "game/world/world_map_data.h"
#include "support/game_data_fixture.h"

namespace game::testing {
namespace {

// The world map is built afresh from the source tree for each test and compared with the shipped
// file, the scene tables and the rules of the map's layout. The build result is held in map and
// the reason for a failure in why, which is why each test first asserts that map is not empty.
// Most checks read the finished dictionary through the scene helpers, while the last test builds
// again from a temporary root whose files it can add and remove.
class WorldMapDataTest : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        // A failed build becomes an empty map instead of ending the set-up, and the reason waits
        // in why for the test's first assertion.
        map = world_map_data::build(GAME_SOURCE_ROOT, &why).value_or(eng::Dict());
    }
    std::string why;
    eng::Dict map;

    eng::Dict scenes() const { return eng::dict_of(map, "scenes"); }
    eng::Dict scene(const std::string& id) const { return eng::dict_of(scenes(), id); }
    // Reads elements 0 and 1 without looking at the length, so the key must hold an array of at
    // least two numbers.
    static glm::vec2 v2(const eng::Dict& d, const char* key) {
        const eng::Array a = eng::array_of(d, key);
        return {float(a[0].as_real()), float(a[1].as_real())};
    }
};

TEST_F(WorldMapDataTest, TheShippedFileIsWhatTheScenesAndTablesMake) {
    ASSERT_FALSE(map.empty()) << why;
    const std::optional<std::string> shipped = eng::files::read_file(std::string(GAME_SOURCE_ROOT) + "/" + std::string(world_map_data::PATH));
    ASSERT_TRUE(shipped);
    // The whole text is compared, so a change in layout or key order counts as a difference even
    // when the data is equal. Comparing inside EXPECT_TRUE keeps a failure to the hint instead of
    // printing both files.
    EXPECT_TRUE(*shipped == world_map_data::file_text(map)) << "run tools/gen-world-map and commit the result";
    // The text reads back as the same map.
    EXPECT_EQ(eng::json::parse_or_null(*shipped), eng::Var(map));
}

TEST_F(WorldMapDataTest, RegionsListEveryTitledSceneOnceAndEachSceneNamesItsRegion) {
    ASSERT_FALSE(map.empty()) << why;
    std::map<std::string, std::set<std::string>> members;
    for (const eng::Var& r : eng::array_of(map, "regions"))
        for (const eng::Var& s : eng::array_of(r.as_dict(), "scenes")) members[eng::text(r.as_dict(), "id")].insert(s.as_text());
    EXPECT_EQ(members.size(), 4u);
    for (const char* id : {"green", "maple", "northwaste", "frost"}) EXPECT_TRUE(members.count(id)) << id;

    ASSERT_EQ(scenes().size(), 52);
    for (const ForestCamp::SceneTitle& t : ForestCamp::SCENE_TITLES) {
        const eng::Dict entry = scene(std::string(t.scene));
        ASSERT_FALSE(entry.empty()) << t.scene;
        EXPECT_EQ(eng::text(entry, "title"), t.title) << t.scene;
        const std::string region = eng::text(entry, "region");
        // Checks the link from both ends: the region the scene's entry names must be one whose own
        // list holds that scene.
        EXPECT_TRUE(members[region].count(std::string(t.scene))) << t.scene << " in " << region;
    }
    EXPECT_TRUE(members["green"].count("GreenEastSuburb"));
    for (std::string_view s : scene_layout::MAPLE_REGION_SCENES) EXPECT_TRUE(members["maple"].count(std::string(s))) << s;
    for (std::string_view s : scene_layout::NORTH_WASTE_REGION_SCENES) EXPECT_TRUE(members["northwaste"].count(std::string(s))) << s;
    for (std::string_view s : scene_layout::FROST_REGION_SCENES) EXPECT_TRUE(members["frost"].count(std::string(s))) << s;
    // A scene listed in two regions is counted in both sets, so with 52 scenes the sum would come
    // to 53 or more.
    size_t listed = 0;
    for (const auto& [id, set] : members) listed += set.size();
    EXPECT_EQ(listed, 52u) << "each scene in one region only";

    // No two cards of a region overlap.
    for (const auto& [region, set] : members)
        for (const std::string& a : set)
            for (const std::string& b : set) {
                // Takes each pair once, in name order, and keeps a card from being compared with
                // itself.
                if (a >= b) continue;
                const glm::vec2 pa = v2(scene(a), "pos"), sa = v2(scene(a), "size"), pb = v2(scene(b), "pos"), sb = v2(scene(b), "size");
                // Two cards are apart when one ends at or before the start of the other on either
                // axis. Touching is allowed: a card at x 0 with width 10 and another at x 10 give
                // 10 <= 10.
                const bool apart = pa.x + sa.x <= pb.x || pb.x + sb.x <= pa.x || pa.y + sa.y <= pb.y || pb.y + sb.y <= pa.y;
                EXPECT_TRUE(apart) << a << " and " << b;
            }
}

TEST_F(WorldMapDataTest, DoorsLieOnTheirCardAndCarryTheTitleOfWhereTheyLead) {
    ASSERT_FALSE(map.empty()) << why;
    // Doors are given in the scene's own ground coordinates. In the deep forest a cell is 96 wide,
    // so the south-east cell is centred on (96, 96) and its gate, offset by (34, 47.5), lies at
    // (130, 143.5).
    const struct {
        const char* scene;
        glm::vec2 door;
        const char* label;
    } cases[] = {
        {"GreenCity", {-68, 0}, "绿缘城郊"},
        {"GreenCity", {68, 0}, "绿缘东郊"},
        {"ForestEdge", {-1.938f, 15.744f}, "废弃矿洞 1"},
        {"MapleCity", {0, -60}, "枫叶城北郊"},
        {"IceCave", {-60, 0}, "雪岭"},
        {"ForestDeep", {96 + 34, 96 + 47.5f}, "森林营地"},  // the south-east cell's camp gate
    };
    for (const auto& c : cases) {
        bool found = false;
        // Position and label must match on the same portal; the right label on a different door
        // does not count.
        for (const eng::Var& p : eng::array_of(scene(c.scene), "portals"))
            found = found || (glm::distance(v2(p.as_dict(), "pos"), c.door) < 0.01f && eng::text(p.as_dict(), "label") == c.label);
        EXPECT_TRUE(found) << c.scene << " → " << c.label;
    }
    int doors = 0;
    for (const auto& [id, entry] : scenes()) {
        // The scene's bounds are its centre plus and minus its half size, edges included. The deep
        // forest runs from -144 to 144, so its camp gate at 143.5 is just inside.
        const glm::vec2 lo = v2(entry.as_dict(), "center") - v2(entry.as_dict(), "half");
        const glm::vec2 hi = v2(entry.as_dict(), "center") + v2(entry.as_dict(), "half");
        for (const eng::Var& p : eng::array_of(entry.as_dict(), "portals")) {
            ++doors;
            const glm::vec2 at = v2(p.as_dict(), "pos");
            EXPECT_TRUE(at.x >= lo.x && at.x <= hi.x && at.y >= lo.y && at.y <= hi.y) << id << " " << eng::text(p.as_dict(), "label");
            EXPECT_FALSE(eng::text(p.as_dict(), "label").empty()) << id;
        }
        // The card keeps its scene's shape.
        const glm::vec2 size = v2(entry.as_dict(), "size"), half = v2(entry.as_dict(), "half");
        // The card may be drawn at another scale than the scene, but both axes must shrink alike,
        // or doors placed in proportion would be out of line.
        EXPECT_NEAR(size.x / size.y, half.x / half.y, 1e-4) << id;
    }
    // A lower bound, so scenes may gain gates without touching this test, while losing enough of
    // them to fall under 115 fails it.
    EXPECT_GE(doors, 115) << "every outdoor gate";
}

TEST_F(WorldMapDataTest, TheDeepForestCardCoversItsNineCells) {
    ASSERT_FALSE(map.empty()) << why;
    const eng::Dict deep = scene("ForestDeep");
    const double cell_half = eng::num(deep, "cell_half");
    EXPECT_EQ(cell_half, 48.0);
    EXPECT_EQ(v2(deep, "center"), glm::vec2(0));
    // Three cells of 2 × 48 make 288 across, so half the card is 144, which is 3 × 48.
    EXPECT_EQ(v2(deep, "half"), glm::vec2(float(3 * cell_half)));
    const eng::Dict cells = eng::dict_of(deep, "cells");
    ASSERT_EQ(cells.size(), 9);
    // Rows count from north to south and columns from west to east, so NW is (0, 0) and SE is (2,
    // 2).
    const struct {
        const char* id;
        int r, c;
    } grid[] = {{"NW", 0, 0}, {"N", 0, 1}, {"NE", 0, 2}, {"W", 1, 0}, {"C", 1, 1}, {"E", 1, 2}, {"SW", 2, 0}, {"S", 2, 1}, {"SE", 2, 2}};
    for (const auto& g : grid) {
        const eng::Dict cell = eng::dict_of(cells, g.id);
        // The default of -1 keeps a missing key from passing for row or column 0.
        EXPECT_EQ(eng::whole(cell, "r", -1), g.r) << g.id;
        EXPECT_EQ(eng::whole(cell, "c", -1), g.c) << g.id;
        EXPECT_FALSE(eng::text(cell, "title").empty()) << g.id;
    }
}

TEST_F(WorldMapDataTest, ResidentsHaveTheirPostsAndMonstersTheirNames) {
    ASSERT_FALSE(map.empty()) << why;
    // Positions are kept once for the whole map, by type, and not inside each scene, so every
    // resident a scene lists must have an entry here.
    const eng::Dict npc_pos = eng::dict_of(map, "npc_pos");
    for (const auto& [id, entry] : scenes())
        for (const eng::Var& type : eng::array_of(entry.as_dict(), "npcs")) EXPECT_TRUE(npc_pos.has(type)) << id << " " << type;
    // The arrays are compared whole, so the order of the residents matters as well as who they
    // are.
    EXPECT_EQ(eng::array_of(scene("GreenCity"), "npcs"), (eng::Array{"pet_keeper", "auctioneer", "blacksmith", "green_city_lord"}));
    EXPECT_EQ(eng::array_of(npc_pos, "green_city_lord"), (eng::Array{12.5, -48.0}));
    EXPECT_TRUE(eng::array_of(scene("GreenOutskirts"), "npcs").has("ghost_gatekeeper"));
    // Names from the character data, table order, each once.
    EXPECT_EQ(eng::array_of(scene("ForestEdge"), "monsters").at(0, ""), eng::Var("绿史莱姆"));
    for (const auto& [id, entry] : scenes()) {
        const eng::Array names = eng::array_of(entry.as_dict(), "monsters");
        std::set<std::string> seen;
        for (const eng::Var& n : names) {
            EXPECT_TRUE(seen.insert(n.as_text()).second) << id << " lists " << n << " twice";
            // An underscore is taken as the sign of an untranslated id, as in green_city_lord.
            EXPECT_FALSE(n.as_text().find('_') != std::string::npos) << id << ": " << n << " is a type id, not a name";
        }
    }
    EXPECT_FALSE(eng::array_of(scene("GobiC"), "monsters").empty());
}

TEST_F(WorldMapDataTest, TheMineHoldsTheTwentyCavesTheirPassagesAndOneExit) {
    ASSERT_FALSE(map.empty()) << why;
    const eng::Dict mine = eng::dict_of(map, "mine");
    const eng::Dict nodes = eng::dict_of(mine, "nodes");
    ASSERT_EQ(nodes.size(), cave_layout::CAVE_COUNT);
    const glm::vec2 size = v2(mine, "size"), node_size = v2(mine, "node_size");
    for (int i = 1; i <= cave_layout::CAVE_COUNT; ++i) {
        const eng::Dict node = eng::dict_of(nodes, cave_layout::cave_id(i));
        ASSERT_FALSE(node.empty()) << i;
        // Holds for all caves, so the first must carry the exit flag and the others must not.
        EXPECT_EQ(eng::flag(node, "exit"), i == 1) << i;
        EXPECT_EQ(eng::text(node, "title"), cave_layout::cave_title(i));
        EXPECT_FALSE(eng::array_of(node, "monsters").empty()) << i;
        const glm::vec2 at = v2(node, "pos");
        // The position is the node's upper left corner, so its size is added before comparing with
        // the far edges of the mine.
        EXPECT_TRUE(at.x >= 0 && at.y >= 0 && at.x + node_size.x <= size.x && at.y + node_size.y <= size.y) << i;
    }
    // 23 passages, each once, both ends caves; together they reach every cave from the exit.
    const eng::Array edges = eng::array_of(mine, "edges");
    EXPECT_EQ(edges.size(), 23);
    std::map<std::string, std::set<std::string>> links;
    for (const eng::Var& e : edges) {
        const std::string a = e.as_array()[0].as_text(), b = e.as_array()[1].as_text();
        EXPECT_TRUE(nodes.has(a) && nodes.has(b)) << a << "–" << b;
        // Each passage is entered from both ends, so a repeat fails whichever way round it is
        // written. A cave linked to itself fails too, as its second insert finds the first.
        EXPECT_TRUE(links[a].insert(b).second && links[b].insert(a).second) << a << "–" << b << " twice";
    }
    // Searches outward from the exit. A cave joins the queue the first time it is reached, which
    // ends the search even where passages form loops.
    std::set<std::string> reached{"Cave01"};
    std::vector<std::string> queue{"Cave01"};
    // Goes by index because the queue grows inside the loop, and growing may move its storage and
    // invalidate iterators.
    for (size_t i = 0; i < queue.size(); ++i)
        for (const std::string& next : links[queue[i]])
            if (reached.insert(next).second) queue.push_back(next);
    EXPECT_EQ(reached.size(), 20u);
    // The boss cave stands farthest right, a step from the exit per column.
    EXPECT_EQ(v2(eng::dict_of(nodes, "Cave13"), "pos").x, 5 * world_map_data::MINE_PITCH_X);
    EXPECT_EQ(v2(eng::dict_of(nodes, "Cave01"), "pos").x, 0.0f);
}

// The deep forest's card comes from the grid, and takes what its scene file adds once the file is there.
TEST_F(WorldMapDataTest, TheDeepForestCardIsTheGridsWithOrWithoutItsSceneFile) {
    ASSERT_FALSE(map.empty()) << why;
    namespace fs = std::filesystem;
    // A root made of links to the shipped files, without the deep forest's scene, lets the test
    // add and remove scenes while the source tree stays as it is.
    const fs::path root = eng::paths::make_temp_dir("world_map_root_");
    fs::create_directories(root / "scenes");
    fs::create_directories(root / "data");
    for (const auto& f : fs::directory_iterator(fs::path(GAME_SOURCE_ROOT) / "scenes"))
        if (f.path().filename() != "ForestDeep.json") fs::create_symlink(f.path(), root / "scenes" / f.path().filename());
    fs::create_symlink(fs::path(GAME_SOURCE_ROOT) / "data" / "monster_scenes.json", root / "data" / "monster_scenes.json");

    // Builds again from the files present at that moment, so it is called after each change to the
    // root. A failed build gives an empty card and leaves its reason in why.
    const auto deep_card = [&] {
        const auto built = world_map_data::build(root.string(), &why);
        return built ? eng::dict_of(eng::dict_of(*built, "scenes"), "ForestDeep") : eng::Dict();
    };
    const eng::Dict without = deep_card();
    ASSERT_FALSE(without.empty()) << why;
    // The card from the source tree is the reference here, so the cells cannot depend on the deep
    // forest's scene file.
    EXPECT_EQ(eng::dict_of(without, "cells"), eng::dict_of(scene("ForestDeep"), "cells"));
    EXPECT_EQ(eng::array_of(without, "portals").size(), 1) << "the camp gate";

    // A regular file of the test's own, with one portal to the city, stands in the place that was
    // left without a link.
    ASSERT_TRUE(eng::files::write_atomic((root / "scenes" / "ForestDeep.json").string(), R"({"format": 1, "root": {
        "name": "ForestDeep", "kind": "Node3D", "children": [
        {"name": "PlayerSpawn", "kind": "Marker3D", "position": [34, 0, 36]},
        {"name": "PortalShrine", "kind": "Area3D", "script": "scripts/scene_portal", "position": [10, 1.5, -20],
         "exports": {"target_scene": "scenes/GreenCity"}}]}})"));
    const eng::Dict with = deep_card();
    EXPECT_EQ(eng::dict_of(with, "cells"), eng::dict_of(without, "cells"));
    // The grid's camp gate stays first and the portal from the scene file follows it, which makes
    // the shrine index 1. It has no hint of its own, so its label is the title of the scene it
    // leads to.
    ASSERT_EQ(eng::array_of(with, "portals").size(), 2);
    EXPECT_EQ(eng::text(eng::array_of(with, "portals")[1].as_dict(), "label"), "绿缘城");

    // A scene of the table that is missing stops the writer with its name.
    fs::remove(root / "scenes" / "GreenCity.json");
    // What was removed is the link in the temporary root, so the shipped city scene is untouched.
    EXPECT_FALSE(world_map_data::build(root.string(), &why));
    EXPECT_NE(why.find("GreenCity"), std::string::npos) << why;
    std::error_code ec;
    // Links are removed without following them, and the error code keeps a failed clean-up from
    // throwing.
    fs::remove_all(root, ec);
}

}  // namespace
}  // namespace game::testing
