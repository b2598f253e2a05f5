#pragma once
// Geometry that stays put, merged into one mesh per patch of ground: a draw call is what a
// software renderer pays most for, and a scene's props are many small meshes, each with a
// material of its own colour.
//
// Nothing is flagged static by hand. Each draw item is followed from frame to frame by the
// node that drew it, and described by its mesh (and that mesh's geometry version), surface,
// material values and world transform; one whose description stays the same for
// `SETTLE_FRAMES` frames in a row is taken to stay put and joins the merged mesh of its cell
// (`CELL` metres square) and material kind, with its colour baked into the vertices, and the
// shadow mesh of its cell. When a member moves, changes, hides or is freed its description
// changes or it is gone: its cell is rebuilt from the members still there and the item draws
// on its own again. So what a frame shows is always what its items say. A moving item keeps
// its record, so a frame of moving things asks the heap for nothing.
//
// Each instance of a multi-mesh is followed the same way, as a draw of its own: the scene's
// decor holders draw one mesh wherever it stands, so their instances join the cells they
// stand in and the holder draws only those not merged (yet). An instance scaled to nothing
// (hidden, as the camera's obstacle fading does) leaves its cell until it comes back.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/node_blocks.h"
#include "engine/render/render_scene.h"

namespace eng {

/// The merged geometry of one cell: its members' surfaces baked into world space. The
/// renderer sizes each member as it would a lone draw and draws `level_for` those picks, so
/// a cell reaching from the camera's feet into the distance is not drawn whole at the
/// detail of its nearest corner; `level_of_detail` sizes the cell as one whole.
class MergedMesh : public Mesh {
public:
    struct Member {
        const Mesh* mesh;
        int surface;
        glm::mat4 world;
        glm::vec4 colour;     ///< baked into the vertex colours (colour meshes only)
        bool vertex_colours;  ///< times the mesh's own vertex colours
        float radius;         ///< of its bounds, in metres
        Aabb box;             ///< its bounds in world space
        glm::vec3 mesh_scale{1.0f};  ///< the stretch in `world` of a unit shape (DrawItem::mesh_scale)
    };
    /// Bakes `members` (valid while they are: the owner rebuilds when one changes). Every bake
    /// is made when it is uploaded, into the one room the meshes that make their arrays again
    /// share, and let go of once on the GPU: a cell rebuilt when a member comes or goes asks
    /// the heap for nothing once that room has held the largest bake, and no cell keeps a
    /// CPU copy of what it draws.
    void set_members(const std::vector<Member>& members, bool with_colours, MaterialPtr material);
    /// `radius`: the pixels (or shadow texels) this mesh's bounds cover from their centre, as
    /// seen from their nearest point, so no member is taken smaller than it is.
    const Mesh& level_of_detail(float radius) const override;

    const std::vector<Member>& members() const { return members_; }
    /// The geometry with each member drawn at the detail `picks` holds for it, in the
    /// members' order (its mesh's own level, or null: left out, as a thing too small to see
    /// would be). The latest few are kept, so views that pick alike frame after frame (the
    /// camera's and each shadow cascade's) bake once. Its bounds are its members' boxes; it
    /// is baked when its arrays are first asked for (the upload).
    const Mesh& level_for(const std::vector<const Mesh*>& picks) const;

protected:
    /// The whole bake is made again from the members, so its CPU copy goes once uploaded.
    bool remakes_arrays() const override { return true; }
    void remake_arrays(int surface, SurfaceArrays& out) const override;

private:
    /// A view's pick of the members, baked when its arrays are asked for.
    class PickedBake;
    void bake(SurfaceArrays& out, float radius) const;
    void bake_picks(const std::vector<const Mesh*>& picks, SurfaceArrays& out) const;
    void bake_member(SurfaceArrays& out, const Member& m, const Mesh& detail) const;
    /// A bake keeps a member's triangles whose three vertices it has.
    static bool whole_triangle(const uint32_t t3[3], size_t vertices) {
        return t3[0] < vertices && t3[1] < vertices && t3[2] < vertices;
    }
    static size_t baked_triangles(const SurfaceArrays& s);
    std::vector<Member> members_;
    bool with_colours_ = false;
    MaterialPtr material_;
    float radius_ = 0.0f;
    /// The whole bake's size at most (every member whole), known without making it.
    size_t whole_vertices_ = 0, whole_indices_ = 0;
    /// By a power of two of the radius; null where the full mesh serves.
    mutable std::map<int, std::shared_ptr<Mesh>> levels_;
    struct Picked {
        std::vector<const Mesh*> picks;
        bool stale = false;          ///< baked from members since replaced: matches nothing
        bool full = true;                  ///< every member at full detail: the mesh itself
        std::shared_ptr<PickedBake> mesh;  ///< else the bake of `picks`
        uint64_t used = 0;
    };
    static constexpr size_t KEPT_PICKS = 6;
    mutable std::vector<Picked> picked_;
    mutable uint64_t pick_clock_ = 0;
    /// Makes room in `a` for a bake of `vertices` and `indices`; one too small grows at once
    /// to the whole mesh's size, which no pick of coarser levels outgrows.
    void make_room(SurfaceArrays& a, size_t vertices, size_t indices) const;
};

class StaticBatches {
public:
    /// Frames a draw must stay the same before it merges; one that has changed before waits
    /// twice as long for each change (up to 32 times), so things that stop now and then (a
    /// monster between attacks) do not rebuild their cells over and over.
    static constexpr int SETTLE_FRAMES = 20;
    static constexpr int MAX_SETTLE_DOUBLINGS = 5;
    static constexpr float CELL = 24.0f;

