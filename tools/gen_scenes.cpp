// Writes the outdoor scene files from their plans. A plan (tools/scene_plans/NAME.json)
// gives a scene's ground, theme, portals, hand-written set pieces and quotas of trees,
// rocks and decor; a local generator seeded by the plan places the quotas clear of the
// portals' lanes, the arrival points of the portals that lead here, the spawn marker
// and the set pieces. The same plans give the same bytes. Before anything is written
// every scene goes through the scene checker's layout rules, with the scene files that
// are already there: a plan that breaks a rule is refused, with its scene and portal
// named, and nothing is written.
//
// Usage: gen_scenes [--plans DIR] [--out DIR]
//   --plans DIR  the plans (default: tools/scene_plans under the source tree)
//   --out DIR    the data root to write scenes/ under (default: the game's data root)
//
// A plan:
//   "scene"      root name; the file is scenes/<scene>.json ("path" overrides, e.g. "scenes/caves/Cave01")
//   "seed"       the local generator's seed
//   "theme"      sky, light and ground colour: "forest", "green", "city"
//   "driver"     the root's script (default "scripts/forest_camp")
//   "root_only"  true: the file holds the root and its script alone (scenes whose driver
//                builds everything in code), and the PlayerSpawn marker when "spawn" is given;
//                every other key but "scene", "path" is ignored
//   "ground"     {"size": [w, d], "mesh": "Mesh"}: a box top at 0 with a plane mesh; an outdoor
//                scene also gets a GroundApron round it, out to where its theme's fog hides the rim
//   "spawn"      the PlayerSpawn marker
//   "walls"      {"half": [hx, hz]}: the four air walls AirNorth/South/West/East at ±hx, ±hz, and
//                two wings Portal<Name>WingA/B closing the room between a portal short of its border
//                and the edge wall (scene_layout::check_gates_closed)
//   "portals"    [{"name", "position", "box", "target", "arrival", "cell", "hint", "stones", "lane"}]
//                ScenePortals under Portals, each with three path stones inward of it
//   "keep_clear" [{"rect": [x0, z0, w, d]} | {"circle": [x, z, r]}]: nothing scattered there
//   "roads"      [{"points": [[x, z], ...], "width": w}]: dirt paths under Roads, kept clear
//   "pieces"     hand-written set pieces, each with an optional "group" (a top-level node):
//                {"signpost": {"name", "position", "point": [dx, dz], "hint"}},
//                {"board": {"name", "position", "yaw", "region", "title"}},
//                {"obstacle": {"name", "model", "position", "yaw", "scale", "shape", "size", "radius"}},
//                {"model": {"name", "model", "position", "yaw", "scale"}},
//                {"row": {"prefix", "models", "from", "to", "count", "offsets", "as", "scale", "shape", "face"}},
//                {"node": {...a scene-file node...}}
//   "scatter"    [{"group", "prefix", "as": "obstacle"|"decor", "models", "count", "area", "scale",
//                  "gap", "lift", "shape"}]: the quotas; a quota that does not fit is an error
//   "gates"      [{"side": "N"|"E"|"S"|"W", "to": "Snowfield", "at", "arrival", "inward"}]: a shorthand
//                for a portal named Portal<Side> on that border ("at" from the middle, default the plan's
//                "gate_at" or 60), a thin gate 12 long, leading to scenes/<to> with a hint from its title.
//                Its arrival, unless given, lies "inward" (default 4) in from the target's portal that
//                leads back here, at height 0.2.
// A cave plan holds {"caves": {"seed", "template": {...}}}: the twenty caves, each the template
// with its doors, signposts, title and (in the two-level caves) its upper platform from the
// cave tables; "exports" on a plan are the root's exported values.
// A region plan holds {"template": {...}, "scenes": [{...}, ...]}: each scene is the template with
// the scene's own keys over it; the lists "pieces", "keep_clear", "roads" and "scatter" add to the
// template's instead.
// Obstacles are static bodies on layer 1 with a collision shape `Col` sized from the model:
// trees by the reach of their trunk (the lowest tenth of the model), other things by their
// widest reach, boxes by their footprint.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/files.h"
#include "engine/core/format.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/var.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/model_instance.h"
#include "engine/scene/marker3d.h"
#include "engine/scene/scene_files.h"
#include "game/game_setup.h"
#include "game/world/cave_layout.h"
#include "game/world/forest_camp.h"
#include "game/world/scene_check.h"
#include "game/world/scene_layout.h"

namespace fs = std::filesystem;
using eng::Array;
using eng::Dict;
using eng::Var;

