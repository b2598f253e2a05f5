// Taking the aim lock from the hero's hits, its crosshair under the target, the HUD's
// countdown while the target is out of reach, and the pets that join the hero's fight:
// told at once, told when summoned soon after, and turning on whoever hurts a packmate.

#include <gtest/gtest.h>

#include "engine/render/sprite3d.h"
#include "engine/ui/label.h"
#include "game/pets/pet.h"
#include "game/settings/settings.h"
#include "support/inventory_fixture.h"

namespace {

using game::Player;
using testing_support::TestUnit;
using testing_support::UnitKind;

// Hits are played by calling notify_pets_attack_target(), which takes the lock, remembers the
// recent target and tells the pets, so no blow has to be struck.
class AimLock : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        game::settings::set_lock_aim(true);
        p = spawn();
        step();
    }
    TestUnit* foe(glm::vec3 at = {3.0f, 0.0f, 0.0f}) { return spawn_unit(UnitKind::Character, at, "Foe"); }
    // The ring hangs on the locked unit and not on the hero, so each unit can be asked whether it
    // carries one; null means it does not.
    eng::Sprite3D* ring_of(eng::Node* target) const {
        return dynamic_cast<eng::Sprite3D*>(target->find_child("LockIndicator", false));
    }
    // Empty when the bars or the label are missing or the label is hidden, which the tests read as
    // "not counting".
    std::string countdown() const {
        auto* label = dynamic_cast<eng::ui::Label*>(p->_hud_bars ? p->_hud_bars->find_child("LockCountdown") : nullptr);
        return label && label->is_visible() ? label->get_text() : std::string();
    }
    // Null for an empty slot. The slot must lie within _active_pets; it is not checked here.
    game::Pet* pet(int slot) const { return dynamic_cast<game::Pet*>(p->_active_pets[size_t(slot)].get()); }
};

TEST_F(AimLock, TheFirstEnemyHitIsLockedUnderAnOrangeRingUntilItIsGone) {
    TestUnit* first = foe();
    TestUnit* second = foe({-3.0f, 0.0f, 0.0f});
    p->notify_pets_attack_target(first);
    ASSERT_EQ(p->get_lock_target_node(), first);
    eng::Sprite3D* ring = ring_of(first);
    ASSERT_NE(ring, nullptr);
    // The texture is 128 pixels wide, so a pixel size of 0.0125 makes the ring 1.6 across.
    EXPECT_NEAR(ring->pixel_size * 128.0f, 1.6f, 1e-5f);
    EXPECT_NEAR(ring->position().y, 0.06f, 1e-6f);
    // A quarter turn about x lays the upright sprite flat.
    EXPECT_NEAR(ring->rotation_degrees().x, -90.0f, 1e-3f);
    EXPECT_EQ(ring->cast_shadow, eng::ShadowCasting::Off);
    EXPECT_FALSE(ring->shaded);

    // A later hit never replaces a valid lock.
    p->notify_pets_attack_target(second);
    EXPECT_EQ(p->get_lock_target_node(), first);
    // Once the first is dead the next hit locks anew, and the old ring is gone.
    first->dead = true;
    p->notify_pets_attack_target(second);
    EXPECT_EQ(p->get_lock_target_node(), second);
    // The lock moves within the call, but the old ring is only looked for after a frame has
    // passed.
    step();
    EXPECT_EQ(ring_of(first), nullptr);
    EXPECT_NE(ring_of(second), nullptr);
    // Tapping the HUD picture lets go at once.
    p->release_lock_target();
    EXPECT_EQ(p->get_lock_target_node(), nullptr);
    step();
    EXPECT_EQ(ring_of(second), nullptr);
}

