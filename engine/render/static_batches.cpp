#include "engine/render/static_batches.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/render/kept_room.h"

namespace eng {

namespace {

/// Above this many pixels of radius a merged mesh draws every member at full detail.
constexpr float FULL_DETAIL_PIXELS = 4096.0f;

const StandardMaterial& default_material() {
    static const StandardMaterial m;
    return m;
}

/// Whether an item could stay put at all: skinned meshes, multi-meshes and camera-facing
/// quads are redrawn from their own transforms every frame.
bool may_stay_put(const DrawItem& item) {
    return item.mesh && item.surface >= 0 && item.surface < item.mesh->surface_count() && !item.instances &&
           !(item.bones && !item.bones->empty()) && !item.skip_cull;
}

/// Whether each instance of a multi-mesh could stay put: an instanced mesh that is neither
/// skinned nor facing the camera (particles are redrawn from their own transforms).
bool instances_may_stay_put(const DrawItem& item) {
    return item.mesh && item.surface >= 0 && item.surface < item.mesh->surface_count() && item.instances &&
           !(item.bones && !item.bones->empty()) && !item.skip_cull;
}

/// The standard material an opaque item draws with, when its colour can be baked into
/// vertices: no texture, not blended, depth-tested. Null otherwise.
const StandardMaterial* bakeable_material(const DrawItem& item) {
    if (item.shadow == ShadowCasting::ShadowsOnly || item.alpha < 1.0f || item.modulate.a < 1.0f) return nullptr;
    const StandardMaterial* sm =
        item.material ? dynamic_cast<const StandardMaterial*>(item.material) : &default_material();
    if (!sm || sm->is_transparent() || sm->albedo_texture || sm->no_depth_test) return nullptr;
    return sm;
}

StaticBatches::Kind kind_of(const StandardMaterial& m) {
    const glm::vec3 e = m.emission_enabled ? m.emission * m.emission_energy : glm::vec3(0.0f);
    return {m.roughness,
            m.metallic,
            e.x,
            e.y,
            e.z,
            m.alpha_scissor,
            float(m.render_priority),
            float(int(m.cull_mode)),
            float(m.unshaded),
            float(m.flat_shading),
            float(m.receive_shadows),
            float(m.disable_fog),
            float(m.no_depth_write)};
}

std::shared_ptr<StandardMaterial> material_of(const StaticBatches::Kind& k) {
    auto m = std::make_shared<StandardMaterial>();
    m->albedo_color = glm::vec4(1.0f);
    m->vertex_color_use_as_albedo = true;
    m->roughness = k[0];
    m->metallic = k[1];
    const glm::vec3 e(k[2], k[3], k[4]);
    m->emission_enabled = e != glm::vec3(0.0f);
    m->emission = e;
    m->emission_energy = 1.0f;
    m->alpha_scissor = k[5];
    m->render_priority = int(k[6]);
    m->cull_mode = StandardMaterial::Cull(int(k[7]));
    m->unshaded = k[8] != 0.0f;
    m->flat_shading = k[9] != 0.0f;
    m->receive_shadows = k[10] != 0.0f;
    m->disable_fog = k[11] != 0.0f;
    m->no_depth_write = k[12] != 0.0f;
    return m;
}

}  // namespace

size_t StaticBatches::SourceHash::operator()(const Source& s) const {
    return std::hash<const void*>()(s.node) ^ (size_t(s.part) * 0x9e3779b97f4a7c15ull) ^
           (size_t(s.instance + 1) * 0xc2b2ae3d27d4eb4full);
}

void StaticBatches::detach(Record& r) {
    if (r.colour) r.colour->dirty = true;
    if (r.shadow) r.shadow->dirty = true;
    r.colour = r.shadow = nullptr;
}

bool StaticBatches::ChunkKey::operator<(const ChunkKey& o) const {
    return std::tie(x, z, shadow, kind) < std::tie(o.x, o.z, o.shadow, o.kind);
}

StaticBatches::StaticBatches() = default;
StaticBatches::~StaticBatches() = default;

StaticBatches::Chunk& StaticBatches::chunk_for(const ChunkKey& key) {
    Chunk& c = chunks_[key];
    c.key = key;
    c.dirty = true;
    return c;
}

void StaticBatches::update(const std::vector<DrawItem>& items, std::vector<DrawItem>& out) {
    ++frame_;
    merged_ = 0;
    out.clear();
    make_room_to_spare(item_records_, items.size());
    item_records_.assign(items.size(), nullptr);

    // Which items (and multi-mesh instances) came back as they were.
    make_room_to_spare(item_first_instance_, items.size());
    item_first_instance_.assign(items.size(), -1);
    instance_records_.clear();
    int order = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        if (!item.source) continue;
        if (may_stay_put(item)) {
            item_records_[i] = follow(item, Source{item.source, item.part}, item.world, order++);
            continue;
        }
        if (!instances_may_stay_put(item)) continue;
        item_first_instance_[i] = int(instance_records_.size());
        const std::vector<glm::mat4>& xs = item.instances->transforms();
        for (size_t k = 0; k < xs.size(); ++k) {
            Record* r = nullptr;
            if (!hidden_instance(xs[k])) r = follow(item, Source{item.source, item.part, int(k)}, item.world * xs[k], order);
            instance_records_.push_back(r);
            ++order;
        }
    }

