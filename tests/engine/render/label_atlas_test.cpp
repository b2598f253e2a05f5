#include <gtest/gtest.h>

#include <random>

#include "engine/render/label3d.h"
#include "engine/render/label_atlas.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "label_page_texels.h"
#include "render_fixture.h"

namespace {

using Place = eng::ShelfPacker::Place;

bool overlap(const Place& a, const Place& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Thousands of inserts and removes of mixed sizes, checked against every place still held:
// nothing overlaps or leaves the page, and once all is given back the page is empty again.
TEST(ShelfPacker, PlacesNeverOverlapThroughChurnAndAllRoomComesBack) {
    eng::ShelfPacker packer(256, 256);
    std::mt19937 rng(7);
    std::vector<Place> held;
    int refused = 0;
    for (int step = 0; step < 4000; ++step) {
        if (!held.empty() && (rng() % 100 < 45 || held.size() > 60)) {
            const size_t k = rng() % held.size();
            packer.remove(held[k]);
            held.erase(held.begin() + std::ptrdiff_t(k));
            continue;
        }
        const int w = 16 * int(1 + rng() % 6), h = 16 * int(1 + rng() % 4);
        const Place p = packer.insert(w, h);
        if (p.empty()) {
            ++refused;
            continue;
        }
        ASSERT_EQ(p.w, w);
        ASSERT_EQ(p.h, h);
        ASSERT_TRUE(p.x >= 0 && p.y >= 0 && p.x + p.w <= 256 && p.y + p.h <= 256) << p.x << "," << p.y;
        for (const Place& q : held) ASSERT_FALSE(overlap(p, q)) << "step " << step;
        held.push_back(p);
    }
    EXPECT_GT(refused, 0) << "the churn filled the page at times";
    for (const Place& p : held) packer.remove(p);
    EXPECT_TRUE(packer.holds_nothing());
    EXPECT_EQ(packer.used_height(), 0) << "every shelf gave its height back";
    EXPECT_FALSE(packer.insert(256, 256).empty()) << "the whole page is free again";
}

TEST(ShelfPacker, FreedRoomIsUsedAgainAndAFullPageSaysSo) {
    eng::ShelfPacker packer(64, 64);
    const Place a = packer.insert(32, 32), b = packer.insert(32, 32), c = packer.insert(64, 32);
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());
    EXPECT_TRUE(packer.insert(16, 16).empty()) << "the page is full";
    EXPECT_TRUE(packer.insert(65, 16).empty()) << "wider than the page";
    packer.remove(a);
    const Place again = packer.insert(32, 16);
    EXPECT_EQ(again.x, a.x);
    EXPECT_EQ(again.y, a.y) << "the freed block's room is taken again";
    packer.remove(b);
    packer.remove(again);
    const Place wide = packer.insert(64, 32);
    EXPECT_EQ(wide.y, a.y) << "the spans of a shelf join when given back";
}

std::vector<uint8_t> picture(int w, int h, uint8_t shade) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4, shade);
    return px;
}

TEST(LabelAtlas, AChangedPictureKeepsItsBlockWhenItFitsAndMovesWhenItGrows) {
    eng::LabelAtlas atlas;
    eng::LabelAtlas::Cell cell, other;
    ASSERT_TRUE(atlas.store(cell, picture(40, 20, 1).data(), 40, 20));
    const Place first = cell.block;
    EXPECT_EQ(first.x % eng::LabelAtlasPage::MIP_ALIGN, 0);
    EXPECT_GE(first.w, 42) << "a texel of repeated edge each side";
    ASSERT_TRUE(atlas.store(other, picture(40, 20, 2).data(), 40, 20));

    ASSERT_TRUE(atlas.store(cell, picture(36, 18, 3).data(), 36, 18));
    EXPECT_EQ(cell.block.x, first.x) << "a smaller text rewrites the same block";
    EXPECT_EQ(cell.w, 36);
    const glm::vec4 uv = eng::LabelAtlas::uv_rect(cell);
    const float s = float(eng::LabelAtlasPage::SIZE);
    EXPECT_FLOAT_EQ(uv.x * s, float(first.x + 1));
    EXPECT_FLOAT_EQ((uv.z - uv.x) * s, 36.0f);

    ASSERT_TRUE(atlas.store(cell, picture(200, 20, 4).data(), 200, 20));
    EXPECT_FALSE(overlap(cell.block, other.block));
    EXPECT_GE(cell.block.w, 202);

    // Too large for a page's block: the caller keeps a texture of its own.
    EXPECT_FALSE(atlas.store(cell, picture(600, 20, 5).data(), 600, 20));
    EXPECT_FALSE(cell.placed());
    atlas.release(other);
    EXPECT_TRUE(atlas.page(0)->packer.holds_nothing());
}

