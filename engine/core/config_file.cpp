/*
 * Holds settings as sections of typed values and converts them to and from "[section]" and
 * "key=value" text. Sections and keys sit in vectors, which keep their order, and hash maps give
 * each name's position there, so code that removes an entry must rebuild the map beside it. The
 * parser fills a separate object through the same setter callers use, and its contents are moved
 * in at the end. The name checks and the value writer accept only what the parser can read back,
 * so a change to one side needs the matching change on the other.
 */
#include "engine/core/config_file.h"

#include "engine/core/files.h"
#include "engine/core/log.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>

namespace eng {

namespace {

// '\n' is absent because parse has already cut the text there; '\r' is present so that lines
// ending in "\r\n" lose it.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Names that read back as they were written.
bool valid_section_name(std::string_view name) {
    // parse trims names, so one with blanks at either end would come back as a different name.
    if (name.empty() || trim_blanks(name) != name) return false;
    for (char c : name)
        if (c == '[' || c == ']' || c == '\n' || c == '\r') return false;
    return true;
}

bool valid_key(std::string_view key) {
    if (key.empty() || trim_blanks(key) != key) return false;
    // At the start of a line '[' would be read as a section header, and ';' or '#' would make
    // parse skip the entry as a comment.
    if (key.front() == '[' || key.front() == ';' || key.front() == '#') return false;
    for (char c : key)
        if (c == '=' || c == '\n' || c == '\r') return false;
    return true;
}

// These are the kinds value_text can write; its last case takes whatever is left as text, so a
// kind added here needs a branch there.
bool storable(const Var& v) { return v.is_bool() || v.is_int() || v.is_real() || v.is_text(); }

std::string real_text(double d) {
    // NaN and infinities leave early because they contain neither '.' nor 'e' and would otherwise
    // become "nan.0" or "inf.0".
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    char buf[64];
    // Without a format or precision, to_chars gives the shortest digits that read back as exactly
    // the same double.
    const auto res = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, res.ptr);
    // 5.0 comes out as "5", which parse_value would take for an int, so it is written "5.0";
    // "1e+30" already shows that it is a real.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            // A raw line break would split the entry, since parse cuts lines before it looks at
            // quotes.
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

std::string value_text(const Var& v) {
    if (v.is_bool()) return v.truthy() ? "true" : "false";
    if (v.is_int()) return std::to_string(v.as_int());
    if (v.is_real()) return real_text(v.as_real());
    return quoted(v.text_ref());
}

// The value of a "key=value" line, or nullopt with the reason in `error`.
std::optional<Var> parse_value(std::string_view s, std::string& error) {
    if (s.empty()) {
        error = "missing value";
        return std::nullopt;
    }
    if (s == "true") return Var(true);
    if (s == "false") return Var(false);

    if (s.front() == '"') {
        std::string text;
        size_t i = 1;
        // Stops at the first quote that is not escaped, leaving i on it, or at s.size() when there
        // is none.
        for (; i < s.size() && s[i] != '"'; ++i) {
            if (s[i] != '\\') {
                text += s[i];
                continue;
            }
            // Steps onto the escaped character. A backslash at the very end leaves i at s.size(),
            // which is reported below as a missing closing quote.
            if (++i >= s.size()) break;
            switch (s[i]) {
                case '"': text += '"'; break;
                case '\\': text += '\\'; break;
                case 'n': text += '\n'; break;
                case 'r': text += '\r'; break;
                case 't': text += '\t'; break;
                default: error = std::string("unknown escape \\") + s[i]; return std::nullopt;
            }
        }
        if (i >= s.size()) {
            error = "text without its closing quote";
            return std::nullopt;
        }
        // The closing quote must be the last character, so a comment after the value, as in "a" ;
        // note, is an error.
        if (i + 1 != s.size()) {
            error = "text after the closing quote";
            return std::nullopt;
        }
        return Var(std::move(text));
    }

    // from_chars takes no leading '+'; a hand-edited "+5" is still a number.
    std::string_view digits = s;
    if (digits.front() == '+') digits.remove_prefix(1);
    // Refuses a lone "+" and a second sign: without this, "+-5" would lose its plus and be read as
    // -5.
    if (digits.empty() || (digits.size() < s.size() && (digits.front() == '+' || digits.front() == '-'))) {
        error = "unreadable value \"" + std::string(s) + "\"";
        return std::nullopt;
    }
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();

    // Digits and minus signs alone mean an int; a point, exponent or letter means a real, which is
    // also how "inf" and "nan" are read back.
    const bool whole = digits.find_first_not_of("-0123456789") == std::string_view::npos;
    if (whole) {
        int64_t i = 0;
        const auto [ptr, ec] = std::from_chars(first, last, i);
        // An int that does not fit 64 bits, such as 9223372036854775808, is an error and does not
        // turn into a less exact real.
        if (ec == std::errc::result_out_of_range) {
            error = "number out of range";
            return std::nullopt;
        }
        // ptr must reach the end: "5-3" passes the character test above, but from_chars stops
        // after the 5 and the value is refused.
        if (ec == std::errc() && ptr == last) return Var(i);
    } else {
        double d = 0.0;
        const auto [ptr, ec] = std::from_chars(first, last, d);
        if (ec == std::errc() && ptr == last) return Var(d);
    }
    error = "unreadable value \"" + std::string(s) + "\"";
    return std::nullopt;
}

}  // namespace

void ConfigFile::Section::reindex() {
    index.clear();
    for (size_t i = 0; i < values.size(); ++i) index.emplace(values[i].first, i);
}

void ConfigFile::reindex() {
    section_index_.clear();
    for (size_t i = 0; i < sections_.size(); ++i) section_index_.emplace(sections_[i].name, i);
}

// The pointer goes into sections_, so it holds only until a section is added or removed.
const ConfigFile::Section* ConfigFile::find_section(std::string_view name) const {
    const auto it = section_index_.find(std::string(name));
    return it == section_index_.end() ? nullptr : &sections_[it->second];
}

ConfigFile::Section* ConfigFile::find_section(std::string_view name) {
    const auto it = section_index_.find(std::string(name));
    return it == section_index_.end() ? nullptr : &sections_[it->second];
}

bool ConfigFile::set_value(std::string_view section, std::string_view key, const Var& value) {
    // Null is handled before the name checks, so erasing succeeds even when the key is missing or
    // its name could not be stored.
    if (value.is_null()) {
        erase_section_key(section, key);
        return true;
    }
    if (!valid_section_name(section) || !valid_key(key) || !storable(value)) {
        log::error("[ConfigFile] cannot store " + std::string(Var::type_name(value.type())) + " at [" +
                   std::string(section) + "] " + std::string(key));
        return false;
    }

    Section* s = find_section(section);
    if (!s) {
        // The size before the append is the position the new section is about to take.
        section_index_.emplace(std::string(section), sections_.size());
        s = &sections_.emplace_back(Section{std::string(section), {}, {}});
    }
    // emplace changes nothing for a known key and returns its old position, so the value is
    // replaced in place and the key keeps its place in the order.
    const auto [at, added] = s->index.emplace(std::string(key), s->values.size());
    if (added) s->values.emplace_back(std::string(key), value);
    else s->values[at->second].second = value;
    return true;
}

Var ConfigFile::get_value(std::string_view section, std::string_view key, const Var& fallback) const {
    if (const Section* s = find_section(section))
        if (const auto it = s->index.find(std::string(key)); it != s->index.end()) return s->values[it->second].second;
    return fallback;
}

bool ConfigFile::has_section(std::string_view section) const { return find_section(section) != nullptr; }

bool ConfigFile::has_section_key(std::string_view section, std::string_view key) const {
    const Section* s = find_section(section);
    return s && s->index.contains(std::string(key));
}

std::vector<std::string> ConfigFile::get_sections() const {
    std::vector<std::string> names;
    for (const Section& s : sections_) names.push_back(s.name);
    return names;
}

std::vector<std::string> ConfigFile::get_section_keys(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* s = find_section(section))
        for (const auto& entry : s->values) keys.push_back(entry.first);
    return keys;
}

