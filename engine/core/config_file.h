#pragma once
// Settings files: "[section]" lines followed by "key=value" lines. Values are
// true/false, whole numbers, reals (always written with a decimal point or an
// exponent, so 1.0 reads back as a real) and texts in double quotes with \" \\ \n
// \r \t escapes. Blank lines and lines starting with ';' or '#' are skipped.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/var.h"

namespace eng {

class ConfigFile {
public:
    /// Settings are a few hundred bytes; a larger file is refused unread.
    static constexpr int64_t MAX_FILE_BYTES = int64_t(1) << 20;

    /// Stores a bool, int, real or text; null erases the key.
    /// @note False, storing nothing, for another kind of value or for a section or
    ///       key name that the text form cannot hold (empty, brackets, '=', line breaks,
    ///       blanks at either end).
    bool set_value(std::string_view section, std::string_view key, const Var& value);
    /// The stored value, or `fallback` when there is none.
    Var get_value(std::string_view section, std::string_view key, const Var& fallback = Var()) const;
    bool has_section(std::string_view section) const;
    bool has_section_key(std::string_view section, std::string_view key) const;
    /// Section names in the order they were first made.
    std::vector<std::string> get_sections() const;
    /// The section's keys in the order they were first set; empty for a missing section.
    std::vector<std::string> get_section_keys(std::string_view section) const;
    /// False when there was no such key. The section stays, even when empty.
    bool erase_section_key(std::string_view section, std::string_view key);
    bool erase_section(std::string_view section);
    void clear();

    /// Replaces the contents with the file's. False on a missing file, a file over
    /// MAX_FILE_BYTES or a malformed line; the contents are then left exactly as they were.
    bool load(std::string_view path);
    /// As `load`, from text.
    bool parse(std::string_view text);
    std::string to_text() const;
    /// Writes `to_text()` through an atomic write; false when it failed.
    bool save(std::string_view path);
    /// Why the last load, parse or save failed.
    const std::string& last_error() const { return last_error_; }

private:
    // Lookups go through the indexes, so reading a file costs time linear in its size.
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, Var>> values;
        std::unordered_map<std::string, size_t> index;  // key -> position in values
        void reindex();
    };
    const Section* find_section(std::string_view name) const;
    Section* find_section(std::string_view name);
    void reindex();

    std::vector<Section> sections_;
    std::unordered_map<std::string, size_t> section_index_;  // name -> position in sections_
    std::string last_error_;
};

}  // namespace eng
