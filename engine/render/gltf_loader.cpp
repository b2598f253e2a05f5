// glTF models through tinygltf: meshes with their materials and textures, one
// skeleton for all joints, skins, and animations as clips of the default library.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include <glm/gtc/type_ptr.hpp>
#include <tiny_gltf.h>

#include "engine/core/files.h"
#include "engine/render/material.h"
#include "engine/render/model_data.h"

namespace eng {

int ModelSkeleton::find_bone(const std::string& bone) const {
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == bone) return int(i);
    return -1;
}

int ModelData::add_node(ModelNode node) {
    nodes.push_back(std::move(node));
    return int(nodes.size()) - 1;
}

AnimationLibrary& ModelData::library(const std::string& name) {
    for (auto& [n, lib] : libraries)
        if (n == name) return *lib;
    libraries.emplace_back(name, std::make_shared<AnimationLibrary>());
    return *libraries.back().second;
}

std::string ModelData::node_path(int index) const {
    std::string path;
    for (int i = index; i >= 0 && i < int(nodes.size()); i = nodes[size_t(i)].parent)
        path = path.empty() ? nodes[size_t(i)].name : nodes[size_t(i)].name + "/" + path;
    return path;
}

namespace {

/// The most elements an accessor without data may declare (it reads as zeros).
constexpr size_t MAX_SPARSE_ELEMENTS = size_t(1) << 24;

/// The elements of an accessor as floats, `components` per element (normalised integers scaled to 0..1).
// Indices arrive as the floats read_accessor makes; one that no whole number in range
// stands for (negative, huge, NaN) would be undefined to convert, so it becomes an
// index nothing has: -1 for a joint (no bone), past the end for a vertex.
int joint_of(float f) { return f >= 0.0f && f < 2147483648.0f ? int(f) : -1; }
uint32_t vertex_of(float f) { return f >= 0.0f && f < 4294967296.0f ? uint32_t(f) : UINT32_MAX; }

bool read_accessor(const tinygltf::Model& m, int index, std::vector<float>& out, int& components) {
    if (index < 0 || index >= int(m.accessors.size())) return false;
    const tinygltf::Accessor& acc = m.accessors[size_t(index)];
    components = tinygltf::GetNumComponentsInType(uint32_t(acc.type));
    int comp_size = tinygltf::GetComponentSizeInBytes(uint32_t(acc.componentType));
    if (components <= 0 || comp_size <= 0) return false;
    const size_t element = size_t(components * comp_size);
    if (acc.bufferView < 0) {
        // All zeros, as the format says; a count no file could back is not a model.
        if (acc.count > MAX_SPARSE_ELEMENTS) return false;
        out.assign(acc.count * size_t(components), 0.0f);
        return true;
    }
    if (size_t(acc.bufferView) >= m.bufferViews.size()) return false;
    const tinygltf::BufferView& view = m.bufferViews[size_t(acc.bufferView)];
    if (view.buffer < 0 || size_t(view.buffer) >= m.buffers.size()) return false;
    const tinygltf::Buffer& buf = m.buffers[size_t(view.buffer)];
    const size_t stride = view.byteStride ? view.byteStride : element;
    // Checked piece by piece so a hostile count or offset cannot wrap the sum around.
    const size_t size = buf.data.size();
    if (view.byteOffset > size || acc.byteOffset > size - view.byteOffset) return false;
    const size_t start = view.byteOffset + acc.byteOffset;
    if (acc.count > 0) {
        const size_t room = size - start;
        if (element > room || acc.count - 1 > (room - element) / stride) return false;
    }
    out.assign(acc.count * size_t(components), 0.0f);
    for (size_t i = 0; i < acc.count; ++i) {
        const unsigned char* p = buf.data.data() + start + stride * i;
        for (int c = 0; c < components; ++c) {
            const unsigned char* q = p + c * comp_size;
            float v = 0.0f;
            switch (acc.componentType) {
                case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&v, q, 4); break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: v = float(*q); if (acc.normalized) v /= 255.0f; break;
                case TINYGLTF_COMPONENT_TYPE_BYTE: v = float(int8_t(*q)); if (acc.normalized) v = std::max(v / 127.0f, -1.0f); break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    uint16_t s; std::memcpy(&s, q, 2); v = float(s); if (acc.normalized) v /= 65535.0f; break;
                }
                case TINYGLTF_COMPONENT_TYPE_SHORT: {
                    int16_t s; std::memcpy(&s, q, 2); v = float(s); if (acc.normalized) v = std::max(v / 32767.0f, -1.0f); break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: { uint32_t s; std::memcpy(&s, q, 4); v = float(s); break; }
                default: return false;
            }
            out[i * size_t(components) + size_t(c)] = v;
        }
    }
    return true;
}

