/*
 * Converts colours to and from hex text. Parsing checks every digit before it builds the colour,
 * so bad input gives white and never a half-read value.
 */
#include "engine/ui/types.h"

#include <cmath>
#include <cstdio>

namespace eng::ui {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Color color_from_hex(std::string_view hex, bool* ok) {
    if (ok) *ok = false;
    if (!hex.empty() && hex[0] == '#') hex.remove_prefix(1);
    if (hex.size() != 3 && hex.size() != 6 && hex.size() != 8) return Color(1);
    int d[8];
    for (size_t i = 0; i < hex.size(); ++i)
        if ((d[i] = hex_digit(hex[i])) < 0) return Color(1);
    Color c(1);
    if (hex.size() == 3) {
        // A single digit stands for a doubled pair: a is 10, and 10 * 17 = 170 = 0xaa.
        for (int k = 0; k < 3; ++k) c[k] = float(d[k] * 17) / 255.0f;
    } else {
        // Six digits leave opacity at 1; eight set it too.
        for (size_t k = 0; k < hex.size() / 2; ++k) c[int(k)] = float(d[2 * k] * 16 + d[2 * k + 1]) / 255.0f;
    }
    if (ok) *ok = true;
    return c;
}

std::string color_to_hex(Color c) {
    // Six digits and the terminator; opacity is not written.
    char buf[8];
    auto b = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    std::snprintf(buf, sizeof buf, "%02x%02x%02x", b(c.r), b(c.g), b(c.b));
    return buf;
}

}  // namespace eng::ui
