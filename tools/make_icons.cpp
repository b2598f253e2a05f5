// Draws the game's icons on the offscreen driver: 128 × 128 PNGs with a transparent
// background at the `icon` path each data file gives. Heroes, items and pets are their own
// models (stand-ins where no file ships) in a three-quarter view, in their own colours
// and the item's material tint; skills, which have no model, are a badge drawn from a
// table of shapes and colours by skill kind, with the first character of the skill's
// name, each one distinct. Every icon gets a soft outline (a dark line and a light glow)
// so it reads on dark and on light panels.
//
// The codex shows each monster type as a picture of its model (asserts/codex/monsters/<type>.png).
//
// Usage: make_icons [--out DIR] [--only heroes|items|skills|pets|codex]
//   --out DIR   write under DIR instead of the game's data root (the paths stay the data's)
//   --only K    draw one group only
// Character types get icons once their table gives an icon path; it gives none yet.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <epoxy/gl.h>
#include <glm/gtc/constants.hpp>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/core/var.h"
#include "engine/render/aabb.h"
#include "engine/render/camera3d.h"
#include "engine/render/gl_context.h"
#include "engine/render/light3d.h"
#include "engine/render/model_instance.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/ui_renderer.h"
#include "game/base/character_catalog.h"
#include "game/codex/codex_state.h"
#include "game/combat/skill_db.h"
#include "game/items/item_db.h"
#include "game/items/mesh_normals.h"
#include "game/npc/npc_config.h"
#include "game/pets/pet_db.h"

namespace fs = std::filesystem;
using eng::ui::Color;

namespace {

// Side of each written picture in pixels. The outline's distances are in these final pixels, so
// changing this size changes how heavy the outline looks against the shape.
constexpr int ICON = 128;
/// Drawn this many times larger, then averaged down: smooth edges without relying on MSAA.
constexpr int SUPERSAMPLE = 4;
// Both render targets are this wide and high, 512 pixels, and `downsample` reads exactly this
// size, so each finished pixel is the mean of 16 drawn ones.
constexpr int BIG = ICON * SUPERSAMPLE;
constexpr float PI = glm::pi<float>();

/// RGBA pixels, top row first, colours premultiplied by alpha while drawing.
struct Image {
    // Must hold `size * size * 4` floats. The `at` methods do no bounds check, so callers keep x
    // and y inside the picture.
    std::vector<float> px;  // 4 per pixel
    int size = 0;
    // Points to the red value of a pixel, with green, blue and alpha after it. With a size of 128,
    // pixel (3, 2) starts at (2 * 128 + 3) * 4 = 1036.
    float* at(int x, int y) { return &px[(size_t(y) * size_t(size) + size_t(x)) * 4]; }
    const float* at(int x, int y) const { return &px[(size_t(y) * size_t(size) + size_t(x)) * 4]; }
};

// Keeps the colours as they were read, already multiplied by alpha, and only rescales 0..255 to
// 0..1. `rgba` must hold four bytes for each of `size * size` pixels, since nothing here compares
// the two.
Image from_bytes(const std::vector<uint8_t>& rgba, int size) {
    Image img{std::vector<float>(rgba.size()), size};
    for (size_t i = 0; i < rgba.size(); ++i) img.px[i] = float(rgba[i]) / 255.0f;
    return img;
}

// Box filter: every output pixel is the plain mean of its own 4 by 4 block, so blocks never
// overlap. `big` must be BIG pixels wide and high.
Image downsample(const Image& big) {
    Image out{std::vector<float>(size_t(ICON) * ICON * 4, 0.0f), ICON};
    // Averaging is right here because the colours are premultiplied: empty samples add nothing and
    // cannot darken an edge. Four opaque white samples out of 16 give 0.25 in all four channels,
    // which `to_bytes` turns back into pure white with an alpha of 64.
    const float share = 1.0f / float(SUPERSAMPLE * SUPERSAMPLE);
    for (int y = 0; y < ICON; ++y)
        for (int x = 0; x < ICON; ++x) {
            float* o = out.at(x, y);
            for (int sy = 0; sy < SUPERSAMPLE; ++sy)
                for (int sx = 0; sx < SUPERSAMPLE; ++sx) {
                    const float* p = big.at(x * SUPERSAMPLE + sx, y * SUPERSAMPLE + sy);
                    for (int k = 0; k < 4; ++k) o[k] += p[k] * share;
                }
        }
    return out;
}

/// The soft outline: a dark line hugging the shape and a faint light glow beyond it, both under
/// the icon. Distances are taken to the nearest covered pixel, softened by partial coverage.
Image outlined(const Image& icon) {
    // The search window has to reach past GLOW. With 5 against 4.5, a pixel whose nearest shape
    // lies outside the window would have had no glow anyway, so the glow ends without a square
    // cut.
    constexpr int REACH = 5;
    constexpr float LINE = 1.6f, GLOW = 4.5f;
    // Written to a copy, while coverage is read from the untouched `icon`. Working in place would
    // let a fresh outline count as shape and spread from pixel to pixel.
    Image out = icon;
    for (int y = 0; y < ICON; ++y)
        for (int x = 0; x < ICON; ++x) {
            // Stands for no shape within reach. It is large enough to bring both the line and the
            // glow to zero, so pixels far from the shape stay fully transparent.
            float d = 99.0f;
            for (int dy = -REACH; dy <= REACH; ++dy)
                for (int dx = -REACH; dx <= REACH; ++dx) {
                    int qx = x + dx, qy = y + dy;
                    // Beyond the border counts as empty, so a shape that touches the edge of the
                    // picture has its outline cut there.
                    if (qx < 0 || qy < 0 || qx >= ICON || qy >= ICON) continue;
                    float a = icon.at(qx, qy)[3];
                    if (a <= 0.02f) continue;
                    // A half covered pixel counts as half a pixel farther away, so the outline
                    // follows the smooth edge instead of stepping with the pixel grid. A fully
                    // covered pixel finds itself at distance 0.
                    d = std::min(d, std::sqrt(float(dx * dx + dy * dy)) + (1.0f - a));
                }
            // Full strength up to a distance of 1.1, then fading out over one pixel. At d = 1 the
            // line is 0.9, at d = 2 it is 0.1 * 0.9 = 0.09, and from 2.1 on it is gone.
            const float line = std::clamp(LINE + 0.5f - d, 0.0f, 1.0f) * 0.9f;
            // Constant at 0.45 under the line, then falling evenly to zero at GLOW. At d = 2 it is
            // 0.45 * (1 - 0.4 / 2.9), about 0.39, so the light takes over just where the dark line
            // fades.
            const float glow = d < GLOW ? 0.45f * (1.0f - std::max(0.0f, d - LINE) / (GLOW - LINE)) : 0.0f;
            // Glow (light) under the line (dark), both premultiplied.
            const float glow_rgb = 0.95f;
            float br = glow_rgb * glow, ba = glow;
            const float line_rgb = 0.07f;
            // The usual "over" step for premultiplied colours: the lower layer is scaled by what
            // the upper one lets through. One grey value serves for red, green and blue, as
            // neither layer has a hue.
            br = line_rgb * line + br * (1.0f - line);
            ba = line + ba * (1.0f - line);
            float* o = out.at(x, y);
            const float a = o[3];
            // The icon goes over the outline, which shows only through the part the icon leaves
            // open. A pixel with an alpha of 1 keeps its colour unchanged, while a soft edge pixel
            // is filled in from below.
            for (int k = 0; k < 3; ++k) o[k] = o[k] + br * (1.0f - a);
            o[3] = a + ba * (1.0f - a);
        }
    return out;
}

// PNG stores colours not multiplied by alpha, so the multiplication is undone here, as the last
// step after all blending. Red of 0.25 at an alpha of 0.5 becomes 0.5 and is written as 128.
std::vector<uint8_t> to_bytes(const Image& img) {
    std::vector<uint8_t> out(img.px.size());
    for (size_t i = 0; i < img.px.size(); i += 4) {
        const float a = std::clamp(img.px[i + 3], 0.0f, 1.0f);
        for (int k = 0; k < 3; ++k) {
            // Fully transparent pixels are written as zero colour, which also avoids dividing by
            // zero.
            const float straight = a > 0.0f ? img.px[i + k] / a : 0.0f;
            out[i + k] = a > 0.0f ? uint8_t(std::lround(std::clamp(straight, 0.0f, 1.0f) * 255.0f)) : 0;
        }
        out[i + 3] = uint8_t(std::lround(a * 255.0f));
    }
    return out;
}

// Adds the outline at the moment of saving, so callers pass the bare picture and can save the same
// one under several paths. The result is that of the PNG write alone.
bool save_icon(const Image& icon, const fs::path& file) {
    std::error_code ec;
    // The error code overload does not throw when the folder cannot be made. `ec` is not looked
    // at, so the return value below is what tells the caller.
    fs::create_directories(file.parent_path(), ec);
    return eng::write_png(file.string(), to_bytes(outlined(icon)), {ICON, ICON});
}

// Leaves `fbo` bound and the viewport at full size. Both targets are used again for picture after
// picture, so without this step an earlier one would show through the transparent parts of the
// next.
void clear_transparent(uint32_t fbo) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, BIG, BIG);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// ---- models ----------------------------------------------------------------------

