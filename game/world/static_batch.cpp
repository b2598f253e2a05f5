/*
 * Merges repeated decor models below a scene root into multi-mesh holders, and lets the merged
 * instances of a collision object be hidden and restored. batch gathers candidates with _walk,
 * counts their meshes, groups the transforms, builds the holders, fills the registry and queues
 * the old nodes for freeing. fade_hide_instances reads that registry by collider id and returns
 * copies, which fade_restore_instances writes back. Registry, figures and switch are shared by all
 * roots, so a run on another root drops the entries of the one before.
 */
#include "game/world/static_batch.h"

#include <set>
#include <string_view>
#include <typeinfo>

#include "engine/core/format.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/animation_player.h"
#include "engine/render/cpu_particles3d.h"
#include "engine/render/light3d.h"
#include "engine/render/skeleton3d.h"

namespace game::static_batch {

namespace {

std::map<eng::NodeId, std::vector<FadeEntry>> g_registry;
Stats g_stats;
bool g_enabled = true;

// Besides the physics classes themselves, nodes are known by their scene-file kind names.
constexpr std::string_view COLLISION_KINDS[] = {"StaticBody3D", "CharacterBody3D", "RigidBody3D",
                                                "AnimatableBody3D", "Area3D", "PhysicsBody3D"};
constexpr std::string_view BLOCKING_KINDS[] = {"CollisionShape3D", "CollisionPolygon3D", "GPUParticles3D"};

bool kind_in(const eng::Node* n, const auto& kinds) {
    std::string_view k = n->kind();
    for (std::string_view x : kinds)
        if (k == x) return true;
    return false;
}

/// A script of its own: named by the scene file, or a class of the game's rather than a plain engine kind.
bool has_own_script(const eng::Node* n) {
    if (!n->script_path.empty()) return true;
    // typeid compares the exact dynamic type, so a subclass of one of these plain classes counts
    // as having a script, where a dynamic_cast would let it pass as plain.
    const std::type_info& t = typeid(*n);
    return t != typeid(eng::Node) && t != typeid(eng::Node3D) && t != typeid(eng::MeshInstance3D) &&
           t != typeid(eng::Skeleton3D) && t != typeid(eng::BoneAttachment3D);
}

// The engine's particle emitter is its CPU one: a model holding it must stay a node, or the
// emitter would go with the merged model.
bool blocks_batching(const eng::Node* n) {
    return is_collision_object(n) || dynamic_cast<const eng::CollisionShape3D*>(n) || kind_in(n, BLOCKING_KINDS) ||
           dynamic_cast<const eng::Light3D*>(n) || dynamic_cast<const eng::AnimationPlayer*>(n) ||
           dynamic_cast<const eng::CPUParticles3D*>(n);
}

// The script and group tests look at the top node only. The blocking test covers the whole
// subtree, so one light or collision shape deep inside keeps the entire model as nodes.
bool _is_plain_decor(const eng::Node* n) {
    if (has_own_script(n) || n->is_in_group(NO_BATCH_GROUP)) return false;
    std::vector<const eng::Node*> stack{n};
    while (!stack.empty()) {
        const eng::Node* x = stack.back();
        stack.pop_back();
        if (blocks_batching(x)) return false;
        for (const eng::Node* c : x->children()) stack.push_back(c);
    }
    return true;
}

struct Item {
    eng::MeshPtr mesh;
    glm::mat4 xform;
    eng::ShadowCasting shadow;
};

// Transforms are taken relative to the root because the holders become its children: with an
// unrotated, unscaled root at x = 10, a mesh at x = 13 is stored at x = 3. Mesh instances without
// a mesh give no item.
std::vector<Item> _mesh_items(eng::Node* candidate, const eng::Transform3D& root_inv) {
    std::vector<Item> items;
    std::vector<eng::Node*> stack{candidate};
    while (!stack.empty()) {
        eng::Node* n = stack.back();
        stack.pop_back();
        if (auto* mi = dynamic_cast<eng::MeshInstance3D*>(n); mi && mi->mesh)
            items.push_back({mi->mesh, (root_inv * mi->global_transform()).to_mat4(), mi->cast_shadow});
        for (eng::Node* c : n->children()) stack.push_back(c);
    }
    return items;
}

struct Candidate {
    eng::Node* node;
    std::vector<Item> items;
};

void _walk(eng::Node* root, eng::Node* n, const eng::Transform3D& root_inv, std::vector<Candidate>& out) {
    for (eng::Node* c : n->children()) {
        bool candidate = c->owner_scene == root->id() && !c->scene_file_path.empty() && _is_plain_decor(c);
        if (candidate) {
            std::vector<Item> items = _mesh_items(c, root_inv);
            if (!items.empty()) {
                out.push_back({c, std::move(items)});
                // An accepted model is not descended into, or its nested meshes could be collected
                // twice. A rejected node is, since a plain model may sit below a static body.
                continue;
            }
        }
        _walk(root, c, root_inv, out);
    }
}

using Key = std::pair<const eng::Mesh*, eng::ShadowCasting>;

}  // namespace

bool is_collision_object(const eng::Node* node) {
    return node && (dynamic_cast<const eng::CollisionObject3D*>(node) || kind_in(node, COLLISION_KINDS));
}

int batch(eng::Node* root) {
    if (!root || !g_enabled) return 0;
    // Cleared before the early returns below, so a run that finds nothing to merge leaves no
    // entries of an earlier scene. A refused run, with a null root or the switch off, has already
    // returned and keeps them.
    g_registry.clear();

    auto* root3d = dynamic_cast<eng::Node3D*>(root);
    eng::Transform3D root_inv = root3d ? root3d->global_transform().inverse() : eng::Transform3D();
    std::vector<Candidate> candidates;
    _walk(root, root, root_inv, candidates);
    if (candidates.empty()) return 0;

    // A mesh is counted by pointer together with its shadow mode: three casting and three
    // non-casting copies make two counts of 3, both below MIN_INSTANCES, and stay nodes.
    std::map<Key, int> counts;
    for (const Candidate& c : candidates)
        for (const Item& i : c.items) ++counts[{i.mesh.get(), i.shadow}];
    std::set<Key> batched;
    for (const auto& [key, n] : counts)
        if (n >= MIN_INSTANCES) batched.insert(key);
    if (batched.empty()) return 0;

    struct Group {
        eng::MeshPtr mesh;
        eng::ShadowCasting shadow;
        std::vector<glm::mat4> xforms;
    };
    std::vector<Group> groups;
    std::map<Key, size_t> group_of;
    struct Pending {
        eng::NodeId collider;
        Key key;
        FadeEntry entry;
    };
    // Entries wait here because the holders are built only after every transform is collected and
    // the instance counts are final.
    std::vector<Pending> pending;
    std::vector<eng::Node*> removed;
    for (const Candidate& c : candidates) {
        // A model is merged whole or not at all, as its node goes with everything under it. With
        // mesh A in four models and mesh B in just one of them, that one stays a node and A's
        // holder gets three instances.
        bool all = std::all_of(c.items.begin(), c.items.end(),
                               [&](const Item& i) { return batched.count({i.mesh.get(), i.shadow}) > 0; });
        if (!all) continue;
        eng::Node* collider = nullptr;
        for (eng::Node* p = c.node->parent(); p; p = p->parent())
            if (is_collision_object(p)) {
                collider = p;
                break;
            }
        for (const Item& i : c.items) {
            Key key{i.mesh.get(), i.shadow};
            auto it = group_of.find(key);
            if (it == group_of.end()) {
                it = group_of.emplace(key, groups.size()).first;
                groups.push_back({i.mesh, i.shadow, {}});
            }
            // Taken after the push_back above, which may move the groups in memory and would leave
            // an earlier reference dangling.
            Group& g = groups[it->second];
            g.xforms.push_back(i.xform);
            if (collider) {
                FadeEntry e;
                e.index = int(g.xforms.size()) - 1;
                e.xform = i.xform;
                e.mesh = i.mesh;
                e.shadow = i.shadow;
                pending.push_back({collider->id(), key, e});
            }
        }
        removed.push_back(c.node);
    }

    std::map<Key, eng::MultiMeshInstance3D*> holder_of;
    int instances = 0;
    for (size_t gi = 0; gi < groups.size(); ++gi) {
        Group& g = groups[gi];
        auto mm = std::make_shared<eng::MultiMesh>();
        mm->mesh = g.mesh;
        mm->set_instance_count(int(g.xforms.size()));
        for (size_t i = 0; i < g.xforms.size(); ++i) mm->set_instance_transform(int(i), g.xforms[i]);
        auto holder = std::make_unique<eng::MultiMeshInstance3D>(eng::format("%s_%d", NAME_PREFIX, int(gi)));
        holder->multimesh = mm;
        holder->cast_shadow = g.shadow;
        holder_of[{g.mesh.get(), g.shadow}] = root->add_child(std::move(holder));
        instances += int(g.xforms.size());
    }
    for (Pending& p : pending) {
        p.entry.holder = eng::NodeRef<eng::MultiMeshInstance3D>(holder_of[p.key]);
        g_registry[p.collider].push_back(p.entry);
    }
    for (eng::Node* n : removed) n->queue_free();

    g_stats = {int(groups.size()), instances, int(removed.size())};
    return int(groups.size());
}

std::vector<FadeHandle> fade_hide_instances(const eng::Node* collider) {
    std::vector<FadeHandle> handles;
    if (!collider) return handles;
    auto it = g_registry.find(collider->id());
    if (it == g_registry.end()) return handles;
    // Hiding does not touch the transform kept in the registry, so hiding the same collider twice
    // still returns the original placements.
    for (const FadeEntry& e : it->second) {
        eng::MultiMeshInstance3D* holder = e.holder.get();
        if (!holder || !holder->multimesh) continue;
        glm::mat4 nothing(0.0f);
        nothing[3][3] = 1.0f;  // zero scale at the holder's origin: the instance vanishes at once
        holder->multimesh->set_instance_transform(e.index, nothing);
        handles.push_back(e);
    }
    return handles;
}

// Each handle carries its own holder, index and transform, so restoring works even after the
// registry was cleared, as long as the holder lives.
void fade_restore_instances(const std::vector<FadeHandle>& handles) {
    for (const FadeHandle& h : handles) {
        eng::MultiMeshInstance3D* holder = h.holder.get();
        if (!holder || !holder->multimesh) continue;
        holder->multimesh->set_instance_transform(h.index, h.xform);
    }
}

const std::map<eng::NodeId, std::vector<FadeEntry>>& fade_registry() { return g_registry; }
const Stats& last_stats() { return g_stats; }
bool enabled() { return g_enabled; }
void set_enabled(bool on) { g_enabled = on; }

// Resets the bookkeeping only: holders already in the tree stay there, and merged models do not
// come back.
void reset() {
    g_registry.clear();
    g_stats = {};
    g_enabled = true;
}

}  // namespace game::static_batch
