/*
 * Draws small scenes through the real renderer and judges the result by the pixels that come back.
 * Most tests build a world with make_world(), place unshaded boxes in it so that a pixel's value
 * follows directly from the colour given, call draw(), and then read px(x, y) or the whole RGBA
 * buffer in pixels_. Where a test needs a known pixel, it projects a world point through the
 * camera's view, not a fixed coordinate. Tests of the scene tree and of sub-viewports call
 * renderer_->draw themselves and read the framebuffer back. Settings such as limits and
 * environment must be in place before the draw that is to show them.
 */
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/label3d.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/sub_viewport.h"
#include "render_fixture.h"

namespace {

// Each call makes its own material, so changing one box's colour or emission later leaves the
// others alone. Unshaded means that no light is needed: a red of 1 should read back near 255.
eng::MeshInstance3D* add_box(eng::Node* parent, glm::vec3 pos, glm::vec4 color, glm::vec3 size = glm::vec3(1.0f)) {
    auto* m = parent->make_child<eng::MeshInstance3D>();
    m->mesh = std::make_shared<eng::BoxMesh>(size);
    auto mat = eng::StandardMaterial::colored(color);
    mat->unshaded = true;
    m->material_override = mat;
    m->set_position(pos);
    return m;
}

TEST_F(RenderTest, AnOpaqueBoxCoversThePixelsWhereItStandsAndNothingElse) {
    eng::Node3D* w = make_world();
    // A unit box at x = 1.5 spans 1.0 to 2.0, so the mirrored point at x = -1.5, sampled below, is
    // well outside it.
    add_box(w, {1.5f, 0, 0}, {1, 0, 0, 1});  // right of the centre
    draw();
    eng::CameraView view = world_->find_child_of<eng::Camera3D>()->view();
    // Despite its name, unproject_position is used here to go from a world point to a pixel
    // position in a W by H picture.
    glm::vec2 at = view.unproject_position({1.5f, 0, 0}, {W, H}), away = view.unproject_position({-1.5f, 0, 0}, {W, H});
    glm::ivec4 right = px(int(at.x), int(at.y)), left = px(int(away.x), int(away.y));
    EXPECT_GT(right.r, 240);
    EXPECT_LT(right.g, 15);
    EXPECT_LT(left.r + left.g + left.b, 10) << "the background shows where there is no box";
}

TEST_F(RenderTest, ATransparentBoxBlendsWithWhatIsBehindIt) {
    eng::Node3D* w = make_world();
    add_box(w, {0, 0, -2}, {0, 0, 1, 1}, {6, 6, 0.5f});   // blue wall behind
    add_box(w, {0, 0, 0}, {1, 0, 0, 0.5f});               // half-transparent red in front
    draw();
    glm::ivec4 c = px(W / 2, H / 2);
    // At alpha 0.5 the red box gives 0.5 * 255 = 127.5 and the wall keeps the same share of its
    // blue. Drawing the box opaque, or the wall over it, would push one channel to 255 and the
    // other to 0.
    EXPECT_NEAR(c.r, 128, 12);
    EXPECT_NEAR(c.b, 128, 12);
    // The same box drawn at node transparency 1 disappears.
    world_->find_child_of<eng::MeshInstance3D>()->transparency = 0.0f;
    // The cast is unchecked, so the red box has to stay the last child added to the world. A node
    // of another type appended after it would be treated as a mesh.
    static_cast<eng::MeshInstance3D*>(world_->children().back())->transparency = 1.0f;
    draw();
    EXPECT_LT(px(W / 2, H / 2).r, 10);
    EXPECT_GT(px(W / 2, H / 2).b, 240);
}

TEST_F(RenderTest, FogTurnsFarGroundIntoTheFogColourAtTheHorizon) {
    // The camera stands 1.5 up and looks level, which puts the horizon on the middle row. Rows
    // count downwards, so H / 2 + 2 is far ground, H - 1 is the ground nearest the camera and row
    // 2 is sky.
    eng::Node3D* w = make_world({0, 1.5f, 0}, {0, 1.5f, -10});
    env_->environment.fog_enabled = true;
    env_->environment.fog_color = {0.2f, 0.8f, 0.2f};
    env_->environment.fog_density = 0.15f;
    auto* ground = w->make_child<eng::MeshInstance3D>();
    ground->mesh = std::make_shared<eng::PlaneMesh>(glm::vec2(4000.0f));
    auto mat = eng::StandardMaterial::colored({0.9f, 0.1f, 0.1f, 1});
    mat->unshaded = true;
    ground->material_override = mat;
    draw();
    glm::ivec4 horizon = px(W / 2, H / 2 + 2), near = px(W / 2, H - 1);
    // Full fog gives green 0.8 * 255 = 204 and red 0.2 * 255 = 51, while the bare ground has red
    // near 230. Red under 70 therefore leaves room for only a trace of the ground's own colour.
    EXPECT_NEAR(horizon.g, 204, 10);
    EXPECT_LT(horizon.r, 70);
    EXPECT_GT(near.r, horizon.r) << "the ground near the camera keeps more of its own colour";
    EXPECT_LT(px(W / 2, 2).g, 10) << "the sky above the horizon is the background, not fog";
}

TEST_F(RenderTest, TheSunCastsAShadowOnTheGround) {
    eng::Node3D* w = make_world({0, 6, 6}, {0, 0, 0});
    // A little ambient light keeps the shadowed ground above black, so the test compares two lit
    // levels and not ground against nothing.
    env_->environment.ambient_energy = 0.2f;
    auto* sun = w->make_child<eng::DirectionalLight3D>();
    sun->set_rotation({-1.5707f, 0, 0});  // straight down
    sun->shadow_enabled = true;
    auto* ground = w->make_child<eng::MeshInstance3D>();
    ground->mesh = std::make_shared<eng::PlaneMesh>(glm::vec2(20.0f));
    ground->material_override = eng::StandardMaterial::colored({1, 1, 1, 1});
    auto* roof = w->make_child<eng::MeshInstance3D>();
    roof->mesh = std::make_shared<eng::BoxMesh>(glm::vec3(2.0f, 0.2f, 2.0f));
    roof->material_override = eng::StandardMaterial::colored({1, 1, 1, 1});
    // With the sun straight above, the shadow falls around (3, 0, 0). The sight line from the
    // camera at (0, 6, 6) to that point passes height 3 at (1.5, 3, 3), clear of the roof's 2 to 4
    // in x and -1 to 1 in z, so the sample reads the ground and not the roof.
    roof->set_position({3.0f, 3.0f, 0.0f});
    eng::CameraView view = world_->find_child_of<eng::Camera3D>()->view();
    glm::vec2 shaded = view.unproject_position({3.0f, 0.0f, 0.0f}, {W, H});
    glm::vec2 lit = view.unproject_position({-3.0f, 0.0f, 0.0f}, {W, H});
    struct Case {
        eng::RenderLimits limits;
        int cascades;
    };
    // As the sun asks, and under the caps of a lower tier: one cascade in a smaller atlas.
    for (const Case& c : {Case{{}, 4}, Case{{2.0f, 2, 2048}, 2}, Case{{2.0f, 1, 1024}, 1}}) {
        SCOPED_TRACE(c.cascades);
        // Limits stay on the renderer until they are set again, so each round must set its own
        // before drawing.
        renderer_->renderer().set_limits(c.limits);
        draw();
        // The margin of 40 levels makes the shadow clearly darker; a plain less-than would also
        // accept rounding noise between two equally lit points.
        EXPECT_LT(px(int(shaded.x), int(shaded.y)).r + 40, px(int(lit.x), int(lit.y)).r);
        EXPECT_EQ(renderer_->renderer().last_shadow_cascades(), c.cascades);
    }
}

TEST_F(RenderTest, TheTreesRenderLimitsReachTheFramesItDraws) {
    eng::SceneTree tree;
    auto* cam = tree.root()->make_child<eng::Camera3D>();
    cam->set_position({0, 6, 6});
    cam->look_at({0, 0, 0});
    auto* sun = tree.root()->make_child<eng::DirectionalLight3D>();
    sun->set_rotation({-1.2f, 0, 0});
    sun->shadow_enabled = true;
    // The box gives the sun something in view to shadow. A world with nothing to draw reports 0
    // cascades, as the test after this one expects, and the counts below could not be met.
    add_box(tree.root(), {0, 0, 0}, {1, 1, 1, 1}, {4, 0.2f, 4});
    // This must stay a reference: the loop changes the tree's own service, and only through it can
    // the new limits reach the renderer, since set_limits is not called here.
    eng::RenderService& svc = tree.service<eng::RenderService>();
    for (int cascades : {1, 2, 4}) {
        svc.limits.max_shadow_cascades = cascades;
        renderer_->draw(tree, target_.framebuffer(), {W, H});
        EXPECT_EQ(renderer_->renderer().last_shadow_cascades(), cascades);
        // Compares the whole set of limits, so a field that is not passed on fails here even when
        // the cascade count is right.
        EXPECT_EQ(renderer_->renderer().limits(), svc.limits);
    }
}

TEST_F(RenderTest, AWorldWithNothingInViewIsJustItsBackground) {
    struct Case {
        const char* what;
        glm::vec4 background;
        bool box_behind_the_camera;
    };
    for (const Case& c : {Case{"nothing at all", {0.2f, 0.4f, 0.6f, 1.0f}, false},
                          Case{"a shadowed sun and a box out of view", {0.2f, 0.4f, 0.6f, 1.0f}, true},
                          Case{"a see-through background", {0.2f, 0.4f, 0.6f, 0.0f}, false}}) {
        SCOPED_TRACE(c.what);
        eng::Node3D* w = make_world();
        add_box(w, {0, 0, 0}, {1, 0, 0, 1}, {20, 20, 1});
        draw();  // the target full of red first: the empty frame must cover all of it
        ASSERT_GT(px(0, 0).r, 240);
        // The box is hidden, not removed, so the next frame still has a mesh in its tree and must
        // come out as empty all the same.
        w->find_child_of<eng::MeshInstance3D>()->hide();
        env_->environment.background = c.background;
        if (c.box_behind_the_camera) {
            auto* sun = w->make_child<eng::DirectionalLight3D>();
            sun->set_rotation({-1.0f, 0.3f, 0});
            sun->shadow_enabled = true;
            add_box(w, {0, 0, 9}, {0, 1, 0, 1});
        }
        // Clears what the red frame counted, so that the draw calls checked below belong to the
        // empty frame alone.
        renderer_->renderer().reset_counters();
        draw();
        // For instance 0.2, 0.4, 0.6 becomes 51, 102, 153. The see-through case wants those same
        // colours with alpha 0, so the background must not be multiplied by its alpha.
        const glm::ivec4 want = glm::ivec4(glm::round(c.background * 255.0f));
        int wrong = 0;
        // Counts the pixels where some channel, alpha included, is off by more than 1. The
        // allowance covers rounding, and one total gives one failure message in place of one per
        // pixel.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) wrong += glm::any(glm::greaterThan(glm::abs(px(x, y) - want), glm::ivec4(1)));
        EXPECT_EQ(wrong, 0) << "pixels not the background " << want.r << "," << want.g << "," << want.b << "," << want.a;
        EXPECT_EQ(renderer_->renderer().counters().draw_calls, 0) << "no shadow pass, no composite";
        EXPECT_EQ(renderer_->renderer().last_shadow_cascades(), 0);
    }
}

TEST_F(RenderTest, GlowSurroundsEmissiveThingsInTheFramesThatHaveThem) {
    eng::Node3D* w = make_world();
    env_->environment.glow_enabled = true;
    env_->environment.glow_intensity = 1.0f;
    eng::MeshInstance3D* box = add_box(w, {0, 0, 0}, {0.2f, 0.2f, 0.2f, 1}, glm::vec3(0.8f));
    // The cast holds because add_box always installs a StandardMaterial. The raw pointer is good
    // only as long as the box keeps that material as its override.
    auto* mat = static_cast<eng::StandardMaterial*>(box->material_override.get());
    mat->emission = {1.0f, 0.9f, 0.2f};
    eng::CameraView view = world_->find_child_of<eng::Camera3D>()->view();
    // The box is 0.8 wide, so (0.4, 0, 0.4) lies on the right edge of its front face, which is
    // nearer the camera and projects wider than the back. Three pixels further right is outside
    // the box, where only a halo can add light.
    const glm::vec2 edge = view.unproject_position({0.4f, 0.0f, 0.4f}, {W, H});
    const int beside_x = int(edge.x) + 3, beside_y = H / 2;
    // The glow turns on and off with the material, and nothing of an earlier frame's glow stays.
    for (bool emissive : {true, false, true, false}) {
        SCOPED_TRACE(emissive);
        mat->emission_enabled = emissive;
        draw();
        const glm::ivec4 beside = px(beside_x, beside_y);
        if (emissive) EXPECT_GT(beside.r + beside.g, 30) << "a halo just outside the box";
        else EXPECT_EQ(beside.r + beside.g + beside.b, 0) << "the black background, no halo";
    }
}

TEST_F(RenderTest, GlowComesOnlyFromTheEmissiveThingsThatShow) {
    eng::Node3D* w = make_world();
    env_->environment.glow_enabled = true;
    env_->environment.glow_intensity = 1.0f;
    // The lamp reaches 0.3 from the origin each way. The blue box added below spans z from -5 to 1
    // and 1.5 to each side, so it encloses the lamp completely.
    eng::MeshInstance3D* lamp = add_box(w, {0, 0, 0}, {0.2f, 0.2f, 0.2f, 1}, glm::vec3(0.6f));
    auto* mat = static_cast<eng::StandardMaterial*>(lamp->material_override.get());
    mat->emission_enabled = true;
    mat->emission = {1.0f, 0.9f, 0.2f};
    // A blue box around the lamp: its centre lies farther from the camera, so it is drawn after it.
    add_box(w, {0, 0, -2}, {0, 0, 1, 1}, {3, 3, 6});
    // Pure blue has no red or green, so a sum above 2 can only come from the lamp or its glow.
    auto glowing_pixels = [&] {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) n += px(x, y).r + px(x, y).g > 2;
        return n;
    };
    draw();
    EXPECT_EQ(glowing_pixels(), 0) << "the hidden lamp's glow shows through the box around it";
    // Out in front of the box the lamp glows over it.
    lamp->set_position({0, 0, 2});
    draw();
    eng::CameraView view = world_->find_child_of<eng::Camera3D>()->view();
    // At z = 2 the lamp's front face is at 2.3, ahead of the blue box's face at z = 1. The sample
    // two pixels past the lamp's right edge therefore has blue behind it.
    const glm::vec2 edge = view.unproject_position({0.3f, 0.0f, 2.3f}, {W, H});
    const glm::ivec4 beside = px(int(edge.x) + 2, H / 2);
    EXPECT_GT(beside.r + beside.g, 30) << "a halo over the blue box beside the lamp";
    EXPECT_GT(beside.b, 200) << "the box shows under the halo";
}

