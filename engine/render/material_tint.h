#pragma once
// Standard materials that draw alike but for their albedo colour. Opaque draws of one mesh
// whose materials differ only in colour share one instanced call, each instance carrying
// its own colour (albedo times modulate), so differently coloured copies of a model cost
// one call per part, not one per copy.

#include <cstdint>

#include "engine/render/material.h"

namespace eng {

/// The vertex attribute of an instance's own colour in the standard program (`a_tint`).
/// A draw without per-instance colours must hold it white: its value is context state and
/// outlives the draw that set it.
inline constexpr unsigned TINT_ATTRIBUTE = 10;

/// Equal for standard materials that differ only in albedo colour (and, but for rare
/// collisions, different otherwise).
uint64_t tint_class(const StandardMaterial& m);
/// Whether the two draw alike once each is given its own albedo colour.
bool alike_but_colour(const StandardMaterial& a, const StandardMaterial& b);

}  // namespace eng
