#pragma once
// A digest of a running scene's state, so two runs can be compared by one line:
// two `--fast` runs with one seed must end with the same digest. It covers the
// place of every 3D node and whatever state a node adds of its own (a body's hit
// points and state, the particles it flies, the clip it plays).

#include <cstdint>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

namespace eng {

class Node;
class SceneTree;

/// Folds values into a 64-bit digest (FNV-1a over their bytes), in the order given.
class StateDigest {
public:
    void add(std::string_view text);
    void add(int64_t value);
    void add(double value);
    void add(const glm::vec3& v);
    uint64_t value() const { return hash_; }
    /// Sixteen hexadecimal digits.
    std::string hex() const;

private:
    void bytes(const void* data, size_t size);
    uint64_t hash_ = 14695981039346656037ull;
};

/// A node with state of its own beyond its place; bodies with hit points and a state,
/// particles and animation players implement it.
class DigestSource {
public:
    virtual ~DigestSource() = default;
    virtual void write_digest(StateDigest& digest) const = 0;
};

/// The digest of the tree's current scene: walked in tree order, each node adds its name,
/// a 3D node its global position, and a digest source its own state. Empty scene: the
/// digest of nothing.
StateDigest state_digest(const SceneTree& tree);
/// The same for one subtree.
void add_subtree(StateDigest& digest, const Node& node);

}  // namespace eng