/// Yellow text facing the camera, big enough to count its ink.
eng::Label3D* add_yellow_label(eng::Node3D* world, const char* text) {
    auto* label = world->make_child<eng::Label3D>();
    label->text = text;
    label->font_size = 64;
    // Without an outline the only ink is the yellow set by modulate, which is the colour
    // yellow_pixels looks for.
    label->outline_size = 0;
    label->pixel_size = 0.05f;
    label->billboard = true;
    label->modulate = {1, 1, 0, 1};
    return label;
}

// Counts pixels with strong red and green and little blue, so white does not pass, nor does a
// glyph edge that is half black. Writing the bound as i + 4 <= size avoids unsigned wrap-around
// and gives 0 for an empty buffer.
int yellow_pixels(const std::vector<uint8_t>& rgba) {
    int n = 0;
    for (size_t i = 0; i + 4 <= rgba.size(); i += 4) n += rgba[i] > 128 && rgba[i + 1] > 128 && rgba[i + 2] < 60;
    return n;
}

TEST_F(RenderTest, AChineseLabelLeavesInkWhereItStands) {
    eng::Node3D* w = make_world();
    auto* label = add_yellow_label(w, "渲染");
    // Checked before any drawing, so a machine without a suitable font stops with that reason and
    // not with a puzzling lack of ink.
    ASSERT_TRUE(eng::label_text::font_available()) << "no CJK font found through fontconfig";
    ASSERT_GT(label->text_size().x, 100) << "two wide glyphs at 64 px";
    draw();
    const int ink = yellow_pixels(pixels_);
    EXPECT_GT(ink, 60) << "yellow glyph pixels";
    EXPECT_LT(ink, W * H / 2) << "the glyphs, not a filled quad";
}

