#include "engine/render/gl_program.h"

#include <cstring>

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/gl_context.h"

namespace eng {

namespace {

GLuint compile_stage(GLenum stage, const std::string& source, std::string* error) {
    GLuint s = glCreateShader(stage);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[4096] = {};
        glGetShaderInfoLog(s, sizeof(log), nullptr, log);
        if (error) *error = std::string(stage == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

std::string glsl_header(GlApi api) {
    // ES fragment shaders have no default float precision; highp everywhere keeps the
    // two flavours computing alike (every ES 3.0 device has highp in fragments).
    if (api == GlApi::Es) return "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                 "precision highp sampler2D;\nprecision highp sampler2DShadow;\n";
    return "#version 330 core\n";
}

std::string shader_stage_text(GlApi api, const std::string& defines, const std::string& body) {
    return glsl_header(api) + defines + "\n" + body;
}

GlProgram::~GlProgram() {
    if (program_ && gpu_generation_alive(generation_)) glDeleteProgram(program_);
}

bool GlProgram::compile(const std::string& vertex, const std::string& fragment, const std::string& defines,
                        std::string* error) {
    // The driver's flavour, not the one asked for: the text must suit what compiles it.
    const GlApi api = epoxy_is_desktop_gl() ? GlApi::Desktop : GlApi::Es;
    GLuint vs = compile_stage(GL_VERTEX_SHADER, shader_stage_text(api, defines, vertex), error);
    if (!vs) return false;
    GLuint fs = compile_stage(GL_FRAGMENT_SHADER, shader_stage_text(api, defines, fragment), error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Detached, the stages are freed now: the driver keeps an attached shader's source and
    // compiled form for as long as the program lives.
    glDetachShader(p, vs);
    glDetachShader(p, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[4096] = {};
        glGetProgramInfoLog(p, sizeof(log), nullptr, log);
        if (error) *error = std::string("link: ") + log;
        glDeleteProgram(p);
        return false;
    }
    program_ = p;
    generation_ = RenderContext::generation();
    locations_.clear();
    fast_ = {};
    return true;
}

bool GlProgram::compile(const ShaderSource& source, std::string* error) {
    if (compile(source.vertex, source.fragment, source.defines, error)) return true;
    if (error) *error = source.name + ": " + *error;
    return false;
}

void GlProgram::use() const { glUseProgram(program_); }

int GlProgram::location(const char* name) {
    // Names are nearly always the same literals frame after frame: a look-up by their
    // address (checked against the text, as the address could be a reused buffer now holding
    // another name) costs no string and so no heap allocation.
    const size_t home = size_t((uint64_t(reinterpret_cast<uintptr_t>(name)) * 0x9E3779B97F4A7C15ull) >> 56) % FAST_SLOTS;
    for (size_t probe = 0; probe < FAST_PROBES; ++probe) {
        const FastSlot& f = fast_[(home + probe) % FAST_SLOTS];
        if (f.name == name && f.text && std::strcmp(f.text->c_str(), name) == 0) return f.location;
    }
    int loc;
    auto it = locations_.find(name);
    if (it != locations_.end()) {
        loc = it->second;
    } else {
        loc = glGetUniformLocation(program_, name);
        it = locations_.emplace(name, loc).first;
    }
    // A free slot near home, else the home one.
    size_t slot = home;
    for (size_t probe = 0; probe < FAST_PROBES; ++probe)
        if (!fast_[(home + probe) % FAST_SLOTS].name) {
            slot = (home + probe) % FAST_SLOTS;
            break;
        }
    fast_[slot] = {name, &it->first, loc};
    return loc;
}

void GlProgram::set(const char* name, int v) { glUniform1i(location(name), v); }
void GlProgram::set(const char* name, float v) { glUniform1f(location(name), v); }
void GlProgram::set(const char* name, const glm::vec2& v) { glUniform2fv(location(name), 1, glm::value_ptr(v)); }
void GlProgram::set(const char* name, const glm::vec3& v) { glUniform3fv(location(name), 1, glm::value_ptr(v)); }
void GlProgram::set(const char* name, const glm::vec4& v) { glUniform4fv(location(name), 1, glm::value_ptr(v)); }
void GlProgram::set(const char* name, const glm::mat4& v) {
    glUniformMatrix4fv(location(name), 1, GL_FALSE, glm::value_ptr(v));
}
void GlProgram::set_array(const char* name, const glm::mat4* v, int count) {
    if (count > 0) glUniformMatrix4fv(location(name), count, GL_FALSE, glm::value_ptr(v[0]));
}
void GlProgram::set_array(const char* name, const glm::vec4* v, int count) {
    if (count > 0) glUniform4fv(location(name), count, glm::value_ptr(v[0]));
}
void GlProgram::set_array(const char* name, const float* v, int count) {
    if (count > 0) glUniform1fv(location(name), count, v);
}

}  // namespace eng
