#include "engine/scene/script_registry.h"

#include <map>

namespace eng::scripts {

namespace {

std::map<std::string, Factory>& table() {
    static std::map<std::string, Factory> scripts;
    return scripts;
}

}  // namespace

void register_script(const std::string& path, Factory make) { table()[path] = std::move(make); }

void unregister_script(const std::string& path) { table().erase(path); }

bool has(const std::string& path) { return table().count(path) > 0; }

std::unique_ptr<Node> make(const std::string& path, const Dict& exports) {
    auto it = table().find(path);
    if (it == table().end()) return nullptr;
    return it->second(exports);
}

std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (const auto& [path, make] : table()) out.push_back(path);
    return out;
}

}  // namespace eng::scripts