// A label picture too large for the shared atlas has a texture of its own, which lives on
// the GPU once drawn; later frames draw it from there, and a new text makes a new picture.
TEST_F(RenderTest, ALabelKeepsDrawingAfterItsPixelsLeaveTheCpu) {
    ASSERT_TRUE(eng::label_text::font_available()) << "no CJK font found through fontconfig";
    auto* label = add_yellow_label(make_world(), "渲染渲");
    // Three glyphs at 200 px come to roughly 600 px across, which is meant to exceed the atlas
    // block limit; the width check below confirms it. With a smaller font the label could share
    // the atlas and the test would no longer cover a texture of its own.
    label->font_size = 200;
    label->pixel_size = 0.01f;
    auto ink = [&] { return yellow_pixels(pixels_); };
    draw();
    const int first = ink();
    ASSERT_GT(first, 60);
    const eng::TexturePtr tex = label->draw_texture();
    ASSERT_TRUE(tex);
    // Holds only after the draw above, since that is what uploads the picture. The order of draw
    // and check matters here.
    EXPECT_TRUE(tex->pixels().empty()) << "uploaded, the CPU copy is freed";
    EXPECT_GT(tex->width(), eng::LabelAtlas::MAX_BLOCK) << "the size stays for placing the quad";
    EXPECT_FALSE(tex->needs_pixels());

    draw();
    EXPECT_EQ(ink(), first) << "the next frame draws the GPU copy";
    EXPECT_EQ(label->draw_texture(), tex) << "nothing changed: no new picture";

    // Setting the text is enough: the new picture is made in the course of the next draw, with no
    // other call needed. tex still refers to the first picture, which gives the comparison
    // something to differ from.
    label->text = "渲";
    draw();
    EXPECT_NE(label->draw_texture(), tex);
    EXPECT_GT(ink(), 20);
    EXPECT_LT(ink(), first) << "one glyph instead of three";
}