TEST(LabelAtlas, AFullPageOpensTheNext) {
    eng::LabelAtlas atlas;
    std::vector<eng::LabelAtlas::Cell> cells(40);
    // Each picture its own (equal ones would share a block).
    for (size_t i = 0; i < cells.size(); ++i)
        ASSERT_TRUE(atlas.store(cells[i], picture(300, 200, uint8_t(10 + i)).data(), 300, 200));
    EXPECT_GT(atlas.page_count(), 1);
    for (size_t i = 0; i < cells.size(); ++i)
        for (size_t j = i + 1; j < cells.size(); ++j)
            if (cells[i].page == cells[j].page) {
                ASSERT_FALSE(overlap(cells[i].block, cells[j].block));
            }
    for (auto& c : cells) atlas.release(c);
}

bool same_block(const eng::LabelAtlas::Cell& a, const eng::LabelAtlas::Cell& b) {
    return a.page == b.page && a.block.x == b.block.x && a.block.y == b.block.y;
}

// Labels showing one picture hold one block; a holder that changes leaves the others
// theirs, one changing to a picture already held joins it, and the room comes back only
// when the last holder goes.
TEST(LabelAtlas, EqualPicturesShareOneBlockUntilTheirLastHolderGoes) {
    eng::LabelAtlas atlas;
    eng::LabelAtlas::Cell a, b, c, d;
    const std::vector<uint8_t> name = picture(120, 40, 7), other = picture(120, 40, 8);
    ASSERT_TRUE(atlas.store(a, name.data(), 120, 40));
    ASSERT_TRUE(atlas.store(b, name.data(), 120, 40));
    ASSERT_TRUE(atlas.store(c, other.data(), 120, 40));
    EXPECT_TRUE(same_block(a, b));
    EXPECT_FALSE(same_block(a, c)) << "equal size, other pixels";
    std::vector<uint8_t> wider = picture(121, 40, 7);
    ASSERT_TRUE(atlas.store(d, wider.data(), 121, 40));
    EXPECT_FALSE(same_block(a, d)) << "equal bytes at the start, another shape";

    // b changes to a picture that fits its block: a's block must not be written over.
    const std::vector<uint8_t> shorter = picture(100, 40, 9);
    ASSERT_TRUE(atlas.store(b, shorter.data(), 100, 40));
    EXPECT_FALSE(same_block(a, b));
    EXPECT_EQ(a.w, 120);
    // c takes a's picture: its own block goes back and it joins a's.
    const Place c_was = c.block;
    ASSERT_TRUE(atlas.store(c, name.data(), 120, 40));
    EXPECT_TRUE(same_block(a, c));
    eng::LabelAtlas::Cell e;
    ASSERT_TRUE(atlas.store(e, picture(120, 40, 3).data(), 120, 40));
    EXPECT_TRUE(e.block.x == c_was.x && e.block.y == c_was.y) << "the block c left is free again";

    // Storing the same picture again (a lost context) keeps the block.
    ASSERT_TRUE(atlas.store(a, name.data(), 120, 40));
    EXPECT_TRUE(same_block(a, c));
    atlas.release(a);
    eng::LabelAtlas::Cell f;
    ASSERT_TRUE(atlas.store(f, picture(120, 40, 4).data(), 120, 40));
    EXPECT_FALSE(same_block(f, c)) << "c still holds the block a let go of";
    for (eng::LabelAtlas::Cell* cell : {&b, &c, &d, &e, &f}) atlas.release(*cell);
    EXPECT_TRUE(atlas.page(0)->packer.holds_nothing());
}

