/*
 * Folds a scene's nodes, parents before children, into one running hash in which order counts as
 * much as content. state_digest starts add_subtree at the current scene, and the typed overloads
 * all end in bytes.
 */
#include "engine/scene/state_digest.h"

#include <cstdio>
#include <cstring>

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/node3d.h"

namespace eng {

void StateDigest::bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * 1099511628211ull;
}

void StateDigest::add(std::string_view text) {
    // Length first, so "ab" then "c" feeds different bytes from "a" then "bc"; the cast picks the
    // integer overload, since size_t alone would be ambiguous.
    add(int64_t(text.size()));
    bytes(text.data(), text.size());
}

void StateDigest::add(int64_t value) { bytes(&value, sizeof value); }

void StateDigest::add(double value) {
    // Every zero is one zero: -0.0 and 0.0 are the same state.
    if (value == 0.0) value = 0.0;
    bytes(&value, sizeof value);
}

void StateDigest::add(const glm::vec3& v) {
    add(double(v.x));
    add(double(v.y));
    add(double(v.z));
}

std::string StateDigest::hex() const {
    // Sixteen digits plus the terminating null.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash_));
    return text;
}

void add_subtree(StateDigest& digest, const Node& node) {
    digest.add(node.name());
    if (const auto* n3 = dynamic_cast<const Node3D*>(&node)) digest.add(n3->global_position());
    if (const auto* source = dynamic_cast<const DigestSource*>(&node)) source->write_digest(digest);
    // The count records the shape: A with children B and C gives 2, 0, 0, while a chain A, B, C
    // gives 1, 1, 0.
    digest.add(int64_t(node.child_count()));
    for (const Node* child : node.children()) add_subtree(digest, *child);
}

StateDigest state_digest(const SceneTree& tree) {
    StateDigest digest;
    if (const Node* scene = tree.current_scene()) add_subtree(digest, *scene);
    return digest;
}

}  // namespace eng
