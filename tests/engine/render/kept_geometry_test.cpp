// What is made again or first drawn in a fight keeps to the room made for it: a primitive
// whose levels were made ahead, a merged cell rebuilt while its views keep picking, the
// label atlas filling a page, opening the next or taking a picture larger than any before,
// and a view turned to where most of its things are ask the heap for nothing.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/label_atlas.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/shared_parts.h"
#include "engine/render/static_batches.h"
#include "label_page_texels.h"
#include "render_fixture.h"
#include "support/counted_new.h"

using testing_support::t_news;

namespace {

constexpr float RADII[] = {0.5f, 3.0f, 12.0f, 40.0f, 150.0f, 600.0f, 1e5f};

/// Triangles of the level drawn at each of RADII, with every level's arrays read.
std::vector<size_t> triangles_by_radius(const eng::PrimitiveMesh& mesh) {
    std::vector<size_t> out;
    out.reserve(std::size(RADII));
    for (float r : RADII) out.push_back(mesh.level_of_detail(r).surface_arrays(0).triangle_count());
    return out;
}

TEST(KeptGeometry, APrimitiveWithItsLevelsMadeAheadDrawsAtAnyDistanceWithoutAllocating) {
    struct Case {
        const char* name;
        std::shared_ptr<eng::PrimitiveMesh> (*make)();
    };
    const Case cases[] = {
        {"sphere", [] { return std::shared_ptr<eng::PrimitiveMesh>(std::make_shared<eng::SphereMesh>(1.3f, 2.4f, 24, 12)); }},
        {"disc", [] { return std::shared_ptr<eng::PrimitiveMesh>(std::make_shared<eng::CylinderMesh>(1.0f, 1.0f, 0.06f)); }},
        {"capsule", [] { return std::shared_ptr<eng::PrimitiveMesh>(std::make_shared<eng::CapsuleMesh>()); }},
        {"ring", [] { return std::shared_ptr<eng::PrimitiveMesh>(std::make_shared<eng::TorusMesh>()); }},
        {"box", [] { return std::shared_ptr<eng::PrimitiveMesh>(std::make_shared<eng::BoxMesh>()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ahead = c.make();
        ahead->make_levels();
        std::vector<size_t> drawn;
        drawn.reserve(std::size(RADII));
        const int64_t before = t_news;
        for (float r : RADII) drawn.push_back(ahead->level_of_detail(r).surface_arrays(0).triangle_count());
        EXPECT_EQ(t_news - before, 0);
        // The same levels as one made as it is drawn, finest near and coarsest far.
        const auto lazy = c.make();
        EXPECT_EQ(drawn, triangles_by_radius(*lazy));
        EXPECT_GE(drawn.back(), drawn.front());
    }
}

// A character's parts (eyes, hands, a head) become shared unit shapes when its model is
// built; the first time one is seen small, in the middle of a fight, its coarser levels are
// there already.
TEST(KeptGeometry, ASharedPartHasItsLevelsFromTheModelsBuild) {
    eng::clear_shared_parts();
    eng::ModelData model;
    eng::ModelNode& pupil = model.nodes.emplace_back();
    pupil.name = "Pupil";
    pupil.mesh = std::make_shared<eng::SphereMesh>(0.013f, 0.026f, 12, 6);
    eng::share_part_meshes(model);
    const eng::Mesh& shared = *model.nodes[0].mesh;
    const int64_t before = t_news;
    size_t coarsest = SIZE_MAX;
    for (float r : RADII)
        coarsest = std::min(coarsest, shared.level_of_detail(r).lean_level().surface_arrays(0).triangle_count());
    EXPECT_EQ(t_news - before, 0);
    EXPECT_LT(coarsest, shared.surface_arrays(0).triangle_count()) << "a coarser level was drawn";
    eng::clear_shared_parts();
}

TEST(KeptGeometry, AMergedCellRebuiltUnderItsViewsBakesIntoTheRoomItHeld) {
    auto box = std::make_shared<eng::BoxMesh>(glm::vec3(1.0f));
    const size_t box_triangles = box->surface_arrays(0).triangle_count();
    auto member = [&](float x) {
        const glm::mat4 world = glm::translate(glm::mat4(1.0f), glm::vec3(x, 0.0f, 0.0f));
        return eng::MergedMesh::Member{box.get(), 0, world, glm::vec4(1.0f), false, 0.87f,
                                       box->aabb().transformed(world)};
    };
    // Two views (the camera and a shadow cascade) that each leave a different member out.
    const std::vector<const eng::Mesh*> camera{nullptr, box.get(), box.get()};
    const std::vector<const eng::Mesh*> shadow{box.get(), box.get(), nullptr};
    eng::MergedMesh merged;
    std::vector<eng::MergedMesh::Member> members;
    members.reserve(3);
    // What a draw does with a view's geometry: bakes it, uploads it, lets go of the CPU copy.
    auto draw = [](const eng::Mesh& view) {
        const size_t triangles = view.surface_arrays(0).triangle_count();
        view.arrays_uploaded(0);
        return triangles;
    };
    // A monster stopping and going again moves the middle member back and forth: the first
    // rounds make the bakes' room, every later one reuses it.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const float middle = round % 2 ? 4.0f : 6.0f;
        members.clear();
        for (float x : {0.0f, middle, 10.0f}) members.push_back(member(x));
        const int64_t before = t_news;
        merged.set_members(members, true, nullptr);
        const eng::Mesh& seen = merged.level_for(camera);
        const eng::Mesh& cast = merged.level_for(shadow);
        const size_t seen_triangles = draw(seen), cast_triangles = draw(cast);
        if (round >= 2) {
            EXPECT_EQ(t_news - before, 0);
        }
        // Each bake shows the members where they stand now, and neither keeps its arrays.
        ASSERT_NE(&seen, &merged);
        ASSERT_NE(&cast, &seen);
        EXPECT_EQ(seen_triangles, 2 * box_triangles);
        EXPECT_EQ(cast_triangles, 2 * box_triangles);
        EXPECT_FALSE(seen.holds_arrays(0) || cast.holds_arrays(0));
        EXPECT_FLOAT_EQ(seen.aabb().position.x, middle - 0.5f);
        EXPECT_FLOAT_EQ(cast.aabb().end().x, middle + 0.5f);
        EXPECT_EQ(merged.surface_triangle_count(0), 3 * box_triangles);
    }
}

// Floating numbers come and go in a fight: blocks of a few sizes taken and given back until
// the page is full, the gaps between them spans of the shelves' free lists.
TEST(KeptGeometry, APackerChurnedUpToAFullPageAllocatesNothing) {
    eng::ShelfPacker packer(eng::LabelAtlasPage::SIZE, eng::LabelAtlasPage::SIZE);
    std::mt19937 rng(3);
    std::vector<eng::ShelfPacker::Place> held;
    held.reserve(4096);
    int refused = 0;
    const int64_t before = t_news;
    for (int step = 0; step < 20000; ++step) {
        if (!held.empty() && rng() % 100 < 40) {
            const size_t k = rng() % held.size();
            packer.remove(held[k]);
            held[k] = held.back();
            held.pop_back();
            continue;
        }
        const eng::ShelfPacker::Place p = packer.insert(16 * int(2 + rng() % 8), 16 * int(2 + rng() % 2));
        if (p.empty()) {
            ++refused;
        } else {
            held.push_back(p);
        }
    }
    EXPECT_EQ(t_news - before, 0);
    EXPECT_GT(refused, 0) << "the page was full at times";
}

TEST(KeptGeometry, ALabelPageOpenedLateHasItsMaterialsMade) {
    eng::LabelAtlas atlas;
    std::vector<uint8_t> px(size_t(300) * 200 * 4);
    std::vector<eng::LabelAtlas::Cell> cells(30);
    for (size_t i = 0; i < cells.size(); ++i) {
        px.assign(px.size(), uint8_t(100 + i));  // pictures of their own: equal ones share a spot
        ASSERT_TRUE(atlas.store(cells[i], px.data(), 300, 200));
    }
    ASSERT_GT(atlas.page_count(), 1) << "the pictures opened a second page";
    const int64_t before = t_news;
    for (int page = 0; page < atlas.page_count(); ++page)
        for (int flags = 0; flags < 8; ++flags) {
            const eng::StandardMaterial& m = atlas.material(page, flags & 1, flags & 2, flags & 4);
            EXPECT_EQ(m.albedo_texture, atlas.page(page));
            EXPECT_EQ(m.unshaded, !(flags & 1));
            EXPECT_EQ(m.no_depth_test, bool(flags & 4));
        }
    EXPECT_EQ(t_news - before, 0);
}

// Pictures of growing size up to the largest block, each in rows of 16-texel bands of one
// colour (the block's row r in band r / 16, its repeated top row included): every level of
// a block up to the fourth then holds exactly the band of its rows, so a strip put at the
// wrong rows or a level made from the wrong strip shows as a wrong band.
TEST_F(RenderTest, LabelPicturesLargerThanAnyBeforeGoUpAsWrittenWithoutAllocating) {
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{64, 40}, {200, 120}, {300, 400}, {480, 500}};
    std::vector<std::vector<uint8_t>> pictures;
    for (const Size& s : sizes) pictures.push_back(banded_picture(s.w, s.h));
    eng::LabelAtlas atlas;
    std::vector<eng::LabelAtlas::Cell> cells(std::size(sizes) + 1);
    const std::vector<uint8_t> first(size_t(8) * 8 * 4, 200);
    ASSERT_TRUE(atlas.store(cells.back(), first.data(), 8, 8));  // opens the pages, a small picture

    const int64_t before = t_news;
    for (size_t i = 0; i < std::size(sizes); ++i)
        ASSERT_TRUE(atlas.store(cells[i], pictures[i].data(), sizes[i].w, sizes[i].h));
    EXPECT_EQ(t_news - before, 0);

    for (size_t i = 0; i < std::size(sizes); ++i)
        for (int level : {0, 3, 4}) {
            SCOPED_TRACE(testing::Message() << sizes[i].w << "x" << sizes[i].h << " level " << level);
            EXPECT_EQ(wrong_band_texels(atlas, cells[i], sizes[i].h, level), 0);
        }
}

// A camera turned from two boxes to a crowd of them: the view's lists (its sorted passes, the
// batches' transforms, the merged cells' per-item lists) had room for all the frame's items
// before they came into view.
TEST_F(RenderTest, AViewTurnedToWhereMostOfItsThingsAreDrawsWithoutAllocating) {
    eng::SceneTree tree;
    auto* cam = tree.root()->make_child<eng::Camera3D>();
    cam->look_at({0, 0, -1});
    auto mesh = std::make_shared<eng::BoxMesh>(glm::vec3(0.5f));
    auto material = eng::StandardMaterial::colored({0.9f, 0.6f, 0.2f, 1.0f});
    material->unshaded = true;
    auto box = [&](glm::vec3 at) {
        auto* m = tree.root()->make_child<eng::MeshInstance3D>();
        m->mesh = mesh;
        m->material_override = material;
        m->set_position(at);
    };
    box({-1, 0, -6}), box({1, 0, -6});
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) box({float(i - 6) * 0.8f, float(j - 6) * 0.6f, 12.0f});

    auto frame = [&] {
        renderer_->gather(tree, {W, H}, target_.framebuffer());
        renderer_->draw(tree, target_.framebuffer(), {W, H});
    };
    for (int i = 0; i < 3; ++i) frame();
    // Pixels of the boxes' own colour.
    auto boxes_seen = [&] {
        const std::vector<uint8_t> px = eng::read_pixels(target_.framebuffer(), {W, H});
        int n = 0;
        for (size_t i = 0; i + 3 < px.size(); i += 4)
            n += std::abs(px[i] - 230) + std::abs(px[i + 1] - 153) + std::abs(px[i + 2] - 51) < 12;
        return n;
    };
    const int seen_before = boxes_seen();
    ASSERT_GT(seen_before, 0);
    cam->look_at({0, 0, 12});
    // Counted: the view gathered and sorted ahead, which is all of the frame's own lists. The
    // draw is not: the GL builds code of its own for a view it has not drawn before.
    int64_t gathered = 0;
    for (int i = 0; i < 3; ++i) {
        const int64_t before = t_news;
        renderer_->gather(tree, {W, H}, target_.framebuffer());
        gathered += t_news - before;
        renderer_->draw(tree, target_.framebuffer(), {W, H});
    }
    EXPECT_EQ(gathered, 0);
    EXPECT_GT(boxes_seen(), 4 * seen_before) << "the crowd is drawn";
}

}  // namespace
