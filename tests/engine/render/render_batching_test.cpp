// The renderer's batching, per-instance culling, shadow-caster culling and levels of
// detail must not change what is drawn: pictures are compared with batching on and off,
// and the counters show the work that was saved.

#include <cmath>

#include "engine/render/cpu_particles3d.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/static_batches.h"
#include "lit_meshes.h"
#include "render_fixture.h"

namespace {

using lit_meshes::add_mesh;
using lit_meshes::lit;

/// A sun casting shadows, turned by `rotation` (x -1.5707: straight down).
void add_sun(eng::Node* parent, glm::vec3 rotation) {
    auto* sun = parent->make_child<eng::DirectionalLight3D>();
    sun->set_rotation(rotation);
    sun->shadow_enabled = true;
}

class BatchingTest : public RenderTest {
protected:
    /// Draws the world with batching on and off; the pictures and the counters of both.
    struct Both {
        std::vector<uint8_t> on, off;
        eng::RenderCounters on_counts, off_counts;
    };
    Both draw_both() {
        Both b;
        for (bool batching : {false, true}) {
            renderer_->renderer().set_batching(batching);
            renderer_->renderer().reset_counters();
            draw();
            (batching ? b.on : b.off) = pixels_;
            (batching ? b.on_counts : b.off_counts) = renderer_->renderer().counters();
        }
        renderer_->renderer().set_batching(true);
        return b;
    }
};

// A sunlit yard: a ground, twelve boxes of one mesh and material, six more of that mesh in a
// second material, a multi-mesh of spheres with one instance hidden and some outside the
// view, and a lone cylinder. Batched, the colour pass draws one call per mesh (the two
// materials differ only in colour, which each instance carries) and the shadow pass one per
// mesh, and the picture is the one of drawing each on its own.
TEST_F(BatchingTest, BatchedDrawingShowsWhatDrawingEachItemOnItsOwnShows) {
    eng::Node3D* w = make_world({0, 9, 12}, {0, 0, 0});
    env_->environment.ambient_energy = 0.3f;
    add_sun(w, {-1.1f, 0.5f, 0});
    add_mesh(w, std::make_shared<eng::PlaneMesh>(glm::vec2(40.0f)), lit({0.8f, 0.8f, 0.7f, 1}), {0, 0, 0});
    auto box = std::make_shared<eng::BoxMesh>(glm::vec3(0.8f));
    auto red = lit({0.9f, 0.2f, 0.2f, 1}), blue = lit({0.2f, 0.3f, 0.9f, 1});
    for (int i = 0; i < 18; ++i)
        add_mesh(w, box, i < 12 ? red : blue, {float(i % 6) * 1.6f - 4.0f, 0.4f, float(i / 6) * 1.8f - 2.0f});
    auto* holder = w->make_child<eng::MultiMeshInstance3D>();
    holder->multimesh = std::make_shared<eng::MultiMesh>();
    holder->multimesh->mesh = std::make_shared<eng::SphereMesh>(0.4f, 0.8f, 24, 12);
    holder->material_override = lit({0.2f, 0.8f, 0.3f, 1});
    holder->multimesh->set_instance_count(8);
    for (int i = 0; i < 8; ++i) {
        // Five along the front row, three far off to the side where the camera does not look.
        const glm::vec3 at = i < 5 ? glm::vec3(float(i) * 1.6f - 3.2f, 0.4f, 3.5f) : glm::vec3(60.0f + float(i), 0.4f, 0);
        holder->multimesh->set_instance_transform(i, glm::translate(glm::mat4(1.0f), at));
    }
    glm::mat4 nothing(0.0f);
    nothing[3][3] = 1.0f;
    holder->multimesh->set_instance_transform(2, nothing);  // hidden, as the obstacle fading does
    add_mesh(w, std::make_shared<eng::CylinderMesh>(0.3f, 0.3f, 2.0f, 16), lit({0.9f, 0.9f, 0.2f, 1}), {5, 1, -3});

    renderer_->renderer().set_limits({2.0f, 1, 1024});  // one cascade: one shadow draw per mesh
    const Both b = draw_both();
    EXPECT_LT(differing(b.on, b.off), W * H / 200) << "batching changed the picture";
    EXPECT_GT(lit_pixels(b.on), W * H / 2);
    // Colour: ground, red and blue boxes, spheres, cylinder; shadows: plane, box, sphere,
    // cylinder meshes; and the composite.
    EXPECT_EQ(b.on_counts.draw_calls - b.on_counts.shadow_draw_calls, 4 + 1);
    EXPECT_EQ(b.on_counts.shadow_draw_calls, 4);
    EXPECT_EQ(b.off_counts.draw_calls - b.off_counts.shadow_draw_calls, 21 + 1);
    EXPECT_EQ(b.on_counts.objects, b.off_counts.objects) << "the same items count as seen";
    // The hidden sphere and the three out of view are not submitted when batched.
    EXPECT_LT(b.on_counts.primitives, b.off_counts.primitives);
}

// Copies of one mesh whose materials differ only in colour share a draw and keep their own
// colours, also turned and stretched unevenly (the light on them as when each is drawn on its
// own); a copy whose material differs in more than colour, or that shows its vertex colours,
// draws apart.
TEST_F(BatchingTest, CopiesThatDifferOnlyInColourShareADrawAndKeepTheirColours) {
    eng::Node3D* w = make_world({0, 7, 10}, {0, 0, 0});
    env_->environment.ambient_energy = 0.3f;
    add_sun(w, {-1.0f, 0.7f, 0});
    auto* omni = w->make_child<eng::OmniLight3D>();
    omni->set_position({2, 2, 2});
    omni->omni_range = 8.0f;
    add_mesh(w, std::make_shared<eng::PlaneMesh>(glm::vec2(30.0f)), lit({0.7f, 0.7f, 0.7f, 1}), {0, 0, 0});
    auto box = std::make_shared<eng::BoxMesh>(glm::vec3(0.9f));
    auto sphere = std::make_shared<eng::SphereMesh>(0.5f, 1.0f, 24, 12);
    const glm::vec4 colours[] = {{0.9f, 0.2f, 0.2f, 1}, {0.2f, 0.8f, 0.3f, 1}, {0.2f, 0.3f, 0.9f, 1},
                                 {0.9f, 0.8f, 0.2f, 1}, {0.6f, 0.3f, 0.7f, 1}};
    for (int i = 0; i < 5; ++i) {
        add_mesh(w, box, lit(colours[i]), {float(i) * 1.5f - 3.0f, 0.45f, -1.5f});
        auto* s = add_mesh(w, sphere, lit(colours[4 - i]), {float(i) * 1.5f - 3.0f, 0.6f, 1.2f});
        s->set_rotation({0.3f * float(i), 0.5f, -0.2f * float(i)});
        s->set_scale({0.6f + 0.2f * float(i), 1.2f, 0.5f});
    }
    auto shiny = lit(colours[0]);
    shiny->roughness = 0.2f;
    shiny->metallic = 0.6f;
    add_mesh(w, box, shiny, {4.5f, 0.45f, -1.5f});
    auto painted = lit(colours[1]);
    painted->vertex_color_use_as_albedo = true;
    add_mesh(w, box, painted, {-4.5f, 0.45f, -1.5f});

    renderer_->renderer().set_limits({2.0f, 1, 1024});
    const Both b = draw_both();
    // At most the odd edge pixel where a batch draws its round copies at the detail its
    // nearest one needs; a copy in a wrong colour or light would differ all over.
    EXPECT_LE(differing(b.on, b.off), 12) << "sharing a draw changed a colour or the light";
    // Colour: ground, five boxes, the shiny box, the painted box, five spheres; and the composite.
    EXPECT_EQ(b.on_counts.draw_calls - b.on_counts.shadow_draw_calls, 5 + 1);
    EXPECT_EQ(b.off_counts.draw_calls - b.off_counts.shadow_draw_calls, 13 + 1);
    // Each box shows its own colour: the red one is red, the blue one blue.
    const eng::CameraView view = world_->find_child_of<eng::Camera3D>()->view();
    const glm::vec2 red = view.unproject_position({-3.0f, 0.9f, -1.5f}, {W, H});
    const glm::vec2 blue = view.unproject_position({0.0f, 0.9f, -1.5f}, {W, H});
    const glm::ivec4 r = px(int(red.x), int(red.y)), bl = px(int(blue.x), int(blue.y));
    EXPECT_GT(r.r, r.b + 40);
    EXPECT_GT(bl.b, bl.r + 40);
}

// Instances of one multi-mesh are culled one by one, opaque or see-through: only those in
// view are submitted.
TEST_F(BatchingTest, OnlyTheMultiMeshInstancesInViewAreSubmitted) {
    for (const float alpha : {1.0f, 0.5f}) {
        SCOPED_TRACE(alpha);
        eng::Node3D* w = make_world({0, 0, 8}, {0, 0, 0});
        auto* holder = w->make_child<eng::MultiMeshInstance3D>();
        holder->multimesh = std::make_shared<eng::MultiMesh>();
        holder->multimesh->mesh = std::make_shared<eng::BoxMesh>();
        holder->material_override = lit({1, 1, 1, alpha});
        holder->multimesh->set_instance_count(10);
        for (int i = 0; i < 10; ++i) {
            // Four in front of the camera, six behind it.
            const float z = i < 4 ? 0.0f : 20.0f;
            holder->multimesh->set_instance_transform(i, glm::translate(glm::mat4(1.0f), {float(i % 4) - 1.5f, 0, z}));
        }
        const Both b = draw_both();
        EXPECT_EQ(differing(b.on, b.off), 0);
        EXPECT_GT(lit_pixels(b.on), 0);
        EXPECT_EQ(b.on_counts.primitives, 4 * 12);
        EXPECT_EQ(b.off_counts.primitives, 10 * 12);
    }
}

// A caster outside the view still shades the ground in view when its shadow falls there;
// one whose shadow falls outside the view too is not drawn into the shadow map.
TEST_F(BatchingTest, ShadowCastersAreCulledByWhereTheirShadowFalls) {
    eng::Node3D* w = make_world({0, 6, 6}, {0, 0, 0});
    env_->environment.ambient_energy = 0.2f;
    add_sun(w, {-1.5707f, 0, 0});
    add_mesh(w, std::make_shared<eng::PlaneMesh>(glm::vec2(30.0f)), lit({1, 1, 1, 1}), {0, 0, 0});
    // Straight above the middle of the view, out of the camera's sight.
    add_mesh(w, std::make_shared<eng::BoxMesh>(glm::vec3(2.0f, 0.2f, 2.0f)), lit({1, 1, 1, 1}), {0, 12, 0});
    draw();
    const eng::CameraView view = world_->find_child_of<eng::Camera3D>()->view();
    const glm::vec2 shaded = view.unproject_position({0, 0, 0}, {W, H});
    const glm::vec2 bright = view.unproject_position({3.5f, 0, 0}, {W, H});
    EXPECT_LT(px(int(shaded.x), int(shaded.y)).r + 40, px(int(bright.x), int(bright.y)).r);
    const int calls = renderer_->renderer().counters().shadow_draw_calls;

    // A second roof of another mesh, far to the side: its shadow cannot reach the view.
    add_mesh(w, std::make_shared<eng::BoxMesh>(glm::vec3(2.0f, 0.3f, 2.0f)), lit({1, 1, 1, 1}), {14, 3, 0});
    renderer_->renderer().reset_counters();
    draw();
    EXPECT_EQ(renderer_->renderer().counters().shadow_draw_calls, calls);
}

// The sun's cascades hold only where the view meets what shows shadows: a caster above the
// ground in view shades it, whether one cascade or four cover the view; one whose shadow
// would fall far beyond that ground, though inside the view and the shadow distance, is not
// drawn into the shadow map.
TEST_F(BatchingTest, ShadowCascadesFitWhatTheViewShows) {
    for (const int cascades : {1, 4}) {
        SCOPED_TRACE(cascades);
        eng::Node3D* w = make_world({0, 3, 8}, {0, 0, 0});
        env_->environment.ambient_energy = 0.2f;
        add_sun(w, {-1.5707f, 0, 0});
        add_mesh(w, std::make_shared<eng::PlaneMesh>(glm::vec2(8.0f)), lit({1, 1, 1, 1}), {0, 0, 0});
        auto box = std::make_shared<eng::BoxMesh>();
        add_mesh(w, box, lit({1, 1, 1, 1}), {0, 1.5f, 0});
        renderer_->renderer().set_limits({2.0f, cascades, 1024});
        renderer_->renderer().reset_counters();
        draw();
        const eng::CameraView view = world_->find_child_of<eng::Camera3D>()->view();
        const glm::vec2 shaded = view.unproject_position({0, 0, 0.3f}, {W, H});
        const glm::vec2 bright = view.unproject_position({2.5f, 0, 0}, {W, H});
        EXPECT_LT(px(int(shaded.x), int(shaded.y)).r + 40, px(int(bright.x), int(bright.y)).r);
        const eng::RenderCounters alone = renderer_->renderer().counters();
        if (cascades == 1) {
            EXPECT_EQ(alone.shadow_draw_calls, 2);       // the ground and the box
            EXPECT_EQ(alone.shadow_primitives, 2 + 12);
        }

        // Forty metres on along the view, over no ground, casting but not itself drawn.
        add_mesh(w, box, lit({1, 1, 1, 1}), {0, 1.5f, -40})->cast_shadow = eng::ShadowCasting::ShadowsOnly;
        renderer_->renderer().reset_counters();
        draw();
        EXPECT_EQ(renderer_->renderer().counters().shadow_draw_calls, alone.shadow_draw_calls);
        EXPECT_EQ(renderer_->renderer().counters().shadow_primitives, alone.shadow_primitives);
    }
}

// A round primitive seen small is drawn with fewer segments, never so few that its outline
// strays half a pixel from the full one; a box has nothing to thin out; a copy follows a
// change of size.
TEST(LevelOfDetail, RoundPrimitivesThinOutOnlyAsFarAsTheirOutlineAllows) {
    auto sphere = std::make_shared<eng::SphereMesh>(0.5f, 1.0f, 64, 32);
    struct Case {
        float radius_px;
        bool coarser;
    };
    for (const Case& c : {Case{1000, false}, Case{400, false}, Case{100, true}, Case{20, true}, Case{2, true}}) {
        SCOPED_TRACE(c.radius_px);
        const eng::Mesh& lod = sphere->level_of_detail(c.radius_px);
        EXPECT_EQ(&lod != sphere.get(), c.coarser);
        const auto* s = dynamic_cast<const eng::SphereMesh*>(&lod);
        ASSERT_NE(s, nullptr);
        if (c.coarser) {
            const float error = c.radius_px * (1.0f - std::cos(3.14159265f / float(s->radial_segments())));
            EXPECT_LE(error, 0.5f);
        }
        EXPECT_FLOAT_EQ(s->radius(), 0.5f);
        EXPECT_EQ(lod.surface_material(0), sphere->surface_material(0));
    }
    EXPECT_LT(sphere->level_of_detail(2).surface_arrays(0).triangle_count(),
              sphere->surface_arrays(0).triangle_count() / 16);

    auto box = std::make_shared<eng::BoxMesh>();
    EXPECT_EQ(&box->level_of_detail(1.0f), box.get());

    sphere->set_radius(2.0f);
    const auto* after = dynamic_cast<const eng::SphereMesh*>(&sphere->level_of_detail(20));
    ASSERT_NE(after, nullptr);
    EXPECT_FLOAT_EQ(after->radius(), 2.0f);
    EXPECT_FLOAT_EQ(after->aabb().size.x, 4.0f);
}

// A merged cell rebuilt (a member came, went or moved) bakes into the room of its earlier
// bakes: whatever a view asks for afterwards is the new members' geometry, never a bake
// kept from before, even when the view picks exactly what it picked then.
TEST(MergedMesh, ARebuiltCellNeverShowsABakeOfItsFormerMembers) {
    auto box = std::make_shared<eng::BoxMesh>(glm::vec3(1.0f));
    const int64_t box_triangles = int64_t(box->surface_arrays(0).triangle_count());
    auto member = [&](float x) {
        const glm::mat4 world = glm::translate(glm::mat4(1.0f), glm::vec3(x, 0.0f, 0.0f));
        return eng::MergedMesh::Member{box.get(), 0, world, glm::vec4(1.0f), false, 0.87f,
                                       box->aabb().transformed(world)};
    };
    eng::MergedMesh merged;
    const std::vector<const eng::Mesh*> second_only{nullptr, box.get()};
    struct Case {
        std::vector<float> at;  ///< the members' places along x
        float second_x;         ///< where the second member's bake stands (NaN: none)
    };
    const float none = std::nanf("");
    for (const Case& c : {Case{{0.0f, 10.0f}, 10.0f}, Case{{0.0f, 20.0f}, 20.0f}, Case{{5.0f}, none},
                          Case{{-3.0f, 30.0f}, 30.0f}, Case{{0.0f, 20.0f}, 20.0f}}) {
        SCOPED_TRACE(c.at.back());
        std::vector<eng::MergedMesh::Member> members;
        for (float x : c.at) members.push_back(member(x));
        merged.set_members(members, true, nullptr);
        // The whole cell: every member where it is now, and nothing else.
        EXPECT_EQ(int64_t(merged.surface_arrays(0).triangle_count()), box_triangles * int64_t(c.at.size()));
        EXPECT_FLOAT_EQ(merged.aabb().position.x, c.at.front() - 0.5f);
        EXPECT_FLOAT_EQ(merged.aabb().end().x, c.at.back() + 0.5f);
        EXPECT_EQ(merged.surface_arrays(0).colors.size(), merged.surface_arrays(0).positions.size());
        if (std::isnan(c.second_x)) {
            EXPECT_EQ(&merged.level_for({box.get()}), &merged) << "every member at full detail is the cell itself";
            continue;
        }
        // A view that leaves the first member out: the second alone, where it stands now.
        const eng::Mesh& view = merged.level_for(second_only);
        ASSERT_NE(&view, &merged);
        EXPECT_EQ(int64_t(view.surface_arrays(0).triangle_count()), box_triangles);
        EXPECT_FLOAT_EQ(view.aabb().center().x, c.second_x);
        EXPECT_EQ(&merged.level_for(second_only), &view) << "the same picks again reuse the bake";
    }
}

// A long row of one sphere receding from the camera: the batch splits where its far part
// can draw coarser, so it costs a few calls and far fewer triangles than at full detail.
TEST_F(BatchingTest, ALongBatchDrawsItsFarPartCoarser) {
    eng::Node3D* w = make_world({0, 0, 1}, {0, 0, -10});
    auto sphere = std::make_shared<eng::SphereMesh>(0.5f, 1.0f, 64, 32);
    auto material = lit({0.9f, 0.9f, 0.9f, 1});
    for (int i = 0; i < 40; ++i) add_mesh(w, sphere, material, {0.3f * float(i % 3) - 0.3f, 0, -float(i) * 3.0f});
    const Both b = draw_both();
    // Drawn one by one, each sphere takes the level it needs; the batch comes close to that
    // (the nearest sphere's level for all forty would be over ten times as many).
    EXPECT_LT(b.on_counts.primitives, 2 * b.off_counts.primitives);
    EXPECT_LE(b.on_counts.draw_calls, 1 + 4);
    EXPECT_LT(differing(b.on, b.off), W * H / 200);
}

// The same row in the sun: its shadows share calls too, and the far casters' shadows draw
// coarser rather than all at the nearest one's detail.
TEST_F(BatchingTest, ALongRowOfShadowCastersDrawsItsFarShadowsCoarser) {
    eng::Node3D* w = make_world({0, 2, 1}, {0, 0, -10});
    add_sun(w, {-1.2f, 0.3f, 0});
    add_mesh(w, std::make_shared<eng::PlaneMesh>(glm::vec2(20.0f, 140.0f)), lit({0.8f, 0.8f, 0.7f, 1}), {0, -1.0f, -60});
    // Balls large enough that the near ones' shadows need more than the coarsest outline.
    auto sphere = std::make_shared<eng::SphereMesh>(1.0f, 2.0f, 64, 32);
    auto material = lit({0.9f, 0.9f, 0.9f, 1});
    for (int i = 0; i < 40; ++i) add_mesh(w, sphere, material, {0.3f * float(i % 3) - 0.3f, 0, -float(i) * 3.0f});
    renderer_->renderer().set_limits({2.0f, 1, 1024});  // one cascade
    const Both b = draw_both();
    const int64_t nearest_level = sphere->level_of_detail(1e6f).surface_arrays(0).triangle_count();
    EXPECT_LT(b.on_counts.shadow_primitives, 2 * b.off_counts.shadow_primitives);
    EXPECT_LT(b.on_counts.shadow_primitives, 40 * nearest_level / 2);
    EXPECT_GE(b.on_counts.shadow_draw_calls, 1 + 2) << "the row's shadows should split by detail";
    EXPECT_LE(b.on_counts.shadow_draw_calls, 1 + 4);
    EXPECT_LT(differing(b.on, b.off), W * H / 200);
}

// A burst of particles drawn as spheres takes the detail its largest particle on screen
// needs, as a lone sphere would: far off it draws coarse (a spell's burst of fine spheres
// once cost over 100k triangles a frame wherever it was seen), near it draws finer, and it
// shows in both.
TEST_F(BatchingTest, ParticlesDrawAtTheDetailTheirLargestOneNeeds) {
    auto sphere = std::make_shared<eng::SphereMesh>(1.0f, 2.0f, 64, 32);
    const int64_t full = sphere->surface_arrays(0).triangle_count();
    constexpr int AMOUNT = 20;
    int64_t drawn[2] = {};
    for (int far = 0; far < 2; ++far) {
        eng::Node3D* w = make_world({0, 0, 0}, {0, 0, -1});
        auto* burst = w->make_child<eng::CPUParticles3D>();
        burst->mesh = sphere;
        burst->amount = AMOUNT;
        burst->explosiveness = 1.0f;
        burst->lifetime = 10.0f;
        burst->gravity = glm::vec3(0.0f);
        burst->emission_box_extents = glm::vec3(2.0f, 1.0f, 0.5f);
        burst->set_position({0, 0, far ? -40.0f : -8.0f});
        burst->simulate(0.01);
        ASSERT_EQ(burst->alive_count(), AMOUNT);
        renderer_->renderer().reset_counters();
        draw();
        drawn[far] = renderer_->renderer().counters().primitives;
        EXPECT_GT(lit_pixels(pixels_), 0) << (far ? "far" : "near") << " burst";
    }
    EXPECT_LT(drawn[1], AMOUNT * full / 4) << "far off, the burst draws coarse";
    EXPECT_GT(drawn[0], drawn[1]) << "near, it draws finer";
}

// Something far enough away to cover less than a pixel is left out; a larger one nearer stays.
TEST_F(BatchingTest, ThingsSmallerThanAPixelAreLeftOut) {
    eng::Node3D* w = make_world({0, 0, 0}, {0, 0, -1});
    auto speck = std::make_shared<eng::BoxMesh>(glm::vec3(0.01f));
    auto material = lit({1, 1, 1, 1});
    material->unshaded = true;
    add_mesh(w, speck, material, {0, 0, -200});
    draw();
    EXPECT_EQ(renderer_->renderer().counters().objects, 0);
    add_mesh(w, std::make_shared<eng::BoxMesh>(glm::vec3(4.0f)), material, {0, 0, -50});
    renderer_->renderer().reset_counters();
    draw();
    EXPECT_EQ(renderer_->renderer().counters().objects, 1);
    EXPECT_GT(lit_pixels(pixels_), 0);
}

// Props that stay put are merged per cell of ground once they have settled: one colour draw
// per material kind and one shadow draw per cell, whatever their colours, and the picture is
// the one of drawing each on its own. A prop that moves, hides or is freed leaves its cell's
// merged mesh at once and shows where it now is; settled again, it joins again.
TEST_F(BatchingTest, PropsThatStayPutDrawMergedAndAMemberThatMovesShowsWhereItIs) {
    const glm::vec3 mid(12, 0, 12);  // the middle of one cell
    eng::Node3D* w = make_world(mid + glm::vec3(0, 9, 12), mid);
    env_->environment.ambient_energy = 0.3f;
    add_sun(w, {-1.1f, 0.5f, 0});
    // Larger than a cell: the ground draws on its own.
    add_mesh(w, std::make_shared<eng::PlaneMesh>(glm::vec2(40.0f)), lit({0.8f, 0.8f, 0.7f, 1}), mid);
    auto box = std::make_shared<eng::BoxMesh>(glm::vec3(0.8f));
    std::vector<eng::MeshInstance3D*> props;
    for (int i = 0; i < 12; ++i) {
        const glm::vec4 colour(0.2f + 0.06f * float(i), 0.9f - 0.05f * float(i), 0.3f + float(i % 3) * 0.2f, 1);
        props.push_back(add_mesh(w, box, lit(colour), mid + glm::vec3(float(i % 6) * 1.6f - 4.0f, 0.4f, float(i / 6) * 1.8f - 2.0f)));
    }
    // Another kind of material (shinier): a merged mesh of its own.
    auto ball = std::make_shared<eng::SphereMesh>(0.4f, 0.8f, 12, 6);
    for (int i = 0; i < 2; ++i) {
        auto shiny = lit({0.9f, 0.5f + 0.3f * float(i), 0.2f, 1});
        shiny->roughness = 0.3f;
        add_mesh(w, ball, shiny, mid + glm::vec3(float(i) * 3.0f - 1.5f, 0.4f, 2.5f));
    }
    renderer_->renderer().set_limits({2.0f, 1, 1024});  // one cascade
    auto settle = [&] {
        for (int i = 0; i < eng::StaticBatches::SETTLE_FRAMES; ++i) draw();
    };
    auto colour_calls = [](const eng::RenderCounters& c) { return c.draw_calls - c.shadow_draw_calls - 1; };

    settle();
    const Both merged = draw_both();
    EXPECT_LT(differing(merged.on, merged.off), W * H / 200) << "merging changed the picture";
    EXPECT_GT(lit_pixels(merged.on), W * H / 2);
    // Ground, the boxes' kind, the balls' kind; shadows: ground and the cell.
    EXPECT_EQ(colour_calls(merged.on_counts), 3);
    EXPECT_EQ(merged.on_counts.shadow_draw_calls, 2);
    EXPECT_EQ(colour_calls(merged.off_counts), 15);

    // One box walks off to the front, one hides, one is freed: at once each is where it is now.
    props[3]->set_position(mid + glm::vec3(0.5f, 0.4f, 5.0f));
    props[7]->set_visible(false);
    w->remove_child(props[10]).reset();
    const Both changed = draw_both();
    EXPECT_LT(differing(changed.on, changed.off), W * H / 200) << "a changed member is not where it is";
    EXPECT_GT(differing(changed.on, merged.on), 40) << "the change should show";
    EXPECT_EQ(colour_calls(changed.on_counts), 3 + 1) << "the moved box draws on its own";
    EXPECT_EQ(changed.on_counts.shadow_draw_calls, 2 + 1);

    // Settled where it now stands (twice as long, since it has moved), the moved box joins
    // its cell again.
    settle();
    const Both waiting = draw_both();
    EXPECT_EQ(colour_calls(waiting.on_counts), 3 + 1) << "one move doubles the wait";
    settle();
    const Both again = draw_both();
    EXPECT_LT(differing(again.on, again.off), W * H / 200);
    EXPECT_LT(differing(again.on, changed.on), W * H / 200);
    EXPECT_EQ(colour_calls(again.on_counts), 3);
    EXPECT_EQ(again.on_counts.shadow_draw_calls, 2);
}

// A prop alone in its cell walks into the next one: the cell it left draws nothing (no ghost
// where it stood), the one it settles in draws it where it is, and when it comes back the
// first cell, kept for it, shows it there and nowhere else.
TEST_F(BatchingTest, ACellLeftEmptyDrawsNothingAndShowsItsNextMemberWhereItIs) {
    const glm::vec3 mid(12, 0, 12);
    eng::Node3D* w = make_world(mid + glm::vec3(0, 9, 12), mid + glm::vec3(0, 0, -6));
    // Larger than a cell: the ground draws on its own.
    add_mesh(w, std::make_shared<eng::PlaneMesh>(glm::vec2(60.0f)), lit({0.8f, 0.8f, 0.7f, 1}), mid);
    eng::MeshInstance3D* prop =
        add_mesh(w, std::make_shared<eng::BoxMesh>(glm::vec3(3.0f)), lit({0.9f, 0.2f, 0.2f, 1}), mid + glm::vec3(0, 1.5f, 0));
    auto colour_calls = [](const eng::RenderCounters& c) { return c.draw_calls - c.shadow_draw_calls - 1; };
    // Each move doubles the wait before it merges again.
    auto settle = [&](int moves) {
        for (int i = 0; i < eng::StaticBatches::SETTLE_FRAMES << moves; ++i) draw();
    };
    const glm::vec3 places[] = {mid + glm::vec3(0, 1.5f, 0), mid + glm::vec3(0, 1.5f, -14.0f), mid + glm::vec3(0, 1.5f, 0)};
    std::vector<uint8_t> before;
    for (int moves = 0; moves < 3; ++moves) {
        SCOPED_TRACE(moves);
        prop->set_position(places[moves]);
        if (moves > 0) {
            const Both moved = draw_both();
            EXPECT_LT(differing(moved.on, moved.off), W * H / 400) << "the prop shows where it stood or not where it is";
            EXPECT_GT(differing(moved.on, before), 40) << "the move should show";
        }
        settle(moves);
        const Both merged = draw_both();
        EXPECT_EQ(colour_calls(merged.on_counts), 2) << "the ground and the prop's cell";
        EXPECT_LT(differing(merged.on, merged.off), W * H / 400);
        before = merged.on;
    }
}

// A merged cell seen far off draws its round members as coarse as each would draw on its own.
TEST_F(BatchingTest, AFarMergedCellDrawsItsRoundMembersCoarser) {
    const glm::vec3 mid(12, 0, -60);
    eng::Node3D* w = make_world({12, 4, 10}, mid);
    auto ball = std::make_shared<eng::SphereMesh>(0.5f, 1.0f, 48, 24);
    for (int i = 0; i < 16; ++i)
        add_mesh(w, ball, lit({0.3f + 0.04f * float(i), 0.8f, 0.5f, 1}),
                 mid + glm::vec3(float(i % 4) * 2.0f - 3.0f, 0.5f, float(i / 4) * 2.0f - 3.0f));
    for (int i = 0; i < eng::StaticBatches::SETTLE_FRAMES; ++i) draw();
    const Both b = draw_both();
    EXPECT_EQ(b.on_counts.draw_calls, 1 + 1) << "one merged mesh and the composite";
    EXPECT_LT(b.on_counts.primitives, 2 * b.off_counts.primitives);
    EXPECT_LT(b.on_counts.primitives, 16 * ball->surface_arrays(0).triangle_count() / 4);
    EXPECT_LT(differing(b.on, b.off), W * H / 200);
}

// A merged cell reaching from the camera into the distance: each member takes the detail its
// own distance needs, as it would drawn on its own, not the detail of the cell's nearest
// corner; and the cell's far specks, too small to see, are left out.
TEST_F(BatchingTest, AMergedCellSizesEachMemberByItsOwnDistance) {
    eng::Node3D* w = make_world({12, 1.0f, 23.8f}, {12, 0.5f, 0});
    auto ball = std::make_shared<eng::SphereMesh>(0.5f, 1.0f, 48, 24);
    auto speck = std::make_shared<eng::SphereMesh>(0.004f, 0.008f, 48, 24);
    for (int i = 0; i < 12; ++i) {
        const float z = 23.0f - float(i) * 2.0f;
        add_mesh(w, ball, lit({0.3f + 0.05f * float(i), 0.8f, 0.5f, 1}), {12.0f + (i % 2 ? 1.2f : -1.2f), 0.5f, z});
        add_mesh(w, speck, lit({0.9f, 0.2f, 0.2f, 1}), {12.5f, 0.2f, z - 1.0f});
    }
    for (int i = 0; i < eng::StaticBatches::SETTLE_FRAMES; ++i) draw();
    const Both b = draw_both();
    const int64_t full = ball->surface_arrays(0).triangle_count();
    EXPECT_EQ(b.on_counts.draw_calls, 1 + 1) << "one merged mesh and the composite";
    EXPECT_LT(b.off_counts.primitives, 12 * full / 2) << "the far balls alone draw coarser";
    EXPECT_LE(b.on_counts.primitives, b.off_counts.primitives + full / 4);
    EXPECT_LT(differing(b.on, b.off), W * H / 200);
}

}  // namespace