    StaticBatches();
    ~StaticBatches();
    StaticBatches(const StaticBatches&) = delete;
    StaticBatches& operator=(const StaticBatches&) = delete;

    /// Fills `out` with what this frame draws: `items` less what the merged meshes draw for
    /// them, then one item per merged colour mesh and one shadow-only item per cell.
    void update(const std::vector<DrawItem>& items, std::vector<DrawItem>& out);

    /// Items of the last update drawn by a merged mesh (for tests and the figures).
    int merged_items() const { return merged_; }
    /// Merged meshes there are (colour and shadow) with members to draw.
    size_t merged_meshes() const {
        size_t n = 0;
        for (const auto& [_, c] : chunks_) n += !c.members.empty();
        return n;
    }

    /// The material values that cannot differ inside one merged mesh (the colour is baked).
    using Kind = std::array<float, 13>;

private:
    struct Chunk;
    struct Record;
    struct Key {
        const Mesh* mesh = nullptr;
        uint64_t version = 0;
        int surface = 0;
        const Material* material = nullptr;
        glm::mat4 world{1.0f};
        glm::vec3 mesh_scale{1.0f};
        glm::vec4 colour{0.0f};  ///< albedo times modulate, when it may merge in the colour pass
        ShadowCasting shadow = ShadowCasting::Off;
        bool colour_ok = false;
        bool vertex_colours = false;  ///< the material multiplies the mesh's vertex colours in
        Kind kind{};
        bool operator==(const Key&) const = default;
    };
    /// Which draw an item is: its node, which of the node's draws, and which instance of a
    /// multi-mesh (-1: the item as a whole).
    struct Source {
        const void* node = nullptr;
        int part = 0;
        int instance = -1;
        bool operator==(const Source&) const = default;
    };
    struct SourceHash {
        size_t operator()(const Source& s) const;
    };
    struct ChunkKey {
        int x = 0, z = 0;
        bool shadow = false;
        Kind kind{};
        bool operator<(const ChunkKey& o) const;
    };
    struct Record {
        Key key;
        uint64_t first_frame = 0;
        uint64_t seen_frame = 0;
        int changes = 0;         ///< times it changed after it first came
        bool mergeable = false;  ///< fits a cell
        Chunk* colour = nullptr;
        Chunk* shadow = nullptr;
        glm::vec3 centre{0.0f};
        int order = 0;  ///< where its item came in the frame, so a merged mesh keeps the scene's order
    };
    struct Chunk {
        ChunkKey key;
        std::shared_ptr<MergedMesh> mesh;
        std::shared_ptr<StandardMaterial> material;
        std::vector<const Record*> members;
        bool dirty = true;
    };

    /// A multi-mesh item's instances its cells do not draw: those that still draw as the
    /// item stands (`whole`), and those whose shadow a cell draws but not their colour (`lit`).
    struct Remainder {
        MultiMesh whole, lit;
        uint64_t seen_frame = 0;
    };

    void rebuild(Chunk& chunk);
    static void detach(Record& r);
    Chunk& chunk_for(const ChunkKey& key);
    /// The record of one draw that stays put if it stays as `world` puts it (null: it cannot merge).
    Record* follow(const DrawItem& item, const Source& source, const glm::mat4& world, int order);
    /// Adds to `out` what draws a multi-mesh item's instances that no cell draws.
    void add_remainder(const DrawItem& item, size_t index, std::vector<DrawItem>& out);

    // Records come and go with the things drawn (an effect, a monster standing still): their
    // entries are kept for the next.
    template <class V>
    using Followed = std::unordered_map<Source, V, SourceHash, std::equal_to<Source>, BlockAllocator<std::pair<const Source, V>>>;
    NodeBlocks entries_;
    Followed<Record> records_{64, SourceHash(), std::equal_to<Source>(), BlockAllocator<std::pair<const Source, Record>>(&entries_)};
    std::map<ChunkKey, Chunk> chunks_;
    std::vector<Record*> item_records_;  ///< per item of the frame: its record, or null
    /// Per multi-mesh item of the frame: where its instances' records start in `instance_records_`.
    std::vector<int> item_first_instance_;
    std::vector<Record*> instance_records_;  ///< per instance: its record, or null (hidden, cannot merge)
    Followed<Remainder> remainders_{16, SourceHash(), std::equal_to<Source>(),
                                    BlockAllocator<std::pair<const Source, Remainder>>(&entries_)};
    std::vector<glm::mat4> whole_scratch_, lit_scratch_;
    std::vector<MergedMesh::Member> member_scratch_;  ///< a rebuilt cell's members, kept for their room
    uint64_t frame_ = 0;
    int merged_ = 0;
};

}  // namespace eng
