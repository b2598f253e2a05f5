#include "engine/render/model_instance.h"

#include <filesystem>
#include <map>
#include <mutex>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/paths.h"
#include "engine/render/animation_player.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/shared_parts.h"
#include "engine/render/skeleton3d.h"
#include "engine/render/stand_in_models.h"
#include "engine/scene/scene_files.h"

namespace eng {

namespace {

// Keyed by the path as asked for, before it is resolved, so two spellings of one file are loaded
// and kept as two models.
std::map<std::string, ModelDataPtr> g_cache;
std::mutex g_cache_mutex;
bool g_stand_ins = true;

// Scaling the columns of the rotation applies scale first, then rotation, then translation. The
// quaternion is normalized so that its length cannot add scale of its own.
Transform3D trs(const glm::vec3& p, const glm::quat& q, const glm::vec3& s) {
    glm::mat3 b = glm::mat3_cast(glm::normalize(q));
    b[0] *= s.x;
    b[1] *= s.y;
    b[2] *= s.z;
    return {b, p};
}

// Marks a whole subtree as part of the model that the root with this id carries.
void own(Node* n, NodeId owner) {
    n->owner_scene = owner;
    n->from_model = true;
    for (Node* c : n->children()) own(c, owner);
}

}  // namespace

std::unique_ptr<Node3D> instantiate_model(const ModelData& model) {
    auto root = std::make_unique<Node3D>(model.root_name.empty() ? "Model" : model.root_name);
    root->scene_file_path = model.path;
    root->from_model = true;
    // Runs parallel to model.nodes, so a data index finds its node. A parent has to come before
    // its children: a parent index that is negative or not yet built puts the node under the root.
    std::vector<Node*> made(model.nodes.size(), nullptr);
    // Skins wait until all nodes exist, since a mesh may be listed before the skeleton that
    // deforms it.
    std::vector<std::pair<MeshInstance3D*, int>> skinned;
    for (size_t i = 0; i < model.nodes.size(); ++i) {
        const ModelNode& d = model.nodes[i];
        Node* parent = d.parent >= 0 && d.parent < int(i) && made[size_t(d.parent)] ? made[size_t(d.parent)] : root.get();
        std::unique_ptr<Node3D> node;
        if (d.skeleton >= 0 && d.skeleton < int(model.skeletons.size())) {
            auto skel = std::make_unique<Skeleton3D>(d.name);
            for (const ModelBone& b : model.skeletons[size_t(d.skeleton)].bones)
                skel->add_bone(b.name, b.parent, b.position, b.rotation, b.scale);
            node = std::move(skel);
        } else if (d.mesh) {
            auto mi = std::make_unique<MeshInstance3D>(d.name);
            mi->mesh = d.mesh;
            mi->mesh_scale = d.mesh_scale;
            // The node's material covers surface 0 only; further surfaces keep the mesh's own.
            if (d.material) mi->set_surface_override_material(0, d.material);
            if (d.skin >= 0) skinned.emplace_back(mi.get(), d.skin);
            node = std::move(mi);
        } else {
            node = std::make_unique<Node3D>(d.name);
        }
        node->set_transform(trs(d.position, d.rotation, d.scale));
        // A rigid part carried by a bone hangs under an attachment that follows it.
        if (!d.attach_bone.empty() && dynamic_cast<Skeleton3D*>(parent)) {
            // Parts on the same bone share one attachment: the first part makes it, later ones
            // find it by bone name.
            Node* holder = nullptr;
            for (Node* c : parent->children())
                if (auto* a = dynamic_cast<BoneAttachment3D*>(c); a && a->bone_name == d.attach_bone) holder = a;
            if (!holder) holder = parent->add_child(std::make_unique<BoneAttachment3D>("Bone_" + d.attach_bone, d.attach_bone));
            parent = holder;
        }
        made[i] = parent->add_child(std::move(node));
    }
    for (auto [mi, skin_index] : skinned) {
        const ModelSkin& skin = model.skins[size_t(skin_index)];
        Skeleton3D* skel = nullptr;
        for (size_t i = 0; i < model.nodes.size(); ++i)
            if (model.nodes[i].skeleton == skin.skeleton) skel = dynamic_cast<Skeleton3D*>(made[i]);
        if (skel) mi->set_skin(skel, std::make_shared<ModelSkin>(skin));
    }
    // Posed only now, when the bones, attachments and skinned meshes are all in place.
    for (Node* n : made)
        if (auto* s = dynamic_cast<Skeleton3D*>(n)) s->update_pose();
    if (!model.libraries.empty()) {
        auto player = std::make_unique<AnimationPlayer>("AnimationPlayer");
        for (const auto& [name, lib] : model.libraries) player->add_animation_library(name, lib);
        root->add_child(std::move(player));
    }
    // Comes after the player is added so that it is marked too. The root itself gets no owner
    // here, leaving that to whoever places the model.
    for (Node* c : root->children()) own(c, root->id());
    return root;
}

void install_model_instancer() {
    scene_files::set_model_instancer([](const std::string& path, std::string* error) -> std::unique_ptr<Node> {
        return instantiate_model_file(path, error);
    });
}

void set_stand_ins_enabled(bool enabled) { g_stand_ins = enabled; }

void clear_model_cache() {
    // Dropping the cache does not pull data from under living instances, which hold their own
    // shared pointers to meshes and libraries.
    std::lock_guard<std::mutex> lock(g_cache_mutex);
    g_cache.clear();
    clear_shared_parts();
}

ModelDataPtr load_model(const std::string& path, std::string* error) {
    if (path.empty()) {
        if (error) *error = "empty model path";
        return nullptr;
    }
    {
        // The lock covers only the lookup, so a slow load does not block other threads asking for
        // cached models.
        std::lock_guard<std::mutex> lock(g_cache_mutex);
        auto it = g_cache.find(path);
        if (it != g_cache.end()) return it->second;
    }
    std::string file = paths::resolve(path);
    std::error_code ec;
    ModelDataPtr model;
    // With the error code overload, a path that cannot be queried counts as having no file instead
    // of throwing.
    if (std::filesystem::is_regular_file(file, ec)) {
        std::string why;
        auto loaded = load_gltf(file, &why);
        if (!loaded) {
            if (error) *error = why;
            return nullptr;
        }
        // The model carries the path as asked for, not the resolved one, and its instances pass it
        // on as scene_file_path.
        loaded->path = path;
        model = loaded;
    } else if (g_stand_ins) {
        model = build_stand_in(path);
    } else {
        if (error) *error = "no such file";
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_cache_mutex);
    // If two threads loaded the same path at once, emplace keeps the first entry and both get that
    // one. Failures returned earlier, so they are not cached and the next call tries again.
    return g_cache.emplace(path, model).first->second;
}

std::unique_ptr<Node3D> instantiate_model_file(const std::string& path, std::string* error) {
    ModelDataPtr model = load_model(path, error);
    return model ? instantiate_model(*model) : nullptr;
}

Aabb model_bounds(const Node* model_root, BoundsOf which) {
    Aabb box;
    bool first = true;
    if (!model_root) return box;
    // Walk with the chain of local transforms below the root, so the root's own placement does not count.
    std::vector<std::pair<const Node*, Transform3D>> stack;
    for (const Node* c : model_root->children()) stack.emplace_back(c, Transform3D());
    while (!stack.empty()) {
        auto [n, parent_xf] = stack.back();
        stack.pop_back();
        Transform3D xf = parent_xf;
        if (auto* n3 = dynamic_cast<const Node3D*>(n)) {
            // Skipping here also leaves out the children, which are pushed only at the end of the
            // loop.
            if (which == BoundsOf::VisibleMeshes && !n3->is_visible()) continue;
            xf = parent_xf * n3->transform();
        }
        if (auto* mi = dynamic_cast<const MeshInstance3D*>(n); mi && mi->mesh && mi->mesh->surface_count() > 0) {
            // The stretch goes into this box but not into xf, so children do not inherit it. A
            // unit box centred on its node at x = 2 with mesh_scale 3 spans 0.5 to 3.5.
            Aabb b = mi->mesh->aabb().transformed(xf.to_mat4() * glm::scale(glm::mat4(1.0f), mi->mesh_scale));
            // The first box replaces the default one, which would otherwise be merged in as if it
            // were a mesh.
            box = first ? b : box.merged(b);
            first = false;
        }
        for (const Node* c : n->children()) stack.emplace_back(c, xf);
    }
    return box;
}

AnimationPlayer* find_animation_player(Node* node) {
    if (!node) return nullptr;
    if (auto* p = dynamic_cast<AnimationPlayer*>(node)) return p;
    for (Node* c : node->children())
        if (AnimationPlayer* p = find_animation_player(c)) return p;
    return nullptr;
}

Skeleton3D* find_skeleton(Node* node) {
    if (!node) return nullptr;
    if (auto* s = dynamic_cast<Skeleton3D*>(node)) return s;
    for (Node* c : node->children())
        if (Skeleton3D* s = find_skeleton(c)) return s;
    return nullptr;
}

}  // namespace eng
