#pragma once
// Every game data file under data/ is read through DataLoader: plain UTF-8 JSON or
// the scrambled "XENC" form, parsed once and shared for the rest of the run.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace game {

class DataLoader {
public:
    /// First four bytes of a scrambled data file.
    static constexpr std::string_view XENC_MAGIC = "XENC";
    /// The 35 bytes that scrambled data files are XOR-ed with, repeated from the first
    /// byte after the magic. Obfuscation only, so casual edits of shipped data fail to
    /// parse; not a secret. tools/scramble_data writes the same form.
    static constexpr std::string_view XENC_KEY = "EmberRealm-DataKey-7f3a9c21b84e5d06";
    static_assert(XENC_KEY.size() == 35);

    /// A data file larger than this is refused as unparsable instead of exhausting memory.
    static constexpr int64_t MAX_DATA_FILE_BYTES = int64_t(64) << 20;

    /// The tables that the main menu reads ahead of their first use, in this order.
    static constexpr std::array<std::string_view, 14> PREFETCH_LIST = {
        "data/equipment.json",   "data/equipment_sets.json", "data/skills.json",
        "data/pet_types.json",   "data/npc_types.json",      "data/monster_scenes.json",
        "data/characters.json",  "data/quests.json",         "data/levels.json",
        "data/shop.json",        "data/policies.json",       "data/bad_words.json",
        "data/legal_holidays.json", "data/scene_titles.json",
    };

    DataLoader() = delete;

    /// The parsed file, or null when it is missing or not JSON.
    /// @note The result is the shared cached value: every caller of one path text gets
    ///       the same Dict or Array, so a change made by one is seen by all.
    /// @note Cached by the path text exactly as given; a failed parse is cached as null,
    ///       a missing file is not (it is looked for again on the next call).
    static eng::Var load_json(const std::string& path);
    /// The same as load_json.
    static eng::Var get_config(const std::string& path);
    /// Loads every file of PREFETCH_LIST, ignoring the results.
    static void prefetch();

    /// Whether the bytes are in the scrambled form (begin with the magic).
    static bool is_scrambled(std::string_view bytes);
    /// The scrambled form of a plain text: the magic, then every byte XOR-ed with the key.
    static std::string scramble(std::string_view plain);
    /// The plain text of scrambled bytes; bytes without the magic come back unchanged.
    static std::string unscramble(std::string_view bytes);

    /// Forgets every cached file. The game never does this within a run; tests do.
    static void clear_cache_for_tests();
};

/// Checks one row of table file `path`: "" when it is sound, else what is wrong with it.
/// A rule may also mend the row, replacing it with a copy that leaves out a part that would
/// do harm (a good sold below nothing), with its own line for each part.
using RowRule = std::string (*)(std::string_view path, std::string_view id, eng::Var& row);

/// A table's rows checked once at load: each row of `rows` (the table itself when empty)
/// that breaks `rule` logs one line naming the file, the row and what is wrong; the row
/// stays, and the readers give their defaults for what it lacks, as for any odd value.
eng::Dict checked_rows(const eng::Dict& table, std::string_view path, std::string_view rows, RowRule rule);
/// The line of a row read with defaults: "数据表 PATH 的「ID」有误：WHY，按默认值读取".
void row_note(std::string_view path, std::string_view id, std::string_view why);
/// Why a row is no object or an empty one, or "" (the rule every table's rows share).
std::string row_is_object(const eng::Var& row);
/// "" when the row's `key` is missing or a finite number of at least `least`, else why not.
std::string number_at_least(const eng::Dict& row, std::string_view key, double least);

/// A table that a catalogue reads through the loader and keeps after the first success:
/// the file's object, or an empty one (and the file asked for again next time) when it
/// gives no object.
class KeptTable {
public:
    explicit KeptTable(std::string_view path, std::string_view rows = {}, RowRule rule = nullptr)
        : path_(path), rows_(rows), rule_(rule) {}
    /// The kept table, its rows checked (see checked_rows); on failure logs
    /// `failure_message` followed by the path, unless it is empty.
    eng::Dict get(std::string_view failure_message = {});
    /// Forgets the table (tests).
    void reset();

private:
    std::string path_;
    std::string rows_;
    RowRule rule_ = nullptr;
    eng::Dict table_;
    bool loaded_ = false;
};

}  // namespace game