/// A little studio: a sun from the upper left, soft ambient light, a camera fitted to each model.
class ModelStudio {
public:
    // Needs a current GL context, since it sizes a render target, so `main` builds the studio
    // after the context exists.
    ModelStudio() {
        auto world = std::make_unique<eng::Node3D>("Studio");
        // The raw pointer is taken before the tree receives ownership below. `world_` and
        // `camera_` are borrowed and live as long as `tree_` does.
        world_ = world.get();
        auto* env = world_->make_child<eng::WorldEnvironment>();
        env->environment.background = {0, 0, 0, 0};
        env->environment.ambient_color = {1.0f, 0.98f, 0.95f};
        env->environment.ambient_energy = 0.75f;
        // Glow is kept off, and the soft halo comes from `outlined` instead, which can put it in
        // the alpha channel at a known width.
        env->environment.glow_enabled = false;
        auto* sun = world_->make_child<eng::DirectionalLight3D>("Sun");
        sun->set_rotation({-0.85f, -0.6f, 0.0f});
        sun->light_energy = 1.15f;
        camera_ = world_->make_child<eng::Camera3D>("Camera");
        // In degrees: `fit_camera` converts it to radians and works out the distance from it, so
        // another value here changes the perspective but not how much of the picture the model
        // fills.
        camera_->fov = 30.0f;
        camera_->current = true;
        tree_.root()->add_child(std::move(world));
        target_.resize({BIG, BIG});
    }

    // To be asked once after construction and before the first `draw`, which does not check again.
    bool ok() const { return renderer_.ok() && target_.valid(); }

    /// The model at `path` with the item's material tint; empty when the model cannot be made.
    /// `lay_long` turns long thin things (swords, staffs, spears) to lie across the icon.
    std::optional<Image> draw(const std::string& path, const eng::Dict& material, bool lay_long) {
        std::string error;
        // The model is owned here until it joins the tree. On failure nothing has been added yet,
        // so returning early leaves the studio as it was for the next model.
        std::unique_ptr<eng::Node3D> model = eng::instantiate_model_file(path, &error);
        if (!model) {
            eng::log::warning("[Icons] 模型无法载入: " + path + " (" + error + ")");
            return std::nullopt;
        }
        // Done before the node enters the tree, while this function still owns it. `material` is
        // the item's tint and is an empty dictionary for heroes, pets and monsters.
        game::mesh_normals::fix(model.get(), path, material);
        eng::Node3D* m = world_->add_child(std::move(model));  // in the tree: skeletons take their rest pose
        tree_.step(0.0);
        // Measured after the step, so the box belongs to the pose that is going to be drawn.
        eng::Aabb box = eng::model_bounds(m);
        // Only a model more than 2.5 times as tall as its larger horizontal side counts as long.
        // At 1.2 high and 0.3 wide it is turned, as 1.2 > 0.75, while at 0.6 high it stays
        // upright.
        if (lay_long && box.size.y > 2.5f * std::max(box.size.x, box.size.z)) {
            m->set_rotation({0.0f, 0.0f, -0.7f});
            // The turn changes the extent of the box, and the camera has to be fitted to the model
            // as it now lies.
            box = eng::model_bounds(m);
        }
        fit_camera(box);
        clear_transparent(target_.framebuffer());
        // The camera has to know the square viewport before the scene is collected from its view.
        eng::Camera3D::set_viewport_size(glm::vec2(BIG));
        eng::RenderScene scene;
        eng::collect_scene(world_, glm::vec2(BIG), scene);
        // Set on the collected scene as well as on the environment node, because the alpha of the
        // background is what keeps the area around the model empty in the PNG.
        scene.environment.background.a = 0.0f;
        renderer_.renderer().render(scene, target_.framebuffer(), {BIG, BIG}, eng::ViewportSettings{1.0f, 0});
        // Read back before the model is released and before another draw can overwrite the shared
        // target.
        Image img = from_bytes(eng::read_pixels(target_.framebuffer(), {BIG, BIG}), BIG);
        // Takes the model out again so that the next picture does not show two. The step that
        // follows lets the tree carry out the release, and `m` must not be used after it.
        m->queue_free();
        tree_.step(0.0);
        return downsample(img);
    }

private:
    /// A three-quarter view from the model's front right, a little above, close enough that the
    /// model fills about four fifths of the picture.
    void fit_camera(const eng::Aabb& box) {
        const float yaw = -0.5f, pitch = 0.32f;
        // Unit vector from the model towards the camera. With these angles it is about (-0.46,
        // 0.31, 0.83): mostly in front, to one side and somewhat above.
        const glm::vec3 back(std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch));
        // Normalised because the cross product has a length of cos(pitch). `back` is never
        // vertical with this fixed pitch, so the product cannot vanish. `up` needs no scaling,
        // being the product of two perpendicular unit vectors.
        const glm::vec3 right = glm::normalize(glm::cross(glm::vec3(0, 1, 0), back));
        const glm::vec3 up = glm::cross(back, right);
        const glm::vec3 c = box.center();
        // Half the height of the view at distance 1, reduced to the four fifths the model may use:
        // tan(15°) * 0.8, about 0.214. The picture is square, so one value serves both directions.
        const float t = std::tan(glm::radians(camera_->fov) * 0.5f) * 0.8f;
        // Lower limit for an empty or tiny box, which keeps the camera away from its own target so
        // that it still has a direction to look in.
        float dist = 0.1f;
        for (int i = 0; i < 8; ++i) {
            // The three low bits of `i` pick the corner, so 5 gives (1, 0, 1). Corners are taken
            // relative to the centre, which is the point the camera looks at.
            glm::vec3 corner = box.position + box.size * glm::vec3(i & 1, (i >> 1) & 1, (i >> 2) & 1) - c;
            float depth = glm::dot(corner, back);
            // A corner that lies `depth` nearer to the camera needs that much more distance. One
            // unit to the side at depth 0 asks for 1 / 0.214, about 4.7, and at depth 0.5 for
            // about 5.2. The largest demand of all corners wins, so the whole box fits.
            dist = std::max(dist, depth + std::abs(glm::dot(corner, right)) / t);
            dist = std::max(dist, depth + std::abs(glm::dot(corner, up)) / t);
        }
        // The clipping planes follow the distance, so a tiny ring and a large monster get the same
        // ratio between near and far and the same use of the depth buffer.
        camera_->near = std::max(0.001f, dist * 0.05f);
        camera_->far = dist * 10.0f;
        camera_->look_at_from_position(c + back * dist, c);
    }

    // Owns every node, including the model being drawn. Declared before the renderer and the
    // target, so it is destroyed after them.
    eng::SceneTree tree_;
    eng::Node3D* world_ = nullptr;
    eng::Camera3D* camera_ = nullptr;
    eng::TreeRenderer renderer_;
    eng::RenderTarget target_;
};

