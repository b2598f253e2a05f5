#include "engine/core/json.h"

#include "engine/core/json_kept.h"
#include "engine/core/utf8.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <simdjson.h>
#include <optional>
#include <vector>

namespace eng::json {

namespace {

// Builds Vars straight from nlohmann's event parser: no intermediate DOM, and the
// nesting limit is ours, so hostile text cannot exhaust the stack. The members of the
// containers still open wait on two stacks and move into their container, sized
// exactly, when it closes. Only for what the fast reader below hands back (numbers
// past 64 bits, which JSON allows and the game reads as reals).
class VarBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit VarBuilder(bool keep_ints) : keep_ints_(keep_ints) {}

    bool null() override { return add(Var()); }
    bool boolean(bool v) override { return add(Var(v)); }
    bool number_integer(number_integer_t v) override {
        return add(keep_ints_ ? Var(int64_t(v)) : Var(double(v)));
    }
    bool number_unsigned(number_unsigned_t v) override {
        return add(keep_ints_ && v <= uint64_t(INT64_MAX) ? Var(int64_t(v)) : Var(double(v)));
    }
    bool number_float(number_float_t v, const string_t&) override { return add(Var(double(v))); }
    bool string(string_t& v) override { return add(Var(std::move(v))); }
    bool binary(binary_t&) override { return fail("binary values are not JSON"); }

    bool start_object(std::size_t) override { return open(true); }
    bool key(string_t& k) override {
        members_.emplace_back(Var(std::move(k)), Var());
        open_.back().awaiting = true;
        return true;
    }
    bool end_object() override { return add(close_innermost()); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return add(close_innermost()); }

    /// After a failure: the containers still open, closed from the innermost out. One
    /// opened at `keep_depth` or deeper is left out whole, and so is a member whose value
    /// never came; what the outermost one holds then is the result (null when none opened).
    Var salvage(int keep_depth) {
        if (open_.empty()) return std::move(result);  // the value was whole; what follows it is not
        std::optional<Var> child;
        while (!open_.empty()) {
            Open& level = open_.back();
            if (int(open_.size()) - 1 >= keep_depth) {
                if (level.is_dict) members_.resize(level.first);
                else items_.resize(level.first);
                open_.pop_back();
                child.reset();
                continue;
            }
            if (child) {
                add(std::move(*child));
            } else if (level.is_dict && level.awaiting) {
                members_.pop_back();
                level.awaiting = false;
            }
            child = close_innermost();
        }
        return child ? std::move(*child) : Var();
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        return fail(ex.what());
    }

    Var result;
    std::string error;

private:
    bool fail(std::string why) {
        if (error.empty()) error = std::move(why);
        return false;
    }

    bool add(Var v) {
        if (open_.empty()) {
            result = std::move(v);
        } else if (open_.back().is_dict) {
            members_.back().second = std::move(v);  // the value of the last key
            open_.back().awaiting = false;
        } else {
            items_.push_back(std::move(v));
        }
        return true;
    }

    bool open(bool is_dict) {
        if (int(open_.size()) >= MAX_DEPTH) return fail("nesting deeper than the limit");
        open_.push_back(Open{is_dict ? members_.size() : items_.size(), is_dict, false});
        return true;
    }

    /// The innermost open container, closed: its members move into it, sized exactly.
    Var close_innermost() {
        const Open level = open_.back();
        open_.pop_back();
        if (level.is_dict) {
            std::vector<Dict::Entry> entries(std::make_move_iterator(members_.begin() + int64_t(level.first)),
                                             std::make_move_iterator(members_.end()));
            members_.resize(level.first);
            return Var(Dict::from_entries(std::move(entries)));
        }
        std::vector<Var> items(std::make_move_iterator(items_.begin() + int64_t(level.first)),
                               std::make_move_iterator(items_.end()));
        items_.resize(level.first);
        return Var(Array(std::move(items)));
    }

    /// An open container: where its members start on their stack, whether it is a dict,
    /// and (a dict) whether its last key still waits for its value.
    struct Open {
        size_t first;
        bool is_dict;
        bool awaiting;
    };

    bool keep_ints_;
    std::vector<Open> open_;
    std::vector<Dict::Entry> members_;
    std::vector<Var> items_;
};

void append_escaped(std::string& out, const std::string& s) {
    out += '"';
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // Broken bytes become U+FFFD: overlong forms, surrogates and values past
        // U+10FFFF too, or the printed file would not parse back.
        size_t len = 1;
        const bool valid = c < 0x80 || (utf8::decode(s, i, len), utf8::is_valid(std::string_view(s).substr(i, len)));
        if (!valid) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (len > 1) {
            out.append(s, i, len);
            i += len;
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += char(c);
                }
        }
        ++i;
    }
    out += '"';
}

void append_real(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, res.ptr);
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    out += s;
}