TEST_F(RenderTest, ASubViewportDrawsItsOwnWorldIntoItsTextureOnly) {
    eng::SceneTree tree;
    auto* main_cam = tree.root()->make_child<eng::Camera3D>();
    // This camera faces the origin, where the preview's box stands in its own world. If the two
    // worlds were mixed, green would show in the middle of the main view.
    main_cam->set_position({0, 0, 5});
    auto* sv = tree.root()->make_child<eng::SubViewport>();
    sv->size = {32, 32};
    auto* cam = sv->make_child<eng::Camera3D>();
    cam->set_position({0, 0, 3});
    add_box(sv, {0, 0, 0}, {0, 1, 0, 1});
    renderer_->draw(tree, target_.framebuffer(), {W, H});
    std::vector<uint8_t> sub = sv->read_pixels();
    ASSERT_EQ(sub.size(), 32u * 32u * 4u);
    // Four bytes a pixel, row by row: the centre pixel (16, 16) starts at (16 * 32 + 16) * 4 =
    // 2112, and the 1 added picks its green byte at 2113.
    EXPECT_GT(sub[(16 * 32 + 16) * 4 + 1], 240) << "the preview shows the green box";
    // px reads from pixels_, and this test draws through renderer_ directly, so the buffer has to
    // be filled by hand before px is used.
    pixels_ = eng::read_pixels(target_.framebuffer(), {W, H});
    EXPECT_LT(px(W / 2, H / 2).g, 200) << "the main view does not draw the preview's world";
    sv->visible = false;
    renderer_->draw(tree, target_.framebuffer(), {W, H});
    // Two draws have run by now, so a count of 1 shows that the second one skipped the preview.
    EXPECT_EQ(sv->frames_drawn(), 1) << "a hidden preview is not redrawn";
}

