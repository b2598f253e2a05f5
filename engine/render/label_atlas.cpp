#include "engine/render/label_atlas.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <epoxy/gl.h>

#include "engine/render/gl_context.h"
#include "engine/render/kept_room.h"
#include "engine/render/material_tint.h"
#include "engine/render/texture_storage.h"

namespace eng {

// ---- ShelfPacker ----------------------------------------------------------------

ShelfPacker::ShelfPacker(int width, int height) : width_(width), height_(height) {
    // Room for the shelves and their free lists up front: labels changing their text take and
    // give back blocks all the time, and each gap left between blocks is a span.
    shelves_.resize(KEPT_SHELVES);
    for (Shelf& s : shelves_) s.free.reserve(KEPT_SPANS);
}

bool ShelfPacker::take(Shelf& s, int w, Place* out) {
    for (size_t k = 0; k < s.free.size(); ++k) {
        Span& span = s.free[k];
        if (span.w < w) continue;
        *out = {span.x, s.y, w, 0};
        span.x += w;
        span.w -= w;
        if (span.w == 0) s.free.erase(s.free.begin() + std::ptrdiff_t(k));
        ++s.used;
        ++blocks_;
        return true;
    }
    return false;
}

ShelfPacker::Place ShelfPacker::insert(int w, int h) {
    Place out;
    if (w <= 0 || h <= 0 || w > width_ || h > height_) return out;
    auto fits = [&](const Shelf& s) {
        for (const Span& span : s.free)
            if (span.w >= w) return true;
        return false;
    };
    // The shelf that wastes least of its height; an empty shelf takes any block it can hold.
    Shelf* best = nullptr;
    for (size_t i = 0; i < live_; ++i) {
        Shelf& s = shelves_[i];
        if (s.h < h || (s.used > 0 && h * 2 < s.h) || !fits(s)) continue;
        if (!best || s.h < best->h) best = &s;
    }
    if (!best && top_ + h <= height_) {
        if (live_ == shelves_.size()) shelves_.emplace_back().free.reserve(KEPT_SPANS);
        best = &shelves_[live_++];
        best->y = top_;
        best->h = h;
        best->used = 0;
        best->free.clear();
        best->free.push_back({0, width_});
        top_ += h;
    }
    if (!best) {
        // The page is full up to its top: any shelf tall enough, however much it wastes.
        for (size_t i = 0; i < live_ && !best; ++i)
            if (shelves_[i].h >= h && fits(shelves_[i])) best = &shelves_[i];
    }
    if (!best || !take(*best, w, &out)) return {};
    out.h = h;
    return out;
}

void ShelfPacker::remove(const Place& p) {
    if (p.empty()) return;
    for (size_t i = 0; i < live_; ++i) {
        Shelf& s = shelves_[i];
        if (s.y != p.y) continue;
        auto at = std::find_if(s.free.begin(), s.free.end(), [&](const Span& f) { return f.x > p.x; });
        const bool joins_before = at != s.free.begin() && (at - 1)->x + (at - 1)->w == p.x;
        const bool joins_after = at != s.free.end() && p.x + p.w == at->x;
        if (joins_before && joins_after) {
            (at - 1)->w += p.w + at->w;
            s.free.erase(at);
        } else if (joins_before) {
            (at - 1)->w += p.w;
        } else if (joins_after) {
            at->x = p.x;
            at->w += p.w;
        } else {
            s.free.insert(at, {p.x, p.w});
        }
        --s.used;
        --blocks_;
        break;
    }
    // Empty shelves at the top give their height back (and keep their storage for the next).
    while (live_ > 0 && shelves_[live_ - 1].used == 0) {
        top_ = shelves_[live_ - 1].y;
        --live_;
    }
}

// ---- LabelAtlasPage ----------------------------------------------------------------

namespace {

// A block goes up in strips of whole mip-aligned rows, so its way to the page is a fixed room
// however large the picture: 64 rows of the widest block, and half that for a strip's mip
// levels (made two at a time). Shared by every page (labels are drawn on one thread) and
// never grown, so no picture of a fight asks the heap for room to travel in.
constexpr size_t STRIP_BYTES = size_t(LabelAtlas::MAX_BLOCK) * 64 * 4;
std::array<uint8_t, STRIP_BYTES> g_strip;
std::array<uint8_t, STRIP_BYTES / 2> g_strip_mips;

/// Rows of a `width`-texel block that one strip takes: a multiple of MIP_ALIGN, so every mip
/// level a strip makes covers whole texels of that level and nothing of the next strip.
int strip_rows(int width) {
    const int align = LabelAtlasPage::MIP_ALIGN;
    const int rows = int(STRIP_BYTES / (size_t(std::max(width, 1)) * 4)) / align * align;
    return std::max(rows, align);
}

/// A page's texture, `rows` tall, bound; room only: every block a label samples is written
/// before it is drawn. A grey page's texels are (grey, alpha), sampled as (grey, grey, grey,
/// alpha): the same colours as the RGBA texels they came from.
GLuint make_page_texture(int rows, bool grey) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    if (grey) {
        allocate_rg8_levels(LabelAtlasPage::SIZE, rows, LabelAtlasPage::MIP_LEVELS);
        const GLint swizzle[] = {GL_RED, GL_RED, GL_RED, GL_GREEN};
        for (int k = 0; k < 4; ++k) glTexParameteri(GL_TEXTURE_2D, GLenum(GL_TEXTURE_SWIZZLE_R + k), swizzle[k]);
    } else {
        allocate_rgba8_levels(LabelAtlasPage::SIZE, rows, LabelAtlasPage::MIP_LEVELS);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

/// A framebuffer to read a page's levels through, bound for reading while it lives; the
/// framebuffer read before is bound again after.
class PageReader {
public:
    PageReader() {
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &before_);
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    }
    ~PageReader() {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(before_));
        glDeleteFramebuffers(1, &fbo_);
    }
    PageReader(const PageReader&) = delete;
    PageReader& operator=(const PageReader&) = delete;
    void attach(GLuint texture, int level) {
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level);
    }

private:
    GLint before_ = 0;
    GLuint fbo_ = 0;
};

}  // namespace