// A page is as tall as its shelves reach, doubling as they climb: what was on it before stays
// where it was on every mip level of the taller texture, and the new picture goes up whole.
// Grey pictures (two bytes a texel) and coloured ones grow their own pages alike.
TEST_F(RenderTest, ALabelPageGrowsAsItsShelvesClimbAndKeepsItsPictures) {
    for (const bool grey : {false, true}) {
        SCOPED_TRACE(grey ? "grey" : "coloured");
        struct Step {
            int w, h;
            int rows;  ///< the page's height once the picture is on it
        };
        // Each picture too tall for the shelves before it: a shelf of its own above them.
        const Step steps[] = {{64, 40, 128}, {200, 100, 256}, {300, 200, 512}, {480, 400, 1024}};
        eng::LabelAtlas atlas;
        std::vector<eng::LabelAtlas::Cell> cells(std::size(steps));
        for (size_t i = 0; i < std::size(steps); ++i) {
            ASSERT_TRUE(
                atlas.store(cells[i], banded_picture(steps[i].w, steps[i].h, grey).data(), steps[i].w, steps[i].h));
            ASSERT_EQ(cells[i].page, 0);
            EXPECT_EQ(atlas.page(0)->grey(), grey);
            EXPECT_EQ(atlas.page(0)->height(), steps[i].rows);
            for (size_t j = 0; j <= i; ++j)
                for (int level = 0; level < eng::LabelAtlasPage::MIP_LEVELS; ++level) {
                    SCOPED_TRACE(testing::Message() << "page " << steps[i].rows << " rows, picture " << steps[j].w << "x"
                                                    << steps[j].h << ", level " << level);
                    EXPECT_EQ(wrong_band_texels(atlas, cells[j], steps[j].h, level), 0);
                }
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        // A page does not shrink back: its pictures would have to move.
        for (size_t i = 1; i < cells.size(); ++i) atlas.release(cells[i]);
        EXPECT_EQ(atlas.page(0)->height(), eng::LabelAtlasPage::SIZE);
        EXPECT_EQ(wrong_band_texels(atlas, cells[0], steps[0].h, 0), 0);
    }
}

// A picture with no hue goes to a grey page and one with a hue to a coloured page, and a label
// whose picture changes between the two moves to a page of the new kind.
TEST(LabelAtlas, GreyAndColouredPicturesKeepToPagesOfTheirKind) {
    eng::LabelAtlas atlas;
    eng::LabelAtlas::Cell name, coloured, changing;
    const std::vector<uint8_t> white_on_black = banded_picture(60, 30, true);
    ASSERT_TRUE(atlas.store(name, white_on_black.data(), 60, 30));
    ASSERT_TRUE(atlas.store(coloured, banded_picture(60, 30).data(), 60, 30));
    EXPECT_TRUE(atlas.page(name.page)->grey());
    EXPECT_FALSE(atlas.page(coloured.page)->grey());
    EXPECT_NE(name.page, coloured.page);

    std::vector<uint8_t> px = banded_picture(40, 20, true);
    ASSERT_TRUE(atlas.store(changing, px.data(), 40, 20));
    EXPECT_EQ(changing.page, name.page);
    px[4 * 5 + 2] ^= 1;  // one texel takes a hue: the smaller picture would fit its block
    ASSERT_TRUE(atlas.store(changing, px.data(), 40, 20));
    EXPECT_EQ(changing.page, coloured.page);
    EXPECT_EQ(atlas.page_count(), 2);
    for (eng::LabelAtlas::Cell* c : {&name, &coloured, &changing}) atlas.release(*c);
    EXPECT_TRUE(atlas.page(0)->packer.holds_nothing() && atlas.page(1)->packer.holds_nothing());
}

/// Labels of every look the game uses, with a see-through box among them.
struct LabelScene {
    std::vector<eng::Label3D*> labels;
};

LabelScene add_labels(eng::Node3D* w) {
    LabelScene s;
    struct Look {
        const char* text;
        glm::vec3 at;
        glm::vec4 modulate;
        int outline;
        bool billboard, no_depth_test, double_sided;
        float transparency;
    };
    const Look looks[] = {
        {"森林", {-1.2f, 0.6f, 0.0f}, {1, 1, 0, 1}, 0, true, false, true, 0.0f},
        {"营地", {1.2f, 0.6f, -1.0f}, {1, 1, 1, 1}, 2, true, false, true, 0.0f},
        {"甲", {-1.6f, -0.8f, 0.2f}, {1, 1, 1, 1}, 1, true, false, true, 0.0f},
        {"乙", {1.6f, -0.8f, 0.3f}, {1, 1, 1, 1}, 1, true, false, true, 0.0f},
        {"-35", {0.0f, -0.7f, 0.5f}, {1, 0.3f, 0.3f, 0.6f}, 2, true, false, true, 0.0f},  // a fading number
        {"远", {0.3f, 0.2f, -3.0f}, {0.5f, 1, 0.5f, 1}, 1, true, true, true, 0.0f},       // behind the wall, drawn over it
        {"牌", {-0.4f, -0.2f, -0.2f}, {1, 1, 1, 1}, 1, false, false, false, 0.3f},        // a sign, one-sided
    };
    for (const Look& l : looks) {
        auto* label = w->make_child<eng::Label3D>();
        label->text = l.text;
        label->font_size = 10;
        label->outline_size = l.outline;
        label->pixel_size = 0.2f;  // a texel over a pixel: mip levels aside, the pictures must match
        label->billboard = l.billboard;
        label->no_depth_test = l.no_depth_test;
        label->double_sided = l.double_sided;
        label->modulate = l.modulate;
        label->transparency = l.transparency;
        label->set_position(l.at);
        s.labels.push_back(label);
    }
    auto* wall = w->make_child<eng::MeshInstance3D>();
    wall->mesh = std::make_shared<eng::BoxMesh>(glm::vec3(6.0f, 4.0f, 0.2f));
    auto wall_mat = eng::StandardMaterial::colored({0.2f, 0.3f, 0.9f, 1});
    wall_mat->unshaded = true;
    wall->material_override = wall_mat;
    wall->set_position({0, 0, -2});
    auto* glass = w->make_child<eng::MeshInstance3D>();
    glass->mesh = std::make_shared<eng::BoxMesh>(glm::vec3(1.0f, 1.0f, 0.1f));
    auto glass_mat = eng::StandardMaterial::colored({0.9f, 0.2f, 0.2f, 0.5f});
    glass_mat->unshaded = true;
    glass->material_override = glass_mat;
    glass->set_position({1.0f, 0.4f, -0.6f});  // between the far label and the near ones
    return s;
}

class LabelAtlasRender : public RenderTest {
protected:
    void TearDown() override { eng::LabelAtlas::shared().enabled = true; }

    /// The label scene's picture and colour-pass draw calls, with or without the atlas.
    std::pair<std::vector<uint8_t>, int> picture_of(bool atlas) {
        eng::LabelAtlas::shared().enabled = atlas;
        eng::Node3D* w = make_world({0, 0, 5}, {0, 0, 0});
        add_labels(w);
        renderer_->renderer().reset_counters();
        draw();
        return {pixels_, renderer_->renderer().counters().draw_calls};
    }
};

// The atlas draws the same picture as a texture per label (fill, outline, fade, the
// one-sided sign, the label drawn over the wall, the see-through box between them),
// in fewer calls.
TEST_F(LabelAtlasRender, LabelsFromTheAtlasLookAsTheyDidEachWithItsOwnTexture) {
    ASSERT_TRUE(eng::label_text::font_available()) << "no CJK font found through fontconfig";
    const auto [alone, alone_calls] = picture_of(false);
    const auto [shared, shared_calls] = picture_of(true);
    int differ = 0, ink = 0, worst = 0, wall = 0;
    for (size_t i = 0; i < alone.size(); i += 4) {
        int d = 0;
        for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(alone[i + size_t(k)]) - int(shared[i + size_t(k)])));
        worst = std::max(worst, d);
        differ += d > 8;
        ink += alone[i] > 200 && alone[i + 1] > 200;  // yellow and white text
        wall += alone[i + 2] > 150 && alone[i] < 100;
    }
    EXPECT_GT(ink, 20) << "the labels left ink";
    EXPECT_GT(wall, 20) << "the wall shows around them";
    EXPECT_LE(differ, 4) << "pixels that differ by more than 8 (worst " << worst << ")";
    EXPECT_LT(shared_calls, alone_calls);
    // Back to front: 营地 | the see-through box | the sign (one-sided: a look of its own) |
    // 森林 甲 乙 -35 in one call | 远, drawn over everything, last. Seven labels, four calls.
    EXPECT_EQ(alone_calls - shared_calls, 7 - 4);
}