TEST_F(RenderTest, ATransparentPreviewKeepsItsEmptyPixelsClear) {
    eng::SceneTree tree;
    auto* sv = tree.root()->make_child<eng::SubViewport>();
    sv->size = {32, 32};
    sv->transparent_bg = true;
    // The only camera in this tree belongs to the preview, which must be drawn even though the
    // main view has none.
    sv->make_child<eng::Camera3D>()->set_position({0, 0, 3});
    add_box(sv, {0, 0, 0}, {0, 1, 0, 1});
    renderer_->draw(tree, target_.framebuffer(), {W, H});
    std::vector<uint8_t> sub = sv->read_pixels();
    ASSERT_EQ(sub.size(), 32u * 32u * 4u);
    EXPECT_GT(sub[(16 * 32 + 16) * 4 + 3], 240) << "the box is opaque";
    // Pixel (1, 1) lies in the corner, outside the box; adding 3 picks its alpha byte, at (32 + 1)
    // * 4 + 3 = 135.
    EXPECT_LT(sub[(1 * 32 + 1) * 4 + 3], 10) << "around it the UI shows through";
}

TEST_F(RenderTest, RenderScaleAndMultisamplingStillFillTheWholeTarget) {
    eng::Node3D* w = make_world();
    // At 20 units across, the box is meant to fill the view to its corners, so a corner that is
    // not white shows a picture that stops short of the target's edge.
    add_box(w, {0, 0, 0}, {1, 1, 1, 1}, {20, 20, 1});
    // One setting draws at three quarters of the size without multisampling, the other at full
    // size with it. Both need a further step to reach the target, and two opposite corners check
    // that it covers everything.
    for (eng::ViewportSettings s : {eng::ViewportSettings{0.75f, 0}, eng::ViewportSettings{1.0f, 2}}) {
        draw(s);
        EXPECT_GT(px(0, 0).r, 240);
        EXPECT_GT(px(W - 1, H - 1).r, 240);
    }
    EXPECT_GT(renderer_->renderer().counters().draw_calls, 0);
}

}  // namespace