TEST_F(AimLock, OnlyLivingVisibleEnemiesAreLockedAndOnlyWithAimLockOn) {
    struct Case {
        const char* what;
        std::function<void(TestUnit&)> setup;
        bool locked;
    };
    const Case cases[] = {
        {"an enemy", [](TestUnit&) {}, true},
        {"a dead one", [](TestUnit& u) { u.dead = true; }, false},
        {"one in stealth", [](TestUnit& u) { u.stealthed = true; }, false},
        {"aim lock off", [](TestUnit&) { game::settings::set_lock_aim(false); }, false},
        {"automatic combat on", [this](TestUnit&) { p->auto_combat_enabled = true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last two cases change the setting and the hero, so both are put back for each row.
        // The old lock has to go as well: while it is valid, a new unit would never be locked.
        game::settings::set_lock_aim(true);
        p->auto_combat_enabled = false;
        p->release_lock_target();
        TestUnit* u = foe();
        c.setup(*u);
        p->notify_pets_attack_target(u);
        // Reads the field itself, so a refused unit must not have been stored at all, not merely
        // filtered out by the getter.
        EXPECT_EQ(p->_lock_target.get() == u, c.locked);
        EXPECT_EQ(ring_of(u) != nullptr, c.locked);
    }
    p->auto_combat_enabled = false;
    p->release_lock_target();
    TestUnit* friendly = spawn_unit(UnitKind::Pet, {2.0f, 0.0f, 0.0f}, "Friend");
    friendly->owner = p;
    p->notify_pets_attack_target(friendly);
    EXPECT_EQ(p->get_lock_target_node(), nullptr) << "a unit on the hero's side";
    // Emptied so that the last check can show that neither the hero nor null is remembered as a
    // recent target.
    p->_recent_attack_target.reset();
    p->notify_pets_attack_target(p);
    p->notify_pets_attack_target(nullptr);
    EXPECT_EQ(p->get_lock_target_node(), nullptr);
    EXPECT_EQ(p->_valid_recent_attack_target(), nullptr);
}

TEST_F(AimLock, OutOfReachTheHudCountsThreeTwoOneAndTheRangeStatWidensTheReach) {
    struct Case {
        double range, distance;
        bool counts;
    };
    // The stat must really count: at range 0 a target 13 away is out of reach, while at range 5
    // one 14.5 away is still within it and one 16 away is not.
    const Case cases[] = {{0, 13, true}, {0, 11.5, false}, {5, 14.5, false}, {5, 16, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        p->_base_stats.set("range", c.range);
        p->release_lock_target();
        TestUnit* u = foe({float(c.distance), 0.0f, 0.0f});
        p->notify_pets_attack_target(u);
        ASSERT_EQ(p->get_lock_target_node(), u);
        std::vector<std::string> shown;
        // 14 samples of 0.25 s make 3.5 s, enough for the three-second countdown; the loop stops
        // early once the lock is let go.
        for (int i = 0; i < 14 && p->get_lock_target_node(); ++i) {
            run_for(0.25);
            // Several samples fall on the same second, so a text is stored only when it differs
            // from the last one.
            if (!countdown().empty() && (shown.empty() || shown.back() != countdown())) shown.push_back(countdown());
        }
        if (c.counts) {
            EXPECT_EQ(shown, (std::vector<std::string>{"3s", "2s", "1s"}));
            EXPECT_EQ(p->get_lock_target_node(), nullptr);
        } else {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(p->get_lock_target_node(), u);
        }
        u->queue_free();
    }
}

TEST_F(AimLock, CrosshairTextureIsARingAndACrossInTheLockColour) {
    const eng::TexturePtr tex = Player::_lock_crosshair_texture();
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex, Player::_lock_crosshair_texture()) << "made once";
    ASSERT_EQ(tex->width(), 128);
    // Four bytes a pixel with alpha last: (69, 64) is read at (64 * 128 + 69) * 4 + 3 = 33047.
    const auto alpha = [&](int x, int y) { return tex->pixels()[size_t((y * 128 + x) * 4 + 3)]; };
    const auto red = [&](int x, int y) { return tex->pixels()[size_t((y * 128 + x) * 4)]; };
    EXPECT_EQ(alpha(64, 64), 0) << "the centre is clear";
    EXPECT_EQ(alpha(64 + 5, 64), 0) << "the cross leaves a gap";
    EXPECT_GT(alpha(64 + 20, 64), 0);
    EXPECT_GT(alpha(64 + 44, 64), 0) << "on the ring";
    EXPECT_EQ(red(64 + 44, 64), 255);
    // This point is on the diagonal, about 28 from the centre: off the arms of the cross and
    // inside the ring at 44.
    EXPECT_EQ(alpha(64 + 20, 64 + 20), 0);
    EXPECT_EQ(alpha(0, 0), 0);
}

TEST_F(AimLock, PetsJoinTheHerosFightAndTurnOnWhoeverHurtsAPackmate) {
    p->pet_slot_count = 3;
    ASSERT_TRUE(p->add_pet_to_warehouse("cat"));
    ASSERT_TRUE(p->add_pet_to_warehouse("dog"));
    ASSERT_TRUE(p->add_pet_to_warehouse("cat"));
    // Pets 0 and 2 are both cats, so only the uid tells them apart.
    const auto uid = [&](int i) { return eng::text(p->_pet_warehouse[i].as_dict(), "uid"); };
    ASSERT_TRUE(p->set_pet_slot(0, uid(0)));
    TestUnit* enemy = foe({4.0f, 0.0f, 0.0f});
    p->notify_pets_attack_target(enemy);
    EXPECT_EQ(pet(0)->_owner_target.get(), enemy);

    // Summoned 1 s after the hit the pet is told; 3 s after it is not.
    run_for(1.0);
    ASSERT_TRUE(p->set_pet_slot(1, uid(1)));
    EXPECT_EQ(pet(1)->_owner_target.get(), enemy);
    // Together with the second above, 3 s have now passed since the hit.
    run_for(2.0);
    ASSERT_TRUE(p->set_pet_slot(2, uid(2)));
    EXPECT_EQ(pet(2)->_owner_target.get(), nullptr);
    // Leaves two pets, so that 1 - hurt below names the other one.
    p->dismiss_pet_slot(2);

    // When an enemy hurts one pet the other takes it on as a threat, both ways; the
    // hurt pet itself is not told twice.
    const auto threat_of = [](game::Pet* pet, eng::Node* unit) {
        for (const auto& row : pet->_threat)
            if (row.node.get() == unit) return row.score;
        return 0.0;
    };
    for (int hurt : {0, 1}) {
        SCOPED_TRACE(hurt);
        // A new biter each round, so threat left from the first round cannot satisfy the second.
        TestUnit* biter = foe({2.0f, 0.0f, float(hurt)});
        const double own_before = threat_of(pet(hurt), biter);
        // The packmate's threat is measured by the health really lost, which may differ from the 5
        // dealt; the 1e-9 allows for rounding.
        const double lost = pet(hurt)->take_damage(5.0, biter);
        ASSERT_GT(lost, 0.0);
        EXPECT_GE(threat_of(pet(1 - hurt), biter), lost * game::Pet::PACKMATE_HATE_MULT - 1e-9);
        EXPECT_GE(threat_of(pet(hurt), biter), own_before);
    }
}

}  // namespace
