// The pet screens drawn on the offscreen driver at 1280 × 720: the gear page of a summoned
// cat (its model inked into the preview's sky blue), the skill page, and the team row with
// two pets and their red hit-point fills. Pictures are written to the test's folder.

#include <gtest/gtest.h>

#include "game/game_setup.h"
#include "game/item_screens/modal_dialog.h"
#include "game/pet_screens/pet_detail_ui.h"
#include "game/pet_screens/pet_team_hud.h"
#include "support/offscreen_picture.h"

namespace {

class PetScreensPicture : public testing_support::OffscreenPictureTest {
protected:
    game::Player* p = nullptr;
    void SetUp() override {
        OffscreenPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        game::game_setup::install(tree);
        p = spawn();
        step(2);
        p->pet_slot_count = 2;
        for (const char* type : {"cat", "dog"}) ASSERT_TRUE(p->add_pet_to_warehouse(type, 4));
    }
    std::string uid(int i) const { return eng::text(p->_pet_warehouse[i].as_dict(), "uid"); }
    game::PetDetailUI* win() const { return dynamic_cast<game::PetDetailUI*>(p->_screen(&game::Player::_pet_detail_ui)); }
    game::PetTeamHud* hud() const { return dynamic_cast<game::PetTeamHud*>(p->_pet_team_hud.get()); }
    static int near(const std::vector<uint8_t>& px, eng::ui::Rect2 r, glm::ivec3 rgb, int tolerance = 40) {
        int n = 0;
        for (int y = std::max(0, int(r.position.y)); y < std::min(SIZE.y, int(r.end().y)); ++y)
            for (int x = std::max(0, int(r.position.x)); x < std::min(SIZE.x, int(r.end().x)); ++x) {
                const size_t i = (size_t(y) * SIZE.x + size_t(x)) * 4;
                n += std::abs(px[i] - rgb.r) + std::abs(px[i + 1] - rgb.g) + std::abs(px[i + 2] - rgb.b) <= tolerance;
            }
        return n;
    }
};

TEST_F(PetScreensPicture, TheGearPageTheSkillPageAndTheTeamRow) {
    ASSERT_TRUE(p->set_pet_slot(0, uid(0)));
    ASSERT_TRUE(p->set_pet_slot(1, uid(1)));
    step(30);
    // A world event announced at start scrolls its strip across the rows.
    auto* banner = dynamic_cast<eng::ui::Control*>(p->_world_banner.get());
    ASSERT_TRUE(banner);
    banner->hide();
    const std::vector<uint8_t> row = shoot("pet_team_hud.png");
    ASSERT_EQ(hud()->_members.size(), 2u);
    for (const game::PetTeamHud::Member& m : hud()->_members) {
        const eng::ui::Rect2 fill = m.hp.fill->get_global_rect();
        EXPECT_GT(near(row, fill, {204, 46, 46}, 50), int(fill.size.x * fill.size.y) / 2) << "the red hit-point fill";
    }

    p->open_pet_detail(uid(0));
    step(10);
    const std::vector<uint8_t> gear = shoot("pet_gear_page.png");
    const eng::ui::Rect2 view = win()->_preview.get()->get_global_rect();
    const int all = int(view.size.x) * int(view.size.y);
    const int blue = near(gear, view, {125, 165, 251}, 60);
    EXPECT_GT(blue, all / 3) << "the preview's sky blue";
    EXPECT_GT(all - blue, all / 30) << "and the cat inked into it";

    win()->_switch_page("skill");
    step(3);
    const std::vector<uint8_t> skills = shoot("pet_skill_page.png");
    const eng::ui::Rect2 cells = win()->_skill_slots[0]->get_global_rect();
    EXPECT_GT(ink(gear, skills, cells), int(cells.size.x * cells.size.y) / 4) << "the skill cells stand where the bag was";
}

}  // namespace
