// The bag cell: what it takes, what it refuses, how it looks, and the cooldown wedge.

#include <gtest/gtest.h>

#include "game/hud/hud_images.h"
#include "game/item_screens/inventory_fixture.h"

using game::Player;
using testing_support::InventoryScreenTest;

namespace {

// Builds the records that cells hand to each other in a drag. source_kind says whether the item
// comes from the bag or from worn gear, and decides whether source_index or source_hand names the
// place.
class BagCell : public InventoryScreenTest {
protected:
    static eng::Dict bag_drag(const std::string& type, int64_t index, eng::Dict stats = {}) {
        // The type is added only when the stats lack one, so a caller can pass just {level: 8} and
        // still get a complete item.
        if (!stats.has("type")) stats.set("type", type);
        return eng::Dict{{"type", type}, {"stats", stats}, {"count", 1}, {"source_kind", "inventory"},
                         {"source_index", index}, {"source_hand", ""}};
    }
    // Worn gear has no bag index, so source_index is -1 and the hand or body place identifies the
    // source.
    static eng::Dict gear_drag(const std::string& type, const std::string& hand) {
        return eng::Dict{{"type", type}, {"stats", eng::Dict{{"type", type}}}, {"count", 1}, {"source_kind", "equip"},
                         {"source_index", -1}, {"source_hand", hand}};
    }
};

// Checks every item row against all six gear places, so a place that is not listed as a taker is
// expected to refuse. A worn item may go to another fitting place but not back onto its own: the
// sword from the right hand fits only the left.
TEST_F(BagCell, TheAcceptMatrixOfAFreshScreen) {
    open();
    struct Row {
        const char* what;
        eng::Var data;
        std::vector<const char*> takers;
    };
    const std::vector<const char*> all_gear = {"right", "left", "boots", "hat", "armor", "accessory"};
    const std::vector<Row> rows = {
        {"a sword", bag_drag("sword", 0), {"right", "left"}},
        {"boots", bag_drag("boots", 0), {"boots"}},
        {"a hat", bag_drag("hat", 0), {"hat"}},
        {"a necklace", bag_drag("necklace", 0), {"accessory"}},
        {"a potion", bag_drag("potion", 0), {}},
        {"a skill", eng::Dict{{"source_kind", "skill"}, {"id", "fireball"}}, {}},
        {"no source kind", eng::Dict{{"type", "sword"}}, {}},
        {"no dictionary", eng::Var("sword"), {}},
        {"right onto left", gear_drag("sword", "right"), {"left"}},
        {"boots from their place", gear_drag("boots", "boots"), {}},
        {"an accessory from its place", gear_drag("necklace", "accessory"), {}},
        {"a sword needing level 8", bag_drag("sword", 0, eng::Dict{{"level", 8}}), {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (const char* hand : all_gear) {
            // The names are compared as std::string, because comparing two const char* would
            // compare addresses and not letters.
            const bool wanted = std::find_if(r.takers.begin(), r.takers.end(),
                                             [&](const char* t) { return std::string(t) == hand; }) != r.takers.end();
            EXPECT_EQ(gear(hand)->accepts(r.data), wanted) << hand;
        }
    }
    // Bag cells: anything but a cell onto itself, a skill or a shapeless record.
    EXPECT_FALSE(bag(0)->accepts(bag_drag("sword", 0)));
    // The record names bag cell 0 as its source, so cell 1 takes what cell 0 has just refused.
    EXPECT_TRUE(bag(1)->accepts(bag_drag("sword", 0)));
    EXPECT_TRUE(bag(5)->accepts(gear_drag("sword", "right")));
    EXPECT_FALSE(bag(5)->accepts(eng::Dict{{"source_kind", "skill"}, {"id", "fireball"}}));
    EXPECT_FALSE(bag(5)->accepts(eng::Array{1, 2}));
    // A locked bag cell refuses even a well-formed record that an open cell takes.
    EXPECT_FALSE(inv()->locked_slots()[0]->accepts(bag_drag("sword", 0)));
    // The level is read when the cell is asked. The kind of record that was refused in the last
    // row is taken now, without the screen being reopened.
    p->level = 8;
    EXPECT_TRUE(gear("right")->accepts(bag_drag("sword", 0, eng::Dict{{"level", 8}})));
}

TEST_F(BagCell, MalformedDropsChangeNothing) {
    open();
    // Cell 0 holds a real sword, so an index read carelessly, such as "0" or 0.5 taken as 0, would
    // move something and show in the comparison.
    put(0, "sword", stats_of("sword", 1));
    const eng::Var before = p->inventory.duplicate(true);
    for (const eng::Var& data :
         {eng::Var(), eng::Var("x"), eng::Var(eng::Dict{{"source_kind", "inventory"}}),
          eng::Var(eng::Dict{{"source_kind", "inventory"}, {"source_index", "0"}}),
          eng::Var(eng::Dict{{"source_kind", "inventory"}, {"source_index", 1000}}),
          eng::Var(eng::Dict{{"source_kind", "inventory"}, {"source_index", -4}}),
          eng::Var(eng::Dict{{"source_kind", "inventory"}, {"source_index", 0.5}}),
          eng::Var(eng::Dict{{"source_kind", "equip"}, {"source_hand", "tail"}}),
          eng::Var(eng::Dict{{"source_kind", "pet"}, {"source_index", 0}})}) {
        // receive_drop is called without accepts before it, so it has to reject bad records by
        // itself, in the bag and on worn gear alike.
        bag(3)->receive_drop(data);
        gear("right")->receive_drop(data);
    }
    EXPECT_EQ(eng::Var(p->inventory), before);
    EXPECT_EQ(p->equip_right, Player::W::NONE);
}

TEST_F(BagCell, TheFrameShowsDropTargetOverSelectedOverItsOwnLook) {
    open();
    game::SlotControl* cell = bag(4);
    // Builds a new style from the cell's current flags on each call, so every expectation below
    // sees the latest state.
    const auto border = [&] { return cell->_make_panel_style(cell->_selected, cell->_drop_target)->border_color; };
    EXPECT_EQ(border(), game::SlotControl::BORDER);
    cell->set_selected(true);
    EXPECT_EQ(border(), game::SlotControl::SELECTED_BORDER);
    cell->set_drop_target(true);
    EXPECT_EQ(border(), Player::DRAG_TARGET_COLOR);
    // Both flags are passed in directly here, to show that the drop target wins for the background
    // as well as for the border.
    EXPECT_EQ(cell->_make_panel_style(true, true)->bg_color, Player::DRAG_TARGET_BG);
    cell->set_drop_target(false);
    cell->set_selected(false);
    EXPECT_EQ(border(), game::SlotControl::BORDER);
}

TEST_F(BagCell, ACellNeverShownTakesAnItem) {
    // The cell is built on the stack and is not put into a screen, so set_item has to work before
    // anything has been shown or laid out.
    game::SlotControl cell("inventory", 0, "", p, nullptr);
    cell.set_item("potion", eng::Dict(), 3);
    EXPECT_EQ(cell.count_label()->get_text(), "×3");
    // The expectation asks whether the image exists, so it holds with and without the art on disk.
    EXPECT_EQ(cell.icon()->get_texture() != nullptr, game::hud_images::exists(game::item_db::get_equip_icon("potion")));
    eng::Dict forged{{"type", "sword"}, {"enh", 5}};
    cell.set_item("sword", forged, 1, true);
    EXPECT_TRUE(cell.enhance_label()->is_visible());
    EXPECT_EQ(cell.enhance_label()->get_text(), "+5");
    EXPECT_TRUE(cell.lock_mark()->is_visible());
    // A single item shows no number; the "×3" from the potion must be cleared.
    EXPECT_EQ(cell.count_label()->get_text(), "");
    // An empty type empties the cell and has to take away the lock mark and the icon left by the
    // sword.
    cell.set_item("", eng::Dict(), 0);
    EXPECT_FALSE(cell.lock_mark()->is_visible());
    EXPECT_EQ(cell.icon()->get_texture(), nullptr);
}

// One potion is used from cell 0, and cell 1 must show the same wedge, since the cooldown belongs
// to the type and not to the cell.
TEST_F(BagCell, TheWedgeShrinksWithTheCooldownAndIsTheSameOnEveryCellOfTheType) {
    open();
    p->_hp = 10;
    put(0, "potion", eng::Dict(), 3);
    put(1, "potion", eng::Dict(), 2);
    ASSERT_TRUE(p->use_potion(0));
    struct Row {
        double at;
        double ratio;
    };
    double now = 0.0;
    for (const Row& r : {Row{0.0, 1.0}, Row{1.5, 0.5}, Row{3.0, 0.0}}) {
        // The rows give absolute times while run_for takes a duration, so the steps are 0, 1.5 and
        // 1.5 seconds. Half the wedge at 1.5 means a cooldown of 3 seconds.
        run_for(r.at - now);
        now = r.at;
        // The 0.02 allows for about 0.06 seconds of frame timing. The two cells are compared far
        // more tightly below, because both are read at the same moment.
        EXPECT_NEAR(bag(0)->cooldown()->ratio(), r.ratio, 0.02) << "at " << r.at;
        EXPECT_NEAR(bag(1)->cooldown()->ratio(), bag(0)->cooldown()->ratio(), 1e-9);
    }
}

}  // namespace
