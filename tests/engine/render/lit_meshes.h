#pragma once
// Lit meshes placed in a test world, for the drawing tests that build small yards.

#include <memory>

#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"

namespace lit_meshes {

inline std::shared_ptr<eng::StandardMaterial> lit(glm::vec4 colour) { return eng::StandardMaterial::colored(colour); }

inline eng::MeshInstance3D* add_mesh(eng::Node* parent, const eng::MeshPtr& mesh, const eng::MaterialPtr& material,
                                     glm::vec3 at) {
    auto* m = parent->make_child<eng::MeshInstance3D>();
    m->mesh = mesh;
    m->material_override = material;
    m->set_position(at);
    return m;
}

}  // namespace lit_meshes