MaterialPtr convert_material(const tinygltf::Model& m, int index, std::vector<TexturePtr>& textures) {
    auto mat = std::make_shared<StandardMaterial>();
    if (index < 0 || index >= int(m.materials.size())) return mat;
    const tinygltf::Material& g = m.materials[size_t(index)];
    const auto& pbr = g.pbrMetallicRoughness;
    if (pbr.baseColorFactor.size() == 4)
        mat->albedo_color = glm::vec4(float(pbr.baseColorFactor[0]), float(pbr.baseColorFactor[1]),
                                      float(pbr.baseColorFactor[2]), float(pbr.baseColorFactor[3]));
    mat->metallic = float(pbr.metallicFactor);
    mat->roughness = float(pbr.roughnessFactor);
    int tex = pbr.baseColorTexture.index;
    if (tex >= 0 && tex < int(m.textures.size())) {
        int src = m.textures[size_t(tex)].source;
        if (src >= 0 && src < int(textures.size())) mat->albedo_texture = textures[size_t(src)];
    }
    if (g.emissiveFactor.size() == 3 && (g.emissiveFactor[0] > 0 || g.emissiveFactor[1] > 0 || g.emissiveFactor[2] > 0)) {
        mat->emission_enabled = true;
        mat->emission = glm::vec3(float(g.emissiveFactor[0]), float(g.emissiveFactor[1]), float(g.emissiveFactor[2]));
    }
    if (g.alphaMode == "BLEND") mat->transparency = StandardMaterial::Transparency::Alpha;
    if (g.alphaMode == "MASK") mat->alpha_scissor = float(g.alphaCutoff);
    if (g.doubleSided) mat->cull_mode = StandardMaterial::Cull::Disabled;
    return mat;
}

void node_trs(const tinygltf::Node& n, glm::vec3& pos, glm::quat& rot, glm::vec3& scale) {
    if (n.matrix.size() == 16) {
        glm::mat4 m = glm::make_mat4(n.matrix.data());
        pos = glm::vec3(m[3]);
        scale = glm::vec3(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2])));
        glm::mat3 r{glm::vec3(m[0]) / std::max(scale.x, 1e-8f), glm::vec3(m[1]) / std::max(scale.y, 1e-8f),
                    glm::vec3(m[2]) / std::max(scale.z, 1e-8f)};
        rot = glm::quat_cast(r);
        return;
    }
    if (n.translation.size() == 3) pos = glm::vec3(float(n.translation[0]), float(n.translation[1]), float(n.translation[2]));
    if (n.rotation.size() == 4)
        rot = glm::quat(float(n.rotation[3]), float(n.rotation[0]), float(n.rotation[1]), float(n.rotation[2]));
    if (n.scale.size() == 3) scale = glm::vec3(float(n.scale[0]), float(n.scale[1]), float(n.scale[2]));
}

/// One file's conversion, step by step: what the steps hand each other.
struct GltfImport {
    const tinygltf::Model& m;
    std::shared_ptr<ModelData> model;
    std::vector<MaterialPtr> materials;
    std::vector<MeshPtr> meshes;
    std::vector<int> parent_of;  ///< glTF node -> its parent node, -1 for a top node
    std::set<int> joints;        ///< glTF nodes that are joints of a skin
    std::vector<int> bone_of;    ///< glTF node -> its bone, -1 for a node that is not a joint
    std::vector<int> node_index;  ///< glTF node -> its model node, -1 for a joint
    int skeleton_node = -1;

