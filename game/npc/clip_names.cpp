/*
 * Keeps one process-wide list of clip tables and hands characters with the same kind, variant and
 * libraries the same table. Searching and making happen under one mutex, so two simultaneous
 * callers with equal keys share one table.
 */
#include "game/npc/clip_names.h"

#include <algorithm>

#include "engine/render/animation_player.h"

namespace game::clip_names {

namespace {

std::mutex g_tables_mutex;
std::vector<std::shared_ptr<Table>> g_tables;

bool same_library(const std::weak_ptr<eng::AnimationLibrary>& kept, const eng::AnimationLibraryPtr& now) {
    // Compared by owner, not by address: a library freed and another made at its address
    // is not the one the table was made for.
    return !kept.owner_before(now) && !now.owner_before(kept) && (now != nullptr) == !kept.expired();
}

}  // namespace

bool Table::serves(const Libraries& libraries, std::string_view variant) const {
    if (variant != variant_ || libraries.size() != libraries_.size()) return false;
    // Compared position by position: the same libraries in another order need another table,
    // because a resolver may take the first library that has a clip.
    for (size_t i = 0; i < libraries.size(); ++i)
        if (libraries[i].first != libraries_[i].first || !same_library(libraries_[i].second, libraries[i].second))
            return false;
    return true;
}

std::shared_ptr<Table> table_for(const eng::AnimationPlayer& player, std::type_index kind, std::string_view variant) {
    std::lock_guard<std::mutex> lock(g_tables_mutex);
    for (const std::shared_ptr<Table>& t : g_tables)
        if (t->kind_ == kind && t->serves(player.libraries(), variant)) return t;
    // Reached on a miss. One freed library is enough to drop a table, which can then match no
    // player; a holder of the shared pointer keeps its answers.
    std::erase_if(g_tables, [](const std::shared_ptr<Table>& t) {
        return std::any_of(t->libraries_.begin(), t->libraries_.end(), [](const auto& l) { return l.second.expired(); });
    });
    auto made = std::make_shared<Table>();
    for (const auto& [name, lib] : player.libraries()) made->libraries_.emplace_back(name, lib);
    made->kind_ = kind;
    made->variant_ = std::string(variant);
    g_tables.push_back(made);
    return made;
}

}  // namespace game::clip_names
