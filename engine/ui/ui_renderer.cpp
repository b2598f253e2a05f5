#include "engine/ui/ui_renderer.h"

#include <algorithm>
#include <unordered_map>

#include <epoxy/gl.h>

#include "engine/render/gl_context.h"
#include "engine/render/gl_program.h"
#include "engine/render/texture_storage.h"
#include "engine/ui/gui.h"

namespace eng::ui {

namespace {

constexpr const char* VERTEX = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
uniform float u_v_scale;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = vec2(a_uv.x, a_uv.y * u_v_scale);
    v_color = a_color;
    gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

constexpr const char* FRAGMENT = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 frag_color;
void main() {
    frag_color = texture(u_texture, v_uv) * v_color;
}
)";

struct GpuTexture {
    GLuint name = 0;
    uint64_t version = 0;
    int height = 0;  ///< rows the GPU copy has (a glyph page's copy holds only the rows in use)
    std::weak_ptr<const Texture> owner;
    int unused_frames = 0;
};

/// RGBA8 texels, or any other kind the three last arguments name.
void upload(GLuint name, int w, int h, const void* px, bool linear, GLenum internal_format = GL_RGBA8,
            GLenum format = GL_RGBA, GLenum type = GL_UNSIGNED_BYTE) {
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal_format), w, h, 0, format, type, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

/// `px` (RGBA8) at 16 bits a texel when every texel is opaque; false, with nothing uploaded,
/// when any is see-through.
bool upload_opaque_565(GLuint name, int w, int h, const std::vector<uint8_t>& px) {
    const size_t count = size_t(w) * size_t(h);
    if (!has_rgb565() || px.size() < count * 4) return false;
    for (size_t i = 0; i < count; ++i)
        if (px[i * 4 + 3] != 255) return false;
    std::vector<uint16_t> packed(count);
    const auto to = [](uint8_t v, int top) { return uint16_t((v * top + 127) / 255); };
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &px[i * 4];
        packed[i] = uint16_t(to(p[0], 31) << 11 | to(p[1], 63) << 5 | to(p[2], 31));
    }
    upload(name, w, h, packed.data(), true, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    return true;
}

}  // namespace

ShaderSource ui_shader_source() { return {"ui", VERTEX, FRAGMENT, ""}; }

struct UiRenderer::Impl {
    /// The tree's draw list, kept so its storage is reused from frame to frame.
    DrawList frame_list;
    bool list_ahead = false;  ///< `frame_list` holds the next tree draw's list, built at `ahead_size`
    glm::ivec2 ahead_size{0};
    uint64_t generation = 0;
    bool built = false;
    std::string error;
    std::unique_ptr<GlProgram> program;
    GLuint vao = 0, vbo = 0, ebo = 0;
    std::vector<GpuTexture> atlas;  // one per atlas page
    std::unordered_map<const Texture*, GpuTexture> images;
    int draw_calls = 0;
    static constexpr int MIN_GLYPH_ROWS = 64;

    bool ensure() {
        if (!RenderContext::current()) {
            error = "no GL context";
            return false;
        }
        if (built && generation == RenderContext::generation()) return program && program->valid();
        // A new context: the old objects died with the old one.
        generation = RenderContext::generation();
        built = true;
        atlas.clear();
        images.clear();
        program = std::make_unique<GlProgram>();
        if (!program->compile(ui_shader_source(), &error)) return false;
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ebo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, pos)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
        glBindVertexArray(0);
        error.clear();
        return true;
    }

    /// The GL texture of a glyph page, and in `v_scale` what its texture rows are scaled by:
    /// the GPU copy holds the page's top rows only, as many as glyphs reach rounded up to a
    /// power of two (most of a page stays clear, and a whole page is megabytes of the
    /// driver's memory), so the page's v coordinates are stretched to it. A power of two keeps
    /// the stretched coordinates exact and every texel where it was.
    GLuint atlas_page(int index, float& v_scale) {
        const fonts::FontLibrary& lib = fonts::FontLibrary::instance();
        if (index < 0 || index >= lib.page_count()) index = 0;
        if (int(atlas.size()) < lib.page_count()) atlas.resize(size_t(lib.page_count()));
        GpuTexture& t = atlas[size_t(index)];
        const fonts::AtlasPage& page = lib.page(index);
        int rows_needed = MIN_GLYPH_ROWS;
        while (rows_needed < page.used_rows && rows_needed < page.height) rows_needed *= 2;
        rows_needed = std::min(rows_needed, page.height);
        if (!t.name) glGenTextures(1, &t.name);
        if (t.height < rows_needed) {
            // Glyphs are drawn at their pixel size, so texels map one to one: nearest keeps them sharp.
            upload(t.name, page.width, rows_needed, nullptr, false);
            t.height = rows_needed;
            t.version = 0;  // the new copy is empty: every row in use goes up again
        }
        v_scale = float(page.height) / float(t.height);
        if (t.version != page.version) {
            // Only the rows glyphs reach: the rest of a page is clear and never sampled, and a
            // whole page is megabytes to copy on the frame that first shows text.
            const int rows = std::min(page.used_rows, t.height);
            glBindTexture(GL_TEXTURE_2D, t.name);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            if (rows > 0)
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, page.width, rows, GL_RGBA, GL_UNSIGNED_BYTE, page.rgba.data());
            t.version = page.version;
        }
        return t.name;
    }

    GLuint image(const Texture* tex, const DrawList& list) {
        if (GLuint external = tex->gl_texture()) return external;
        // A picture already on the GPU is not asked for its pixels: it may have let go of them.
        auto known = images.find(tex);
        const bool current = known != images.end() && known->second.name && known->second.version == tex->version();
        if (!current && !tex->pixels()) return 0;
        GpuTexture& t = current ? known->second : images[tex];
        t.unused_frames = 0;
        if (t.owner.expired())
            for (const TexturePtr& p : list.textures)
                if (p.get() == tex) t.owner = p;
        if (!t.name) glGenTextures(1, &t.name);
        if (t.version != tex->version()) {
            if (!tex->compact_on_gpu() || !upload_opaque_565(t.name, tex->width(), tex->height(), *tex->pixels()))
                upload(t.name, tex->width(), tex->height(), tex->pixels()->data(), true);
            t.version = tex->version();
            tex->uploaded();
        }
        return t.name;
    }

    void forget_unused_images() {
        for (auto it = images.begin(); it != images.end();) {
            if (it->second.owner.expired() || ++it->second.unused_frames > 600) {
                if (it->second.name && gpu_generation_alive(generation)) glDeleteTextures(1, &it->second.name);
                it = images.erase(it);
            } else {
                ++it;
            }
        }
    }
};

