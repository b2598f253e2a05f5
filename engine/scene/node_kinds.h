#pragma once
// The node kinds a scene file may name, each with a way to make one and to apply
// the file's `properties` object to it. Modules register their own kinds (the
// physics module its bodies and shapes, the renderer its meshes and lights).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/node.h"
#include "engine/core/var.h"

namespace eng::node_kinds {

struct Kind {
    /// A new node of the kind.
    std::function<std::unique_ptr<Node>()> make;
    /// Reads the file's `properties` into the node; false with the reason on bad values.
    std::function<bool(Node& node, const Dict& properties, std::string* error)> apply;
    /// Whether a node (made by a script) is of this kind, so the file's kind and properties fit it.
    std::function<bool(const Node& node)> is_kind;
    /// Whether the kind is placed in 3D (takes position, rotation, scale and visibility).
    bool spatial = true;
};

/// Adds or replaces a kind.
void register_kind(const std::string& name, Kind kind);
/// The kind of that name, or null.
const Kind* find(const std::string& name);
/// Every registered name, sorted.
std::vector<std::string> names();

/// A kind made by default construction of T, whose properties `apply` reads.
template <class T>
Kind kind_of(std::function<bool(T&, const Dict&, std::string*)> apply, bool spatial = true) {
    Kind k;
    k.make = [] { return std::make_unique<T>(); };
    k.apply = [apply](Node& n, const Dict& props, std::string* err) { return apply(static_cast<T&>(n), props, err); };
    k.is_kind = [](const Node& n) { return dynamic_cast<const T*>(&n) != nullptr; };
    k.spatial = spatial;
    return k;
}

// ---- readers for `apply` functions: false with the reason when present but malformed ----

/// Refuses any key of `props` not in `allowed`.
bool only_keys(const Dict& props, std::initializer_list<const char*> allowed, std::string* error);
/// A finite number; `*out` keeps its value when the key is absent.
bool read_number(const Dict& props, const char* key, float* out, std::string* error);
/// A finite number from `min` to `max`.
bool read_number_in(const Dict& props, const char* key, float min, float max, float* out, std::string* error);
/// A finite number above 0 (sizes).
bool read_positive(const Dict& props, const char* key, float* out, std::string* error);
/// A whole number from `min` to `max` (counts, font sizes).
bool read_whole(const Dict& props, const char* key, int min, int max, int* out, std::string* error);
/// One of the texts in `choices`; `*out` is its position in the list.
bool read_choice(const Dict& props, const char* key, std::initializer_list<const char*> choices, int* out, std::string* error);
/// False with "the <what> has no "<key>"" when the key is absent.
bool require(const Dict& props, const char* key, const std::string& what, std::string* error);
/// A whole number from 0 to 2^32 - 1 (layers and masks).
bool read_bits(const Dict& props, const char* key, uint32_t* out, std::string* error);
bool read_flag(const Dict& props, const char* key, bool* out, std::string* error);
/// An array of three finite numbers.
bool read_vec3(const Var& value, const std::string& what, glm::vec3* out, std::string* error);
/// An array of two finite numbers.
bool read_vec2(const Var& value, const std::string& what, glm::vec2* out, std::string* error);
/// A colour: three numbers (r, g, b; alpha 1), or four when `with_alpha`; none negative.
bool read_color(const Var& value, const std::string& what, bool with_alpha, glm::vec4* out, std::string* error);

}  // namespace eng::node_kinds
