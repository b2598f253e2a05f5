#pragma once
// What the characters' animation names ("walk", "attack-melee-right") resolve to among the
// clips of their model ("CharacterArmature|Walk"). Every body of one model and one kind
// resolves a name the same way, so the answers are kept once for all of them: a cat that
// starts walking late, or a monster that respawns, finds the clip its kind already found,
// without making strings or lists again.

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/render/animation.h"

namespace eng {
class AnimationPlayer;
}

namespace game::clip_names {

/// The resolved names of one set of animation libraries for one kind of character.
class Table {
public:
    using Libraries = std::vector<std::pair<std::string, eng::AnimationLibraryPtr>>;

    /// The clip `name` resolved to, empty when it resolves to none; `resolve` is asked only
    /// the first time this table meets the name. The answer stays valid as long as the table.
    template <class Resolve>
    const std::string& clip_for(std::string_view name, Resolve&& resolve) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Entry& e : entries_)
            if (e.name == name) return e.clip;
        std::string clip = resolve(name);
        return entries_.emplace_back(Entry{std::string(name), std::move(clip)}).clip;
    }

    /// Whether the table was made for exactly these libraries (same names, same objects)
    /// and this variant.
    bool serves(const Libraries& libraries, std::string_view variant) const;

private:
    friend std::shared_ptr<Table> table_for(const eng::AnimationPlayer&, std::type_index, std::string_view);
    struct Entry {
        std::string name, clip;
    };
    std::vector<std::pair<std::string, std::weak_ptr<eng::AnimationLibrary>>> libraries_;
    std::type_index kind_ = typeid(void);
    std::string variant_;
    std::mutex mutex_;
    /// Entries never move once added, so a returned clip name stays where it is.
    std::deque<Entry> entries_;
};

/// The table shared by every character of `kind` (its class) and `variant` (what else its
/// resolution depends on, empty for most) whose player holds these libraries; made on first
/// use. Tables whose libraries are gone are dropped when a new one is made.
std::shared_ptr<Table> table_for(const eng::AnimationPlayer& player, std::type_index kind, std::string_view variant);

}  // namespace game::clip_names
