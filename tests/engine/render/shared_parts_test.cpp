// Characters of different looks share their part meshes and keep their own colours.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <tuple>

#include "engine/render/mesh_instance.h"
#include "engine/render/model_instance.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/shared_parts.h"

namespace eng {
namespace {

MaterialPtr colour(glm::vec3 c) { return StandardMaterial::colored(glm::vec4(c, 1.0f)); }

template <class M>
MeshPtr part(std::shared_ptr<M> mesh, const MaterialPtr& material) {
    mesh->set_material(material);
    return mesh;
}

/// The active material of every mesh node of an instanced model, by node name.
std::map<std::string, const MeshInstance3D*> meshes_of(const Node* root) {
    std::map<std::string, const MeshInstance3D*> out;
    std::vector<const Node*> stack{root};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        if (auto* mi = dynamic_cast<const MeshInstance3D*>(n)) out[mi->name()] = mi;
        for (const Node* c : n->children()) stack.push_back(c);
    }
    return out;
}

glm::vec4 albedo(const MeshInstance3D& mi) {
    return static_cast<const StandardMaterial&>(*mi.get_active_material(0)).albedo_color;
}

// Two small models: parts of one shape end on one mesh whatever their colours and sizes (a
// box of another size is the one unit box, stretched on its node); a skinned part and a part
// of two surfaces keep their own; every node shows the colour it was built with.
TEST(SharedParts, PartsOfOneShapeShareAMeshAndKeepTheirColours) {
    clear_shared_parts();
    const glm::vec3 red(0.9f, 0.1f, 0.1f), blue(0.1f, 0.2f, 0.9f);
    auto two_surfaces = std::make_shared<Mesh>();
    for (int s = 0; s < 2; ++s) two_surfaces->add_surface(BoxMesh().surface_arrays(0), colour(red));
    ModelData a, b;
    for (auto [model, c] : {std::pair{&a, red}, std::pair{&b, blue}}) {
        ModelNode head;
        head.name = "Head";
        head.mesh = part(std::make_shared<SphereMesh>(0.2f, 0.4f, 16, 8), colour(c));
        model->add_node(head);
        ModelNode body;
        body.name = "Body";
        body.mesh = part(std::make_shared<BoxMesh>(glm::vec3(0.3f, model == &a ? 0.4f : 0.5f, 0.2f)), colour(c));
        model->add_node(body);
        ModelNode skinned;
        skinned.name = "Skinned";
        skinned.mesh = part(std::make_shared<SphereMesh>(0.2f, 0.4f, 16, 8), colour(c));
        skinned.skin = 0;
        model->add_node(skinned);
        ModelNode pair;
        pair.name = "Pair";
        pair.mesh = two_surfaces;
        model->add_node(pair);
    }
    a.skins.emplace_back(), b.skins.emplace_back();  // on no skeleton: only the mesh matters here
    const MeshPtr b_skinned = b.nodes[2].mesh;
    share_part_meshes(a);
    share_part_meshes(b);
    EXPECT_EQ(a.nodes[0].mesh, b.nodes[0].mesh) << "the heads are one shape";
    EXPECT_EQ(a.nodes[1].mesh, b.nodes[1].mesh) << "the bodies differ only in size";
    EXPECT_EQ(a.nodes[1].mesh_scale, glm::vec3(0.3f, 0.4f, 0.2f));
    EXPECT_EQ(b.nodes[1].mesh_scale, glm::vec3(0.3f, 0.5f, 0.2f));
    EXPECT_EQ(b.nodes[2].mesh, b_skinned) << "a skinned part keeps its mesh";
    EXPECT_EQ(a.nodes[3].mesh, two_surfaces);

    for (auto [model, c] : {std::pair{&a, red}, std::pair{&b, blue}}) {
        std::unique_ptr<Node3D> root = instantiate_model(*model);
        const auto parts = meshes_of(root.get());
        for (const char* name : {"Head", "Body"}) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(parts.count(name));
            EXPECT_EQ(glm::vec3(albedo(*parts.at(name))), c);
        }
    }
    clear_shared_parts();
}