namespace {

constexpr float PI = 3.14159265358979323846f;
constexpr int SCATTER_TRIES = 80;

// ---- small readers -------------------------------------------------------------------------

struct PlanError {
    std::string what;
};

[[noreturn]] void refuse(const std::string& what) { throw PlanError{what}; }

float number(const Dict& d, const char* key, float fallback) {
    const Var* v = d.find(key);
    if (!v) return fallback;
    if (!v->is_num()) refuse(std::string("\"") + key + "\" is not a number");
    return float(v->as_real());
}

std::string text(const Dict& d, const char* key, const std::string& fallback = {}) {
    const Var* v = d.find(key);
    if (!v) return fallback;
    if (!v->is_text()) refuse(std::string("\"") + key + "\" is not a text");
    return v->text_ref();
}

std::vector<float> numbers(const Dict& d, const char* key, size_t count, std::vector<float> fallback = {}) {
    const Var* v = d.find(key);
    if (!v) {
        if (fallback.empty()) refuse(std::string("no \"") + key + "\"");
        return fallback;
    }
    if (!v->is_array() || (count && size_t(v->as_array().size()) != count))
        refuse(std::string("\"") + key + "\" is not " + std::to_string(count) + " numbers");
    std::vector<float> out;
    for (const Var& x : v->as_array()) {
        if (!x.is_num()) refuse(std::string("\"") + key + "\" holds something that is not a number");
        out.push_back(float(x.as_real()));
    }
    return out;
}

glm::vec3 vec3(const Dict& d, const char* key, std::optional<glm::vec3> fallback = std::nullopt) {
    if (!d.has(key) && fallback) return *fallback;
    std::vector<float> v = numbers(d, key, 3);
    return {v[0], v[1], v[2]};
}

Dict object(const Dict& d, const char* key) {
    const Var* v = d.find(key);
    if (!v || !v->is_dict()) refuse(std::string("\"") + key + "\" is not an object");
    return v->as_dict();
}

Array list(const Dict& d, const char* key) {
    const Var* v = d.find(key);
    if (!v) return Array();
    if (!v->is_array()) refuse(std::string("\"") + key + "\" is not a list");
    return v->as_array();
}

std::vector<std::string> texts(const Dict& d, const char* key) {
    std::vector<std::string> out;
    for (const Var& v : list(d, key)) {
        if (!v.is_text()) refuse(std::string("\"") + key + "\" holds something that is not a text");
        out.push_back(v.text_ref());
    }
    if (out.empty()) refuse(std::string("\"") + key + "\" is empty");
    return out;
}

// Three decimals are as fine as any layout needs, and make the output stable.
double r3(double v) {
    double r = std::round(v * 1000.0) / 1000.0;
    return r == 0.0 ? 0.0 : r;
}

Array arr(std::initializer_list<double> values) {
    Array a;
    for (double v : values) a.push_back(r3(v));
    return a;
}

Array arr3(const glm::vec3& v) { return arr({v.x, v.y, v.z}); }

// ---- nodes -------------------------------------------------------------------------------------

Dict node(const std::string& name, const std::string& kind) {
    Dict n;
    n.set("name", name);
    n.set("kind", kind);
    return n;
}

Dict instance(const std::string& name, const std::string& model) {
    Dict n;
    n.set("name", name);
    n.set("instance", model);
    return n;
}

void add_child(Dict& parent, Dict child) {
    if (!parent.has("children")) parent.set("children", Array());
    Array kids = parent.get("children").as_array();
    kids.push_back(child);
}

void place(Dict& n, const glm::vec3& position, float yaw_degrees = 0.0f, float scale = 1.0f) {
    if (position != glm::vec3(0.0f)) n.set("position", arr3(position));
    if (yaw_degrees != 0.0f) n.set("rotation", arr({0.0, yaw_degrees, 0.0}));
    if (scale != 1.0f) n.set("scale", arr({scale, scale, scale}));
}

Dict shape_node(const std::string& name, const Dict& shape, const glm::vec3& position) {
    Dict n = node(name, "CollisionShape3D");
    if (position != glm::vec3(0.0f)) n.set("position", arr3(position));
    Dict props;
    props.set("shape", shape);
    n.set("properties", props);
    return n;
}

Dict box_shape(const glm::vec3& size) {
    Dict s;
    s.set("type", "box");
    s.set("size", arr3(size));
    return s;
}

Dict cylinder_shape(float radius, float height) {
    Dict s;
    s.set("type", "cylinder");
    s.set("radius", r3(radius));
    s.set("height", r3(height));
    return s;
}

Dict body_props(uint32_t layer, uint32_t mask) {
    Dict p;
    p.set("layer", int64_t(layer));
    p.set("mask", int64_t(mask));
    return p;
}

// ---- measuring models ----------------------------------------------------------------------------

// What the collision of a model is sized from, in the model's own frame.
struct Measure {
    float height = 1.0f;
    float trunk_reach = 0.2f;  ///< widest reach in the lowest tenth of the height
    float reach = 0.5f;        ///< widest reach overall
    glm::vec2 half{0.5f};      ///< half the footprint along x and z, about the origin
};

void collect_vertices(const eng::Node& n, std::vector<glm::vec3>& out) {
    if (auto* mi = dynamic_cast<const eng::MeshInstance3D*>(&n); mi && mi->mesh) {
        const eng::Transform3D t = mi->global_transform();
        for (int s = 0; s < mi->mesh->surface_count(); ++s)
            for (const glm::vec3& p : mi->mesh->surface_arrays(s).positions) out.push_back(t.xform(p * mi->mesh_scale));
    }
    for (const eng::Node* c : n.children()) collect_vertices(*c, out);
}

const Measure& measure(const std::string& model) {
    static std::map<std::string, Measure> cache;
    if (auto it = cache.find(model); it != cache.end()) return it->second;
    std::string why;
    std::unique_ptr<eng::Node3D> root = eng::instantiate_model_file(model, &why);
    if (!root) refuse("model \"" + model + "\" cannot be read: " + why);
    std::vector<glm::vec3> verts;
    collect_vertices(*root, verts);
    Measure m;
    if (!verts.empty()) {
        float lo = verts[0].y, hi = verts[0].y;
        for (const glm::vec3& v : verts) lo = std::min(lo, v.y), hi = std::max(hi, v.y);
        m.height = std::max(0.05f, hi - lo);
        m.trunk_reach = 0.0f;
        m.reach = 0.0f;
        m.half = glm::vec2(0.0f);
        for (const glm::vec3& v : verts) {
            const float r = std::hypot(v.x, v.z);
            m.reach = std::max(m.reach, r);
            if (v.y < lo + 0.1f * m.height) m.trunk_reach = std::max(m.trunk_reach, r);
            m.half = glm::max(m.half, glm::vec2(std::abs(v.x), std::abs(v.z)));
        }
        m.trunk_reach = std::max(m.trunk_reach, 0.05f);
    }
    return cache.emplace(model, m).first->second;
}

bool is_tree(const std::string& model) { return fs::path(model).filename().string().find("tree") != std::string::npos; }

// ---- keep-outs ------------------------------------------------------------------------------------

struct Circle {
    float x, z, r;
};
struct Rect {
    float x0, z0, w, d;
};

float distance_to_rect(float x, float z, const Rect& r) {
    const float dx = std::max({r.x0 - x, 0.0f, x - (r.x0 + r.w)});
    const float dz = std::max({r.z0 - z, 0.0f, z - (r.z0 + r.d)});
    return std::hypot(dx, dz);
}

struct Segment {
    glm::vec2 a, b;
    float half_width;
};

float distance_to_segment(glm::vec2 p, const Segment& s) {
    const glm::vec2 ab = s.b - s.a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0 ? std::clamp(glm::dot(p - s.a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::distance(p, s.a + ab * t);
}

struct KeepOut {
    std::vector<Rect> rects;
    std::vector<Circle> circles;
    std::vector<Segment> roads;
    bool hits(float x, float z, float radius) const {
        for (const Rect& r : rects)
            if (distance_to_rect(x, z, r) < radius) return true;
        for (const Segment& s : roads)
            if (distance_to_segment({x, z}, s) < radius + s.half_width) return true;
        for (const Circle& c : circles)
            if (std::hypot(x - c.x, z - c.z) < radius + c.r) return true;
        return false;
    }
};

// ---- one scene --------------------------------------------------------------------------------------

struct Theme {
    std::string_view name;
    std::array<double, 3> sky, ambient, fog, ground, sun_color;
    double fog_density, sun_energy;
};

constexpr std::array<Theme, 7> THEMES = {{
    {"cave", {0.05, 0.045, 0.04}, {0.42, 0.38, 0.33}, {0.08, 0.07, 0.06}, {0.30, 0.26, 0.21}, {0.95, 0.82, 0.62}, 0.018, 0.45},
    {"forest", {0.55, 0.71, 0.86}, {0.60, 0.66, 0.74}, {0.60, 0.72, 0.84}, {0.33, 0.52, 0.24}, {1.0, 0.95, 0.85}, 0.012, 1.1},
    {"green", {0.58, 0.75, 0.90}, {0.62, 0.68, 0.76}, {0.66, 0.78, 0.88}, {0.42, 0.62, 0.30}, {1.0, 0.96, 0.88}, 0.010, 1.15},
    {"city", {0.60, 0.74, 0.90}, {0.66, 0.68, 0.74}, {0.68, 0.76, 0.86}, {0.47, 0.58, 0.36}, {1.0, 0.96, 0.90}, 0.008, 1.2},
    {"maple", {0.66, 0.72, 0.86}, {0.70, 0.64, 0.60}, {0.80, 0.70, 0.62}, {0.52, 0.50, 0.26}, {1.0, 0.88, 0.72}, 0.011, 1.1},
    {"desert", {0.78, 0.76, 0.70}, {0.72, 0.66, 0.58}, {0.84, 0.76, 0.62}, {0.74, 0.62, 0.42}, {1.0, 0.92, 0.78}, 0.009, 1.3},
    {"frost", {0.74, 0.82, 0.92}, {0.70, 0.76, 0.86}, {0.86, 0.90, 0.96}, {0.88, 0.91, 0.95}, {0.92, 0.95, 1.0}, 0.014, 1.0},
}};

const Theme& theme_named(const std::string& name) {
    for (const Theme& t : THEMES)
        if (t.name == name) return t;
    refuse("unknown theme \"" + name + "\"");
}

Array color(const std::array<double, 3>& c) { return arr({c[0], c[1], c[2]}); }

struct Placed {
    float x, z, r;
};

class SceneBuilder {
public:
    SceneBuilder(const Dict& plan, const std::vector<Circle>& arrivals_here) : plan_(plan), rng_(0) {
        scene_ = text(plan, "scene");
        if (scene_.empty()) refuse("no \"scene\"");
        path_ = text(plan, "path", "scenes/" + scene_);
        rng_.seed(uint64_t(number(plan, "seed", 1.0f)));
        for (const Circle& c : arrivals_here) keep_.circles.push_back(c);
    }

    const std::string& path() const { return path_; }

    Dict build() {
        const Theme& theme = theme_named(text(plan_, "theme", "green"));
        root_ = node(scene_, "Node3D");
        root_.set("script", text(plan_, "driver", "scripts/forest_camp"));
        if (plan_.has("exports")) root_.set("exports", object(plan_, "exports"));
        if (plan_.get("root_only").truthy()) {
            if (plan_.has("spawn")) add_spawn();
            return document();
        }
        add_environment(theme);
        add_ground(theme);
        add_spawn();
        add_portals();
        add_walls();
        for (const Var& v : list(plan_, "keep_clear")) add_keep_clear(v);
        for (const Var& v : list(plan_, "roads")) add_road(v);
        for (const Var& v : list(plan_, "pieces")) add_piece(v);
        reserve_pieces();
        for (const Var& v : list(plan_, "scatter")) add_scatter(v);
        return document();
    }

private:
    Dict document() const {
        Dict doc;
        doc.set("format", int64_t(1));
        doc.set("root", root_);
        return doc;
    }

    Dict plan_;
    eng::Rng rng_;
    std::string scene_, path_;
    Dict root_;
    std::vector<std::string> group_order_;
    std::map<std::string, Dict> groups_;
    KeepOut keep_;
    std::vector<Placed> obstacles_;
    glm::vec2 half_{50.0f};
    std::map<std::string, int> numbering_;

    Dict& group(const std::string& name) {
        if (!groups_.count(name)) {
            groups_[name] = node(name, "Node3D");
            add_child(root_, groups_[name]);
        }
        return groups_[name];
    }

    std::string next_name(const std::string& prefix) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "_%03d", ++numbering_[prefix]);
        return prefix + buf;
    }

    void add_environment(const Theme& t) {
        Dict env = node("WorldEnvironment", "WorldEnvironment");
        Dict p;
        p.set("background", color(t.sky));
        p.set("ambient_color", color(t.ambient));
        p.set("ambient_energy", 0.55);
        p.set("fog_enabled", true);
        p.set("fog_color", color(t.fog));
        p.set("fog_density", t.fog_density);
        env.set("properties", p);
        add_child(root_, env);

        Dict sun = node("Sun", "DirectionalLight3D");
        sun.set("script", "scripts/sun_shadow_mobile");
        sun.set("rotation", arr({-50.0, 35.0, 0.0}));
        Dict sp;
        sp.set("light_color", color(t.sun_color));
        sp.set("light_energy", t.sun_energy);
        sp.set("shadow_enabled", true);
        sp.set("shadow_max_distance", 60);
        sun.set("properties", sp);
        add_child(root_, sun);
    }

    void add_ground(const Theme& t) {
        Dict g = object(plan_, "ground");
        std::vector<float> size = numbers(g, "size", 2);
        half_ = {size[0] / 2, size[1] / 2};
        Dict ground = node("Ground", "StaticBody3D");
        ground.set("properties", body_props(1, 0));
        add_child(ground, shape_node("Col", box_shape({size[0], 1.0f, size[1]}), {0.0f, -0.5f, 0.0f}));
        Dict mesh = node(text(g, "mesh", "Mesh"), "MeshInstance3D");
        Dict mp;
        Dict plane;
        plane.set("type", "plane");
        plane.set("size", arr({size[0], size[1]}));
        mp.set("mesh", plane);
        Dict material;
        material.set("albedo_color", color(t.ground));
        material.set("roughness", 1.0);
        mp.set("material", material);
        mp.set("cast_shadow", "off");
        mesh.set("properties", mp);
        add_child(ground, mesh);
        add_child(root_, ground);
        if (text(plan_, "driver", game::ForestCamp::SCRIPT_PATH) == game::ForestCamp::SCRIPT_PATH)
            add_apron(t, {size[0] / 2, size[1] / 2});
    }

    // Four strips round the ground, out to where the scene's fog hides their rim: from any
    // border the camera sees ground to the horizon, never the sky under an edge. They lie
    // a little lower than the ground and reach under its edge, so no seam shows.
    void add_apron(const Theme& t, glm::vec2 half) {
        namespace layout = game::scene_layout;
        const float reach = layout::ground_reach(float(t.fog_density)), in = layout::APRON_UNDERLAP;
        const float wide = 2 * (half.x + reach), deep = 2 * half.y;
        const struct {
            const char* name;
            glm::vec2 centre, size;
        } strips[] = {
            {"North", {0, -half.y - reach / 2 + in / 2}, {wide, reach + in}},
            {"South", {0, half.y + reach / 2 - in / 2}, {wide, reach + in}},
            {"West", {-half.x - reach / 2 + in / 2, 0}, {reach + in, deep}},
            {"East", {half.x + reach / 2 - in / 2, 0}, {reach + in, deep}},
        };
        Dict apron = node(std::string(layout::GROUND_APRON), "Node3D");
        for (const auto& s : strips) {
            Dict strip = node(s.name, "MeshInstance3D");
            place(strip, {s.centre.x, -layout::APRON_DROP, s.centre.y});
            Dict plane;
            plane.set("type", "plane");
            plane.set("size", arr({s.size.x, s.size.y}));
            Dict material;
            material.set("albedo_color", color(t.ground));
            material.set("roughness", 1.0);
            Dict props;
            props.set("mesh", plane);
            props.set("material", material);
            props.set("cast_shadow", "off");
            strip.set("properties", props);
            add_child(apron, strip);
        }
        add_child(root_, apron);
    }

    void add_spawn() {
        const glm::vec3 spawn = vec3(plan_, "spawn");
        Dict marker = node("PlayerSpawn", "Marker3D");
        place(marker, spawn);
        add_child(root_, marker);
        keep_.circles.push_back({spawn.x, spawn.z, 3.5f});
    }

    void add_portals() {
        for (const Var& v : list(plan_, "portals")) {
            if (!v.is_dict()) refuse("a portal is not an object");
            const Dict& p = v.as_dict();
            const std::string name = text(p, "name");
            const glm::vec3 pos = vec3(p, "position");
            const glm::vec3 box = vec3(p, "box");
            Dict portal = node(name, "Area3D");
            portal.set("script", "scripts/scene_portal");
            Dict exports;
            exports.set("target_scene", text(p, "target"));
            if (!text(p, "hint").empty()) exports.set("hint", text(p, "hint"));
            if (!text(p, "cell").empty()) exports.set("target_cell", text(p, "cell"));
            exports.set("arrival", arr3(vec3(p, "arrival")));
            portal.set("exports", exports);
            // Watches the player's layer; the portal adds the characters' itself.
            portal.set("properties", body_props(0, 1));
            place(portal, pos);
            add_child(portal, shape_node("Shape", box_shape(box), glm::vec3(0.0f)));
            Dict glow = node("Glow", "MeshInstance3D");
            Dict gp;
            Dict gm;
            gm.set("type", "box");
            if (box.x < box.z) gm.set("size", arr({0.12, box.y, box.z}));
            else gm.set("size", arr({box.x, box.y, 0.12}));
            gp.set("mesh", gm);
            Dict mat;
            mat.set("albedo_color", arr({0.45, 0.75, 1.0, 0.22}));
            mat.set("emission", arr({0.25, 0.5, 0.9}));
            mat.set("emission_energy", 0.5);
            mat.set("unshaded", true);
            mat.set("cull_mode", "disabled");
            gp.set("material", mat);
            gp.set("cast_shadow", "off");
            glow.set("properties", gp);
            add_child(portal, glow);
            add_child(group("Portals"), portal);

            // The lane the player comes and goes by stays open; the stones mark it.
            const bool across_x = box.x < box.z;  // a gate on an east or west border
            const glm::vec2 inward = across_x ? glm::vec2(pos.x > 0 ? -1.0f : 1.0f, 0.0f) : glm::vec2(0.0f, pos.z > 0 ? -1.0f : 1.0f);
            const float lane = number(p, "lane", 16.0f);
            const float width = std::max(box.x, box.z) + 4.0f;
            const glm::vec2 a(pos.x, pos.z), b = a + inward * lane;
            const float pad = 1.5f;
            keep_.rects.push_back({std::min(a.x, b.x) - (across_x ? pad : width / 2), std::min(a.y, b.y) - (across_x ? width / 2 : pad),
                                   std::abs(b.x - a.x) + (across_x ? 2 * pad : width), std::abs(b.y - a.y) + (across_x ? width : 2 * pad)});
            if (p.has("stones") && !p.get("stones").truthy()) continue;
            for (int i = 1; i <= 3; ++i) {
                const glm::vec2 at = a + inward * (2.0f + 2.2f * float(i));
                Dict stone = instance("stones_" + name + "_" + std::to_string(i), "kenney_survival-kit/Models/GLB format/rock-flat.glb");
                place(stone, {at.x, 0.01f, at.y}, float(i) * 47.0f, 0.8f);
                add_child(group("Portals"), stone);
            }
        }
    }

    void add_walls() {
        if (!plan_.has("walls")) return;
        Dict w = object(plan_, "walls");
        std::vector<float> half = numbers(w, "half", 2);
        const float height = number(w, "height", 6.0f), thick = 1.0f;
        struct Side {
            const char* name;
            glm::vec3 pos, size;
        };
        const Side sides[] = {
            {"AirNorth", {0, height / 2, -half[1] - thick / 2}, {2 * half[0] + 2 * thick, height, thick}},
            {"AirSouth", {0, height / 2, half[1] + thick / 2}, {2 * half[0] + 2 * thick, height, thick}},
            {"AirWest", {-half[0] - thick / 2, height / 2, 0}, {thick, height, 2 * half[1]}},
            {"AirEast", {half[0] + thick / 2, height / 2, 0}, {thick, height, 2 * half[1]}},
        };
        for (const Side& s : sides) {
            Dict body = node(s.name, "StaticBody3D");
            body.set("properties", body_props(1, 0));
            add_child(body, shape_node("Col", box_shape(s.size), s.pos));
            add_child(group("Walls"), body);
        }
        half_ = {half[0], half[1]};
        add_gate_wings(height);
    }

    // A gate short of its border has a wing at each end from its middle to the edge wall, so
    // the room behind it is reached only through it.
    void add_gate_wings(float height) {
        namespace layout = game::scene_layout;
        for (const Var& v : list(plan_, "portals")) {
            if (!v.is_dict()) continue;
            const Dict& p = v.as_dict();
            const glm::vec3 pos = vec3(p, "position"), box = vec3(p, "box");
            const layout::BorderGate gate = layout::border_gate(pos, box);
            const float wall_face = gate.side * (gate.thin == 0 ? half_.x : half_.y);
            const float reach = gate.side * (wall_face - pos[gate.thin]);
            const float gap = reach - box[gate.thin] / 2;
            if (gap <= layout::BODY_GAP_MAX || gap > layout::GATE_REACH) continue;
            const int along = 2 - gate.thin;
            for (const float end : {-1.0f, 1.0f}) {
                glm::vec3 at(0.0f, height / 2, 0.0f), size(0.0f, height, 0.0f);
                at[gate.thin] = pos[gate.thin] + gate.side * reach / 2;
                at[along] = pos[along] + end * (box[along] / 2 + layout::GATE_WING_THICK / 2);
                size[gate.thin] = reach;
                size[along] = layout::GATE_WING_THICK;
                Dict body = node(text(p, "name") + (end < 0 ? "WingA" : "WingB"), "StaticBody3D");
                body.set("properties", body_props(1, 0));
                add_child(body, shape_node("Col", box_shape(size), at));
                add_child(group("Walls"), body);
            }
        }
    }

    void add_keep_clear(const Var& v) {
        if (!v.is_dict()) refuse("a keep_clear entry is not an object");
        const Dict& k = v.as_dict();
        if (k.has("rect")) {
            std::vector<float> r = numbers(k, "rect", 4);
            keep_.rects.push_back({r[0], r[1], r[2], r[3]});
        } else {
            std::vector<float> c = numbers(k, "circle", 3);
            keep_.circles.push_back({c[0], c[1], c[2]});
        }
    }

    // A walkable road: dirt laid flat along the points, kept clear of what is scattered.
    void add_road(const Var& v) {
        if (!v.is_dict()) refuse("a road is not an object");
        const Dict& r = v.as_dict();
        const float width = number(r, "width", 4.0f);
        std::vector<glm::vec2> points;
        for (const Var& p : list(r, "points")) {
            if (!p.is_array() || p.as_array().size() != 2) refuse("a road point is not two numbers");
            points.push_back({float(p.as_array()[0].as_real()), float(p.as_array()[1].as_real())});
        }
        if (points.size() < 2) refuse("a road needs two points at least");
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const glm::vec2 a = points[i], b = points[i + 1];
            keep_.roads.push_back({a, b, width / 2});
            const glm::vec2 mid = (a + b) / 2.0f;
            const float length = glm::distance(a, b) + width;  // the ends overlap at the bends
            Dict strip = node(next_name("Road"), "MeshInstance3D");
            place(strip, {mid.x, 0.011f, mid.y}, std::atan2(b.x - a.x, b.y - a.y) * 180.0f / PI);
            Dict props;
            Dict mesh;
            mesh.set("type", "plane");
            mesh.set("size", arr({width, length}));
            props.set("mesh", mesh);
            Dict material;
            material.set("albedo_color", arr({0.55, 0.45, 0.32}));
            material.set("roughness", 1.0);
            props.set("material", material);
            props.set("cast_shadow", "off");
            strip.set("properties", props);
            add_child(group("Roads"), strip);
        }
    }

