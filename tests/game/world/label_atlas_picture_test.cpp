// The camp and the green city drawn at 1280 × 720 with their labels (names over heads,
// signs, monster levels) from the shared label atlas and again each from a texture of its
// own, in the same frame: the two pictures must agree, in fewer draw calls. Pictures are
// written to the test's folder.

#include <gtest/gtest.h>

#include <functional>

#include "engine/render/label3d.h"
#include "engine/render/label_atlas.h"
#include "engine/render/static_batches.h"
#include "game/game_setup.h"
#include "game/player/player.h"
#include "game/startup/menu_flow.h"
#include "game/world/forest_camp.h"
#include "support/offscreen_picture.h"

namespace {

class LabelAtlasPicture : public testing_support::NewGamePictureTest {
protected:
    void TearDown() override {
        eng::LabelAtlas::shared().enabled = true;
        OffscreenPictureTest::TearDown();
    }

    /// This frame's picture (no step between two calls) and its draw calls.
    std::vector<uint8_t> draw_now(const std::string& name, int* calls) {
        renderer->draw(tree, target.framebuffer(), SIZE);
        *calls = tree.service<eng::RenderService>().last_frame.draw_calls;
        std::vector<uint8_t> px = eng::read_pixels(target.framebuffer(), SIZE);
        eng::write_png(std::string(::testing::TempDir()) + name, px, SIZE);
        return px;
    }

    void show_labels(bool on) {
        std::function<void(eng::Node*)> visit = [&](eng::Node* node) {
            if (auto* label = dynamic_cast<eng::Label3D*>(node)) label->set_visible(on);
            for (eng::Node* c : node->children()) visit(c);
        };
        visit(tree.root());
    }

    /// Every label's picture made again, from the atlas or each in a texture of its own.
    int remake_labels(bool atlas) {
        eng::LabelAtlas::shared().enabled = atlas;
        int n = 0;
        std::function<void(eng::Node*)> visit = [&](eng::Node* node) {
            if (auto* label = dynamic_cast<eng::Label3D*>(node)) {
                const std::string text = label->text;
                label->text.clear();
                label->draw_texture();
                label->text = text;
                n += label->draw_texture() != nullptr;
            }
            for (eng::Node* c : node->children()) visit(c);
        };
        visit(tree.root());
        return n;
    }
};

TEST_F(LabelAtlasPicture, TheCampAndTheCityLookTheSameWithLabelsFromTheAtlas) {
    ASSERT_TRUE(eng::label_text::font_available()) << "no CJK font found through fontconfig";
    for (const char* scene : {"scenes/ForestCamp", "scenes/GreenCity"}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(tree.change_scene_to_file(scene));
        step(3);
        auto* camp = dynamic_cast<game::ForestCamp*>(tree.current_scene());
        ASSERT_TRUE(camp && camp->_player);
        dynamic_cast<game::Player*>(camp->_player.get())->close_operation_guide();
        step(30);
        const std::string base = std::string(scene).substr(7);
        int own_calls = 0, atlas_calls = 0;
        // Drawn until props that stay put have merged, as in play.
        for (int k = 0; k < eng::StaticBatches::SETTLE_FRAMES + 2; ++k) renderer->draw(tree, target.framebuffer(), SIZE);
        const int labels = remake_labels(false);
        ASSERT_GT(labels, 5) << "the scene has labels to draw";
        const std::vector<uint8_t> own = draw_now(base + "_own_textures.png", &own_calls);
        ASSERT_EQ(remake_labels(true), labels);
        const std::vector<uint8_t> shared = draw_now(base + "_atlas.png", &atlas_calls);
        show_labels(false);
        int bare_calls = 0;
        const std::vector<uint8_t> bare = draw_now(base + "_no_labels.png", &bare_calls);
        show_labels(true);
        // Small labels read mip levels: the atlas makes them per block with exact halves where
        // a picture of its own had the driver's levels of its odd size, so the edges of thin
        // strokes and outlines differ a little there. Nowhere else may anything differ.
        int differ = 0, off_label = 0;
        for (size_t i = 0; i < own.size(); i += 4) {
            auto apart = [&](const std::vector<uint8_t>& x, const std::vector<uint8_t>& y) {
                return std::abs(x[i] - y[i]) + std::abs(x[i + 1] - y[i + 1]) + std::abs(x[i + 2] - y[i + 2]);
            };
            if (apart(own, shared) <= 60) continue;
            ++differ;
            off_label += apart(own, bare) == 0;
        }
        EXPECT_EQ(off_label, 0) << "pixels that differ where no label is drawn";
        EXPECT_LT(differ, SIZE.x * SIZE.y / 500) << "pixels of the labels that differ clearly";
        EXPECT_LT(atlas_calls, own_calls) << labels << " labels";
        ui.draw(tree, target.framebuffer(), SIZE);
        std::cout << "[ labels   ] " << scene << ": " << labels << " labels, " << own_calls << " -> " << atlas_calls
                  << " 3D draw calls, " << differ << " pixels differ; the HUD in " << ui.last_draw_calls() << " calls\n";
    }
}

}  // namespace