    int node_count() const { return int(m.nodes.size()); }
    bool is_node(int n) const { return n >= 0 && n < node_count(); }

    /// The nearest ancestor of `n` that is a joint, or -1.
    int joint_ancestor(int n) const {
        for (int p = parent_of[size_t(n)]; p >= 0; p = parent_of[size_t(p)])
            if (joints.count(p)) return p;
        return -1;
    }

    /// Textures the materials refer to, then the materials.
    void convert_materials() {
        std::vector<TexturePtr> textures;
        for (const tinygltf::Image& img : m.images) {
            if (img.width > 0 && img.height > 0 && img.component == 4 && img.bits == 8)
                textures.push_back(Texture::from_pixels(img.width, img.height, img.image));
            else textures.push_back(nullptr);
        }
        for (size_t i = 0; i < m.materials.size(); ++i) materials.push_back(convert_material(m, int(i), textures));
    }

    /// The joints and the parent of every node; a reason when the skins or the hierarchy cannot be used.
    std::optional<std::string> check_hierarchy() {
        for (const tinygltf::Skin& s : m.skins)
            for (int j : s.joints)
                if (!is_node(j)) return "skin joint is not a node";
                else joints.insert(j);
        // The node hierarchy must be a forest: a node with two parents or one that is its own
        // ancestor would send the walks below round in circles.
        parent_of.assign(m.nodes.size(), -1);
        for (size_t i = 0; i < m.nodes.size(); ++i)
            for (int c : m.nodes[i].children) {
                if (!is_node(c) || parent_of[size_t(c)] >= 0) return "node hierarchy is not a tree";
                parent_of[size_t(c)] = int(i);
            }
        for (int n = 0; n < node_count(); ++n) {
            int steps = 0;
            for (int p = parent_of[size_t(n)]; p >= 0; p = parent_of[size_t(p)])
                if (++steps > node_count()) return "node hierarchy is not a tree";
        }
        return std::nullopt;
    }

    /// Every joint of every skin becomes a bone of one skeleton; each skin maps its joints to bones.
    void build_skeleton_and_skins() {
        bone_of.assign(m.nodes.size(), -1);
        if (!joints.empty()) {
            ModelSkeleton skel;
            // Parents before children: walk down from the joints that have no joint above them.
            std::function<void(int)> add_bone = [&](int n) {
                if (bone_of[size_t(n)] >= 0) return;
                int pj = joint_ancestor(n);
                if (pj >= 0) add_bone(pj);
                ModelBone b;
                b.name = m.nodes[size_t(n)].name.empty() ? "bone_" + std::to_string(n) : m.nodes[size_t(n)].name;
                b.parent = pj >= 0 ? bone_of[size_t(pj)] : -1;
                node_trs(m.nodes[size_t(n)], b.position, b.rotation, b.scale);
                bone_of[size_t(n)] = int(skel.bones.size());
                skel.bones.push_back(b);
            };
            for (int j : joints) add_bone(j);
            model->skeletons.push_back(std::move(skel));
        }
        for (const tinygltf::Skin& s : m.skins) {
            ModelSkin skin;
            skin.skeleton = 0;
            std::vector<float> ibm;
            int comps = 0;
            bool have_ibm = read_accessor(m, s.inverseBindMatrices, ibm, comps) && comps == 16;
            for (size_t k = 0; k < s.joints.size(); ++k) {
                skin.joints.push_back(bone_of[size_t(s.joints[k])]);
                skin.inverse_binds.push_back(have_ibm && (k + 1) * 16 <= ibm.size() ? glm::make_mat4(&ibm[k * 16])
                                                                                    : glm::mat4(1.0f));
            }
            model->skins.push_back(std::move(skin));
        }
    }

