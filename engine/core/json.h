#pragma once
// JSON text in and out. Objects keep their member order; every number reads as a
// real (the data files' convention); printing keeps ints and reals apart (5 and 5.0).

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace eng::json {

/// Deepest nesting accepted; deeper text is refused rather than risking the stack.
constexpr int MAX_DEPTH = 256;

struct ParseResult {
    bool ok = false;     ///< false: not JSON (syntax, bad UTF-8, a raw NUL byte, too deep, trailing text)
    Var value;           ///< the parsed value; null also when the text is the literal null
    std::string error;   ///< why parsing failed, for logs
};

/// Parses a whole JSON text. Numbers become reals unless `keep_ints` is set.
ParseResult parse(std::string_view text, bool keep_ints = false);

/// The parsed value, or null on any failure (callers treat null as "no data").
Var parse_or_null(std::string_view text);

/// What can still be read of a text that is not whole JSON (cut short, or broken part
/// way): the value the text begins with, holding the members and elements that were
/// complete before the break. Containers opened at `keep_depth` or deeper that did not
/// close are left out whole (0 for the outermost one): with 1, a list of records keeps
/// its whole records and drops the one that was cut. Null when nothing can be read;
/// a whole text gives its value, as `parse` does.
Var salvage(std::string_view text, int keep_depth);

struct PrintOptions {
    std::string indent;      ///< empty: compact; "\t": one tab per level, the save's form
    bool sort_keys = false;  ///< members in ascending key order instead of insertion order
};

/// Prints a value as JSON. Invalid UTF-8 in texts is replaced, NaN and infinities print as null.
std::string print(const Var& value, const PrintOptions& options = {});

}  // namespace eng::json