// A decor holder's instances that stay put join the cell they stand in, with the props
// there: one colour draw for all of them. A see-through holder keeps its own colour draw
// but leaves its shadows to the cell. An instance scaled to nothing (as the obstacle fading
// hides one) is gone from the picture at once; put back, it shows at once, drawn by its
// holder until it has settled again.
TEST_F(BatchingTest, AHoldersInstancesJoinTheirCellAndAHiddenOneLeavesItAtOnce) {
    const glm::vec3 mid(12, 0, 12);
    eng::Node3D* w = make_world(mid + glm::vec3(0, 6, 8), mid);
    env_->environment.ambient_energy = 0.3f;
    add_sun(w, {-1.1f, 0.5f, 0});
    add_mesh(w, std::make_shared<eng::PlaneMesh>(glm::vec2(40.0f)), lit({0.8f, 0.8f, 0.7f, 1}), mid);
    auto box = std::make_shared<eng::BoxMesh>(glm::vec3(1.0f));
    auto* decor = w->make_child<eng::MultiMeshInstance3D>();
    decor->multimesh = std::make_shared<eng::MultiMesh>();
    decor->multimesh->mesh = box;
    decor->material_override = lit({0.3f, 0.7f, 0.9f, 1});
    decor->multimesh->set_instance_count(8);
    std::vector<glm::mat4> places;
    for (int i = 0; i < 8; ++i) {
        places.push_back(glm::translate(glm::mat4(1.0f), mid + glm::vec3(float(i % 4) * 1.8f - 2.7f, 0.5f,
                                                                          float(i / 4) * 2.0f - 1.0f)));
        decor->multimesh->set_instance_transform(i, places.back());
    }
    for (int i = 0; i < 3; ++i)
        add_mesh(w, box, lit({0.9f, 0.3f + 0.2f * float(i), 0.2f, 1}), mid + glm::vec3(i ? 5.5f : -5.5f, 0.5f, float(i) * 2.0f - 2.0f));
    auto* glass = w->make_child<eng::MultiMeshInstance3D>();
    glass->multimesh = std::make_shared<eng::MultiMesh>();
    glass->multimesh->mesh = std::make_shared<eng::SphereMesh>(0.4f, 0.8f, 12, 6);
    glass->material_override = lit({1, 1, 1, 0.5f});
    glass->multimesh->set_instance_count(3);
    for (int i = 0; i < 3; ++i)
        glass->multimesh->set_instance_transform(
            i, glm::translate(glm::mat4(1.0f), mid + glm::vec3(float(i) * 2.0f - 2.0f, 0.5f, -3.0f)));
    renderer_->renderer().set_limits({2.0f, 1, 1024});  // one cascade
    auto settle = [&] {
        for (int i = 0; i < eng::StaticBatches::SETTLE_FRAMES; ++i) draw();
    };
    auto colour_calls = [](const eng::RenderCounters& c) { return c.draw_calls - c.shadow_draw_calls - 1; };

    const Both fresh = draw_both();
    settle();
    const Both merged = draw_both();
    EXPECT_LT(differing(merged.on, merged.off), W * H / 200) << "merging changed the picture";
    EXPECT_LT(differing(merged.on, fresh.on), W * H / 200);
    // Ground, the cell (holder and props), the see-through holder; shadows: ground and the cell.
    EXPECT_EQ(colour_calls(merged.on_counts), 3);
    EXPECT_EQ(merged.on_counts.shadow_draw_calls, 2);

    glm::mat4 nothing(0.0f);
    nothing[3][3] = 1.0f;
    decor->multimesh->set_instance_transform(5, nothing);
    const Both hidden = draw_both();
    EXPECT_LT(differing(hidden.on, hidden.off), W * H / 200) << "the hidden instance still shows";
    EXPECT_GT(differing(hidden.on, merged.on), 15) << "hiding should show";
    EXPECT_EQ(colour_calls(hidden.on_counts), 3);

    decor->multimesh->set_instance_transform(5, places[5]);
    const Both back = draw_both();
    EXPECT_LT(differing(back.on, merged.on), W * H / 200) << "the instance put back does not show";
    EXPECT_EQ(colour_calls(back.on_counts), 3 + 1) << "its holder draws it until it settles";
    EXPECT_EQ(back.on_counts.shadow_draw_calls, 2 + 1);
    settle();
    const Both again = draw_both();
    EXPECT_LT(differing(again.on, merged.on), W * H / 200);
    EXPECT_EQ(colour_calls(again.on_counts), 3);
    EXPECT_EQ(again.on_counts.shadow_draw_calls, 2);
}

