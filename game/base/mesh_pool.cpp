#include "game/base/mesh_pool.h"

#include <cstdio>
#include <map>
#include <string>
#include <string_view>

namespace game::mesh_pool {

namespace {

// Keys hold every size to four decimals and every count, so equal requests share one mesh.
// A request writes its key into a buffer on the stack and looks it up as a view: asking for
// a mesh the pool holds makes nothing.
std::map<std::string, std::shared_ptr<eng::Mesh>, std::less<>> g_pool;

template <class M, class Make>
std::shared_ptr<M> get(std::string_view key, Make make) {
    auto it = g_pool.find(key);
    if (it != g_pool.end()) return std::static_pointer_cast<M>(it->second);
    std::shared_ptr<M> mesh = make();
    // A pooled mesh is drawn again and again, near and far: its arrays and coarser copies are
    // made with it, so its first draws ask the heap for nothing.
    mesh->make_levels();
    g_pool.emplace(std::string(key), mesh);
    return mesh;
}

/// The key of a request, printf-formatted; a key too long for the buffer (sizes far out of
/// any scene's range) is made in a string instead.
class Key {
public:
    template <class... Args>
    explicit Key(const char* pattern, Args... args) {
        const int n = std::snprintf(buffer_, sizeof buffer_, pattern, args...);
        if (n < 0) return;
        if (size_t(n) < sizeof buffer_) {
            view_ = std::string_view(buffer_, size_t(n));
        } else {
            long_.resize(size_t(n) + 1);
            std::snprintf(long_.data(), long_.size(), pattern, args...);
            long_.pop_back();
            view_ = long_;
        }
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    std::string_view view() const { return view_; }

private:
    char buffer_[160];
    std::string long_;
    std::string_view view_;
};

}  // namespace

std::shared_ptr<eng::SphereMesh> sphere(double radius, double height, int radial_segments, int rings) {
    const Key key("sphere:%.4f:%.4f:%d:%d", radius, height, radial_segments, rings);
    return get<eng::SphereMesh>(key.view(), [&] {
        auto m = std::make_shared<eng::SphereMesh>(float(radius), float(height));
        if (radial_segments > 0) m->set_radial_segments(radial_segments);
        if (rings > 0) m->set_rings(rings);
        return m;
    });
}

std::shared_ptr<eng::CylinderMesh> cylinder(double top_radius, double bottom_radius, double height, int radial_segments,
                                            int rings) {
    const Key key("cylinder:%.4f:%.4f:%.4f:%d:%d", top_radius, bottom_radius, height, radial_segments, rings);
    return get<eng::CylinderMesh>(key.view(), [&] {
        auto m = std::make_shared<eng::CylinderMesh>(float(top_radius), float(bottom_radius), float(height));
        if (radial_segments > 0) m->set_radial_segments(radial_segments);
        if (rings > 0) m->set_rings(rings);
        return m;
    });
}

std::shared_ptr<eng::PlaneMesh> plane(double width, double depth) {
    const Key key("plane:%.4f:%.4f", width, depth);
    return get<eng::PlaneMesh>(key.view(),
                               [&] { return std::make_shared<eng::PlaneMesh>(glm::vec2(float(width), float(depth))); });
}

std::shared_ptr<eng::BoxMesh> box(double width, double height, double depth) {
    const Key key("box:%.4f:%.4f:%.4f", width, height, depth);
    return get<eng::BoxMesh>(key.view(), [&] {
        return std::make_shared<eng::BoxMesh>(glm::vec3(float(width), float(height), float(depth)));
    });
}

std::shared_ptr<eng::TorusMesh> torus(double inner_radius, double outer_radius, int rings, int ring_segments) {
    const Key key("torus:%.4f:%.4f:%d:%d", inner_radius, outer_radius, rings, ring_segments);
    return get<eng::TorusMesh>(key.view(), [&] {
        auto m = std::make_shared<eng::TorusMesh>(float(inner_radius), float(outer_radius));
        if (rings > 0) m->set_rings(rings);
        if (ring_segments > 0) m->set_ring_segments(ring_segments);
        return m;
    });
}

int size() { return int(g_pool.size()); }

void reset() { g_pool.clear(); }

}  // namespace game::mesh_pool
