#pragma once
// A linked GLSL program with cached uniform locations. Sources are written in
// the subset that OpenGL 3.3 core and OpenGL ES 3.0 share; `compile` prepends the
// version line (and precision for ES) and any defines.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/gl_context.h"

namespace eng {

/// One program's sources, as written once for both GL flavours.
struct ShaderSource {
    std::string name;  ///< what a log or a failed check calls it, e.g. "standard (skinned)"
    std::string vertex;
    std::string fragment;
    std::string defines;  ///< "#define" lines put after the header
};

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    /// Compiles and links; false with the compiler's log on failure.
    bool compile(const std::string& vertex, const std::string& fragment, const std::string& defines,
                 std::string* error);
    /// Compiles `source`; a failure's log starts with its name.
    bool compile(const ShaderSource& source, std::string* error);
    bool valid() const { return program_ != 0; }
    void use() const;

    int location(const char* name);
    void set(const char* name, int v);
    void set(const char* name, float v);
    void set(const char* name, const glm::vec2& v);
    void set(const char* name, const glm::vec3& v);
    void set(const char* name, const glm::vec4& v);
    void set(const char* name, const glm::mat4& v);
    void set_array(const char* name, const glm::mat4* v, int count);
    void set_array(const char* name, const glm::vec4* v, int count);
    void set_array(const char* name, const float* v, int count);

private:
    uint32_t program_ = 0;
    uint64_t generation_ = 0;
    std::unordered_map<std::string, int> locations_;
    struct FastSlot {
        const char* name = nullptr;
        const std::string* text = nullptr;  ///< the key in `locations_` (its nodes stay put)
        int location = -1;
    };
    static constexpr size_t FAST_SLOTS = 256, FAST_PROBES = 4;
    std::array<FastSlot, FAST_SLOTS> fast_{};
};

/// The version header of a GL flavour: "#version 330 core", or "#version 300 es" with precision statements.
std::string glsl_header(GlApi api);
/// The whole text one stage hands the driver on `api`: header, defines, then the body.
std::string shader_stage_text(GlApi api, const std::string& defines, const std::string& body);

}  // namespace eng