    // Those gone or changed leave their cells; those settled long enough join theirs.
    for (auto it = records_.begin(); it != records_.end();) {
        Record& r = it->second;
        if (r.seen_frame != frame_) {
            detach(r);
            it = records_.erase(it);
            continue;
        }
        if (r.mergeable && !r.colour && !r.shadow && frame_ - r.first_frame >= uint64_t(SETTLE_FRAMES) << r.changes) {
            const int x = int(std::floor(r.centre.x / CELL)), z = int(std::floor(r.centre.z / CELL));
            const Key& k = r.key;
            if (k.colour_ok) r.colour = &chunk_for({x, z, false, k.kind});
            if (k.shadow != ShadowCasting::Off) r.shadow = &chunk_for({x, z, true, {}});
        }
        ++it;
    }

    // Cells whose members changed are merged again from the members still there.
    bool any_dirty = false;
    for (auto& [_, c] : chunks_)
        if (c.dirty) c.members.clear(), any_dirty = true;
    if (any_dirty) {
        for (const auto& [_, r] : records_) {
            if (r.colour && r.colour->dirty) r.colour->members.push_back(&r);
            if (r.shadow && r.shadow->dirty) r.shadow->members.push_back(&r);
        }
        // A cell left empty keeps its mesh for the next that settles there (a monster that
        // stood still a while and went on); it draws nothing until then.
        for (auto& [_, c] : chunks_) {
            if (c.dirty && c.members.empty()) c.dirty = false;
            if (c.dirty) rebuild(c);
        }
    }

    // The frame's items: those a merged mesh does not draw, then the merged meshes.
    for (size_t i = 0; i < items.size(); ++i) {
        if (item_first_instance_[i] >= 0) {
            add_remainder(items[i], i, out);
            continue;
        }
        const Record* r = item_records_[i];
        if (r && r->colour) {
            ++merged_;  // and its shadow, if it casts one, is in its cell's shadow mesh
            continue;
        }
        if (r && r->shadow && items[i].shadow == ShadowCasting::ShadowsOnly) {
            ++merged_;
            continue;
        }
        out.push_back(items[i]);
        if (r && r->shadow) out.back().shadow = ShadowCasting::Off;
    }
    for (auto it = remainders_.begin(); it != remainders_.end();)
        it = it->second.seen_frame == frame_ ? std::next(it) : remainders_.erase(it);
    for (const auto& [key, c] : chunks_) {
        if (c.members.empty()) continue;
        DrawItem item;
        item.mesh = c.mesh.get();
        item.material = c.material.get();
        item.shadow = key.shadow ? ShadowCasting::ShadowsOnly : ShadowCasting::Off;
        out.push_back(item);
    }
}

