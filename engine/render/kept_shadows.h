#pragma once
// The sun's shadow map keeps what stands still. A software renderer runs every shadow
// caster's vertices and binning on the drawing thread, and most of a scene's casters (the
// merged cells of props that stay put) throw the same shadow frame after frame. So each
// cascade's tile of the map keeps a copy of its still casters' depth beside the map: while
// the tile's projection and those casters stay the same, a frame copies the kept depth into
// the map and draws only the moving casters over it. A depth map holds the nearest of what
// is drawn into it, whatever the order, so the map is the one drawing every caster would give.
//
// A tile is kept only once it has stayed the same for two frames in a row, so a view whose
// projection changes every frame (a walking camera) draws as it would without keeping.

#include <array>
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace eng {

class Mesh;

/// One still caster as a tile draws it: its geometry (a mesh and its version name one
/// geometry for good), surface and transform.
struct StillCaster {
    const Mesh* mesh = nullptr;
    uint64_t version = 0;
    int surface = 0;
    glm::mat4 world{1.0f};
    bool operator==(const StillCaster&) const = default;
};

/// What a tile does in a frame.
enum class TileKeeping {
    DrawAll,   ///< every caster into the map, as without keeping
    KeepNow,   ///< the still casters into the kept copy, that into the map, the moving ones over it
    CopyKept,  ///< the kept copy into the map, the moving casters over it
};

/// Which tiles the kept copy holds and what each frame does with them (no GL).
class ShadowKeepPlan {
public:
    static constexpr int MAX_TILES = 4;
    /// The frame's plan for tile `tile` (drawn with `light_view_proj` into `rect` of an atlas
    /// `atlas` pixels a side) whose still casters are `still`, in a fixed order. `at_once`:
    /// the tile's projection is one that is held while the camera moves (HeldCascade), so a
    /// tile whose still casters stayed the same keeps them the first frame it moves.
    TileKeeping plan(int tile, const glm::mat4& light_view_proj, const glm::ivec4& rect, int atlas,
                     const std::vector<StillCaster>& still, bool at_once = false);
    /// The tile holds nothing worth keeping this frame (it is empty or not drawn).
    void skip(int tile);
    /// The kept copy holds nothing any more (it was remade).
    void forget();

private:
    struct Record {
        bool set = false;
        glm::mat4 light_view_proj{1.0f};
        glm::ivec4 rect{0};
        int atlas = 0;
        std::vector<StillCaster> still;
        bool same(const glm::mat4& m, const glm::ivec4& r, int a, const std::vector<StillCaster>& s) const {
            return set && light_view_proj == m && rect == r && atlas == a && still == s;
        }
    };
    std::array<Record, MAX_TILES> kept_{}, last_{};
};

/// Where a cascade was last fitted, in light space, held while all it must hold stays inside
/// it, so that a camera walking or turning a little keeps the same projection (and its kept
/// shadow) for many frames. A fit padded by some texels each way can move that far.
struct HeldCascade {
    bool set = false;
    int tile_px = 0;
    glm::vec2 centre{0.0f}, extent{0.0f};  ///< light-space x and y; half the width and height
    float near_z = 0.0f, far_z = 0.0f;
    /// Whether it still serves a cascade that must now cover light-space `lo`..`hi` (x and y)
    /// with `margin` more each way, and depths `near`..`far`, on a tile `tile_px` a side,
    /// whose fit now would be `fitted` (half width and height). It holds while it is that
    /// size or one step of the fit larger, so a view on the edge of a step does not flip.
    bool holds(glm::vec2 lo, glm::vec2 hi, float margin, float near, float far, glm::vec2 fitted, int tile) const;
};

/// Clears the depth of `rect` of the bound framebuffer (`whole`: the rect is all of it).
void clear_depth_tile(const glm::ivec4& rect, bool whole);

/// The kept depth copy of one view's shadow atlas.
class KeptShadows {
public:
    ShadowKeepPlan plan;
    /// Makes the copy `size` pixels a side in the atlas's depth format (when it is not), in the
    /// current context.
    void ensure(int size, unsigned depth_format);
    /// Binds the copy to draw `rect`'s still casters into, that part cleared (`whole`: the
    /// tile is the whole atlas).
    void begin_keeping(const glm::ivec4& rect, bool whole);
    /// Copies `rect` of the kept depth into the atlas framebuffer `atlas_fbo`, left bound.
    void copy_into(unsigned atlas_fbo, const glm::ivec4& rect);
    /// Frees the GL objects (while their context is live).
    void release();

private:
    unsigned fbo_ = 0, tex_ = 0;
    int size_ = 0;
    unsigned format_ = 0;
};

}  // namespace eng