// ---- skill badges ----------------------------------------------------------------------

enum class Symbol {
    // Each value needs its own case in `draw_symbol`, whose switch has no default: a value without
    // one would give a badge with no symbol. The numeric value also goes into the key that `main`
    // uses to tell badges apart.
    Slash, Wave, Blade, Flame, Shard, Bolt, Beam, Meteor, Rings, Cloud, Spikes, Vortex, Orbit, Wall,
    Shield, Cross, Sparkle, Burst, Arrow, Eye, Twin, Cycle, Drop, Heart, Down, Hourglass, Ban, Skull,
    Exclaim, Taiji, Star,
};

struct Look {
    // The colour is the middle tone of the badge. `draw_skill` mixes it towards white for the
    // highlight, border and ink and darkens it for the rim and shadow, so one entry sets the whole
    // palette.
    Symbol symbol;
    glm::vec3 color;
};

/// The plan: the look of each skill kind (a projectile script, a buff, or passive).
const std::map<std::string, Look>& kind_looks() {
    // Built on first use and kept until the program ends, so references to its entries stay valid.
    // The "passive" entry must remain: `skill_look` falls back to it with `at`, which throws when
    // the key is missing.
    static const std::map<std::string, Look> looks = {
        {"scripts/arc_slash", {Symbol::Slash, {0.33f, 0.50f, 0.78f}}},
        {"scripts/arc_wave", {Symbol::Wave, {0.28f, 0.56f, 0.82f}}},
        {"scripts/backstab", {Symbol::Blade, {0.36f, 0.24f, 0.48f}}},
        {"scripts/sap", {Symbol::Burst, {0.46f, 0.40f, 0.34f}}},
        {"scripts/sneak_attack", {Symbol::Eye, {0.30f, 0.24f, 0.42f}}},
        {"scripts/greatsword_drop", {Symbol::Blade, {0.80f, 0.60f, 0.20f}}},
        {"scripts/sword_rain", {Symbol::Spikes, {0.76f, 0.70f, 0.30f}}},
        {"scripts/earthquake", {Symbol::Wave, {0.56f, 0.40f, 0.24f}}},
        {"scripts/rift", {Symbol::Slash, {0.50f, 0.34f, 0.20f}}},
        {"scripts/fireball", {Symbol::Flame, {0.86f, 0.34f, 0.14f}}},
        {"scripts/ice_cone", {Symbol::Shard, {0.34f, 0.70f, 0.92f}}},
        {"scripts/lightning", {Symbol::Bolt, {0.86f, 0.74f, 0.18f}}},
        {"scripts/laser", {Symbol::Beam, {0.90f, 0.78f, 0.40f}}},
        {"scripts/meteor", {Symbol::Meteor, {0.76f, 0.30f, 0.14f}}},
        {"scripts/fire_field", {Symbol::Rings, {0.86f, 0.46f, 0.10f}}},
        {"scripts/poison_mist", {Symbol::Cloud, {0.34f, 0.64f, 0.24f}}},
        {"scripts/spike_field", {Symbol::Spikes, {0.50f, 0.46f, 0.36f}}},
        {"scripts/thunder_field", {Symbol::Bolt, {0.46f, 0.40f, 0.86f}}},
        {"scripts/black_hole", {Symbol::Vortex, {0.30f, 0.14f, 0.46f}}},
        {"scripts/repel_wave", {Symbol::Rings, {0.30f, 0.70f, 0.76f}}},
        {"scripts/tornado", {Symbol::Vortex, {0.44f, 0.64f, 0.60f}}},
        {"scripts/orbiting_balls", {Symbol::Orbit, {0.50f, 0.50f, 0.70f}}},
        {"scripts/orbiting_swords", {Symbol::Orbit, {0.86f, 0.70f, 0.24f}}},
        {"scripts/ice_wall", {Symbol::Wall, {0.40f, 0.72f, 0.90f}}},
        {"scripts/rocket_rain", {Symbol::Arrow, {0.92f, 0.52f, 0.16f}}},
        {"taunt", {Symbol::Exclaim, {0.82f, 0.22f, 0.18f}}},
        {"weaken", {Symbol::Down, {0.50f, 0.30f, 0.62f}}},
        {"slow", {Symbol::Hourglass, {0.30f, 0.46f, 0.76f}}},
        {"silence", {Symbol::Ban, {0.40f, 0.46f, 0.62f}}},
        {"lost", {Symbol::Eye, {0.82f, 0.40f, 0.66f}}},
        {"forbid_heal", {Symbol::Ban, {0.78f, 0.24f, 0.24f}}},
        {"forbid_heal_area", {Symbol::Cloud, {0.30f, 0.40f, 0.22f}}},
        {"mana_burn", {Symbol::Flame, {0.30f, 0.42f, 0.90f}}},
        {"execute", {Symbol::Skull, {0.56f, 0.12f, 0.14f}}},
        {"life_drain", {Symbol::Heart, {0.50f, 0.14f, 0.22f}}},
        {"mana_drain", {Symbol::Drop, {0.42f, 0.24f, 0.66f}}},
        {"heal", {Symbol::Cross, {0.30f, 0.72f, 0.36f}}},
        {"cleanse", {Symbol::Sparkle, {0.44f, 0.78f, 0.84f}}},
        {"ally_shield", {Symbol::Shield, {0.28f, 0.52f, 0.86f}}},
        {"mana_gift", {Symbol::Drop, {0.26f, 0.50f, 0.92f}}},
        {"transfusion", {Symbol::Heart, {0.86f, 0.24f, 0.30f}}},
        {"berserk", {Symbol::Burst, {0.80f, 0.16f, 0.16f}}},
        {"invincible", {Symbol::Shield, {0.92f, 0.76f, 0.26f}}},
        {"blink", {Symbol::Arrow, {0.56f, 0.42f, 0.90f}}},
        {"stat_mod", {Symbol::Star, {0.62f, 0.46f, 0.30f}}},
        {"mana_shield", {Symbol::Shield, {0.44f, 0.36f, 0.86f}}},
        {"shield", {Symbol::Shield, {0.56f, 0.60f, 0.66f}}},
        {"stealth", {Symbol::Eye, {0.22f, 0.24f, 0.30f}}},
        {"unload", {Symbol::Taiji, {0.40f, 0.40f, 0.44f}}},
        {"clone", {Symbol::Twin, {0.42f, 0.56f, 0.74f}}},
        {"refresh", {Symbol::Cycle, {0.30f, 0.70f, 0.54f}}},
        {"self_destruct", {Symbol::Burst, {0.92f, 0.48f, 0.12f}}},
        {"passive", {Symbol::Star, {0.56f, 0.50f, 0.40f}}},
    };
    return looks;
}

