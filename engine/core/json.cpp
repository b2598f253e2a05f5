#include "engine/core/json.h"

#include "engine/core/utf8.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

namespace eng::json {

namespace {

// Builds Vars straight from nlohmann's event parser: no intermediate DOM,
// and the nesting limit is ours, so hostile text cannot exhaust the stack.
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

    bool start_object(std::size_t) override { return open(Var(Dict())); }
    bool key(string_t& k) override {
        key_ = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Var(Array())); }
    bool end_array() override { return close(); }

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
        if (stack_.empty()) {
            result = std::move(v);
            return true;
        }
        Var& top = stack_.back();
        if (top.is_array()) top.as_array().push_back(std::move(v));
        else top.as_dict().set(Var(key_), std::move(v));
        return true;
    }

    bool open(Var container) {
        if (int(stack_.size()) >= MAX_DEPTH) return fail("nesting deeper than the limit");
        if (!add(container)) return false;
        stack_.push_back(container);  // shares the same Array/Dict just added
        return true;
    }

    bool close() {
        stack_.pop_back();
        return true;
    }

    bool keep_ints_;
    std::vector<Var> stack_;
    std::string key_;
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

}  // namespace

ParseResult parse(std::string_view text, bool keep_ints) {
    ParseResult r;
    // The reader below takes a NUL byte for the end of the text and would accept
    // `{"a":1}` followed by a NUL and anything at all.
    if (size_t nul = text.find('\0'); nul != std::string_view::npos) {
        r.error = "a NUL byte at offset " + std::to_string(nul);
        return r;
    }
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
