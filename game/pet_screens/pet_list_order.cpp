/*
 * Filters pet entries into new lists and orders them by precomputed keys. Each sort runs in three
 * steps: keyed() copies the entries with their key and name, std::stable_sort orders the copies,
 * and put_back() writes them over the original vector. The card and storage sorts share the power,
 * level and aptitude measures but differ in that only the card sort looks at favourites. The input
 * arrays are only read.
 */
#include "game/pet_screens/pet_list_order.h"

#include <algorithm>
#include <cmath>

#include "engine/core/utf8.h"
#include "game/pets/pet_db.h"

namespace game::pet_list_order {

namespace {

/// An entry with its key computed once, so a sort of 96 pets asks for each power once.
struct Keyed {
    eng::Dict entry;
    bool favourite = false;
    double key = 0;
    std::string name;
};

// Calls key_of exactly once per entry, where a comparator would call it again at every comparison.
// The name is copied out too, so comparing needs no lookup in the record.
std::vector<Keyed> keyed(std::vector<eng::Dict>& entries, const auto& key_of) {
    std::vector<Keyed> out;
    out.reserve(entries.size());
    for (eng::Dict& e : entries)
        out.push_back({e, eng::flag(e, "favorite"), key_of(e), eng::text(e, "name")});
    return out;
}

// Relies on `sorted` being no longer than `entries`; keyed() ensures that by making one item per
// entry.
void put_back(std::vector<eng::Dict>& entries, std::vector<Keyed>& sorted) {
    for (size_t i = 0; i < sorted.size(); ++i) entries[i] = sorted[i].entry;
}

}  // namespace

int64_t aptitude_of(const eng::Dict& entry) {
    const double raw = eng::num(entry, "aptitude", 50.0);
    // Converting NaN or infinity to an integer is undefined, so both are turned into the default
    // before the cast.
    if (!std::isfinite(raw)) return 50;
    // The inner clamp keeps huge values within int64_t before the cast, and the outer one applies
    // the real range. The cast drops the fraction: 89.9 becomes 89, 0.5 becomes 0 and then 1, and
    // 250 becomes 100.
    return std::clamp<int64_t>(int64_t(std::clamp(raw, -1e9, 1e9)), 1, 100);
}

// The bands leave no gap because aptitudes are whole numbers here: 89 passes filter 2 and 90
// passes filter 1.
bool apt_range_match(int64_t aptitude, int filter) {
    switch (filter) {
        case 1: return aptitude >= 90;
        case 2: return aptitude >= 80 && aptitude <= 89;
        case 3: return aptitude >= 60 && aptitude <= 79;
        case 4: return aptitude < 60;
        default: return true;
    }
}

double card_sort_key(const eng::Dict& entry, int sort) {
    switch (sort) {
        case BY_POWER: return double(pet_db::pet_power(entry));
        case BY_LEVEL: return double(eng::whole(entry, "level", 1));
        case BY_APTITUDE: return double(aptitude_of(entry));
        // A missing time counts as 0, which places the pet after those with a positive time.
        case BY_OBTAINED: return eng::num(entry, "obtained_at", 0.0);
        case BY_LAST_BATTLE: return eng::num(entry, "last_battle_at", 0.0);
        default: return 0.0;
    }
}

bool matches_query(const eng::Dict& entry, std::string_view query) {
    const std::string q = eng::utf8::trim(query);
    // A query of spaces alone is empty after trimming and so hides nothing.
    if (q.empty()) return true;
    if (eng::utf8::contains(eng::text(entry, "name"), q)) return true;
    // The type record is fetched only when the pet's own name did not match.
    const eng::Dict type = pet_db::get_pet_entry(eng::text(entry, "type"));
    return eng::utf8::contains(eng::text(type, "name"), q);
}

std::vector<eng::Dict> entries_of(const eng::Array& list) {
    std::vector<eng::Dict> out;
    for (const eng::Var& v : list)
        if (v.is_dict()) out.push_back(v.as_dict());
    return out;
}

// Favourites decide first in both directions; a larger key alone would put a non-favourite
// before a favourite as well as after it, which is no order at all.
void sort_cards(std::vector<eng::Dict>& entries, int sort) {
    std::vector<Keyed> list = keyed(entries, [sort](const eng::Dict& e) { return card_sort_key(e, sort); });
    const bool by_key = sort != BY_NAME;
    std::stable_sort(list.begin(), list.end(), [by_key](const Keyed& a, const Keyed& b) {
        if (a.favourite != b.favourite) return a.favourite;
        if (by_key && a.key != b.key) return a.key > b.key;
        // std::string compares bytes as unsigned values, which for UTF-8 gives the same order as
        // comparing code points.
        return a.name < b.name;
    });
    put_back(entries, list);
}

std::vector<eng::Dict> warehouse_cards(const eng::Array& warehouse, const CardFilter& filter, int sort) {
    std::vector<eng::Dict> out;
    for (const eng::Dict& e : entries_of(warehouse)) {
        if (filter.favourites_only && !eng::flag(e, "favorite")) continue;
        if (!apt_range_match(aptitude_of(e), filter.apt)) continue;
        // Runs last, so the text search is spared for entries the two simpler filters have already
        // dropped.
        if (!matches_query(e, filter.query)) continue;
        out.push_back(e);
    }
    sort_cards(out, sort);
    return out;
}

// Favourites get no precedence here, unlike in sort_cards.
void sort_store(std::vector<eng::Dict>& entries, int sort) {
    std::vector<Keyed> list = keyed(entries, [sort](const eng::Dict& e) {
        switch (sort) {
            case STORE_BY_POWER: return double(pet_db::pet_power(e));
            case STORE_BY_LEVEL: return double(eng::whole(e, "level", 1));
            case STORE_BY_APTITUDE: return double(aptitude_of(e));
            // Sorting by name gives every entry the key 0, so the comparator always falls through
            // to the names.
            default: return 0.0;
        }
    });
    std::stable_sort(list.begin(), list.end(), [](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) return a.key > b.key;
        return a.name < b.name;
    });
    put_back(entries, list);
}

std::vector<eng::Dict> recycle_entries(const eng::Array& warehouse) {
    std::vector<eng::Dict> out;
    for (const eng::Dict& e : entries_of(warehouse))
        if (!pet_db::is_locked(e) && pet_db::synth_count(e) >= 2) out.push_back(e);
    std::vector<Keyed> list = keyed(out, [](const eng::Dict& e) { return double(pet_db::synth_count(e)); });
    std::stable_sort(list.begin(), list.end(), [](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) return a.key > b.key;
        return a.name < b.name;
    });
    put_back(out, list);
    return out;
}

}  // namespace game::pet_list_order
