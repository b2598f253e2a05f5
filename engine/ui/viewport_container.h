#pragma once
// SubViewportContainer: shows the picture of its SubViewport child (a 3D world
// of its own, such as a turning character preview) in the UI. The viewport is
// drawn only while the container is visible; with `stretch` its size follows
// the container's, with `scale_view` it keeps its own size and its picture is
// scaled to the container.

#include "engine/render/sub_viewport.h"
#include "engine/ui/containers.h"

namespace eng::ui {

/// A texture that is a SubViewport's current picture.
class ViewportTexture : public Texture {
public:
    explicit ViewportTexture(SubViewport* viewport) : viewport_(viewport) {}
    int width() const override;
    int height() const override;
    uint32_t gl_texture() const override;
    bool flipped_y() const override { return true; }

private:
    NodeRef<SubViewport> viewport_;
};

class SubViewportContainer : public Container {
public:
    explicit SubViewportContainer(std::string name = {});
    const char* kind() const override { return "SubViewportContainer"; }
    /// The viewport is resized to the container.
    bool stretch = true;
    /// The viewport keeps its own size and is drawn at the container's size; the container
    /// then asks for no minimum of its own (whatever `stretch` says).
    bool scale_view = false;
    /// The SubViewport child shown (the first one), or null.
    SubViewport* viewport() const;
    glm::vec2 _get_minimum_size() const override;
    void _process(double delta) override;

protected:
    void sort_children() override;
    void _draw(Canvas& c) override;

private:
    void sync();
    std::shared_ptr<ViewportTexture> texture_;
    NodeId texture_for_ = 0;
};

}  // namespace eng::ui