    /// One engine mesh per glTF mesh, one surface per triangle primitive.
    void convert_meshes() {
        for (const tinygltf::Mesh& gm : m.meshes) {
            auto mesh = std::make_shared<Mesh>();
            for (const tinygltf::Primitive& prim : gm.primitives) {
                if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) continue;
                SurfaceArrays a;
                std::vector<float> data;
                int comps = 0;
                auto attr = [&](const char* name) {
                    auto it = prim.attributes.find(name);
                    return it == prim.attributes.end() ? -1 : it->second;
                };
                if (!read_accessor(m, attr("POSITION"), data, comps) || comps != 3) continue;
                for (size_t i = 0; i + 2 < data.size(); i += 3) a.positions.push_back({data[i], data[i + 1], data[i + 2]});
                if (read_accessor(m, attr("NORMAL"), data, comps) && comps == 3 && data.size() == a.positions.size() * 3)
                    for (size_t i = 0; i < data.size(); i += 3) a.normals.push_back({data[i], data[i + 1], data[i + 2]});
                if (read_accessor(m, attr("TEXCOORD_0"), data, comps) && comps == 2 && data.size() == a.positions.size() * 2)
                    for (size_t i = 0; i < data.size(); i += 2) a.uvs.push_back({data[i], data[i + 1]});
                if (read_accessor(m, attr("COLOR_0"), data, comps) && (comps == 3 || comps == 4) &&
                    data.size() == a.positions.size() * size_t(comps))
                    for (size_t i = 0; i < data.size(); i += size_t(comps))
                        a.colors.push_back({data[i], data[i + 1], data[i + 2], comps == 4 ? data[i + 3] : 1.0f});
                if (read_accessor(m, attr("JOINTS_0"), data, comps) && comps == 4 && data.size() == a.positions.size() * 4)
                    for (size_t i = 0; i < data.size(); i += 4)
                        a.bones.push_back({joint_of(data[i]), joint_of(data[i + 1]), joint_of(data[i + 2]), joint_of(data[i + 3])});
                if (read_accessor(m, attr("WEIGHTS_0"), data, comps) && comps == 4 && data.size() == a.positions.size() * 4)
                    for (size_t i = 0; i < data.size(); i += 4) a.weights.push_back({data[i], data[i + 1], data[i + 2], data[i + 3]});
                if (prim.indices >= 0 && read_accessor(m, prim.indices, data, comps) && comps == 1)
                    for (float f : data) a.indices.push_back(vertex_of(f));
                // Everything that walks the triangles reads the vertices they name.
                if (std::any_of(a.indices.begin(), a.indices.end(), [&](uint32_t i) { return i >= a.positions.size(); })) continue;
                MaterialPtr mat = prim.material >= 0 && prim.material < int(materials.size())
                                      ? materials[size_t(prim.material)]
                                      : std::make_shared<StandardMaterial>();
                mesh->add_surface(std::move(a), mat);
            }
            meshes.push_back(mesh);
        }
    }

    /// Joints live in the skeleton; the skeleton node sits where the top joints' parent is, and
    /// skinned meshes hang under it (their own placement does not count for skinned meshes).
    void build_nodes() {
        node_index.assign(m.nodes.size(), -1);
        std::function<void(int, int)> add_node = [&](int n, int parent) {
            const tinygltf::Node& g = m.nodes[size_t(n)];
            if (joints.count(n)) {
                if (skeleton_node < 0) {
                    ModelNode s;
                    s.name = "Skeleton3D";
                    s.parent = parent;
                    s.skeleton = 0;
                    skeleton_node = model->add_node(s);
                }
            } else {
                ModelNode node;
                node.name = g.name.empty() ? "Node" + std::to_string(n) : g.name;
                node.parent = parent;
                if (g.mesh >= 0 && g.mesh < int(meshes.size())) node.mesh = meshes[size_t(g.mesh)];
                node.skin = g.skin >= 0 && g.skin < int(model->skins.size()) ? g.skin : -1;
                if (node.skin >= 0 && node.mesh) {
                    node.parent = skeleton_node >= 0 ? skeleton_node : parent;
                } else {
                    node_trs(g, node.position, node.rotation, node.scale);
                }
                int joint_parent = joint_ancestor(n);
                if (joint_parent >= 0 && node.skin < 0) {
                    // A rigid part carried by a bone: the instancer puts it under an attachment of that bone.
                    node.parent = skeleton_node;
                    node.attach_bone = model->skeletons[0].bones[size_t(bone_of[size_t(joint_parent)])].name;
                }
                node_index[size_t(n)] = model->add_node(node);
            }
            int me = node_index[size_t(n)] >= 0 ? node_index[size_t(n)] : parent;
            for (int c : g.children)
                if (c >= 0 && c < int(m.nodes.size())) add_node(c, joints.count(n) ? parent : me);
        };
        int scene = m.defaultScene >= 0 ? m.defaultScene : 0;
        if (scene < int(m.scenes.size())) {
            for (int n : m.scenes[size_t(scene)].nodes)
                if (is_node(n)) add_node(n, -1);
        } else {
            for (size_t n = 0; n < m.nodes.size(); ++n)
                if (parent_of[n] < 0) add_node(int(n), -1);
        }
        // Skinned meshes found before the skeleton node was made still belong under it.
        for (ModelNode& node : model->nodes)
            if (node.skin >= 0 && skeleton_node >= 0 && &node != &model->nodes[size_t(skeleton_node)])
                node.parent = skeleton_node;
    }

    /// Every animation becomes a clip of the default library; channels aimed at joints drive bones.
    void convert_animations() {
        for (const tinygltf::Animation& ga : m.animations) {
            auto anim = std::make_shared<Animation>();
            anim->length = 0.0f;
            for (const tinygltf::AnimationChannel& ch : ga.channels) {
                if (ch.sampler < 0 || ch.sampler >= int(ga.samplers.size())) continue;
                if (ch.target_node < 0 || ch.target_node >= int(m.nodes.size())) continue;
                const tinygltf::AnimationSampler& s = ga.samplers[size_t(ch.sampler)];
                AnimationTrack::Kind kind;
                if (ch.target_path == "translation") kind = AnimationTrack::Kind::Position;
                else if (ch.target_path == "rotation") kind = AnimationTrack::Kind::Rotation;
                else if (ch.target_path == "scale") kind = AnimationTrack::Kind::Scale;
                else continue;
                std::vector<float> times, values;
                int tc = 0, vc = 0;
                if (!read_accessor(m, s.input, times, tc) || !read_accessor(m, s.output, values, vc)) continue;
                bool cubic = s.interpolation == "CUBICSPLINE";
                std::string node_path, bone;
                if (joints.count(ch.target_node)) {
                    node_path = model->node_path(skeleton_node);
                    bone = model->skeletons[0].bones[size_t(bone_of[size_t(ch.target_node)])].name;
                } else if (node_index[size_t(ch.target_node)] >= 0) {
                    node_path = model->node_path(node_index[size_t(ch.target_node)]);
                } else {
                    continue;
                }
                AnimationTrack& t = anim->add_track(kind, node_path, bone);
                t.step = s.interpolation == "STEP";
                t.times = times;
                size_t per = size_t(vc) * (cubic ? 3 : 1);
                for (size_t k = 0; k < times.size() && (k + 1) * per <= values.size(); ++k) {
                    const float* v = &values[k * per + (cubic ? size_t(vc) : 0)];
                    if (kind == AnimationTrack::Kind::Rotation && vc == 4) t.rotations.push_back(glm::quat(v[3], v[0], v[1], v[2]));
                    else if (vc == 3) t.vectors.push_back({v[0], v[1], v[2]});
                }
                if (!times.empty()) anim->length = std::max(anim->length, times.back());
            }
            model->library().add_animation(ga.name.empty() ? "Animation" : ga.name, anim);
        }
    }
};