// Labels drawn from a page that grew taller between two frames (the corners they were given
// are in parts of a full page, the texture is not) draw as before.
TEST_F(LabelAtlasRender, LabelsOnAPageThatGrewDrawAsBefore) {
    ASSERT_TRUE(eng::label_text::font_available()) << "no CJK font found through fontconfig";
    const std::vector<uint8_t> before = picture_of(true).first;
    eng::LabelAtlas& atlas = eng::LabelAtlas::shared();
    const int rows = atlas.page(0)->height();
    ASSERT_LT(rows, eng::LabelAtlasPage::SIZE) << "the labels' page starts short";
    // Tall grey pictures (each its own) climb the labels' page until it grows.
    std::vector<eng::LabelAtlas::Cell> tall(6);
    for (size_t i = 0; i < tall.size() && atlas.page(0)->height() == rows; ++i) {
        ASSERT_TRUE(atlas.store(tall[i], std::vector<uint8_t>(size_t(200) * 300 * 4, uint8_t(90 + i)).data(), 200, 300));
        ASSERT_EQ(tall[i].page, 0);
    }
    ASSERT_GT(atlas.page(0)->height(), rows);
    draw();
    EXPECT_EQ(differing(before, pixels_), 0);
    for (eng::LabelAtlas::Cell& c : tall) atlas.release(c);
}

