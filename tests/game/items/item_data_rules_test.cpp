// Content rules of the shipped item data: what the catalogue, the sets and the shops
// must hold for the item rules, the player and the other catalogues to work. Each test
// lists every broken rule, one per line.

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "tests/game/items/item_data.h"

namespace {

using namespace item_data;

// Closed list for the form check of the catalogue: an entry with a new slot value is reported
// until the value is added here.
const std::set<std::string> SLOTS = {"main", "sub", "boots", "hat", "armor", "accessory", "ammo", "consume", "build"};

// Keeps the order of the suffixes, so the index of an id is its rank in the ladder. The family and
// set tests compare neighbours by that index.
std::vector<std::string> with_suffixes(const std::string& prefix, const std::vector<std::string>& suffixes) {
    std::vector<std::string> out;
    for (const std::string& s : suffixes) out.push_back(prefix + s);
    return out;
}

// Uses the material names unchanged, so the fourth shield is "shield_golden" although the fourth
// sword is "gold_sword".
std::vector<std::string> material_pieces(const std::string& prefix) { return with_suffixes(prefix, MATERIALS); }

// Swords need their own builder because the material stands in front of the suffix. The order
// stays that of MATERIALS, with "gold_sword" at index 3.
std::vector<std::string> material_swords() {
    std::vector<std::string> out;
    for (const std::string& m : MATERIALS) out.push_back(material_sword(m));
    return out;
}

// ---- hand items ------------------------------------------------------------------------

/// The hand items a player can hold, by weapon kind, and the catalogue slot each kind takes.
struct HandKind {
    const char* kind;
    const char* slot;
    std::vector<std::string> ids;
};

// The order of the kinds matters: the bow range test takes its ids from index 0. An id belongs in
// one kind only, since the id map in the hand item test keeps one kind per id.
std::vector<HandKind> hand_kinds() {
    // The first list is taken by value and extended, so calls can be nested to chain three lists,
    // as the staffs and the material weapons do.
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    return {
        {"BOW", "main", join({"bow", "wood_bow"}, with_suffixes("wood_bow_", COLOURS))},
        {"SWORD", "main", {"sword"}},
        {"SPEAR", "main", {"spear"}},
        {"SHIELD", "sub", join({"shield_round", "shield_rect", "shield_fangtian"}, material_pieces("shield_"))},
        {"ARROWS", "ammo", join({"arrows", "wood_arrow"}, with_suffixes("wood_arrow_", COLOURS))},
        {"STAFF", "main",
         join(join({"staff", "ice_staff"}, with_suffixes("ice_staff_", COLOURS)), with_suffixes("magic_wand_", COLOURS))},
        {"GOLD_SWORD", "main",
         join(join(material_swords(), material_pieces("claymore_")), material_pieces("axe_double_"))},
        {"GLOVE", "sub", join({"glove"}, with_suffixes("mage_glove_", COLOURS))},
        {"HAMMER", "main", {"smith_hammer"}},
    };
}

// Checks both directions: each id in the weapon table must be in the catalogue with the slot of
// its kind, and each catalogue item in a hand slot must be in the weapon table.
TEST(ItemCatalogue, EveryHandItemHasAWeaponKindAndTheKindsSlot) {
    // The map holds pointers into kinds, so that vector must stay alive and unchanged while
    // kind_of is in use.
    std::map<std::string, const HandKind*> kind_of;
    std::vector<HandKind> kinds = hand_kinds();
    for (const HandKind& k : kinds)
        for (const std::string& id : k.ids) kind_of[id] = &k;
    // Bows, shields and arrows give 12 each, staffs 22, material weapons 27, gloves 11, and sword,
    // spear and hammer one each: 99. An id listed twice collapses in the map and lowers the count.
    // The assertion stops the test here, because the checks below mean little against a wrong
    // table.
    ASSERT_EQ(kind_of.size(), 99u) << "the weapon table holds 99 item types";

    Problems p;
    for (const auto& [id, k] : kind_of) {
        if (!files().items.has(id)) p.add(id, " (", k->kind, ") is missing from the catalogue");
        else if (slot_of(id) != k->slot) p.add(id, " has slot \"", slot_of(id), "\", its kind ", k->kind, " needs \"", k->slot, "\"");
    }
    // The reverse pass catches an item that was added to the catalogue with a hand slot but was
    // not given a weapon kind above.
    for (const auto& [key, value] : files().items) {
        std::string slot = eng::text(value.as_dict(), "slot");
        if ((slot == "main" || slot == "sub" || slot == "ammo") && !kind_of.count(key.as_text()))
            p.add(key.as_text(), " has slot \"", slot, "\" but no weapon kind, so no hand can hold it");
    }
    EXPECT_NO_PROBLEMS(p);
}

// ---- the form of every entry -------------------------------------------------------------

bool is_type_id(const std::string& id) {
    // The test for empty is needed because std::all_of is true for an empty range. Explicit
    // character ranges keep the result independent of the locale.
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// Checks one entry at a time and goes on after most problems, so one run shows everything wrong
// with an entry.
TEST(ItemCatalogue, EveryEntryHasANameDescriptionSlotModelAndIcon) {
    Problems p;
    for (const auto& [key, value] : files().items) {
        std::string id = key.as_text();
        eng::Dict e = value.as_dict();
        std::string slot = eng::text(e, "slot");
        if (!is_type_id(id)) p.add(id, ": a type id is lower-case words joined by underscores");
        // The remaining checks read fields of an object. Without the continue, a value of another
        // type would add a string of follow-on problems.
        if (!value.is_dict()) { p.add(id, ": the entry is not an object"); continue; }
        if (eng::text(e, "name").empty()) p.add(id, ": no name");
        std::string desc = eng::text(e, "desc");
        if (desc.empty() || desc.find('\n') != std::string::npos) p.add(id, ": the description is empty or not one line");
        if (!SLOTS.count(slot)) p.add(id, ": slot \"", slot, "\" is none of the slot values");
        // The icon path is derived from the id, so renaming an item means renaming its image too:
        // "potion" needs "asserts/items/potion.png".
        if (eng::text(e, "icon") != "asserts/items/" + id + ".png") p.add(id, ": icon \"", eng::text(e, "icon"), "\"");
        std::string model = eng::text(e, "model");
        // A size below 5 leaves no character in front of ".glb". Testing it first also keeps
        // size() - 4 from wrapping around for a shorter text.
        if (model.size() < 5 || model.substr(model.size() - 4) != ".glb") p.add(id, ": model \"", model, "\" is no model file");
        // Stackable must match the slot in both directions: a stackable sword is reported just as
        // an unstackable potion is.
        bool stacks = slot == "consume" || slot == "ammo" || slot == "build";
        if (eng::flag(e, "stackable") != stacks) p.add(id, ": stackable should be ", stacks ? "true" : "false", " for slot ", slot);
        if (e.has("cooldown") && (slot != "consume" || eng::num(e, "cooldown") < 0)) p.add(id, ": a cooldown belongs to consumables and is never negative");
        // A missing drop chance counts as 1.0 and passes. The condition is written as a negated
        // range so that a NaN would be reported as well.
        double drop = eng::num(e, "drop_chance", 1.0);
        if (!(drop >= 0.0 && drop <= 1.0)) p.add(id, ": drop chance ", drop, " is outside 0..1");

        // Both tables are optional here. The continue statements inside this loop move on to the
        // other table, not to the next item.
        for (const char* table : {"base", "growth"}) {
            const eng::Var* t = e.find(table);
            if (!t) continue;
            if (!t->is_dict()) { p.add(id, ": ", table, " is not an object"); continue; }
            for (const auto& [k, v] : t->as_dict()) {
                // Growth takes numbers only, while base may also hold text and booleans, such as
                // the skill_id of a skill book.
                bool ok = std::string(table) == "growth" ? v.is_num() : (v.is_num() || v.is_text() || v.is_bool());
                if (!ok) p.add(id, ": ", table, ".", k.as_text(), " holds ", v);
            }
        }
        // The material is optional, but once present it needs an albedo. More than three values
        // are accepted, and each of them must still lie in 0..1.
        if (const eng::Var* m = e.find("material")) {
            eng::Array albedo = eng::array_of(m->as_dict(), "albedo");
            bool ok = m->is_dict() && albedo.size() >= 3;
            for (const eng::Var& c : albedo) ok = ok && c.is_num() && c.as_real() >= 0.0 && c.as_real() <= 1.0;
            if (!ok) p.add(id, ": material ", *m, " has no albedo of three colour values in 0..1");
        }
        // Ammo counts as gear although it stacks, so arrows need base stats too.
        bool gear = slot != "consume" && slot != "build";
        if (gear && eng::dict_of(e, "base").empty()) p.add(id, ": equipment without base stats");
    }
    EXPECT_NO_PROBLEMS(p);
}

TEST(ItemCatalogue, BowsShootAtRangeFifteen) {
    // Index 0 is the BOW kind, so that kind has to stay first in hand_kinds(). The ids are copied
    // because the returned vector is gone after this statement.
    const std::vector<std::string> bows = hand_kinds()[0].ids;
    Problems p;
    for (const std::string& id : bows) {
        if (eng::text(item(id), "anim") != "shoot") p.add(id, ": a bow's attack is \"shoot\"");
        // The default of -1 makes a bow without a range fail instead of passing unnoticed.
        if (eng::num(base_of(id), "range", -1) != 15.0) p.add(id, ": range ", base_of(id).get("range"), ", every bow has 15");
        // The key itself is forbidden: a growth range of 0 is reported as well, and a bow without
        // a growth table passes.
        if (!eng::dict_of(item(id), "growth").get("range").is_null()) p.add(id, ": a bow's range does not grow");
    }
    EXPECT_NO_PROBLEMS(p);
}

// ---- families and sets -----------------------------------------------------------------------

struct Family {
    std::string name;
    std::vector<std::string> ids;  ///< rank 0 first
};

// A new material or colour reaches these ladders through MATERIALS and COLOURS. A new family of
// items has to be added to the prefixes here to be covered by the rising-stats test.
std::vector<Family> families() {
    std::vector<Family> out;
    out.push_back({"material swords", material_swords()});
    for (const char* prefix : {"claymore_", "axe_double_", "shield_", "armor_", "helmet_", "boots_"})
        out.push_back({std::string(prefix) + "<material>", material_pieces(prefix)});
    for (const char* prefix : {"cape_", "mage_hat_", "mage_glove_", "mage_necklace_", "mage_boots_", "wood_bow_", "wood_arrow_",
                               "helm_", "top_hat_", "frog_hat_", "trainer_", "ice_staff_", "magic_wand_"})
        out.push_back({std::string(prefix) + "<colour>", with_suffixes(prefix, COLOURS)});
    return out;
}

// Compares each piece with the one a rank below it, which covers the whole ladder. Equal values
// pass here: 3 followed by 3 is accepted, 3 followed by 2.9 is reported. The strict rule for
// chosen stats is in the next test.
TEST(ItemFamilies, EveryStatOfAPieceRisesAlongItsFamily) {
    Problems p;
    for (const Family& f : families()) {
        for (const char* table : {"base", "growth"}) {
            for (size_t r = 1; r < f.ids.size(); ++r) {
                eng::Dict lower = eng::dict_of(item(f.ids[r - 1]), table), higher = eng::dict_of(item(f.ids[r]), table);
                // The key sets must match because the loop below walks the keys of the lower
                // piece, so a stat that only the higher piece has would otherwise go unnoticed.
                if (lower.keys() != higher.keys()) p.add(f.ids[r - 1], " and ", f.ids[r], " have different ", table, " keys");
                for (const auto& [k, v] : lower) {
                    // Text and boolean values have no order and are skipped.
                    if (v.is_num() && eng::num(higher, k) < v.as_real())
                        p.add(f.ids[r], ": ", table, ".", k.as_text(), " ", eng::num(higher, k), " is below ", f.ids[r - 1], "'s ", v);
                }
            }
        }
    }
    EXPECT_NO_PROBLEMS(p);
}

// Unlike the test above, two neighbours with the same value are a broken rule here. Only the stats
// listed in the table are held to it.
TEST(ItemFamilies, TheStatsTheGameNamesRiseStrictly) {
    struct Rule {
        std::vector<std::string> ids;
        const char* stat;
    };
    // Boots appear twice because they must rise in defense and in speed, and each rule checks one
    // stat.
    std::vector<Rule> rules = {
        {material_pieces("armor_"), "defense"},   {material_pieces("shield_"), "defense"},
        {material_pieces("helmet_"), "defense"},  {material_pieces("boots_"), "defense"},
        {material_pieces("boots_"), "speed"},     {with_suffixes("wood_bow_", COLOURS), "attack"},
        {with_suffixes("wood_arrow_", COLOURS), "attack"},
    };
    Problems p;
    for (const Rule& rule : rules)
        for (size_t r = 1; r < rule.ids.size(); ++r)
            if (!(eng::num(base_of(rule.ids[r]), rule.stat) > eng::num(base_of(rule.ids[r - 1]), rule.stat)))
                p.add(rule.ids[r], ": ", rule.stat, " does not rise above ", rule.ids[r - 1], "'s");
    // The two ends of the cape ladder need a visible gap: with 2.0 on the red cape, 2.5 on the
    // gold one is still reported and 2.6 passes.
    if (!(eng::num(base_of("cape_gold"), "defense") > eng::num(base_of("cape_red"), "defense") + 0.5))
        p.add("cape_gold: its defense exceeds cape_red's by no more than 0.5");
    EXPECT_NO_PROBLEMS(p);
}

// The two vectors run in parallel: pieces[i] belongs to set_ids[i], and i is the rank in the
// family.
struct SetFamily {
    std::vector<std::string> set_ids;
    std::vector<std::vector<std::string>> pieces;  ///< per set, in set order
};

// Builds nine sets of seven pieces. The set id keeps the plain material name, so "golden_set"
// holds "gold_sword" next to "shield_golden". The piece order has to match the slot list of the
// warrior row in the ladder order test.
SetFamily warrior_family() {
    SetFamily f;
    for (const std::string& m : MATERIALS) {
        f.set_ids.push_back(m + "_set");
        // One outfit first, the two-handed weapons last.
        f.pieces.push_back({material_sword(m), "shield_" + m, "armor_" + m, "helmet_" + m, "boots_" + m,
                            "claymore_" + m, "axe_double_" + m});
    }
    return f;
}

// The colour stands first in these set ids, as in "red_mage_set", but last in the piece ids. The
// five pieces line up with the mage slots in the ladder order test.
SetFamily mage_family() {
    SetFamily f;
    for (const std::string& c : COLOURS) {
        f.set_ids.push_back(c + "_mage_set");
        f.pieces.push_back({"cape_" + c, "mage_hat_" + c, "mage_glove_" + c, "mage_necklace_" + c, "mage_boots_" + c});
    }
    return f;
}

// Here the colour stands in the middle of the set id, as in "bow_red_set", with a bow and its
// arrow as the two pieces.
SetFamily bow_family() {
    SetFamily f;
    for (const std::string& c : COLOURS) {
        f.set_ids.push_back("bow_" + c + "_set");
        f.pieces.push_back({"wood_bow_" + c, "wood_arrow_" + c});
    }
    return f;
}

eng::Dict set_entry(const std::string& id) { return files().sets.get(id).as_dict(); }
// A tier is stored under the number of pieces it needs, so n = 3 reads "bonus_3".
eng::Dict tier(const std::string& set_id, int n) { return eng::dict_of(set_entry(set_id), "bonus_" + std::to_string(n)); }
// Set tiers keep their stats under "base", the same key that items use.
eng::Dict tier_stats(const std::string& set_id, int n) { return eng::dict_of(tier(set_id, n), "base"); }
eng::Array tier_skills(const std::string& set_id, int n) { return eng::array_of(tier(set_id, n), "skills"); }

// Collects the tiers a set really has, so a test can reject an extra tier as well as a missing
// one.
std::vector<int> tier_numbers(const std::string& set_id) {
    std::vector<int> out;
    // Calling rfind with position 0 is a prefix test, and 6 is the length of "bonus_". The rest of
    // the key must begin with a number, since std::stol throws when it finds none.
    for (const auto& [k, v] : set_entry(set_id))
        if (k.as_text().rfind("bonus_", 0) == 0) out.push_back(int(std::stol(k.as_text().substr(6))));
    // Sorting makes the result comparable with a list such as {2, 3, 4, 5}, whatever the order of
    // the keys in the file.
    std::sort(out.begin(), out.end());
    return out;
}

// Membership is written twice, in the piece list of the set and in the "set" field of the item.
// This test holds both sides equal: the first loop goes from sets to items and fills listed_by,
// and the second goes from items back to sets.
TEST(ItemSets, EveryPieceNamesItsSetAndEverySetsPiecesExist) {
    Problems p;
    std::map<std::string, std::string> listed_by;
    for (const auto& [key, value] : files().sets) {
        std::string set_id = key.as_text();
        // The size is tested first so that size() - 4 cannot wrap around, and so that at least one
        // character stands before the suffix.
        if (set_id.size() < 5 || set_id.substr(set_id.size() - 4) != "_set") p.add(set_id, ": a set id ends in \"_set\"");
        for (const eng::Var& piece : eng::array_of(value.as_dict(), "pieces")) {
            std::string id = piece.as_text();
            if (!files().items.has(id)) p.add(set_id, " lists ", id, ", which the catalogue lacks");
            else if (eng::text(item(id), "set") != set_id) p.add(id, " is listed by ", set_id, " but names set \"", eng::text(item(id), "set"), "\"");
            // A piece may belong to one set and appear in it once. A repeat inside the same set is
            // reported too, with the same set named twice.
            if (listed_by.count(id)) p.add(id, " is listed by both ", listed_by[id], " and ", set_id);
            listed_by[id] = set_id;
        }
    }
    for (const auto& [key, value] : files().items) {
        std::string set_id = eng::text(value.as_dict(), "set");
        // For an item that no set lists, operator[] adds an empty text, which differs from the set
        // id and so leads to a report. This has to run after the loop above has filled the map.
        if (!set_id.empty() && listed_by[key.as_text()] != set_id) p.add(key.as_text(), " names set ", set_id, ", which does not list it");
    }
    // The plain starter items look like members of the families but must not count towards a set
    // bonus.
    for (const char* plain : {"sword", "boots", "wood_bow", "wood_arrow"})
        if (!eng::text(item(plain), "set").empty()) p.add(plain, " belongs to no set");
    EXPECT_NO_PROBLEMS(p);
}

// Compares the pieces of each set by position, then their slots, and last the order of the sets
// across the whole file.
TEST(ItemSets, TheThreeFamiliesHoldTheirSetsInLadderOrder) {
    struct Expect {
        const char* family;
        SetFamily sets;
        // Slots by piece position, shared by all sets of the family.
        std::vector<std::string> slots;
    };
    std::vector<Expect> expected = {
        {"warrior", warrior_family(), {"main", "sub", "armor", "hat", "boots", "main", "main"}},
        {"mage", mage_family(), {"armor", "hat", "sub", "accessory", "boots"}},
        {"bow", bow_family(), {"main", "ammo"}},
    };
    Problems p;
    std::vector<std::string> file_order, family_order;
    // The order in which the set file is walked is recorded here, to be compared as a whole after
    // the families have been gone through.
    for (const auto& [key, value] : files().sets) file_order.push_back(key.as_text());
    for (const Expect& e : expected) {
        for (size_t i = 0; i < e.sets.set_ids.size(); ++i) {
            const std::string& set_id = e.sets.set_ids[i];
            family_order.push_back(set_id);
            std::vector<std::string> pieces;
            for (const eng::Var& v : eng::array_of(set_entry(set_id), "pieces")) pieces.push_back(v.as_text());
            // The whole list is compared, so a swapped, missing or extra piece is reported. The
            // message names just the first expected piece to stay short.
            if (pieces != e.sets.pieces[i]) p.add(set_id, " (", e.family, "): pieces are not ", e.sets.pieces[i].front(), " … in set order");
            // Both bounds are needed, since the file may list more or fewer pieces than the family
            // has slots. Such a difference has already been reported above.
            for (size_t k = 0; k < pieces.size() && k < e.slots.size(); ++k)
                if (slot_of(pieces[k]) != e.slots[k]) p.add(pieces[k], ": slot ", slot_of(pieces[k]), ", the ", e.family, " family needs ", e.slots[k]);
            if (eng::text(set_entry(set_id), "name").empty()) p.add(set_id, ": no name");
        }
    }
    // Nine warrior, ten mage and ten bow sets make 29. Because this compares sequences, a further
    // set, a missing one and a reordering all show up here.
    if (file_order != family_order) p.add("the set file holds other sets, or these 29 in another order than warrior, mage, bow");
    if (eng::text(set_entry("golden_set"), "name") != "【黄金套装】") p.add("golden_set is named ", set_entry("golden_set").get("name"));
    EXPECT_NO_PROBLEMS(p);
}

TEST(ItemSets, EveryTierHasADescriptionAndKnownStatKeys) {
    // The plain stat names a tier may use. Elemental resistance and amplification keys are
    // accepted by their prefix below, so a new element needs no change here.
    const std::set<std::string> stat_keys = {"hp_regen", "mana_regen", "speed", "attack_speed", "thorns_resist",
                                             "hp_pct", "defense_pct", "magic_resist_pct", "attack_pct"};
    Problems p;
    for (const auto& [key, value] : files().sets) {
        std::string set_id = key.as_text();
        for (int n : tier_numbers(set_id)) {
            std::string desc = eng::text(tier(set_id, n), "desc");
            if (desc.empty() || desc.find('\n') != std::string::npos) p.add(set_id, " tier ", n, ": the description is empty or not one line");
            for (const auto& [k, v] : tier_stats(set_id, n)) {
                std::string stat = k.as_text();
                if (!stat_keys.count(stat) && stat.rfind("elem_res_", 0) != 0 && stat.rfind("elem_amp_", 0) != 0)
                    p.add(set_id, " tier ", n, ": unknown stat key ", stat);
                // Zero is refused as well: a tier that does not give a stat has to leave the key
                // out.
                if (!v.is_num() || v.as_real() <= 0) p.add(set_id, " tier ", n, ": ", stat, " is ", v, ", a bonus is above 0");
            }
        }
    }
    EXPECT_NO_PROBLEMS(p);
}

// Turns an array into plain strings so that it can be compared with an expected list in one step,
// including its length and order.
std::vector<std::string> texts(const eng::Array& a) {
    std::vector<std::string> out;
    for (const eng::Var& v : a) out.push_back(v.as_text());
    return out;
}

// Checks a fixed tier layout for each warrior set, then compares the set with the one before it.
// Low ranks carry the larger tier 2 and tier 4 bonuses, which shrink towards diamond.
TEST(ItemSets, WarriorTiersGiveTheirSkillsAndShrinkAlongTheFamily) {
    // Both lists are indexed by the rank in MATERIALS. An empty text means that the tier gives no
    // skill: wood, bronze and silver have none at tier 3, and golden, at index 3, is the first
    // with one.
    const std::vector<std::string> tier3 = {"", "", "", "full_armament", "sneak", "silence", "bloodlust", "berserk", "invincible"};
    const std::vector<std::string> tier5 = {"coat_poison", "thorns_aura", "arc_slash", "triple_slash", "swift_feet",
                                            "mana_aura", "life_aura", "backstab", "execute"};
    SetFamily f = warrior_family();
    Problems p;
    for (size_t r = 0; r < f.set_ids.size(); ++r) {
        const std::string& s = f.set_ids[r];
        if (tier_numbers(s) != std::vector<int>{2, 3, 4, 5}) p.add(s, ": tiers are not exactly 2, 3, 4 and 5");
        // The full list is compared, so an additional skill is a problem just as a missing one is.
        // An empty list demands that the tier grants none.
        auto skills_are = [&](int n, std::vector<std::string> want) {
            if (texts(tier_skills(s, n)) != want) p.add(s, " tier ", n, ": skills ", tier_skills(s, n));
        };
        skills_are(2, {});
        // The empty marker has to become an empty list, since a list holding one empty text would
        // not equal it.
        skills_are(3, tier3[r].empty() ? std::vector<std::string>{} : std::vector<std::string>{tier3[r]});
        skills_are(4, {});
        skills_are(5, {tier5[r]});
        // Tier 5 is left out, so it may consist of its skill alone.
        for (int n : {2, 3, 4})
            if (tier_stats(s, n).empty()) p.add(s, " tier ", n, " gives no stats");
        if (!(eng::num(tier_stats(s, 2), "hp_regen") > 0)) p.add(s, ": tier 2 gives no hp_regen");
        eng::Dict t4 = tier_stats(s, 4);
        if (!t4.has("hp_pct") && !t4.has("defense_pct") && !t4.has("magic_resist_pct")) p.add(s, ": tier 4 gives no percentage of hp, defense or magic resistance");
        // Wood has no lower rank to compare with. The checks above still apply to it.
        if (r == 0) continue;
        const std::string& prev = f.set_ids[r - 1];
        // The fall must be strict at each step. With the fixed values of the next test, hp_regen
        // starts at 5.5 for wood and reaches 4.0 at golden, so bronze and silver must lie between
        // them in falling order.
        if (!(eng::num(tier_stats(s, 2), "hp_regen") < eng::num(tier_stats(prev, 2), "hp_regen"))) p.add(s, ": tier-2 hp_regen does not fall below ", prev, "'s");
        if (!(eng::num(t4, "hp_pct") < eng::num(tier_stats(prev, 4), "hp_pct"))) p.add(s, ": tier-4 hp_pct does not fall below ", prev, "'s");
        // Tier 3 is not compared and may grow along the ladder. In tiers 2 and 4 a shared stat may
        // stay equal, and a stat that the previous set lacks is accepted.
        for (int n : {2, 4})
            for (const auto& [k, v] : tier_stats(s, n)) {
                const eng::Var* before = tier_stats(prev, n).find(k);
                if (before && v.as_real() > before->as_real()) p.add(s, " tier ", n, ": ", k, " ", v, " grows beyond ", prev, "'s ", *before);
            }
    }
    EXPECT_NO_PROBLEMS(p);
}

// Pins exact numbers for a few sets, then asks for other stats only to be above zero, which leaves
// room to tune them.
TEST(ItemSets, TheWoodGoldenAndDiamondSetsHoldTheirFixedValues) {
    struct Value {
        const char* set;
        int tier;
        const char* stat;
        double value;  ///< 0: the tier must not give the stat
    };
    // A row with 0 states that the stat is absent, so "wood_set" tier 2 must not contain
    // thorns_resist, while tier 3 must give 0.2 of it.
    const Value values[] = {
        {"wood_set", 2, "hp_regen", 5.5},      {"wood_set", 2, "mana_regen", 4.0}, {"wood_set", 2, "elem_res_wind", 0.06},
        {"wood_set", 2, "thorns_resist", 0},   {"wood_set", 3, "hp_regen", 2.0},   {"wood_set", 3, "mana_regen", 1.6},
        {"wood_set", 3, "thorns_resist", 0.2}, {"wood_set", 4, "elem_res_wind", 0.06}, {"wood_set", 4, "hp_regen", 0},
        {"wood_set", 4, "mana_regen", 0},      {"wood_set", 4, "thorns_resist", 0}, {"golden_set", 2, "hp_regen", 4.0},
        {"golden_set", 3, "hp_regen", 0},
    };
    Problems p;
    for (const Value& v : values) {
        const eng::Var* got = tier_stats(v.set, v.tier).find(v.stat);
        if (v.value == 0 && got) p.add(v.set, " tier ", v.tier, " gives ", v.stat, " ", *got, ", it must give none");
        // The pointer is tested before it is read, so a missing stat is reported and printed as an
        // empty value. The small tolerance allows for rounding of decimal fractions.
        if (v.value != 0 && (!got || std::abs(got->as_real() - v.value) > 1e-9))
            p.add(v.set, " tier ", v.tier, ": ", v.stat, " is ", got ? *got : eng::Var(), ", not ", v.value);
    }
    for (const char* above_zero : {"speed", "attack_speed"})
        if (!(eng::num(tier_stats("wood_set", 2), above_zero) > 0)) p.add("wood_set tier 2 gives no ", above_zero);
    for (const char* above_zero : {"hp_regen", "mana_regen", "speed", "attack_speed"})
        if (!(eng::num(tier_stats("golden_set", 2), above_zero) > 0)) p.add("golden_set tier 2 gives no ", above_zero);
    // Only the sum of the two tiers is fixed, so speed can move between them. The tolerance is
    // needed because sums of decimals are not exact in binary: 0.1 + 0.2 does not equal 0.3.
    double speed = eng::num(tier_stats("golden_set", 2), "speed") + eng::num(tier_stats("golden_set", 3), "speed");
    if (std::abs(speed - 0.7) > 1e-9) p.add("golden_set tiers 2 and 3 give speed ", speed, ", not 0.7");
    for (const char* pct : {"defense_pct", "hp_pct", "attack_pct"}) {
        double sum = 0;
        // One of the three tiers is enough to supply each percentage, since their values are added
        // up.
        for (int n : {2, 3, 4}) sum += eng::num(tier_stats("diamond_set", n), pct);
        if (!(sum > 0)) p.add("diamond_set tiers 2 to 4 give no ", pct);
    }
    EXPECT_NO_PROBLEMS(p);
}

TEST(ItemSets, MageAndBowSetsGiveTheirBonusesAndSkills) {
    // Indexed by rank in COLOURS, so the order must follow that list: red first, gold last.
    const std::vector<std::string> bow_skills = {"bow_red_burst", "bow_orange_rain", "bow_yellow_flash", "bow_green_poison",
                                                 "bow_blue_ice", "bow_pink_cupid", "bow_purple_weaken", "bow_black_hole",
                                                 "bow_silver_pierce", "bow_gold_holy"};
    Problems p;
    for (const std::string& s : mage_family().set_ids) {
        if (tier_numbers(s) != std::vector<int>{2, 3, 4, 5}) p.add(s, ": tiers are not 2, 3, 4 and 5");
        for (const char* stat : {"hp_regen", "mana_regen"})
            if (!(eng::num(tier_stats(s, 2), stat) > 0)) p.add(s, ": tier 2 gives no ", stat);
        // Adds up the stats of all tiers, because a stat of the full outfit may come from any of
        // them.
        std::map<std::string, double> whole;
        for (int n : tier_numbers(s))
            for (const auto& [k, v] : tier_stats(s, n)) whole[k.as_text()] += v.as_real();
        // A stat that no tier gives is created as 0 by operator[] and therefore fails the test.
        for (const char* stat : {"hp_regen", "mana_regen", "speed", "attack_speed"})
            if (!(whole[stat] > 0)) p.add(s, ": all five pieces give no ", stat);
        // Fixes the number of skills but not which ones, unlike the warrior and bow checks.
        if (tier_skills(s, 3).size() != 1 || tier_skills(s, 5).size() != 1) p.add(s, ": tiers 3 and 5 give one skill each");
    }
    SetFamily bows = bow_family();
    for (size_t r = 0; r < bows.set_ids.size(); ++r) {
        const std::string& s = bows.set_ids[r];
        if (tier_numbers(s) != std::vector<int>{2}) p.add(s, ": a bow set has only tier 2");
        // Comparing with a list of one also rejects a bow set that grants a second skill.
        if (texts(tier_skills(s, 2)) != std::vector<std::string>{bow_skills[r]}) p.add(s, ": tier 2 skills ", tier_skills(s, 2), ", not ", bow_skills[r]);
    }
    EXPECT_NO_PROBLEMS(p);
}

// ---- skills ------------------------------------------------------------------------------

/// The skill table, when this checkout has one (it is written beside the item data).
const eng::Dict* skill_table() {
    // Built once, on the first call, and kept for the whole run, so the returned pointer stays
    // valid. It does not go through read_object, because that would fail the test when the file is
    // absent.
    static const eng::Dict table = [] {
        eng::json::ParseResult parsed = eng::json::parse(read_bytes(source_path("data/skills.json")));
        return parsed.ok ? parsed.value.as_dict() : eng::Dict();
    }();
    // An empty table turns into a null pointer, which the caller must test before use.
    return table.empty() ? nullptr : &table;
}

// Books are recognised by their id prefix alone. Their slot is left for the test to check.
std::vector<std::string> book_ids() {
    std::vector<std::string> out;
    for (const auto& [key, value] : files().items)
        if (key.as_text().rfind("skill_book_", 0) == 0) out.push_back(key.as_text());
    return out;
}

TEST(ItemSkillBooks, EveryBookTeachesTheSkillItIsNamedAfter) {
    Problems p;
    size_t never = 0, rare = 0, dropping = 0;
    for (const std::string& id : book_ids()) {
        std::string skill = eng::text(base_of(id), "skill_id");
        // "skill_book_" has 11 characters, so "skill_book_taiji" must teach "taiji".
        if (skill != id.substr(11)) p.add(id, ": base.skill_id is \"", skill, "\", not \"", id.substr(11), "\"");
        if (slot_of(id) != "consume") p.add(id, ": a skill book is a consumable");
        // A book without a drop chance counts as 1.0 and so falls into the dropping group. The
        // group for rare books takes exactly 0.01; 0.02 counts as dropping.
        double drop = eng::num(item(id), "drop_chance", 1.0);
        (drop == 0 ? never : drop == 0.01 ? rare : dropping) += 1;
    }
    for (const char* skill : {"ice_wall", "god_hand", "fenshen", "taiji", "taiji_yin", "sunder", "attack_high",
                              "meat_shield_high", "lightning_chain", "bow_red_burst", "bow_gold_holy"})
        if (!files().items.has(std::string("skill_book_") + skill)) p.add("no skill book teaches ", skill);
    if (eng::text(item("skill_book_lightning_chain"), "name") != "闪电链技能书") p.add("skill_book_lightning_chain is not named 闪电链技能书");
    // Books that drop must outnumber the two other groups together: with 3 that never drop and 2
    // rare ones, at least 6 are needed. Both small groups must have a member.
    if (never == 0 || rare == 0 || dropping <= never + rare)
        p.add("books: ", dropping, " drop, ", never, " never drop, ", rare, " drop at 0.01; most drop, a few never, one at 0.01");
    EXPECT_NO_PROBLEMS(p);
}

// Follows each place that grants a skill, namely books, the "skills" list of items and the set
// tiers, and looks the id up in the skill table. It also holds the texts shown to players to the
// skill names of that table.
TEST(ItemSkillBooks, EverySkillThatBooksSetsAndItemsGrantIsInTheSkillTable) {
    const eng::Dict* skills = skill_table();
    // The checks cannot run without a table, so the test is marked as skipped and not as passed.
    if (!skills) GTEST_SKIP() << "this checkout has no data/skills.json";
    Problems p;
    auto skill_name = [&](const eng::Var& id) { return eng::text(skills->get(id).as_dict(), "name"); };
    for (const std::string& id : book_ids()) {
        // A book is named after its skill with "技能书" added, so renaming a skill in the table means
        // renaming its book as well.
        eng::Var skill = base_of(id).get("skill_id");
        if (!skills->has(skill)) p.add(id, " teaches ", skill, ", which the skill table lacks");
        else if (eng::text(item(id), "name") != skill_name(skill) + "技能书")
            p.add(id, " is named ", item(id).get("name"), " but teaches ", skill_name(skill));
    }
    for (const auto& [key, value] : files().items)
        for (const eng::Var& s : eng::array_of(value.as_dict(), "skills"))
            if (!skills->has(s)) p.add(key.as_text(), " grants ", s, ", which the skill table lacks");
    for (const auto& [key, value] : files().sets)
        for (int n : tier_numbers(key.as_text()))
            for (const eng::Var& s : tier_skills(key.as_text(), n)) {
                // The description has to quote the skill name in corner brackets. The name without
                // them is not enough.
                if (!skills->has(s)) p.add(key.as_text(), " tier ", n, " grants ", s, ", which the skill table lacks");
                else if (eng::text(tier(key.as_text(), n), "desc").find("「" + skill_name(s) + "」") == std::string::npos)
                    p.add(key.as_text(), " tier ", n, ": the description does not name 「", skill_name(s), "」");
            }
    for (const std::string& s : bow_family().set_ids) {
        for (const eng::Var& skill : tier_skills(s, 2)) {
            eng::Dict e = skills->get(skill).as_dict();
            // Both flags are required on each skill of a bow set, so one that lacks either of them
            // is reported.
            if (!eng::flag_true_only(e, "passive") || !eng::flag_true_only(e, "arrow_only"))
                p.add(skill, " (", s, "): a bow-set skill is passive and arrow-only");
        }
    }
    EXPECT_NO_PROBLEMS(p);
}

// ---- shops and prices -----------------------------------------------------------------------

/// The level-1 value of an item by the catalogue's price rule.
int64_t base_price(const std::string& id) {
    // Price per point of each base stat. For attack 5 and hp 10 the price is 20 + 5 × 8 + 10 × 1.5
    // = 75. Growth is not read, because the price is for level 1.
    static const std::map<std::string, double> weights = {
        {"attack", 8.0},      {"defense", 8.0},    {"magic_attack", 8.0}, {"magic_resist", 6.0},  {"hp", 1.5},
        {"mana", 1.2},        {"mana_regen", 100}, {"hp_regen", 100},     {"melee_range", 30},    {"range", 4.0},
        {"speed", 60},        {"lifesteal", 300},  {"thorns", 200},       {"crit", 400},          {"crit_damage", 200},
        {"crit_resist", 300}, {"crit_reduce", 200}, {"attack_speed", 200}, {"heal", 2.0},         {"mana_restore", 2.0},
        {"capacity_bonus", 50},
    };
    // An unknown item and a building have no value, so they also recycle for 0.
    if (!files().items.has(id) || slot_of(id) == "build") return 0;
    double price = 20.0;
    for (const auto& [k, v] : base_of(id)) {
        auto w = weights.find(k.as_text());
        // Keys without a weight add nothing, and text values are skipped because they cannot be
        // multiplied.
        if (w != weights.end() && !v.is_text()) price += v.as_real() * w->second;
    }
    // The surcharge is paid once, however many skills the item has: the 75 above becomes 195.
    if (!eng::array_of(item(id), "skills").empty()) price += 120.0;
    // This has to come after the sums, so that it scales the basic 20 and the skill surcharge too.
    // Ammo with attack 3 is worth (20 + 24) × 0.05 = 2.2, which rounds to 2.
    if (slot_of(id) == "ammo") price *= 0.05;
    // Cheap items, ammo above all, could round to 0, so the price is held at 1 or more.
    return std::max<int64_t>(1, int64_t(std::round(price)));
}

/// What a shop pays for one level-1 item of a type.
int64_t recycle_price(const eng::Dict& shop, const std::string& id) {
    // Consumables have a separate rate with a lower default, 0.25 against 0.5.
    bool consume = slot_of(id) == "consume";
    // The clamp keeps a shop from paying more than the base price or a negative amount, whatever
    // rate its entry holds.
    double rate = std::clamp(eng::num(shop, consume ? "consume_recycle_rate" : "recycle_rate", consume ? 0.25 : 0.5), 0.0, 1.0);
    // Rounds down, in favour of the shop: a base price of 75 at rate 0.5 pays 37, and a base price
    // of 1 pays nothing.
    return std::max<int64_t>(0, int64_t(std::floor(double(base_price(id)) * rate)));
}

// Compares each good with what every shop pays for it, including the one that sells it, so that no
// round trip between two shops earns gold or breaks even.
TEST(ItemShops, NoGoodSellsBackForWhatItCost) {
    Problems p;
    for (const auto& [giver, shop] : files().shops) {
        eng::Array goods = eng::array_of(shop.as_dict(), "goods");
        if (goods.empty()) p.add(giver.as_text(), ": a shop sells at least one good");
        for (int64_t i = 0; i < goods.size(); ++i) {
            eng::Dict g = goods[i].as_dict();
            std::string type = eng::text(g, "type");
            // The price is for the whole bundle, and a missing count means one item.
            int64_t price = eng::whole(g, "price"), count = eng::whole(g, "count", 1);
            // An unknown type would have a recycle price of 0 and pass the comparison below, so it
            // is reported here and skipped.
            if (!files().items.has(type)) { p.add(giver.as_text(), " good ", i, ": ", type, " is not in the catalogue"); continue; }
            if (price <= 0 || count < 1) p.add(giver.as_text(), " good ", i, ": price ", price, " and count ", count);
            for (const auto& [other, other_shop] : files().shops) {
                // The price of one item is rounded down before it is multiplied. A bundle of 1000
                // arrows at 1 gold each brings back 1000, which is below the 2000 it costs at the
                // hunter.
                int64_t back = count * recycle_price(other_shop.as_dict(), type);
                if (price <= back)
                    p.add(giver.as_text(), " sells ", count, " ", type, " for ", price, " and ", other.as_text(), " buys them back for ", back);
            }
        }
    }
    // Without this check, an empty shop file would pass, as the loops above would have nothing to
    // look at.
    if (files().shops.size() < 2) p.add("the game has at least two shops");
    EXPECT_NO_PROBLEMS(p);
}

TEST(ItemShops, TheShopsTheGameNamesSellTheirGoods) {
    // One expected good. Only the price has a wildcard: a limit of 0 is compared like any other
    // value.
    struct Good {
        const char* type;
        int64_t price;  ///< 0: any price
        int64_t count;
        int64_t limit;
    };
    struct Shop {
        const char* giver;
        const char* title;   ///< empty: any
        const char* unlock;  ///< the quest that opens it
        std::vector<Good> goods;
        // When false, the listed goods must still come first and in this order, but the shop may
        // sell more after them.
        bool exactly;  ///< no further goods
    };
    // Goods are matched by position, not by type, which lets the hunter sell arrows twice: in tens
    // and as a bundle of 1000 for 2000.
    const Shop shops[] = {
        {"hunter", "老猎人的小摊", "hunter_mushnub_boss",
         {{"potion", 0, 1, 0}, {"potion_blue", 0, 1, 0}, {"arrows", 0, 10, 0}, {"pet_egg", 5000, 1, 10}, {"arrows", 2000, 1000, 0}},
         true},
        {"blacksmith", "", "", {{"sword", 0, 1, 0}}, false},
        {"pet_keeper", "", "",
         {{"pet_storage_scroll", 0, 1, 2}, {"potion", 0, 1, 0}, {"pet_revive_potion", 0, 1, 0}, {"pet_slot_scroll", 0, 1, 2}},
         true},
        {"green_city_lord", "", "", {{"return_scroll", 0, 1, 0}, {"random_teleport_scroll", 0, 1, 0}, {"backpack", 0, 1, 0}}, false},
    };
    Problems p;
    for (const Shop& s : shops) {
        eng::Dict shop = files().shops.get(s.giver).as_dict();
        if (shop.empty()) { p.add(s.giver, " has no shop"); continue; }
        // An empty title is a wildcard. The quest on the next line has none, so a shop listed with
        // an empty quest must not name one.
        if (*s.title && eng::text(shop, "title") != s.title) p.add(s.giver, ": title ", shop.get("title"));
        if (eng::text(shop, "unlock_quest") != s.unlock) p.add(s.giver, ": opens with quest \"", eng::text(shop, "unlock_quest"), "\"");
        eng::Array goods = eng::array_of(shop, "goods");
        if (s.exactly ? goods.size() != int64_t(s.goods.size()) : goods.size() < int64_t(s.goods.size()))
            p.add(s.giver, ": ", goods.size(), " goods");
        // Stops at the shorter list, since a wrong number of goods has already been reported
        // above.
        for (size_t i = 0; i < s.goods.size() && int64_t(i) < goods.size(); ++i) {
            eng::Dict g = goods[int64_t(i)].as_dict();
            const Good& want = s.goods[i];
            if (eng::text(g, "type") != want.type || (want.price && eng::whole(g, "price") != want.price) ||
                eng::whole(g, "count", 1) != want.count || eng::whole(g, "buy_limit") != want.limit)
                p.add(s.giver, " good ", i, " is ", goods[int64_t(i)], ", not ", want.type, " ×", want.count, " limit ", want.limit);
        }
    }
    eng::Dict hunter = files().shops.get("hunter").as_dict();
    // The default matches the one in recycle_price, so the hunter may leave the rate out.
    if (eng::num(hunter, "recycle_rate", 0.5) != 0.5) p.add("hunter: recycle rate ", hunter.get("recycle_rate"));
    // At rate 0.5, rounding down gives 1 only for a base price of 2 or 3. A change to the stats of
    // the arrow or to the ammo factor can therefore break this rule.
    if (recycle_price(hunter, "arrows") != 1) p.add("hunter: pays ", recycle_price(hunter, "arrows"), " gold per arrow, not 1");
    int64_t potion_back = recycle_price(hunter, "potion");
    // Reads the first good because the table above puts the potion there. Moving the potion in the
    // hunter's list means changing this index too.
    if (potion_back <= 0 || potion_back >= eng::whole(eng::array_of(hunter, "goods")[0].as_dict(), "price"))
        p.add("hunter: a potion recycles for ", potion_back, ", above 0 and below its price");
    EXPECT_NO_PROBLEMS(p);
}

// ---- ids the game names -------------------------------------------------------------------------

TEST(ItemCatalogue, EveryItemTheGameNamesExistsInItsSlot) {
    // Pairs of item id and expected slot. An item that the game refers to by id belongs here, so
    // that a rename or removal in the catalogue is noticed.
    std::vector<std::pair<std::string, std::string>> named = {
        // the heroes' and the player's own defaults
        {"sword", "main"}, {"wood_sword", "main"}, {"bow", "main"}, {"arrows", "ammo"}, {"spear", "main"},
        {"staff", "main"}, {"glove", "sub"}, {"shield_round", "sub"}, {"hat", "hat"}, {"boots", "boots"},
        {"armor_leather", "armor"}, {"armor_golden", "armor"}, {"helmet_golden", "hat"}, {"necklace", "accessory"},
        {"necklace_wisdom", "accessory"}, {"gold_sword", "main"}, {"shield_golden", "sub"}, {"ruby_sword", "main"},
        // everything the backpack can use
        {"potion", "consume"}, {"potion_blue", "consume"}, {"potion_exp", "consume"}, {"backpack", "consume"},
        {"pet_egg", "consume"}, {"slime_egg", "consume"}, {"slime_egg_gold", "consume"}, {"platformer_egg", "consume"},
        {"pet_slot_scroll", "consume"}, {"pet_storage_scroll", "consume"}, {"battle_slot_token_2", "consume"},
        {"battle_slot_token_3", "consume"}, {"pet_revive_potion", "consume"}, {"npc_revive_scene", "consume"},
        {"npc_revive_all", "consume"}, {"return_scroll", "consume"}, {"random_teleport_scroll", "consume"},
        {"skill_slot_unlock_scroll", "consume"}, {"passive_slot_scroll", "consume"}, {"soul_crystal_lamp", "consume"},
        {"moon_shard", "consume"}, {"rune_stone", "consume"}, {"socket_stone", "consume"}, {"rainbow_gem", "consume"},
        // the town's buildings
        {"lord_manor", "build"}, {"wall_stone", "build"}, {"wall_wood", "build"}, {"gate_stone", "build"},
        {"house_small", "build"}, {"house_medium", "build"}, {"house_large", "build"}, {"lamp_post", "build"},
    };
    // The hats and trainers are added by family, since writing out ten colours of each would hide
    // the single items above.
    for (const char* prefix : {"helm_", "top_hat_", "frog_hat_"})
        for (const std::string& id : with_suffixes(prefix, COLOURS)) named.push_back({id, "hat"});
    for (const std::string& id : with_suffixes("trainer_", COLOURS)) named.push_back({id, "boots"});
    Problems p;
    for (const auto& [id, slot] : named) {
        if (!files().items.has(id)) p.add(id, " is missing from the catalogue");
        else if (slot_of(id) != slot) p.add(id, ": slot ", slot_of(id), ", not ", slot);
    }
    // The starting items of the heroes come from their own catalogue, so these are checked against
    // the item file without an expected slot.
    for (const auto& [hero, entry] : files().heroes)
        for (const eng::Var& it : eng::array_of(entry.as_dict(), "items"))
            if (!files().items.has(eng::text(it.as_dict(), "type")))
                p.add("hero ", hero, " starts with ", eng::text(it.as_dict(), "type"), ", which the catalogue lacks");
    EXPECT_NO_PROBLEMS(p);
}

// Checks single values by name. A fixed value must match, while a null one only asks for a number
// above 0, so that balancing stays free.
TEST(ItemCatalogue, UsableItemsCarryTheValuesTheirUseReads) {
    struct Value {
        const char* id;
        const char* key;  ///< a base key, or "cooldown" / "drop_chance" / "name" of the entry
        eng::Var value;   ///< null: any value above 0
    };
    const Value values[] = {
        {"potion", "name", "红药水"},          {"potion", "heal", nullptr},
        {"potion_blue", "name", "蓝药水"},     {"potion_blue", "mana_restore", nullptr},
        {"potion_exp", "exp", 5000},           {"potion_exp", "cooldown", 1.0},
        {"potion", "cooldown", 3.0},           {"potion_blue", "cooldown", 3.0},
        {"slime_egg_gold", "pet_type", "slime"}, {"slime_egg_gold", "aptitude", 100},
        {"slime_egg", "pet_type", "slime"},    {"platformer_egg", "pet_type", "platformer"},
        {"npc_revive_scene", "cooldown", nullptr}, {"npc_revive_all", "cooldown", nullptr},
        {"backpack", "capacity_bonus", nullptr}, {"soul_crystal_lamp", "char_swap", nullptr},
        {"moon_shard", "drop_chance", 0.06},   {"rune_stone", "drop_chance", 0.06},
        {"socket_stone", "drop_chance", 0.06}, {"rainbow_gem", "drop_chance", 0.06},
        {"ruby_sword", "name", "红宝石剑"},
    };
    Problems p;
    for (const Value& v : values) {
        eng::Dict e = item(v.id);
        std::string key = v.key;
        // These three keys lie on the entry itself, and any other key is looked up in its base
        // table. A row with another entry-level key would need to be added to this condition.
        eng::Var got = (key == "cooldown" || key == "drop_chance" || key == "name") ? e.get(key) : base_of(v.id).get(key);
        // A missing value is not a number, so it fails the open case as well.
        bool ok = v.value.is_null() ? got.is_num() && got.as_real() > 0 : got == v.value;
        // The text is wrapped in a Var because both branches of the conditional must have one
        // type.
        if (!ok) p.add(v.id, ": ", key, " is ", got, ", not ", v.value.is_null() ? eng::Var("above 0") : v.value);
    }
    // The other eggs in the table name their pet. The plain egg must leave the key out altogether.
    if (base_of("pet_egg").has("pet_type")) p.add("pet_egg: a plain egg hatches a random pet");
    EXPECT_NO_PROBLEMS(p);
}

TEST(ItemCatalogue, EveryBossMayDropTheFourForgeMaterials) {
    // Read here directly because files() does not hold the character types and no other test in
    // this group needs them.
    const eng::Dict types = eng::dict_of(read_object("data/npc_types.json"), "types");
    Problems p;
    int bosses = 0;
    for (const auto& [id, entry] : types) {
        // Bosses are recognised by the ending of their id alone, so a boss type with another
        // ending is not covered.
        if (!id.as_text().ends_with("_boss")) continue;
        ++bosses;
        std::set<std::string> pool;
        for (const eng::Var& it : eng::array_of(entry.as_dict(), "random_items"))
            pool.insert(it.is_dict() ? eng::text(it.as_dict(), "type") : it.as_text());
        for (const char* material : {"moon_shard", "rune_stone", "socket_stone", "rainbow_gem"})
            if (!pool.count(material)) p.add(id, " may not drop ", material);
    }
    // If no id had the ending, the loop would check nothing and the test would pass, so at least
    // one boss is required.
    if (bosses == 0) p.add("no boss character types");
    EXPECT_NO_PROBLEMS(p);
}

TEST(ItemCatalogue, TheMaterialSwordsShareOneModelInTheirOwnTints) {
    // The tints are compared exactly and with their length, so a fourth albedo value fails here
    // although the general form check accepts it.
    const std::map<std::string, std::vector<double>> tints = {{"gold_sword", {1.0, 0.82, 0.35}}, {"diamond_sword", {0.55, 0.93, 0.96}}};
    Problems p;
    for (const auto& [id, rgb] : tints) {
        eng::Array albedo = eng::array_of(eng::dict_of(item(id), "material"), "albedo");
        std::vector<double> got;
        for (const eng::Var& c : albedo) got.push_back(c.as_real());
        if (got != rgb) p.add(id, ": albedo ", albedo);
    }
    // The swords differ only in tint, so replacing the model of one of them means replacing it for
    // both.
    if (eng::text(item("gold_sword"), "model") != eng::text(item("diamond_sword"), "model")) p.add("gold_sword and diamond_sword have different models");
    EXPECT_NO_PROBLEMS(p);
}

}  // namespace