/// Whether a file a model names (a buffer or an image) lies under the model's folder: a
/// URI that is absolute or climbs out with ".." would read any file of the machine.
bool inside_folder(const std::string& path, const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = fs::absolute(fs::path(path), ec).lexically_normal();
    if (ec) return false;
    const fs::path base = fs::absolute(fs::path(folder.empty() ? "." : folder), ec).lexically_normal();
    if (ec) return false;
    const fs::path rel = file.lexically_relative(base);
    return !rel.empty() && *rel.begin() != ".." && !rel.is_absolute();
}

// tinygltf reads files with ifstream, which waits for ever on a FIFO that a model
// path or one of its buffer or image URIs names: its reads go through ours instead,
// confined to the model's folder (the callbacks' user data).
bool read_whole_file(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* folder) {
    if (!inside_folder(path, *static_cast<const std::string*>(folder))) {
        if (err) *err = "outside the model's folder: " + path;
        return false;
    }
    std::optional<std::string> bytes = files::read_file(path, err);
    if (!bytes) return false;
    out->assign(bytes->begin(), bytes->end());
    return true;
}

bool file_exists(const std::string& path, void* folder) {
    return inside_folder(path, *static_cast<const std::string*>(folder)) && files::exists(path);
}
std::string same_path(const std::string& path, void*) { return path; }
bool write_nothing(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err = "models are only read";
    return false;
}