// A tier may let round outlines stray further than half a pixel: the same spheres and
// cylinders, lone, in a holder and (once they have stood still) merged, then draw with
// fewer triangles, each one still drawn and where it was, the picture differing only along
// outlines. A figure out of range draws exactly as the default does.
TEST_F(BatchingTest, AWiderOutlineDrawsRoundThingsCoarserAndLeavesNoneOut) {
    eng::Node3D* w = make_world({0, 1, 4}, {0, 0, -20});
    add_sun(w, {-1.1f, 0.5f, 0});
    add_mesh(w, std::make_shared<eng::PlaneMesh>(glm::vec2(20.0f, 140.0f)), lit({0.8f, 0.8f, 0.7f, 1}), {0, -1.0f, -60});
    auto sphere = std::make_shared<eng::SphereMesh>(1.0f, 2.0f, 64, 32);
    auto material = lit({0.9f, 0.4f, 0.3f, 1});
    for (int i = 0; i < 16; ++i) add_mesh(w, sphere, material, {2.4f * float(i % 2) - 1.2f, 0, -3.0f - float(i) * 4.0f});
    auto* holder = w->make_child<eng::MultiMeshInstance3D>();
    holder->multimesh = std::make_shared<eng::MultiMesh>();
    holder->multimesh->mesh = std::make_shared<eng::CylinderMesh>(0.6f, 0.6f, 2.0f, 48);
    holder->material_override = lit({0.2f, 0.7f, 0.3f, 1});
    holder->multimesh->set_instance_count(12);
    for (int i = 0; i < 12; ++i)
        holder->multimesh->set_instance_transform(i, glm::translate(glm::mat4(1.0f), glm::vec3(3.5f * float(i % 2 * 2 - 1), 0, -2.0f - float(i) * 5.0f)));

    // The first frame (lone spheres, the holder's instances) and one after everything has
    // merged into cells.
    struct Drawn {
        std::vector<uint8_t> pixels[2];
        eng::RenderCounters counts[2];
    };
    auto draw_with = [&](float outline) {
        renderer_ = std::make_unique<eng::TreeRenderer>();  // nothing merged yet
        eng::RenderLimits limits;
        limits.outline_pixels = outline;
        renderer_->renderer().set_limits(limits);
        Drawn d;
        for (int frame = 0; frame <= eng::StaticBatches::SETTLE_FRAMES + 2; ++frame) {
            renderer_->renderer().reset_counters();
            draw();
            const int at = frame == 0 ? 0 : frame == eng::StaticBatches::SETTLE_FRAMES + 2 ? 1 : -1;
            if (at < 0) continue;
            d.pixels[at] = pixels_;
            d.counts[at] = renderer_->renderer().counters();
        }
        return d;
    };
    const Drawn fine = draw_with(0.5f);
    EXPECT_GT(lit_pixels(fine.pixels[0]), W * H / 3);
    struct Case {
        float outline;
        bool coarser;
    };
    const Drawn* coarser_before = nullptr;
    std::vector<Drawn> kept;
    kept.reserve(6);
    for (const Case& c : {Case{0.0f, false}, Case{-2.0f, false}, Case{std::nanf(""), false}, Case{100.0f, false},
                          Case{1.5f, true}, Case{3.0f, true}}) {
        SCOPED_TRACE(c.outline);
        const Drawn& d = kept.emplace_back(draw_with(c.outline));
        for (int at = 0; at < 2; ++at) {
            SCOPED_TRACE(at == 0 ? "first frame" : "merged");
            EXPECT_EQ(d.counts[at].objects, fine.counts[at].objects) << "nothing left out";
            EXPECT_EQ(d.counts[at].shadow_primitives, fine.counts[at].shadow_primitives) << "shadows keep their own figure";
            if (!c.coarser) {
                EXPECT_EQ(d.counts[at].primitives, fine.counts[at].primitives);
                EXPECT_EQ(differing(d.pixels[at], fine.pixels[at]), 0);
                continue;
            }
            const int64_t colour = d.counts[at].primitives - d.counts[at].shadow_primitives;
            const int64_t fine_colour = fine.counts[at].primitives - fine.counts[at].shadow_primitives;
            EXPECT_LT(colour, fine_colour * 4 / 5);
            if (coarser_before) {
                EXPECT_LE(colour, coarser_before->counts[at].primitives - coarser_before->counts[at].shadow_primitives);
            }
            EXPECT_LT(differing(d.pixels[at], fine.pixels[at]), W * H / 25) << "only outlines move";
        }
        if (c.coarser) coarser_before = &d;
    }
}