UiRenderer::UiRenderer() : impl_(std::make_unique<Impl>()) {}

UiRenderer::~UiRenderer() {
    if (!impl_->built || !gpu_generation_alive(impl_->generation) || !RenderContext::current()) return;
    for (auto& t : impl_->atlas)
        if (t.name) glDeleteTextures(1, &t.name);
    for (auto& [k, t] : impl_->images)
        if (t.name) glDeleteTextures(1, &t.name);
    if (impl_->vao) glDeleteVertexArrays(1, &impl_->vao);
    if (impl_->vbo) glDeleteBuffers(1, &impl_->vbo);
    if (impl_->ebo) glDeleteBuffers(1, &impl_->ebo);
}

bool UiRenderer::ok() { return impl_->ensure(); }
const std::string& UiRenderer::error() const { return impl_->error; }
int UiRenderer::last_draw_calls() const { return impl_->draw_calls; }

void UiRenderer::draw(const DrawList& list, uint32_t target, glm::ivec2 size) {
    impl_->draw_calls = 0;
    if (!impl_->ensure() || list.commands.empty() || size.x <= 0 || size.y <= 0) return;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);

    impl_->program->use();
    impl_->program->set("u_screen", glm::vec2(size));
    impl_->program->set("u_texture", 0);
    float v_scale = 1.0f;
    impl_->program->set("u_v_scale", v_scale);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(impl_->vao);
    glBindBuffer(GL_ARRAY_BUFFER, impl_->vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list.vertices.size() * sizeof(Vertex)), list.vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, impl_->ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list.indices.size() * sizeof(uint32_t)), list.indices.data(), GL_STREAM_DRAW);

    for (const DrawCommand& cmd : list.commands) {
        if (cmd.index_count == 0) continue;
        Rect2 clip = cmd.clip.intersection(Rect2({0, 0}, glm::vec2(size)));
        if (!clip.has_area()) continue;
        float cmd_v_scale = 1.0f;
        GLuint tex = cmd.texture.texture ? impl_->image(cmd.texture.texture, list)
                                         : impl_->atlas_page(cmd.texture.atlas_page, cmd_v_scale);
        if (!tex) continue;
        if (cmd_v_scale != v_scale) impl_->program->set("u_v_scale", v_scale = cmd_v_scale);
        glBindTexture(GL_TEXTURE_2D, tex);
        int x = int(std::floor(clip.position.x)), y = int(std::floor(clip.position.y));
        int w = int(std::ceil(clip.end().x)) - x, h = int(std::ceil(clip.end().y)) - y;
        glScissor(x, size.y - (y + h), w, h);
        glDrawElements(GL_TRIANGLES, GLsizei(cmd.index_count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(size_t(cmd.first_index) * sizeof(uint32_t)));
        ++impl_->draw_calls;
    }
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    impl_->forget_unused_images();
}

const DrawList& UiRenderer::build(SceneTree& tree, glm::ivec2 size) {
    GuiService& gui = GuiService::of(tree);
    gui.set_viewport_size(glm::vec2(size));
    gui.build_draw_list(impl_->frame_list);
    impl_->list_ahead = true;
    impl_->ahead_size = size;
    return impl_->frame_list;
}

const DrawList& UiRenderer::list_for(SceneTree& tree, glm::ivec2 size) {
    if (impl_->list_ahead && impl_->ahead_size == size) return impl_->frame_list;
    return build(tree, size);
}

void UiRenderer::draw(SceneTree& tree, uint32_t target, glm::ivec2 size) {
    if (!impl_->list_ahead || impl_->ahead_size != size) build(tree, size);
    impl_->list_ahead = false;
    DrawList& list = impl_->frame_list;
    draw(list, target, size);
    list.textures.clear();  // the images are held only while they are drawn
}

}  // namespace eng::ui
