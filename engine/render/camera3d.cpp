/*
 * Chooses the camera a view draws through and holds one viewport size for all cameras. A view is
 * the tree below the nearest SubViewport, or below the root without one. Both walks skip nested
 * sub-viewports, so each view has its own current camera.
 */
#include "engine/render/camera3d.h"

#include "engine/render/sub_viewport.h"

namespace eng {

namespace {
glm::vec2 g_viewport_size{1280.0f, 720.0f};

void clear_current(Node* n, const Camera3D* keep) {
    if (auto* c = dynamic_cast<Camera3D*>(n); c && c != keep) c->current = false;
    for (Node* child : n->children())
        if (!dynamic_cast<SubViewport*>(child)) clear_current(child, keep);
}
void find_cameras(Node* n, Camera3D*& current, Camera3D*& first) {
    // Hiding a node takes its whole subtree out of the search, so even a camera marked current is
    // passed over.
    if (auto* n3 = dynamic_cast<Node3D*>(n); n3 && !n3->is_visible()) return;
    if (auto* c = dynamic_cast<Camera3D*>(n)) {
        if (!first) first = c;
        if (c->current && !current) current = c;
    }
    for (Node* child : n->children())
        if (!dynamic_cast<SubViewport*>(child)) find_cameras(child, current, first);
}
}  // namespace

Camera3D* current_camera_of(const Node* node) {
    if (!node) return nullptr;
    // The climb starts at the node itself, so a SubViewport passed in is searched as its own view.
    Node* top = const_cast<Node*>(node);
    while (top->parent() && !dynamic_cast<SubViewport*>(top)) top = top->parent();
    Camera3D *current = nullptr, *first = nullptr;
    find_cameras(top, current, first);
    return current ? current : first;
}

void Camera3D::make_current() {
    // The view is the nearest sub-viewport above, else the whole tree.
    Node* top = this;
    while (top->parent() && !dynamic_cast<SubViewport*>(top)) top = top->parent();
    clear_current(top, this);
    current = true;
}

CameraView Camera3D::view() const {
    CameraView v;
    // A scaled parent must not stretch the view.
    Transform3D g = global_transform();
    // Scale is dropped from the axes only; the origin keeps the position the scaled parents gave
    // it.
    v.transform = Transform3D(g.orthonormal_basis(), g.origin).to_mat4();
    v.fov = fov;
    v.near = near;
    v.far = far;
    return v;
}

glm::vec2 Camera3D::viewport_size() { return g_viewport_size; }

void Camera3D::set_viewport_size(glm::vec2 size) {
    // A zero or negative size keeps the previous one, as the projection code divides by both.
    if (size.x > 0 && size.y > 0) g_viewport_size = size;
}

}  // namespace eng
