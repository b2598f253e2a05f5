// The item card, the compare table and the stats texts, as the inventory screen shows them.

#include <gtest/gtest.h>

#include "engine/ui/containers.h"
#include "game/combat/element_system.h"
#include "game/item_screens/character_stats.h"
#include "game/item_screens/compare_rules.h"
#include "game/item_screens/item_card.h"
#include "game/item_screens/inventory_fixture.h"
#include "game/items/forge_system.h"
#include "game/items/item_display.h"

using game::Player;
using testing_support::InventoryScreenTest;

namespace {

// Checks the texts written for items and for the hero's stats, either by calling the describing
// functions directly or by selecting cells and reading the labels of the open screen. Item values
// are given as small stats records, so each expected line can be worked out from the numbers in
// the test. The card, the compare table and the character panel each format values by their own
// rules, and the tests pin down where these differ and where they must agree. The two strings here
// are the complete marks for better and worse, colour tags included, and the tests both count them
// and join them into expected rows.
const std::string UP = "[color=#4ade80]↑[/color]";
const std::string DOWN = "[color=#ff4d4f]↓[/color]";

class ItemCard : public InventoryScreenTest {};

TEST_F(ItemCard, ABagItemIsMarkedAgainstTheItemItWouldReplace) {
    open();
    put(0, "gold_sword", stats_of("gold_sword", 2, {{"attack", 10.0}}));
    hold("right", "sword", stats_of("sword", 1, {{"attack", 5.0}, {"defense", 4.0}}));
    ASSERT_TRUE(ui->click(bag(0)));
    // Level 2 beats 1 and attack 10 beats 5, which makes two marks up. The bag item has no defense
    // at all, yet the line is still listed as +0 and marked down against 4. A stat that only the
    // worn item has is thus not passed over.
    EXPECT_EQ(count_of(card_stats(), UP), 2) << card_stats();
    EXPECT_EQ(count_of(card_stats(), DOWN), 1);
    EXPECT_NE(card_stats().find("防御 +0" + DOWN), std::string::npos);
    EXPECT_NE(card_stats().find("对比: 铁剑 （右手 · Lv.1）"), std::string::npos);

    // The two exchanged: what was better is now worse.
    put(0, "sword", stats_of("sword", 1, {{"attack", 5.0}, {"defense", 4.0}}));
    hold("right", "gold_sword", stats_of("gold_sword", 2, {{"attack", 10.0}}));
    ui->click(bag(0));
    // Seen from the other side, defense 4 against 0 is the one gain, while level 1 against 2 and
    // attack 5 against 10 are the two losses.
    EXPECT_EQ(count_of(card_stats(), UP), 1);
    EXPECT_EQ(count_of(card_stats(), DOWN), 2);

    // A worn item and a potion carry no marks; an empty cell shows the empty card.
    ui->click(gear("right"));
    EXPECT_EQ(card_stats().find("color=#4ade80]↑"), std::string::npos);
    EXPECT_EQ(card_stats().find("对比"), std::string::npos);
    put(1, "potion", eng::Dict(), 3);
    ui->click(bag(1));
    EXPECT_EQ(card_stats().find("↑"), std::string::npos);
    EXPECT_NE(card_name().find("红药水 ×3"), std::string::npos);
    ui->click(bag(5));
    EXPECT_EQ(card_name(), "（点击物品查看）");
    EXPECT_EQ(card_type(), "");
    EXPECT_EQ(card_stats(), "");
}

TEST_F(ItemCard, TheCompareLineNamesTheHandTheRulesChoose) {
    struct Row {
        const char *right, *left, *item, *line;
    };
    // The first sword line names the left hand because the new weapon would replace the one held
    // there. The shield goes to the free left hand beside the one on the right. Boots belong to no
    // hand, so their empty place gets the general wording.
    for (const Row& r : {Row{"", "sword", "gold_sword", "对比: 铁剑 （左手 · Lv.1）"},
                         Row{"shield_round", "", "shield_round", "对比: 空 （左手未装备）"},
                         Row{"", "", "boots", "对比: 空 （该部位未装备）"}}) {
        SCOPED_TRACE(r.line);
        hold("right", r.right, stats_of(r.right, 1, {{"defense", 1.0}}));
        hold("left", r.left, stats_of(r.left, 1, {{"attack", 3.0}}));
        // The second argument turns the comparison on; the other direct calls in these tests pass
        // false and get the item's own lines alone.
        const game::item_card::Texts t = game::item_card::describe(p, true, r.item, stats_of(r.item, 1), 1);
        EXPECT_NE(t.stats.find(r.line), std::string::npos) << t.stats;
    }
}

TEST_F(ItemCard, TagsLevelSuffixLockAndTheExtraLines) {
    // A sword has no count tag, a stack always has one, a lock adds its gold tag and line.
    const auto card = [&](const std::string& type, const eng::Dict& stats, int64_t count = 1, bool locked = false) {
        return game::item_card::describe(p, false, type, stats, count, locked);
    };
    EXPECT_EQ(card("sword", stats_of("sword", 1)).name.find("×"), std::string::npos);
    // A stack shows its count even when it is 1, so the tag depends on the kind of item and not on
    // the number.
    EXPECT_NE(card("arrows", eng::Dict(), 1).name.find(" ×1"), std::string::npos);
    const game::item_card::Texts locked = card("sword", stats_of("sword", 1), 1, true);
    EXPECT_NE(locked.name.find("[color=#ffd15c] 锁[/color]"), std::string::npos);
    EXPECT_NE(locked.stats.find("已加锁：不会被商店回收；丢弃时会自动解锁"), std::string::npos);

    // The level suffix stands on the level line only.
    const game::item_card::Texts high = card("gold_sword", stats_of("gold_sword", 8, {{"attack", 22.0}}));
    // Position 0 means the level line opens the stats text. The newline right after the closing
    // tag shows that the red ends with the suffix and does not run into the next line.
    EXPECT_EQ(high.stats.find("等级: Lv.8[color=#ff4d4f] （等级不足）[/color]\n"), 0u) << high.stats;
    EXPECT_EQ(high.name.find("#ff4d4f"), std::string::npos);
    EXPECT_EQ(card("sword", stats_of("sword", 1)).stats.find("等级: Lv.1\n"), 0u);

    // Stat formats: percent rows cut toward zero and unsigned, range and regeneration whole.
    const game::item_card::Texts formats = card(
        "necklace", stats_of("necklace", 1,
                             {{"crit", 0.29}, {"lifesteal", 0.157}, {"mana_regen", 0.5}, {"hp_regen", 2.6}, {"range", 1.4},
                              {"melee_range", 0.25}, {"speed", 0.2}}));
    // In floating point 0.29 times 100 comes out slightly below 29, so a bare cut would print 28;
    // the text has to say 29. A real fraction is still cut, 15.7 to 15. Regeneration 2.6 rounds to
    // 3 and range 1.4 to 1, while 0.25 at one decimal is an exact tie and reads 0.2.
    for (const char* part : {"暴击 29%", "吸血 15%", "回魔/秒 +0.50", "回血/秒 +3", "射程 +1", "攻击距离 +0.2", "移速 +0.2"})
        EXPECT_NE(formats.stats.find(part), std::string::npos) << part << " in " << formats.stats;

    // Affixes, a skill book's skill and the forge lines.
    eng::Dict forged = stats_of("sword", 1, {{"attack", 5.0}});
    // The two values test the affix format: 0.12 is a whole percent and prints without a decimal,
    // 0.075 needs one and prints as 7.5.
    forged.set("affixes", eng::Array{eng::Dict{{"key", "elem_amp_fire"}, {"value", 0.12}},
                                     eng::Dict{{"key", "elem_res_water"}, {"value", 0.075}}});
    // The enhancement is stored in the stats record itself, so it has to be set before the card is
    // described. It then shows twice, after the name and on a line of its own.
    game::forge_system::set_enhance(forged, 7);
    const game::item_card::Texts f = card("sword", forged);
    EXPECT_NE(f.stats.find("\n词缀: "), std::string::npos);
    EXPECT_NE(f.stats.find("火增幅 +12%"), std::string::npos);
    EXPECT_NE(f.stats.find("水抗性 +7.5%"), std::string::npos);
    EXPECT_NE(f.stats.find("强化: +7"), std::string::npos);
    EXPECT_NE(f.name.find("+7"), std::string::npos);
    const game::item_card::Texts book = card("skill_book_fireball", eng::Dict{{"skill_id", "fireball"}});
    EXPECT_NE(book.stats.find("\n技能: 「"), std::string::npos);
    EXPECT_EQ(book.stats.find("等级:"), std::string::npos) << "a consumable has no level line";
    EXPECT_EQ(book.type_line.find("类型: 消耗品    "), 0u);

    // A type the item tables do not know still gets a card: its raw type serves as the name, the
    // kind reads as unknown and the stats are listed as usual.
    const game::item_card::Texts stranger = card("no_such_item", eng::Dict{{"attack", 3.0}});
    EXPECT_NE(stranger.name.find("no_such_item"), std::string::npos);
    EXPECT_EQ(stranger.type_line, "类型: 未知    ");
    EXPECT_NE(stranger.stats.find("攻击 +3"), std::string::npos);
}

TEST_F(ItemCard, ASetPieceCountsOnlyWornPiecesAndMarksEveryReachedTier) {
    // The sword is worn and the helmet is only described, so the count is 1 of 7. Counting the
    // shown helmet as well would give 2 and light up a tier the hero does not have.
    hold("right", "gold_sword", stats_of("gold_sword", 1));
    const auto card = [&] {
        return game::item_card::describe(p, false, "helmet_golden", stats_of("helmet_golden", 1), 1);
    };
    game::item_card::Texts one = card();
    EXPECT_EQ(one.name.find("[b][font_size=20][color=#4ade80]【黄金套装】[/color] "), 0u) << one.name;
    EXPECT_NE(one.stats.find("【黄金套装】（1/7）"), std::string::npos);
    EXPECT_EQ(one.stats.find("（已激活）"), std::string::npos);
    // The armor is written straight into the player's field, so the change notice has to be sent
    // by hand before the card is described again.
    p->equip_armor_stats = stats_of("armor_golden", 1);
    p->_on_inventory_changed();
    game::item_card::Texts two = card();
    EXPECT_NE(two.stats.find("【黄金套装】（2/7）"), std::string::npos);
    // Two worn pieces reach the two-piece tier alone, so the active mark appears once; the higher
    // tiers are listed without it.
    EXPECT_EQ(count_of(two.stats, "（已激活）"), 1);
    EXPECT_NE(two.stats.find("2件套："), std::string::npos);
    // An item outside any set, below no level limit and unlocked has a name with no colour tag at
    // all.
    EXPECT_EQ(game::item_card::describe(p, false, "sword", stats_of("sword", 1), 1).name.find("color"), std::string::npos);
}

TEST_F(ItemCard, ALongDescriptionWrapsInsideTheCardWhichScrolls) {
    open();
    put(0, "skill_book_meteor", eng::Dict{{"skill_id", "meteor"}});
    auto* card = dynamic_cast<eng::ui::Control*>(inv()->find_child("InfoCard", true));
    ASSERT_NE(card, nullptr);
    put(1, "sword", stats_of("sword", 1));
    ui->click(bag(1));
    ui->step();
    // The plain sword's short text gives the size to measure against. The long skill book has to
    // leave the card at exactly this size, since a card that grew would push the rows below it out
    // of place.
    const glm::vec2 short_card = card->get_combined_minimum_size();
    ui->click(bag(0));
    ui->step();
    EXPECT_EQ(card->get_combined_minimum_size(), short_card) << "the card grows neither way";
    EXPECT_LE(short_card.x, 100.0f);
    EXPECT_LE(short_card.y, 240.0f);
    // What does not fit scrolls; the action row stays inside the screen's frame.
    const eng::ui::Rect2 row = inv()->main_button()->get_global_rect();
    // The window is 720 high, so the button's lower edge has to stay above the frame's margin at
    // the bottom while the long text is shown.
    EXPECT_LE(row.position.y + row.size.y, 720.0f - game::InventoryUI::FRAME_MARGIN);
    auto* texts = dynamic_cast<eng::ui::Control*>(inv()->find_child("InfoTexts", true));
    // The two sides are compared as yes or no: there is something to scroll exactly when the texts
    // are taller than their view. The check holds whether or not this text happens to overflow.
    EXPECT_EQ(inv()->info_scroll()->get_v_scroll_max() > 0.0f,
              texts->get_combined_minimum_size().y > inv()->info_scroll()->get_size().y);
    // A label that did not wrap would ask for the width of its whole line and widen the card; the
    // small minimum width shows that it does wrap.
    EXPECT_LE(inv()->info_type()->get_combined_minimum_size().x, 64.0f);
    EXPECT_EQ(inv()->info_type()->get_text().find("类型: 消耗品    " + game::item_db::get_equip_desc("skill_book_meteor")), 0u);
}

TEST_F(ItemCard, TheCompareTableListsBothItemsWithMarksAndSignedValues) {
    open();
    put(0, "gold_sword", stats_of("gold_sword", 2, {{"attack", 10.0}, {"crit", 0.125}}));
    hold("right", "sword", stats_of("sword", 1, {{"attack", 5.0}, {"defense", 4.0}}));
    ui->click(bag(0));
    ASSERT_FALSE(inv()->compare_button()->is_disabled());
    ui->click(inv()->compare_button());
    eng::ui::GridContainer* grid = inv()->compare_grid();
    ASSERT_NE(grid, nullptr);
    std::vector<std::string> cells;
    for (eng::Node* c : grid->children()) cells.push_back(dynamic_cast<eng::ui::RichTextLabel*>(c)->get_text());
    ASSERT_GE(cells.size(), 9u);
    EXPECT_EQ(grid->get_columns(), 3);
    EXPECT_EQ(cells[0], "[color=#9aa0a6]属性[/color]");
    EXPECT_EQ(cells[1], "[color=#9aa0a6]背包选中[/color]");
    EXPECT_EQ(cells[2], "[color=#9aa0a6]已装备（右手）[/color]");
    EXPECT_EQ(cells[4], "黄金剑");
    EXPECT_EQ(cells[5], "铁剑");
    std::string all;
    // The cells come row by row, three to a row, so joining them with a bar lets one search match
    // a label, the bag value and the worn value together. The mark stands on the bag side only.
    for (const std::string& c : cells) all += c + "|";
    EXPECT_NE(all.find("攻击|+10" + UP + "|+5|"), std::string::npos) << all;
    EXPECT_NE(all.find("防御|+0" + DOWN + "|+4|"), std::string::npos);
    // 0.125 is 12.5 percent and reads 13 here, where the card would cut it to 12. The worn sword
    // has no such stat and still shows +0%.
    EXPECT_NE(all.find("暴击|+13%" + UP + "|+0%|"), std::string::npos) << "shares round to the nearest percent";

    // Against an empty place: level 0, the dash and the note.
    p->set_inventory_open(false);
    // The hand is emptied while the screen is closed. The screen then opens anew, the item is
    // picked again and the dialog is filled a second time, so no cell of the first table is read.
    hold("right", "");
    open();
    ui->click(bag(0));
    ui->click(inv()->compare_button());
    all.clear();
    for (eng::Node* c : inv()->compare_grid()->children()) all += dynamic_cast<eng::ui::RichTextLabel*>(c)->get_text() + "|";
    EXPECT_NE(all.find("（空）"), std::string::npos);
    // An empty place counts as level 0, so level 2 is marked as better, but the place itself shows
    // a dash and not a zero.
    EXPECT_NE(all.find("Lv.2" + UP + "|—|"), std::string::npos) << all;
    EXPECT_TRUE(ui->shows("（该部位当前没有装备，以上均为换装后的增益）"));
}

TEST_F(ItemCard, SignedValueTextsOfTheCompareTable) {
    struct Row {
        const char* key;
        double value;
        const char* text;
    };
    // Values here always carry a sign, also at zero. Shares round to the nearest percent, range
    // keeps one decimal where the card shows none, a regeneration of a half keeps two, and -3.6
    // rounds to -4.
    for (const Row& r : {Row{"crit", 0.125, "+13%"}, Row{"attack_speed", -0.1, "-10%"}, Row{"range", 1.25, "+1.2"},
                         Row{"hp_regen", 0.5, "+0.50"}, Row{"attack", 0.0, "+0"}, Row{"hp", -3.6, "-4"}})
        EXPECT_EQ(game::compare_rules::compare_value_text(r.key, r.value), r.text) << r.key;
    // This is the card's way with shares: cut toward zero, so 15.7 becomes 15. The cut allows for
    // the binary error in 0.29 and treats the negative value as a mirror image.
    EXPECT_EQ(game::item_display::whole_percent(0.29), 29);
    EXPECT_EQ(game::item_display::whole_percent(0.157), 15);
    EXPECT_EQ(game::item_display::whole_percent(-0.29), -29);
}

class StatsPanel : public InventoryScreenTest {};

TEST_F(StatsPanel, ThePanelShowsNineStatsUnderItsOwnLevelLineAndTheSheetNineteen) {
    std::vector<std::string> before;
    open();
    eng::ui::GridContainer* grid = inv()->stats_grid();
    // Nine labels and, as the tenth child, the button that opens the full sheet. The loops below
    // stop at 9 because the last child is not a label.
    ASSERT_EQ(grid->child_count(), 10);
    std::vector<std::string> labels;
    for (int i = 0; i < 9; ++i) labels.push_back(dynamic_cast<eng::ui::Label*>(grid->children()[size_t(i)])->get_text());
    const char* order[9] = {"生命", "魔法", "攻击", "防御", "魔攻", "魔防", "移速", "回魔", "回血"};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(labels[size_t(i)].find(order[i]), 0u) << labels[size_t(i)];
        // None of these words may turn up in the short panel: the level has a line of its own, and
        // the combat shares and ranges are left to the sheet.
        for (const char* banned : {"暴击", "爆伤", "吸血", "反伤", "攻击距离", "射程", "等级", "魔抗", "血量"})
            EXPECT_EQ(labels[size_t(i)].find(banned), std::string::npos);
        EXPECT_EQ(labels[size_t(i)].find(": -"), std::string::npos);
    }
    EXPECT_EQ(grid->children()[size_t(9)], inv()->detail_button());
    // The two indexes differ by exactly one, so nothing may be put between the level line and the
    // grid.
    EXPECT_EQ(inv()->level_label()->get_index() + 1, grid->get_index()) << "the level line stands right before the grid";
    EXPECT_NE(inv()->level_label()->get_text().find("Lv."), std::string::npos);
    EXPECT_NE(inv()->level_label()->get_text().find("经验"), std::string::npos);