    // ---- set pieces -------------------------------------------------------------------

    Dict obstacle(const std::string& name, const std::string& model, const glm::vec3& pos, float yaw, float scale,
                  const std::string& shape, const Dict& given) {
        const Measure& m = measure(model);
        Dict body = node(name, "StaticBody3D");
        body.set("properties", body_props(1, 0));
        Dict col;
        const float h = number(given, "height", m.height * scale);
        if (shape == "box") {
            // A box turns with its body; the model rides inside it.
            const glm::vec3 size = given.has("size") ? vec3(given, "size") : glm::vec3(2 * m.half.x * scale, h, 2 * m.half.y * scale);
            place(body, pos, yaw);
            add_child(body, shape_node("Col", box_shape(size), {0.0f, size.y / 2, 0.0f}));
            Dict model_node = instance("Model", model);
            place(model_node, glm::vec3(0.0f), 0.0f, scale);
            add_child(body, model_node);
        } else {
            const float r = number(given, "radius", (is_tree(model) ? m.trunk_reach : m.reach * 0.85f) * scale);
            place(body, pos);
            add_child(body, shape_node("Col", cylinder_shape(r, h), {0.0f, h / 2, 0.0f}));
            Dict model_node = instance("Model", model);
            place(model_node, glm::vec3(0.0f), yaw, scale);
            add_child(body, model_node);
        }
        return body;
    }

