// Turns a plain data file into the scrambled "XENC" form the data loader reads, or
// back with --decode. Which files ship scrambled is a packaging choice; the game
// reads either form.
//
//   scramble_data data/skills.json build/pack/data/skills.json
//   scramble_data --decode build/pack/data/skills.json skills.plain.json
//
// The output may be the input itself; it is replaced whole or not at all.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "game/base/data_loader.h"

namespace {

int usage() {
    std::fputs("usage: scramble_data [--decode] INPUT OUTPUT\n", stderr);
    return 2;
}

int fail(const std::string& why) {
    std::fprintf(stderr, "scramble_data: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    const bool decode = argc > 1 && std::string_view(argv[1]) == "--decode";
    if (decode) ++first;
    if (argc - first != 2) return usage();
    const std::string input = argv[first];
    const std::string output = argv[first + 1];

    const std::optional<std::string> bytes = eng::files::read_file(input);
    if (!bytes) return fail("cannot read " + input);

    std::string result;
    if (decode) {
        if (!game::DataLoader::is_scrambled(*bytes)) return fail(input + " is not scrambled");
        result = game::DataLoader::unscramble(*bytes);
        if (!eng::json::parse(result).ok)
            std::fprintf(stderr, "scramble_data: warning: %s does not decode to JSON\n", input.c_str());
    } else {
        // Scrambling twice would make a file the loader cannot read; so would broken
        // JSON, which is easier to find before it is scrambled.
        if (game::DataLoader::is_scrambled(*bytes)) return fail(input + " is already scrambled");
        const eng::json::ParseResult parsed = eng::json::parse(*bytes);
        if (!parsed.ok) return fail(input + " is not JSON: " + parsed.error);
        if (parsed.value.is_null()) return fail(input + " holds only null, which the game reads as no data");
        result = game::DataLoader::scramble(*bytes);
    }

    std::string why;
    if (!eng::files::write_atomic(output, result, &why)) return fail("cannot write " + output + ": " + why);
    return 0;
}
