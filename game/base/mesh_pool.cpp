#include "game/base/mesh_pool.h"

#include <map>
#include <string>

#include "engine/core/format.h"

namespace game::mesh_pool {

namespace {

// Keys hold every size to four decimals and every count, so equal requests share one mesh.
std::map<std::string, std::shared_ptr<eng::Mesh>> g_pool;

template <class M, class Make>
std::shared_ptr<M> get(const std::string& key, Make make) {
    auto it = g_pool.find(key);
    if (it != g_pool.end()) return std::static_pointer_cast<M>(it->second);
    std::shared_ptr<M> mesh = make();
    g_pool.emplace(key, mesh);
    return mesh;
}

std::string f4(double v) { return eng::format("%.4f", v); }

}  // namespace

std::shared_ptr<eng::SphereMesh> sphere(double radius, double height, int radial_segments, int rings) {
    std::string key = "sphere:" + f4(radius) + ":" + f4(height) + ":" + std::to_string(radial_segments) + ":" +
                      std::to_string(rings);
    return get<eng::SphereMesh>(key, [&] {
        auto m = std::make_shared<eng::SphereMesh>(float(radius), float(height));
        if (radial_segments > 0) m->set_radial_segments(radial_segments);
        if (rings > 0) m->set_rings(rings);
        return m;
    });
}

std::shared_ptr<eng::CylinderMesh> cylinder(double top_radius, double bottom_radius, double height, int radial_segments) {
    std::string key = "cylinder:" + f4(top_radius) + ":" + f4(bottom_radius) + ":" + f4(height) + ":" +
                      std::to_string(radial_segments);
    return get<eng::CylinderMesh>(key, [&] {
        auto m = std::make_shared<eng::CylinderMesh>(float(top_radius), float(bottom_radius), float(height));
        if (radial_segments > 0) m->set_radial_segments(radial_segments);
        return m;
    });
}

std::shared_ptr<eng::PlaneMesh> plane(double width, double depth) {
    return get<eng::PlaneMesh>("plane:" + f4(width) + ":" + f4(depth),
                               [&] { return std::make_shared<eng::PlaneMesh>(glm::vec2(float(width), float(depth))); });
}

std::shared_ptr<eng::BoxMesh> box(double width, double height, double depth) {
    return get<eng::BoxMesh>("box:" + f4(width) + ":" + f4(height) + ":" + f4(depth), [&] {
        return std::make_shared<eng::BoxMesh>(glm::vec3(float(width), float(height), float(depth)));
    });
}

std::shared_ptr<eng::TorusMesh> torus(double inner_radius, double outer_radius, int rings, int ring_segments) {
    std::string key = "torus:" + f4(inner_radius) + ":" + f4(outer_radius) + ":" + std::to_string(rings) + ":" +
                      std::to_string(ring_segments);
    return get<eng::TorusMesh>(key, [&] {
        auto m = std::make_shared<eng::TorusMesh>(float(inner_radius), float(outer_radius));
        if (rings > 0) m->set_rings(rings);
        if (ring_segments > 0) m->set_ring_segments(ring_segments);
        return m;
    });
}

int size() { return int(g_pool.size()); }

void reset() { g_pool.clear(); }

}  // namespace game::mesh_pool
