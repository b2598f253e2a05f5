#pragma once
// 3D label pictures packed into shared atlas pages, so that the labels of one page draw in
// one call instead of one texture and one call each (a view holds 40 to 120 of them).
//
// A picture takes a block of its page: its own pixels with their edge pixels repeated
// around them to the block's border, so sampling (and the mip levels a far label reads)
// behaves at the picture's edge as a texture of its own that clamps. Blocks start and end
// on MIP_ALIGN pixels, so the first MIP_LEVELS levels of a block hold that block only.
// Labels showing the same picture share one block. A label whose text changes rewrites its
// block in place when the new picture fits and no other label shows the block, else gives
// the block back and takes another (or one that holds the new picture already); freed room
// is used again, and a full page opens the next one. Pictures with no hue (white text with a
// black outline, most of them) go to pages of two bytes a texel, the others to RGBA pages. A
// page's texture holds only the rows its shelves have reached (FIRST_ROWS at first, doubling
// as they climb, its pictures copied over on the GPU): a camp's names take a fraction of a
// page. A page keeps no pixels on the CPU: a block written with a live context goes up at
// once (with its mip levels made here), one written with none waits until the next draw, and
// after a lost context the page starts a new epoch, which makes every label on it draw its
// picture again.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/render/material.h"
#include "engine/render/picture_shares.h"
#include "engine/render/render_scene.h"
#include "engine/render/texture.h"

namespace eng {

/// Rectangles of one page, in rows of blocks (shelves). A shelf is as tall as the first block
/// that opened it; later blocks go to the lowest shelf that fits them without wasting more
/// than half its height, and a shelf that empties at the top of the page gives its height back.
class ShelfPacker {
public:
    struct Place {
        int x = 0, y = 0, w = 0, h = 0;
        bool empty() const { return w <= 0; }
    };
    ShelfPacker(int width, int height);
    /// Room for w × h, or an empty place when there is none.
    Place insert(int w, int h);
    /// Gives back a place `insert` returned.
    void remove(const Place& place);
    /// Pixels of the page under a shelf (in use or not).
    int used_height() const { return top_; }
    bool holds_nothing() const { return blocks_ == 0; }

private:
    struct Span {
        int x, w;
    };
    struct Shelf {
        int y = 0, h = 0;
        std::vector<Span> free;  ///< by x, never touching
        int used = 0;            ///< blocks on the shelf
    };
    bool take(Shelf& s, int w, Place* out);
    /// A page's shelves are at least 16 texels tall, and its free spans and blocks at least 16
    /// wide with a block between two spans: room for that many on a 1024-texel page.
    static constexpr size_t KEPT_SHELVES = 64, KEPT_SPANS = 33;
    int width_, height_;
    int top_ = 0;
    int blocks_ = 0;
    /// Shelves bottom to top; the first `live_` are in use, the rest keep their storage. The
    /// first KEPT_SHELVES and their free lists are made with the packer.
    std::vector<Shelf> shelves_;
    size_t live_ = 0;
};

/// One page as the renderer samples it: SIZE texels wide, and as tall (height()) as the rows
/// its blocks have reached, rounded up to a power of two from FIRST_ROWS.
class LabelAtlasPage : public Texture {
public:
    static constexpr int SIZE = 1024;
    static constexpr int FIRST_ROWS = 128;
    static constexpr int MIP_ALIGN = 16;
    static constexpr int MIP_LEVELS = 5;  ///< levels 0..4 (a block of 16 texels is one at level 4)
    LabelAtlasPage();
    ~LabelAtlasPage() override;
    uint32_t gpu_handle() const override;
    /// Makes the page at least `rows` tall (up to SIZE); the pictures on it stay where they are.
    void cover(int rows);
    /// Opens the page for grey pictures (two bytes a texel) or coloured ones, before its first.
    void open(bool grey);
    bool grey() const { return grey_; }
    /// Writes a w × h picture (RGBA rows, top first) into `block`, its edges repeated to the
    /// block's border, to upload at the next draw.
    void write(const ShelfPacker::Place& block, const uint8_t* rgba, int w, int h);
    /// Counts the page's lives on the GPU: it changes when the page's GPU copy was lost (the
    /// context went), and then every picture on the page must be written again.
    uint64_t epoch() const;
    /// Counts the pictures written into the page (a label redrawn in its own block is one).
    uint64_t writes() const { return writes_; }
    ShelfPacker packer{SIZE, SIZE};

private:
    struct Pending {
        ShelfPacker::Place block;
        size_t offset;  ///< of its pixels in `staged_`
    };
    void upload_block(const ShelfPacker::Place& b, const uint8_t* pixels) const;
    /// Moves the GPU copy into a texture of the page's present height.
    void grow_gpu_copy() const;
    size_t texel_bytes() const { return grey_ ? 2 : 4; }
    bool grey_ = false;
    mutable std::vector<Pending> pending_;
    mutable std::vector<uint8_t> staged_;
    mutable uint32_t handle_ = 0;
    mutable int gpu_rows_ = 0;  ///< height of the GPU copy, which trails height() until the next bind
    mutable uint64_t generation_ = 0;
    mutable uint64_t epoch_ = 0;
    uint64_t writes_ = 0;
};

class LabelAtlas {
public:
    /// Pages there may be at most; a picture that finds no room in them has a texture of its own.
    static constexpr int MAX_PAGES = 8;
    /// A block larger than this either way has a texture of its own.
    static constexpr int MAX_BLOCK = 512;

