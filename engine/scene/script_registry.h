#pragma once
// Script paths of scene files ("scripts/meteor") name C++ classes registered here by
// the game; no code is ever loaded from a file. A script's factory makes the node
// and reads the exported properties the scene file gives it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/var.h"

namespace eng::scripts {

/// Makes the script's node from the scene file's `exports` (may be empty).
using Factory = std::function<std::unique_ptr<Node>(const Dict& exports)>;

/// Adds or replaces the class behind a script path.
void register_script(const std::string& path, Factory make);
/// A class constructible from its exports.
template <class T>
void register_class(const std::string& path) {
    register_script(path, [](const Dict& exports) { return std::make_unique<T>(exports); });
}
void unregister_script(const std::string& path);
bool has(const std::string& path);
/// A new node of the script's class, or null for an unknown path.
std::unique_ptr<Node> make(const std::string& path, const Dict& exports);
/// Every registered path, sorted.
std::vector<std::string> paths();

}  // namespace eng::scripts
