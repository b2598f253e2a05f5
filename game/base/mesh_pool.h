#pragma once
// One shared primitive mesh per set of sizes, so effects that spawn many times a
// second reuse their meshes. Callers never change a pooled mesh: they size it by
// the node's scale and colour it with a material override on the node. A mesh is made
// whole (arrays and coarser copies) when first asked for.

#include <memory>

#include "engine/render/primitive_mesh.h"

namespace game::mesh_pool {

/// A count of 0 keeps the primitive's own subdivision.
std::shared_ptr<eng::SphereMesh> sphere(double radius, double height, int radial_segments = 0, int rings = 0);
/// A top radius of 0 makes a cone.
std::shared_ptr<eng::CylinderMesh> cylinder(double top_radius, double bottom_radius, double height, int radial_segments = 0,
                                            int rings = 0);
std::shared_ptr<eng::PlaneMesh> plane(double width, double depth);
std::shared_ptr<eng::BoxMesh> box(double width, double height, double depth);
std::shared_ptr<eng::TorusMesh> torus(double inner_radius, double outer_radius, int rings = 0, int ring_segments = 0);
/// Number of meshes in the pool.
int size();
/// Empties the pool (tests).
void reset();

}  // namespace game::mesh_pool
