// The glTF loader on any bytes, text (.gltf) or binary (.glb): a model or a refusal
// with a reason, never a crash, however the counts, offsets and indices lie.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/render/mesh.h"
#include "engine/render/model_data.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    // External buffers and images would be read under a folder that does not exist.
    auto model = eng::load_gltf_bytes(bytes, "fuzz.glb", "/nonexistent/fuzz_gltf", &error);
    fuzz::check(model != nullptr || !error.empty(), "a refusal without a reason");
    if (!model) return 0;
    // What the renderer and the game's mesh tools rely on: every triangle names vertices its surface has.
    for (const eng::ModelNode& node : model->nodes) {
        if (!node.mesh) continue;
        for (int s = 0; s < node.mesh->surface_count(); ++s) {
            const eng::SurfaceArrays& a = node.mesh->surface_arrays(s);
            for (uint32_t i : a.indices) fuzz::check(i < a.positions.size(), "a triangle names a vertex its surface lacks");
        }
    }
    return 0;
}
