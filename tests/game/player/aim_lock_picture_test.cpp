// The aim lock drawn on the offscreen driver at 1280 × 720 in the green city: a locked
// monster with the orange ring lying under it, the HUD's lock portrait, and two pets beside
// the hero. The picture is written to the test's folder.

#include <gtest/gtest.h>

#include "engine/render/camera3d.h"
#include "engine/ui/control.h"
#include "game/game_setup.h"
#include "game/npc/npc.h"
#include "game/pets/pet.h"
#include "game/settings/settings.h"
#include "game/startup/menu_flow.h"
#include "support/offscreen_picture.h"

namespace {

using game::Player;

class AimLockPicture : public testing_support::NewGamePictureTest {
protected:
    Player* hero() const { return tree.current_scene()->find_child_of<Player>(); }
    eng::Camera3D* camera() const { return eng::current_camera_of(tree.current_scene()); }
    /// Pixels near `c` in the lock colour: strong red, some green, little blue.
    static int orange(const std::vector<uint8_t>& px, glm::vec2 c, int half) {
        int n = 0;
        for (int y = std::max(0, int(c.y) - half); y < std::min(SIZE.y, int(c.y) + half); ++y)
            for (int x = std::max(0, int(c.x) - half); x < std::min(SIZE.x, int(c.x) + half); ++x) {
                const size_t i = (size_t(y) * SIZE.x + size_t(x)) * 4;
                n += px[i] > 150 && px[i] - px[i + 1] > 60 && px[i] - px[i + 2] > 100;
            }
        return n;
    }
};

TEST_F(AimLockPicture, ALockedMonsterStandsOnItsOrangeRingAndTwoPetsStandBesideTheHero) {
    ASSERT_TRUE(tree.change_scene_to_file("scenes/GreenCity"));
    step(3);
    Player* p = hero();
    ASSERT_TRUE(p && camera());
    p->close_operation_guide();
    game::settings::set_lock_aim(true);
    p->pet_slot_count = 2;
    ASSERT_TRUE(p->add_pet_to_warehouse("cat"));
    ASSERT_TRUE(p->add_pet_to_warehouse("dog"));
    ASSERT_TRUE(p->set_pet_slot(0, eng::text(p->_pet_warehouse[0].as_dict(), "uid")));
    ASSERT_TRUE(p->set_pet_slot(1, eng::text(p->_pet_warehouse[1].as_dict(), "uid")));
    step(60);

    // The monster a few steps ahead of the hero, seen by the following camera.
    const glm::vec3 hero_at = p->global_position();
    const glm::vec3 cam_at = camera()->global_position();
    glm::vec3 ahead = hero_at - cam_at;
    ahead.y = 0.0f;
    ahead = glm::normalize(ahead);
    auto body = std::make_unique<game::Npc>();
    body->is_aggressive = false;
    body->patrol_enabled = false;
    body->_race = "orc";
    body->max_hp = body->_hp = 1e6;
    game::Npc* foe = tree.current_scene()->add_child(std::move(body));
    foe->set_global_position(hero_at + ahead * 4.0f + glm::vec3(1.5f, 0.0f, 0.0f));
    foe->set_patrol_home(foe->global_position());
    step(2);
    p->notify_pets_attack_target(foe);
    ASSERT_EQ(p->get_lock_target_node(), foe);

    const std::vector<uint8_t> px = shoot("aim_lock.png");
    const glm::vec2 feet = camera()->unproject_position(foe->global_position());
    EXPECT_GT(orange(px, feet, 60), 40) << "the ring under the monster at " << feet.x << "," << feet.y;
    auto* portrait = dynamic_cast<eng::ui::Control*>(p->_hud_bars ? p->_hud_bars->find_child("LockAvatar") : nullptr);
    ASSERT_NE(portrait, nullptr);
    EXPECT_TRUE(portrait->is_visible());
    for (int slot = 0; slot < 2; ++slot) {
        auto* pet = dynamic_cast<game::Pet*>(p->_active_pets[size_t(slot)].get());
        ASSERT_NE(pet, nullptr);
        EXPECT_LT(glm::length(pet->global_position() - p->global_position()), 4.0f);
        const glm::vec2 at = camera()->unproject_position(pet->global_position());
        EXPECT_TRUE(at.x > 0 && at.y > 0 && at.x < SIZE.x && at.y < SIZE.y);
    }
}

}  // namespace