    Dict signpost(const Dict& s) {
        const std::string name = text(s, "name");
        std::vector<float> dir = numbers(s, "point", 2);
        // The arrow runs along the sign's −x axis: turned so that −x points at the place named.
        const float yaw = std::atan2(dir[1], -dir[0]) * 180.0f / PI;
        Dict sign = node(name, "Node3D");
        sign.set("script", "scripts/signpost");
        Dict exports;
        exports.set("hint_text", text(s, "hint"));
        sign.set("exports", exports);
        place(sign, vec3(s, "position"), yaw);
        Dict area = node("Area", "Area3D");
        area.set("properties", body_props(0, 1));
        add_child(area, shape_node("Col", cylinder_shape(1.8f, 2.0f), {0.0f, 1.0f, 0.0f}));
        add_child(sign, area);
        Dict model = instance("Model", "kenney_survival-kit/Models/GLB format/signpost-single.glb");
        place(model, glm::vec3(0.0f), 180.0f, 1.2f);
        add_child(sign, model);
        Dict post = node("Body", "StaticBody3D");
        post.set("properties", body_props(1, 0));
        add_child(post, shape_node("Col", box_shape({0.25f, 1.9f, 0.25f}), {0.0f, 0.95f, 0.0f}));
        add_child(sign, post);
        return sign;
    }