// White text with a black outline draws from a grey page, text with a red outline from a
// coloured one, each as it looked with a texture of its own.
TEST_F(LabelAtlasRender, GreyAndColouredLabelsLookAsWithTexturesOfTheirOwn) {
    ASSERT_TRUE(eng::label_text::font_available()) << "no CJK font found through fontconfig";
    std::vector<eng::Label3D*> labels;
    auto scene = [&](bool atlas) {
        eng::LabelAtlas::shared().enabled = atlas;
        eng::Node3D* w = make_world();
        labels.clear();
        for (int i = 0; i < 2; ++i) {
            auto* label = w->make_child<eng::Label3D>();
            label->text = "营地";
            label->font_size = 12;
            label->outline_size = 2;
            label->outline_modulate = i == 0 ? glm::vec4(0, 0, 0, 1) : glm::vec4(1, 0, 0, 1);
            label->modulate = {0.9f, 0.9f, 0.3f, 1.0f};
            label->pixel_size = 0.2f;
            label->billboard = true;
            label->set_position({i == 0 ? -2.0f : 2.0f, 0.0f, 0.0f});
            labels.push_back(label);
        }
        draw();
        return pixels_;
    };
    const std::vector<uint8_t> alone = scene(false);
    const std::vector<uint8_t> shared = scene(true);
    EXPECT_GT(lit_pixels(alone), 40);
    EXPECT_LE(differing(alone, shared), 4);
    int page[2] = {-1, -1};
    glm::vec4 uv;
    ASSERT_TRUE(labels[0]->atlas_place(&page[0], &uv) && labels[1]->atlas_place(&page[1], &uv));
    EXPECT_TRUE(eng::LabelAtlas::shared().page(page[0])->grey());
    EXPECT_FALSE(eng::LabelAtlas::shared().page(page[1])->grey());
}