LabelAtlasPage::LabelAtlasPage() {
    set_size(SIZE, FIRST_ROWS);
    repeat = false;
}

void LabelAtlasPage::open(bool grey) { grey_ = grey; }

void LabelAtlasPage::cover(int rows) {
    int h = height();
    while (h < rows && h < SIZE) h *= 2;
    if (h != height()) set_size(SIZE, h);  // the GPU copy follows at its next bind
}

void LabelAtlasPage::grow_gpu_copy() const {
    // The pictures already up move level by level from the old texture into the taller one,
    // read back through a framebuffer a strip at a time through the strips' room: no label
    // draws its picture again, the page still keeps no pixels on the CPU, and the heap is
    // asked for nothing. Whatever framebuffer the caller reads from stays bound.
    const GLuint grown = make_page_texture(height(), grey_);
    PageReader reader;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int strip = int(g_strip.size() / (size_t(SIZE) * 4));  // rows of a whole page width
    for (int level = 0; level < MIP_LEVELS; ++level) {
        reader.attach(handle_, level);
        const int w = SIZE >> level, h = gpu_rows_ >> level;
        const int rows = strip << level;  // the same bytes hold more of a smaller level's rows
        for (int top = 0; top < h; top += rows) {
            const int n = std::min(rows, h - top);
            // GL ES reads RGBA bytes from any such framebuffer; a grey page keeps two of them.
            glReadPixels(0, top, w, n, GL_RGBA, GL_UNSIGNED_BYTE, g_strip.data());
            if (grey_)
                for (size_t i = 0; i < size_t(w) * size_t(n); ++i)
                    g_strip[i * 2] = g_strip[i * 4], g_strip[i * 2 + 1] = g_strip[i * 4 + 1];
            glTexSubImage2D(GL_TEXTURE_2D, level, 0, top, w, n, grey_ ? GL_RG : GL_RGBA, GL_UNSIGNED_BYTE,
                            g_strip.data());
        }
    }
    glDeleteTextures(1, &handle_);
    handle_ = grown;
    gpu_rows_ = height();
}

