#pragma once
// Primitive meshes built from sizes: box, sphere, cylinder and cone, plane,
// torus and capsule. Changing a size rebuilds the surface on next use.
// Defaults follow the usual engine conventions (unit box, sphere of radius 0.5).

#include <cstdint>
#include <memory>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/render/mesh.h"

namespace eng {

class PrimitiveMesh : public Mesh {
public:
    Kind kind() const override { return Kind::Primitive; }
    /// The material of every surface of the primitive.
    void set_material(std::shared_ptr<Material> m) { surface_set_material(0, std::move(m)); }
    const std::shared_ptr<Material>& material() const { return primitive_material_; }

    const Mesh& level_of_detail(float radius) const override;
    /// Builds the arrays and every coarser copy (with theirs) now, so a mesh made ahead of a
    /// fight asks the heap for nothing when it is first drawn, at whatever distance.
    void make_levels() const;
    /// For a primitive whose side is straight (a cylinder or cone) or that closes to a point
    /// (a sphere's or capsule's poles): the copy without inner rows and zero-area triangles.
    const Mesh& lean_level() const override;

protected:
    PrimitiveMesh() { mark_dirty(); }
    void set_arrays(SurfaceArrays arrays) const;
    /// Segments around the primitive's roundest circle (0: nothing round to thin out).
    virtual int round_segments() const { return 0; }
    /// The same primitive with every segment count times `eighths` / 8 (8: the same counts).
    virtual std::shared_ptr<PrimitiveMesh> coarse_copy(int eighths) const { return nullptr; }
    /// Whether a lean build (see `lean_level`) leaves anything out of this kind of primitive.
    virtual bool builds_lean() const { return false; }
    /// Built lean: a lean copy draws itself as its own lean level.
    bool lean_built_ = false;

private:
    /// The coarser copies' share of the segments, in eighths, finest first: steps finer than
    /// halving let a thing seen a little smaller shed a part of its triangles.
    static constexpr int LEVELS = 5;
    static constexpr int LEVEL_EIGHTHS[LEVELS] = {6, 4, 3, 2, 1};
    /// The eighths of a copy that keeps every segment count as it is: the lean copy.
    static constexpr int ALL_EIGHTHS = 8;
    /// A coarser copy keeps at least this many segments around.
    static constexpr int MIN_SEGMENTS = 6;
    struct Level {
        std::shared_ptr<PrimitiveMesh> mesh;
        uint64_t version = 0;  ///< the full mesh's version the copy was made from
    };
    mutable Level levels_[LEVELS];
    mutable Level lean_;  ///< this mesh's lean copy (made with the coarser ones)
    void make_lean() const;
};

class BoxMesh : public PrimitiveMesh {
public:
    explicit BoxMesh(glm::vec3 size = glm::vec3(1.0f)) : size_(size) {}
    glm::vec3 size() const { return size_; }
    void set_size(glm::vec3 s) { size_ = s, mark_dirty(); }

protected:
    void build() const override;

private:
    glm::vec3 size_;
};

class SphereMesh : public PrimitiveMesh {
public:
    SphereMesh(float radius = 0.5f, float height = 1.0f, int radial_segments = 64, int rings = 32)
        : radius_(radius), height_(height), radial_segments_(radial_segments), rings_(rings) {}
    float radius() const { return radius_; }
    float height() const { return height_; }
    int radial_segments() const { return radial_segments_; }
    int rings() const { return rings_; }
    void set_radius(float r) { radius_ = r, mark_dirty(); }
    void set_height(float h) { height_ = h, mark_dirty(); }
    void set_radial_segments(int n) { radial_segments_ = n, mark_dirty(); }
    void set_rings(int n) { rings_ = n, mark_dirty(); }

protected:
    int round_segments() const override { return radial_segments_; }
    std::shared_ptr<PrimitiveMesh> coarse_copy(int eighths) const override;
    bool builds_lean() const override { return true; }
    void build() const override;

private:
    float radius_, height_;
    int radial_segments_, rings_;
};

/// A cylinder, or a cone when one radius is 0; caps are optional.
class CylinderMesh : public PrimitiveMesh {
public:
    CylinderMesh(float top_radius = 0.5f, float bottom_radius = 0.5f, float height = 2.0f, int radial_segments = 64,
                 int rings = 4, bool cap_top = true, bool cap_bottom = true)
        : top_(top_radius), bottom_(bottom_radius), height_(height), radial_segments_(radial_segments),
          rings_(rings), cap_top_(cap_top), cap_bottom_(cap_bottom) {}
    float top_radius() const { return top_; }
    float bottom_radius() const { return bottom_; }
    float height() const { return height_; }
    int radial_segments() const { return radial_segments_; }
    int rings() const { return rings_; }
    bool cap_top() const { return cap_top_; }
    bool cap_bottom() const { return cap_bottom_; }
    void set_top_radius(float r) { top_ = r, mark_dirty(); }
    void set_bottom_radius(float r) { bottom_ = r, mark_dirty(); }
    void set_height(float h) { height_ = h, mark_dirty(); }
    void set_radial_segments(int n) { radial_segments_ = n, mark_dirty(); }
    void set_rings(int n) { rings_ = n, mark_dirty(); }
    void set_caps(bool top, bool bottom) { cap_top_ = top, cap_bottom_ = bottom, mark_dirty(); }

protected:
    int round_segments() const override { return radial_segments_; }
    std::shared_ptr<PrimitiveMesh> coarse_copy(int eighths) const override;
    bool builds_lean() const override { return true; }
    void build() const override;

private:
    float top_, bottom_, height_;
    int radial_segments_, rings_;
    bool cap_top_, cap_bottom_;
};

/// A flat plane facing +y, `size` along x and z.
class PlaneMesh : public PrimitiveMesh {
public:
    explicit PlaneMesh(glm::vec2 size = glm::vec2(2.0f)) : size_(size) {}
    glm::vec2 size() const { return size_; }
    void set_size(glm::vec2 s) { size_ = s, mark_dirty(); }

protected:
    void build() const override;

private:
    glm::vec2 size_;
};

/// A ring around the y axis between the inner and outer radius.
class TorusMesh : public PrimitiveMesh {
public:
    TorusMesh(float inner_radius = 0.5f, float outer_radius = 1.0f, int rings = 64, int ring_segments = 32)
        : inner_(inner_radius), outer_(outer_radius), rings_(rings), ring_segments_(ring_segments) {}
    float inner_radius() const { return inner_; }
    float outer_radius() const { return outer_; }
    int rings() const { return rings_; }
    int ring_segments() const { return ring_segments_; }
    void set_inner_radius(float r) { inner_ = r, mark_dirty(); }
    void set_outer_radius(float r) { outer_ = r, mark_dirty(); }
    void set_rings(int n) { rings_ = n, mark_dirty(); }
    void set_ring_segments(int n) { ring_segments_ = n, mark_dirty(); }

protected:
    int round_segments() const override { return std::max(rings_, ring_segments_); }
    std::shared_ptr<PrimitiveMesh> coarse_copy(int eighths) const override;
    void build() const override;

private:
    float inner_, outer_;
    int rings_, ring_segments_;
};

/// A capsule along y; `height` is the whole length, caps included.
class CapsuleMesh : public PrimitiveMesh {
public:
    CapsuleMesh(float radius = 0.5f, float height = 2.0f, int radial_segments = 32, int rings = 8)
        : radius_(radius), height_(height), radial_segments_(radial_segments), rings_(rings) {}
    float radius() const { return radius_; }
    float height() const { return height_; }
    int radial_segments() const { return radial_segments_; }
    int rings() const { return rings_; }
    void set_radius(float r) { radius_ = r, mark_dirty(); }
    void set_height(float h) { height_ = h, mark_dirty(); }

protected:
    int round_segments() const override { return radial_segments_; }
    std::shared_ptr<PrimitiveMesh> coarse_copy(int eighths) const override;
    bool builds_lean() const override { return true; }
    void build() const override;

private:
    float radius_, height_;
    int radial_segments_, rings_;
};

}  // namespace eng
