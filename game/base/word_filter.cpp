/*
 * Searches a text for banned words by bringing the text and both word lists to one normalised form
 * and then looking for plain substrings. The lists are kept for the whole process; the first query
 * fills them and later ones only read them. Each check ends in `find_hit`, which cuts whitelisted
 * phrases out before it tries the banned words. `reset` puts the state back to unloaded, so the
 * next query loads again.
 */
#include "game/base/word_filter.h"

#include <vector>

#include "engine/core/files.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/utf8.h"
#include "game/base/data_loader.h"

namespace game::word_filter {

namespace {

struct BannedWord {
    std::string as_written;  // what a hit reports
    // Empty for a word made only of separators; `find_hit` skips such entries, since an empty
    // search string would match every text.
    std::string normalized;  // what is searched for
};

bool g_loaded = false;
std::vector<BannedWord> g_banned;
std::vector<std::string> g_whitelist;  // normalised

constexpr char32_t SEPARATORS[] = {
    U' ',      U'\t',     U'\r',     U'\n',     U'\u3000', U'\u00B7', U'\u30FB',
    U'.',      U',',      U'\uFF0C', U'\u3002', U'\u3001', U'~',      U'\uFF5E',
    U'!',      U'\uFF01', U'?',      U'\uFF1F', U'*',      U'#',      U'@',
    U'-',      U'\u2014', U'_',      U'/',      U'\\',     U'|',      U'+',
};
static_assert(std::size(SEPARATORS) == 28);

bool is_separator(char32_t c) {
    for (char32_t s : SEPARATORS)
        if (c == s) return true;
    return false;
}

void load() {
    if (g_loaded) return;
    // Set before the file is looked at, so a missing or broken list is warned about once and not
    // tried again on each query; until `reset` both lists stay empty and every text passes.
    g_loaded = true;

    const std::string path(WORD_LIST_PATH);
    if (!eng::files::exists(eng::paths::resolve(path))) {
        eng::log::warning(eng::format("[WordFilter] 词库缺失：%s", path));
        return;
    }
    const eng::Var parsed = DataLoader::load_json(path);
    if (!parsed.is_dict()) {
        eng::log::warning(eng::format("[WordFilter] 词库读取/解析失败：%s", path));
        return;
    }

    for (const auto& [key, value] : parsed.as_dict()) {
        if (!value.is_array()) continue;
        const std::string name = key.as_text();
        if (name == "_meta") continue;
        for (const eng::Var& word : value.as_array()) {
            if (name == "whitelist") g_whitelist.push_back(normalize(word.as_text()));
            else g_banned.push_back({word.as_text(), normalize(word.as_text())});
        }
    }
}

// Cuts left to right in one pass and does not search again what the cuts join: taking "ab" out of
// "aabb" leaves "ab". The phrase must not be empty, or `from` would never advance.
void remove_all(std::string& text, const std::string& phrase) {
    std::string out;
    size_t from = 0;
    for (size_t at = text.find(phrase); at != std::string::npos; at = text.find(phrase, from)) {
        out.append(text, from, at - from);
        from = at + phrase.size();
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
}

}  // namespace

std::string normalize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : eng::utf8::code_points(text)) {
        if (is_separator(c)) continue;
        // The separator test comes first: a full-width separator outside the set
        // (full-width asterisk, full stop, ...) becomes its ASCII form and stays.
        if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;
        eng::utf8::append(out, c);
    }
    // Lowering comes last so that full-width capitals are folded too: U+FF21 less 0xFEE0 is 0x41,
    // "A", which becomes "a".
    return eng::utf8::to_lower(out);
}

std::string find_hit(std::string_view text) {
    load();

    std::string remaining = normalize(text);
    if (remaining.empty()) return "";

    // Cutting a phrase out joins its neighbours, which may then form a banned word.
    for (const std::string& phrase : g_whitelist)
        if (!phrase.empty()) remove_all(remaining, phrase);

    // Both sides are well-formed UTF-8 here, so a byte search matches whole code points.
    for (const BannedWord& word : g_banned)
        if (!word.normalized.empty() && remaining.find(word.normalized) != std::string::npos)
            return word.as_written;
    return "";
}

bool is_valid(std::string_view text) { return find_hit(text).empty(); }

eng::Dict check(std::string_view text) { return eng::Dict{{"hit", find_hit(text)}}; }

void reload_words() {
    // `load` returns at once while `g_loaded` is set, so the reset has to come first.
    reset();
    load();
}

void reset() {
    g_loaded = false;
    g_banned.clear();
    g_whitelist.clear();
}

}  // namespace game::word_filter