    /// Where one label's picture is. A label holds one and gives it back when freed.
    struct Cell {
        int page = -1;
        ShelfPacker::Place block;
        int w = 0, h = 0;  ///< the picture, at the block's corner plus one texel
        uint64_t epoch = 0;  ///< of the page when written
        bool placed() const { return page >= 0; }
    };

    LabelAtlas();
    /// The atlas every label shares (made on first use, never freed: labels may outlive statics).
    static LabelAtlas& shared();

    /// Off: every picture stored from now on gets a texture of its own (one draw each), the
    /// way to check that the atlas changes nothing.
    bool enabled = true;

    /// Puts a w × h picture into `cell`, in its present block when it fits there; false (and the
    /// cell emptied) when the picture is too large for a page or every page is full.
    bool store(Cell& cell, const uint8_t* rgba, int w, int h);
    void release(Cell& cell);
    /// Whether the cell's picture is gone from its page (a lost context) and must be stored again.
    bool lost(const Cell& cell) const { return cell.placed() && pages_[size_t(cell.page)]->epoch() != cell.epoch; }
    /// The picture's corners on its page: (u0, v0, u1, v1), v0 at its top row, both in parts of
    /// SIZE (so a page growing taller moves no corner; LabelQuadBatch scales v to the page's height).
    static glm::vec4 uv_rect(const Cell& cell);
    const std::shared_ptr<LabelAtlasPage>& page(int index) const { return pages_[size_t(index)]; }
    int page_count() const { return int(opened_); }
    /// The material a page's labels draw with: the page as texture, the labels' colours in the
    /// vertices, one per combination of the flags (so labels that differ in them do not share a draw).
    const StandardMaterial& material(int page, bool shaded, bool double_sided, bool no_depth_test);

private:
    /// Room for a block on the first open page of the picture's kind (grey or not) that has it.
    bool place(Cell& cell, int bw, int bh, bool grey);
    /// Makes every page (packer, shelves and materials; no GPU copy until a picture is
    /// written) the first time one is needed, so a page opened mid-fight asks the heap for nothing.
    void make_pages();
    /// The pages opened (the first `opened_` of `pages_`), in the order they were.
    std::vector<std::shared_ptr<LabelAtlasPage>> pages_;
    size_t opened_ = 0;
    std::vector<std::array<std::shared_ptr<StandardMaterial>, 8>> materials_;
    PictureShares shares_;  ///< labels showing one picture draw from one block
};

/// The camera-facing quads of a run of labels from one page, drawn in one call (the renderer's
/// program, uniforms and blend state already set). Keeps its buffers from frame to frame.
class LabelQuadBatch {
public:
    LabelQuadBatch() = default;
    ~LabelQuadBatch();
    LabelQuadBatch(const LabelQuadBatch&) = delete;
    LabelQuadBatch& operator=(const LabelQuadBatch&) = delete;
    void clear() { vertices_.clear(); }
    /// One label: the unit quad under `world`, its picture's `uv` rect, tinted by `colour`.
    void add(const glm::mat4& world, const glm::vec4& uv, const glm::vec4& colour);
    size_t quads() const { return vertices_.size() / 4; }
    /// Draws what was added, in the order added, from `page` (bound for sampling already).
    void draw(const Texture& page, RenderCounters& counters);

private:
    struct Vertex {
        float pos[3], normal[3], uv[2], colour[4];
    };
    std::vector<Vertex> vertices_;
    std::vector<uint32_t> indices_;
    uint32_t vao_ = 0, vbo_ = 0, ibo_ = 0;
    size_t indexed_quads_ = 0;
    uint64_t generation_ = 0;
};

}  // namespace eng