/// Passive skills (and a few words of other ids) say by their id what they strengthen.
struct WordLook {
    // Looked for anywhere in the id, not as a whole word, so a short word can match inside a
    // longer one.
    const char* word;
    // An empty symbol or colour leaves that half to a later matching word or, if there is none, to
    // the look of the kind.
    std::optional<Symbol> symbol;
    std::optional<glm::vec3> color;
};
const std::vector<WordLook>& word_looks() {
    // The order is part of the meaning, since the first match wins, separately for symbol and
    // colour. A passive id with both "bow_" and "red" in it takes the arrow from the first and the
    // colour from the second. A new word that contains an existing one has to stand before it to
    // have an effect.
    static const std::vector<WordLook> words = {
        {"bow_", Symbol::Arrow, std::nullopt},
        {"immunity", Symbol::Ban, std::nullopt},
        {"aura", Symbol::Rings, std::nullopt},
        {"crit", Symbol::Burst, glm::vec3(0.86f, 0.62f, 0.18f)},
        {"resist", Symbol::Ban, glm::vec3(0.46f, 0.40f, 0.76f)},
        {"attack", Symbol::Blade, glm::vec3(0.78f, 0.30f, 0.22f)},
        {"sunder", Symbol::Blade, glm::vec3(0.58f, 0.40f, 0.28f)},
        {"heavy_blow", Symbol::Burst, glm::vec3(0.60f, 0.36f, 0.22f)},
        {"god_hand", Symbol::Sparkle, glm::vec3(0.92f, 0.80f, 0.36f)},
        {"reckless", Symbol::Burst, glm::vec3(0.72f, 0.22f, 0.14f)},
        {"glass_cow", Symbol::Shard, glm::vec3(0.62f, 0.78f, 0.82f)},
        {"magic", Symbol::Sparkle, glm::vec3(0.56f, 0.30f, 0.80f)},
        {"mana", Symbol::Drop, glm::vec3(0.26f, 0.46f, 0.88f)},
        {"hp_", Symbol::Heart, glm::vec3(0.84f, 0.24f, 0.28f)},
        {"life", Symbol::Heart, glm::vec3(0.36f, 0.72f, 0.38f)},
        {"last_stand", Symbol::Heart, glm::vec3(0.56f, 0.18f, 0.16f)},
        {"revive", Symbol::Cross, glm::vec3(0.92f, 0.82f, 0.44f)},
        {"defense", Symbol::Shield, glm::vec3(0.50f, 0.56f, 0.64f)},
        {"tank", Symbol::Shield, glm::vec3(0.44f, 0.50f, 0.40f)},
        {"meat_shield", Symbol::Shield, glm::vec3(0.66f, 0.36f, 0.30f)},
        {"thorns", Symbol::Spikes, glm::vec3(0.40f, 0.58f, 0.28f)},
        {"swift", Symbol::Arrow, glm::vec3(0.30f, 0.70f, 0.66f)},
        {"dexterous", Symbol::Cycle, glm::vec3(0.70f, 0.56f, 0.30f)},
        {"eagle", Symbol::Eye, glm::vec3(0.70f, 0.52f, 0.26f)},
        {"poison", Symbol::Cloud, glm::vec3(0.38f, 0.66f, 0.26f)},
        {"fire", Symbol::Flame, glm::vec3(0.88f, 0.36f, 0.14f)},
        {"ignite", Symbol::Flame, glm::vec3(0.92f, 0.54f, 0.16f)},
        {"thunder", Symbol::Bolt, glm::vec3(0.84f, 0.72f, 0.20f)},
        {"combo", Symbol::Twin, glm::vec3(0.54f, 0.46f, 0.80f)},
        {"twin", Symbol::Twin, glm::vec3(0.80f, 0.44f, 0.60f)},
        {"scholar", Symbol::Star, glm::vec3(0.40f, 0.56f, 0.80f)},
        // The bows' colours.
        {"red", std::nullopt, glm::vec3(0.86f, 0.24f, 0.20f)},
        {"orange", std::nullopt, glm::vec3(0.92f, 0.54f, 0.16f)},
        {"yellow", std::nullopt, glm::vec3(0.90f, 0.78f, 0.20f)},
        {"green", std::nullopt, glm::vec3(0.32f, 0.70f, 0.30f)},
        {"blue", std::nullopt, glm::vec3(0.28f, 0.50f, 0.92f)},
        {"pink", std::nullopt, glm::vec3(0.92f, 0.50f, 0.70f)},
        {"purple", std::nullopt, glm::vec3(0.56f, 0.30f, 0.80f)},
        {"black", std::nullopt, glm::vec3(0.20f, 0.18f, 0.24f)},
        {"silver", std::nullopt, glm::vec3(0.70f, 0.74f, 0.80f)},
        {"gold", std::nullopt, glm::vec3(0.92f, 0.74f, 0.26f)},
        {"poison_ball", std::nullopt, glm::vec3(0.36f, 0.68f, 0.26f)},
        {"fire_ball", std::nullopt, glm::vec3(0.88f, 0.34f, 0.14f)},
        {"thunder_ball", std::nullopt, glm::vec3(0.84f, 0.72f, 0.20f)},
    };
    return words;
}

// The first rule that applies decides, so a skill with a projectile script or a buff gets that
// kind even when it is also flagged passive. The text returned is the key into `kind_looks`.
std::string skill_kind(const eng::Dict& entry) {
    if (std::string s = eng::text(entry, "projectile_script"); !s.empty()) return s;
    if (std::string s = eng::text(entry, "buff"); !s.empty()) return s;
    if (eng::flag(entry, "passive")) return "passive";
    // The presence of one of these keys is enough; its value is not read. An entry that matches
    // none of the rules counts as passive.
    if (entry.has("heal_percent") || entry.has("heal") || entry.has("heal_amount")) return "heal";
    return "passive";
}

Look skill_look(const std::string& id, const eng::Dict& entry) {
    const std::string kind = skill_kind(entry);
    auto it = kind_looks().find(kind);
    // A script or buff missing from the table takes the passive look here but keeps its own kind.
    // It therefore gets a star on the square badge of an active skill, and the words below can
    // change its colour but not its symbol.
    Look look = it != kind_looks().end() ? it->second : kind_looks().at("passive");
    bool symbol_set = false, color_set = false;
    for (const WordLook& w : word_looks()) {
        if (id.find(w.word) == std::string::npos) continue;
        // The symbol of an active skill tells what it does, so only passive ones take it from
        // their id. The colour has no such limit: an active skill with "fire" in its id takes that
        // word's orange and keeps its own symbol.
        if (w.symbol && !symbol_set && kind == "passive") look.symbol = *w.symbol, symbol_set = true;
        if (w.color && !color_set) look.color = *w.color, color_set = true;
    }
    return look;
}