// A changing text rewrites its place on the page: the picture follows the text, and the
// label keeps drawing from the page it was on.
TEST_F(LabelAtlasRender, AChangingTextRedrawsInPlace) {
    ASSERT_TRUE(eng::label_text::font_available()) << "no CJK font found through fontconfig";
    eng::Node3D* w = make_world();
    auto* label = w->make_child<eng::Label3D>();
    label->font_size = 64;
    label->outline_size = 0;
    label->pixel_size = 0.05f;
    label->billboard = true;
    label->modulate = {1, 1, 0, 1};
    auto ink = [&] {
        int n = 0;
        for (size_t i = 0; i + 4 <= pixels_.size(); i += 4) n += pixels_[i] > 128 && pixels_[i + 1] > 128 && pixels_[i + 2] < 60;
        return n;
    };
    label->text = "渲染";
    draw();
    const int two = ink();
    ASSERT_GT(two, 60);
    int page = -1;
    glm::vec4 uv_two;
    ASSERT_TRUE(label->atlas_place(&page, &uv_two));
    label->text = "渲";
    draw();
    glm::vec4 uv_one;
    ASSERT_TRUE(label->atlas_place(&page, &uv_one));
    EXPECT_EQ(uv_one.x, uv_two.x) << "the smaller picture takes the same block";
    EXPECT_LT(uv_one.z, uv_two.z);
    EXPECT_GT(ink(), 20);
    EXPECT_LT(ink(), two) << "one glyph instead of two: the old one is gone";
    label->text = "";
    draw();
    EXPECT_EQ(ink(), 0);
    EXPECT_FALSE(label->atlas_place(&page, &uv_one)) << "an empty text gives its place back";
}

// Two labels of one text draw from one block; when one of them changes its text, the other
// still shows the old one.
TEST_F(LabelAtlasRender, ALabelSharingItsPictureChangesAloneAndLooksAsOnItsOwn) {
    ASSERT_TRUE(eng::label_text::font_available()) << "no CJK font found through fontconfig";
    auto scene = [&](bool atlas, const char* right_text) {
        eng::LabelAtlas::shared().enabled = atlas;
        eng::Node3D* w = make_world();
        std::vector<eng::Label3D*> labels;
        for (float x : {-2.2f, 2.2f}) {
            auto* label = w->make_child<eng::Label3D>();
            label->text = "渲染";
            label->font_size = 10;
            label->outline_size = 1;
            label->pixel_size = 0.15f;  // about a texel a pixel
            label->billboard = true;
            label->set_position({x, 0, 0});
            labels.push_back(label);
        }
        draw();
        if (right_text) {
            labels[1]->text = right_text;
            draw();
        }
        return labels;
    };
    const std::vector<eng::Label3D*> pair = scene(true, nullptr);
    int page_a = -1, page_b = -1;
    glm::vec4 uv_a, uv_b;
    ASSERT_TRUE(pair[0]->atlas_place(&page_a, &uv_a));
    ASSERT_TRUE(pair[1]->atlas_place(&page_b, &uv_b));
    EXPECT_EQ(page_a, page_b);
    EXPECT_EQ(uv_a, uv_b) << "one block for one picture";

    for (const char* right : {static_cast<const char*>(nullptr), "渲", "营地"}) {
        scene(false, right);
        const std::vector<uint8_t> alone = pixels_;
        scene(true, right);
        int differ = 0;
        for (size_t i = 0; i < alone.size(); ++i) differ += std::abs(int(alone[i]) - int(pixels_[i])) > 8;
        EXPECT_LE(differ, 4) << "right label " << (right ? right : "unchanged");
    }
}

}  // namespace
