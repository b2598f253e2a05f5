#pragma once
// The printf subset of the game's texts: %d %i %s %f %.Nf with the flags - + 0
// and a space, a width (%02d, %5s), and %%. Arguments are values, never formats.
//
//   eng::format("%d/%d", hp, max_hp)          -> "35/120"
//   eng::format("攻击 %+d", 0)                -> "攻击 +0"
//   eng::format("%.1f%%", 0.125 * 100)       -> "12.5%"
//
// %d truncates reals toward zero; %f converts whole numbers; %s prints any value
// (reals in Var's printed form: 5.0 gives "5.0"). Widths and %.Ns count code points
// for %s. A directive without an argument, an argument that a directive cannot
// print, an unknown directive or an unused argument keeps the directive's text
// as it is and is reported once per format text.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace eng {

class Var;

namespace format_detail {

struct Arg {
    enum class Kind { Int, Uint, Real, Bool, Text, Var };
    Kind kind = Kind::Int;
    int64_t i = 0;
    uint64_t u = 0;
    double r = 0.0;
    std::string_view text;
    const Var* var = nullptr;
};

template <class T>
concept CharType = std::same_as<T, char> || std::same_as<T, wchar_t> || std::same_as<T, char8_t> ||
                   std::same_as<T, char16_t> || std::same_as<T, char32_t>;

template <class T>
concept Printable = std::same_as<T, Var> ||  // first: Var may be incomplete here
                    (std::integral<T> && !CharType<T>) || std::floating_point<T> ||
                    std::same_as<std::decay_t<T>, const char*> || std::same_as<std::decay_t<T>, char*> ||
                    (std::convertible_to<const T&, std::string_view> && !std::same_as<T, std::nullptr_t>);

template <class T>
Arg make_arg(const T& v) {
    Arg a;
    if constexpr (std::same_as<T, Var>) {
        a.kind = Arg::Kind::Var;
        a.var = &v;
    } else if constexpr (std::same_as<T, bool>) {
        a.kind = Arg::Kind::Bool;
        a.i = v ? 1 : 0;
    } else if constexpr (std::integral<T> && std::is_signed_v<T>) {
        a.kind = Arg::Kind::Int;
        a.i = int64_t(v);
    } else if constexpr (std::integral<T>) {
        a.kind = Arg::Kind::Uint;
        a.u = uint64_t(v);
    } else if constexpr (std::floating_point<T>) {
        a.kind = Arg::Kind::Real;
        a.r = double(v);
    } else if constexpr (std::is_pointer_v<std::decay_t<T>>) {
        a.kind = Arg::Kind::Text;
        const char* p = v;
        a.text = p ? std::string_view(p) : std::string_view();
    } else {
        a.kind = Arg::Kind::Text;
        a.text = std::string_view(v);
    }
    return a;
}

std::string format_args(std::string_view fmt, const Arg* args, size_t count);
void append_args(std::string& out, std::string_view fmt, const Arg* args, size_t count);

}  // namespace format_detail

/// `fmt` filled with `args` (see above).
template <class... Args>
    requires(format_detail::Printable<Args> && ...)
std::string format(std::string_view fmt, const Args&... args) {
    const format_detail::Arg list[sizeof...(Args) + 1] = {format_detail::make_arg(args)...};
    return format_detail::format_args(fmt, list, sizeof...(Args));
}

/// Appends `fmt` filled with `args` to `out`: a text remade often can be written into a
/// string kept for it, whose room is reused.
template <class... Args>
    requires(format_detail::Printable<Args> && ...)
void format_to(std::string& out, std::string_view fmt, const Args&... args) {
    const format_detail::Arg list[sizeof...(Args) + 1] = {format_detail::make_arg(args)...};
    format_detail::append_args(out, fmt, list, sizeof...(Args));
}

}  // namespace eng