LabelAtlasPage::~LabelAtlasPage() {
    if (handle_ && gpu_generation_alive(generation_)) glDeleteTextures(1, &handle_);
}

uint64_t LabelAtlasPage::epoch() const {
    if (handle_ && !gpu_generation_alive(generation_)) {
        // The context went: what waits here is gone with the rest, everything is written anew.
        handle_ = 0;
        ++epoch_;
        pending_.clear();
        staged_.clear();
    }
    return epoch_;
}

void LabelAtlasPage::write(const ShelfPacker::Place& b, const uint8_t* rgba, int w, int h) {
    if (b.empty() || w <= 0 || h <= 0) return;
    ++writes_;
    // The block's row r: the picture's row r - 1 (its edge rows repeated above and below),
    // its first and last texels repeated out to the block's sides, in the page's texels.
    const size_t n = texel_bytes();
    auto texel = [&](const uint8_t* from, uint8_t* to) {
        if (n == 4) {
            std::memcpy(to, from, 4);
        } else {
            to[0] = from[0], to[1] = from[3];
        }
    };
    auto fill_row = [&](int r, uint8_t* dst) {
        const uint8_t* src = rgba + size_t(std::clamp(r - 1, 0, h - 1)) * size_t(w) * 4;
        const int inner = std::min(w, b.w - 1);
        texel(src, dst);
        for (int c = 0; c < inner; ++c) texel(src + size_t(c) * 4, dst + size_t(1 + c) * n);
        for (int c = 1 + inner; c < b.w; ++c) texel(src + size_t(w - 1) * 4, dst + size_t(c) * n);
    };
    const size_t row_bytes = size_t(b.w) * n;

    if (RenderContext::current()) {
        // With a context the block goes to the page at once: held until a draw, the
        // pictures of a whole scene's labels would wait on the CPU together. Whatever
        // texture the caller has bound stays bound.
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        const uint32_t was = handle_;  // a page that grows leaves this name for a taller one
        glBindTexture(GL_TEXTURE_2D, gpu_handle());  // makes the page; blocks written with no context go first
        const int step = strip_rows(b.w);
        for (int top = 0; top < b.h; top += step) {
            const int rows = std::min(step, b.h - top);
            for (int r = 0; r < rows; ++r) fill_row(top + r, g_strip.data() + size_t(r) * row_bytes);
            upload_block({b.x, b.y + top, b.w, rows}, g_strip.data());
        }
        glBindTexture(GL_TEXTURE_2D, was && GLuint(bound) == was ? handle_ : GLuint(bound));
        return;
    }

    size_t offset = staged_.size();
    bool again = false;
    for (const Pending& p : pending_)
        if (p.block.x == b.x && p.block.y == b.y && p.block.w == b.w && p.block.h == b.h) {
            offset = p.offset;  // written twice before a draw: the newer picture replaces it
            again = true;
        }
    if (!again) {
        staged_.resize(offset + size_t(b.h) * row_bytes);
        pending_.push_back({b, offset});
    }
    for (int r = 0; r < b.h; ++r) fill_row(r, staged_.data() + offset + size_t(r) * row_bytes);
}

