// Every shader the game can build is checked by the reference GLSL compiler
// (glslangValidator) for OpenGL ES 3.00 and for desktop GLSL 3.30, so a construct one
// flavour lacks fails here, not on a phone. Needs no GL context.

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/paths.h"
#include "engine/render/gl_program.h"
#include "engine/render/material.h"
#include "engine/render/render_shaders.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_renderer.h"
#include "support/run_command.h"

namespace {

constexpr const char* VALIDATOR = "glslangValidator";

struct Verdict {
    bool ok = false;
    std::string log;
};

/// Runs the validator on one stage's text, written to `path` (its suffix names the stage);
/// `options` "-E" gives the preprocessed text as the log.
Verdict validate(const std::string& path, const std::string& text, const std::string& options = "") {
    if (!eng::files::write_atomic(path, text)) return {false, "could not write " + path};
    // The path is our own temporary file name, quoted; nothing from outside reaches the command.
    const auto run = testing_support::run_command(std::string(VALIDATOR) + " " + options + " '" + path + "'");
    if (run.status == -1) return {false, "could not start " + std::string(VALIDATOR)};
    return {run.status == 0, run.output};
}

/// Uniform vectors a stage declares, counted as a GLSL ES compiler may at worst: every scalar
/// and vector takes a whole vector, a matrix one per column, samplers none.
int uniform_vectors(const std::string& preprocessed) {
    static const std::regex declaration(R"(\buniform\s+(?:highp\s+|mediump\s+|lowp\s+)?(\w+)\s+\w+\s*(?:\[\s*(\d+)\s*\])?\s*;)");
    int total = 0;
    for (std::sregex_iterator it(preprocessed.begin(), preprocessed.end(), declaration), end; it != end; ++it) {
        const std::string type = (*it)[1];
        const int count = (*it)[2].matched ? std::stoi((*it)[2]) : 1;
        const int columns = type.starts_with("mat") ? type[3] - '0' : type.starts_with("sampler") ? 0 : 1;
        total += columns * count;
    }
    return total;
}

bool validator_present() { return std::system((std::string(VALIDATOR) + " --version >/dev/null 2>&1").c_str()) == 0; }

class ShaderValidation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(validator_present()) << VALIDATOR << " is missing: tools/setup installs it (Debian glslang-tools)";
        dir_ = eng::paths::make_temp_dir("shader_validation_");
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    /// Checks both stages of `source` on `api`; failures name the shader, the stage and the log.
    void expect_valid(const eng::ShaderSource& source, eng::GlApi api) {
        for (const auto& [suffix, body] : {std::pair{".vert", &source.vertex}, std::pair{".frag", &source.fragment}}) {
            const std::string path = dir_ + "/shader" + suffix;
            const Verdict v = validate(path, eng::shader_stage_text(api, source.defines, *body));
            EXPECT_TRUE(v.ok) << source.name << suffix << " on " << eng::gl_api_name(api) << ":\n" << v.log;
        }
    }

    std::string dir_;
};

// A shader material of the kind the game registers: the fragment function over the shared
// inputs, with parameters of every type, so the wrapping around such functions is checked too.
eng::ShaderDefinition sample_material() {
    eng::ShaderDefinition def;
    def.path = "scripts/validation_sample";
    def.fragment = R"(
vec4 shade(Surface s) {
    float rim = 1.0 - max(dot(normalize(s.normal), s.view_dir), 0.0);
    vec3 c = mix(tint.rgb, glow_color, rim * strength) + vec3(s.uv * offset, 0.0) * 0.1;
    return vec4(c, tint.a * (0.5 + 0.5 * sin(s.time)));
}
)";
    def.defaults = {{"tint", glm::vec4(0.2f, 0.5f, 1.0f, 0.6f)},
                    {"glow_color", glm::vec3(1.0f)},
                    {"strength", 0.8f},
                    {"offset", glm::vec2(1.0f)}};
    return def;
}

