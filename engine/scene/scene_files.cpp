/*
 * Builds node trees from JSON scene files, either straight from disk or in two steps: packing
 * gathers a scene with the files it instances, and instantiating builds from that pack. Both ways
 * run through one Loader per load, which finds a document, checks its top level, guards against
 * scenes that contain themselves, and then builds nodes recursively, going back to the start for
 * each instanced scene. The first failure is recorded and null is passed up, dropping what was
 * built so far. Node, byte and file counts cover the whole load, nested scenes included.
 */
#include "engine/scene/scene_files.h"

#include <algorithm>
#include <set>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/io/resource_loader.h"
#include "engine/scene/node3d.h"
#include "engine/scene/node_kinds.h"
#include "engine/scene/script_registry.h"

namespace eng::scene_files {

namespace {

constexpr float DEG = 3.14159265358979323846f / 180.0f;

// Empty until `set_model_instancer` is called; `build` tests for that before calling it.
ModelInstancer& model_instancer() {
    static ModelInstancer instancer;
    return instancer;
}

bool ends_with(std::string_view s, std::string_view tail) {
    // The length is compared first, because the unsigned subtraction would wrap for a text shorter
    // than its tail.
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Relative, forward slashes, no empty, "." or ".." parts.
bool is_clean_relative(std::string_view path) {
    // A NUL would end the name where the file system reads it: "scenes/A\0B" would open scenes/A.
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find(':') != std::string_view::npos || path.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    // The `<=` lets a trailing slash be seen: for "a/b/" the last round starts at 4, the length,
    // finds an empty part and refuses the path.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

void mark_model(Node* n, NodeId model_root) {
    n->from_model = true;
    // The model's root is left without this owner, because `build` decides whether it belongs to
    // the placing scene or is that file's own root.
    if (n->id() != model_root) n->owner_scene = model_root;
    for (Node* c : n->children()) mark_model(c, model_root);
}

// What a node's description costs to build, in bytes of text and values, with its
// children left out (they are charged when they are built). Stops counting past `limit`.
size_t cost_of(const Var& v, size_t limit, bool skip_children = false) {
    // For {"name": "A"} the cost is 8 for the object, 8 + 4 for the key and 8 + 1 for the text, 29
    // in all.
    constexpr size_t VALUE = 8;  // a number, or the bookkeeping of a text or container
    size_t cost = VALUE;
    if (v.is_text()) return cost + v.text_ref().size();
    if (v.is_array()) {
        for (const Var& x : v.as_array()) {
            // The remaining limit is held at zero, since the subtraction is unsigned and would
            // wrap to a huge allowance once the cost passes it.
            cost += cost_of(x, limit - std::min(limit, cost));
            if (cost > limit) break;
        }
    } else if (v.is_dict()) {
        for (const auto& [key, value] : v.as_dict()) {
            // The flag is not handed down, so only the node's own child list is left out; a
            // "children" key inside its properties or meta is still counted.
            if (skip_children && key.as_text() == "children") continue;
            cost += cost_of(key, limit) + cost_of(value, limit - std::min(limit, cost));
            if (cost > limit) break;
        }
    }
    return cost;
}

// The state of a single load. Errors, costs and parsed files build up in it and are not reset, so
// each entry point makes a new one.
class Loader {
public:
    // Empty until something fails; then it holds the first reason, with the placing files put in
    // front as the failure travels outwards.
    std::string error;
    LoadCost cost;

    /// The files a packed scene holds; with it set the loader never reads the disk.
    const PackedScene* packed = nullptr;

    // Looks among the files already parsed, then in the pack if one is set, and otherwise on disk.
    // `export_overrides` may be null and reaches only the root node of the file.
    std::unique_ptr<Node> load_file(const std::string& scene_path, const Dict* export_overrides) {
        std::string file = file_of(scene_path);
        if (!is_scene_path(scene_path)) return fail(scene_path, "", "not a scene path (scenes/NAME)");
        // Each file is read and parsed once per load, however many times it is instanced.
        if (const Dict* doc = known(scene_path)) return build_scene(*doc, scene_path, export_overrides);
        if (packed) {
            const PackedScene::Document* d = packed->find(scene_path);
            if (!d) return fail(file, "", "not part of the packed scene " + packed->scene_path());
            // A pack keeps the reason a file could not be used, and it becomes an error only here,
            // where a node really instances that file.
            if (!d->error.empty()) return fail(file, "", d->error);
            return load_document(d->doc, scene_path, export_overrides);
        }
        std::string real = paths::resolve(file);
        std::optional<std::string> text = real.empty() ? std::nullopt : files::read_file(real);
        if (!text) return fail(file, "", files::exists(real) ? "not a regular file that can be read" : "file not found");
        return load_text(*text, scene_path, export_overrides);
    }

    std::unique_ptr<Node> load_text(std::string_view text, const std::string& scene_path, const Dict* export_overrides) {
        std::string file = file_of(scene_path);
        // Charged before parsing, so a text over the budget is not parsed at all. Packed documents
        // skip this function, so their text is not charged here and they are not added to the file
        // count.
        if (!charge(text.size(), file, "")) return nullptr;
        ++cost.files;
        json::ParseResult parsed = json::parse(text);
        if (!parsed.ok) return fail(file, "", "not valid JSON (" + parsed.error + ")");
        if (!parsed.value.is_dict()) return fail(file, "", "the file is not a JSON object");
        return load_document(parsed.value.as_dict(), scene_path, export_overrides);
    }

    /// Builds from a parsed file; with a packed scene, instanced files come from it alone.
    std::unique_ptr<Node> load_document(const Dict& doc, const std::string& scene_path, const Dict* export_overrides) {
        std::string file = file_of(scene_path);
        for (const auto& [key, value] : doc) {
            std::string k = key.as_text();
            if (k != "format" && k != "root") return fail(file, "", "unknown top-level key \"" + k + "\"");
        }
        const Var* format = doc.find("format");
        // A file without "format" is read as the current one.
        if (format && (!format->is_num() || format->as_real() != FORMAT))
            return fail(file, "", "unsupported format " + format->to_string() + " (this build reads " + std::to_string(FORMAT) + ")");
        const Var* root = doc.find("root");
        if (!root || !root->is_dict()) return fail(file, "", "no \"root\" node object");
        // Recorded before building, so a scene that instances itself is found here again and
        // reaches the stack check in `build_scene` instead of being parsed over and over.
        documents_.emplace_back(scene_path, doc);
        return build_scene(doc, scene_path, export_overrides);
    }

private:
    // One for each scene being built, passed by reference through its nodes. The first node made
    // claims `root`, and the later ones take it as their owner; 0 means no node has been made yet.
    struct Frame {
        std::string file;
        NodeId root = 0;  // the root node of the file being built (owner of its nodes)
    };

    // The scenes now being built, outermost first. Unlike `documents_`, a path leaves it when its
    // scene is finished.
    std::vector<std::string> stack_;
    std::vector<std::pair<std::string, Dict>> documents_;  // the files parsed so far, checked at the top level

    const Dict* known(const std::string& scene_path) const {
        // The pointer is good only until `documents_` grows.
        for (const auto& [path, doc] : documents_)
            if (path == scene_path) return &doc;
        return nullptr;
    }

    // `doc` is a handle of its own: building may parse more files and move documents_.
    std::unique_ptr<Node> build_scene(Dict doc, const std::string& scene_path, const Dict* export_overrides) {
        std::string file = file_of(scene_path);
        // Only scenes still under construction count, so placing scenes/B twice side by side is
        // allowed. If A holds B and B holds A, the error shows "scenes/A -> scenes/B -> scenes/A".
        if (std::find(stack_.begin(), stack_.end(), scene_path) != stack_.end())
            return fail(file, "", "instances itself through " + chain(scene_path));
        if (int(stack_.size()) >= MAX_INSTANCE_DEPTH)
            return fail(file, "", "scene instances nested deeper than " + std::to_string(MAX_INSTANCE_DEPTH));

        stack_.push_back(scene_path);
        Frame frame{file, 0};
        std::unique_ptr<Node> node = build(doc.get("root").as_dict(), frame, "", export_overrides);
        // Popped on failure too, since `build` reports errors by returning null.
        stack_.pop_back();
        if (node) {
            // Inner scenes finish first, so when a file's root is itself an instance the outer
            // path replaces the inner one. The owner is cleared here, and the file that places
            // this scene sets it afterwards.
            node->scene_file_path = scene_path;
            node->owner_scene = 0;
        }
        return node;
    }

    std::unique_ptr<Node> fail(const std::string& file, const std::string& node_path, const std::string& why) {
        // A later call cannot replace the first reason. Null is returned every time, so callers
        // can write `return fail(...)` whatever the cause.
        if (error.empty()) error = node_path.empty() ? file + ": " + why : file + ": node \"" + node_path + "\": " + why;
        return nullptr;
    }

    // Counts bytes read or copied against the load's budget; false (with the error) past it.
    bool charge(size_t bytes, const std::string& file, const std::string& node_path) {
        // Added before the test, so once the budget is passed the later charges of this load fail
        // as well.
        cost.bytes += bytes;
        if (cost.bytes <= MAX_SCENE_BYTES) return true;
        fail(file, node_path, "the scene reads and copies more than " + std::to_string(MAX_SCENE_BYTES >> 20) + " MiB");
        return false;
    }

    std::string chain(const std::string& again) const {
        std::string out;
        for (const std::string& p : stack_) out += p + " -> ";
        return out + again;
    }

    // Makes one node, then its children, depth first. The tree hangs from `node` alone until it is
    // returned, so any early return destroys the partial branch. `frame` is shared by the nodes of
    // one file, while overrides are given to its root only.
    std::unique_ptr<Node> build(const Dict& obj, Frame& frame, const std::string& parent_path, const Dict* export_overrides) {
        // Anything outside this list is an error, so a misspelt key is reported and not silently
        // dropped.
        static const std::set<std::string> KEYS = {"name",  "kind",   "instance", "script",     "exports", "properties", "position",
                                                   "rotation", "scale", "visible", "groups", "meta", "children"};
        // Name first, so every later complaint can say which node it is about.
        const Var* name_v = obj.find("name");
        std::string name;
        if (name_v) {
            // A name of the wrong type becomes empty and is refused by the same test. A slash is
            // barred because it joins names into node paths.
            name = name_v->is_text() ? name_v->text_ref() : "";
            if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
                return fail(frame.file, parent_path + "/?", "the name is not a non-empty text without \"/\": " + name_v->to_string());
        } else {
            name = obj.has("instance") ? obj.get("instance").as_text() : text(obj, "kind", "Node");
            // Keeps the last path part up to its first dot: "models/x.glb" becomes "x" and
            // "scenes/town/Inn" becomes "Inn". With no slash, npos + 1 is 0 and the whole text
            // stays.
            name = name.substr(name.find_last_of('/') + 1);
            if (size_t dot = name.find('.'); dot != std::string::npos) name = name.substr(0, dot);
            // Reached for a path such as "models/.glb", where nothing stands before the dot.
            if (name.empty()) name = "Node";
        }
        std::string path = parent_path.empty() ? name : parent_path + "/" + name;
        auto bad = [&](const std::string& why) { return fail(frame.file, path, why); };

        for (const auto& [key, value] : obj)
            if (!KEYS.count(key.as_text())) return bad("unknown key \"" + key.as_text() + "\"");

        Dict exports;
        if (const Var* e = obj.find("exports")) {
            if (!e->is_dict()) return bad("\"exports\" is not an object");
            // A deep copy, because the parsed document is kept and built from again for later
            // instances; merging into it directly would leak one instance's overrides into the
            // next.
            exports = e->as_dict().duplicate(true);
        }
        // If this root is itself a scene instance, the merged set travels on through `load_file`
        // to that scene's root.
        if (export_overrides) exports.merge(*export_overrides, true);

        // A scene instance is counted as the root its file builds.
        const Var* inst = obj.find("instance");
        const bool scene_instance = inst && inst->is_text() && is_scene_path(inst->text_ref());
        // A root holding two instances of a one-node scene counts 3: itself and one root for each
        // instance. A model counts as 1 here, however many nodes it brings.
        if (!scene_instance && ++cost.nodes > MAX_SCENE_NODES)
            return bad("the scene builds more than " + std::to_string(MAX_SCENE_NODES) + " nodes");
        // Exports, properties and meta are copied into every instance of the node.
        const size_t left = MAX_SCENE_BYTES - std::min(MAX_SCENE_BYTES, cost.bytes);
        // Paid each time the node is built, so a scene placed a hundred times pays a hundred times
        // although its file is parsed once. Children pay in their own call.
        if (!charge(cost_of(Var(obj), left, true), frame.file, path)) return nullptr;

        std::unique_ptr<Node> node;
        if (inst) {
            // What an instance is comes from its target file; a scene can be varied only through
            // exports, placement, groups, meta and added children.
            if (obj.has("kind") || obj.has("script") || obj.has("properties"))
                return bad("an instance takes no \"kind\", \"script\" or \"properties\" of its own");
            if (!inst->is_text()) return bad("\"instance\" is not a text");
            const std::string& target = inst->text_ref();
            if (is_scene_path(target)) {
                node = load_file(target, exports.empty() ? nullptr : &exports);
                if (!node) {
                    // Adds the placing node, so a fault in B seen from A reads "scenes/A.json:
                    // node ...: scenes/B.json: ...". It is skipped when the text already starts
                    // with this file's name.
                    if (error.find(frame.file) != 0) error = frame.file + ": node \"" + path + "\": " + error;
                    return nullptr;
                }
            } else if (is_model_path(target)) {
                if (!exports.empty()) return bad("a model instance takes no \"exports\"");
                std::string why;
                // With no instancer set, a bare Node3D takes the model's place, so the scene still
                // loads with its placement and children.
                if (model_instancer()) node = model_instancer()(target, &why);
                else node = std::make_unique<Node3D>();
                if (!node) return bad("model \"" + target + "\" could not be built" + (why.empty() ? "" : ": " + why));
                // Marked before the scene's own children are attached below, so those are not
                // taken for parts of the model.
                mark_model(node.get(), node->id());
                node->scene_file_path = target;
            } else {
                return bad("\"instance\" is neither a scene path (scenes/NAME) nor a model file (.glb, .gltf): " + target);
            }
            // An instance as the file's root makes this file a variant of that scene.
            if (frame.root == 0) frame.root = node->id();
            else node->owner_scene = frame.root;
        } else {
            std::string kind_name = text(obj, "kind");
            // Required even though a missing kind was given the name "Node" above, which then
            // serves only to point at the node in this error.
            if (!obj.find("kind") || !obj.get("kind").is_text()) return bad("no \"kind\"");
            const node_kinds::Kind* kind = node_kinds::find(kind_name);
            if (!kind) return bad("unknown kind \"" + kind_name + "\"");
            if (const Var* s = obj.find("script")) {
                if (!s->is_text() || !scripts::has(s->text_ref()))
                    return bad("unknown script \"" + s->as_text() + "\"");
                // The root's exports with an instance's overrides merged in, as the script gets them.
                if (std::string why = scripts::check_exports(s->text_ref(), exports); !why.empty())
                    return bad("script \"" + s->text_ref() + "\": " + why);
                node = scripts::make(s->text_ref(), exports);
                if (!node) return bad("script \"" + s->text_ref() + "\" made no node");
                // This must come before `apply`: kinds made with `kind_of` cast the node to their
                // type unchecked, which would be undefined behaviour on a node of another type.
                if (!kind->is_kind(*node)) return bad("script \"" + s->text_ref() + "\" is not a " + kind_name);
                node->script_path = s->text_ref();
            } else {
                // Reached also when the overrides come from a placing scene, so exports on an
                // instance need a script on the target's root.
                if (!exports.empty()) return bad("\"exports\" without a script to read them");
                node = kind->make();
            }
            // Stays empty when the key is absent, and `apply` still runs, so a kind can complain
            // about properties it requires.
            Dict props;
            if (const Var* p = obj.find("properties")) {
                if (!p->is_dict()) return bad("\"properties\" is not an object");
                props = p->as_dict();
            }
            std::string why;
            if (!kind->apply(*node, props, &why)) return bad(why);
            if (frame.root == 0) frame.root = node->id();
            else node->owner_scene = frame.root;
        }
        // Done after both branches, so the name given by the placing file replaces the one an
        // instanced scene gave its root.
        node->set_name(name);

        // Asks the finished node rather than its description, since an instance's or a script's
        // type is known only once it is made.
        auto* spatial = dynamic_cast<Node3D*>(node.get());
        for (const char* key : {"position", "rotation", "scale", "visible"})
            if (obj.has(key) && !spatial) return bad(std::string("\"") + key + "\" on a node that has no place in 3D");
        // Absent keys are left alone, so an instance keeps the placement its own file gave the
        // root except where this node overrides it.
        if (spatial) {
            std::string why;
            glm::vec3 v;
            if (const Var* p = obj.find("position")) {
                if (!node_kinds::read_vec3(*p, "position", &v, &why)) return bad(why);
                spatial->set_position(v);
            }
            if (const Var* r = obj.find("rotation")) {
                if (!node_kinds::read_vec3(*r, "rotation", &v, &why)) return bad(why);
                // The file holds degrees and the node radians: 90 becomes about 1.5708.
                spatial->set_rotation(v * DEG);
            }
            if (const Var* s = obj.find("scale")) {
                if (!node_kinds::read_vec3(*s, "scale", &v, &why)) return bad(why);
                // A zero factor flattens the basis so that it has no inverse, which Node3D relies
                // on to turn global places into local ones. Negative factors are accepted and
                // mirror the node.
                if (v.x == 0 || v.y == 0 || v.z == 0) return bad("\"scale\" has a zero factor");
                spatial->set_scale(v);
            }
            // Starts from the node's present state, so a missing key keeps what an instanced scene
            // set.
            bool visible = spatial->is_visible();
            if (!node_kinds::read_flag(obj, "visible", &visible, &why)) return bad(why);
            spatial->set_visible(visible);
        }

        if (const Var* g = obj.find("groups")) {
            if (!g->is_array()) return bad("\"groups\" is not a list");
            for (const Var& group : g->as_array()) {
                if (!group.is_text() || group.text_ref().empty()) return bad("a group name is not a non-empty text: " + group.to_string());
                node->add_to_group(group.text_ref());
            }
        }
        if (const Var* m = obj.find("meta")) {
            if (!m->is_dict()) return bad("\"meta\" is not an object");
            // Each node gets a deep copy, so changing a value on one instance does not reach the
            // shared document or its siblings.
            for (const auto& [key, value] : m->as_dict()) node->set_meta(key.as_text(), value.duplicate(true));
        }

        if (const Var* kids = obj.find("children")) {
            if (!kids->is_array()) return bad("\"children\" is not a list");
            std::set<std::string> names;
            // An instanced scene, a model or a script may already have given the node children,
            // and a new child must not repeat their names.
            for (Node* existing : node->children()) names.insert(existing->name());
            for (const Var& child : kids->as_array()) {
                if (!child.is_dict()) return bad("a child is not an object");
                // Keeps this file's frame, so a child added under an instance is owned by this
                // file's root and not by the instanced scene's.
                std::unique_ptr<Node> c = build(child.as_dict(), frame, path, nullptr);
                // The reason was recorded deeper down, so nothing is added here.
                if (!c) return nullptr;
                if (!names.insert(c->name()).second) return bad("two children named \"" + c->name() + "\"");
                node->add_child(std::move(c));
            }
        }
        return node;
    }
};

}  // namespace

void set_model_instancer(ModelInstancer instancer) { model_instancer() = std::move(instancer); }

bool is_scene_path(std::string_view path) {
    // "scenes/" is 7 characters long, so at least one more must follow it.
    return path.size() > 7 && path.substr(0, 7) == "scenes/" && is_clean_relative(path);
}

bool is_model_path(std::string_view path) {
    // `build` tests for a scene path first, so a .glb under scenes/ is taken as a scene.
    return is_clean_relative(path) && (ends_with(path, ".glb") || ends_with(path, ".gltf"));
}

std::string file_of(std::string_view scene_path) {
    std::string out(scene_path);
    // "scenes/A" becomes "scenes/A.json", and a path that already has the ending is returned
    // unchanged.
    if (!ends_with(out, ".json")) out += ".json";
    return out;
}

std::unique_ptr<Node> load(const std::string& scene_path, std::string* error, LoadCost* cost) {
    Loader loader;
    // Drops the 5 characters of ".json", so a file opened as "scenes/A.json" is recognised when
    // something inside it instances "scenes/A".
    std::string path = ends_with(scene_path, ".json") ? scene_path.substr(0, scene_path.size() - 5) : scene_path;
    std::unique_ptr<Node> root = loader.load_file(path, nullptr);
    if (!root && error) *error = loader.error;
    // Written on failure too, when it shows how far the load got; `error` is written only on
    // failure.
    if (cost) *cost = loader.cost;
    return root;
}

std::unique_ptr<Node> load_text(std::string_view json_text, const std::string& scene_path, std::string* error, LoadCost* cost) {
    Loader loader;
    // `scene_path` is not checked here. It names the text in errors, and an instance of that path
    // inside it is refused as containing itself.
    std::unique_ptr<Node> root = loader.load_text(json_text, scene_path, nullptr);
    if (!root && error) *error = loader.error;
    if (cost) *cost = loader.cost;
    return root;
}

void install(SceneTree& tree) {
    tree.set_scene_loader([](const std::string& path, std::string* error) { return load(path, error); });
}

}  // namespace eng::scene_files

namespace eng::scene_files {

namespace {

// The scene paths a node description and its descendants instance, in file order.
void collect_instances(const Var& node, std::vector<std::string>& out) {
    // Malformed parts are passed over without a word, because the Loader reports them with the
    // node's path when it builds.
    if (!node.is_dict()) return;
    const Dict& d = node.as_dict();
    if (const Var* i = d.find("instance"); i && i->is_text() && is_scene_path(i->text_ref())) out.push_back(i->text_ref());
    if (const Var* kids = d.find("children"); kids && kids->is_array())
        for (const Var& child : kids->as_array()) collect_instances(child, out);
}

// One file's text as a document; the reason (without the file's name) when it does not parse.
PackedScene::Document parse_document(const std::string& scene_path, std::string_view text) {
    PackedScene::Document d{scene_path, Dict(), {}};
    json::ParseResult parsed = json::parse(text);
    if (!parsed.ok) d.error = "not valid JSON (" + parsed.error + ")";
    else if (!parsed.value.is_dict()) d.error = "the file is not a JSON object";
    else d.doc = parsed.value.as_dict();
    return d;
}

std::string scene_path_of(const std::string& path) {
    return ends_with(path, ".json") ? path.substr(0, path.size() - 5) : path;
}

}  // namespace

const PackedScene::Document* PackedScene::find(std::string_view path) const {
    for (const Document& d : documents)
        if (d.path == path) return &d;
    return nullptr;
}

std::shared_ptr<PackedScene> pack_text(std::string_view json_text, const std::string& scene_path, std::string* error) {
    const std::string path = scene_path_of(scene_path);
    auto packed = std::make_shared<PackedScene>();
    packed->documents.push_back(parse_document(path, json_text));
    // Only the scene's own text can fail the pack by not parsing. A broken instanced file stays in
    // the pack with its reason.
    if (!packed->documents.front().error.empty()) {
        if (error) *error = file_of(path) + ": " + packed->documents.front().error;
        return nullptr;
    }
    // Breadth first over the instanced files; each is read once however often it is placed,
    // and all of them together within the byte budget of one load.
    size_t bytes = json_text.size();
    // Walked by index because the list grows inside the loop, which may move its elements. If A
    // instances B and C and B instances C, the list becomes A, B, C, and the second C is skipped.
    for (size_t next = 0; next < packed->documents.size(); ++next) {
        std::vector<std::string> wanted;
        collect_instances(packed->documents[next].doc.get("root"), wanted);
        for (const std::string& p : wanted) {
            if (packed->find(p)) continue;
            // Tested before reading. The scene's own file and files that could not be read count
            // as well, since they too hold an entry.
            if (int(packed->documents.size()) >= MAX_PACKED_FILES) {
                if (error) *error = file_of(path) + ": instances more than " + std::to_string(MAX_PACKED_FILES) + " files";
                return nullptr;
            }
            std::string real = paths::resolve(file_of(p));
            std::optional<std::string> text = real.empty() ? std::nullopt : files::read_file(real);
            // The sum starts at the scene's own text, and a file that cannot be read adds nothing.
            if (text && (bytes += text->size()) > MAX_SCENE_BYTES) {
                if (error) *error = file_of(path) + ": the scene reads more than " + std::to_string(MAX_SCENE_BYTES >> 20) + " MiB";
                return nullptr;
            }
            if (text) packed->documents.push_back(parse_document(p, *text));
            else packed->documents.push_back({p, Dict(), files::exists(real) ? "not a regular file that can be read" : "file not found"});
        }
    }
    return packed;
}

std::shared_ptr<PackedScene> pack(const std::string& scene_path, std::string* error) {
    const std::string path = scene_path_of(scene_path);
    // Checked here because this path is about to be read from disk; `pack_text` receives its text
    // and leaves the path unchecked.
    if (!is_scene_path(path)) {
        if (error) *error = path + ": not a scene path (scenes/NAME)";
        return nullptr;
    }
    std::string real = paths::resolve(file_of(path));
    std::optional<std::string> text = real.empty() ? std::nullopt : files::read_file(real);
    if (!text) {
        if (error) *error = file_of(path) + (files::exists(real) ? ": not a regular file that can be read" : ": file not found");
        return nullptr;
    }
    return pack_text(*text, path, error);
}

std::unique_ptr<Node> instantiate(const PackedScene& packed, std::string* error) {
    Loader loader;
    loader.packed = &packed;
    // The Loader and its counts are new for each call, so one pack can be instantiated many times.
    // The pack is only borrowed and must outlive the call.
    std::unique_ptr<Node> root = packed.documents.empty() ? nullptr : loader.load_file(packed.scene_path(), nullptr);
    if (!root && error) *error = packed.documents.empty() ? "an empty packed scene" : loader.error;
    return root;
}

void register_scene_format(ResourceLoader& loader) {
    // Makes a repeated call harmless, as the format is added once.
    if (loader.has_format(PACKED_SCENE_HINT)) return;
    ResourceFormat format;
    format.name = PACKED_SCENE_HINT;
    format.extensions = {".json"};
    format.hint = PACKED_SCENE_HINT;
    format.load = [](const std::string& path, std::vector<unsigned char>&& bytes, std::string& error) -> ResourcePtr {
        // This format claims all .json files by extension, so those that are not scenes are handed
        // back as plain bytes.
        if (!is_scene_path(scene_path_of(path))) {
            auto raw = std::make_shared<FileResource>();
            raw->bytes = std::move(bytes);
            return raw;
        }
        std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // Only the named file arrives through the resource loader; the files it instances are read
        // from disk by `pack_text`.
        return pack_text(text, path, &error);
    };
    loader.add_format(std::move(format));
}

}  // namespace eng::scene_files