glm::vec3 mix(glm::vec3 a, glm::vec3 b, float t) { return a + (b - a) * t; }
Color rgba(glm::vec3 c, float a = 1.0f) { return Color(c.r, c.g, c.b, a); }

// Points of a regular polygon or, with `r2` at zero or above, of a star whose odd points lie on
// the smaller radius. Stars need an even `n`: 10 gives five tips. As y grows downwards, a phase of
// -PI / 2 puts the first tip at the top.
std::vector<glm::vec2> ring_points(glm::vec2 c, float r, int n, float phase = 0.0f, float r2 = -1.0f) {
    std::vector<glm::vec2> pts;
    for (int i = 0; i < n; ++i) {
        float a = phase + 2.0f * PI * float(i) / float(n);
        float rr = (r2 >= 0 && i % 2) ? r2 : r;
        pts.push_back(c + glm::vec2(std::cos(a), std::sin(a)) * rr);
    }
    return pts;
}

/// The symbol of a badge, centred on `c` with a half-size of `s`, in `ink`.
void draw_symbol(eng::ui::Canvas& cv, Symbol sym, glm::vec2 c, float s, Color ink, Color dark) {
    // The symbols are laid out in a square from about -1 to 1 with y pointing down, and these
    // helpers scale by `s` and move to `c`. Points are taken by value, so the caller's list keeps
    // its own units.
    auto poly = [&](std::vector<glm::vec2> pts) {
        for (glm::vec2& p : pts) p = c + p * s;
        cv.draw_colored_polygon(pts, ink);
    };
    auto line = [&](glm::vec2 a, glm::vec2 b, float w) { cv.draw_line(c + a * s, c + b * s, ink, w * s, true); };
    // A negative red is no real colour and marks the default, meaning `ink`. `w` matters for
    // rings, which pass `filled` as false.
    auto circle = [&](glm::vec2 at, float r, bool filled = true, float w = 0.1f, Color col = Color(-1)) {
        cv.draw_circle(c + at * s, r * s, col.r < 0 ? ink : col, filled, w * s, true);
    };
    // Runs along one arc and back along the other, which closes the shape in a single loop of 50
    // points. Moving the second arc by `shift` makes the crescent thicker on one side and thinner
    // on the other.
    auto crescent = [&](float r0, float r1, float from, float to, glm::vec2 shift) {
        std::vector<glm::vec2> pts;
        const int n = 24;
        for (int i = 0; i <= n; ++i) {
            float a = from + (to - from) * float(i) / n;
            pts.push_back(glm::vec2(std::cos(a), std::sin(a)) * r0);
        }
        for (int i = n; i >= 0; --i) {
            float a = from + (to - from) * float(i) / n;
            pts.push_back(glm::vec2(std::cos(a), std::sin(a)) * r1 + shift);
        }
        poly(pts);
    };
    switch (sym) {
        case Symbol::Slash: crescent(0.85f, 0.62f, -2.4f, 0.8f, {0.12f, 0.1f}); break;
        case Symbol::Wave:
            for (int i = 0; i < 3; ++i) crescent(0.35f + 0.25f * i, 0.25f + 0.25f * i, -1.1f, 1.1f, {-0.1f, 0});
            break;
        case Symbol::Blade:
            // From the upper right down to the lower left: the blade, the guard across it, the
            // grip and the pommel.
            poly({{0.62f, -0.72f}, {0.72f, -0.62f}, {-0.2f, 0.3f}, {-0.3f, 0.2f}});
            poly({{-0.05f, 0.45f}, {0.05f, 0.35f}, {-0.45f, -0.05f}, {-0.35f, -0.15f}});
            line({-0.3f, 0.3f}, {-0.62f, 0.62f}, 0.12f);
            circle({-0.66f, 0.66f}, 0.09f);
            break;
        case Symbol::Flame: {
            // A flame: a round foot rising to a point, licking a little to one side, with a hot core.
            auto tongue = [&](float r, float tip, float lean, Color col) {
                std::vector<glm::vec2> pts;
                // The outline is one loop: the round foot from right to left through the bottom,
                // the left side up, the tip, and the right side down.
                for (int i = 0; i <= 16; ++i) {
                    float a = PI * float(i) / 16.0f;
                    pts.push_back({std::cos(a) * r, 0.3f + std::sin(a) * r});
                }
                // Starts at 1 and stops at 11, because u = 0 is already the end of the foot and u
                // = 1 is the tip added below. Repeated points would give the polygon edges of no
                // length.
                for (int i = 1; i < 12; ++i) {
                    float u = float(i) / 12.0f;
                    // The lean grows with the square of the height, so the foot stays centred
                    // while the tip bends aside.
                    pts.push_back({-r * (1.0f - u) * (1.0f - u * 0.3f) + lean * u * u, 0.3f - (0.3f + tip) * u});
                }
                pts.push_back({lean, -tip});
                for (int i = 11; i >= 1; --i) {
                    float u = float(i) / 12.0f;
                    pts.push_back({r * (1.0f - u) * (1.0f + u * 0.2f) + lean * u * u, 0.3f - (0.3f + tip) * u});
                }
                for (glm::vec2& p : pts) p = c + p * s;
                cv.draw_colored_polygon(pts, col);
            };
            tongue(0.48f, 0.85f, 0.18f, ink);
            // The core is drawn after the flame so that it lies on top, in the dark colour.
            tongue(0.24f, 0.25f, 0.08f, dark);
            break;
        }
        case Symbol::Shard:
            poly({{0, -0.85f}, {0.28f, 0.55f}, {0, 0.75f}, {-0.28f, 0.55f}});
            poly({{-0.5f, -0.35f}, {-0.32f, 0.5f}, {-0.5f, 0.6f}, {-0.66f, 0.45f}});
            poly({{0.5f, -0.35f}, {0.66f, 0.45f}, {0.5f, 0.6f}, {0.32f, 0.5f}});
            break;
        case Symbol::Bolt: poly({{0.2f, -0.85f}, {-0.45f, 0.1f}, {-0.02f, 0.1f}, {-0.22f, 0.85f}, {0.48f, -0.15f}, {0.05f, -0.15f}}); break;
        case Symbol::Beam:
            poly({{-0.85f, -0.16f}, {0.85f, -0.16f}, {0.85f, 0.16f}, {-0.85f, 0.16f}});
            for (int i = -2; i <= 2; ++i) line({0.3f * i, -0.3f}, {0.3f * i + 0.12f, -0.6f}, 0.07f);
            for (int i = -2; i <= 2; ++i) line({0.3f * i, 0.3f}, {0.3f * i - 0.12f, 0.6f}, 0.07f);
            break;
        case Symbol::Meteor:
            circle({0.25f, 0.25f}, 0.38f);
            for (int i = 0; i < 3; ++i) line({-0.05f - 0.15f * i, -0.1f + 0.2f * i}, {-0.75f + 0.1f * i, -0.75f + 0.25f * i}, 0.1f);
            break;
        case Symbol::Rings:
            circle({0, 0}, 0.18f);
            circle({0, 0}, 0.45f, false, 0.1f);
            circle({0, 0}, 0.75f, false, 0.08f);
            break;
        case Symbol::Cloud:
            circle({-0.35f, 0.15f}, 0.32f);
            circle({0.05f, -0.1f}, 0.4f);
            circle({0.42f, 0.18f}, 0.3f);
            // Fills the gaps between the three puffs and gives the cloud a flat base.
            poly({{-0.6f, 0.2f}, {0.65f, 0.2f}, {0.65f, 0.45f}, {-0.6f, 0.45f}});
            break;
        case Symbol::Spikes:
            // The middle spike reaches up to -0.7 and the two beside it to -0.45, all from the
            // same base line.
            for (int i = -1; i <= 1; ++i) poly({{0.5f * i - 0.22f, 0.7f}, {0.5f * i, -0.7f + 0.25f * std::abs(i)}, {0.5f * i + 0.22f, 0.7f}});
            break;
        case Symbol::Vortex: {
            std::vector<glm::vec2> pts;
            // The angle runs over 3.2 PI, which is 1.6 turns, while the radius grows evenly from
            // 0.08 to 0.8.
            for (int i = 0; i <= 80; ++i) {
                float t = float(i) / 80.0f;
                float a = t * 3.2f * PI;
                pts.push_back(c + glm::vec2(std::cos(a), std::sin(a)) * (0.08f + 0.72f * t) * s);
            }
            // The points are already in canvas units, with `c` and `s` applied in the loop, so
            // they go straight to the canvas and not through `poly`, which would scale them twice.
            cv.draw_polyline(pts, ink, 0.14f * s, true);
            circle({0, 0}, 0.14f);
            break;
        }
        case Symbol::Orbit:
            circle({0, 0}, 0.62f, false, 0.06f);
            circle({0, 0}, 0.22f);
            for (int i = 0; i < 3; ++i) {
                float a = -PI / 2 + 2.0f * PI * float(i) / 3.0f;
                circle(glm::vec2(std::cos(a), std::sin(a)) * 0.62f, 0.17f);
            }
            break;
        case Symbol::Wall:
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3 - (row % 2); ++col) {
                    // Rows are stacked from the bottom up, and the middle one has two bricks
                    // instead of three and is moved in by 0.25 to give the brick bond. Bricks are
                    // 0.46 wide at a step of 0.52, which leaves joints of 0.06; the bottom row
                    // runs from -0.75 to 0.75.
                    float x0 = -0.75f + (row % 2) * 0.25f + col * 0.52f, y0 = 0.35f - row * 0.42f;
                    poly({{x0, y0}, {x0 + 0.46f, y0}, {x0 + 0.46f, y0 + 0.36f}, {x0, y0 + 0.36f}});
                }
            break;
        case Symbol::Shield:
            poly({{-0.62f, -0.7f}, {0.62f, -0.7f}, {0.62f, 0.0f}, {0.4f, 0.45f}, {0.0f, 0.8f}, {-0.4f, 0.45f}, {-0.62f, 0.0f}});
            poly({{-0.08f, -0.5f}, {0.08f, -0.5f}, {0.08f, 0.5f}, {-0.08f, 0.5f}});
            break;
        case Symbol::Cross:
            poly({{-0.22f, -0.72f}, {0.22f, -0.72f}, {0.22f, 0.72f}, {-0.22f, 0.72f}});
            poly({{-0.72f, -0.22f}, {0.72f, -0.22f}, {0.72f, 0.22f}, {-0.72f, 0.22f}});
            break;
        case Symbol::Sparkle: {
            // Eight points with a small inner radius of 0.2 make a slim star with four tips.
            std::vector<glm::vec2> pts = ring_points({0, 0}, 0.85f, 8, -PI / 2, 0.2f);
            poly(pts);
            circle({0.55f, -0.55f}, 0.1f);
            circle({-0.55f, 0.55f}, 0.08f);
            break;
        }
        case Symbol::Burst: poly(ring_points({0, 0}, 0.82f, 16, -PI / 2, 0.42f)); break;
        case Symbol::Arrow:
            line({-0.65f, 0.65f}, {0.4f, -0.4f}, 0.14f);
            poly({{0.72f, -0.72f}, {0.6f, -0.12f}, {0.12f, -0.6f}});
            poly({{-0.65f, 0.65f}, {-0.72f, 0.3f}, {-0.5f, 0.5f}});
            poly({{-0.65f, 0.65f}, {-0.3f, 0.72f}, {-0.5f, 0.5f}});
            break;
        case Symbol::Eye: {
            std::vector<glm::vec2> pts;
            for (int i = 0; i < 32; ++i) {
                float a = 2.0f * PI * float(i) / 32.0f;
                // The last factor flattens the curve towards the left and right corners, which
                // turns an ellipse into an almond.
                pts.push_back({std::cos(a) * 0.8f, std::sin(a) * 0.42f * (1.0f - 0.25f * std::cos(a) * std::cos(a))});
            }
            poly(pts);
            circle({0, 0}, 0.28f, true, 0.1f, dark);
            circle({0.08f, -0.08f}, 0.09f);
            break;
        }
        case Symbol::Twin:
            for (float x : {-0.32f, 0.32f}) {
                circle({x, -0.38f}, 0.2f);
                poly({{x - 0.3f, 0.7f}, {x - 0.22f, 0.0f}, {x + 0.22f, 0.0f}, {x + 0.3f, 0.7f}});
            }
            break;
        case Symbol::Cycle:
            for (int k = 0; k < 2; ++k) {
                // The two arcs are half a turn apart. Each is shortened by 0.3 radians at both
                // ends, which leaves a gap for the arrowhead.
                float a0 = k ? PI : 0.0f;
                cv.draw_arc(c, 0.6f * s, a0 + 0.3f, a0 + PI - 0.3f, 24, ink, 0.14f * s, true);
                glm::vec2 tip = glm::vec2(std::cos(a0 + 0.3f), std::sin(a0 + 0.3f)) * 0.6f;
                glm::vec2 dir(-std::sin(a0 + 0.3f), std::cos(a0 + 0.3f));
                glm::vec2 out = glm::normalize(tip);
                // `dir` is the direction in which the arc is drawn, so subtracting it points the
                // head backwards, out of the arc's start and into the gap. `out` gives the head
                // its width across the line.
                poly({tip - dir * 0.3f, tip + out * 0.22f, tip - out * 0.22f});
            }
            break;
        case Symbol::Drop: {
            std::vector<glm::vec2> pts;
            // The lower half circle from right to left; the single point added after it makes the
            // top, and closing the polygon draws both sides.
            for (int i = 0; i <= 32; ++i) {
                float a = PI * float(i) / 32.0f;
                pts.push_back({std::cos(a) * 0.5f, 0.25f + std::sin(a) * 0.5f});
            }
            pts.push_back({0.0f, -0.8f});
            poly(pts);
            break;
        }
        case Symbol::Heart: {
            std::vector<glm::vec2> pts;
            for (int i = 0; i < 48; ++i) {
                float t = 2.0f * PI * float(i) / 48.0f;
                // The well-known heart curve. Its x reaches 16 and its y runs down to -17, so
                // dividing by 19 keeps it inside the symbol's square, and y is negated because the
                // canvas counts downwards.
                float x = 16 * std::pow(std::sin(t), 3.0f);
                float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
                pts.push_back({x / 19.0f, -y / 19.0f - 0.05f});
            }
            poly(pts);
            break;
        }
        case Symbol::Down:
            poly({{-0.2f, -0.75f}, {0.2f, -0.75f}, {0.2f, 0.05f}, {-0.2f, 0.05f}});
            poly({{-0.6f, 0.0f}, {0.6f, 0.0f}, {0.0f, 0.75f}});
            break;
        case Symbol::Hourglass:
            poly({{-0.55f, -0.75f}, {0.55f, -0.75f}, {0.06f, 0.0f}, {-0.06f, 0.0f}});
            poly({{-0.06f, 0.0f}, {0.06f, 0.0f}, {0.55f, 0.75f}, {-0.55f, 0.75f}});
            break;
        case Symbol::Ban:
            circle({0, 0}, 0.68f, false, 0.16f);
            line({-0.48f, 0.48f}, {0.48f, -0.48f}, 0.16f);
            break;
        case Symbol::Skull:
            circle({0, -0.15f}, 0.6f);
            poly({{-0.32f, 0.3f}, {0.32f, 0.3f}, {0.28f, 0.72f}, {-0.28f, 0.72f}});
            circle({-0.24f, -0.15f}, 0.16f, true, 0.1f, dark);
            circle({0.24f, -0.15f}, 0.16f, true, 0.1f, dark);
            break;
        case Symbol::Exclaim:
            poly({{-0.18f, -0.8f}, {0.18f, -0.8f}, {0.1f, 0.3f}, {-0.1f, 0.3f}});
            circle({0, 0.6f}, 0.16f);
            break;
        case Symbol::Taiji:
            // The order builds the figure: a light disc, its right half darkened, then two circles
            // of half the radius that bend the border into an S, and last the two dots. Each step
            // covers part of the one before, so none can be moved.
            circle({0, 0}, 0.75f);
            cv.draw_fan(c, 0.75f * s, -PI / 2, PI / 2, dark, 32);
            circle({0, -0.375f}, 0.375f);
            circle({0, 0.375f}, 0.375f, true, 0.1f, dark);
            circle({0, -0.375f}, 0.12f, true, 0.1f, dark);
            circle({0, 0.375f}, 0.12f);
            break;
        case Symbol::Star: poly(ring_points({0, 0.05f}, 0.82f, 10, -PI / 2, 0.36f)); break;
    }
}