void print_value(std::string& out, const Var& v, const PrintOptions& opt, int depth) {
    auto newline = [&](int level) {
        if (opt.indent.empty()) return;
        out += '\n';
        for (int i = 0; i < level; ++i) out += opt.indent;
    };
    const char* colon = opt.indent.empty() ? ":" : ": ";
    switch (v.type()) {
        case Var::Type::Null: out += "null"; break;
        case Var::Type::Bool: out += v.truthy() ? "true" : "false"; break;
        case Var::Type::Int: out += std::to_string(v.as_int()); break;
        case Var::Type::Real: append_real(out, v.as_real()); break;
        case Var::Type::Text: append_escaped(out, v.text_ref()); break;
        case Var::Type::Array: {
            Array a = v.as_array();
            if (a.empty()) {
                out += "[]";
                break;
            }
            out += '[';
            for (int64_t i = 0; i < a.size(); ++i) {
                if (i) out += ',';
                newline(depth + 1);
                print_value(out, a[i], opt, depth + 1);
            }
            newline(depth);
            out += ']';
            break;
        }
        case Var::Type::Dict: {
            Dict d = v.as_dict();
            if (d.empty()) {
                out += "{}";
                break;
            }
            std::vector<const Dict::Entry*> order;
            for (const auto& e : d) order.push_back(&e);
            if (opt.sort_keys)
                std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) {
                    return a->first.as_text() < b->first.as_text();
                });
            out += '{';
            bool first = true;
            for (const Dict::Entry* e : order) {
                if (!first) out += ',';
                first = false;
                newline(depth + 1);
                append_escaped(out, e->first.as_text());  // JSON keys are always texts
                out += colon;
                print_value(out, e->second, opt, depth + 1);
            }
            newline(depth);
            out += '}';
            break;
        }
    }
}

/// The slower reader: nlohmann's events into values.
ParseResult parse_with_events(std::string_view text, bool keep_ints) {
    ParseResult r;
    VarBuilder builder(keep_ints);
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& ex) {
        builder.error = ex.what();
        ok = false;
    }
    r.ok = ok;
    if (ok) r.value = std::move(builder.result);
    else r.error = builder.error.empty() ? "not JSON" : builder.error;
    return r;
}

/// A reader of the fast tokenizer's tree into values; the tokenizer has already refused
/// anything nested past MAX_DEPTH, so the recursion is bounded.
Var from_element(simdjson::dom::element e, bool keep_ints) {
    using simdjson::dom::element_type;
    switch (e.type()) {
        case element_type::ARRAY: {
            simdjson::dom::array a = e.get_array().value_unsafe();
            std::vector<Var> items;
            items.reserve(a.size());
            for (simdjson::dom::element c : a) items.push_back(from_element(c, keep_ints));
            return Var(Array(std::move(items)));
        }
        case element_type::OBJECT: {
            simdjson::dom::object o = e.get_object().value_unsafe();
            std::vector<Dict::Entry> entries;
            entries.reserve(o.size());
            for (simdjson::dom::key_value_pair m : o)
                entries.emplace_back(Var(std::string(m.key)), from_element(m.value, keep_ints));
            return Var(Dict::from_entries(std::move(entries)));
        }
        case element_type::INT64: {
            const int64_t v = e.get_int64().value_unsafe();
            return keep_ints ? Var(v) : Var(double(v));
        }
        case element_type::UINT64: {
            const uint64_t v = e.get_uint64().value_unsafe();
            return keep_ints && v <= uint64_t(INT64_MAX) ? Var(int64_t(v)) : Var(double(v));
        }
        case element_type::DOUBLE: return Var(e.get_double().value_unsafe());
        case element_type::STRING: return Var(std::string(e.get_string().value_unsafe()));
        case element_type::BOOL: return Var(e.get_bool().value_unsafe());
        case element_type::NULL_VALUE: return Var();
    }
    return Var();
}

}  // namespace

ParseResult parse(std::string_view text, bool keep_ints) {
    ParseResult r;
    // A NUL byte is refused with the same words whichever reader would have met it (the
    // event reader takes one for the end of the text and would accept what comes before).
    if (size_t nul = text.find('\0'); nul != std::string_view::npos) {
        r.error = "a NUL byte at offset " + std::to_string(nul);
        return r;
    }
    if (text.size() > FAST_READER_UP_TO) return parse_with_events(text, keep_ints);
    // A byte-order mark before the text is allowed, as the event reader allows it.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    try {
        thread_local simdjson::dom::parser reader;
        if (reader.max_depth() != size_t(MAX_DEPTH)) {
            if (reader.allocate(std::max<size_t>(text.size(), 64), MAX_DEPTH) != simdjson::SUCCESS) {
                r.error = "out of memory while reading JSON";
                return r;
            }
        }
        const simdjson::padded_string padded(text);
        simdjson::dom::element root;
        const simdjson::error_code code = reader.parse(padded).get(root);
        if (code == simdjson::SUCCESS) {
            r.value = from_element(root, keep_ints);
            r.ok = true;
        } else if (code == simdjson::NUMBER_ERROR) {
            // A whole number past 64 bits reads as a real; the event reader decides.
            r = parse_with_events(text, keep_ints);
        } else if (code == simdjson::DEPTH_ERROR) {
            r.error = "nesting deeper than the limit";
        } else {
            r.error = simdjson::error_message(code);
        }
        if (text.size() > PARSE_KEEPS_BUFFERS_UP_TO) reader = simdjson::dom::parser();
    } catch (const std::bad_alloc&) {
        r = ParseResult{};
        r.error = "out of memory while reading JSON";
    }
    return r;
}

Var salvage(std::string_view text, int keep_depth) {
    // A NUL byte ends what can be read, as any other byte that is not JSON does.
    text = text.substr(0, text.find('\0'));
    VarBuilder builder(false);
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception&) {
        ok = false;
    }
    if (ok) return std::move(builder.result);
    return builder.salvage(std::max(0, keep_depth));
}

Var parse_or_null(std::string_view text) {
    ParseResult r = parse(text);
    return r.ok ? r.value : Var();
}

std::string print(const Var& value, const PrintOptions& options) {
    std::string out;
    print_value(out, value, options, 0);
    return out;
}

}  // namespace eng::json
