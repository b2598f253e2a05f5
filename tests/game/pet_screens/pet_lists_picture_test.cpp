// The warehouse and the keeper's synthesis page drawn on the offscreen driver at 1280 × 720:
// a page of 18 cards with favourites and a selected pet in the footer, and the synthesis
// page with a main and a sub pet. The stars and aptitudes are drawn in their gold, the
// keeper's title in its own, and names and badges carry ink. The empty pool's line, as wide
// as the page gives it, keeps its brackets with their text.

#include <gtest/gtest.h>

#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/game_setup.h"
#include "game/pet_screens/pet_keeper_ui.h"
#include "game/pet_screens/pet_warehouse_ui.h"
#include "support/line_breaks.h"
#include "support/offscreen_picture.h"

namespace {

using game::PetWarehouseUI;

class PetListsPicture : public testing_support::OffscreenPictureTest {
protected:
    game::Player* p = nullptr;
    void SetUp() override {
        OffscreenPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        game::game_setup::install(tree);
        p = spawn();
        step(2);
        p->close_operation_guide();
        static const char* types[] = {"cat", "dog", "owl", "bee", "slime", "fox"};
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(p->add_pet_to_warehouse(types[i % 6], 1 + i % 7));
        for (int i = 0; i < 20; i += 4) entry(i).set("favorite", true);
    }
    eng::Dict entry(int i) const { return p->_pet_warehouse[i].as_dict(); }
    std::string uid(int i) const { return eng::text(entry(i), "uid"); }
    /// Pixels of the rect within `tolerance` (summed over the channels) of the colour.
    static int near(const std::vector<uint8_t>& px, eng::ui::Rect2 r, glm::ivec3 rgb, int tolerance = 45) {
        int n = 0;
        for (int y = std::max(0, int(r.position.y)); y < std::min(SIZE.y, int(r.end().y)); ++y)
            for (int x = std::max(0, int(r.position.x)); x < std::min(SIZE.x, int(r.end().x)); ++x) {
                const size_t i = (size_t(y) * SIZE.x + size_t(x)) * 4;
                n += std::abs(px[i] - rgb.r) + std::abs(px[i + 1] - rgb.g) + std::abs(px[i + 2] - rgb.b) <= tolerance;
            }
        return n;
    }
    /// Bright pixels (text) in the rect.
    static int bright(const std::vector<uint8_t>& px, eng::ui::Rect2 r) {
        int n = 0;
        for (int y = std::max(0, int(r.position.y)); y < std::min(SIZE.y, int(r.end().y)); ++y)
            for (int x = std::max(0, int(r.position.x)); x < std::min(SIZE.x, int(r.end().x)); ++x) {
                const size_t i = (size_t(y) * SIZE.x + size_t(x)) * 4;
                n += px[i] + px[i + 1] + px[i + 2] > 420;
            }
        return n;
    }
    static eng::ui::Label* label_starting(eng::Node& under, const std::string& prefix) {
        for (eng::Node* n : under.children()) {
            if (auto* l = dynamic_cast<eng::ui::Label*>(n); l && l->get_text().rfind(prefix, 0) == 0) return l;
            if (eng::ui::Label* found = label_starting(*n, prefix)) return found;
        }
        return nullptr;
    }
};

TEST_F(PetListsPicture, TheWarehousePageWithFavouritesAndASelectedFooter) {
    auto* screen = dynamic_cast<PetWarehouseUI*>(p->_screen(&game::Player::_pet_ui));
    ASSERT_TRUE(screen);
    p->set_pet_warehouse_open(true);
    screen->_select(uid(1));
    ASSERT_TRUE(p->set_pet_slot(0, uid(2)));
    const std::vector<uint8_t> px = shoot("pet_warehouse.png");
    ASSERT_EQ(screen->cards().size(), 18u);

    const glm::ivec3 fav_gold{255, 219, 77};
    const eng::ui::Rect2 shown = dynamic_cast<eng::ui::Control*>(screen->find_child("GridScroll"))->get_global_rect();
    int stars = 0;
    for (auto* card : screen->cards()) {
        auto* apt = label_starting(*card, "悟");
        ASSERT_TRUE(apt);
        // The grid scrolls: the third row lies partly below its visible height.
        if (apt->get_global_rect().end().y > shown.end().y) continue;
        EXPECT_GT(near(px, apt->get_global_rect(), fav_gold), 6) << "the aptitude's gold on " << card->uid;
        auto* name = dynamic_cast<eng::ui::Label*>(card->find_child("Label", false));
        if (name) EXPECT_GT(bright(px, name->get_global_rect()), 10);
        if (auto* star = dynamic_cast<eng::ui::Label*>(card->find_child("BadgeFavourite"))) {
            ++stars;
            EXPECT_GT(near(px, star->get_global_rect(), fav_gold), 6) << "the star's gold";
        }
    }
    EXPECT_EQ(stars, 5) << "the five favourites lead the page";
    auto* footer_name = dynamic_cast<eng::ui::Label*>(screen->find_child("NameLine"));
    ASSERT_TRUE(footer_name);
    EXPECT_NE(footer_name->get_text(), PetWarehouseUI::NONE_SELECTED);
    EXPECT_GT(bright(px, footer_name->get_global_rect()), 30) << "ink on the selected pet's name";
}

TEST_F(PetListsPicture, TheSynthesisPageWithAMainAndASubPet) {
    auto* screen = dynamic_cast<game::PetKeeperUI*>(p->_screen(&game::Player::_pet_keeper_ui));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(p->show_pet_keeper(nullptr));
    screen->_on_goto_synth();
    screen->_on_synth_card_pressed(uid(0));
    screen->_on_synth_card_pressed(uid(6));
    const std::vector<uint8_t> px = shoot("pet_synthesis.png");
    ASSERT_EQ(screen->synth_sub(), uid(6));

    const eng::ui::Rect2 title = screen->title_label()->get_global_rect();
    EXPECT_EQ(screen->title_label()->get_text(), "宠物合成");
    EXPECT_GT(near(px, title, {255, 217, 115}), 20) << "the title's gold";
    int gold_aptitudes = 0;
    std::function<void(eng::Node&)> walk = [&](eng::Node& n) {
        if (n.name().rfind("SynthCard", 0) == 0)
            if (auto* apt = label_starting(n, "悟")) gold_aptitudes += near(px, apt->get_global_rect(), {255, 219, 77}) > 6;
        for (eng::Node* c : n.children()) walk(*c);
    };
    walk(*screen->body());
    EXPECT_GE(gold_aptitudes, 3);
    auto* preview = dynamic_cast<eng::ui::Label*>(screen->body()->find_child("PreviewName"));
    ASSERT_TRUE(preview);
    EXPECT_GT(bright(px, preview->get_global_rect()), 30) << "ink on the preview's name";
}

// With no pet to merge, the pool's line wraps by character at the page's width: no line of it
// starts with a closing bracket or comma, none ends with an opening one.
TEST_F(PetListsPicture, TheEmptyPoolLineKeepsItsBracketsWithTheirText) {
    p->_pet_warehouse = eng::Array();
    auto* screen = dynamic_cast<game::PetKeeperUI*>(p->_screen(&game::Player::_pet_keeper_ui));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(p->show_pet_keeper(nullptr));
    screen->_on_goto_synth();
    shoot("pet_synthesis_empty.png");
    auto* empty = dynamic_cast<eng::ui::Label*>(screen->body()->find_child("PoolEmpty"));
    ASSERT_TRUE(empty);
    ASSERT_NE(empty->get_text().find("（"), std::string::npos);
    const eng::fonts::TextLayout& l = empty->text_layout();
    ASSERT_GE(l.lines.size(), 2u) << "the line wraps at " << empty->get_size().x;
    EXPECT_EQ(testing_support::line_break_faults(l), "") << "at " << empty->get_size().x;
    EXPECT_EQ(testing_support::laid_out_text(l), empty->get_text());
}

}  // namespace