/// A skill's badge: a rounded square for an active skill, a circle for a passive one, shaded in the
/// kind's colour, the symbol in light ink, and the first character of the name in a corner tag.
Image draw_skill(eng::ui::UiRenderer& ui, eng::RenderTarget& target, const Look& look, bool passive,
                 const std::string& first_char) {
    eng::ui::Canvas cv;
    const float S = float(BIG);
    const glm::vec2 c(S / 2, S / 2);
    // The badge covers 0.8 of the width and leaves 51 drawn pixels on each side, nearly 13 in the
    // finished icon. That is more than the reach of the outline, so the glow is not cut off.
    const float half = S * 0.40f;
    const glm::vec3 light = mix(look.color, glm::vec3(1), 0.35f), deep = look.color * 0.55f;
    // Layers go from back to front: a dark rim, the main colour, a pale highlight a little above
    // the centre, and a light border ring.
    if (passive) {
        cv.draw_circle(c, half, rgba(deep), true, 1.0f, true);
        cv.draw_circle(c, half * 0.9f, rgba(look.color), true, 1.0f, true);
        cv.draw_circle(c - glm::vec2(0, half * 0.2f), half * 0.62f, rgba(light, 0.35f), true, 1.0f, true);
        cv.draw_circle(c, half * 0.96f, rgba(mix(look.color, glm::vec3(1), 0.6f)), false, S * 0.018f, true);
    } else {
        const float r[4] = {S * 0.09f, S * 0.09f, S * 0.09f, S * 0.09f};
        const float ri[4] = {S * 0.07f, S * 0.07f, S * 0.07f, S * 0.07f};
        cv.draw_rounded_rect(eng::ui::Rect2(c - glm::vec2(half), glm::vec2(2 * half)), r, rgba(deep));
        // Lighter at the top: two bands of the kind's colour.
        cv.draw_rounded_rect(eng::ui::Rect2(c - glm::vec2(half * 0.9f), glm::vec2(1.8f * half)), ri, rgba(look.color));
        const float w[4] = {S * 0.014f, S * 0.014f, S * 0.014f, S * 0.014f};
        cv.draw_rounded_border(eng::ui::Rect2(c - glm::vec2(half * 0.97f), glm::vec2(1.94f * half)), r, w,
                               rgba(mix(look.color, glm::vec3(1), 0.6f)));
        // A faint bright band in the upper part, drawn over the fill and inside the border.
        cv.draw_rect(eng::ui::Rect2(c.x - half * 0.75f, c.y - half * 0.85f, half * 1.5f, half * 0.5f), rgba(light, 0.18f));
    }
    const Color ink = rgba(mix(look.color, glm::vec3(1), 0.88f)), dark = rgba(deep);
    // A drop shadow under the symbol, then the symbol.
    draw_symbol(cv, look.symbol, c + glm::vec2(S * 0.012f), half * 0.62f, rgba(deep * 0.6f, 0.8f), rgba(deep * 0.6f, 0.8f));
    // The shadow pass uses one colour for both `ink` and `dark`, so details such as eyes merge
    // into a plain silhouette. This pass has to come second to lie on top of it.
    draw_symbol(cv, look.symbol, c, half * 0.62f, ink, dark);
    if (!first_char.empty()) {
        // The tag sits towards the lower right corner and sticks out a little beyond the badge,
        // but its edge still stays about 10 finished pixels away from the border of the picture.
        const glm::vec2 tag = c + glm::vec2(half * 0.78f, half * 0.78f);
        cv.draw_circle(tag, S * 0.105f, rgba(deep * 0.8f), true, 1.0f, true);
        cv.draw_circle(tag, S * 0.105f, ink, false, S * 0.012f, true);
        const int font = int(S * 0.13f);
        // Moved left by half the font size, which centres a character about as wide as it is high,
        // and down by 0.36 of it to bring the glyph to the middle of the tag.
        cv.draw_string(tag + glm::vec2(-font * 0.5f, font * 0.36f), first_char, font, ink, true);
    }

    eng::ui::DrawList list;
    const eng::ui::Rect2 full(0, 0, S, S);
    // Indices in the canvas count from the start of its whole vertex list, while each part is
    // handed over with its own slice of vertices. So the used range is found first and the indices
    // are shifted to start at 0.
    for (const eng::ui::Canvas::Part& part : cv.parts) {
        uint32_t lo = UINT32_MAX, hi = 0;
        for (uint32_t i = part.first_index; i < part.first_index + part.index_count; ++i)
            lo = std::min(lo, cv.indices[i]), hi = std::max(hi, cv.indices[i]);
        // A part without indices leaves `lo` at its starting maximum and `hi` at 0, and is
        // skipped; the slice below would be meaningless for it.
        if (lo > hi) continue;
        std::vector<uint32_t> idx(cv.indices.begin() + part.first_index, cv.indices.begin() + part.first_index + part.index_count);
        // Indices 40, 41, 42, 40, 42, 43 give lo = 40 and hi = 43, so four vertices are passed
        // along with 0, 1, 2, 0, 2, 3.
        for (uint32_t& i : idx) i -= lo;
        list.add(cv.vertices.data() + lo, hi - lo + 1, idx.data(), idx.size(), part.texture, full);
    }
    clear_transparent(target.framebuffer());
    ui.draw(list, target.framebuffer(), {BIG, BIG});
    return downsample(from_bytes(eng::read_pixels(target.framebuffer(), {BIG, BIG}), BIG));
}