    Dict board(const Dict& s) {
        Dict b = node(text(s, "name", "AnnouncementBoard"), "Node3D");
        b.set("script", "scripts/announcement_board");
        Dict exports;
        exports.set("region_id", text(s, "region"));
        if (!text(s, "title").empty()) exports.set("board_title", text(s, "title"));
        b.set("exports", exports);
        place(b, vec3(s, "position"), number(s, "yaw", 0.0f));
        Dict area = node("Area", "Area3D");
        area.set("properties", body_props(0, 1));
        add_child(area, shape_node("Col", cylinder_shape(2.2f, 2.6f), {0.0f, 1.3f, 0.0f}));
        add_child(b, area);
        Dict model = instance("Model", "kenney_survival-kit/Models/GLB format/signpost.glb");
        place(model, {0.0f, 0.0f, -0.6f}, 0.0f, 2.0f);
        add_child(b, model);
        // The solid part stands behind the board, so the player can reach its trigger's centre.
        Dict body = node("Body", "StaticBody3D");
        body.set("properties", body_props(1, 0));
        add_child(body, shape_node("Col", box_shape({1.6f, 2.6f, 0.4f}), {0.0f, 1.3f, -0.6f}));
        add_child(b, body);
        return b;
    }

    void add_row(const Dict& r, const std::string& group_name) {
        const std::string prefix = text(r, "prefix");
        const std::vector<std::string> models = texts(r, "models");
        std::vector<float> from = numbers(r, "from", 2), to = numbers(r, "to", 2);
        const int count = int(number(r, "count", 2));
        std::vector<float> offsets = r.has("offsets") ? numbers(r, "offsets", 0) : std::vector<float>{0.0f};
        const std::string as = text(r, "as", "obstacle");
        const float scale = number(r, "scale", 1.0f);
        const std::string shape = text(r, "shape", "cylinder");
        const glm::vec2 a(from[0], from[1]), b(to[0], to[1]);
        const glm::vec2 along = glm::normalize(b - a), side(-along.y, along.x);
        size_t k = 0;
        for (float off : offsets)
            for (int i = 0; i < count; ++i) {
                const glm::vec2 at = a + (b - a) * (count == 1 ? 0.5f : float(i) / float(count - 1)) + side * off;
                // Facing the line: the model's front (+z) toward the row's centre line.
                float yaw = number(r, "yaw", 0.0f);
                if (text(r, "face") == "line" && off != 0.0f) {
                    const glm::vec2 look = -side * (off > 0 ? 1.0f : -1.0f);
                    yaw = std::atan2(look.x, look.y) * 180.0f / PI;
                }
                const std::string model = models[k++ % models.size()];
                Dict n = as == "obstacle" ? obstacle(next_name(prefix), model, {at.x, 0.0f, at.y}, yaw, scale, shape, r)
                                          : instance(next_name(prefix), model);
                if (as != "obstacle") place(n, {at.x, number(r, "lift", 0.0f), at.y}, yaw, scale);
                add_child(group(group_name), n);
            }
    }