StaticBatches::Record* StaticBatches::follow(const DrawItem& item, const Source& source, const glm::mat4& world,
                                             int order) {
    Key k;
    k.mesh = item.mesh;
    k.version = item.mesh->version();
    k.surface = item.surface;
    k.material = item.material;
    k.world = world;
    k.mesh_scale = item.mesh_scale;
    k.shadow = item.shadow;
    if (const StandardMaterial* sm = bakeable_material(item)) {
        k.colour_ok = true;
        k.colour = sm->albedo_color * item.modulate;
        k.vertex_colours = sm->vertex_color_use_as_albedo;
        k.kind = kind_of(*sm);
    }
    if (!k.colour_ok && k.shadow == ShadowCasting::Off) return nullptr;
    auto [at, inserted] = records_.try_emplace(source);
    Record& r = at->second;
    if (inserted || !(r.key == k) || r.seen_frame == frame_) {
        // New, changed, or (never from a node) the same draw twice: it starts settling again.
        detach(r);
        if (!inserted) r.changes = std::min(r.changes + 1, MAX_SETTLE_DOUBLINGS);
        r.key = k;
        r.first_frame = frame_;
        const Aabb box = item.mesh->aabb().transformed(world);
        const bool fits = box.size.x <= CELL && box.size.z <= CELL;
        r.mergeable = fits && std::isfinite(box.position.x + box.size.x + box.position.y + box.size.y +
                                            box.position.z + box.size.z);
        r.centre = box.center();
    }
    r.seen_frame = frame_;
    r.order = order;
    return &r;
}

void StaticBatches::add_remainder(const DrawItem& item, size_t index, std::vector<DrawItem>& out) {
    const std::vector<glm::mat4>& xs = item.instances->transforms();
    const Record* const* records = instance_records_.data() + item_first_instance_[index];
    whole_scratch_.clear();
    lit_scratch_.clear();
    for (size_t k = 0; k < xs.size(); ++k) {
        const Record* r = records[k];
        if (hidden_instance(xs[k])) continue;
        if (r && r->colour) {
            ++merged_;  // and its shadow, if it casts one, is in its cell's shadow mesh
        } else if (r && r->shadow) {
            if (item.shadow == ShadowCasting::ShadowsOnly) ++merged_;
            else lit_scratch_.push_back(xs[k]);
        } else {
            whole_scratch_.push_back(xs[k]);
        }
    }
    if (lit_scratch_.empty() && whole_scratch_.size() == xs.size()) {
        out.push_back(item);  // nothing of it merged (yet): the holder draws as it stands
        return;
    }
    Remainder& rest = remainders_[Source{item.source, item.part}];
    rest.seen_frame = frame_;
    auto fill = [&](MultiMesh& mm, const std::vector<glm::mat4>& xforms, ShadowCasting shadow) {
        if (xforms.empty()) return;
        mm.mesh = item.instances->mesh;
        if (mm.transforms() != xforms) {
            mm.set_instance_count(int(xforms.size()));
            for (size_t k = 0; k < xforms.size(); ++k) mm.set_instance_transform(int(k), xforms[k]);
        }
        out.push_back(item);
        out.back().instances = &mm;
        out.back().shadow = shadow;
    };
    fill(rest.whole, whole_scratch_, item.shadow);
    fill(rest.lit, lit_scratch_, ShadowCasting::Off);
}

void StaticBatches::rebuild(Chunk& c) {
    c.dirty = false;
    std::sort(c.members.begin(), c.members.end(),
              [](const Record* a, const Record* b) { return a->order < b->order; });
    std::vector<MergedMesh::Member>& members = member_scratch_;
    members.clear();
    for (const Record* member : c.members) {
        const Key& k = member->key;
        const Aabb box = k.mesh->aabb().transformed(k.world);
        members.push_back(
            {k.mesh, k.surface, k.world, k.colour, k.vertex_colours, 0.5f * glm::length(box.size), box, k.mesh_scale});
    }
    if (!c.mesh) c.mesh = std::make_shared<MergedMesh>();
    if (!c.key.shadow && !c.material) c.material = material_of(c.key.kind);
    c.mesh->set_members(members, !c.key.shadow, c.material);
}

namespace {

void clear_arrays(SurfaceArrays& a) {
    a.positions.clear(), a.normals.clear(), a.uvs.clear(), a.colors.clear();
    a.bones.clear(), a.weights.clear(), a.indices.clear();
}

/// The mesh a member bakes from at the detail `pick`: the pick, where it has the member's surface.
const Mesh& picked_mesh(const MergedMesh::Member& m, const Mesh& pick) {
    return m.surface < pick.surface_count() ? pick : *m.mesh;
}
const SurfaceArrays& picked_surface(const MergedMesh::Member& m, const Mesh& pick) {
    return picked_mesh(m, pick).surface_arrays(m.surface);
}

}  // namespace