// Only the part's own mesh is stretched: a part hung under a stretched one stays where it
// was, and so do the model's bounds. Shapes that are no stretched copy of each other (a
// capsule of another proportion, whose caps would stretch) keep apart; one of the same
// proportion at another size shares.
TEST(SharedParts, AStretchedPartLeavesItsChildrenAndTheModelsBoundsWhereTheyWere) {
    clear_shared_parts();
    auto build = [] {
        ModelData m;
        ModelNode arm;
        arm.name = "Arm";
        arm.mesh = part(std::make_shared<BoxMesh>(glm::vec3(0.1f, 0.6f, 0.15f)), colour({0.8f, 0.2f, 0.2f}));
        arm.position = {0.3f, 1.0f, 0.0f};
        arm.rotation = glm::quat(glm::vec3(0.0f, 0.0f, 0.4f));
        const int at = m.add_node(arm);
        ModelNode hand;
        hand.name = "Hand";
        hand.parent = at;
        hand.mesh = part(std::make_shared<SphereMesh>(0.08f, 0.12f, 12, 6), colour({0.9f, 0.7f, 0.6f}));
        hand.position = {0.0f, -0.35f, 0.0f};
        m.add_node(hand);
        for (auto [name, r, h] : {std::tuple{"Ear", 0.05f, 0.3f}, std::tuple{"BigEar", 0.1f, 0.6f},
                                  std::tuple{"LongEar", 0.05f, 0.5f}}) {
            ModelNode ear;
            ear.name = name;
            ear.mesh = part(std::make_shared<CapsuleMesh>(r, h, 12, 4), colour({0.4f, 0.3f, 0.2f}));
            m.add_node(ear);
        }
        return m;
    };
    const ModelData sized = build();
    ModelData shared = build();
    share_part_meshes(shared);
    EXPECT_EQ(shared.nodes[2].mesh, shared.nodes[3].mesh) << "capsules of one proportion";
    EXPECT_NE(shared.nodes[2].mesh, shared.nodes[4].mesh) << "a longer capsule is no stretched copy";
    EXPECT_EQ(shared.nodes[3].mesh_scale, glm::vec3(0.1f)) << "a capsule scales evenly";

    std::unique_ptr<Node3D> before = instantiate_model(sized), after = instantiate_model(shared);
    const auto hand = [](const Node3D& root) {
        return static_cast<const Node3D*>(root.find_child("Hand"))->global_transform().origin;
    };
    const glm::vec3 d = hand(*after) - hand(*before);
    EXPECT_LT(glm::length(d), 1e-5f) << "the hand moved";
    const Aabb a = model_bounds(before.get()), b = model_bounds(after.get());
    EXPECT_LT(glm::length(a.position - b.position) + glm::length(a.size - b.size), 1e-4f);
    clear_shared_parts();
}

// Hero stand-ins of several looks: each part is one mesh across all of them, while the looks
// keep their own colours (at least two shirts differ among the four), as built alone.
TEST(SharedParts, HeroesOfDifferentLooksShareEveryPartMesh) {
    clear_model_cache();
    const char* paths[] = {"kenney_mini-characters/Models/GLB format/character-male-a.glb",
                           "kenney_mini-characters/Models/GLB format/character-male-b.glb",
                           "kenney_mini-characters/Models/GLB format/character-male-c.glb",
                           "kenney_mini-characters/Models/GLB format/character-male-d.glb"};
    std::map<std::string, std::set<const Mesh*>> meshes;
    std::set<std::array<float, 3>> shirts;
    std::vector<std::map<std::string, glm::vec4>> colours;
    for (const char* path : paths) {
        std::string error;
        std::unique_ptr<Node3D> hero = instantiate_model_file(path, &error);
        ASSERT_TRUE(hero) << error;
        colours.emplace_back();
        for (const auto& [name, mi] : meshes_of(hero.get())) {
            meshes[name].insert(mi->mesh.get());
            colours.back()[name] = albedo(*mi);
        }
        const glm::vec4 shirt = colours.back().at("Body");
        shirts.insert({shirt.r, shirt.g, shirt.b});
    }
    ASSERT_GT(meshes.size(), 8u);
    for (const auto& [name, set] : meshes) EXPECT_EQ(set.size(), 1u) << name << " is not one mesh";
    EXPECT_GE(shirts.size(), 2u);

    // Built again in the other order, so another look's mesh is the shared one: each look
    // shows the same colours.
    clear_model_cache();
    for (size_t k = std::size(paths); k-- > 0;) {
        std::string error;
        std::unique_ptr<Node3D> hero = instantiate_model_file(paths[k], &error);
        ASSERT_TRUE(hero) << error;
        for (const auto& [name, mi] : meshes_of(hero.get()))
            EXPECT_EQ(albedo(*mi), colours[k].at(name)) << paths[k] << " " << name;
    }
    clear_model_cache();
}

}  // namespace
}  // namespace eng
