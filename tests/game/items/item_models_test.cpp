// Every item's model reads as what the item is: no model ships yet, so each is the
// engine's stand-in chosen by its path, and the stand-in must be of the item's sort.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/json.h"
#include "engine/render/stand_in_models.h"

namespace {

using Kind = eng::StandInKind;

eng::Dict equipment() {
    std::ifstream in(std::filesystem::path(GAME_SOURCE_ROOT) / "data" / "equipment.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return eng::json::parse_or_null(text.str()).as_dict();
}

}  // namespace

TEST(ItemModels, EachItemsStandInIsOfTheItemsSort) {
    // The sorts each slot may show.
    const std::map<std::string, std::set<Kind>> by_slot = {
        {"main", {Kind::Weapon, Kind::Bow}},
        {"sub", {Kind::Shield, Kind::Glove}},
        {"ammo", {Kind::Weapon}},
        {"boots", {Kind::Boots}},
        {"hat", {Kind::Hat}},
        {"armor", {Kind::Armor}},
        {"accessory", {Kind::Necklace}},
        {"consume", {Kind::Potion, Kind::Book, Kind::Egg, Kind::Scroll, Kind::Token, Kind::Bag, Kind::Gem, Kind::Lantern}},
        {"build", {Kind::House, Kind::Wall, Kind::Prop}},
    };
    const eng::Dict items = equipment();
    ASSERT_GT(items.size(), 300u);
    std::string broken;
    for (const auto& [id, entry] : items) {
        const eng::Dict e = entry.as_dict();
        const std::string slot = eng::text(e, "slot"), model = eng::text(e, "model");
        const Kind kind = eng::stand_in_kind(model);
        auto allowed = by_slot.find(slot);
        // A prop (crate, barrel, lamp) only stands for a street lamp.
        const bool ok = allowed != by_slot.end() && allowed->second.count(kind) &&
                        (kind != Kind::Prop || model.find("lamp") != std::string::npos);
        if (!ok) broken += id.as_text() + " (" + slot + "): " + model + " is stand-in kind " + std::to_string(int(kind)) + "\n";
    }
    EXPECT_TRUE(broken.empty()) << broken;
    // The sorts that matter most to tell apart.
    EXPECT_EQ(eng::stand_in_kind(eng::text(items.get("potion").as_dict(), "model")), Kind::Potion);
    EXPECT_EQ(eng::stand_in_kind(eng::text(items.get("skill_book_fireball").as_dict(), "model")), Kind::Book);
    EXPECT_EQ(eng::stand_in_kind(eng::text(items.get("lord_manor").as_dict(), "model")), Kind::House);
    EXPECT_EQ(eng::stand_in_kind(eng::text(items.get("wall_stone").as_dict(), "model")), Kind::Wall);
}