class MergedMesh::PickedBake : public Mesh {
public:
    PickedBake(const MergedMesh& owner, const std::vector<const Mesh*>& picks) : owner_(owner), picks_(picks) {}
    /// Its picks changed (or their members did): `triangles` in `box`, baked when next asked for.
    void remade(size_t triangles, const Aabb& box, std::shared_ptr<Material> material) {
        replace_with_surface_made_later(triangles, box, std::move(material));
    }

protected:
    bool remakes_arrays() const override { return true; }
    void remake_arrays(int surface, SurfaceArrays& out) const override {
        if (surface == 0) owner_.bake_picks(picks_, out);
    }

private:
    const MergedMesh& owner_;
    const std::vector<const Mesh*>& picks_;  ///< its slot's, which stays where it is
};

void MergedMesh::set_members(const std::vector<Member>& members, bool with_colours, MaterialPtr material) {
    members_.assign(members.begin(), members.end());
    with_colours_ = with_colours;
    material_ = std::move(material);
    levels_.clear();
    // The views' bakes show the members before: none may be taken for the new ones, but
    // their slots are the first the views' new picks take. Their picks may name levels of
    // meshes gone now, so a stale bake made again holds nothing.
    for (Picked& p : picked_) p.stale = true, p.used = 0, p.picks.clear();
    // Views mostly draw a pick of the members (level_for), so the whole bake is made only when
    // drawn whole, and goes again once uploaded; its bounds and triangles are known without it.
    Aabb box;
    bool first = true;
    size_t triangles = 0;
    whole_vertices_ = whole_indices_ = 0;
    for (const Member& m : members_) {
        const SurfaceArrays& s = m.mesh->surface_arrays(m.surface);
        whole_vertices_ += s.positions.size(), whole_indices_ += 3 * s.triangle_count();
        for (const glm::vec3& p : s.positions) {
            const glm::vec3 w(m.world * glm::vec4(p, 1.0f));
            box = first ? Aabb{w, glm::vec3(0.0f)} : box.expanded(w);
            first = false;
        }
        triangles += baked_triangles(s);
    }
    replace_with_surface_made_later(triangles, box, material_);
    radius_ = 0.5f * glm::length(aabb().size);
}

void MergedMesh::make_room(SurfaceArrays& a, size_t vertices, size_t indices) const {
    // The whole bake's size comes from the members: the bake itself is not kept once uploaded.
    if (a.positions.capacity() < vertices) a.positions.reserve(std::max(vertices, whole_vertices_));
    if (a.indices.capacity() < indices) a.indices.reserve(std::max(indices, whole_indices_));
    if (!with_colours_) return;
    if (a.normals.capacity() < vertices) a.normals.reserve(std::max(vertices, whole_vertices_));
    if (a.colors.capacity() < vertices) a.colors.reserve(std::max(vertices, whole_vertices_));
}

const Mesh& MergedMesh::level_of_detail(float radius) const {
    if (!(radius < FULL_DETAIL_PIXELS) || radius_ <= 0.0f) return *this;
    // Levels by powers of two, each made for the largest radius it serves.
    const int step = std::max(0, int(std::ceil(std::log2(std::max(radius, 1.0f)))));
    auto known = levels_.find(step);
    if (known == levels_.end()) {
        SurfaceArrays a;
        bake(a, std::exp2(float(step)));
        std::shared_ptr<Mesh> level;  // none: no member is coarser there, the full mesh serves
        if (a.triangle_count() < surface_triangle_count(0)) {
            level = std::make_shared<Mesh>();
            level->add_surface(std::move(a), material_);
        }
        known = levels_.emplace(step, std::move(level)).first;
    }
    if (known->second) return *known->second;
    return *this;
}

