// What is made again or first drawn in a fight keeps to the room made for it: a primitive
// whose levels were made ahead, a merged cell rebuilt while its views keep picking, and the
// label atlas filling a page or opening the next ask the heap for nothing.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/label_atlas.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/static_batches.h"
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

}  // namespace