    eng::ui::GridContainer* sheet = inv()->detail_grid();
    EXPECT_EQ(sheet->get_columns(), 2);
    EXPECT_EQ(sheet->child_count(), 19);
    // The sheet has its own level label directly in front of it, so a level among the nineteen
    // entries would show twice.
    for (eng::Node* c : sheet->children())
        EXPECT_EQ(dynamic_cast<eng::ui::Label*>(c)->get_text().find("等级"), std::string::npos);
    EXPECT_EQ(inv()->detail_level_label()->get_index() + 1, sheet->get_index());
    EXPECT_EQ(inv()->element_label()->get_text(), "元素: 无");
}

TEST_F(StatsPanel, AtTheTopLevelTheExperienceReadsZeroOfZero) {
    p->level = 200;
    p->_exp = 0;
    open();
    const std::string line = inv()->level_label()->get_text();
    // The ending is cut off by its length in bytes, which is right here because both texts use the
    // same encoding. A line shorter than the ending would make the offset wrap around and substr
    // throw.
    EXPECT_EQ(line.substr(line.size() - std::string("经验 0/0").size()), "经验 0/0") << line;
}

TEST_F(StatsPanel, AShieldRaisesTheDefenseByExactlyWhatItsCardShowsOverManyRolls) {
    // The fraction is what makes this test bite. Suppose a shield had defense 3.4: the hero's 4.2
    // would round to 4 and the sum 7.6 to 8, a rise of 4, while the card would say 3. Rolled
    // values must never lead to such a gap.
    p->_growth_stats.set("defense", 4.2);
    open();
    // Reads the number back from the fourth label, the defense one, by skipping the colon and the
    // space after it. The result is therefore the rounded value the player sees, not the one
    // stored.
    const auto defense = [&] {
        const std::string text = dynamic_cast<eng::ui::Label*>(inv()->stats_grid()->children()[size_t(3)])->get_text();
        return std::stoll(text.substr(text.find(": ") + 2));
    };
    for (int roll = 0; roll < 30; ++roll) {
        // The hand is emptied at the start of each round, so the bare value is measured without
        // the shield of the round before.
        hold("left", "");
        const int64_t bare = defense();
        const eng::Dict stats = game::item_db::gen_item_stats("shield_round", p->level);
        hold("left", "shield_round", stats);
        const game::item_card::Texts t = game::item_card::describe(p, false, "shield_round", stats, 1);
        const size_t at = t.stats.find("防御 +");
        ASSERT_NE(at, std::string::npos) << t.stats;
        // The number is read from just behind the label and ends at the first character that is
        // not a digit, so the rest of the card does no harm.
        const int64_t shown = std::stoll(t.stats.substr(at + std::string("防御 +").size()));
        EXPECT_EQ(defense() - bare, shown) << "roll " << roll;
    }
}