    void add_piece(const Var& v) {
        if (!v.is_dict()) refuse("a piece is not an object");
        const Dict& p = v.as_dict();
        const std::string g = text(p, "group");
        Dict& parent = g.empty() ? root_ : group(g);
        if (p.has("signpost")) add_child(parent, signpost(object(p, "signpost")));
        else if (p.has("board")) add_child(parent, board(object(p, "board")));
        else if (p.has("obstacle")) {
            Dict o = object(p, "obstacle");
            add_child(parent, obstacle(text(o, "name"), text(o, "model"), vec3(o, "position"), number(o, "yaw", 0.0f),
                                       number(o, "scale", 1.0f), text(o, "shape", "cylinder"), o));
        } else if (p.has("model")) {
            Dict o = object(p, "model");
            Dict n = instance(text(o, "name"), text(o, "model"));
            place(n, vec3(o, "position"), number(o, "yaw", 0.0f), number(o, "scale", 1.0f));
            add_child(parent, n);
        } else if (p.has("row")) {
            if (g.empty()) refuse("a row needs a \"group\"");
            add_row(object(p, "row"), g);
        } else if (p.has("node")) {
            add_child(parent, object(p, "node").duplicate(true));
        } else {
            refuse("a piece is none of signpost, board, obstacle, model, row or node");
        }
    }

    // Every shape and marker of the set pieces stays clear of what is scattered.
    void reserve_pieces() {
        Dict doc;
        doc.set("root", root_);
        std::string error;
        std::unique_ptr<eng::Node> scene = eng::scene_files::load_text(eng::json::print(doc), path_, &error);
        if (!scene) refuse(error);
        reserve_under(*scene, *scene);
    }

    void reserve_under(const eng::Node& root, const eng::Node& n) {
        if (n.name() == "Ground" || n.name() == "Walls") return;
        if (auto* shape = dynamic_cast<const eng::CollisionShape3D*>(&n)) {
            const eng::Transform3D t = shape->global_transform();
            const glm::vec3 half = shape->shape().half_extents() * glm::vec3(glm::length(t.basis[0]), 1.0f, glm::length(t.basis[2]));
            keep_.circles.push_back({t.origin.x, t.origin.z, std::hypot(half.x, half.z) + 0.5f});
            obstacles_.push_back({t.origin.x, t.origin.z, std::hypot(half.x, half.z)});
        } else if (auto* marker = dynamic_cast<const eng::Marker3D*>(&n); marker && &n != &root) {
            keep_.circles.push_back({marker->global_position().x, marker->global_position().z, 2.5f});
        }
        for (const eng::Node* c : n.children()) reserve_under(root, *c);
    }

    // ---- quotas -------------------------------------------------------------------------

    void add_scatter(const Var& v) {
        if (!v.is_dict()) refuse("a scatter entry is not an object");
        const Dict& s = v.as_dict();
        const std::string group_name = text(s, "group");
        const std::string prefix = text(s, "prefix");
        const std::string as = text(s, "as", "obstacle");
        const std::vector<std::string> models = texts(s, "models");
        const int count = int(number(s, "count", 0));
        std::vector<float> area = s.has("area") ? numbers(s, "area", 4)
                                                : std::vector<float>{-half_.x + 1, -half_.y + 1, 2 * half_.x - 2, 2 * half_.y - 2};
        std::vector<float> scale = numbers(s, "scale", 2, {1.0f, 1.0f});
        const float gap = number(s, "gap", 0.8f), lift = number(s, "lift", 0.0f);
        const std::string shape = text(s, "shape", "cylinder");
        int placed = 0;
        for (int i = 0; i < count; ++i) {
            bool done = false;
            for (int t = 0; t < SCATTER_TRIES && !done; ++t) {
                const std::string& model = models[size_t(rng_.pick_index(int64_t(models.size())))];
                const float sc = float(rng_.randf_range(scale[0], scale[1]));
                const float x = float(rng_.randf_range(area[0], area[0] + area[2]));
                const float z = float(rng_.randf_range(area[1], area[1] + area[3]));
                const float yaw = float(rng_.randi_range(0, 359));
                const Measure& m = measure(model);
                const float r = (as == "obstacle" ? (is_tree(model) ? m.trunk_reach : m.reach * 0.85f) : m.reach) * sc;
                // Crowns overlap freely; trunks and rocks keep a walkable gap.
                const float keep_r = as == "obstacle" ? r + gap : r;
                if (std::abs(x) + keep_r > half_.x - 0.5f || std::abs(z) + keep_r > half_.y - 0.5f) continue;
                if (keep_.hits(x, z, keep_r)) continue;
                bool crowded = false;
                for (const Placed& o : obstacles_)
                    if (std::hypot(o.x - x, o.z - z) < keep_r + o.r) crowded = true;
                if (crowded) continue;
                Dict n;
                if (as == "obstacle") {
                    n = obstacle(next_name(prefix), model, {x, 0.0f, z}, yaw, sc, shape, Dict());
                    obstacles_.push_back({x, z, r});
                } else {
                    n = instance(next_name(prefix), model);
                    place(n, {x, lift, z}, yaw, sc);
                }
                add_child(group(group_name), n);
                done = true;
                ++placed;
            }
        }
        if (placed < count)
            refuse(eng::format("the quota of %s in %s does not fit: %d of %d placed", prefix, group_name, placed, count));
    }
};

