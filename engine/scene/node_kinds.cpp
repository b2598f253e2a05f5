/*
 * Keeps one table from a kind's name to the functions that make, fill and recognise its nodes, and
 * supplies the checks those fill functions are written with. Registering, finding and listing each
 * add the built-in kinds first, so callers need no start-up call. The readers that look up a key
 * treat its absence as success and leave the output alone, while the vector and colour readers
 * take a value already found. On a bad value a reader returns false, leaves the output unwritten
 * and gives the reason if `error` is not null.
 */
#include "engine/scene/node_kinds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "engine/scene/marker3d.h"
#include "engine/scene/node3d.h"

namespace eng::node_kinds {

namespace {

// Made on first use, so other modules may register from their own static initialisers. A std::map
// does not move its entries when it grows, which keeps the pointers from `find` valid.
std::map<std::string, Kind>& table() {
    static std::map<std::string, Kind> kinds;
    return kinds;
}

bool no_properties(Node&, const Dict& props, std::string* error) { return only_keys(props, {}, error); }

// The kinds this module knows itself; other modules add theirs.
void ensure_builtin() {
    static bool done = false;
    if (done) return;
    done = true;
    Kind node;
    node.make = [] { return std::make_unique<Node>(); };
    node.apply = no_properties;
    node.is_kind = [](const Node&) { return true; };
    // Set by hand because `kind_of` assumes a kind has a place in 3D, and a bare Node has none.
    node.spatial = false;
    table().emplace("Node", node);
    table().emplace("Node3D", kind_of<Node3D>([](Node3D& n, const Dict& p, std::string* e) { return no_properties(n, p, e); }));
    table().emplace("Marker3D", kind_of<Marker3D>([](Marker3D& n, const Dict& p, std::string* e) { return no_properties(n, p, e); }));
}

}  // namespace

void register_kind(const std::string& name, Kind kind) {
    // The built-ins go in first, so a module that registers one of their names replaces it. In the
    // other order `emplace` would leave the module's entry, but which one won would depend on who
    // called first.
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
        // With an empty `allowed` list nothing matches, so the first key found is refused.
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
    // The size test runs on the wide value before it is narrowed to float. A magnitude of exactly
    // 1e9 passes; anything larger gets the same message as a text would.
    if (!v->is_num() || !std::isfinite(v->as_real()) || std::abs(v->as_real()) > 1e9) {
        if (error) *error = std::string("\"") + key + "\" is not a number: " + v->to_string();
        return false;
    }
    *out = float(v->as_real());
    return true;
}

namespace {

// A bound as a reader writes it: 1 rather than 1.0, 0.5 as it is.
std::string bound_text(float v) {
    // 1.0 gives "1", while 0.5 fails the floor test and is printed by %g. The 1e15 limit keeps the
    // cast within int64_t.
    if (std::floor(v) == v && std::abs(v) < 1e15f) return std::to_string(int64_t(v));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
}

}  // namespace

bool read_number_in(const Dict& props, const char* key, float min, float max, float* out, std::string* error) {
    // Starts from the caller's default, which is range-checked too when the key is absent, so a
    // default must lie between `min` and `max`.
    float v = *out;
    if (!read_number(props, key, &v, error)) return false;
    if (v < min || v > max) {
        if (error) *error = std::string("\"") + key + "\" is not a number from " + bound_text(min) + " to " + bound_text(max) + ": " + props.get(key).to_string();
        return false;
    }
    *out = v;
    return true;
}

bool read_positive(const Dict& props, const char* key, float* out, std::string* error) {
    float v = *out;
    if (!read_number(props, key, &v, error)) return false;
    // Only a key that is present must be above 0, so a caller may use 0 as its default for "not
    // given". The test sees the float: 1e-50 rounds to 0 and is refused.
    if (props.has(key) && !(v > 0.0f)) {
        if (error) *error = std::string("\"") + key + "\" is not a number above 0: " + props.get(key).to_string();
        return false;
    }
    *out = v;
    return true;
}

bool read_whole(const Dict& props, const char* key, int min, int max, int* out, std::string* error) {
    const Var* v = props.find(key);
    if (!v) return true;
    // A value that is not a number becomes NaN and fails the finite test below, so one condition
    // covers wrong types, fractions and the range. For 2.5, floor gives 2 and the value is
    // refused.
    double d = v->is_num() ? v->as_real() : std::nan("");
    if (!std::isfinite(d) || std::floor(d) != d || d < min || d > max) {
        if (error) *error = std::string("\"") + key + "\" is not a whole number from " + std::to_string(min) + " to " +
                            std::to_string(max) + ": " + v->to_string();
        return false;
    }
    *out = int(d);
    return true;
}

bool read_choice(const Dict& props, const char* key, std::initializer_list<const char*> choices, int* out, std::string* error) {
    const Var* v = props.find(key);
    if (!v) return true;
    int i = 0;
    std::string list;
    for (const char* c : choices) {
        if (v->is_text() && v->text_ref() == c) {
            *out = i;
            return true;
        }
        // The list grows only past choices that did not match, so it is complete when the error
        // needs it.
        list += (i ? ", " : "") + std::string(c);
        ++i;
    }
    if (error) *error = std::string("\"") + key + "\" is not one of " + list + ": " + v->to_string();
    return false;
}

bool require(const Dict& props, const char* key, const std::string& what, std::string* error) {
    if (props.has(key)) return true;
    if (error) *error = "the " + what + " has no \"" + key + "\"";
    return false;
}

bool read_bits(const Dict& props, const char* key, uint32_t* out, std::string* error) {
    const Var* v = props.find(key);
    if (!v) return true;
    double d = v->is_num() ? v->as_real() : -1.0;
    // Compared as double, since float cannot hold 4294967295 exactly and would let 4294967296
    // through.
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
    // Numbers and texts are refused here, so 1 or "true" does not count as a flag.
    if (!v->is_bool()) {
        if (error) *error = std::string("\"") + key + "\" is not true or false: " + v->to_string();
        return false;
    }
    *out = v->truthy();
    return true;
}

bool read_vec3(const Var& value, const std::string& what, glm::vec3* out, std::string* error) {
    Array a = value.as_array();
    // The size is settled before the loop, which therefore does not index past a short array.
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

namespace {

// `count` finite numbers of reasonable size, or false.
bool numbers(const Var& value, int64_t count, double* out) {
    if (!value.is_array()) return false;
    Array a = value.as_array();
    // An exact count is needed, which lets `read_color` try three and then four. `out` may be
    // partly filled when a later element fails, so callers use it only on success.
    if (a.size() != count) return false;
    for (int64_t i = 0; i < count; ++i) {
        if (!a[i].is_num() || !std::isfinite(a[i].as_real()) || std::abs(a[i].as_real()) > 1e9) return false;
        out[i] = a[i].as_real();
    }
    return true;
}

}  // namespace

bool read_vec2(const Var& value, const std::string& what, glm::vec2* out, std::string* error) {
    double d[2];
    if (!numbers(value, 2, d)) {
        if (error) *error = "\"" + what + "\" is not two numbers: " + value.to_string();
        return false;
    }
    *out = {float(d[0]), float(d[1])};
    return true;
}

bool read_color(const Var& value, const std::string& what, bool with_alpha, glm::vec4* out, std::string* error) {
    // The last 1 is the alpha that remains when three numbers are given. Components above 1 are
    // accepted, as only negative ones are refused.
    double d[4] = {0, 0, 0, 1};
    bool ok = numbers(value, 3, d) || (with_alpha && numbers(value, 4, d));
    for (double c : d) ok = ok && c >= 0;
    if (!ok) {
        if (error) *error = "\"" + what + "\" is not a colour of " + (with_alpha ? "three or four" : "three") +
                            " numbers, none below 0: " + value.to_string();
        return false;
    }
    *out = {float(d[0]), float(d[1]), float(d[2]), float(d[3])};
    return true;
}

}  // namespace eng::node_kinds