bool ConfigFile::erase_section_key(std::string_view section, std::string_view key) {
    Section* s = find_section(section);
    if (!s || !s->index.contains(std::string(key))) return false;
    std::erase_if(s->values, [&](const auto& entry) { return entry.first == key; });
    // Later entries have moved down: with keys a, b, c, erasing a puts b at 0 while the index
    // still says 1.
    s->reindex();
    return true;
}

bool ConfigFile::erase_section(std::string_view section) {
    if (!find_section(section)) return false;
    std::erase_if(sections_, [&](const Section& s) { return s.name == section; });
    // Only the section positions shift; each section's own index counts within its own values and
    // stays right.
    reindex();
    return true;
}

void ConfigFile::clear() {
    sections_.clear();
    section_index_.clear();
}

bool ConfigFile::load(std::string_view path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(std::filesystem::path(std::string(path)), ec);
    if (!ec && size > uint64_t(MAX_FILE_BYTES)) {
        last_error_ = std::string(path) + ": larger than 1 MiB";
        return false;
    }
    std::string why;
    const std::optional<std::string> text = files::read_file(path, &why);
    if (!text) {
        // The reason from read_file names the path already, while parse knows only the line, so
        // the path is put in front below.
        last_error_ = why;
        return false;
    }
    if (!parse(*text)) {
        last_error_ = std::string(path) + ": " + last_error_;
        return false;
    }
    return true;
}