// Flushing partway through the opaque pass (the software renderers' tier does, so its
// threads start on the first part) leaves the picture exactly as drawing it in one go.
TEST_F(RenderTest, FlushesThroughTheOpaquePassLeaveThePictureAsItWas) {
    eng::Node3D* w = make_world({0, 3, 7}, {0, 0, 0});
    auto* sun = w->make_child<eng::DirectionalLight3D>();
    sun->set_rotation({-1.0f, 0.4f, 0});
    sun->shadow_enabled = true;
    // Overlapping boxes of several colours and sizes, far ones after near ones, so the depth
    // test has to hold across each flush.
    for (int i = 0; i < 9; ++i) {
        const float f = float(i);
        // Boxes step 0.6 in x but are 1.2 wide, so neighbours overlap by half. Depth cycles
        // through 0, -0.8 and -1.6: box 2 is at the back and box 3 at the front again, which mixes
        // near and far along the row.
        add_box(w, {f * 0.6f - 2.4f, 0.2f * f - 0.5f, -0.8f * float(i % 3)}, {0.1f * f, 1.0f - 0.1f * f, 0.5f, 1},
                {1.2f, 0.8f + 0.1f * f, 1.0f});
    }
    std::vector<uint8_t> pictures[3];
    // The first entry, with no flush, gives the picture the other two are compared with.
    const int flushes[3] = {0, 1, 3};
    for (int k = 0; k < 3; ++k) {
        eng::RenderLimits limits;
        limits.opaque_flushes = flushes[k];
        renderer_->renderer().set_limits(limits);
        draw();
        // A copy is needed because the next draw puts its own picture in pixels_.
        pictures[k] = pixels_;
    }
    // The match is byte for byte, with no tolerance: a flush may change when work starts but not a
    // single pixel.
    EXPECT_TRUE(pictures[1] == pictures[0]);
    EXPECT_TRUE(pictures[2] == pictures[0]);
}

