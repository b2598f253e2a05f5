/*
 * Builds text from a printf-like format and an array of typed arguments. The scanner copies plain
 * text, has each directive parsed, and appends its output for the next argument in order. Numbers
 * are printed by snprintf, while %s is cut and padded here. A faulty directive never stops the
 * output: its own text is shown in place of a value and the format is logged. The set of formats
 * already logged is the only shared state, and it has its own mutex.
 */
#include "engine/core/format.h"

#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "engine/core/var.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <unordered_set>

namespace eng::format_detail {

namespace {

// A width or precision past this is a broken format, not a layout.
constexpr int MAX_FIELD = 512;
// How many faulty format texts are remembered for "report once".
constexpr size_t MAX_REPORTED = 1024;

std::mutex g_reported_mutex;
std::unordered_set<std::string> g_reported;

void report(std::string_view fmt, std::string_view problem) {
    {
        std::lock_guard lock(g_reported_mutex);
        // Emptying the set bounds its memory; a format reported before may then be logged once
        // more.
        if (g_reported.size() >= MAX_REPORTED) g_reported.clear();
        // The format text alone is the key, so a second, different problem in the same format is
        // not logged. The lock is released before log::error runs.
        if (!g_reported.emplace(fmt).second) return;
    }
    log::error("[Format] " + std::string(problem) + " in \"" + std::string(fmt) + "\"");
}

// A width or precision of -1 means not given, which differs from a precision of 0.
struct Directive {
    std::string flags;  // of "-+ 0"
    int width = -1;
    int precision = -1;
    char conversion = 0;
    size_t end = 0;  // index just past the directive
};

// Parses the directive whose '%' is at `pos`; nullopt when it is not one we print.
std::optional<Directive> parse_directive(std::string_view fmt, size_t pos) {
    Directive d;
    size_t i = pos + 1;
    while (i < fmt.size() && std::string_view("-+ 0").find(fmt[i]) != std::string_view::npos) d.flags += fmt[i++];

    const auto read_number = [&](int& out) {
        const char* first = fmt.data() + i;
        const auto [ptr, ec] = std::from_chars(first, fmt.data() + fmt.size(), out);
        // Fails past MAX_FIELD, so "%513d" counts as an unknown directive.
        if (ec != std::errc() || out > MAX_FIELD) return false;
        i += size_t(ptr - first);
        return true;
    };
    // A leading 0 was already taken as a flag: "%05d" gives flags "0" and width 5.
    if (i < fmt.size() && fmt[i] >= '1' && fmt[i] <= '9' && !read_number(d.width)) return std::nullopt;
    if (i < fmt.size() && fmt[i] == '.') {
        ++i;
        // A point without digits means precision 0, as in printf.
        d.precision = 0;
        if (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9' && !read_number(d.precision)) return std::nullopt;
    }

    if (i >= fmt.size()) return std::nullopt;
    d.conversion = fmt[i];
    if (d.conversion != 'd' && d.conversion != 'i' && d.conversion != 'f' && d.conversion != 's') return std::nullopt;
    d.end = i + 1;
    return d;
}

// printf's own directive text for a number directive, so padding, signs and rounding are its.
std::string printf_spec(const Directive& d, const char* length_and_conversion) {
    // Flags, width and precision are put back in printf's order: "%05d" with "lld" becomes
    // "%05lld". The ending passed in must match the type given to append_printf.
    std::string pattern = "%" + d.flags;
    if (d.width >= 0) pattern += std::to_string(d.width);
    if (d.precision >= 0) pattern += "." + std::to_string(d.precision);
    return pattern + length_and_conversion;
}

template <class T>
void append_printf(std::string& out, const std::string& pattern, T value) {
    // The first call only measures. The second writes into the string, which needs one extra byte
    // for snprintf's terminating NUL; the last resize drops it.
    const int n = std::snprintf(nullptr, 0, pattern.c_str(), value);
    // Zero is a valid length: "%.0d" of 0 prints nothing.
    if (n <= 0) return;
    const size_t at = out.size();
    out.resize(at + size_t(n) + 1);
    std::snprintf(out.data() + at, size_t(n) + 1, pattern.c_str(), value);
    out.resize(at + size_t(n));
}

// Truncation toward zero, as the game's %d does with a real; out-of-range reals clamp.
int64_t truncate_real(double r) {
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so those cases
    // are settled before the cast.
    if (std::isnan(r)) return 0;
    // The limit is 2^63, one more than INT64_MAX, so equality must clamp as well.
    if (r >= 9.2233720368547758e18) return INT64_MAX;
    if (r <= -9.2233720368547758e18) return INT64_MIN;
    return int64_t(r);
}

std::string text_form(const Arg& a) {
    switch (a.kind) {
        case Arg::Kind::Int: return std::to_string(a.i);
        case Arg::Kind::Uint: return std::to_string(a.u);
        // Goes through Var so that a plain double and a Var holding the same real print alike.
        case Arg::Kind::Real: return Var(a.r).to_string();
        case Arg::Kind::Bool: return a.i ? "true" : "false";
        case Arg::Kind::Text: return std::string(a.text);
        case Arg::Kind::Var: return a.var->to_string();
    }
    return {};
}

// Appends one directive's output; false when the argument does not fit it.
bool append_directive(std::string& out, const Directive& d, const Arg& a) {
    if (d.conversion == 's') {
        std::string text = text_form(a);
        if (d.precision >= 0) text = utf8::left(text, d.precision);
        // Padding is counted with utf8::length because printf would count bytes. "%5s" with "abc"
        // gives 5 - 3 = 2 spaces, in front unless '-' is set; without a width the result is
        // negative and nothing is added.
        const int64_t pad = d.width - utf8::length(text);
        if (pad > 0 && d.flags.find('-') == std::string::npos) out.append(size_t(pad), ' ');
        out += text;
        if (pad > 0 && d.flags.find('-') != std::string::npos) out.append(size_t(pad), ' ');
        return true;
    }

    // Bools count as numbers, while text does not, even when it holds digits.
    const bool is_number = a.kind != Arg::Kind::Text && (a.kind != Arg::Kind::Var || a.var->is_num() || a.var->is_bool());
    if (!is_number) return false;

    if (d.conversion == 'f') {
        double r = 0.0;
        switch (a.kind) {
            case Arg::Kind::Int:
            case Arg::Kind::Bool: r = double(a.i); break;
            case Arg::Kind::Uint: r = double(a.u); break;
            case Arg::Kind::Real: r = a.r; break;
            case Arg::Kind::Var: r = a.var->as_real(); break;
            case Arg::Kind::Text: break;
        }
        append_printf(out, printf_spec(d, "f"), r);
        return true;
    }

    // Printed unsigned, since values above INT64_MAX would turn negative in the int64_t below.
    if (a.kind == Arg::Kind::Uint) {
        append_printf(out, printf_spec(d, "llu"), (unsigned long long)a.u);
        return true;
    }
    int64_t i = 0;
    switch (a.kind) {
        case Arg::Kind::Int:
        case Arg::Kind::Bool: i = a.i; break;
        case Arg::Kind::Real: i = truncate_real(a.r); break;
        case Arg::Kind::Var: i = a.var->is_real() ? truncate_real(a.var->as_real()) : a.var->as_int(); break;
        default: break;
    }
    append_printf(out, printf_spec(d, "lld"), (long long)i);
    return true;
}

}  // namespace

std::string format_args(std::string_view fmt, const Arg* args, size_t count) {
    // A short result stays in the string's own room; a long one grows as it is written.
    std::string out;
    append_args(out, fmt, args, count);
    return out;
}

// Appends to what out already holds and never clears it.
void append_args(std::string& out, std::string_view fmt, const Arg* args, size_t count) {
    size_t next_arg = 0;

    size_t pos = 0;
    while (pos < fmt.size()) {
        const size_t percent = fmt.find('%', pos);
        if (percent == std::string_view::npos) {
            out.append(fmt.substr(pos));
            break;
        }
        out.append(fmt.substr(pos, percent - pos));

        // Must come before parse_directive, which does not accept '%' as a conversion; it uses up
        // no argument.
        if (percent + 1 < fmt.size() && fmt[percent + 1] == '%') {
            out += '%';
            pos = percent + 2;
            continue;
        }

        const std::optional<Directive> d = parse_directive(fmt, percent);
        if (!d) {
            report(fmt, "unknown directive");
            // Only the '%' is consumed, so the rest follows as plain text: "%x" prints as "%x" and
            // takes no argument.
            out += '%';
            pos = percent + 1;
            continue;
        }

        const std::string_view directive_text = fmt.substr(percent, d->end - percent);
        if (next_arg >= count) {
            report(fmt, "too few arguments");
            out.append(directive_text);
        } else if (!append_directive(out, *d, args[next_arg++])) {
            report(fmt, "an argument that is not a number for %" + std::string(1, d->conversion));
            // The unfit argument is used up all the same, so later directives still get their own.
            out.append(directive_text);
        }
        pos = d->end;
    }

    if (next_arg < count) report(fmt, "too many arguments");
}

}  // namespace eng::format_detail