void LabelAtlasPage::upload_block(const ShelfPacker::Place& b, const uint8_t* pixels) const {
    const size_t n = texel_bytes();
    const GLenum format = grey_ ? GL_RG : GL_RGBA;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, b.x, b.y, b.w, b.h, format, GL_UNSIGNED_BYTE, pixels);
    // The block's own mip levels: a 2 × 2 box each, as the driver makes them. Blocks (and the
    // strips they go up in) are aligned to MIP_ALIGN, so no level up to MIP_LEVELS - 1 mixes
    // in a neighbour. A block staged whole goes through the strips' room a strip at a time.
    const size_t row_bytes = size_t(b.w) * n;
    const int step = strip_rows(b.w);
    for (int top = 0; top < b.h; top += step) {
        const int rows = std::min(step, b.h - top);
        const size_t level1 = size_t(b.w / 2) * size_t(rows / 2) * n;
        const uint8_t* src = pixels + size_t(top) * row_bytes;
        size_t src_stride = row_bytes;
        int w = b.w, h = rows;
        for (int level = 1; level < MIP_LEVELS && w >= 2 && h >= 2; ++level) {
            uint8_t* dst = g_strip_mips.data() + (level % 2 == 1 ? 0 : level1);
            const int dw = w / 2, dh = h / 2;
            for (int y = 0; y < dh; ++y) {
                const uint8_t* a = src + size_t(y * 2) * src_stride;
                const uint8_t* c = a + src_stride;
                uint8_t* o = dst + size_t(y) * size_t(dw) * n;
                for (int x = 0; x < dw; ++x)
                    for (size_t k = 0; k < n; ++k) {
                        const size_t i = size_t(x * 2) * n + k, j = i + n;
                        o[size_t(x) * n + k] = uint8_t((a[i] + a[j] + c[i] + c[j] + 2) / 4);
                    }
            }
            glTexSubImage2D(GL_TEXTURE_2D, level, b.x >> level, (b.y + top) >> level, dw, dh, format,
                            GL_UNSIGNED_BYTE, dst);
            src = dst;
            src_stride = size_t(dw) * n;
            w = dw, h = dh;
        }
    }
}

uint32_t LabelAtlasPage::gpu_handle() const {
    if (!RenderContext::current()) return 0;
    epoch();  // notices a lost context
    if (handle_ && pending_.empty() && gpu_rows_ == height()) return handle_;
    if (!handle_) {
        handle_ = make_page_texture(height(), grey_);
        generation_ = RenderContext::generation();
        gpu_rows_ = height();
        // A texel read back now has the driver set up its way of reading a page, which the
        // page's growth takes later: built here, at the first label, it costs no fight anything.
        PageReader reader;
        reader.attach(handle_, 0);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, g_strip.data());
    } else if (gpu_rows_ != height()) {
        grow_gpu_copy();
    }
    glBindTexture(GL_TEXTURE_2D, handle_);
    for (const Pending& p : pending_) upload_block(p.block, &staged_[p.offset]);
    std::vector<Pending>().swap(pending_);
    std::vector<uint8_t>().swap(staged_);  // the page keeps no pixels
    return handle_;
}

// ---- LabelAtlas ----------------------------------------------------------------

namespace {

/// Whether every texel of the picture is a grey (red, green and blue equal): a picture of
/// white text with a black outline is, and its page needs two bytes a texel instead of four.
bool has_no_hue(const uint8_t* rgba, int w, int h) {
    const size_t texels = size_t(w) * size_t(h);
    for (size_t i = 0; i < texels; ++i, rgba += 4)
        if (rgba[0] != rgba[1] || rgba[0] != rgba[2]) return false;
    return true;
}

int block_side(int picture) {
    const int a = LabelAtlasPage::MIP_ALIGN;
    return (picture + 2 + a - 1) / a * a;  // one texel of repeated edge on every side, at least
}

}  // namespace

LabelAtlas& LabelAtlas::shared() {
    static LabelAtlas* atlas = new LabelAtlas;
    return *atlas;
}

LabelAtlas::LabelAtlas() = default;

void LabelAtlas::make_pages() {
    pages_.reserve(MAX_PAGES);
    materials_.reserve(MAX_PAGES);
    while (pages_.size() < size_t(MAX_PAGES)) {
        pages_.push_back(std::make_shared<LabelAtlasPage>());
        materials_.emplace_back();
        const int page = int(pages_.size()) - 1;
        for (int flags = 0; flags < 8; ++flags) material(page, flags & 1, flags & 2, flags & 4);
    }
}

