#pragma once
// A separate 3D world drawn into a texture: the subtree below a SubViewport has
// its own camera, lights and environment and is not drawn into the main view.
// The UI shows the texture (the 384 × 384 previews of characters and pets).

#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/node.h"
#include "engine/render/render_scene.h"

namespace eng {

class RenderTarget;

class SubViewport : public Node {
public:
    explicit SubViewport(std::string name = "SubViewport");
    ~SubViewport() override;
    const char* kind() const override { return "SubViewport"; }

    enum class UpdateMode { Disabled, Once, WhenVisible, Always };
    glm::ivec2 size{384, 384};
    UpdateMode render_target_update_mode = UpdateMode::WhenVisible;
    /// Whether whatever shows the texture is visible (the UI control sets it).
    bool visible = true;
    /// Clear to transparent instead of the environment's background (previews over UI).
    bool transparent_bg = false;
    ViewportSettings settings;

    /// Whether the next frame should draw this view.
    bool wants_update() const;
    /// Called by the renderer after drawing (a `Once` view then stops).
    void mark_drawn();
    /// The GL texture holding the last drawing (0 before the first or without a context).
    uint32_t texture_handle() const;
    /// The drawn pixels, RGBA rows top first (empty without a drawing).
    std::vector<uint8_t> read_pixels() const;
    /// The colour target, made on first use.
    RenderTarget& target();
    int frames_drawn() const { return frames_drawn_; }

private:
    std::unique_ptr<RenderTarget> target_;
    int frames_drawn_ = 0;
};

}  // namespace eng