bool ConfigFile::parse(std::string_view text) {
    // Parsed into a fresh object and swapped in only when every line was read.
    ConfigFile parsed;
    // Skips a UTF-8 byte order mark, which would otherwise hide the '[' of a header on the first
    // line.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

    std::string current;
    bool in_section = false;
    int line_number = 0;
    size_t pos = 0;
    // With <= the text after the last '\n' is still visited, even when empty; pos then becomes
    // size + 1 and the loop ends. Empty text therefore parses, and leaves no sections.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim_blanks(text.substr(pos, end - pos));
        pos = end + 1;
        ++line_number;

        const auto fail = [&](const std::string& why) {
            last_error_ = "line " + std::to_string(line_number) + ": " + why;
            return false;
        };

        if (line.empty() || line.front() == ';' || line.front() == '#') continue;

        if (line.front() == '[') {
            // A lone "[" fails here too, so the line has at least two characters when the brackets
            // are cut off.
            if (line.back() != ']') return fail("section header without ']'");
            const std::string_view name = trim_blanks(line.substr(1, line.size() - 2));
            if (!valid_section_name(name)) return fail("bad section name");
            current = std::string(name);
            in_section = true;
            // A repeated header goes on with the existing section. A new one is made here, not
            // left to set_value, so that a section without keys is kept.
            if (!parsed.find_section(current)) {
                parsed.section_index_.emplace(current, parsed.sections_.size());
                parsed.sections_.push_back(Section{current, {}, {}});
            }
            continue;
        }

        // Splits at the first '=', so a text value may contain more of them: a="x=y" gives key a.
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) return fail("expected key=value");
        if (!in_section) return fail("key outside a section");
        const std::string_view key = trim_blanks(line.substr(0, eq));
        if (!valid_key(key)) return fail("bad key");
        std::string why;
        const std::optional<Var> value = parse_value(trim_blanks(line.substr(eq + 1)), why);
        if (!value) return fail(why);
        // Cannot be refused, as section, key and value kind were checked above. When a key is
        // repeated, the last value wins.
        parsed.set_value(current, key, *value);
    }

    // The vector and its map move together, since the positions in one are only valid for the
    // other.
    sections_ = std::move(parsed.sections_);
    section_index_ = std::move(parsed.section_index_);
    last_error_.clear();
    return true;
}

std::string ConfigFile::to_text() const {
    std::string out;
    for (const Section& s : sections_) {
        // A blank line separates sections, with none before the first.
        if (!out.empty()) out += '\n';
        out += "[" + s.name + "]\n";
        for (const auto& [key, value] : s.values) out += key + "=" + value_text(value) + "\n";
    }
    return out;
}

bool ConfigFile::save(std::string_view path) {
    std::string why;
    if (!files::write_atomic(path, to_text(), &why)) {
        last_error_ = why;
        return false;
    }
    return true;
}

}  // namespace eng