std::string first_character(const std::string& text) {
    if (text.empty()) return {};
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    // The length of a UTF-8 character follows from its first byte: below 0x80 it is one byte, and
    // a lead of 0xE7 means three. Cutting by bytes alone would split a Chinese character.
    const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The limit covers a text that ends in the middle of a character.
    return text.substr(0, std::min(n, text.size()));
}

// ---- the run ----------------------------------------------------------------------------

struct Run {
    // Root that the data's icon paths are appended to. Those paths have to be relative, as `/`
    // would drop this root in front of an absolute one.
    fs::path out;
    // `failed` counts models that could not be made as well as files that could not be written,
    // and decides the exit code.
    int written = 0, failed = 0;
    void write(const Image& icon, const std::string& game_path) {
        // An entry without an icon path is neither a success nor a failure.
        if (game_path.empty()) return;
        if (save_icon(icon, out / game_path)) {
            ++written;
        } else {
            ++failed;
            eng::log::error("[Icons] 无法写入: " + (out / game_path).string());
        }
    }
};

void draw_models(Run& run, ModelStudio& studio, const std::vector<std::tuple<std::string, std::string, eng::Dict>>& jobs,
                 bool lay_long) {
    // One picture per model and tint: the 108 skill books share theirs.
    std::map<std::string, Image> drawn;
    // Jobs are (model path, icon path, material). The pictures are kept without an outline, since
    // `save_icon` adds it at every write. `lay_long` is not part of the key because it is the same
    // for the whole call and the cache ends with it.
    for (const auto& [model, icon, material] : jobs) {
        const std::string key = model + "|" + eng::json::print(eng::Var(material));
        auto it = drawn.find(key);
        if (it == drawn.end()) {
            std::optional<Image> img = studio.draw(model, material, lay_long);
            if (!img) {
                // Nothing is stored for a model that fails, so each further job that names it
                // tries again and adds to the count.
                ++run.failed;
                continue;
            }
            it = drawn.emplace(key, std::move(*img)).first;
        }
        run.write(it->second, icon);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Run run;
    run.out = eng::paths::data_root();
    std::string only;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option in last place without its value does not match and falls through to the usage
        // message, which ends the run with code 2.
        if (a == "--out" && i + 1 < argc) {
            run.out = argv[++i];
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else {
            std::fprintf(stderr, "usage: make_icons [--out DIR] [--only heroes|items|skills|pets|codex]\n");
            return 2;
        }
    }
    // Has to happen before the context is made, as SDL reads the driver when it starts its video
    // part. The final 0 keeps a driver the user has already set in the environment.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    eng::RenderContext* ctx = eng::shared_test_context();
    if (!ctx) {
        std::fprintf(stderr, "make-icons: no GL context: %s\n", eng::shared_context_error().c_str());
        return 2;
    }
    // Follows the context and comes before the first model is loaded, since the studio makes its
    // nodes through `instantiate_model_file`.
    eng::install_model_instancer();
    ModelStudio studio;
    if (!studio.ok()) {
        std::fprintf(stderr, "make-icons: the renderer did not start\n");
        return 2;
    }

    if (only.empty() || only == "heroes") {
        std::vector<std::tuple<std::string, std::string, eng::Dict>> jobs;
        for (const std::string& id : game::character_catalog::ids())
            jobs.emplace_back(game::character_catalog::model_path(id), game::character_catalog::icon_path(id), eng::Dict());
        draw_models(run, studio, jobs, false);
    }
    if (only.empty() || only == "items") {
        std::vector<std::tuple<std::string, std::string, eng::Dict>> jobs;
        for (const auto& [id, entry] : game::item_db::load_equip_config()) {
            const eng::Dict e = entry.as_dict();
            // Items without a model are passed over and not counted as failures.
            if (std::string model = eng::text(e, "model"); !model.empty())
                jobs.emplace_back(model, eng::text(e, "icon"), eng::dict_of(e, "material"));
        }
        // Only items are laid across the picture; heroes, pets and monsters stay upright even when
        // they are tall and thin.
        draw_models(run, studio, jobs, true);
    }
    if (only.empty() || only == "pets") {
        std::vector<std::tuple<std::string, std::string, eng::Dict>> jobs;
        for (const eng::Var& id : game::pet_db::get_all_pet_ids()) {
            const eng::Dict type = game::pet_db::get_pet_entry(id.as_text());
            if (std::string model = eng::text(type, "model"); !model.empty())
                jobs.emplace_back(model, eng::text(type, "icon"), eng::Dict());
        }
        draw_models(run, studio, jobs, false);
    }
    if (only.empty() || only == "codex") {
        std::vector<std::tuple<std::string, std::string, eng::Dict>> jobs;
        const eng::Dict types = eng::dict_of(game::npc::load_npc_config(), "types");
        for (const eng::Var& id : game::codex_state::all_monster_ids()) {
            // The list of ids comes from the codex and the models from the character types. An id
            // without a type or a model gets no picture and is not counted as failed.
            const std::string model = eng::text(eng::dict_of(types, id), "model");
            if (!model.empty()) jobs.emplace_back(model, "asserts/codex/monsters/" + id.as_text() + ".png", eng::Dict());
        }
        draw_models(run, studio, jobs, false);
    }
    if (only.empty() || only == "skills") {
        eng::ui::UiRenderer ui;
        eng::RenderTarget target;
        target.resize({BIG, BIG});
        // Each badge must differ from every other: a repeated look and first character turns its colour.
        std::set<std::string> seen;
        // Badges are told apart in the order of the config: the first skill with a given look
        // keeps its colour and later ones are changed, so reordering entries can change which icon
        // is turned.
        for (const auto& [id_var, entry] : game::skill_db::load_skills_config()) {
            const std::string id = id_var.as_text();
            const eng::Dict e = entry.as_dict();
            Look look = skill_look(id, e);
            const std::string ch = first_character(eng::text(e, "name"));
            // Tests the kind and not the `passive` flag, so a flagged skill that has a buff or a
            // script still gets the square badge.
            const bool passive = skill_kind(e) == "passive";
            for (int turn = 0;; ++turn) {
                // Holds everything that makes two badges look different: symbol, character, outer
                // shape and colour. A square and a round badge may share the rest.
                const std::string key = std::to_string(int(look.symbol)) + ch + std::to_string(passive) +
                                        eng::json::print(eng::Var(eng::Array{look.color.r, look.color.g, look.color.b}));
                if (seen.insert(key).second) break;
                // Swaps the channels round and pulls them slightly towards grey: (0.56, 0.50,
                // 0.40) becomes (0.50, 0.41, 0.554). Without the pull, three turns would lead back
                // to the first colour; with it the values also stay between 0 and 1.
                look.color = glm::vec3(look.color.g, look.color.b, look.color.r) * 0.9f + 0.05f;
                // Ends the search after ten turns, so a crowded group of look-alikes cannot keep
                // the loop running.
                if (turn > 8) break;
            }
            run.write(draw_skill(ui, target, look, passive, ch), eng::text(e, "icon"));
        }
    }
    // Character types: drawn once their table names an icon path for them.
    for (const auto& [id, entry] : eng::dict_of(game::npc::load_npc_config(), "types"))
        if (!eng::text(entry.as_dict(), "icon").empty())
            eng::log::warning("[Icons] 角色类型的图标尚未绘制: " + id.as_text());

    std::printf("make-icons: %d icons written under %s, %d failed\n", run.written, run.out.string().c_str(), run.failed);
    // Scripts can tell the cases apart: 0 when nothing failed, 1 when at least one icon did, and 2
    // from the earlier returns when the run could not start.
    return run.failed == 0 ? 0 : 1;
}
