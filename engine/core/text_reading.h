#pragma once
// Reading a text member of a record in place. `eng::text` copies the member out, which
// allocates for any text past the string's inline room; a check made every frame (a
// skill's target mode, its buff) only needs to look at it.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace eng {

/// A member read as `text` reads it, without copying a text member: `view()` is the entry's
/// own text (valid while the entry stands), the fallback when absent or null, or the
/// printed form of any other value, which the reading holds.
class TextReading {
public:
    TextReading(const Var* v, std::string_view fallback) {
        if (!v || v->is_null()) in_place_ = fallback;
        else if (v->is_text()) in_place_ = v->text_ref();
        else printed_ = v->as_text(), is_printed_ = true;
    }
    std::string_view view() const { return is_printed_ ? std::string_view(printed_) : in_place_; }
    bool empty() const { return view().empty(); }
    bool operator==(std::string_view s) const { return view() == s; }

private:
    std::string_view in_place_;
    std::string printed_;
    bool is_printed_ = false;
};
template <size_t N>
TextReading text_in_place(const Dict& d, const char (&key)[N], std::string_view fallback = {}) {
    return TextReading(d.find_text(key), fallback);
}

}  // namespace eng