// The software renderers' tier reads two of the shadow filter's four taps on each pixel and
// the other two on its neighbours: the shadow keeps its place and size, only its soft edge
// changes a little.
TEST_F(RenderTest, TheTwoTapShadowFilterKeepsTheShadowWhereTheFourTapOnePutsIt) {
    eng::Node3D* w = make_world({0, 6, 4}, {0, 0, 0});
    env_->environment.ambient_energy = 0.2f;
    auto* sun = w->make_child<eng::DirectionalLight3D>();
    sun->set_rotation({-1.4f, 0.2f, 0});
    sun->shadow_enabled = true;
    auto* ground = w->make_child<eng::MeshInstance3D>();
    ground->mesh = std::make_shared<eng::PlaneMesh>(glm::vec2(12.0f));
    ground->material_override = eng::StandardMaterial::colored({1, 1, 1, 1});
    // A square roof turned 45°: its shadow's edges run slanted across the map's texels.
    auto* roof = w->make_child<eng::MeshInstance3D>();
    roof->mesh = std::make_shared<eng::BoxMesh>(glm::vec3(2.0f, 0.2f, 2.0f));
    roof->material_override = eng::StandardMaterial::colored({1, 1, 1, 1});
    roof->set_position({0.0f, 2.0f, 0.0f});
    roof->set_rotation({0.0f, 0.785f, 0.0f});
    std::vector<uint8_t> pictures[2];
    for (int k = 0; k < 2; ++k) {
        eng::RenderLimits limits;
        limits.max_shadow_cascades = 1;
        limits.shadow_map_size = 256;  // texels a few pixels wide, so the soft edge spans pixels
        // The tap count is the one setting that differs between the two pictures, so any
        // difference in the shadow comes from the filter.
        limits.shadow_filter_taps = k == 0 ? 4 : 2;
        renderer_->renderer().set_limits(limits);
        draw();
        pictures[k] = pixels_;
    }
    // Puts the default limits back, since the small single-cascade map would otherwise stay set on
    // the renderer.
    renderer_->renderer().set_limits({});
    // Shadowed pixels (ground and roof are white, the shadow grey) and their middle.
    auto shadow = [](const std::vector<uint8_t>& px) {
        // Inside this lambda px is the byte buffer passed in, not the fixture's px(x, y). Anything
        // with green under 135 counts as shadow, and the comma lets both the count and the sum
        // hang on the one if. With no such pixel the sum is returned as it is, which avoids
        // dividing by zero.
        int n = 0;
        glm::vec2 sum(0.0f);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (px[size_t(y * W + x) * 4 + 1] < 135) ++n, sum += glm::vec2(x, y);
        return std::pair{n, n ? sum / float(n) : sum};
    };
    const auto [four, four_at] = shadow(pictures[0]);
    const auto [two, two_at] = shadow(pictures[1]);
    ASSERT_GT(four, 100) << "the roof casts a shadow";
    // The allowed change is 4 percent in whole numbers: 1000 shadowed pixels allow 40. The
    // assertion above guarantees more than 100 pixels, so the tolerance is at least 4.
    EXPECT_NEAR(two, four, four / 25);
    EXPECT_LT(glm::length(two_at - four_at), 0.5f);
    // Two identical pictures would pass the checks above without proving anything; this one shows
    // that the two-tap setting really took effect.
    EXPECT_GT(differing(pictures[0], pictures[1]), 0) << "each pixel reads only two taps";
}
