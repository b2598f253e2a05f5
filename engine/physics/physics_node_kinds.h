#pragma once
// Scene-file kinds of the physics module: StaticBody3D, CollisionShape3D, Area3D and
// CharacterBody3D with their `properties`.

namespace eng {

/// Registers the physics kinds with the node-kind registry (once is enough; repeating is harmless).
void register_physics_node_kinds();

}  // namespace eng