// ---- region plans and gates ---------------------------------------------------------------------------

// A region plan's scenes: the template with each scene's keys over it, its lists added to.
std::vector<Dict> expand_region(const Dict& region) {
    static const std::set<std::string> ADDED = {"pieces", "keep_clear", "roads", "scatter"};
    const Dict base = object(region, "template");
    std::vector<Dict> out;
    for (const Var& v : list(region, "scenes")) {
        if (!v.is_dict()) refuse("a scene of the region is not an object");
        Dict plan = base.duplicate(true);
        for (const auto& [key, value] : v.as_dict()) {
            const std::string k = key.as_text();
            if (ADDED.count(k) && plan.has(k)) {
                if (!value.is_array()) refuse("\"" + k + "\" is not a list");
                Array joined = plan.get(k).as_array();
                for (const Var& x : value.as_array()) joined.push_back(x.duplicate(true));
            } else {
                plan.set(key, value.duplicate(true));
            }
        }
        out.push_back(plan);
    }
    return out;
}

struct Side {
    const char* letter;
    const char* name;
    const char* word;
    glm::vec3 out;  ///< the border's direction from the middle
};
constexpr std::array<Side, 4> SIDES = {{
    {"N", "PortalNorth", "北", {0, 0, -1}},
    {"E", "PortalEast", "东", {1, 0, 0}},
    {"S", "PortalSouth", "南", {0, 0, 1}},
    {"W", "PortalWest", "西", {-1, 0, 0}},
}};

const Side& side_named(const std::string& letter) {
    for (const Side& s : SIDES)
        if (letter == s.letter) return s;
    refuse("unknown side \"" + letter + "\" (N, E, S or W)");
}

std::string plan_path(const Dict& plan) { return text(plan, "path", "scenes/" + text(plan, "scene")); }

// Each gate becomes a portal; the arrival waits for every plan's portals (below).
void expand_gates(Dict& plan) {
    if (!plan.has("gates")) return;
    if (!plan.has("portals")) plan.set("portals", Array());
    Array portals = plan.get("portals").as_array();
    const float gate_at = number(plan, "gate_at", 60.0f);
    for (const Var& v : list(plan, "gates")) {
        if (!v.is_dict()) refuse("a gate is not an object");
        const Dict& g = v.as_dict();
        const Side& side = side_named(text(g, "side"));
        const std::string to = text(g, "to");
        if (to.empty()) refuse(std::string("the gate ") + side.letter + " leads nowhere (no \"to\")");
        const glm::vec3 at = side.out * number(g, "at", gate_at) + glm::vec3(0.0f, 1.5f, 0.0f);
        const std::string_view title = game::ForestCamp::title_for_scene(to);
        Dict p;
        p.set("name", side.name);
        p.set("position", arr3(at));
        p.set("box", side.out.x != 0.0f ? arr({1.8, 3, 12}) : arr({12, 3, 1.8}));
        p.set("target", "scenes/" + to);
        p.set("hint", std::string(side.word) + "去" + std::string(title.empty() ? std::string_view(to) : title));
        if (g.has("arrival")) p.set("arrival", arr3(vec3(g, "arrival")));
        else p.set("inward", number(g, "inward", 4.0f));
        portals.push_back(p);
    }
    plan.erase("gates");
}

// A portal without an arrival lands inward of the target's portal that leads back here.
void resolve_arrivals(std::vector<Dict>& plans) {
    std::map<std::string, const Dict*> by_path;
    for (const Dict& plan : plans) by_path[plan_path(plan)] = &plan;
    for (Dict& plan : plans) {
        const std::string here = plan_path(plan);
        for (const Var& v : list(plan, "portals")) {
            if (!v.is_dict()) continue;
            Dict p = v.as_dict();
            if (p.has("arrival")) continue;
            const std::string target = text(p, "target");
            auto it = by_path.find(target);
            if (it == by_path.end()) refuse(text(plan, "scene") + ": portal \"" + text(p, "name") + "\": no plan for " + target + " to find the way back in");
            std::optional<glm::vec3> back;
            for (const Var& w : list(*it->second, "portals"))
                if (w.is_dict() && text(w.as_dict(), "target") == here) back = vec3(w.as_dict(), "position");
            if (!back) refuse(text(plan, "scene") + ": portal \"" + text(p, "name") + "\": no portal of " + target + " leads back; give the arrival");
            const glm::vec3 flat(back->x, 0.0f, back->z);
            const glm::vec3 inward = std::abs(flat.x) >= std::abs(flat.z) ? glm::vec3(flat.x > 0 ? -1.0f : 1.0f, 0, 0)
                                                                            : glm::vec3(0, 0, flat.z > 0 ? -1.0f : 1.0f);
            glm::vec3 arrival = flat + inward * number(p, "inward", 4.0f);
            arrival.y = 0.2f;
            p.set("arrival", arr3(arrival));
            p.erase("inward");
        }
    }
}

// ---- output -------------------------------------------------------------------------------------------

std::string number_text(double v) {
    if (std::floor(v) == v && std::abs(v) < 1e12) return std::to_string(int64_t(v));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    return s;
}

std::string inline_value(const Var& v) {
    if (v.is_num()) return number_text(v.as_real());
    if (v.is_array()) {
        std::string out = "[";
        bool first = true;
        for (const Var& x : v.as_array()) out += (first ? "" : ", ") + inline_value(x), first = false;
        return out + "]";
    }
    if (v.is_dict()) {
        std::string out = "{";
        bool first = true;
        for (const auto& [key, value] : v.as_dict())
            out += (first ? "" : ", ") + eng::json::print(key) + ": " + inline_value(value), first = false;
        return out + "}";
    }
    return eng::json::print(v);
}

