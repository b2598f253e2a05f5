// Text measuring and layout as screens and 3D labels use them: a wrapped
// Chinese paragraph (a legal summary, 300 characters at 420 px, by word and by
// character), short label
// measures, rich-text parsing, and rasterising glyphs the atlas has not seen.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/utf8.h"
#include "engine/text/font.h"
#include "engine/text/text_layout.h"
#include "engine/ui/rich_text_label.h"

namespace {

using namespace eng;

std::string paragraph() {
    std::string s;
    const std::string piece = "我们依据国家规定落实实名认证与防沉迷管理，并严格保护您的个人信息。";
    while (utf8::length(s) < 300) s += piece;
    return utf8::left(s, 300);
}

/// Lays the paragraph out at 420 px, wrapped as `wrap` says.
void wrap_paragraph(benchmark::State& state, fonts::Wrap wrap) {
    const std::string text = paragraph();
    fonts::LayoutOptions o;
    o.width = 420;
    o.wrap = wrap;
    size_t lines = 0;
    for (auto _ : state) {
        fonts::TextLayout l = fonts::layout(text, {14, false}, o);
        lines = l.lines.size();
        benchmark::DoNotOptimize(l);
    }
    state.counters["lines"] = double(lines);
    state.SetItemsProcessed(state.iterations() * 300);
}

void BM_WrapParagraph(benchmark::State& state) { wrap_paragraph(state, fonts::Wrap::Word); }
BENCHMARK(BM_WrapParagraph)->Unit(benchmark::kMicrosecond);

// The same paragraph by character, as most of the game's labels wrap.
void BM_WrapParagraphByCharacter(benchmark::State& state) { wrap_paragraph(state, fonts::Wrap::Char); }
BENCHMARK(BM_WrapParagraphByCharacter)->Unit(benchmark::kMicrosecond);

void BM_MeasureShortLabel(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(fonts::measure_width("铁剑 +7 ×12", {16, false}));
}
BENCHMARK(BM_MeasureShortLabel);

void BM_ParseRichText(benchmark::State& state) {
    const std::string markup =
        "[b][color=#ffd94d]猎人[/color][/b]  [color=#a8b3c7]林间游侠[/color]  [color=#a8b3c7]Lv.1[/color]\n"
        "[color=#ffd94d]初始属性[/color]  攻击 12  防御 5  生命 120\n[color=#c9a24b]最新版：[url]https://example.com/p[/url][/color]";
    for (auto _ : state) benchmark::DoNotOptimize(ui::parse_rich_text(markup));
}
BENCHMARK(BM_ParseRichText);

// Glyphs seen for the first time: each iteration rasterises 64 ideographs into the atlas.
void BM_RasteriseNewGlyphs(benchmark::State& state) {
    fonts::FontLibrary& lib = fonts::FontLibrary::instance();
    char32_t next = 0x4E00;
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) {
            benchmark::DoNotOptimize(lib.glyph(next++, {20, false}));
            if (next > 0x9FA5) {
                next = 0x4E00;
                state.PauseTiming();
                lib.clear_atlas();
                state.ResumeTiming();
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_RasteriseNewGlyphs)->Unit(benchmark::kMicrosecond);

}  // namespace
