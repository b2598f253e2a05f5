/*
 * Builds the data of the world map as one nested Dict and prints it as JSON text. `build` walks
 * the table of card places, reads each scene's JSON file for its ground and gates, and joins them
 * with titles, monster names and residents from the game's own tables. Each card is then centred
 * in its grid cell, and the cards' outer corners give the world's bounds. The deep forest takes
 * its size from the cell constants instead of a ground, and the caves form a separate graph laid
 * out by `mine`. `file_text` turns the finished Dict into text and reads no game data itself.
 */
#include "game/world/world_map_data.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "game/npc/npc_config.h"
#include "game/world/cave_layout.h"
#include "game/world/cave_scene.h"
#include "game/world/forest_camp.h"
#include "game/world/monster_scenes.h"
#include "game/world/spawn_tables.h"

namespace game::world_map_data {

// North is up; a step east is one column, a step north one row less. Where two gates of a
// scene disagree about a neighbour's side (the plots' second gates), the main road wins.
const std::array<CardPlace, 52> CARD_PLACES = {{
    {"ForestDeep", "green", 0.5f, 0.6f},
    {"GreenEmpty", "green", 0, 2},
    {"ForestCamp", "green", 1, 2},
    {"ForestEdge", "green", 2, 2},
    {"GreenOutskirts", "green", 3, 2},
    {"GreenCity", "green", 4, 2},
    {"GreenEastSuburb", "green", 5, 2},

    {"RedMapleForestNorth", "maple", 1, 1},
    {"MapleNorthSuburb", "maple", 5, 1},
    {"RedMapleForestWest", "maple", 0, 2},
    {"RedMapleForestCenter", "maple", 1, 2},
    {"RedMapleForestEast", "maple", 2, 2},
    {"RedMapleEdge", "maple", 3, 2},
    {"MapleWestSuburb", "maple", 4, 2},
    {"MapleCity", "maple", 5, 2},
    {"MapleEastSuburb", "maple", 6, 2},
    {"RedMapleForestSouth", "maple", 1, 3},
    {"MapleEmpty", "maple", 4, 3},
    {"MapleSouthSuburb", "maple", 5, 3},
    {"MaplePath", "maple", 5, 4},

    {"GobiNW", "northwaste", 0, 0},
    {"GobiN", "northwaste", 1, 0},
    {"GobiNE", "northwaste", 2, 0},
    {"NorthWasteCityNorthSuburb", "northwaste", 4, 0},
    {"NorthWasteEmpty", "northwaste", 5, 0},
    {"GobiW", "northwaste", 0, 1},
    {"GobiC", "northwaste", 1, 1},
    {"GobiE", "northwaste", 2, 1},
    {"NorthWasteCityWestSuburb", "northwaste", 3, 1},
    {"NorthWasteCity", "northwaste", 4, 1},
    {"NorthWasteCityEastSuburb", "northwaste", 5, 1},
    {"GobiSW", "northwaste", 0, 2},
    {"GobiS", "northwaste", 1, 2},
    {"GobiSE", "northwaste", 2, 2},
    {"NorthWasteCitySouthSuburb", "northwaste", 4, 2},
    {"SandPath", "northwaste", 0, 3},

    {"Permafrost", "frost", 5, 0},
    {"FrostEmpty", "frost", 4, 1},
    {"FrostCity", "frost", 5, 1},
    {"FrostGorge", "frost", 6, 1},
    {"SnowRidge", "frost", 7, 1},
    {"IceCave", "frost", 8, 1},
    {"RimeValley", "frost", 5, 2},
    {"AuroraPlain", "frost", 5, 3},
    {"FrostPeak", "frost", 0, 4},
    {"FrozenLake", "frost", 1, 4},
    {"BlizzardSteppe", "frost", 2, 4},
    {"GlacierRim", "frost", 3, 4},
    {"FrostGlade", "frost", 4, 4},
    {"IceCanyon", "frost", 5, 4},
    {"Snowfield", "frost", 5, 5},
    {"FrostPass", "frost", 5, 6},
}};

namespace {

// Rounds to thousandths, which hides the noise of floats widened to double: 0.1f arrives as
// 0.100000001 and is stored as 0.1.
eng::Array pair(double a, double b) {
    const auto tidy = [](double v) { return std::round(v * 1000.0) / 1000.0; };
    return eng::Array{tidy(a), tidy(b)};
}

// Keeps what follows the last slash, so "scenes/GreenCity" gives "GreenCity"; a path without a
// slash comes back whole.
std::string base_of(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

/// The title the scene label shows for a scene id, caves included; the id when none.
std::string title_of(std::string_view id) {
    // Index 0 means the id is no cave, so caves have to be numbered from 1.
    if (const int cave = cave_layout::cave_index_of(id)) return cave_layout::cave_title(cave);
    if (id == DEEP_SCENE) return "森林深处";
    const std::string_view title = ForestCamp::title_for_scene(id);
    return title.empty() ? std::string(id) : std::string(title);
}

/// What a card needs of a scene file: the ground's rectangle and its gates.
struct SceneFacts {
    // Centre and half extents on the ground plane, in the scene's own coordinates. They hold real
    // values only once `has_ground` is set.
    double cx = 0, cz = 0, hx = 0, hz = 0;
    bool has_ground = false;
    struct Gate {
        // The position is summed over all parents; the target is a bare scene id, so it can be
        // compared with ids and passed to `title_of`.
        double x, z;
        std::string target;
    };
    std::vector<Gate> gates;
};

// A missing, short or non-numeric position counts as no offset, so the node simply sits at its
// parent's origin.
glm::dvec3 position_of(const eng::Dict& node) {
    const eng::Array p = eng::array_of(node, "position");
    if (p.size() < 3 || !p[0].is_num() || !p[1].is_num() || !p[2].is_num()) return {0, 0, 0};
    return {p[0].as_real(), p[1].as_real(), p[2].as_real()};
}

// Walks the node tree depth first. `at` is passed by value, so each child starts from its parent's
// summed position and siblings don't affect each other. Only positions are added up: rotation and
// scale of a parent are not applied to what hangs below it.
void gather(const eng::Dict& node, glm::dvec3 at, SceneFacts& facts, int depth) {
    at += position_of(node);
    const std::string name = eng::text(node, "name");
    // The root has depth 0, so only its direct child of that name counts as the ground; a deeper
    // node called "Ground" is ignored.
    if (depth == 1 && name == "Ground") {
        for (const eng::Var& child : eng::array_of(node, "children")) {
            if (!child.is_dict()) continue;
            // The shape may be stored under the child's properties or directly on the child; the
            // second place is tried only when the first is empty.
            eng::Dict shape = eng::dict_of(eng::dict_of(child.as_dict(), "properties"), "shape");
            if (shape.empty()) shape = eng::dict_of(child.as_dict(), "shape");
            const eng::Array size = eng::array_of(shape, "size");
            // The height, size[1], is not checked because a card needs only x and z. A child
            // without a usable box is passed over and the next one is tried.
            if (size.size() < 3 || !size[0].is_num() || !size[2].is_num()) continue;
            const glm::dvec3 c = at + position_of(child.as_dict());
            facts.cx = c.x;
            facts.cz = c.z;
            facts.hx = size[0].as_real() / 2.0;
            facts.hz = size[2].as_real() / 2.0;
            facts.has_ground = true;
            // The first child with a usable size decides the rectangle; further shapes do not
            // widen it.
            break;
        }
    }
    if (eng::text(node, "script") == "scripts/scene_portal") {
        const std::string target = eng::text(eng::dict_of(node, "exports"), "target_scene");
        // A portal without a target leads nowhere the map could label, so it gives no gate.
        if (!target.empty()) facts.gates.push_back({at.x, at.z, base_of(target)});
    }
    for (const eng::Var& child : eng::array_of(node, "children"))
        if (child.is_dict()) gather(child.as_dict(), at, facts, depth + 1);
}

// Gives nullopt when the file can't be read, is not a JSON object or has no root. A scene that
// merely lacks a ground still returns its facts with `has_ground` false, and the caller decides
// whether that matters.
std::optional<SceneFacts> read_scene(const std::string& data_root, std::string_view id) {
    const std::optional<std::string> text = eng::files::read_file(data_root + "/scenes/" + std::string(id) + ".json");
    if (!text) return std::nullopt;
    const eng::Var file = eng::json::parse_or_null(*text);
    if (!file.is_dict()) return std::nullopt;
    const eng::Dict root = eng::dict_of(file.as_dict(), "root");
    if (root.empty()) return std::nullopt;
    SceneFacts facts;
    gather(root, {0, 0, 0}, facts, 0);
    return facts;
}

/// A character type's display name in the character data, else its id.
std::string name_of(const eng::Dict& types, std::string_view type) {
    const std::string name = eng::text(eng::dict_of(types, std::string(type)), "name");
    return name.empty() ? std::string(type) : name;
}

// Skips a name already in the list, so a monster with several spawners shows once, at its first
// place.
void add_name(eng::Array& names, const std::string& name) {
    if (!names.has(name)) names.push_back(name);
}

/// The monster names of a scene: its spawners' table in order; a scene whose world keeps a
/// table of its own (the deep forest) through the game's monster-to-scene index.
eng::Array monsters_of(std::string_view scene, const eng::Dict& types, const std::vector<spawn_tables::ScenePlacement>& placed,
                       const eng::Dict& monster_index) {
    eng::Array names;
    for (const spawn_tables::ScenePlacement& p : placed)
        if (p.scene == scene) add_name(names, name_of(types, p.type));
    // The index is consulted only when the placements gave no name at all; the two sources are
    // never mixed for one scene.
    if (names.empty())
        for (const auto& [type, scenes] : monster_index)
            if (scenes.is_array() && scenes.as_array().has(std::string(scene))) add_name(names, name_of(types, type.as_text()));
    return names;
}

// The views own no text, so the tables they point into must outlive the list.
struct Resident {
    std::string_view scene, type;
    glm::vec3 pos;
};

// `build` uses this one list twice, for the residents named on each card and for the positions in
// `npc_pos`, so an addition here reaches both.
std::vector<Resident> residents() {
    std::vector<Resident> out;
    for (const ForestCamp::Resident& r : ForestCamp::RESIDENTS) out.push_back({r.scene, r.type, r.pos});
    // The gatekeeper stands at the outskirts' dungeon entrance while it lives.
    out.push_back({"GreenOutskirts", ForestCamp::DUNGEON_GATEKEEPER_TYPE, ForestCamp::DUNGEON_GATEKEEPER_POS});
    return out;
}

// The card can be made without the scene file, since its size and camp gate come from constants;
// the file only adds further gates.
eng::Dict deep_forest_card(const std::optional<SceneFacts>& file, const eng::Dict& types,
                           const std::vector<spawn_tables::ScenePlacement>& placed, const eng::Dict& monster_index) {
    eng::Dict card;
    // The card spans three cells a side. Each is 2 * DEEP_CELL_HALF wide, so the full width is six
    // halves and the card's own half is three.
    const double half = 3 * DEEP_CELL_HALF;
    card.set("title", title_of(DEEP_SCENE));
    card.set("center", pair(0, 0));
    card.set("half", pair(half, half));
    eng::Array portals;
    // The cells' own crossings stay inside the card; the one way out is the camp gate of `SE`.
    const double cell = 2 * DEEP_CELL_HALF;
    // The gate's constants are relative to its cell's centre. The middle cell is centred on 0,0,
    // so the `SE` cell lies one full cell further along both x and z.
    portals.push_back(eng::Dict{{"pos", pair(cell + DEEP_CAMP_GATE_X, cell + DEEP_CAMP_GATE_Z)}, {"label", title_of("ForestCamp")}});
    if (file)
        for (const SceneFacts::Gate& g : file->gates)
            if (g.target != DEEP_SCENE && g.target != "ForestCamp")
                portals.push_back(eng::Dict{{"pos", pair(g.x, g.z)}, {"label", title_of(g.target)}});
    card.set("portals", portals);
    card.set("monsters", monsters_of(DEEP_SCENE, types, placed, monster_index));
    eng::Dict cells;
    for (const deep_cell::Cell& c : deep_cell::CELLS) cells.set(c.id, eng::Dict{{"r", c.r}, {"c", c.c}, {"title", c.title}});
    card.set("cells", cells);
    card.set("cell_half", double(DEEP_CELL_HALF));
    return card;
}

// Lays the caves out as a graph: the column is the number of passages from cave 1, the row is a
// rank within that column. Returns the drawing's size, the node size, the nodes by cave id and the
// edges.
eng::Dict mine(const eng::Dict& types) {
    // Steps from the way out, breadth first over the passages.
    std::map<int, std::vector<int>> links;
    // A door to 0 leads to no cave and is left out. Links run only from the door's own cave, and
    // the row step below also looks up a cave's predecessors through its own doors.
    for (const cave_layout::Door& d : cave_layout::DOORS)
        if (d.to != 0) links[d.cave].push_back(d.to);
    std::map<int, int> depth{{1, 0}};
    std::vector<int> queue{1};
    // The queue grows while it is walked, hence the index, which stays valid when the vector
    // reallocates. A cave gets its depth the first time it is reached, which is its shortest way,
    // and the depth check also ends the walk on loops.
    for (size_t i = 0; i < queue.size(); ++i)
        for (int next : links[queue[i]])
            if (!depth.count(next)) {
                depth[next] = depth[queue[i]] + 1;
                queue.push_back(next);
            }
    // Rows within a column follow the mean row of the caves they are reached from, so that
    // the passages cross little.
    int max_depth = 0;
    for (const auto& [cave, d] : depth) max_depth = std::max(max_depth, d);
    std::map<int, int> row_of;
    int max_rows = 0;
    // Columns go in rising depth because each one reads the rows already given to the column
    // before it.
    for (int d = 0; d <= max_depth; ++d) {
        std::vector<std::pair<double, int>> column;
        for (int cave = 1; cave <= cave_layout::CAVE_COUNT; ++cave) {
            // A cave the walk never reached is treated as depth 0, so it still gets a place, in
            // the first column beside cave 1.
            if ((depth.count(cave) ? depth[cave] : 0) != d) continue;
            double sum = 0;
            int n = 0;
            for (int from : links[cave])
                if (depth.count(from) && depth[from] == d - 1) sum += row_of[from], ++n;
            // A cave reached from rows 0 and 1 gets 0.5 and so falls between one reached from row
            // 0 and one reached from row 1. Without a predecessor the mean is 0.
            column.push_back({n ? sum / n : 0.0, cave});
        }
        // Caves were added in number order and the sort is stable, so equal means keep that order
        // and the layout is the same on each run.
        std::stable_sort(column.begin(), column.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // The row is the rank, not the mean: means 0, 0.5 and 2 become rows 0, 1 and 2, so no two
        // caves of a column overlap.
        for (size_t r = 0; r < column.size(); ++r) row_of[column[r].second] = int(r);
        max_rows = std::max(max_rows, int(column.size()));
    }
    eng::Dict nodes;
    for (int cave = 1; cave <= cave_layout::CAVE_COUNT; ++cave) {
        const int d = depth.count(cave) ? depth[cave] : 0;
        eng::Dict node{{"pos", pair(d * MINE_PITCH_X, row_of[cave] * MINE_PITCH_Y)}, {"title", cave_layout::cave_title(cave)}};
        eng::Array names;
        // A cave without an entry keeps an empty monster list; a boss is named after the ordinary
        // rows.
        if (const auto it = CaveScene::CAVE_MONSTERS.find(cave); it != CaveScene::CAVE_MONSTERS.end()) {
            for (const CaveScene::Row& r : it->second.m()) add_name(names, name_of(types, r.type));
            if (it->second.has_boss) add_name(names, name_of(types, it->second.boss.type));
        }
        node.set("monsters", names);
        if (cave == 1) node.set("exit", true);
        nodes.set(cave_layout::cave_id(cave), node);
    }
    eng::Array edges;
    // A passage listed from both sides gives one edge: the door from 1 to 2 is kept, the one from
    // 2 to 1 dropped. Doors to 0 fail the test as well.
    for (const cave_layout::Door& d : cave_layout::DOORS)
        if (d.to > d.cave) edges.push_back(eng::Array{cave_layout::cave_id(d.cave), cave_layout::cave_id(d.to)});
    // Positions are top left corners, so one node size is added to the last one. `max_depth` is
    // already the last column's index, while `max_rows` is a count and needs the minus one: depth
    // 2 and 4 rows give 2 and 3 pitches.
    return eng::Dict{
        {"size", pair(max_depth * MINE_PITCH_X + MINE_NODE_W, (max_rows - 1) * MINE_PITCH_Y + MINE_NODE_H)},
        {"node_size", pair(MINE_NODE_W, MINE_NODE_H)},
        {"nodes", nodes},
        {"edges", edges},
    };
}

}  // namespace

// Returns nullopt on the first failure, with the reason in `why` if the caller passed one; `why`
// is left untouched on success. No partial map is ever returned.
std::optional<eng::Dict> build(const std::string& data_root, std::string* why) {
    const eng::Dict types = eng::dict_of(npc::load_npc_config(), "types");
    if (types.empty()) {
        if (why) *why = "the character data holds no types";
        return std::nullopt;
    }
    const std::vector<spawn_tables::ScenePlacement> placed = spawn_tables::outdoor_placements();
    eng::Dict monster_index;
    // The index is optional: if it is missing or malformed it stays empty, and scenes without
    // placements just list no monsters.
    if (const auto text = eng::files::read_file(data_root + "/" + std::string(monster_scenes::PATH)))
        if (const eng::Var v = eng::json::parse_or_null(*text); v.is_dict()) monster_index = v.as_dict();

    eng::Array regions;
    for (const Region& r : REGIONS) {
        eng::Array scenes;
        // The order of a region's scenes is the order of their rows in CARD_PLACES.
        for (const CardPlace& p : CARD_PLACES)
            if (p.region == r.id) scenes.push_back(p.scene);
        regions.push_back(eng::Dict{{"id", r.id}, {"title", r.title}, {"scenes", scenes}});
    }

    const std::vector<Resident> people = residents();
    eng::Dict scenes;
    // Start values beyond any card position, so the first card replaces all four.
    double min_x = 1e9, min_y = 1e9, max_x = -1e9, max_y = -1e9;
    for (const CardPlace& p : CARD_PLACES) {
        const std::optional<SceneFacts> facts = read_scene(data_root, p.scene);
        eng::Dict card;
        if (p.scene == DEEP_SCENE) {
            card = deep_forest_card(facts, types, placed, monster_index);
        } else {
            // The ground is what gives a card its size, so one bad scene stops the whole build.
            if (!facts || !facts->has_ground) {
                if (why) *why = "scenes/" + std::string(p.scene) + " is missing, unreadable or has no ground";
                return std::nullopt;
            }
            card.set("title", title_of(p.scene));
            card.set("center", pair(facts->cx, facts->cz));
            card.set("half", pair(facts->hx, facts->hz));
            eng::Array portals;
            for (const SceneFacts::Gate& g : facts->gates)
                portals.push_back(eng::Dict{{"pos", pair(g.x, g.z)}, {"label", title_of(g.target)}});
            card.set("portals", portals);
            card.set("monsters", monsters_of(p.scene, types, placed, monster_index));
            eng::Array npcs;
            for (const Resident& r : people)
                if (r.scene == p.scene) npcs.push_back(r.type);
            // The key is left out when nobody lives in the scene, so a reader has to allow for its
            // absence.
            if (!npcs.empty()) card.set("npcs", npcs);
        }
        // Both branches above must set "half", as the size and the place of the card are taken
        // from it here.
        const eng::Array half = card.get("half").as_array();
        const double w = 2 * half[0].as_real(), h = 2 * half[1].as_real();
        // Each region id in CARD_PLACES has to occur in REGIONS, because the pointer found here is
        // used straight away.
        const Region* region = nullptr;
        for (const Region& r : REGIONS)
            if (r.id == p.region) region = &r;
        // Centres the card in its grid cell: with a pitch of 100 and a width of 60, column 2
        // starts at 200 and the card at 220 from the region's origin. A fractional column such as
        // 0.5 shifts it by half a pitch, and a card wider than the pitch sticks out equally on
        // both sides.
        const double x = region->origin_x + p.col * GRID_PITCH + (GRID_PITCH - w) / 2;
        const double y = region->origin_y + p.row * GRID_PITCH + (GRID_PITCH - h) / 2;
        min_x = std::min(min_x, x), min_y = std::min(min_y, y), max_x = std::max(max_x, x + w), max_y = std::max(max_y, y + h);
        // Keys in the reading order of the file's description.
        eng::Dict entry{{"title", card.get("title")}, {"region", p.region}, {"pos", pair(x, y)}, {"size", pair(w, h)}};
        // The title already leads the entry; the remaining keys follow in the order the card holds
        // them.
        for (const auto& [key, value] : card)
            if (key.as_text() != "title") entry.set(key, value);
        scenes.set(p.scene, entry);
    }

    eng::Dict npc_pos;
    // Keyed by type, so there is one position for each character type, in the coordinates of the
    // scene it lives in.
    for (const Resident& r : people) npc_pos.set(r.type, pair(r.pos.x, r.pos.z));

    return eng::Dict{
        {"regions", regions},
        {"world", eng::Dict{{"min", pair(min_x, min_y)}, {"max", pair(max_x, max_y)}}},
        {"scenes", scenes},
        {"npc_pos", npc_pos},
        {"mine", mine(types)},
    };
}

namespace {

/// An object or a list with one member a line at `indent`, each member printed by `member`.
template <class Member>
std::string one_a_line(const eng::Var& value, const std::string& indent, Member member) {
    const bool list = value.is_array();
    std::string text = list ? "[\n" : "{\n";
    bool first = true;
    // The separator goes before each member except the first, so no comma is left after the last
    // one, which JSON would not accept.
    const auto line = [&](const std::string& head, const eng::Var& v, const std::string& key) {
        text += (first ? "" : ",\n") + indent + "  " + head + member(key, v);
        first = false;
    };
    if (list)
        for (const eng::Var& item : value.as_array()) line("", item, "");
    else
        for (const auto& [k, v] : value.as_dict()) line(eng::json::print(k) + ": ", v, k.as_text());
    // An empty object or list still prints as valid JSON, with a blank line between its brackets.
    return text + "\n" + indent + (list ? "]" : "}");
}

// Ends the nesting: the member is printed by the JSON printer as it stands. The key is unused but
// needed for the signature `one_a_line` calls.
std::string flat(const std::string&, const eng::Var& v) { return eng::json::print(v); }

}  // namespace

// Chooses the line breaks by key, so that a change to one scene touches one line of the text. Each
// scene, region and resident position gets its own line, indented by four spaces, while other
// top-level values such as "world" stay on a single line.
std::string file_text(const eng::Dict& map) {
    return one_a_line(map, "", [](const std::string& key, const eng::Var& v) {
               if (key == "regions" || key == "scenes" || key == "npc_pos") return one_a_line(v, "  ", flat);
               if (key == "mine" && v.is_dict())
                   return one_a_line(v, "  ", [](const std::string& k, const eng::Var& part) {
                       // Only the mine's nodes are opened one level further, one cave a line; its
                       // sizes and the edge list are printed whole.
                       return k == "nodes" && part.is_dict() ? one_a_line(part, "    ", flat) : eng::json::print(part);
                   });
               return eng::json::print(v);
           }) +
           "\n";
}

}  // namespace game::world_map_data
