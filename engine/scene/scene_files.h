#pragma once
// Scene files: JSON descriptions of node trees (see README.md beside this file).
// The resource path "scenes/X" is the file scenes/X.json under the data root.
// Loading builds the whole tree or nothing: any fault is refused with the file
// and the node named.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/core/var.h"
#include "engine/io/resource.h"

namespace eng {
class ResourceLoader;
}

namespace eng::scene_files {

constexpr int FORMAT = 1;
/// Deepest nesting of scene instances; deeper is refused as a runaway.
constexpr int MAX_INSTANCE_DEPTH = 16;
/// Most nodes one load may build, instances included: a file whose instances fan out cannot exhaust memory.
constexpr int MAX_SCENE_NODES = 100000;
/// Most bytes one load may read and copy: the files' text once each, and every
/// built node's description (its exports, properties and meta are copied into each instance).
constexpr size_t MAX_SCENE_BYTES = size_t(64) << 20;

/// What a load took, to the point where it stopped.
struct LoadCost {
    int files = 0;     ///< files read and parsed (each once, however often it is instanced)
    int nodes = 0;     ///< nodes built
    size_t bytes = 0;  ///< bytes read and copied, as counted against MAX_SCENE_BYTES
};

/// Builds the node tree of a model file placed by `"instance": "....glb"` (the renderer installs one).
/// Without it a model instance is an empty Node3D that keeps the path (`scene_file_path`).
using ModelInstancer = std::function<std::unique_ptr<Node>(const std::string& path, std::string* error)>;
void set_model_instancer(ModelInstancer instancer);

/// "scenes/Forest/Camp": a relative path under scenes/ with no ".." or empty parts, and no NUL byte.
bool is_scene_path(std::string_view path);
/// A relative path without ".." or NUL bytes ending in ".glb" or ".gltf".
bool is_model_path(std::string_view path);
/// The file of a scene resource: "scenes/X" -> "scenes/X.json" (a ".json" path stays).
std::string file_of(std::string_view scene_path);

/// Loads "scenes/X" into a new tree (not yet in any SceneTree); null with the reason on failure.
std::unique_ptr<Node> load(const std::string& scene_path, std::string* error = nullptr, LoadCost* cost = nullptr);
/// The same from JSON text; `scene_path` names the scene in errors and bookkeeping.
std::unique_ptr<Node> load_text(std::string_view json_text, const std::string& scene_path, std::string* error = nullptr,
                                LoadCost* cost = nullptr);

/// A scene file read and parsed together with every scene file it instances, each once:
/// the tree can be built from it on the main thread without touching the disk.
class PackedScene : public Resource {
public:
    /// One parsed file; `error` says why a file that the scene instances could not be read
    /// or parsed (the build then fails with it, naming the file).
    struct Document {
        std::string path;
        Dict doc;
        std::string error;
    };
    /// The scene's own file first, then the files it instances in the order they were found.
    std::vector<Document> documents;

    const std::string& scene_path() const { return documents.front().path; }
    const Document* find(std::string_view path) const;
};

/// Most distinct files one packed scene may hold: a scene whose instances fan out into
/// thousands of files is refused instead of read.
constexpr int MAX_PACKED_FILES = 1024;
/// Reads and parses "scenes/X" and the scene files it instances; null with the reason when
/// the scene's own file is missing or broken. Safe on a loader thread: it only reads files.
std::shared_ptr<PackedScene> pack(const std::string& scene_path, std::string* error = nullptr);
/// The same from the text of the scene's own file.
std::shared_ptr<PackedScene> pack_text(std::string_view json_text, const std::string& scene_path, std::string* error = nullptr);
/// Builds the tree of a packed scene on the calling (main) thread; null with the reason.
std::unique_ptr<Node> instantiate(const PackedScene& packed, std::string* error = nullptr);
/// The resource format behind background scene loads: a scene path ("scenes/X") loaded
/// through `loader` becomes a PackedScene; any other JSON file stays plain bytes.
void register_scene_format(ResourceLoader& loader);
constexpr const char* PACKED_SCENE_HINT = "PackedScene";

/// Makes `load` the tree's scene loader (change_scene_to_file and load_scene use it).
void install(SceneTree& tree);

}  // namespace eng::scene_files
