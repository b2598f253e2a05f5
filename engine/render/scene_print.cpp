/*
 * Feeds a scene, its target size and its settings field by field into one running PicturePrint, so
 * that two frames can be compared without being drawn. print_scene writes the view-wide values
 * first, then the lights, then each draw item, and hands materials to print_material, which hands
 * a standard material's albedo texture to print_texture. Shared objects go in as their address
 * plus a version or write count, where they have one, so a change made in place shows as well as a
 * swap. A false from print_material ends the whole print.
 */
#include "engine/render/scene_print.h"

#include <functional>

#include "engine/render/label_atlas.h"

namespace eng {

namespace {

// The address goes in even when null, so gaining or losing a texture alters the print.
void print_texture(const Texture* tex, PicturePrint& out) {
    out.add(tex);
    if (!tex) return;
    // A label page is written in place, block by block, and grows taller as it fills.
    if (const auto* page = dynamic_cast<const LabelAtlasPage*>(tex)) out.add(page->writes());
    else out.add(tex->version());
    out.add(tex->width());
    out.add(tex->height());
    out.add(tex->filter);
    out.add(tex->repeat);
}

// False means the picture can't be vouched for: a shader that mentions time, or a material class
// not handled here. A null material is a known state and returns true.
bool print_material(const Material* material, PicturePrint& out) {
    out.add(material);
    if (!material) return true;
    out.add(material->render_priority);
    if (const auto* m = dynamic_cast<const StandardMaterial*>(material)) {
        out.add_bits(&m->albedo_color, sizeof m->albedo_color);
        print_texture(m->albedo_texture.get(), out);
        out.add(m->metallic);
        out.add(m->roughness);
        out.add(m->unshaded);
        out.add(int(m->transparency));
        out.add(int(m->blend_mode));
        out.add(int(m->cull_mode));
        out.add(m->no_depth_test);
        out.add(m->no_depth_write);
        out.add(m->emission_enabled);
        out.add_bits(&m->emission, sizeof m->emission);
        out.add(m->emission_energy);
        out.add(m->disable_fog);
        out.add(m->flat_shading);
        out.add(m->receive_shadows);
        out.add(m->vertex_color_use_as_albedo);
        out.add(m->alpha_scissor);
        return true;
    }
    if (const auto* m = dynamic_cast<const ShaderMaterial*>(material)) {
        const ShaderDefinition* def = m->definition();
        // A shader that reads the time (a shield's ripple) moves by itself.
        if (def && def->fragment.find("time") != std::string::npos) return false;
        out.add(def);
        out.add(uint64_t(m->parameters().size()));
        for (const auto& [name, value] : m->parameters()) {
            out.add(uint64_t(std::hash<std::string>{}(name)));
            // The index tells apart values of different types whose bytes happen to agree.
            out.add(uint64_t(value.index()));
            // Only the alternative held is written, at its own size, as the rest of the variant's
            // storage may hold leftover bytes.
            std::visit([&out](const auto& v) { out.add_bits(&v, sizeof v); }, value);
        }
        return true;
    }
    return false;
}

}  // namespace

bool print_scene(const RenderScene& scene, glm::ivec2 size, const ViewportSettings& settings,
                 const RenderLimits& limits, PicturePrint& out) {
    // The same scene gives another picture at another size, scale or limit, so these belong to the
    // print too.
    out.add_bits(&size, sizeof size);
    out.add(settings.render_scale);
    out.add(settings.msaa);
    out.add(limits.max_render_scale);
    out.add(limits.max_shadow_cascades);
    out.add(limits.shadow_map_size);
    out.add(limits.shadow_outline_texels);
    out.add(limits.opaque_flushes);
    out.add(limits.keep_still_shadows);
    out.add(limits.shadow_filter_taps);
    out.add(limits.shadow_slack_texels);
    out.add(limits.one_pass_glow);
    out.add(limits.outline_pixels);
    out.add(limits.shadow_depth_16);

    const CameraView& cam = scene.camera;
    out.add_bits(&cam.transform, sizeof cam.transform);
    out.add(cam.fov);
    out.add(cam.near);
    out.add(cam.far);
    out.add(cam.orthogonal);
    out.add(cam.size);

    const EnvironmentSettings& env = scene.environment;
    out.add_bits(&env.background, sizeof env.background);
    out.add_bits(&env.ambient_color, sizeof env.ambient_color);
    out.add(env.ambient_energy);
    out.add(env.fog_enabled);
    out.add_bits(&env.fog_color, sizeof env.fog_color);
    out.add(env.fog_density);
    out.add(env.glow_enabled);
    out.add(env.glow_intensity);

    // The count goes ahead of the lights, which marks where their values end and the next list
    // starts.
    out.add(uint64_t(scene.directional_lights.size()));
    for (const DirectionalLightInfo& l : scene.directional_lights) {
        out.add_bits(&l.direction, sizeof l.direction);
        out.add_bits(&l.color, sizeof l.color);
        out.add(l.energy);
        out.add(l.shadow);
        out.add(l.shadow_splits);
        out.add(l.shadow_max_distance);
    }
    // Padding bytes have no set value and could make equal lights print differently. The check
    // wants exactly eight floats, so adding even a ninth float stops the build here.
    static_assert(sizeof(OmniLightInfo) == 8 * sizeof(float), "an omni light is written whole: no padding in it");
    out.add_values(scene.omni_lights.data(), scene.omni_lights.size());

    out.add(uint64_t(scene.items.size()));
    for (const DrawItem& item : scene.items) {
        out.add(item.mesh);
        if (item.mesh) {
            item.mesh->surface_count();  // a primitive resized since its last build takes its new version here
            out.add(item.mesh->version());
        }
        out.add(item.surface);
        // One such item settles it for the whole scene; `out` then holds only the part written so
        // far and must not be compared.
        if (!print_material(item.material, out)) return false;
        out.add_bits(&item.world, sizeof item.world);
        out.add_bits(&item.mesh_scale, sizeof item.mesh_scale);
        out.add(item.instances);
        if (item.instances) out.add(item.instances->version());
        // The pose is written by value, so a moved bone shows though the item points at the same
        // array. An item without bones writes a zero in its place.
        if (item.bones) out.add_values(item.bones->data(), item.bones->size());
        else out.add(uint64_t(0));
        out.add(int(item.shadow));
        out.add(item.alpha);
        out.add_bits(&item.modulate, sizeof item.modulate);
        out.add(item.skip_cull);
        out.add(item.source);
        out.add(item.part);
        out.add(item.from_atlas);
        out.add_bits(&item.atlas_uv, sizeof item.atlas_uv);
    }
    return true;
}

}  // namespace eng
