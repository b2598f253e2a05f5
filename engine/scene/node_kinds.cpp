#include "engine/scene/node_kinds.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/scene/data_nodes.h"
#include "engine/scene/marker3d.h"
#include "engine/scene/node3d.h"

namespace eng::node_kinds {

namespace {

std::map<std::string, Kind>& table() {
    static std::map<std::string, Kind> kinds;
    return kinds;
}

bool no_properties(Node&, const Dict& props, std::string* error) { return only_keys(props, {}, error); }

template <class T>
void add_data_kind(const char* name) {
    register_kind(name, kind_of<T>([](T& n, const Dict& props, std::string*) {
                      n.set_properties(props);
                      return true;
                  }));
}

// The kinds this module knows itself; other modules add theirs.
void ensure_builtin() {
    static bool done = false;
    if (done) return;
    done = true;
    Kind node;
    node.make = [] { return std::make_unique<Node>(); };
    node.apply = no_properties;
    node.is_kind = [](const Node&) { return true; };
    node.spatial = false;
    table().emplace("Node", node);
    table().emplace("Node3D", kind_of<Node3D>([](Node3D& n, const Dict& p, std::string* e) { return no_properties(n, p, e); }));
    table().emplace("Marker3D", kind_of<Marker3D>([](Marker3D& n, const Dict& p, std::string* e) { return no_properties(n, p, e); }));
    add_data_kind<MeshInstance3D>("MeshInstance3D");
    add_data_kind<DirectionalLight3D>("DirectionalLight3D");
    add_data_kind<OmniLight3D>("OmniLight3D");
    add_data_kind<SpotLight3D>("SpotLight3D");
    add_data_kind<WorldEnvironment>("WorldEnvironment");
    add_data_kind<Camera3D>("Camera3D");
    add_data_kind<ModelInstance3D>("ModelInstance3D");
}

}  // namespace

void register_kind(const std::string& name, Kind kind) {
    ensure_builtin();
    table()[name] = std::move(kind);
}

const Kind* find(const std::string& name) {
    ensure_builtin();
    auto it = table().find(name);
    return it == table().end() ? nullptr : &it->second;
}

std::vector<std::string> names() {
    ensure_builtin();
    std::vector<std::string> out;
    for (const auto& [name, kind] : table()) out.push_back(name);
    return out;
}

bool only_keys(const Dict& props, std::initializer_list<const char*> allowed, std::string* error) {
    for (const auto& [key, value] : props) {
        std::string k = key.as_text();
        if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return k == a; })) {
            if (error) *error = "unknown property \"" + k + "\"";
            return false;
        }
    }
    return true;
}

bool read_number(const Dict& props, const char* key, float* out, std::string* error) {
    const Var* v = props.find(key);
    if (!v) return true;
    if (!v->is_num() || !std::isfinite(v->as_real()) || std::abs(v->as_real()) > 1e9) {
        if (error) *error = std::string("\"") + key + "\" is not a number: " + v->to_string();
        return false;
    }
    *out = float(v->as_real());
    return true;
}

bool read_bits(const Dict& props, const char* key, uint32_t* out, std::string* error) {
    const Var* v = props.find(key);
    if (!v) return true;
    double d = v->is_num() ? v->as_real() : -1.0;
    if (!v->is_num() || !std::isfinite(d) || d < 0 || d > 4294967295.0 || std::floor(d) != d) {
        if (error) *error = std::string("\"") + key + "\" is not a whole number from 0 to 4294967295: " + v->to_string();
        return false;
    }
    *out = uint32_t(d);
    return true;
}

bool read_flag(const Dict& props, const char* key, bool* out, std::string* error) {
    const Var* v = props.find(key);
    if (!v) return true;
    if (!v->is_bool()) {
        if (error) *error = std::string("\"") + key + "\" is not true or false: " + v->to_string();
        return false;
    }
    *out = v->truthy();
    return true;
}

bool read_vec3(const Var& value, const std::string& what, glm::vec3* out, std::string* error) {
    Array a = value.as_array();
    bool ok = value.is_array() && a.size() == 3;
    for (int64_t i = 0; ok && i < 3; ++i)
        ok = a[i].is_num() && std::isfinite(a[i].as_real()) && std::abs(a[i].as_real()) <= 1e9;
    if (!ok) {
        if (error) *error = "\"" + what + "\" is not three numbers: " + value.to_string();
        return false;
    }
    *out = {float(a[0].as_real()), float(a[1].as_real()), float(a[2].as_real())};
    return true;
}

}  // namespace eng::node_kinds
