#pragma once
// Drawable nodes: the shared base of everything with a material and a shadow
// setting, mesh instances (with per-surface overrides and optional skinning) and
// multi-mesh instances.

#include <memory>
#include <vector>

#include "engine/core/node.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/render_scene.h"
#include "engine/scene/node3d.h"

namespace eng {

class Skeleton3D;
struct ModelSkin;

class GeometryInstance3D : public Node3D {
public:
    explicit GeometryInstance3D(std::string name = "GeometryInstance3D") : Node3D(std::move(name)) {}
    const char* kind() const override { return "GeometryInstance3D"; }

    /// Replaces every surface's material when set.
    MaterialPtr material_override;
    /// Drawn again over the node's own materials when set (flashes, outlines).
    MaterialPtr material_overlay;
    ShadowCasting cast_shadow = ShadowCasting::On;
    /// 0 opaque … 1 invisible; above 0 the node is drawn blended.
    float transparency = 0.0f;
};

class MeshInstance3D : public GeometryInstance3D {
public:
    explicit MeshInstance3D(std::string name = "MeshInstance3D") : GeometryInstance3D(std::move(name)) {}
    const char* kind() const override { return "MeshInstance3D"; }

    MeshPtr mesh;
    /// Stretches the mesh alone (not the node's children) to the size it is drawn at: a
    /// unit shape shared by parts of many sizes. Normals lean as the stretched surface's.
    glm::vec3 mesh_scale{1.0f};
    int get_surface_override_material_count() const { return mesh ? mesh->surface_count() : 0; }
    /// The node's own material for one surface (null when none).
    MaterialPtr get_surface_override_material(int surface) const;
    void set_surface_override_material(int surface, MaterialPtr material);
    /// What the surface is drawn with: the override material, else the surface override, else the mesh's.
    MaterialPtr get_active_material(int surface) const;

    /// Skinning: the skeleton that deforms this mesh and how its vertex bones map onto it.
    void set_skin(Skeleton3D* skeleton, std::shared_ptr<const ModelSkin> skin);
    Skeleton3D* skeleton() const;
    /// Skinning matrices in mesh space for the current pose (empty when not skinned).
    const std::vector<glm::mat4>& skin_matrices() const;

private:
    std::vector<MaterialPtr> surface_overrides_;
    NodeRef<Skeleton3D> skeleton_;
    std::shared_ptr<const ModelSkin> skin_;
    mutable std::vector<glm::mat4> skin_matrices_;
};

class MultiMeshInstance3D : public GeometryInstance3D {
public:
    explicit MultiMeshInstance3D(std::string name = "MultiMeshInstance3D") : GeometryInstance3D(std::move(name)) {}
    const char* kind() const override { return "MultiMeshInstance3D"; }
    MultiMeshPtr multimesh;
};

/// Sets `material` as the overlay of every geometry node in the subtree (null clears it).
void set_overlay_recursive(Node* root, const MaterialPtr& material);
/// Sets the transparency of every geometry node in the subtree.
void set_transparency_recursive(Node* root, float transparency);

}  // namespace eng