/// Parses glTF text or a binary .glb (told by its magic); the parser's reason in `err` when it cannot.
/// External buffers and images are looked up under `base_dir`.
bool parse_gltf(std::string_view bytes, const std::string& base_dir, tinygltf::Model& m, std::string& err) {
    if (bytes.empty()) return err = "empty file", false;
    if (bytes.size() > std::numeric_limits<unsigned int>::max()) return err = "file too large", false;
    tinygltf::TinyGLTF loader;
    loader.SetFsCallbacks({file_exists, same_path, read_whole_file, write_nothing, const_cast<std::string*>(&base_dir)});
    std::string warn;
    try {
        if (bytes.starts_with("glTF"))
            return loader.LoadBinaryFromMemory(&m, &err, &warn, reinterpret_cast<const unsigned char*>(bytes.data()),
                                               unsigned(bytes.size()), base_dir);
        return loader.LoadASCIIFromString(&m, &err, &warn, bytes.data(), unsigned(bytes.size()), base_dir);
    } catch (const std::exception& ex) {
        err = ex.what();
        return false;
    }
}

std::shared_ptr<ModelData> import_gltf(tinygltf::Model& m, const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<ModelData> {
        if (error) *error = why;
        return nullptr;
    };
    GltfImport import{m, std::make_shared<ModelData>()};
    import.model->path = path;
    import.model->root_name = std::filesystem::path(path).stem().string();

    import.convert_materials();
    if (std::optional<std::string> why = import.check_hierarchy()) return fail(*why);
    import.build_skeleton_and_skins();
    import.convert_meshes();
    import.build_nodes();
    import.convert_animations();
    return import.model;
}

}  // namespace

std::shared_ptr<ModelData> load_gltf(const std::string& path, std::string* error) {
    std::string err;
    std::optional<std::string> bytes = files::read_file(path, &err);
    tinygltf::Model m;
    if (!bytes || !parse_gltf(*bytes, std::filesystem::path(path).parent_path().string(), m, err)) {
        if (error) *error = err.empty() ? "not a glTF file" : err;
        return nullptr;
    }
    return import_gltf(m, path, error);
}

std::shared_ptr<ModelData> load_gltf_bytes(std::string_view bytes, const std::string& path, const std::string& base_dir,
                                           std::string* error) {
    std::string err;
    tinygltf::Model m;
    if (!parse_gltf(bytes, base_dir, m, err)) {
        if (error) *error = err.empty() ? "not a glTF file" : err;
        return nullptr;
    }
    return import_gltf(m, path, error);
}

}  // namespace eng
