#pragma once
// Which pets a pet screen lists and in what order: the warehouse grid, the keeper's storage
// columns, its recycle list and its synthesis pool all filter and sort pet entries here.
// It reads entries only; the roster decides what may really be done with them.
//
// Every order is a strict weak order and every sort is stable, so pets equal on all keys
// keep the order of the list they came from.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/var.h"

namespace game::pet_list_order {

/// The six sort choices of the warehouse grid and the synthesis pool.
enum CardSort { BY_POWER = 0, BY_LEVEL = 1, BY_APTITUDE = 2, BY_OBTAINED = 3, BY_LAST_BATTLE = 4, BY_NAME = 5 };
constexpr int CARD_SORT_COUNT = 6;
/// The four sort choices of the storage columns.
enum StoreSort { STORE_BY_NAME = 0, STORE_BY_POWER = 1, STORE_BY_LEVEL = 2, STORE_BY_APTITUDE = 3 };
constexpr int STORE_SORT_COUNT = 4;
/// The aptitude filters: all, ≥ 90, 80 ~ 89, 60 ~ 79, < 60.
constexpr int APT_FILTER_COUNT = 5;

/// The entry's aptitude as a whole number in 1..100, 50 when missing or not a number.
int64_t aptitude_of(const eng::Dict& entry);
/// Whether the aptitude passes the filter (index 0..4; any other index passes everything).
bool apt_range_match(int64_t aptitude, int filter);
/// The sort key of a card sort choice (0 for "名字", which sorts by name alone).
double card_sort_key(const eng::Dict& entry, int sort);
/// Whether the query, trimmed, is empty or a plain substring of the entry's `name` or of its
/// type's name (case-sensitive, no folding).
bool matches_query(const eng::Dict& entry, std::string_view query);

/// What the warehouse grid and the synthesis pool filter by.
struct CardFilter {
    std::string query;
    int apt = 0;
    bool favourites_only = false;
};

/// The record entries of a list (items that are not records are skipped).
std::vector<eng::Dict> entries_of(const eng::Array& list);
/// Favourites first, then the larger sort key (not under "名字"), then the name by code points.
/// @note Sorts stably in place; keys are computed once per entry.
void sort_cards(std::vector<eng::Dict>& entries, int sort);
/// The warehouse grid's entries: favourites filter, aptitude filter, query, then `sort_cards`.
std::vector<eng::Dict> warehouse_cards(const eng::Array& warehouse, const CardFilter& filter, int sort);
/// A storage column: name ascending, or the key descending and then the name (stable).
void sort_store(std::vector<eng::Dict>& entries, int sort);
/// The recycle list: unlocked pets of synthesis count 2 or more, the higher count first,
/// then the name.
std::vector<eng::Dict> recycle_entries(const eng::Array& warehouse);

}  // namespace game::pet_list_order
