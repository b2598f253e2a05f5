// The JSON reader on any bytes: never a crash or a sanitizer report, and every
// text it accepts prints as JSON that reads back as the same value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/json.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (bool keep_ints : {false, true}) {
        const eng::json::ParseResult parsed = eng::json::parse(text, keep_ints);
        if (!parsed.ok) {
            fuzz::check(!parsed.error.empty(), "a refusal without a reason");
            continue;
        }
        eng::json::PrintOptions save_form;
        save_form.indent = "\t";
        save_form.sort_keys = true;
        for (const eng::json::PrintOptions& options : {eng::json::PrintOptions{}, save_form}) {
            const std::string printed = eng::json::print(parsed.value, options);
            const eng::json::ParseResult back = eng::json::parse(printed, keep_ints);
            fuzz::check(back.ok, "printed JSON does not read back: " + back.error);
            if (!options.sort_keys) fuzz::check(back.value == parsed.value, "printed JSON reads back as another value");
            fuzz::check(eng::json::print(back.value, options) == printed, "printing is not stable");
        }
    }
    return 0;
}