TEST_F(ShaderValidation, EveryShaderOfTheRendererAndTheUiCompilesForEsAndDesktop) {
    eng::shader_registry::add(sample_material());
    std::vector<eng::ShaderSource> sources = eng::renderer_shader_sources();
    sources.push_back(eng::ui::ui_shader_source());

    std::string checked;
    for (const eng::ShaderSource& s : sources) {
        for (eng::GlApi api : {eng::GlApi::Es, eng::GlApi::Desktop}) expect_valid(s, api);
        checked += "  " + s.name + "\n";
    }
    // The list of what was checked goes into the test's log, so a shader that never got here is seen.
    std::printf("checked %zu shaders for OpenGL ES 3.00 and GLSL 3.30 core:\n%s", sources.size(), checked.c_str());
    EXPECT_GE(sources.size(), 9u) << "the six programs of the renderer, a plain and a skinned material, the UI";
}

// OpenGL ES 3.0 promises only 256 uniform vectors to a vertex shader and 224 to a fragment
// shader; desktop drivers (and Mesa's ES) give far more, so going past the promise passes
// every run here and fails on the phones that have just that. More bones or lights than fit
// must fail here.
TEST_F(ShaderValidation, EveryShaderFitsTheUniformRoomEveryEsDeviceHas) {
    constexpr int ES3_VERTEX_UNIFORM_VECTORS = 256;
    constexpr int ES3_FRAGMENT_UNIFORM_VECTORS = 224;
    eng::shader_registry::add(sample_material());
    std::vector<eng::ShaderSource> sources = eng::renderer_shader_sources();
    sources.push_back(eng::ui::ui_shader_source());
    int widest_vertex = 0, widest_fragment = 0;
    for (const eng::ShaderSource& s : sources) {
        const Verdict vertex = validate(dir_ + "/room.vert", eng::shader_stage_text(eng::GlApi::Es, s.defines, s.vertex), "-E");
        const Verdict fragment =
            validate(dir_ + "/room.frag", eng::shader_stage_text(eng::GlApi::Es, s.defines, s.fragment), "-E");
        ASSERT_TRUE(vertex.ok && fragment.ok) << s.name << vertex.log << fragment.log;
        const int v = uniform_vectors(vertex.log), f = uniform_vectors(fragment.log);
        EXPECT_LE(v, ES3_VERTEX_UNIFORM_VECTORS) << s.name << ": vertex uniforms";
        EXPECT_LE(f, ES3_FRAGMENT_UNIFORM_VECTORS) << s.name << ": fragment uniforms";
        widest_vertex = std::max(widest_vertex, v);
        widest_fragment = std::max(widest_fragment, f);
    }
    std::printf("widest: %d of %d vertex and %d of %d fragment uniform vectors\n", widest_vertex,
                ES3_VERTEX_UNIFORM_VECTORS, widest_fragment, ES3_FRAGMENT_UNIFORM_VECTORS);
    // The count itself: a skinned vertex stage holds the bone palette, four vectors a bone.
    EXPECT_GE(widest_vertex, 4 * eng::shaders::MAX_BONES) << "the bone palette is counted";
}

// The check is only worth having if it refuses what ES refuses while desktop GL takes it:
// each of these compiles as GLSL 3.30 core and fails as ES 3.00.
TEST_F(ShaderValidation, DesktopOnlyConstructsFailForEs) {
    struct Case {
        const char* what;
        const char* fragment;
    } cases[] = {
        {"an int where a float is wanted",
         "out vec4 o;\nvoid main() { float x = 1; o = vec4(x); }\n"},
        {"a one-dimensional texture",
         "uniform sampler1D t;\nout vec4 o;\nvoid main() { o = texture(t, 0.5); }\n"},
        {"noperspective interpolation",
         "noperspective in vec2 v;\nout vec4 o;\nvoid main() { o = vec4(v, 0.0, 1.0); }\n"},
    };
    for (const Case& c : cases) {
        const std::string path = dir_ + "/case.frag";
        EXPECT_TRUE(validate(path, eng::shader_stage_text(eng::GlApi::Desktop, "", c.fragment)).ok) << c.what;
        EXPECT_FALSE(validate(path, eng::shader_stage_text(eng::GlApi::Es, "", c.fragment)).ok) << c.what;
    }
}

}  // namespace