const Mesh& MergedMesh::level_for(const std::vector<const Mesh*>& picks) const {
    ++pick_clock_;
    for (Picked& p : picked_)
        if (!p.stale && p.picks == picks) {
            p.used = pick_clock_;
            if (!p.full) return *p.mesh;
            return *this;
        }
    // Not seen lately: bake it, in the place of the least lately used.
    // A slot left stale by a rebuild is taken before a new one is made: the views that used
    // it pick again after the rebuild.
    Picked* slot = nullptr;
    for (Picked& p : picked_)
        if (p.stale && !slot) slot = &p;
    if (slot) {
        // (taken above)
    } else if (picked_.size() < KEPT_PICKS) {
        picked_.reserve(KEPT_PICKS);
        slot = &picked_.emplace_back();
    } else {
        slot = &*std::min_element(picked_.begin(), picked_.end(),
                                  [](const Picked& a, const Picked& b) { return a.used < b.used; });
    }
    make_room_for(slot->picks, picks.size());
    slot->picks.assign(picks.begin(), picks.end());
    slot->stale = false;
    slot->used = pick_clock_;
    slot->full = true;
    for (size_t i = 0; slot->full && i < members_.size(); ++i)
        slot->full = i < picks.size() && picks[i] == members_[i].mesh;
    if (slot->full) return *this;
    // Told its size and bounds now, baked at its upload: the bake lives only from there to
    // its GPU copy, in the room every such bake shares.
    size_t triangles = 0;
    Aabb box;
    bool first = true;
    for (size_t i = 0; i < members_.size() && i < picks.size(); ++i) {
        if (!picks[i]) continue;
        const Member& m = members_[i];
        triangles += baked_triangles(picked_surface(m, *picks[i]));
        box = first ? m.box : box.merged(m.box);
        first = false;
    }
    if (!slot->mesh) slot->mesh = std::make_shared<PickedBake>(*this, slot->picks);
    slot->mesh->remade(triangles, box, material_);
    return *slot->mesh;
}

void MergedMesh::bake_picks(const std::vector<const Mesh*>& picks, SurfaceArrays& a) const {
    clear_arrays(a);
    size_t vertices = 0, indices = 0;
    for (size_t i = 0; i < members_.size() && i < picks.size(); ++i) {
        if (!picks[i]) continue;
        const SurfaceArrays& s = picked_surface(members_[i], *picks[i]);
        vertices += s.positions.size(), indices += 3 * s.triangle_count();
    }
    make_room(a, vertices, indices);
    for (size_t i = 0; i < members_.size() && i < picks.size(); ++i) {
        const Member& m = members_[i];
        if (picks[i]) bake_member(a, m, picked_mesh(m, *picks[i]));
    }
}

size_t MergedMesh::baked_triangles(const SurfaceArrays& s) {
    size_t count = 0;
    uint32_t t3[3];
    for (size_t t = 0; t < s.triangle_count(); ++t) {
        s.triangle(t, t3);
        count += whole_triangle(t3, s.positions.size());
    }
    return count;
}

void MergedMesh::remake_arrays(int surface, SurfaceArrays& out) const {
    if (surface == 0) bake(out, FULL_DETAIL_PIXELS);
}

void MergedMesh::bake(SurfaceArrays& a, float radius) const {
    for (const Member& m : members_) {
        const Mesh* detail = m.mesh;
        if (radius < FULL_DETAIL_PIXELS) {
            // The pixels this member covers at most: its share of the whole mesh's.
            const Mesh& coarser = m.mesh->level_of_detail(radius * m.radius / std::max(radius_, 1e-4f));
            if (m.surface < coarser.surface_count()) detail = &coarser;
        }
        bake_member(a, m, *detail);
    }
}

void MergedMesh::bake_member(SurfaceArrays& a, const Member& m, const Mesh& detail) const {
    const SurfaceArrays& s = detail.surface_arrays(m.surface);
    const size_t n = s.positions.size();
    const uint32_t base = uint32_t(a.positions.size());
    // The normals as the vertex stage would turn them (it normalises them per pixel); a
    // stretched unit shape's first lean as the sized shape's, as they do there.
    const glm::mat3 turn(m.world);
    const bool stretched = m.mesh_scale.x != m.mesh_scale.y || m.mesh_scale.y != m.mesh_scale.z;
    const glm::vec3 inv = 1.0f / m.mesh_scale;
    for (size_t v = 0; v < n; ++v) {
        a.positions.push_back(glm::vec3(m.world * glm::vec4(s.positions[v], 1.0f)));
        if (!with_colours_) continue;
        glm::vec3 normal = v < s.normals.size() ? s.normals[v] : glm::vec3(0, 1, 0);
        if (stretched) normal = inv * glm::normalize(inv * normal);
        a.normals.push_back(turn * normal);
        const glm::vec4 vc = m.vertex_colours && v < s.colors.size() ? s.colors[v] : glm::vec4(1.0f);
        a.colors.push_back(m.colour * vc);
    }
    uint32_t t3[3];
    for (size_t t = 0; t < s.triangle_count(); ++t) {
        s.triangle(t, t3);
        if (!whole_triangle(t3, n)) continue;
        for (uint32_t i : t3) a.indices.push_back(base + i);
    }
}

}  // namespace eng
