#pragma once
// Script paths of scene files ("scripts/meteor") name C++ classes registered here by
// the game; no code is ever loaded from a file. A script's factory makes the node
// and reads the exported properties the scene file gives it. Every script declares
// the exports it reads (name and type): a scene file that gives one it does not
// declare, or one of the wrong type, is refused, so a misspelt name is never a
// silent default.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/var.h"

namespace eng::scripts {

/// Makes the script's node from the scene file's `exports` (may be empty).
using Factory = std::function<std::unique_ptr<Node>(const Dict& exports)>;

/// What an exported value must be. `Number` is any finite number, `Whole` one without a
/// fraction, `Vec2`/`Vec3` lists of two or three finite numbers.
enum class ExportType { Bool, Whole, Number, Text, Vec2, Vec3, List, Object };

/// One exported property a script reads.
struct Export {
    std::string name;
    ExportType type;
};
using Exports = std::vector<Export>;

const char* export_type_name(ExportType type);

/// Adds or replaces the class behind a script path, with the exports it reads (none by default).
void register_script(const std::string& path, Factory make, Exports exports = {});
/// A class constructible from its exports.
template <class T>
void register_class(const std::string& path, Exports exports = {}) {
    register_script(path, [](const Dict& e) { return std::make_unique<T>(e); }, std::move(exports));
}
void unregister_script(const std::string& path);
bool has(const std::string& path);
/// The exports a script declares; null for an unknown path.
const Exports* exports_of(const std::string& path);
/// Empty when every value is one the script declares, of its type; else the first
/// fault, such as `no export "target_scen"` or `export "arrival" is not three numbers: 5`.
std::string check_exports(const std::string& path, const Dict& exports);
/// A new node of the script's class, or null for an unknown path.
/// @note Makes the node whatever the exports hold; scene files check them first.
std::unique_ptr<Node> make(const std::string& path, const Dict& exports);
/// Every registered path, sorted.
std::vector<std::string> paths();

}  // namespace eng::scripts
