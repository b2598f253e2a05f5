// Taking the aim lock: the first enemy the hero's attacks hit is locked, with an orange
// crosshair lying flat under it, until the periodic check (player_guards.cpp) lets it go;
// and the target last hit, which a pet summoned soon after joins in on.

#include <cmath>

#include "engine/core/clock.h"
#include "engine/render/sprite3d.h"
#include "game/base/combat_unit.h"
#include "game/combat/skill_fx.h"
#include "game/combat/stealth_util.h"
#include "game/player/player.h"

namespace game {

namespace {

constexpr int CROSSHAIR_SIZE = 128;
constexpr double RING_RADIUS = 44.0;
constexpr double RING_HALF_WIDTH = 1.5;
constexpr int CROSS_REACH = 56;
constexpr int CROSS_GAP = 9;

// A node queued for deletion still has a valid pointer for a while, so a null test alone would let
// a dying node be locked or returned.
bool gone(const eng::Node* n) { return !n || n->is_queued_for_deletion(); }

}  // namespace

void Player::_maybe_lock_target(eng::Node* target) {
    // A lock that is still valid is never replaced, so hitting a second enemy does not move the
    // aim.
    if (!_lock_aim_enabled() || _lock_target_valid()) return;
    auto* at = dynamic_cast<eng::Node3D*>(target);
    if (gone(target) || target == this || !at) return;
    const CombatUnit* unit = combat_unit_of(target);
    // A target without a combat unit skips the death test but must still be unstealthed and an
    // enemy to be locked.
    if ((unit && unit->is_dead()) || stealth_util::is_stealthed(target)) return;
    if (!skill_fx::is_enemy_of(this, target)) return;

    _lock_target = eng::NodeRef<eng::Node3D>(at);
    _lock_out_t = 0.0;
    _attach_lock_indicator();
    _update_hud();
}

void Player::_attach_lock_indicator() {
    // The old marker hangs under the previous target, so it has to be removed explicitly or two
    // crosshairs would show.
    if (eng::Node3D* old = _lock_indicator.get()) old->queue_free();
    _lock_indicator.reset();
    eng::Node3D* target = _lock_target.get();
    if (gone(target)) return;
    // As a child of the target, the marker moves with it and needs no position updates.
    auto* ring = target->make_child<eng::Sprite3D>("LockIndicator");
    ring->texture = _lock_crosshair_texture();
    ring->pixel_size = float(LOCK_INDICATOR_SIZE / CROSSHAIR_SIZE);
    ring->shaded = false;
    ring->cast_shadow = eng::ShadowCasting::Off;
    ring->set_position({0.0f, float(LOCK_INDICATOR_LIFT), 0.0f});
    ring->set_rotation_degrees({-90.0f, 0.0f, 0.0f});
    _lock_indicator = eng::NodeRef<eng::Node3D>(ring);
}

// Drawn on first use and then shared by every later lock. The buffer starts at zero, so pixels
// that are not plotted stay fully transparent.
eng::TexturePtr Player::_lock_crosshair_texture() {
    static eng::TexturePtr shared;
    if (shared) return shared;
    std::vector<uint8_t> rgba(size_t(CROSSHAIR_SIZE * CROSSHAIR_SIZE * 4), 0);
    const auto plot = [&rgba](int x, int y) {
        // Rejects coordinates off the image; x = 128 would otherwise land in the first column of
        // the next row.
        if (x < 0 || y < 0 || x >= CROSSHAIR_SIZE || y >= CROSSHAIR_SIZE) return;
        uint8_t* px = &rgba[size_t((y * CROSSHAIR_SIZE + x) * 4)];
        px[0] = uint8_t(std::lround(LOCK_COLOR.r * 255.0f));
        px[1] = uint8_t(std::lround(LOCK_COLOR.g * 255.0f));
        px[2] = uint8_t(std::lround(LOCK_COLOR.b * 255.0f));
        px[3] = uint8_t(std::lround(LOCK_COLOR.a * 255.0f));
    };
    const int c = CROSSHAIR_SIZE / 2;
    for (int y = 0; y < CROSSHAIR_SIZE; ++y)
        for (int x = 0; x < CROSSHAIR_SIZE; ++x)
            if (std::abs(std::hypot(x - c + 0.5, y - c + 0.5) - RING_RADIUS) <= RING_HALF_WIDTH) plot(x, y);
    for (int i = -CROSS_REACH; i <= CROSS_REACH; ++i) {
        // Leaves the middle open. With c = 64 the arms cover 8 to 54 and 74 to 120, each three
        // pixels thick.
        if (std::abs(i) <= CROSS_GAP) continue;
        for (int t = -1; t <= 1; ++t) {
            plot(c + i, c + t);
            plot(c + t, c + i);
        }
    }
    shared = eng::Texture::from_pixels(CROSSHAIR_SIZE, CROSSHAIR_SIZE, std::move(rgba));
    return shared;
}

eng::Node* Player::_valid_recent_attack_target() const {
    eng::Node* recent = _recent_attack_target.get();
    if (gone(recent)) return nullptr;
    // The age limit is inclusive: a hit exactly RECENT_ATTACK_MS old still counts, and anything
    // older gives null.
    return eng::clock::ticks_msec() - _recent_attack_at <= RECENT_ATTACK_MS ? recent : nullptr;
}

}  // namespace game