TEST_F(StatsPanel, EveryElementValueAtOnceStaysInsideTheFrame) {
    // Every element value is set at once to make the element line as long as it can get; values of
    // zero would not be listed.
    for (std::string_view key : game::element_system::ELEM_STAT_KEYS) p->_base_stats.set(key, 0.123);
    p->_on_inventory_changed();
    open();
    ui->step(2);
    auto* panel = dynamic_cast<eng::ui::Control*>(inv()->find_child("CharacterPanel", true));
    ASSERT_NE(panel, nullptr);
    EXPECT_LE(panel->get_global_rect().end().y, 720.0f - game::InventoryUI::FRAME_MARGIN);
    auto* scroll = dynamic_cast<eng::ui::ScrollContainer*>(inv()->find_child("CharacterScroll", true));
    ASSERT_NE(scroll, nullptr);
    // The view is moved to its very end and given an update to settle before the positions are
    // read. The one unit of slack below allows for rounding in the layout.
    scroll->set_v_scroll(scroll->get_v_scroll_max());
    ui->step();
    EXPECT_LE(inv()->element_label()->get_global_rect().end().y, scroll->get_global_rect().end().y + 1.0f)
        << "scrolled down, the whole element line shows";
}

TEST_F(StatsPanel, ElementValuesAreListedElementByElementInTheirColours) {
    p->_base_stats.set("elem_res_wind", 0.05);
    p->_base_stats.set("elem_amp_wind", 0.1);
    p->_base_stats.set("elem_amp_fire", 0.2);
    p->_on_inventory_changed();
    // The resistance was set before the amplification, yet the line puts the amplification first,
    // so the order does not come from the stats record. Elements without a value are left out, and
    // shares keep one decimal, 0.05 reading 5.0%.
    EXPECT_EQ(game::character_stats::element_line(*p),
              "元素: [color=#16c0c0]风增幅 10.0%[/color]  [color=#16c0c0]风抗性 5.0%[/color]  "
              "[color=#e0532b]火增幅 20.0%[/color]");
}

}  // namespace