bool LabelAtlas::place(Cell& cell, int bw, int bh, bool grey) {
    if (pages_.empty()) make_pages();
    for (size_t p = 0; p <= opened_ && p < size_t(MAX_PAGES); ++p) {
        if (p == opened_) {
            pages_[p]->open(grey);
            ++opened_;
        } else if (pages_[p]->grey() != grey) {
            continue;
        }
        ShelfPacker::Place at = pages_[p]->packer.insert(bw, bh);
        if (at.empty()) continue;
        pages_[p]->cover(at.y + at.h);
        cell.page = int(p);
        cell.block = at;
        return true;
    }
    return false;
}

bool LabelAtlas::store(Cell& cell, const uint8_t* rgba, int w, int h) {
    const int bw = block_side(w), bh = block_side(h);
    if (!enabled || w <= 0 || h <= 0 || bw > MAX_BLOCK || bh > MAX_BLOCK) {
        release(cell);
        return false;
    }
    const uint64_t hash = PictureShares::hash(rgba, w, h);
    const bool grey = has_no_hue(rgba, w, h);
    PictureShares::Share* own = cell.placed() ? shares_.at(cell.page, cell.block.x, cell.block.y) : nullptr;
    if (own && own->hash == hash && own->w == w && own->h == h) {
        // The same picture again (its page lost its context): written once for all its holders.
        LabelAtlasPage& page = *pages_[size_t(cell.page)];
        if (own->epoch != page.epoch()) page.write(cell.block, rgba, w, h);
        cell.w = w;
        cell.h = h;
        cell.epoch = own->epoch = page.epoch();
        return true;
    }
    PictureShares::Share* same = shares_.find(hash, w, h);
    if (own && (own->holders > 1 || same)) {
        // A block others still show keeps their picture; one that holds the new picture already is taken.
        release(cell);
        same = shares_.find(hash, w, h);
        own = nullptr;
    }
    if (same) {
        ++same->holders;
        cell.page = same->page;
        cell.block = {same->x, same->y, same->bw, same->bh};
        cell.w = w;
        cell.h = h;
        LabelAtlasPage& page = *pages_[size_t(cell.page)];
        if (same->epoch != page.epoch()) page.write(cell.block, rgba, w, h);
        cell.epoch = same->epoch = page.epoch();
        return true;
    }
    const bool fits = own && bw <= cell.block.w && bh <= cell.block.h && pages_[size_t(cell.page)]->grey() == grey;
    if (!fits) {
        release(cell);
        if (!place(cell, bw, bh, grey)) return false;
        own = &shares_.add({cell.page, cell.block.x, cell.block.y, cell.block.w, cell.block.h});
    }
    own->w = w;
    own->h = h;
    own->hash = hash;
    LabelAtlasPage& page = *pages_[size_t(cell.page)];
    page.write(cell.block, rgba, w, h);
    cell.w = w;
    cell.h = h;
    cell.epoch = own->epoch = page.epoch();
    return true;
}

void LabelAtlas::release(Cell& cell) {
    if (cell.placed()) {
        PictureShares::Share* share = shares_.at(cell.page, cell.block.x, cell.block.y);
        if (!share || shares_.drop(*share)) pages_[size_t(cell.page)]->packer.remove(cell.block);
    }
    cell = {};
}

glm::vec4 LabelAtlas::uv_rect(const Cell& c) {
    const float s = float(LabelAtlasPage::SIZE);
    const float x = float(c.block.x + 1), y = float(c.block.y + 1);
    return {x / s, y / s, (x + float(c.w)) / s, (y + float(c.h)) / s};
}

