#include "game/base/floating_text_pool.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/render/label3d.h"
#include "engine/scene/node3d.h"

namespace game::floating_text_pool {

namespace {

/// Keeps the labels of one parent's texts. It stays at the parent's origin, so a label's
/// position in it is its position in the parent's space.
class Holder : public eng::Node3D {
public:
    explicit Holder() : eng::Node3D(std::string(HOLDER_NAME)) {}

    struct Slot {
        eng::NodeRef<eng::Label3D> label;
        glm::vec3 from{0.0f}, to{0.0f};
        float alpha = 1.0f;
        double elapsed = 0.0, seconds = 1.0;
        uint64_t order = 0;
        bool active = false;
    };

    eng::Label3D* take(const Text& t) {
        Slot* slot = nullptr;
        for (Slot& s : slots_)
            if (!s.active && s.label.get()) {
                slot = &s;
                break;
            }
        if (!slot) {
            // A fight shows texts in bursts: the holder grows by as many labels as it has
            // (at least GROW_AT_LEAST), so a few bursts size it for the whole fight.
            const size_t first_new = slots_.size();
            grow(std::max(GROW_AT_LEAST, first_new));
            slot = &slots_[first_new];
        }
        eng::Label3D* label = slot->label.get();
        label->text.assign(t.text);
        label->font_size = t.font_size;
        label->outline_size = t.outline;
        label->modulate = t.colour;
        label->pixel_size = t.pixel_size;
        label->set_global_position(t.start);
        label->show();
        slot->from = label->position();
        slot->to = t.world_rise ? to_local(t.start + t.rise) : slot->from + t.rise;
        slot->alpha = t.colour.a;
        slot->elapsed = 0.0;
        slot->seconds = t.seconds;
        slot->order = ++shown_;
        slot->active = true;
        return label;
    }

    /// Moves and fades every showing text by `delta` seconds; hides the ones whose time is up.
    void advance(double delta) {
        std::erase_if(slots_, [](const Slot& s) { return !s.label.get(); });
        for (Slot& s : slots_) {
            if (!s.active) continue;
            eng::Label3D* label = s.label.get();
            s.elapsed += delta;
            const double f = s.seconds <= 0.0 ? 1.0 : std::min(1.0, s.elapsed / s.seconds);
            label->set_position(s.from + (s.to - s.from) * float(f));
            label->modulate.a = s.alpha - s.alpha * float(f);
            if (f >= 1.0) {
                // An idle label waits at the holder's origin: where its last text ended
                // (with its random sideways offset) is no state worth keeping.
                s.active = false;
                label->hide();
                label->set_position(glm::vec3(0.0f));
            }
        }
    }

    void showing(std::vector<eng::Label3D*>& out) const {
        out.clear();
        for (const Slot& s : slots_)
            if (s.active)
                if (eng::Label3D* l = s.label.get()) out.push_back(l);
        std::sort(out.begin(), out.end(), [this](eng::Label3D* a, eng::Label3D* b) { return order_of(a) < order_of(b); });
    }

private:
    static constexpr size_t GROW_AT_LEAST = 64;

    void grow(size_t more) {
        slots_.reserve(slots_.size() + more);
        for (size_t i = 0; i < more; ++i) {
            auto* made = make_child<eng::Label3D>("FloatingText");
            made->outline_modulate = {0.0f, 0.0f, 0.0f, 1.0f};
            made->billboard = true;
            made->no_depth_test = true;
            made->cast_shadow = eng::ShadowCasting::Off;
            made->hide();
            slots_.emplace_back().label = made;
        }
    }

    uint64_t order_of(const eng::Label3D* l) const {
        for (const Slot& s : slots_)
            if (s.label.get() == l) return s.order;
        return 0;
    }
    std::vector<Slot> slots_;
    uint64_t shown_ = 0;
};

/// Steps every holder of the tree once a frame, paused nodes or not.
class Stepper : public eng::TreeService {
public:
    explicit Stepper(eng::SceneTree&) {}
    void frame_step(double delta) override {
        std::erase_if(holders_, [](const eng::NodeRef<Holder>& h) { return !h.get(); });
        for (const eng::NodeRef<Holder>& h : holders_)
            if (Holder* holder = h.get()) holder->advance(delta);
    }
    void add(Holder* h) { holders_.emplace_back(h); }

private:
    std::vector<eng::NodeRef<Holder>> holders_;
};

Holder* holder_of(const eng::Node* parent) {
    return parent ? dynamic_cast<Holder*>(parent->find_child(HOLDER_NAME, false)) : nullptr;
}

}  // namespace

eng::Label3D* show(eng::Node* parent, const Text& text) {
    if (!parent || !parent->is_inside_tree()) return nullptr;
    Holder* holder = holder_of(parent);
    if (!holder) {
        holder = parent->make_child<Holder>();
        parent->tree()->service<Stepper>().add(holder);
    }
    return holder->take(text);
}

void showing(const eng::Node* parent, std::vector<eng::Label3D*>& out) {
    out.clear();
    if (const Holder* holder = holder_of(parent)) holder->showing(out);
}

std::vector<eng::Label3D*> showing(const eng::Node* parent) {
    std::vector<eng::Label3D*> out;
    showing(parent, out);
    return out;
}

}  // namespace game::floating_text_pool