// One node per line; children one level further in.
std::string node_text(const Dict& n, int depth) {
    std::string out = "{ ";
    bool first = true;
    for (const auto& [key, value] : n) {
        if (key.as_text() == "children") continue;
        out += (first ? "" : ", ") + eng::json::print(key) + ": " + inline_value(value);
        first = false;
    }
    if (const Var* kids = n.find("children")) {
        out += ",\n" + std::string(size_t(depth + 1) * 2, ' ') + "\"children\": [\n";
        bool firstk = true;
        for (const Var& c : kids->as_array()) {
            out += (firstk ? "" : ",\n") + std::string(size_t(depth + 2) * 2, ' ') + node_text(c.as_dict(), depth + 2);
            firstk = false;
        }
        out += " ]";
    }
    return out + " }";
}

std::string scene_text(const Dict& doc) {
    return "{\n  \"format\": 1,\n  \"root\": " + node_text(doc.get("root").as_dict(), 1) + "\n}\n";
}

struct Generated {
    std::string path;
    std::string text;
};

// Loads every scene already under `root`/scenes that is not generated, so the links to it are checked too.
void load_existing(const std::string& data_root, const std::set<std::string>& generated,
                   std::vector<std::unique_ptr<eng::Node>>& kept, game::scene_check::SceneSet& scenes) {
    fs::path dir = fs::path(data_root) / "scenes";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".json") continue;
        std::string rel = fs::relative(it->path(), data_root).generic_string();
        rel = rel.substr(0, rel.size() - 5);
        if (generated.count(rel)) continue;
        std::unique_ptr<eng::Node> n = eng::scene_files::load(rel);
        scenes[rel] = n.get();
        kept.push_back(std::move(n));
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string plans_dir = std::string(GAME_SOURCE_ROOT) + "/tools/scene_plans";
    std::string out_root = eng::paths::data_root();
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--plans") plans_dir = argv[i + 1];
        else if (flag == "--out") out_root = argv[i + 1];
        else {
            std::fprintf(stderr, "gen_scenes: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    game::game_setup::register_scene_types();
    game::scene_layout::register_rules();

    // The plans, in file-name order.
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::directory_iterator(plans_dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".json") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "gen_scenes: no plans under %s\n", plans_dir.c_str());
        return 1;
    }
    std::vector<Dict> plans;
    std::vector<std::string> plan_files;  // the file each scene's plan came from, for messages
    for (const fs::path& f : files) {
        std::optional<std::string> t = eng::files::read_file(f.string());
        eng::json::ParseResult parsed = t ? eng::json::parse(*t) : eng::json::ParseResult{};
        if (!parsed.ok || !parsed.value.is_dict()) {
            std::fprintf(stderr, "gen_scenes: %s: not a JSON object\n", f.string().c_str());
            return 1;
        }
        try {
            const Dict plan = parsed.value.as_dict();
            std::vector<Dict> expanded = plan.has("caves")    ? game::cave_layout::expand_plan(object(plan, "caves"))
                                         : plan.has("scenes") ? expand_region(plan)
                                                              : std::vector<Dict>{plan};
            for (Dict& p : expanded) {
                expand_gates(p);
                plans.push_back(p);
                plan_files.push_back(f.filename().string() + (plan.has("scenes") ? " (" + text(p, "scene") + ")" : ""));
            }
        } catch (const PlanError& e) {
            std::fprintf(stderr, "gen_scenes: %s: %s\n", f.filename().string().c_str(), e.what.c_str());
            return 1;
        }
    }
    try {
        resolve_arrivals(plans);
    } catch (const PlanError& e) {
        std::fprintf(stderr, "gen_scenes: %s\n", e.what.c_str());
        return 1;
    }

    // Every arrival a plan's portal sets in another plan's scene is kept clear there.
    std::map<std::string, std::vector<Circle>> arrivals;
    for (const Dict& plan : plans)
        for (const Var& v : plan.get("portals").as_array())
            if (v.is_dict()) {
                const Dict& p = v.as_dict();
                const Array a = p.get("arrival").as_array();
                if (a.size() == 3)
                    arrivals[eng::text(p, "target")].push_back({float(a[0].as_real()), float(a[2].as_real()), 3.5f});
            }

    std::vector<Generated> out;
    std::set<std::string> generated;
    for (size_t i = 0; i < plans.size(); ++i) {
        try {
            const std::string path = eng::text(plans[i], "path", "scenes/" + eng::text(plans[i], "scene"));
            SceneBuilder builder(plans[i], arrivals[path]);
            Dict doc = builder.build();
            out.push_back({builder.path(), scene_text(doc)});
            generated.insert(builder.path());
        } catch (const PlanError& e) {
            std::fprintf(stderr, "gen_scenes: %s: %s\n", plan_files[i].c_str(), e.what.c_str());
            return 1;
        }
    }

    // The rules see the new scenes with every other scene file of the game.
    std::vector<std::unique_ptr<eng::Node>> kept;
    game::scene_check::SceneSet scenes;
    const std::string previous_root = eng::paths::data_root();
    eng::paths::set_data_root(out_root);
    load_existing(out_root, generated, kept, scenes);
    std::vector<std::string> problems;
    for (const Generated& g : out) {
        std::string error;
        std::unique_ptr<eng::Node> n = eng::scene_files::load_text(g.text, g.path, &error);
        if (!n) problems.push_back(error);
        scenes[g.path] = n.get();
        kept.push_back(std::move(n));
    }
    game::scene_check::check_loaded(scenes, problems);
    eng::paths::set_data_root(previous_root);
    if (!problems.empty()) {
        for (const std::string& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
        std::fprintf(stderr, "gen_scenes: %zu problem%s; nothing written\n", problems.size(), problems.size() == 1 ? "" : "s");
        return 1;
    }

    for (const Generated& g : out) {
        const std::string file = out_root + "/" + g.path + ".json";
        eng::files::make_dirs(fs::path(file).parent_path().string());
        std::string error;
        if (!eng::files::write_atomic(file, g.text, &error)) {
            std::fprintf(stderr, "gen_scenes: cannot write %s: %s\n", file.c_str(), error.c_str());
            return 1;
        }
    }
    std::printf("gen_scenes: %zu scene%s written under %s/scenes\n", out.size(), out.size() == 1 ? "" : "s", out_root.c_str());
    return 0;
}
