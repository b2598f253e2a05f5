/*
 * Keeps one process-wide map from script path to factory and declared exports, and registering,
 * lookup and making all go through it. check_exports compares a scene file's values with the
 * declaration, while make only finds the path and calls the factory. Nothing here locks the map,
 * so a call that changes it must not overlap with another.
 */
#include "engine/scene/script_registry.h"

#include <cmath>
#include <map>

namespace eng::scripts {

namespace {

struct Entry {
    Factory make;
    Exports exports;
};

// Built on the first call, so a script can register during static initialisation, before main
// runs.
std::map<std::string, Entry>& table() {
    static std::map<std::string, Entry> scripts;
    return scripts;
}

bool finite_number(const Var& v) { return v.is_num() && std::isfinite(v.as_real()); }

bool numbers(const Var& v, int64_t count) {
    if (!v.is_array() || v.as_array().size() != count) return false;
    for (const Var& x : v.as_array())
        if (!finite_number(x)) return false;
    return true;
}

bool fits(const Var& v, ExportType type) {
    switch (type) {
        case ExportType::Bool: return v.is_bool();
        // The finite test comes first because floor leaves infinity unchanged and would let it
        // pass; 3.0 fits, 3.5 does not.
        case ExportType::Whole: return finite_number(v) && std::floor(v.as_real()) == v.as_real();
        case ExportType::Number: return finite_number(v);
        case ExportType::Text: return v.is_text();
        case ExportType::Vec2: return numbers(v, 2);
        case ExportType::Vec3: return numbers(v, 3);
        case ExportType::List: return v.is_array();
        case ExportType::Object: return v.is_dict();
    }
    return false;
}

}  // namespace

// The phrases are worded to follow "is not" in the messages of check_exports.
const char* export_type_name(ExportType type) {
    switch (type) {
        case ExportType::Bool: return "true or false";
        case ExportType::Whole: return "a whole number";
        case ExportType::Number: return "a number";
        case ExportType::Text: return "a text";
        case ExportType::Vec2: return "two numbers";
        case ExportType::Vec3: return "three numbers";
        case ExportType::List: return "a list";
        case ExportType::Object: return "an object";
    }
    return "?";
}

void register_script(const std::string& path, Factory make, Exports exports) {
    table()[path] = Entry{std::move(make), std::move(exports)};
}

void unregister_script(const std::string& path) { table().erase(path); }

bool has(const std::string& path) { return table().count(path) > 0; }

// The pointer leads into the map entry: registering other paths leaves it valid, unregistering
// this one leaves it dangling.
const Exports* exports_of(const std::string& path) {
    auto it = table().find(path);
    return it == table().end() ? nullptr : &it->second.exports;
}

std::string check_exports(const std::string& path, const Dict& exports) {
    const Exports* declared = exports_of(path);
    if (!declared) return "unknown script \"" + path + "\"";
    for (const auto& [key, value] : exports) {
        const std::string name = key.as_text();
        const Export* e = nullptr;
        // No early exit: when a name is declared twice, the later declaration decides the type.
        for (const Export& d : *declared)
            if (d.name == name) e = &d;
        if (!e) return "no export \"" + name + "\"";
        if (!fits(value, e->type))
            return "export \"" + name + "\" is not " + export_type_name(e->type) + ": " + value.to_string();
    }
    return {};
}

std::unique_ptr<Node> make(const std::string& path, const Dict& exports) {
    auto it = table().find(path);
    if (it == table().end()) return nullptr;
    // The factory runs from inside its map entry, so it must not replace or unregister its own
    // path.
    return it->second.make(exports);
}

std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (const auto& [path, entry] : table()) out.push_back(path);
    return out;
}

}  // namespace eng::scripts
