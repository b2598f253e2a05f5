#pragma once
// Text rasterising for Label3D: FreeType glyphs from a CJK system font found
// through fontconfig (Noto Sans CJK, else WenQuanYi), with a fallback chain for
// symbols, an optional outline, line breaks and wrapping to a width.
// Built on the shared text module (engine/text), so 3D labels and the UI measure alike.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace eng::label_text {

enum class Align { Left, Center, Right };

struct Request {
    std::string text;
    int font_size = 32;       ///< pixels, clamped to 1..200
    int outline_size = 0;     ///< pixels of outline around each glyph
    glm::vec4 outline_color{0.0f, 0.0f, 0.0f, 1.0f};
    int width = 0;            ///< wrap lines longer than this many pixels (0: never)
    Align align = Align::Center;
};

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  ///< fill white, outline in the outline colour, rows top first
};

/// The text drawn into an image; an empty image when there is no text or no font.
Image rasterize(const Request& request);
/// The same into `out`, reusing its buffer (and working buffers kept per thread).
void rasterize_into(const Request& request, Image& out);
/// Pixel size of the text as `rasterize` would draw it.
glm::ivec2 measure(const Request& request);
/// Whether a usable font was found (the reason is logged once when not).
bool font_available();
/// The font files of the chain, main font first.
std::vector<std::string> font_files();

}  // namespace eng::label_text