const StandardMaterial& LabelAtlas::material(int page, bool shaded, bool double_sided, bool no_depth_test) {
    std::shared_ptr<StandardMaterial>& m =
        materials_[size_t(page)][size_t((shaded ? 1 : 0) | (double_sided ? 2 : 0) | (no_depth_test ? 4 : 0))];
    if (!m) {
        // What a label's own quad material is, with the page as texture and the tint per vertex.
        m = std::make_shared<StandardMaterial>();
        m->albedo_texture = pages_[size_t(page)];
        m->unshaded = !shaded;
        m->transparency = StandardMaterial::Transparency::Alpha;
        m->cull_mode = double_sided ? StandardMaterial::Cull::Disabled : StandardMaterial::Cull::Back;
        m->no_depth_test = no_depth_test;
        m->disable_fog = true;
        m->receive_shadows = false;
        m->vertex_color_use_as_albedo = true;
    }
    return *m;
}

// ---- LabelQuadBatch ----------------------------------------------------------------

LabelQuadBatch::~LabelQuadBatch() {
    if (!vao_ || !gpu_generation_alive(generation_)) return;
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
}

void LabelQuadBatch::add(const glm::mat4& world, const glm::vec4& uv, const glm::vec4& colour) {
    // The corners of the shared unit quad, in its order, with the picture's rows top first.
    static const float CORNERS[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    const float us[4] = {uv.x, uv.z, uv.z, uv.x}, vs[4] = {uv.w, uv.w, uv.y, uv.y};
    const glm::vec3 n(world[2]);
    for (int k = 0; k < 4; ++k) {
        const glm::vec4 p = world * glm::vec4(CORNERS[k][0], CORNERS[k][1], 0.0f, 1.0f);
        vertices_.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {us[k], vs[k]}, {colour.r, colour.g, colour.b, colour.a}});
    }
}

void LabelQuadBatch::draw(const Texture& page, RenderCounters& counters) {
    const size_t quads = this->quads();
    if (quads == 0) return;
    // The corners came in parts of a full page; the page is as tall as its shelves reach now.
    const float v_scale = float(LabelAtlasPage::SIZE) / float(std::max(page.height(), 1));
    if (v_scale != 1.0f)
        for (Vertex& v : vertices_) v.uv[1] *= v_scale;
    if (vao_ && !gpu_generation_alive(generation_)) vao_ = vbo_ = ibo_ = 0, indexed_quads_ = 0;
    if (!vao_) {
        generation_ = RenderContext::generation();
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);
        glGenBuffers(1, &ibo_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        const GLsizei stride = sizeof(Vertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, pos)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, colour)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    }
    glBindVertexArray(vao_);
    if (quads > indexed_quads_) {
        // Twice the labels of this run, so the runs of a fight (more numbers in view) keep
        // drawing from this list and buffer.
        indexed_quads_ = std::max<size_t>(quads * 2, indexed_quads_ * 2);
        indices_.clear();
        indices_.reserve(indexed_quads_ * 6);
        for (uint32_t q = 0; q < uint32_t(indexed_quads_); ++q)
            for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(q * 4 + i);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices_.size() * sizeof(uint32_t)), indices_.data(), GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STREAM_DRAW);
    // The vertices are in world space: the instance transform is the identity, and the
    // colour is per vertex, so the instance colour is white.
    for (GLuint k = 0; k < 4; ++k)
        glVertexAttrib4f(6 + k, k == 0 ? 1.f : 0.f, k == 1 ? 1.f : 0.f, k == 2 ? 1.f : 0.f, k == 3 ? 1.f : 0.f);
    glVertexAttrib4f(TINT_ATTRIBUTE, 1.f, 1.f, 1.f, 1.f);
    glDrawElements(GL_TRIANGLES, GLsizei(quads * 6), GL_UNSIGNED_INT, nullptr);
    // Room for as many labels again as this draw had: how many are in view swings with the
    // camera and the fight's floating figures, and the next frame's may be more.
    make_room_for(vertices_, 2 * vertices_.size());
    counters.draw_calls++;
    counters.primitives += int64_t(quads) * 2;
}

}  // namespace eng
